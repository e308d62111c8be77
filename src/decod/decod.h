// Decoding of an encoded audio file (WAV, AIFF, FLAC, OGG, MP3 as libsndfile offers them) from
// memory into float channels at 44100 Hz, the one rate the program's samples use. Pure functions;
// any thread. Untrusted input: every failure is an ErroDecod with a Portuguese text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace decod {

inline constexpr double TAXA = 44100.0;

// Decoded audio: one float array per channel, all the same length.
struct Buffer {
    double taxa = TAXA;
    std::vector<std::vector<float>> canais;
    double taxaArquivo = 0;  // the rate the file was recorded at, before resampling

    std::size_t quadros() const { return canais.empty() ? 0 : canais[0].size(); }
    double duracao() const { return taxa > 0 ? static_cast<double>(quadros()) / taxa : 0.0; }
};

// The text is meant for the user.
struct ErroDecod : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Bounds on what a file may make us allocate. The defaults allow about 50 minutes of stereo audio;
// tests pass smaller ones.
struct Limites {
    std::size_t maxCanais = 32;
    std::size_t maxAmostras = std::size_t{1} << 28;  // frames x channels, before and after resampling
};

// Decodes a copy of the bytes (the caller's stay intact) and resamples to 44100 Hz with
// high-quality resampling; the channel count is kept (mono stays mono). Non-finite samples of a
// float file become 0. A file cut inside its audio data gives the whole frames that are there.
Buffer decodificar(const std::uint8_t* bytes, std::size_t n, const Limites& lim = {});
Buffer decodificar(const std::vector<std::uint8_t>& bytes, const Limites& lim = {});

// Resamples every channel to `taxa` (libsoxr, high quality). Length = round(frames x taxa / rate).
Buffer reamostrar(const Buffer& b, double taxa, const Limites& lim = {});

}  // namespace decod
