// Subcommand servir: the application with its screen served on 127.0.0.1 for a browser on this
// machine. Also what `r9ura` with no command runs (and then it opens the browser).
#include "comandos.h"

#include "app/Laco.h"
#include "app/armazem.h"
#include "host/SaidaApp.h"
#include "host/memoria.h"
#include "host/Servidor.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace {

int porta(const std::string& s) {
    char* fim = nullptr;
    const long x = std::strtol(s.c_str(), &fim, 10);
    if (s.empty() || !fim || *fim || x < 0 || x > 65535) throw cli::ErroUso("porta inválida: " + s);
    return static_cast<int>(x);
}

// Opens the address in the desktop's browser when there is a desktop.
void abrirNoNavegador(const std::string& endereco) {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) return;
    const pid_t pid = fork();
    if (pid == 0) {
        setsid();
        execlp("xdg-open", "xdg-open", endereco.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
}

int servir(const cli::Args& a, bool abrir) {
    // The application edits the same large records again and again: it keeps what it frees.
    host::guardarMemoriaLiberada();
    host::OpcoesServidor os;
    if (auto s = cli::opcao(a, "--porta"); !s.empty()) os.porta = porta(s);
    os.pastaWeb = cli::opcao(a, "--web");
    std::string saida = cli::opcao(a, "--saida");
    if (saida.empty()) saida = "dispositivo";
    if (saida != "dispositivo" && saida != "nula") throw cli::ErroUso("--saida é nula ou dispositivo, não " + saida);
    if (auto d = cli::opcao(a, "--dados"); !d.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(d, ec);
        if (!std::filesystem::is_directory(d)) throw cli::ErroUso("não consegui usar a pasta de dados " + d);
        app::usarArmazem((std::filesystem::path(d) / "r9-uvo.sqlite").string());
    }
    abrir = abrir || cli::temOpcao(a, "--abrir");

    // SIGINT and SIGTERM are taken by one thread of ours (sigwait), not by whichever thread the
    // system picks: they stop the server, and the working copy is written before the exit.
    sigset_t sinais;
    sigemptyset(&sinais);
    sigaddset(&sinais, SIGINT);
    sigaddset(&sinais, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &sinais, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    host::Servidor servidor(os);
    app::OpcoesAplicacao oa;
    oa.abrirSaida = [saida](audio::AudioContext& ctx) -> std::unique_ptr<app::Saida> {
        host::OpcoesSaida o;
        o.buffer = 256;
        std::unique_ptr<host::SaidaAudio> s;
        if (saida == "nula") {
            s = std::make_unique<host::SaidaNula>(ctx, o);
        } else {
            std::string aviso;
            s = host::abrirSaida(ctx, o, &aviso);
            if (!aviso.empty()) std::cerr << "Aviso: " << aviso << "\n";
        }
        return std::make_unique<host::SaidaDoHost>(std::move(s));
    };
    app::Laco laco(std::move(oa), servidor);
    servidor.ligar(laco);
    std::cout << servidor.endereco() << std::endl;
    std::cerr << "R9 URA na porta " << servidor.porta() << " (só nesta máquina). Ctrl-C fecha.\n";
    if (abrir) abrirNoNavegador(servidor.endereco());

    std::thread vigia([&] {
        int s = 0;
        sigwait(&sinais, &s);
        servidor.parar();
    });
    servidor.ouvir();
    laco.encerrar();  // the pending working copy is written here
    // The watcher may still wait for a signal when the server stopped on its own.
    pthread_kill(vigia.native_handle(), SIGTERM);
    vigia.join();
    return 0;
}

const char* const AJUDA =
    "Uso: r9ura servir [--porta N] [--saida nula|dispositivo] [--dados PASTA] [--abrir]\n\n"
    "Abre o R9 URA e serve a tela em 127.0.0.1 para o navegador desta máquina. A primeira\n"
    "linha impressa é o endereço a abrir (com a chave desta sessão).\n"
    "  --porta N     porta (padrão: uma livre)\n"
    "  --saida       dispositivo (padrão; sem placa de som cai na saída nula) ou nula\n"
    "  --dados PASTA pasta dos dados (cópia de trabalho etc.; padrão: R9URA_DADOS ou a pasta do usuário)\n"
    "  --abrir       abre o endereço no navegador quando há área de trabalho\n"
    "Ctrl-C (ou SIGTERM) guarda a cópia de trabalho e fecha.\n";

const cli::Registro registro("servir", "abre o programa e serve a tela no navegador desta máquina", AJUDA,
                             [](const cli::Args& a) { return servir(a, false); });

}  // namespace

namespace cli {
int semComando() { return servir({}, true); }
}  // namespace cli
