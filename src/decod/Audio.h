// Planar audio: one float array per channel, all of the same length, at a sample rate. The one
// shape in which decoded, stretched and rendered audio travels between the program's parts.
#pragma once

#include <cstddef>
#include <vector>

namespace decod {

// One float array per channel, all the same length.
using Canais = std::vector<std::vector<float>>;

struct Audio {
    double taxa = 44100;
    Canais canais;

    std::size_t quadros() const { return canais.empty() ? 0 : canais[0].size(); }
    double segundos() const { return taxa > 0 ? static_cast<double>(quadros()) / taxa : 0.0; }
};

}  // namespace decod
