// Subcommands tocar and dispositivos: plays a project through the audio device, lists devices.
#include "abrir.h"
#include "comandos.h"

#include "app/Tocador.h"
#include "host/SaidaApp.h"
#include "motor/MotorVivo.h"
#include "projeto/arquivo.h"
#include "projeto/fabrica.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

namespace {

int inteiro(const std::string& s, const char* oque) {
    char* fim = nullptr;
    const long x = std::strtol(s.c_str(), &fim, 10);
    // Only whole decimal numbers from 0 to 1 << 20 (1048576) with nothing after them; callers
    // narrow the range further.
    if (s.empty() || !fim || *fim || x < 0 || x > 1 << 20) throw cli::ErroUso(std::string(oque) + " inválido: " + s);
    return static_cast<int>(x);
}

// Terminal in raw mode while playing, so space and q arrive at once; restored on the way out.
struct TerminalCru {
    termios velho{};
    bool ativo = false;
    TerminalCru() {
        if (isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &velho) == 0) {
            termios t = velho;
            // Without ICANON each key arrives without Enter; without ECHO typed keys stay off the
            // status line.
            t.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
            // ativo is true only when the change took, so the destructor restores only then and
            // the play loop falls back to no keyboard.
            ativo = tcsetattr(STDIN_FILENO, TCSANOW, &t) == 0;
        }
    }
    ~TerminalCru() {
        if (ativo) tcsetattr(STDIN_FILENO, TCSANOW, &velho);
    }
};

// Ctrl-C or a TERM while playing: the loop stops, so the terminal is restored on the way out.
volatile std::sig_atomic_t sinal = 0;
// The handler only stores the number in a sig_atomic_t; the play loop polls it.
void aoSinal(int s) { sinal = s; }

struct Sinais {
    struct sigaction velhoInt {}, velhoTerm {};
    Sinais() {
        struct sigaction sa {};
        sa.sa_handler = aoSinal;
        sigemptyset(&sa.sa_mask);
        // Without SA_RESTART a signal interrupts poll at once. The previous handlers are saved and
        // the destructor puts them back, so Ctrl-C acts as before once playback returns.
        sa.sa_flags = 0;  // no restart: poll returns at once
        sigaction(SIGINT, &sa, &velhoInt);
        sigaction(SIGTERM, &sa, &velhoTerm);
    }
    ~Sinais() {
        sigaction(SIGINT, &velhoInt, nullptr);
        sigaction(SIGTERM, &velhoTerm, nullptr);
    }
};

// The sound system's libraries print their own diagnostics (in English) on stderr while devices
// are probed and opened; the user gets ours instead.
struct SemRuido {
    int salvo = -1;
    SemRuido() {
        std::fflush(stderr);
        // The real stderr is kept in salvo and /dev/null takes its place only when both
        // descriptors were obtained. The flushes here and in the destructor keep our own buffered
        // text out of the wrong target.
        salvo = dup(STDERR_FILENO);
        const int nulo = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (salvo >= 0 && nulo >= 0) dup2(nulo, STDERR_FILENO);
        if (nulo >= 0) close(nulo);
    }
    ~SemRuido() {
        std::fflush(stderr);
        if (salvo >= 0) {
            dup2(salvo, STDERR_FILENO);
            close(salvo);
        }
    }
};

// "bar.beat.sixteenth" counted from 1, as the transport shows it.
std::string posicao(double casa) {
    const long c = static_cast<long>(std::floor(casa));
    char b[48];
    // casa counts sixteenths from 0, with 16 per bar and 4 per beat: casa 21.7 gives c = 21 and
    // "2.2.2".
    std::snprintf(b, sizeof b, "%ld.%ld.%ld", c / 16 + 1, (c % 16) / 4 + 1, c % 4 + 1);
    return b;
}

const cli::Registro tocar(
    "tocar", "toca um projeto no dispositivo de áudio",
    "Uso: r9ura tocar PROJETO.r9uvo|--demo [--dispositivo N] [--buffer 128] [--metronomo]\n\n"
    "Toca a música do começo ao fim pela saída de áudio, mostrando a posição\n"
    "(compasso.tempo.semicolcheia). Espaço ou q param; m liga e desliga o metrônomo.\n"
    "  --dispositivo N  número do dispositivo (veja r9ura dispositivos; padrão: o do sistema)\n"
    "  --buffer N       quadros por buffer do dispositivo (padrão 128)\n"
    "  --metronomo      começa com o metrônomo ligado\n"
    "Sem placa de som, toca numa saída nula no mesmo ritmo (útil para testar).\n",
    [](const cli::Args& a) {
        host::OpcoesSaida os;
        if (auto s = cli::opcao(a, "--dispositivo"); !s.empty()) os.dispositivo = inteiro(s, "dispositivo");
        if (auto s = cli::opcao(a, "--buffer"); !s.empty()) os.buffer = static_cast<unsigned>(inteiro(s, "buffer"));
        // The range check applies to whatever os.buffer holds, given or default.
        if (os.buffer < 16 || os.buffer > 8192) throw cli::ErroUso("o buffer vai de 16 a 8192 quadros");

        cli::ProjetoAberto aberto = cli::abrirProjeto(a, {"--dispositivo", "--buffer"});
        // inteiro never returns a negative, so only a number given with --dispositivo is checked
        // against the listed ids, failing with a readable message before any device is opened.
        if (os.dispositivo >= 0) {
            std::vector<host::Dispositivo> ds;
            {
                SemRuido quieto;
                ds = host::dispositivos();
            }
            bool existe = false;
            for (const auto& d : ds) existe = existe || static_cast<int>(d.id) == os.dispositivo;
            if (!existe)
                throw std::runtime_error("o dispositivo " + std::to_string(os.dispositivo) +
                                         " não existe (veja r9ura dispositivos)");
        }
        projeto::Projeto& p = aberto.p;
        projeto::MapaAmostras& mapa = aberto.mapa;
        motor::Biblioteca am;
        am.carregar(mapa);
        auto plano = motor::planejar(std::make_shared<const projeto::Projeto>(p), am);

        std::string aviso;
        host::SaidaDoHost* saida = nullptr;
        std::unique_ptr<app::Tocador> tocador;
        {
            SemRuido quieto;
            // The factory keeps a raw pointer to the output it hands to Tocador. saida and driver
            // stay usable only while tocador lives, which is why tocador.reset() comes after their
            // last use. The warning is printed only after stderr is restored.
            tocador = std::make_unique<app::Tocador>(
                [&](audio::AudioContext& ctx) {
                    auto s = std::make_unique<host::SaidaDoHost>(host::abrirSaida(ctx, os, &aviso));
                    saida = s.get();
                    return s;
                },
                static_cast<float>(os.taxa), os.canais);
        }
        if (!aviso.empty()) std::cerr << "Aviso: " << aviso << "\n";
        motor::MotorVivo& mv = tocador->motor();
        const host::SaidaAudio& driver = saida->driver();
        bool metronomo = cli::temOpcao(a, "--metronomo");
        mv.publicar(plano);
        mv.metronomo(metronomo);
        mv.tocar(0);
        std::cout << "Tocando \"" << p.nome << "\" em " << driver.nome() << " (buffer de " << driver.buffer()
                  << " quadros, " << driver.taxa() << " Hz). Espaço ou q param; m: metrônomo.\n";

        // Declared after the opening message and destroyed in reverse order at the end of the
        // lambda: the terminal settings come back first, then the old signal handlers.
        Sinais sinais;
        TerminalCru cru;
        bool fim = false;
        double carga = 0;
        while (!fim && !sinal) {
            pollfd pf{STDIN_FILENO, POLLIN, 0};
            // Without a raw terminal no keys are read; the loop only paces itself at 50 ms.
            if (!cru.ativo) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));  // no keyboard: play to the end
            } else if (poll(&pf, 1, 50) > 0 && (pf.revents & POLLIN)) {
                char c = 0;
                // A read error or end of input stops playback just as space or q do.
                if (read(STDIN_FILENO, &c, 1) <= 0 || c == ' ' || c == 'q' || c == 'Q') break;
                // The flag flips only when mv.metronomo accepts the change.
                if ((c == 'm' || c == 'M') && mv.metronomo(!metronomo)) metronomo = !metronomo;
            }
            mv.recolher();
            const motor::Publicado e = mv.estado();
            carga = driver.carga();
            // Clamped at 0, so before audio reaches the output the position shows 1.1.1.
            const double ouvida = std::max(0.0, tocador->posOuvida(e, p.segCasa()));
            // The peak is floored at 1e-5 before log10, so silence shows -100.0 dB rather than
            // minus infinity.
            std::printf("\r%-12s  nível %5.1f dB  CPU %4.1f%%  metrônomo %-9s", posicao(ouvida).c_str(),
                        20 * std::log10(std::max(1e-5f, e.picoMestre)), carga * 100,
                        metronomo ? "ligado" : "desligado");
            std::fflush(stdout);
            // Playback ends 2 s past the song's end so the tail is heard; with no fimEm only a key
            // or a signal stops it.
            fim = e.fimEm && e.agora > *e.fimEm + 2.0;
        }
        mv.parar();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        mv.recolher();
        tocador.reset();
        std::printf("\nParado. Uso médio de CPU do áudio: %.1f%%\n", carga * 100);
        // 128 plus the signal number, the shell's convention: Ctrl-C (SIGINT, 2) gives 130.
        return sinal ? 128 + static_cast<int>(sinal) : 0;
    });

const cli::Registro dispositivos(
    "dispositivos", "lista os dispositivos de saída de áudio",
    "Uso: r9ura dispositivos\n\nLista as saídas de áudio (ALSA, PulseAudio, JACK) com o número para --dispositivo.\n",
    [](const cli::Args&) {
        std::vector<host::Dispositivo> ds;
        {
            SemRuido quieto;
            ds = host::dispositivos();
        }
        if (ds.empty()) {
            std::cout << "Nenhum dispositivo de saída de áudio encontrado.\n";
            return 0;
        }
        for (const auto& d : ds)
            std::cout << (d.padrao ? "* " : "  ") << d.id << ": " << d.nome << " (" << d.canais << " canais, "
                      << d.taxaPreferida << " Hz)\n";
        return 0;
    });

}  // namespace
