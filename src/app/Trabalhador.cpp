#include "app/Trabalhador.h"

#if defined(__linux__)
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace app {

Trabalhador::Trabalhador(const char* nome, Vez vez) : thread_([this, nome, vez] { laco(nome, vez); }) {}

Trabalhador::~Trabalhador() {
    {
        std::lock_guard<std::mutex> trava(mutex_);
        parar_ = true;
    }
    cv_.notify_all();
    thread_.join();
}

void Trabalhador::postar(std::function<void()> tarefa) {
    {
        std::lock_guard<std::mutex> trava(mutex_);
        fila_.push_back(std::move(tarefa));
    }
    cv_.notify_all();  // the worker, or a thread in esperar()
}

void Trabalhador::esperar() {
    std::unique_lock<std::mutex> trava(mutex_);
    cv_.wait(trava, [this] { return fila_.empty() && !ocupado_; });
}

void Trabalhador::laco(const char* nome, Vez vez) {
#if defined(__linux__)
    pthread_setname_np(pthread_self(), nome);
    // On Linux a thread's nice value is its own: background work gives way to the application
    // thread, the planner and the host's threads.
    if (vez == Vez::fundo) setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
#else
    (void)nome;
    (void)vez;
#endif
    for (;;) {
        std::function<void()> tarefa;
        {
            std::unique_lock<std::mutex> trava(mutex_);
            cv_.wait(trava, [this] { return parar_ || !fila_.empty(); });
            if (fila_.empty()) return;  // stopping and nothing left
            tarefa = std::move(fila_.front());
            fila_.pop_front();
            ocupado_ = true;
        }
        tarefa();  // jobs catch their own failures
        {
            std::lock_guard<std::mutex> trava(mutex_);
            ocupado_ = false;
        }
        cv_.notify_all();
    }
}

}  // namespace app
