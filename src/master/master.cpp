/*
 * Checks a decoded mix and masters it. The samples are validated first, then the mix is split into
 * left and right arrays, with mono duplicated. masterizarSinal masters those arrays in place, and
 * they are packed as the two-channel output. Every failure leaves as std::runtime_error.
 */
#include "master/master.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <stdexcept>
#include <string>

namespace master {

void conferirAmostras(const decod::Canais& canais) {
    for (const auto& c : canais) {
        bool invalida = false;
        float maior = 0.0f;
        for (float x : c) {
            // Scans the whole channel before judging, so both checks see every sample.
            invalida |= !std::isfinite(x);
            maior = std::max(maior, std::fabs(x));
        }
        // Non-finite samples are reported before size, because such a channel's maximum means
        // nothing.
        if (invalida)
            throw std::runtime_error("o áudio tem amostras inválidas (infinitas ou que não são números): "
                                     "o arquivo está corrompido");
        if (maior > AMOSTRA_MAXIMA)
            throw std::runtime_error("o áudio tem amostras a mais de +60 dB acima do máximo: não é som que "
                                     "se possa medir ou masterizar; confira o arquivo");
    }
}

Masterizado masterizarAgora(Mix buf, std::string_view modo) {
    const Alvo& alvo = alvoDe(modo);
    if (buf.canais.empty()) throw std::runtime_error("o áudio não tem canais");
    // Only channels 0 and 1 are compared, since only they are mastered.
    if (buf.canais.size() > 1 && buf.canais[1].size() != buf.canais[0].size())
        throw std::runtime_error("os canais do áudio têm tamanhos diferentes");
    conferirAmostras(buf.canais);
    std::vector<float> l, r;
    if (buf.canais.size() == 1) {
        // The copy has to come before the move, or r would copy an emptied vector.
        r = buf.canais[0];
        l = std::move(buf.canais[0]);
    } else {
        l = std::move(buf.canais[0]);
        r = std::move(buf.canais[1]);
    }
    try {
        Masterizado m;
        // Writes the master over l and r in place, with the same frame count.
        m.info = masterizarSinal(l.data(), r.data(), l.size(), buf.taxa, alvo.lufs, alvo.teto);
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
