// Subcommand render: renders a project (or the demo song) offline to a 16-bit WAV.
#include "abrir.h"
#include "comandos.h"

#include "texto/texto.h"

#include "app/exportacao.h"
#include "motor/Biblioteca.h"
#include "projeto/arquivo.h"
#include "projeto/fabrica.h"

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <sstream>

namespace {

// `erro` names what is invalid ("taxa inválida").
double numero(const std::string& s, const char* erro) {
    // strtod stops at the first character it cannot parse and leaves fim there, so any leftover
    // text ("44.1k") is refused, as are an empty string and infinities or NaN.
    char* fim = nullptr;
    const double x = std::strtod(s.c_str(), &fim);
    if (s.empty() || !fim || *fim || !std::isfinite(x)) throw cli::ErroUso(std::string(erro) + ": " + s);
    return x;
}

std::string tempo(double seg) {
    char b[32];
    // Whole minutes, then the remaining seconds padded to width 4: 125.3 s gives m = 2 and
    // "2:05.3".
    const int m = static_cast<int>(seg / 60);
    std::snprintf(b, sizeof b, "%d:%04.1f", m, seg - 60.0 * m);
    return b;
}

// Building this static object adds the subcommand to cli::comandos() before main runs; its help
// text is also the list of options that main's option check accepts.
const cli::Registro render(
    "render", "renderiza a música em um WAV de 16 bits",
    "Uso: r9ura render PROJETO.r9uvo|--demo -o SAIDA.wav [--de COMPASSO --ate COMPASSO] [--taxa HZ]\n\n"
    "Renderiza a música fora de tempo real pelo mesmo motor que toca ao vivo e grava um WAV de\n"
    "16 bits, cortado no fim da música (a cauda de 2 s é renderizada mas não gravada).\n"
    "  --demo        usa a música de demonstração em vez de um arquivo\n"
    "  --de N        primeiro compasso (contado de 1; padrão 1)\n"
    "  --ate N       último compasso, incluído (padrão: o fim da música)\n"
    "  --taxa HZ     taxa de amostragem (padrão 44100)\n"
    "Mostra a duração, o pico e o RMS do que foi gravado e quanto tempo a renderização levou.\n",
    [](const cli::Args& a) {
        const std::string saida = cli::opcao(a, "-o");
        if (saida.empty()) throw cli::ErroUso("diga onde gravar com -o SAIDA.wav");

        // Options that take a value: naming them keeps their values from being read as positional
        // inputs, so conferirSaidas compares only the project path(s) with the output, before
        // anything is opened.
        const std::vector<std::string> comValor = {"-o", "--de", "--ate", "--taxa"};
        cli::conferirSaidas(cli::posicionais(a, comValor), {saida});
        cli::ProjetoAberto aberto = cli::abrirProjeto(a, comValor);
        projeto::Projeto& p = aberto.p;
        projeto::MapaAmostras& mapa = aberto.mapa;

        motor::OpcoesRender o;
        if (auto s = cli::opcao(a, "--taxa"); !s.empty()) {
            o.taxa = numero(s, "taxa inválida");
            // The WAV header holds whole hertz: the audio is rendered at exactly what it says.
            if (o.taxa != std::floor(o.taxa) || o.taxa < 8000 || o.taxa > 384000)
                throw cli::ErroUso("a taxa é um número inteiro de 8000 a 384000 Hz: " + s);
        }
        // --de is counted from 1 but o.ini is zero-based, while an inclusive last bar N ends where
        // index N begins: "--de 3 --ate 4" gives ini 2 and fim 4, two bars.
        if (auto s = cli::opcao(a, "--de"); !s.empty()) o.ini = numero(s, "compasso inválido") - 1;
        if (auto s = cli::opcao(a, "--ate"); !s.empty()) o.fim = numero(s, "compasso inválido");
        // Without --ate the end is the song's length in bars; the check refuses a start before the
        // first bar, an empty or reversed range ("--de 5 --ate 4" gives 4 and 4) and an end past
        // the song.
        const double fim = o.fim ? *o.fim : p.compassos;
        if (o.ini < 0 || fim <= o.ini || fim > p.compassos)
            throw cli::ErroUso("intervalo de compassos fora da música (1 a " +
                               std::to_string(static_cast<int>(p.compassos)) + ")");
        app::conferirTamanho(p, o);
        // The bar is drawn only when stderr is a terminal, so redirected output gets no
        // carriage-return lines.
        const bool terminal = isatty(STDERR_FILENO) != 0;
        if (terminal)
            o.progresso = [](double f) {
                // f is the fraction done, 0 to 1: f = 0.5 prints 15 of the 30 '#' through the %.*s
                // precision and "50%".
                const int n = static_cast<int>(f * 30);
                std::fprintf(stderr, "\r[%-30.*s] %3d%%", n, "##############################",
                             static_cast<int>(f * 100));
                std::fflush(stderr);
            };

        motor::Biblioteca am;
        const std::size_t ruins = am.carregar(mapa);
        // Only exportarWav is timed, not sample loading or writing the file.
        const auto t0 = std::chrono::steady_clock::now();
        const app::WavExportado w = app::exportarWav(p, am, o);
        const double seg = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        // 40 spaces cover the whole bar line (1 + 30 + 1 + 5 = 37 columns), and the second \r
        // leaves the cursor at its start.
        if (terminal) std::fprintf(stderr, "\r%*s\r", 40, "");
        cli::gravarArquivo(saida, w.bytes);
        const motor::Analise& an = w.analise;
        cli::avisarAmostras(aberto, ruins);
        std::cout << "Gravado em " << saida << "\n"
                  << "Duração:    " << tempo(an.segundos) << " (" << w.quadros << " quadros a "
                  << static_cast<long>(w.taxa) << " Hz)\n"
                  << "Pico:       " << texto::comVirgula(texto::fixo(an.picoDb, 2)) << " dBFS\n"
                  << "RMS:        " << texto::comVirgula(texto::fixo(an.rmsDb, 2)) << " dBFS\n"
                  << "Renderizou em " << texto::comVirgula(texto::fixo(seg, 2)) << " s (" << texto::comVirgula(texto::fixo(w.segundosRender / seg, 1))
                  << "x o tempo real)\n";
        return 0;
    });

}  // namespace
