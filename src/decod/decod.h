// Decoding of an encoded audio file (WAV, AIFF, FLAC, OGG, MP3 as libsndfile offers them) into
// float channels at 44100 Hz, the one rate the program's samples use: whole from memory, or block
// by block (from memory or from a file on disk) for audio of any length in bounded memory. Any
// thread. Untrusted input: every failure is an ErroDecod with a Portuguese text.
#pragma once

#include "decod/Audio.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace decod {

inline constexpr double TAXA = 44100.0;

// Decoded audio, and the rate the file was recorded at (before resampling).
struct Buffer : Audio {
    double taxaArquivo = 0;
};

// The text is meant for the user.
struct ErroDecod : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Bounds on what a file may make us allocate. The defaults allow about 50 minutes of stereo audio;
// tests pass smaller ones.
struct Limites {
    std::size_t maxCanais = 32;
    std::size_t maxAmostras = std::size_t{1} << 28;  // frames x channels of the decoded result
};

// Decodes the bytes (read in place; the caller's stay intact) and resamples to 44100 Hz with
// high-quality resampling; the channel count is kept (mono stays mono). Non-finite samples of a
// float file become 0. A file cut inside its audio data gives the whole frames that are there.
Buffer decodificar(const std::uint8_t* bytes, std::size_t n, const Limites& lim = {});
Buffer decodificar(const std::vector<std::uint8_t>& bytes, const Limites& lim = {});

// Reads an audio file block by block, resampled to 44100 Hz as it goes (libsoxr streaming, the
// filter of reamostrar), with the checks and messages of decodificar (which reads through it); the sample cap
// of Limites does not apply (that is the point), the channel cap does. Memory stays a few blocks
// whatever the length. One thread at a time.
class Leitor {
public:
    static constexpr std::size_t BLOCO = 16384;  // frames of a block when the caller has no preference

    // From memory: the bytes are read in place and must outlive the reader.
    Leitor(const std::uint8_t* bytes, std::size_t n, const Limites& lim = {});
    // From a file, read as the blocks are asked for.
    explicit Leitor(const std::string& caminho, const Limites& lim = {});
    ~Leitor();
    Leitor(Leitor&&) noexcept;
    Leitor& operator=(Leitor&&) noexcept;

    std::size_t canais() const;
    double taxaArquivo() const;  // the rate the file was recorded at
    // Frames at 44100 Hz the header announces (an estimate: cut or compressed files may differ);
    // for progress, never for allocation.
    std::size_t quadrosPrevistos() const;

    // The next up to `max` frames (at least 1) into `bloco`: taxa 44100, canais() channels of the
    // frames given (the vectors keep their capacity between calls). Returns the count; 0 at the end.
    // The concatenated blocks have round(file frames x 44100 / file rate) frames.
    std::size_t ler(Audio& bloco, std::size_t max = BLOCO);

private:
    struct Estado;
    std::unique_ptr<Estado> e_;
};

// Resamples every channel to `taxa` (libsoxr, high quality). Length = round(frames x taxa / rate).
Buffer reamostrar(const Buffer& b, double taxa, const Limites& lim = {});

}  // namespace decod
