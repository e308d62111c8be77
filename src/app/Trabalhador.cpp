#include "app/Trabalhador.h"

namespace app {

Trabalhador::Trabalhador() : thread_([this] { laco(); }) {}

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

void Trabalhador::laco() {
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
