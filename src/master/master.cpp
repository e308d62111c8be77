#include "master/master.h"

#include <exception>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>

#include "master/master-worker.h"
#include "master/nucleo.h"

namespace master {

namespace {

Trabalhador& trabalhador() {
    static Trabalhador t;  // made on first use, kept for the run
    return t;
}

struct Pedido {
    std::vector<float> l, r;
    double fs = 44100, alvo = -8, teto = -1;
    std::promise<Masterizado> resposta;
};

void atender(Pedido& p) {
    try {
        const std::string texto =
            masterizarNucleo(p.l.data(), p.r.data(), p.l.size(), p.fs, p.alvo, p.teto);
        Masterizado m;
        m.info = nlohmann::ordered_json::parse(texto);
        m.buffer.taxa = p.fs;
        m.buffer.canais.push_back(std::move(p.l));
        m.buffer.canais.push_back(std::move(p.r));
        p.resposta.set_value(std::move(m));
    } catch (const std::bad_alloc&) {
        p.resposta.set_exception(std::make_exception_ptr(
            std::runtime_error("memória insuficiente para masterizar esta música")));
    } catch (const std::exception& e) {
        p.resposta.set_exception(std::make_exception_ptr(std::runtime_error(e.what())));
    } catch (...) {
        p.resposta.set_exception(std::make_exception_ptr(std::runtime_error("o R9 Oduvir parou")));
    }
}

}  // namespace

std::future<Masterizado> masterizar(Mix buf, std::string_view modo) {
    const Alvo& alvo = alvoDe(modo);
    auto p = std::make_shared<Pedido>();
    auto futuro = p->resposta.get_future();
    if (buf.canais.empty() || (buf.canais.size() > 1 && buf.canais[1].size() != buf.canais[0].size())) {
        p->resposta.set_exception(std::make_exception_ptr(std::runtime_error(
            buf.canais.empty() ? "o áudio não tem canais" : "os canais do áudio têm tamanhos diferentes")));
        return futuro;
    }
    p->fs = buf.taxa;
    p->alvo = alvo.lufs;
    p->teto = alvo.teto;
    if (buf.canais.size() == 1) {
        p->r = buf.canais[0];
        p->l = std::move(buf.canais[0]);
    } else {
        p->l = std::move(buf.canais[0]);
        p->r = std::move(buf.canais[1]);
    }
    trabalhador().postar([p] { atender(*p); });
    return futuro;
}

}  // namespace master
