// The 16-bit PCM RIFF WAVE writer used for every WAV the program writes (export, stems, recording,
// mastering). Plain function over planar float channels; any thread, no shared state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "motor/Aleatorio.h"

namespace motor {

// Bytes of a WAV file (media type "audio/wav") holding the first `corteSeg` seconds of the planar
// channels `canais` at `taxa` Hz (all of them when `corteSeg` is absent or longer). Each sample gets
// triangular dither from `acaso`, is clamped to [-1, 1] and truncated to 16 bits; NaN is written as
// silence. The frame count is that of the shortest channel. Throws std::invalid_argument (Portuguese
// text) for no channels, an invalid rate or data beyond the format's 4 GiB.
std::vector<std::uint8_t> wav(const std::vector<std::vector<float>>& canais, double taxa,
                              std::optional<double> corteSeg, Aleatorio& acaso);

// Same with the render's fixed default seed: the same audio always gives the same bytes.
std::vector<std::uint8_t> wav(const std::vector<std::vector<float>>& canais, double taxa,
                              std::optional<double> corteSeg = std::nullopt);

// One sample as the writer stores it, given the two uniform numbers of its dither.
std::int16_t amostra16(float x, double u1, double u2) noexcept;

}  // namespace motor
