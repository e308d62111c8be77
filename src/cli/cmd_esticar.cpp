// Subcommand esticar: changes the tempo of an audio file without changing its pitch.
#include "comandos.h"
#include "wav-arquivo.h"

#include "decod/decod.h"
#include "ia/detectar.h"
#include "texto/texto.h"
#include "wav/wav.h"
#include "warp/warp.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <utility>

namespace {

// Parses the whole string with strtod and rejects it if it is empty, has trailing text ("1.5x"
// leaves fim on 'x'), is infinite or NaN, or is zero or negative. strtod skips leading whitespace,
// so " 2" is accepted as 2. The error message is prefixed with the option's name.
double numero(const std::string& v, const std::string& opcao) {
    char* fim = nullptr;
    const double x = std::strtod(v.c_str(), &fim);
    if (v.empty() || *fim != '\0' || !std::isfinite(x) || x <= 0) throw cli::ErroUso(opcao + " precisa de um número positivo");
    return x;
}

// Frame counts become seconds by dividing by decod::TAXA, shown with two decimals; the ratio gets
// five. At a rate of 44100, 88200 frames in and 44100 out reads "2.00 s -> 1.00 s".
std::string resumo(std::size_t entrou, std::size_t saiu, double r, const std::string& modo) {
    return texto::fixo(static_cast<double>(entrou) / decod::TAXA, 2) + " s -> " +
           texto::fixo(static_cast<double>(saiu) / decod::TAXA, 2) + " s (razão " + texto::fixo(r, 5) + ", " + modo + ")";
}

// From file to file block by block: read, stretch and write in bounded memory whatever the length.
// The target is replaced only when the whole WAV is on the disk. Returns the frames in and out.
template <class Esticador>
std::pair<std::size_t, std::size_t> esticarArquivo(decod::Leitor& leitor, Esticador& esticador, const std::string& saida) {
    const std::size_t nc = leitor.canais();
    cli::WavEmArquivo arquivo(saida, nc, decod::TAXA);
    arquivo.recomecar();  // a refused format is refused before anything is read
    warp::Canais esticado(nc);
    // Writes whatever the stretcher has left in esticado, using channel 0's length as the frame
    // count, then empties every channel. Clearing them means nothing is written twice on the next
    // call.
    auto gravar = [&] {
        arquivo.escrever(esticado, esticado[0].size());
        for (auto& c : esticado) c.clear();
    };
    decod::Audio bloco;
    std::size_t entrou = 0;
    // Reads at most 65536 (1 << 16) frames per block. The loop ends when ler returns 0.
    while (const std::size_t q = leitor.ler(bloco, 1 << 16)) {
        entrou += q;
        // The stretcher's output for a block can be any length, including zero, and gravar writes
        // exactly that much.
        esticador.entrar(bloco.canais, esticado);
        gravar();
    }
    // After the input runs out, terminar gets one more call so output the stretcher still holds
    // reaches esticado. That output is written before concluir.
    esticador.terminar(esticado);
    gravar();
    // The first count is the frames read from the input. The second is the frame count that
    // concluir reports for the finished file.
    return {entrou, static_cast<std::size_t>(arquivo.concluir())};
}

const cli::Registro registro(
    "esticar", "muda o andamento de um áudio sem mudar o tom",
    "Uso: r9ura esticar ENTRADA (--razao R | --bpm DE:PARA) [--modo batidas|completo] -o SAIDA.wav\n\n"
    "Estica ou encurta o áudio como um clipe que acompanha o andamento do projeto.\n"
    "  --razao R         razão de andamento (andamento novo / original): 2 toca no dobro da velocidade\n"
    "  --bpm DE:PARA     do andamento do áudio para o novo (ex.: 120:124)\n"
    "  --modo completo   janelas sobrepostas (WSOLA), para música e voz (padrão)\n"
    "  --modo batidas    fatias de semicolcheia na grade do áudio, para bateria e loops\n"
    "  --bpm-audio N     andamento do áudio para as batidas com --razao (sem ele, a IA ouve)\n"
    "  --origem S        segundo do áudio que cai na grade (batidas; padrão 0)\n"
    "  -o SAIDA.wav      WAV de 16 bits a 44100 Hz\n",
    [](const cli::Args& args) {
        // Lists the options that take a value, so their values are not mistaken for the input
        // path.
        const auto pos = cli::posicionais(args, {"--razao", "--bpm", "--modo", "--bpm-audio", "--origem", "-o"});
        if (pos.size() != 1) throw cli::ErroUso("diga um arquivo de entrada");
        const std::string saida = cli::opcao(args, "-o");
        if (saida.empty()) throw cli::ErroUso("diga onde gravar com -o SAIDA.wav");
        // The input and output paths are checked together before anything is decoded.
        cli::conferirSaidas(pos, {saida});
        std::string modo = cli::opcao(args, "--modo");
        if (modo.empty()) modo = "completo";
        if (modo != "completo" && modo != "batidas") throw cli::ErroUso("--modo é batidas ou completo");
        const std::string razaoTxt = cli::opcao(args, "--razao"), bpmTxt = cli::opcao(args, "--bpm");
        // Comparing the two emptiness flags rejects both cases at once: both options given, or
        // neither given.
        if (razaoTxt.empty() == bpmTxt.empty()) throw cli::ErroUso("diga --razao R ou --bpm DE:PARA");
        double r = 0, bpmAudio = 0;
        if (!bpmTxt.empty()) {
            const auto dois = bpmTxt.find(':');
            if (dois == std::string::npos) throw cli::ErroUso("--bpm se escreve DE:PARA, como 120:124");
            bpmAudio = numero(bpmTxt.substr(0, dois), "--bpm");
            // The ratio is PARA/DE, so 120:124 gives 124/120 ≈ 1.03333. DE also becomes the
            // audio's tempo, so batidas mode knows its grid without the detector.
            r = numero(bpmTxt.substr(dois + 1), "--bpm") / bpmAudio;
        } else {
            r = numero(razaoTxt, "--razao");
        }
        // An explicit --bpm-audio overrides the DE part of --bpm.
        if (const std::string v = cli::opcao(args, "--bpm-audio"); !v.empty()) bpmAudio = numero(v, "--bpm-audio");
        double origem = 0;
        if (const std::string v = cli::opcao(args, "--origem"); !v.empty()) {
            char* fim = nullptr;
            origem = std::strtod(v.c_str(), &fim);
            // !(origem >= 0) rejects both negative values and NaN.
            if (*fim != '\0' || !(origem >= 0)) throw cli::ErroUso("--origem é um número de segundos, 0 ou mais");
        }

        // Block-by-block streaming is possible for completo, and for batidas only when the tempo
        // is already known. Otherwise control falls through to the whole-file path below.
        if (modo == "completo" || bpmAudio > 0) {
            cli::conferirEntrada(pos[0]);
            decod::Leitor leitor(pos[0]);
            std::pair<std::size_t, std::size_t> feito;
            if (modo == "completo") {
                warp::EsticadorCompleto esticador(leitor.canais(), r);
                feito = esticarArquivo(leitor, esticador, saida);
            } else {
                warp::EsticadorBatidas esticador(leitor.canais(), decod::TAXA, r, bpmAudio, origem);
                feito = esticarArquivo(leitor, esticador, saida);
            }
            std::cout << "Gravado " << saida << ": " << resumo(feito.first, feito.second, r, modo) << "\n";
            return 0;
        }

        // The tempo the detector hears needs the whole audio.

        const decod::Buffer b = decod::decodificar(cli::lerBytes(pos[0]));
        // The detector returns an optional. When it is empty, the error tells the user to give the
        // tempo with --bpm-audio.
        const auto ouvido = ia::detectarBpm(b.canais, b.taxa);
        if (!ouvido) throw std::runtime_error("não ouvi o andamento do áudio; diga --bpm-audio N");
        bpmAudio = *ouvido;
        std::cout << "Andamento ouvido: " << bpmAudio << " BPM\n";
        // The whole decoded buffer is stretched in one call. The output rate stays b.taxa.
        const warp::Canais esticado = warp::esticarBatidas(b.canais, b.taxa, r, bpmAudio, origem);
        cli::gravarArquivo(saida, wav::pcm16(esticado, b.taxa));
        // An empty result counts as 0 frames out instead of indexing esticado[0].
        std::cout << "Gravado " << saida << ": " << resumo(b.quadros(), esticado.empty() ? 0 : esticado[0].size(), r, modo)
                  << "\n";
        return 0;
    });

}  // namespace
