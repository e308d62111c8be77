// The graph file reader: JSON text parsed as `r9ura grafo` does (bounded nesting), then built and
// rendered. Any text either renders or fails with ErroGrafo. The render is cut to a few quanta so
// that a graph asking for minutes of audio does not slow the search down.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "grafo/graph-json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t n) {
    struct Fundo {};
    nlohmann::json g;
    try {
        g = nlohmann::json::parse(
            dados, dados + n,
            [](int profundidade, nlohmann::json::parse_event_t, nlohmann::json&) {
                if (profundidade > 64) throw Fundo{};
                return true;
            },
            false);
    } catch (const Fundo&) {
        return 0;
    }
    if (g.is_discarded()) return 0;
    if (g.is_object() && g.contains("length") && g["length"].is_number() && g["length"].get<double>() > 4096)
        g["length"] = 4096;
    try {
        grafo::renderGraphJson(g);
    } catch (const grafo::ErroGrafo&) {
    }
    return 0;
}
