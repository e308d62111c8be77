/*
 * Stretched copies sit in a vector searched linearly by the text from chave. On a miss the copy is
 * stretched, the front entry is dropped when seven are held, and the new one is appended.
 */
#include "warp/Esticados.h"

namespace warp {

Esticados::Resultado Esticados::esticado(const Canais& amostra, double taxa, const std::string& modo,
                                         double r, double bpmOrig, double origem) {
    // The key holds neither the sample nor its rate, so an entry only matches the one sample this
    // cache is used for.
    const std::string k = chave(modo, r, bpmOrig, origem);
    for (const auto& e : entradas_)
        if (e.first == k) return {e.second, false};
    auto feito = std::make_shared<const Canais>(modo == "batidas" ? esticarBatidas(amostra, taxa, r, bpmOrig, origem)
                                                                  : esticarCompleto(amostra, r));
    if (entradas_.size() > MAXIMO - 1) entradas_.erase(entradas_.begin());
    entradas_.emplace_back(k, feito);
    return {feito, true};
}

std::vector<std::string> Esticados::chaves() const {
    std::vector<std::string> r;
    for (const auto& e : entradas_) r.push_back(e.first);
    return r;
}

const Canais* Esticados::achar(const std::string& chave) const {
    // The pointer stays valid only while the entry is held, and a later esticado may evict it.
    for (const auto& e : entradas_)
        if (e.first == chave) return e.second.get();
    return nullptr;
}

}  // namespace warp
