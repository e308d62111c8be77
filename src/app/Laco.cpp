/*
 * Runs one Aplicacao on its own thread. invocar queues requests under m_, and the application's
 * post hook sets acordado_. laco waits for either of these, for the application's next deadline or
 * for a stop, then runs the whole queue as one batch. encerrar sets parar_ and joins the thread.
 */
#include "app/Laco.h"

#include <chrono>
#include <cmath>

#if defined(__linux__)
#include <pthread.h>
#endif

namespace app {

Laco::Laco(OpcoesAplicacao o, Ouvinte& ouvinte) : app_(std::move(o), ouvinte) {
    // Setting acordado_ under the lock before notifying means a post from a worker cannot slip in
    // between laco's predicate check and its wait.
    app_.aoPostar([this] {
        {
            std::lock_guard<std::mutex> trava(m_);
            acordado_ = true;
        }
        cv_.notify_one();
    });
    fio_ = std::thread([this] {
#if defined(__linux__)
        pthread_setname_np(pthread_self(), "r9-app");
#endif
        laco();
    });
}

Laco::~Laco() { encerrar(); }

void Laco::invocar(std::string comando, Json args, Resposta resposta) {
    {
        std::lock_guard<std::mutex> trava(m_);
        // Once stopping, a request is refused at once rather than queued, since the loop may
        // already have taken its last batch.
        if (parar_) {
            if (resposta) resposta(Json{{"erro", "O programa está fechando."}});
            return;
        }
        pedidos_.push_back({std::move(comando), std::move(args), std::move(resposta)});
    }
    cv_.notify_one();
}

std::future<Json> Laco::invocar(std::string comando, Json args) {
    auto promessa = std::make_shared<std::promise<Json>>();
    auto futuro = promessa->get_future();
    // The promise is shared so the copyable std::function can hold it; it is fulfilled on the
    // application thread.
    invocar(std::move(comando), std::move(args), [promessa](const Json& r) { promessa->set_value(r); });
    return futuro;
}

void Laco::encerrar() {
    {
        std::lock_guard<std::mutex> trava(m_);
        if (parar_ && !fio_.joinable()) return;
        parar_ = true;
    }
    cv_.notify_one();
    // Joining from the loop's own thread would throw, so a call made there only sets the flag and
    // the loop exits after its batch.
    if (fio_.joinable() && fio_.get_id() != std::this_thread::get_id()) fio_.join();
}

void Laco::laco() {
    app_.iniciar();
    for (;;) {
        std::deque<Pedido> lote;
        bool sair = false;
        {
            std::unique_lock<std::mutex> trava(m_);
            // A finite prazo is compared with steady_clock seconds: prazo 10.5 at now 10.2 waits
            // at most 0.3 s, and a deadline already passed skips the wait. Infinity waits with no
            // timeout.
            const double prazo = app_.prazo();
            const auto pronto = [this] { return parar_ || acordado_ || !pedidos_.empty(); };
            if (std::isinf(prazo)) {
                cv_.wait(trava, pronto);
            } else {
                using namespace std::chrono;
                const double falta = prazo - duration<double>(steady_clock::now().time_since_epoch()).count();
                if (falta > 0) cv_.wait_for(trava, duration<double>(falta), pronto);
            }
            acordado_ = false;
            // The swap takes the whole queue at once, so commands run outside the lock and new
            // ones can queue meanwhile.
            lote.swap(pedidos_);
            // sair is read with the same lock as the batch, so anything queued before parar_ was
            // set is still run and answered before the application shuts down.
            sair = parar_;
        }
        app_.rodarCaixa();
        for (auto& p : lote) {
            Json r;
            try {
                r = app_.executar(p.comando, p.args);
            } catch (const ErroApp& e) {
                r = Json{{"erro", e.what()}};
            } catch (const std::exception& e) {
                r = Json{{"erro", std::string("Algo deu errado: ") + e.what()}};
            }
            if (p.resposta) p.resposta(r);
        }
        app_.vencer();
        if (sair) {
            app_.encerrar();
            return;
        }
    }
}

}  // namespace app
