// Loading and rendering a graph written in the JSON format of the web-audio oracle: buffers (inline
// or generated), periodic waves, nodes with options, params and automation, connections, and
// changes made at suspend points. Control side; the render is offline.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "audio/AudioBuffer.h"

namespace audio {

class BaseAudioContext;

// Bad graph: the text (Portuguese) names the culprit (node id, buffer id, connection index, event).
struct ErroGrafo : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct GraphRender {
    std::shared_ptr<AudioBuffer> buffer;
    double renderSeconds = 0;  // startRendering only, as the oracle measures
};

// Parses, builds on a fresh OfflineAudioContext and renders. Throws ErroGrafo.
GraphRender renderGraphJson(const nlohmann::json& graph);
// Builds the graph (without suspends, which need an offline render) on an existing context whose
// sample rate matches. Throws ErroGrafo.
void buildGraphJson(BaseAudioContext& ctx, const nlohmann::json& graph);
// Same from a file path (ErroGrafo also for unreadable files and bad JSON).
GraphRender renderGraphFile(const std::string& path);

// The oracle's generated buffers ("generators"), exposed for tests.
std::uint32_t mulberry32Next(std::uint32_t& state) noexcept;

}  // namespace audio
