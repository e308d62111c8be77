// A worker: one thread that runs posted jobs one at a time, in order (the mastering service, the
// application's planner and its store writer each run on one). postar() and esperar() may be called
// from any thread; the jobs run only on the worker's thread.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace app {

class Trabalhador {
public:
    Trabalhador();
    ~Trabalhador();  // finishes the queued jobs, then joins
    Trabalhador(const Trabalhador&) = delete;
    Trabalhador& operator=(const Trabalhador&) = delete;

    void postar(std::function<void()> tarefa);
    // Blocks until every job posted before the call has finished.
    void esperar();

private:
    void laco();

    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> fila_;
    bool parar_ = false;
    bool ocupado_ = false;
    std::thread thread_;
};

}  // namespace app
