// A worker: one thread that runs posted jobs one at a time, in order (the mastering service runs on
// one, see Mestre.h). postar() may be called from any thread; the jobs run only on the worker's
// thread.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace host {

class Trabalhador {
public:
    Trabalhador();
    ~Trabalhador();  // finishes the queued jobs, then joins
    Trabalhador(const Trabalhador&) = delete;
    Trabalhador& operator=(const Trabalhador&) = delete;

    void postar(std::function<void()> tarefa);

private:
    void laco();

    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> fila_;
    bool parar_ = false;
    std::thread thread_;
};

}  // namespace host
