// Stretch cache of one sample: stretched copies by key, in insertion order, at most seven.
// Owned by whoever owns the sample record (the engine's sample map); control side only. Buffers
// are shared_ptr so that a source still playing an evicted copy keeps it alive.
#pragma once

#include "warp/warp.h"

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace warp {

class Esticados {
public:
    static constexpr std::size_t MAXIMO = 7;

    struct Resultado {
        std::shared_ptr<const Canais> audio;
        bool novo = false;  // made now (the cache grew or rolled over)
    };

    // The stretched copy for that mode ("batidas" slices by beats, any other mode runs WSOLA),
    // from the cache or made and cached on a miss. Before adding, a cache holding more than six
    // entries drops its oldest.
    Resultado esticado(const Canais& amostra, double taxa, const std::string& modo, double r,
                       double bpmOrig, double origem = 0);

    std::size_t tamanho() const { return entradas_.size(); }
    std::vector<std::string> chaves() const;
    const Canais* achar(const std::string& chave) const;

private:
    std::vector<std::pair<std::string, std::shared_ptr<const Canais>>> entradas_;
};

}  // namespace warp
