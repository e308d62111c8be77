// Loading and rendering a graph written in the JSON graph format of our reference renders (the same
// file rendered by Chromium is the reference our engine is compared with): buffers (inline or
// generated), periodic waves, nodes with options, params and automation, connections, and changes
// made at suspend points. A tool of the tests and of `r9ura grafo`, above the graph library, which
// has no JSON or file I/O. Control side; the render is offline.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "audio/AudioBuffer.h"

namespace audio {
class BaseAudioContext;
}

namespace grafo {

// Bad graph: the text (Portuguese) names the culprit (node id, buffer id, connection index, event).
struct ErroGrafo : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct GraphRender {
    std::shared_ptr<audio::AudioBuffer> buffer;
    double renderSeconds = 0;  // startRendering only, as the reference renders measure it
};

// Parses, builds on a fresh OfflineAudioContext and renders. Throws ErroGrafo.
GraphRender renderGraphJson(const nlohmann::json& graph);
// Builds the graph (without suspends, which need an offline render) on an existing context whose
// sample rate matches. Throws ErroGrafo.
void buildGraphJson(audio::BaseAudioContext& ctx, const nlohmann::json& graph);
// Same from a file path (ErroGrafo also for unreadable files and bad JSON).
GraphRender renderGraphFile(const std::string& path);

// The generator behind the format's generated noise buffers, exposed for tests.
std::uint32_t mulberry32Next(std::uint32_t& state) noexcept;

}  // namespace grafo
