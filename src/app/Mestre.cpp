/*
 * Sends mastering jobs to one background worker and reports each result through a callback or a
 * future. The future overload wraps the callback one, turning a failure text into an exception.
 */
#include "app/Mestre.h"

#include <exception>
#include <memory>
#include <stdexcept>
#include <string>

#include "app/Trabalhador.h"

namespace app {

namespace {

Trabalhador& trabalhador() {
    // A function-local static is built once, on first call, and is destroyed at program exit.
    static Trabalhador t{"r9-master", Trabalhador::Vez::fundo};  // made on first use, kept for the run
    return t;
}

}  // namespace

void masterizar(master::Mix buf, std::string_view modo, std::function<void(Masterizacao)> fim) {
    // The mix sits behind a shared_ptr so the lambda stays copyable for std::function, while the
    // samples themselves are moved rather than copied.
    auto mix = std::make_shared<master::Mix>(std::move(buf));
    // modo is copied to a string because the caller's string_view may not outlive the job.
    trabalhador().postar([mix, modo = std::string(modo), fim = std::move(fim)] {
        Masterizacao r;
        try {
            r.pronto = master::masterizarAgora(std::move(*mix), modo);
        } catch (const std::exception& e) {
            r.erro = e.what();
        } catch (...) {
            r.erro = "Não consegui masterizar.";
        }
        if (fim) fim(std::move(r));
    });
}

std::future<master::Masterizado> masterizar(master::Mix buf, std::string_view modo) {
    auto promessa = std::make_shared<std::promise<master::Masterizado>>();
    auto futuro = promessa->get_future();
    masterizar(std::move(buf), modo, [promessa](Masterizacao r) {
        if (r.pronto)
            promessa->set_value(std::move(*r.pronto));
        else
            promessa->set_exception(std::make_exception_ptr(std::runtime_error(r.erro)));
    });
    return futuro;
}

}  // namespace app
