#include "master/master.h"

#include <new>
#include <stdexcept>
#include <string>

#include "master/nucleo.h"

namespace master {

Masterizado masterizarAgora(Mix buf, std::string_view modo) {
    const Alvo& alvo = alvoDe(modo);
    if (buf.canais.empty()) throw std::runtime_error("o áudio não tem canais");
    if (buf.canais.size() > 1 && buf.canais[1].size() != buf.canais[0].size())
        throw std::runtime_error("os canais do áudio têm tamanhos diferentes");
    std::vector<float> l, r;
    if (buf.canais.size() == 1) {
        r = buf.canais[0];
        l = std::move(buf.canais[0]);
    } else {
        l = std::move(buf.canais[0]);
        r = std::move(buf.canais[1]);
    }
    try {
        const std::string texto = masterizarNucleo(l.data(), r.data(), l.size(), buf.taxa, alvo.lufs, alvo.teto);
        Masterizado m;
        m.info = nlohmann::ordered_json::parse(texto);
        m.buffer.taxa = buf.taxa;
        m.buffer.canais.push_back(std::move(l));
        m.buffer.canais.push_back(std::move(r));
        return m;
    } catch (const std::bad_alloc&) {
        throw std::runtime_error("memória insuficiente para masterizar esta música");
    } catch (const std::exception& e) {
        throw std::runtime_error(e.what());
    } catch (...) {
        throw std::runtime_error("o R9 Oduvir parou");
    }
}

}  // namespace master
