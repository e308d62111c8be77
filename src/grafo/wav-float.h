// 32-bit float WAV files in the layout of the reference renders (58-byte header with a fact chunk),
// for graph renders and test fixtures. Control side.
#pragma once

#include <string>
#include <vector>

#include "audio/AudioBuffer.h"

namespace grafo {

// The file's bytes: interleaved float32 samples. Throws std::runtime_error (Portuguese) past 4 GiB.
std::vector<char> encodeWavFloat(const audio::AudioBuffer& b);
// Reads a float32 (format 3) WAV by walking its chunks. Throws std::runtime_error when the file is
// not such a WAV.
std::shared_ptr<audio::AudioBuffer> readWavFloat(const std::string& path);

}  // namespace grafo
