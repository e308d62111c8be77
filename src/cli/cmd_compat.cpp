// Subcommands for interchange files: stems, midi, importar-midi, als.
#include "abrir.h"
#include "comandos.h"

#include "app/exportacao.h"
#include "compat/importar-midi.h"
#include "compat/midi-escrita.h"
#include "compat/midi-leitura.h"
#include "projeto/arquivo.h"
#include "projeto/fabrica.h"
#include "host/gravacao.h"
#include "projeto/teoria.h"
#include "texto/texto.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

namespace {

// Progress lines go to stderr, so stderr's terminal state is what matters.
bool terminal() { return isatty(STDERR_FILENO) != 0; }

// One progress line, rewritten in place on a terminal.
void linha(const std::string& s) {
    // Redirected output gets no progress lines, keeping logs free of escape codes.
    if (!terminal()) return;
    // Carriage return then the ANSI erase-line code, so each call overwrites the previous line.
    std::fprintf(stderr, "\r\033[K%s", s.c_str());
    std::fflush(stderr);
}
void limparLinha() {
    // Erases the progress line so that the final messages on stdout start on a clean line.
    if (terminal()) std::fprintf(stderr, "\r\033[K");
}

// A default file name: the song's name, shortened so that the suffix that tells the exports apart
// ("… stems", "… (Ableton)") survives the file-name length limit.
std::string nomePadrao(const std::string& nome, const std::string& sufixo, const std::string& extensao) {
    std::size_t n = 0;
    // Counts UTF-8 code points by skipping continuation bytes (10xxxxxx).
    for (unsigned char c : sufixo) n += (c & 0xC0) != 0x80;
    // " (Ableton)" is 10 code points, so the name keeps a 90 code-point prefix; a suffix of 100 or
    // more leaves no name at all.
    return projeto::nomeArquivo(texto::prefixoUtf8(nome, n < 100 ? 100 - n : 0) + sufixo, extensao);
}

std::string saidaOu(const cli::Args& a, const std::string& padrao) {
    // An empty -o counts as absent, so the default name is used.
    std::string s = cli::opcao(a, "-o");
    return s.empty() ? padrao : s;
}

const cli::Registro stems(
    "stems", "grava um WAV por faixa (stems) em um ZIP",
    "Uso: r9ura stems PROJETO.r9uvo|--demo [-o SAIDA.zip]\n\n"
    "Renderiza cada faixa que tem clipes no arranjo sozinha (solo, sem mudo), do compasso 1 ao fim\n"
    "da música, e guarda um WAV de 16 bits por faixa (\"01 Bateria.wav\"…) em um ZIP sem compressão.\n"
    "Todos os stems têm o tamanho exato da música, então caem alinhados em outro programa.\n"
    "  -o SAIDA.zip  onde gravar (padrão: \"NOME BPMBPM CAMELOT stems.zip\")\n",
    [](const cli::Args& a) {
        // Listing -o keeps its value from being taken as the project file.
        cli::ProjetoAberto ab = cli::abrirProjeto(a, {"-o"});
        const std::string saida = saidaOu(
            a, nomePadrao(ab.p.nome, " " + texto::curto(ab.p.bpm) + "BPM " + projeto::camelot(ab.p.tom) + " stems",
                          ".zip"));
        // The positionals are the inputs, so a stems ZIP can never overwrite the project it came
        // from.
        cli::conferirSaidas(cli::posicionais(a, {"-o"}), {saida});
        host::GravacaoAtomica arquivo(saida);
        // Stems stream straight into the atomic file as they are made; the return value counts
        // samples that could not be read.
        const std::size_t ruins = app::exportarStems(
            ab.p, ab.mapa, [&arquivo](const std::uint8_t* d, std::size_t n) { arquivo.escrever(d, n); },
            [](std::size_t i, std::size_t n, const std::string& nome) {
                // The callback gets a zero-based index, shown here counting from 1.
                linha("Stems: " + std::to_string(i + 1) + " de " + std::to_string(n) + " (" + cli::paraTerminal(nome) +
                      ")…");
            });
        limparLinha();
        // The output file is completed only after every stem has been written.
        arquivo.concluir();
        cli::avisarAmostras(ab, ruins);
        std::cout << "Stems prontos: um WAV por faixa, todos começando no compasso 1.\n"
                  << compat::faixasComStem(ab.p).size() << " stem(s) em " << saida << "\n";
        return 0;
    });

const cli::Registro midi(
    "midi", "grava as faixas de bateria e notas como arquivo MIDI",
    "Uso: r9ura midi PROJETO.r9uvo|--demo [-o SAIDA.mid]\n\n"
    "Grava um Standard MIDI File (tipo 1, 96 ticks por semínima) com o andamento da música e uma\n"
    "trilha por faixa de bateria (canal 10), synth ou sampler (canal 1). Faixas de áudio ficam de fora.\n"
    "  -o SAIDA.mid  onde gravar (padrão: \"NOME BPMBPM.mid\")\n",
    [](const cli::Args& a) {
        cli::ProjetoAberto ab = cli::abrirProjeto(a, {"-o"});
        const std::string saida =
            saidaOu(a, nomePadrao(ab.p.nome, " " + texto::curto(ab.p.bpm) + "BPM", ".mid"));
        cli::conferirSaidas(cli::posicionais(a, {"-o"}), {saida});
        // The MIDI is built whole in memory and then written atomically.
        cli::gravarArquivo(saida, compat::midi(ab.p));
        std::cout << "MIDI gravado em " << saida << "\n";
        return 0;
    });

const cli::Registro importarMidi(
    "importar-midi", "acrescenta as trilhas de um arquivo MIDI a um projeto",
    "Uso: r9ura importar-midi ARQUIVO.mid [--em PROJETO.r9uvo] -o SAIDA.r9uvo\n\n"
    "Lê um arquivo MIDI (tipo 0 ou 1) e acrescenta uma faixa por trilha com notas: bateria quando\n"
    "todas as notas estão no canal 10, senão um synth com o timbre escolhido pelas notas (baixo,\n"
    "pad, stab ou lead). A música cresce em frases de 8 compassos até 512; o andamento do projeto\n"
    "não muda.\n"
    "  --em PROJETO  projeto ao qual acrescentar (padrão: um projeto novo)\n"
    "  -o SAIDA      onde gravar o projeto resultante (pode ser o próprio PROJETO)\n",
    [](const cli::Args& a) {
        // The values of -o and --em are left out, so exactly the MIDI path remains.
        const auto pos = cli::posicionais(a, {"-o", "--em"});
        if (pos.size() != 1) throw cli::ErroUso("diga um arquivo MIDI");
        const std::string saida = cli::opcao(a, "-o");
        if (saida.empty()) throw cli::ErroUso("diga onde gravar com -o SAIDA.r9uvo");
        // Saving over the --em project is how a project is updated in place; the MIDI file is kept.
        cli::conferirSaidas({pos[0]}, {saida});
        cli::ProjetoAberto ab;
        if (auto em = cli::opcao(a, "--em"); !em.empty())
            ab = cli::lerProjeto(em);
        else
            ab.p = projeto::projetoVazio();
        const compat::Bytes bytes = cli::lerBytes(pos[0]);
        compat::LeituraMidi m;
        try {
            m = compat::lerMidi(bytes);
        } catch (const compat::ErroCompat&) {
            throw;
        } catch (const std::exception&) {
            // Any other failure while parsing reads to the user as an unreadable MIDI file.
            throw compat::ErroCompat(compat::MIDI_ILEGIVEL);
        }
        const compat::ImportacaoMidi r = compat::importarMidi(ab.p, m);
        // The sample map is saved with the project, so samples read with --em are kept.
        cli::gravarArquivo(saida, projeto::arquivoProjeto(ab.p, ab.mapa));
        cli::avisarAmostras(ab, cli::ilegiveis(ab.mapa));
        // The import reports what it added through its own message.
        std::cout << r.aviso << "\n";
        return 0;
    });

const cli::Registro als(
    "als", "exporta um set do Ableton Live 12 (ZIP com o .als e os áudios)",
    "Uso: r9ura als PROJETO.r9uvo|--demo [-o SAIDA.zip]\n\n"
    "Exporta a música como um set do Ableton Live 12: um ZIP com a pasta \"NOME Project\", o arquivo\n"
    "\"NOME.als\" e os áudios em Samples/Imported. Faixas de bateria, synth e sampler viram uma faixa\n"
    "MIDI com as notas e, logo abaixo, uma faixa de áudio com o som já renderizado; os slots do\n"
    "modo ao vivo (até 8) viram clipes da Session View.\n"
    "  -o SAIDA.zip  onde gravar (padrão: \"NOME (Ableton).zip\")\n",
    [](const cli::Args& a) {
        cli::ProjetoAberto ab = cli::abrirProjeto(a, {"-o"});
        const std::string saida = saidaOu(a, nomePadrao(ab.p.nome, " (Ableton)", ".zip"));
        cli::conferirSaidas(cli::posicionais(a, {"-o"}), {saida});
        // Shown before the export starts; linha is also the export's progress callback.
        linha("Preparando o set do Ableton…");
        app::SetExportado set;
        try {
            set = app::exportarAls(ab.p, ab.mapa, linha);
        } catch (const std::exception& e) {
            // The progress line is erased before the error reaches the user, and the message gets
            // a prefix naming the Ableton export.
            limparLinha();
            throw std::runtime_error(std::string("Não consegui gerar o set do Ableton: ") + e.what());
        }
        limparLinha();
        // The whole ZIP is held in memory and written at once.
        cli::gravarArquivo(saida, set.zip);
        const std::size_t ruins = set.ilegiveis;
        cli::avisarAmostras(ab, ruins);
        std::cout << "Pronto: abra o zip e dê dois cliques no .als dentro da pasta. Precisa do Ableton Live 12.\n"
                  << "Gravado em " << saida << "\n";
        return 0;
    });

}  // namespace
