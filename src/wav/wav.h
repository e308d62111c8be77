// The 16-bit PCM RIFF WAVE writer used for every WAV the program writes (export, stems, recording,
// mastering), below the engine beside the decoder. Plain functions over planar float channels; any
// thread, no shared state.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "wav/Aleatorio.h"

namespace wav {

// Bytes of a WAV file (media type "audio/wav") holding the first `corteSeg` seconds of the planar
// channels `canais` at `taxa` Hz (all of them when `corteSeg` is absent or longer). Each sample gets
// triangular dither from `acaso`, is clamped to [-1, 1] and truncated to 16 bits; NaN is written as
// silence. The frame count is that of the shortest channel. Throws std::invalid_argument (Portuguese
// text) for no channels, an invalid rate or data beyond the format's 4 GiB.
std::vector<std::uint8_t> pcm16(const std::vector<std::vector<float>>& canais, double taxa,
                              std::optional<double> corteSeg, Aleatorio& acaso);

// Same with the render's fixed default seed: the same audio always gives the same bytes.
std::vector<std::uint8_t> pcm16(const std::vector<std::vector<float>>& canais, double taxa,
                              std::optional<double> corteSeg = std::nullopt);

// Size in bytes of the file for `quadros` frames of `canais` channels, known before any audio is
// made: a caller that renders first checks here. Throws std::invalid_argument "Arquivo grande
// demais para WAV" past the format's 4 GiB (and for no channels or more than 65535).
std::uint64_t tamanho(std::uint64_t quadros, std::size_t canais);

// The same file made block by block, for audio of any length in bounded memory: the header (its
// sizes rewritten at the end), then each block's bytes. The dither is drawn in the same order, so
// the blocks of one audio give the bytes of pcm16() whatever their sizes.
class WavEmBlocos {
public:
    // Throws std::invalid_argument (Portuguese text) as pcm16() does for channels or rate.
    WavEmBlocos(std::size_t canais, double taxa, std::uint64_t semente = Aleatorio::SEMENTE_PADRAO);

    // The 44 header bytes for the frames given so far.
    std::array<std::uint8_t, 44> cabecalho() const;
    // Appends the first `n` frames of `canais` (this many channels, each at least n long) as
    // 16-bit samples to `bytes`. Throws std::invalid_argument past the format's 4 GiB.
    void converter(const std::vector<std::vector<float>>& canais, std::size_t n, std::vector<std::uint8_t>& bytes);
    std::uint64_t quadros() const { return quadros_; }

private:
    std::size_t canais_;
    std::uint32_t fs_;
    Aleatorio acaso_;
    std::uint64_t quadros_ = 0;
};

// One sample as the writer stores it, given the two uniform numbers of its dither.
std::int16_t amostra16(float x, double u1, double u2) noexcept;

}  // namespace wav
