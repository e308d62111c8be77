/*
 * Decodes project samples into shared audio buffers keyed by sample id and keeps, per sample, a
 * cache of tempo-stretched copies. `carregar` and `por` fill the map through `paraBuffer`, which
 * validates and copies planar channels. `esticado` builds a key from the stretch settings, returns
 * a converted buffer when both `prontos` and the stretch cache still hold that key, and otherwise
 * stretches the original audio and converts the result.
 */
#include "motor/Biblioteca.h"

#include "decod/decod.h"
#include "warp/warp.h"

namespace motor {

// Channels are cut to the shortest one, so channels of 100 and 80 frames give an 80-frame buffer;
// more than 32 channels, or a NaN or out-of-range rate, gives null.
std::shared_ptr<const audio::AudioBuffer> paraBuffer(const std::vector<std::vector<float>>& canais, double taxa) {
    if (canais.empty() || canais.size() > 32) return nullptr;
    std::size_t n = canais[0].size();
    for (const auto& c : canais) n = std::min(n, c.size());
    if (n < 2 || !(taxa >= 3000 && taxa <= 768000)) return nullptr;
    auto b = std::make_shared<audio::AudioBuffer>(static_cast<int>(canais.size()), n, static_cast<float>(taxa));
    for (std::size_t c = 0; c < canais.size(); ++c)
        std::copy(canais[c].begin(), canais[c].begin() + static_cast<std::ptrdiff_t>(n),
                  b->getChannelData(static_cast<int>(c)));
    return b;
}

std::size_t Biblioteca::carregar(const projeto::MapaAmostras& mapa) {
    std::size_t ignoradas = 0;
    for (const auto& [id, a] : mapa) {
        AmostraPronta& p = mapa_[id];
        p.id = id;
        p.nome = a.nome;
        // A decode that throws, or audio that `paraBuffer` rejects, leaves the entry with a null
        // buffer, and it is counted as skipped.
        try {
            decod::Buffer b = decod::decodificar(a.bytes);
            p.buffer = paraBuffer(b.canais, b.taxa);
        } catch (const std::exception&) {
            p.buffer = nullptr;
        }
        if (!p.buffer) ++ignoradas;
    }
    return ignoradas;
}

void Biblioteca::por(const std::string& id, const std::vector<std::vector<float>>& canais, double taxa) {
    AmostraPronta& p = mapa_[id];
    p.id = id;
    p.buffer = paraBuffer(canais, taxa);
    // The stretched copies were made from the previous audio, so both caches are emptied.
    p.esticados = warp::Esticados{};
    p.prontos.clear();
}

std::shared_ptr<const audio::AudioBuffer> Biblioteca::buffer(const std::string& id) const {
    auto it = mapa_.find(id);
    return it == mapa_.end() ? nullptr : it->second.buffer;
}

std::shared_ptr<const audio::AudioBuffer> Biblioteca::esticado(const std::string& id, const std::string& modo,
                                                               double r, double bpmOrig, double origem,
                                                               bool* novo) {
    if (novo) *novo = false;
    auto it = mapa_.find(id);
    if (it == mapa_.end() || !it->second.buffer) return nullptr;
    AmostraPronta& a = it->second;
    // The origin only enters the key in "batidas" mode, so other modes share one entry whatever
    // `origem` is.
    const std::string k = warp::chave(modo, r, bpmOrig, modo == "batidas" ? origem : 0.0);
    auto pr = a.prontos.find(k);
    // Both checks are needed because the stretch cache may have dropped an entry that `prontos`
    // still holds.
    if (pr != a.prontos.end() && a.esticados.achar(k)) return pr->second;
    try {
        const audio::AudioBuffer& b = *a.buffer;
        warp::Canais entrada(static_cast<std::size_t>(b.numberOfChannels()));
        for (int c = 0; c < b.numberOfChannels(); ++c)
            entrada[static_cast<std::size_t>(c)].assign(b.getChannelData(c), b.getChannelData(c) + b.length());
        auto res = a.esticados.esticado(entrada, b.sampleRate(), modo, r, bpmOrig, origem);
        if (novo) *novo = res.novo;
        // Keep the converted buffers in step with the cache (it drops its oldest entries).
        for (auto q = a.prontos.begin(); q != a.prontos.end();)
            q = a.esticados.achar(q->first) ? std::next(q) : a.prontos.erase(q);
        // A missing or unusable stretch result returns null and is not stored in `prontos`.
        auto buf = res.audio ? paraBuffer(*res.audio, b.sampleRate()) : nullptr;
        if (buf) a.prontos[k] = buf;
        return buf;
    } catch (const std::exception&) {
        return nullptr;
    }
}

}  // namespace motor
