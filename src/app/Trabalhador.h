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
    // What the worker's jobs are to the user: waited for (the planner: the sound follows an edit
    // only when its plan is in) or background (undo text, the working copy, renders), which yields
    // the processor to everything else.
    enum class Vez { normal, fundo };
    // `nome`: the thread's name for the system's tools (up to 15 characters).
    explicit Trabalhador(const char* nome = "r9-trabalho", Vez vez = Vez::normal);
    ~Trabalhador();  // finishes the queued jobs, then joins
    Trabalhador(const Trabalhador&) = delete;
    Trabalhador& operator=(const Trabalhador&) = delete;

    void postar(std::function<void()> tarefa);
    // Blocks until every job posted before the call has finished.
    void esperar();

private:
    void laco(const char* nome, Vez vez);

    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> fila_;
    bool parar_ = false;
    bool ocupado_ = false;
    std::thread thread_;
};

}  // namespace app
