#include "app/Mestre.h"

#include <exception>
#include <memory>
#include <string>

#include "app/Trabalhador.h"

namespace app {

namespace {

Trabalhador& trabalhador() {
    static Trabalhador t;  // made on first use, kept for the run
    return t;
}

struct Pedido {
    master::Mix mix;
    std::string modo;
    std::promise<master::Masterizado> resposta;
};

}  // namespace

std::future<master::Masterizado> masterizar(master::Mix buf, std::string_view modo) {
    auto p = std::make_shared<Pedido>();
    p->mix = std::move(buf);
    p->modo = std::string(modo);
    auto futuro = p->resposta.get_future();
    trabalhador().postar([p] {
        try {
            p->resposta.set_value(master::masterizarAgora(std::move(p->mix), p->modo));
        } catch (...) {
            p->resposta.set_exception(std::current_exception());
        }
    });
    return futuro;
}

}  // namespace app
