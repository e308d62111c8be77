// 32-bit float WAV files as the web-audio oracle writes them (58-byte header with a fact chunk),
// for graph renders and test fixtures. Control side.
#pragma once

#include <string>

#include "audio/AudioBuffer.h"

namespace audio {

// Writes interleaved float32 samples. Throws std::runtime_error (Portuguese) on I/O errors.
void writeWavFloat(const std::string& path, const AudioBuffer& b);
// Reads a float32 (format 3) WAV by walking its chunks. Throws std::runtime_error when the file is
// not such a WAV.
std::shared_ptr<AudioBuffer> readWavFloat(const std::string& path);

}  // namespace audio
