// The application thread: runs one Aplicacao, taking commands in the order they arrive from any
// thread, firing its timers and running what its workers post back. Hosts hold a Laco and call
// invocar(); the answer comes back through a callback (on the application thread) or a future.
#pragma once

#include "app/Aplicacao.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>

namespace app {

class Laco {
public:
    // The application boots on its own thread before the first command runs.
    Laco(OpcoesAplicacao o, Ouvinte& ouvinte);
    ~Laco();  // encerrar()
    Laco(const Laco&) = delete;
    Laco& operator=(const Laco&) = delete;

    // The result of the command, or {erro: text} for a refusal (text meant for the user).
    using Resposta = std::function<void(const Json&)>;
    void invocar(std::string comando, Json args, Resposta resposta);
    std::future<Json> invocar(std::string comando, Json args);

    // Writes a pending working copy, stops the player and the thread. Idempotent; any thread but
    // the application's.
    void encerrar();

    Arquivos& arquivos() { return app_.arquivos(); }

private:
    struct Pedido {
        std::string comando;
        Json args;
        Resposta resposta;
    };
    void laco();

    Aplicacao app_;
    std::mutex m_;
    std::condition_variable cv_;
    std::deque<Pedido> pedidos_;
    bool acordado_ = false;
    bool parar_ = false;
    std::thread fio_;
};

}  // namespace app
