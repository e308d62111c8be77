// The mastering service: a mix in, the mastered stereo mix and its report out. Runs on the
// caller's thread (app::masterizar runs it on the mastering worker).
#pragma once

#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace master {

// Planar audio: every channel holds the same number of frames.
struct Mix {
    std::vector<std::vector<float>> canais;
    double taxa = 44100;
};

struct Masterizado {
    Mix buffer;           // always two channels, the length and rate of the input
    nlohmann::ordered_json info;  // the report (antes, depois, ajustes, motivos), in the report's order
};

// Masters `buf` in the mode `modo` ("pista" or "streaming"; anything else means "pista"). Fails
// with std::runtime_error carrying a Portuguese text. Pass the mix with std::move to let its first
// channels move instead of being copied.
Masterizado masterizarAgora(Mix buf, std::string_view modo = "pista");

}  // namespace master
