// The mastering service: hands a mix to the mastering worker and gets back the mastered stereo mix
// and its report. Callable from any thread; the work runs on the one worker thread, one request at
// a time; the samples move to the worker and back, never shared.
#pragma once

#include <future>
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

// Masters `buf` in the mode `modo` ("pista" or "streaming"; anything else means "pista"). The
// future fails with std::runtime_error carrying a Portuguese text. Pass the mix with std::move to
// let its first channels move to the worker instead of being copied.
std::future<Masterizado> masterizar(Mix buf, std::string_view modo = "pista");

}  // namespace master
