// The engine's sample map: sample id -> decoded audio ready for buffer sources, with its stretch
// cache. Control side only (decoding and stretching allocate and take time); the engine reads the
// buffers through the plan (Plano.h), which holds shared references to them.
#pragma once

#include "audio/AudioBuffer.h"
#include "projeto/arquivo.h"
#include "warp/Esticados.h"

#include <map>
#include <memory>
#include <string>

namespace motor {

struct AmostraPronta {
    std::string id;
    std::string nome;
    std::shared_ptr<const audio::AudioBuffer> buffer;  // null when it could not be decoded
    warp::Esticados esticados;
    // Stretched copies already turned into buffers, by cache key.
    std::map<std::string, std::shared_ptr<const audio::AudioBuffer>> prontos;
};

class Biblioteca {
public:
    // Decodes every sample of the map; one that cannot be decoded (or has fewer than two frames)
    // stays with no buffer, so its clips are silent. Returns how many were skipped.
    std::size_t carregar(const projeto::MapaAmostras& mapa);
    // Adds decoded audio under an id (planar channels at `taxa` Hz).
    void por(const std::string& id, const std::vector<std::vector<float>>& canais, double taxa);

    // The sample's buffer, or null when the id is unknown or the audio is unusable.
    std::shared_ptr<const audio::AudioBuffer> buffer(const std::string& id) const;

    // The stretch cache hook: the stretched copy of a sample for a clip that follows the tempo
    // (made and cached on a miss). Null when the sample is missing or the stretch failed.
    std::shared_ptr<const audio::AudioBuffer> esticado(const std::string& id, const std::string& modo, double r,
                                                       double bpmOrig, double origem, bool* novo = nullptr);

    std::size_t tamanho() const { return mapa_.size(); }

private:
    std::map<std::string, AmostraPronta> mapa_;
};

// Audio with fewer than two frames counts as no sample.
std::shared_ptr<const audio::AudioBuffer> paraBuffer(const std::vector<std::vector<float>>& canais, double taxa);

}  // namespace motor
