// Subcommands master and medir: master an audio file to a club or streaming loudness with the
// report of what changed and why, and show the loudness and spectrum analysis of a file.
#include "comandos.h"
#include "wav-arquivo.h"

#include "texto/texto.h"

#include "decod/decod.h"
#include "master/analise.h"
#include "master/master.h"
#include "master/nucleo.h"
#include "wav/wav.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <new>
#include <optional>
#include <stdexcept>

#include <unistd.h>

namespace {

std::string dec(double x, int casas = 1) { return texto::comVirgula(texto::fixo(x, casas)); }

// Every decimal point between two digits becomes a comma.
std::string virgulas(std::string s) {
    for (std::size_t i = 1; i + 1 < s.size(); ++i)
        if (s[i] == '.' && std::isdigit(static_cast<unsigned char>(s[i - 1])) &&
            std::isdigit(static_cast<unsigned char>(s[i + 1])))
            s[i] = ',';
    return s;
}

std::string duracao(double segundos) {
    const long t = std::lround(std::floor(segundos));
    char b[32];
    std::snprintf(b, sizeof b, "%ld:%02ld", t / 60, t % 60);
    return b;
}

std::string taxaTexto(double taxa) { return dec(taxa / 1000.0, taxa == std::floor(taxa / 1000) * 1000 ? 0 : 1) + " kHz"; }

std::string linhaMedidas(const master::Analise& m) {
    return dec(m.lufs) + " LUFS · pico " + dec(m.picoReal) + " dB · faixa " + dec(m.lra) + " LU";
}

// The input file read block by block (twice: the analysis and the first pass), each block checked
// as it arrives; the first two channels, or the one channel twice.
class FonteArquivo final : public master::Fonte {
public:
    explicit FonteArquivo(std::string caminho) : caminho_(std::move(caminho)), leitor_(caminho_) {}

    void voltar() override {
        if (usado_) leitor_ = decod::Leitor(caminho_);
        usado_ = false;
        lidos_ = pos_ = fim_ = 0;
    }
    std::size_t ler(float* l, float* r, std::size_t max) override {
        usado_ = true;
        if (pos_ == fim_) {
            pos_ = 0;
            fim_ = leitor_.ler(bloco_);
            if (fim_ == 0) {
                if (lidos_ == 0) throw std::runtime_error(caminho_ + " não tem áudio");
                return 0;
            }
            master::conferirAmostras(bloco_.canais);
        }
        const auto& c = bloco_.canais;
        const std::size_t k = std::min(max, fim_ - pos_);
        std::copy_n(c[0].data() + pos_, k, l);
        std::copy_n((c.size() > 1 ? c[1] : c[0]).data() + pos_, k, r);
        pos_ += k;
        lidos_ += k;
        return k;
    }
    std::size_t quadrosPrevistos() const override { return leitor_.quadrosPrevistos(); }

private:
    std::string caminho_;
    decod::Leitor leitor_;
    decod::Audio bloco_;
    bool usado_ = false;
    std::size_t lidos_ = 0, pos_ = 0, fim_ = 0;
};

// The master as a 16-bit stereo WAV written block by block (over the previous pass's bytes when a
// long master comes once per pass, the dither starting afresh); the target is replaced only by
// concluir().
class DestinoWav final : public master::Destino {
public:
    // `mostrar`: progress on standard error (a terminal), redrawn when the whole percent changes.
    DestinoWav(const std::string& caminho, bool mostrar) : arquivo_(caminho, 2, decod::TAXA), mostrar_(mostrar) {}

    void comecar(std::size_t quadros) override {
        wav::tamanho(quadros, 2);  // too big for a WAV: refused before anything is written
        arquivo_.recomecar();
    }
    void escrever(const float* l, const float* r, std::size_t n) override {
        canais_[0].assign(l, l + n);
        canais_[1].assign(r, r + n);
        arquivo_.escrever(canais_, n);
    }
    void progresso(int passada, double fracao) override {
        if (!mostrar_) return;
        const int pct = static_cast<int>(fracao * 100);
        if (passada == passada_ && pct == pct_) return;
        passada_ = passada;
        pct_ = pct;
        if (passada == 0)
            std::fprintf(stderr, "\r  ouvindo %3d%%   ", pct);
        else
            std::fprintf(stderr, "\r  passada %d pela corrente %3d%%   ", passada, pct);
        std::fflush(stderr);
    }
    // Clears the progress line.
    void apagarProgresso() const {
        if (mostrar_ && passada_ >= 0) std::fprintf(stderr, "\r%*s\r", 40, "");
    }
    // The file in place of the target. Returns the frames.
    std::uint64_t concluir() { return arquivo_.concluir(); }

private:
    cli::WavEmArquivo arquivo_;
    decod::Canais canais_{2};
    bool mostrar_;
    int passada_ = -1, pct_ = -1;
};

int rodarMaster(const cli::Args& args) {
    const auto pos = cli::posicionais(args, {"-o", "--saida", "--modo", "--relatorio"});
    if (pos.empty()) throw cli::ErroUso("diga o arquivo de áudio a masterizar");
    if (pos.size() > 1) throw cli::ErroUso("um arquivo de cada vez");
    std::string saida = cli::opcao(args, "-o");
    if (saida.empty()) saida = cli::opcao(args, "--saida");
    if (saida.empty()) throw cli::ErroUso("falta o arquivo de saída (-o SAIDA.wav)");
    std::string modo = cli::opcao(args, "--modo");
    if (modo.empty()) modo = "pista";
    if (modo != "pista" && modo != "streaming") throw cli::ErroUso("modo desconhecido: " + modo + " (use pista ou streaming)");
    const std::string relatorio = cli::opcao(args, "--relatorio");
    cli::conferirSaidas(pos, {saida, relatorio});
    const master::Alvo& alvo = master::alvoDe(modo);

    // Block by block, in and out: an hour-long mix is mastered in bounded memory (the passes
    // replay from a temporary file beyond a few minutes).
    cli::conferirEntrada(pos[0]);
    FonteArquivo entrada(pos[0]);
    DestinoWav destino(saida, isatty(STDERR_FILENO) != 0);
    std::cerr << "R9 Oduvir: ouvindo e masterizando a música…\n";
    master::Resultado info;
    try {
        info = master::masterizarFluxo(entrada, destino, decod::TAXA, alvo.lufs, alvo.teto);
    } catch (const std::bad_alloc&) {
        destino.apagarProgresso();
        throw std::runtime_error("memória insuficiente para masterizar esta música");
    } catch (...) {
        destino.apagarProgresso();
        throw;
    }
    destino.apagarProgresso();
    const std::uint64_t quadros = destino.concluir();
    std::cerr << "R9 Oduvir: pronto em " << info.busca.empurroes.size() << " passadas pela corrente.\n";

    std::string erroRelatorio;
    if (!relatorio.empty()) {
        try {
            // The core's report, laid out for reading.
            const std::string texto = nlohmann::ordered_json::parse(master::relatorio(info)).dump(2) + "\n";
            cli::gravarArquivo(relatorio, texto.data(), texto.size());
        } catch (const std::exception& e) {
            erroRelatorio = e.what();
        }
    }

    const double seg = static_cast<double>(quadros) / decod::TAXA;
    std::cout << "R9 Oduvir · " << alvo.nome << " · " << dec(alvo.lufs, 0) << " LUFS, teto de " << dec(alvo.teto, 0)
              << " dB de pico real\n";
    std::cout << "Antes:  " << linhaMedidas(info.antes) << "\n";
    std::cout << "Depois: " << linhaMedidas(info.depois) << "\n";
    for (const auto& motivo : info.motivos) std::cout << "• " << virgulas(motivo) << "\n";
    std::cout << "Gravado: " << saida << " · " << duracao(seg) << " · " << taxaTexto(decod::TAXA)
              << ", 16 bits, estéreo\n";
    if (!erroRelatorio.empty()) {
        // The master itself is on disk: say so, and that only the report is missing.
        std::cout << std::flush;
        std::cerr << "Erro: o master foi gravado em " << saida << ", mas o relatório não: " << erroRelatorio << "\n";
        return 1;
    }
    if (!relatorio.empty()) std::cout << "Relatório: " << relatorio << "\n";
    return 0;
}

int rodarMedir(const cli::Args& args) {
    const auto pos = cli::posicionais(args, {});
    if (pos.empty()) throw cli::ErroUso("diga o arquivo de áudio a medir");
    if (pos.size() > 1) throw cli::ErroUso("um arquivo de cada vez");
    // Block by block: an hour-long mix is measured in a few megabytes.
    cli::conferirEntrada(pos[0]);
    decod::Leitor leitor(pos[0]);
    const std::size_t nc = leitor.canais();
    master::Analisador analisador(decod::TAXA);
    decod::Audio bloco;
    std::size_t quadros = 0;
    while (const std::size_t q = leitor.ler(bloco)) {
        const auto& c = bloco.canais;
        master::conferirAmostras(c);
        analisador.acumular(c[0].data(), (nc > 1 ? c[1] : c[0]).data(), q);
        quadros += q;
    }
    const master::Analise a = analisador.resultado();
    const double segundos = static_cast<double>(quadros) / decod::TAXA;

    if (cli::temOpcao(args, "--json")) {
        nlohmann::json j = {{"arquivo", pos[0]}, {"segundos", segundos}, {"taxa", decod::TAXA},
                            {"canais", nc}, {"lufs", a.lufs}, {"picoReal", a.picoReal},
                            {"lra", a.lra}, {"plr", a.plr}, {"bandas", a.bandas},
                            {"correlacaoGrave", a.correlacaoGrave}, {"ladoMeioGrave", a.ladoMeioGrave}};
        std::cout << j.dump(2) << "\n";
        return 0;
    }
    std::cout << pos[0] << " · " << duracao(segundos) << " · " << taxaTexto(decod::TAXA) << " · "
              << (nc == 1 ? "mono" : nc == 2 ? "estéreo" : std::to_string(nc) + " canais")
              << "\n";
    std::cout << "Volume integrado: " << dec(a.lufs) << " LUFS\n";
    std::cout << "Pico real:        " << dec(a.picoReal) << " dB\n";
    std::cout << "Faixa dinâmica:   " << dec(a.lra) << " LU\n";
    std::cout << "Pico menos volume: " << dec(a.plr) << " dB\n";
    std::cout << "Bandas (em relação à soma das seis; entre parênteses, a curva alvo):\n";
    for (int i = 0; i < 6; ++i) {
        std::cout << "  " << cli::coluna(master::CURVA[i].nome, 28) << dec(a.bandas[i]) << " dB  (" << dec(master::CURVA[i].alvoDb) << ")\n";
    }
    std::cout << "Grave abaixo de 120 Hz: correlação " << dec(a.correlacaoGrave, 2) << ", lado em relação ao meio "
              << dec(a.ladoMeioGrave) << " dB\n";
    return 0;
}

const cli::Registro registroMaster(
    "master", "masteriza um áudio para pista ou streaming, com o relatório",
    "Uso: r9ura master ENTRADA -o SAIDA.wav [--modo pista|streaming] [--relatorio RELATORIO.json]\n\n"
    "R9 Oduvir: ouve a música inteira e acerta grave, médio, agudo, compressão, saturação e volume,\n"
    "com o grave em mono para o PA do clube. Lê WAV, AIFF, FLAC, OGG ou MP3 (a 44,1 kHz) e grava um\n"
    "WAV estéreo de 16 bits. Mostra o volume, o pico real e a faixa dinâmica antes e depois, e os\n"
    "motivos de cada ajuste.\n"
    "  -o, --saida SAIDA.wav   arquivo a gravar\n"
    "  --modo pista            -8 LUFS, teto de -1 dB de pico real (padrão)\n"
    "  --modo streaming        -14 LUFS, teto de -1 dB de pico real\n"
    "  --relatorio ARQ.json    grava também o relatório em JSON\n",
    rodarMaster);

const cli::Registro registroMedir(
    "medir", "mede volume, pico real, faixa dinâmica e bandas de um áudio",
    "Uso: r9ura medir ARQUIVO [--json]\n\n"
    "A análise que o R9 Oduvir faz antes de masterizar: volume integrado (LUFS), pico real,\n"
    "faixa dinâmica (LU), pico menos volume, o nível de seis bandas em relação à soma delas\n"
    "(ao lado da curva alvo) e a imagem estéreo do grave. O áudio é lido a 44,1 kHz.\n"
    "  --json   o mesmo em JSON\n",
    rodarMedir);

}  // namespace
