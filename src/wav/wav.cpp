/*
 * Turns planar float channels into the bytes of a 16-bit PCM RIFF WAVE file, either in one piece
 * (pcm16) or block by block (WavEmBlocos). Both paths check channels and rate through
 * conferirFormato and sizes through tamanho before allocating, write the 44-byte header with
 * poeCabecalho and convert with converter16. converter16 takes dither draws from the caller's
 * Aleatorio in frame-then-channel order, so the draws depend only on which frames are converted,
 * never on block sizes. WavEmBlocos counts frames in quadros_ so its header can be built again
 * after the last block.
 */
#include "wav/wav.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace wav {

namespace {

// Little-endian, as every RIFF field: low byte first, advancing `i`; the caller sizes `b`
// beforehand, since indexing does not grow it.
void poe16(std::vector<std::uint8_t>& b, std::size_t& i, std::uint16_t v) {
    b[i++] = static_cast<std::uint8_t>(v & 0xFF);
    b[i++] = static_cast<std::uint8_t>(v >> 8);
}

void poe32(std::vector<std::uint8_t>& b, std::size_t& i, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) b[i++] = static_cast<std::uint8_t>((v >> (8 * k)) & 0xFF);
}

void poeTexto(std::vector<std::uint8_t>& b, std::size_t& i, const char* t) {
    for (int k = 0; k < 4; ++k) b[i++] = static_cast<std::uint8_t>(t[k]);
}

}  // namespace

// The RIFF size field holds 36 + data bytes in 32 bits, hence the bound: for stereo it allows
// (4294967295 - 36) / 4 = 1073741814 frames. Over 65535 channels would not fit the header's 16-bit
// channel field.
std::uint64_t tamanho(std::uint64_t quadros, std::size_t canais) {
    if (canais == 0) throw std::invalid_argument("o áudio não tem canais para gravar em WAV");
    if (canais > 65535) throw std::invalid_argument("canais demais para um WAV");
    // The RIFF size field (file size - 8) is 32 bits.
    if (quadros > (0xFFFFFFFFull - 36) / (2 * canais)) throw std::invalid_argument("Arquivo grande demais para WAV");
    return 44 + quadros * canais * 2;
}

// The dither u1 - u2 is triangular in (-1, 1); divided by 65536 it spans half a 16-bit step either
// way. Negative values scale by 32768 and positive by 32767, so -1 gives -32768 and 1 gives 32767
// without overflow; e.g. 0.5 with u1 = u2 gives 16383.5, truncated to 16383.
std::int16_t amostra16(float x, double u1, double u2) noexcept {
    if (std::isnan(x)) x = 0.0f;
    double v = static_cast<double>(x) + (u1 - u2) / 65536.0;
    if (v < -1.0) v = -1.0;
    if (v > 1.0) v = 1.0;
    v *= v < 0.0 ? 32768.0 : 32767.0;
    return static_cast<std::int16_t>(v);  // truncation toward zero
}

namespace {

// The format's bounds on channels and rate; returns the rate as the header stores it.
std::uint32_t conferirFormato(std::size_t c, double taxa) {
    // Called with zero frames only for its channel checks (none, or over 65535).
    tamanho(0, c);
    if (!std::isfinite(taxa) || taxa < 1.0 || taxa > 4294967295.0)
        throw std::invalid_argument("taxa de amostragem inválida para o WAV");
    // Rounds to the nearest whole rate, e.g. 44100.4 to 44100; the byte-rate field below also
    // needs fs * channels * 2 to fit in 32 bits.
    const std::uint32_t fs = static_cast<std::uint32_t>(std::floor(taxa + 0.5));
    if (static_cast<std::uint64_t>(fs) * c * 2u > 0xFFFFFFFFull)
        throw std::invalid_argument("taxa de amostragem inválida para o WAV");
    return fs;
}


// Writes exactly 44 bytes at `d`; the 32-bit casts rely on `quadros` having passed tamanho first.
void poeCabecalho(std::uint8_t* d, std::size_t c, std::uint32_t fs, std::uint64_t quadros) {
    const std::uint64_t dados = quadros * c * 2u;
    std::vector<std::uint8_t> b(44);
    std::size_t i = 0;
    poeTexto(b, i, "RIFF");
    poe32(b, i, static_cast<std::uint32_t>(36 + dados));
    poeTexto(b, i, "WAVE");
    poeTexto(b, i, "fmt ");
    poe32(b, i, 16);
    poe16(b, i, 1);
    poe16(b, i, static_cast<std::uint16_t>(c));
    poe32(b, i, fs);
    poe32(b, i, static_cast<std::uint32_t>(fs * c * 2));
    poe16(b, i, static_cast<std::uint16_t>(c * 2));
    poe16(b, i, 16);
    poeTexto(b, i, "data");
    poe32(b, i, static_cast<std::uint32_t>(dados));
    std::copy(b.begin(), b.end(), d);
}

// Frames [0, n) of `canais` as interleaved 16-bit samples at `d`. In blocks of frames: the
// generator's draws first (one serial chain, in the order frame by frame, channel by channel),
// then the conversion, which has no chain and runs several samples at once.
void converter16(const std::vector<std::vector<float>>& canais, std::size_t n, Aleatorio& acaso, std::uint8_t* d) {
    constexpr std::size_t BLOCO = 256;
    const std::size_t c = canais.size();
    // Scratch for one block: two dither draws and one output sample per channel per frame.
    std::vector<double> u(2 * BLOCO * c);
    std::vector<std::int16_t> v(BLOCO * c);
    for (std::size_t f0 = 0; f0 < n; f0 += BLOCO) {
        const std::size_t m = std::min(BLOCO, n - f0);
        // All of the block's draws come first, and sample s = frame * c + channel uses draws 2s
        // and 2s + 1, so each sample gets the same two numbers it would get drawing one sample at
        // a time; this is what lets WavEmBlocos match pcm16 whatever the block sizes.
        for (std::size_t j = 0; j < 2 * m * c; ++j) u[j] = acaso.uniforme();
        for (std::size_t k = 0; k < c; ++k) {
            const float* x = canais[k].data() + f0;
            for (std::size_t j = 0; j < m; ++j) {
                const std::size_t s = j * c + k;
                v[s] = amostra16(x[j], u[2 * s], u[2 * s + 1]);
            }
        }
        for (std::size_t j = 0; j < m * c; ++j) {
            // The unsigned cast gives the two's-complement bits, stored low byte first.
            const auto w = static_cast<std::uint16_t>(v[j]);
            d[2 * j] = static_cast<std::uint8_t>(w & 0xFF);
            d[2 * j + 1] = static_cast<std::uint8_t>(w >> 8);
        }
        d += 2 * m * c;
    }
}

}  // namespace

std::vector<std::uint8_t> pcm16(const std::vector<std::vector<float>>& canais, double taxa,
                              std::optional<double> corteSeg, Aleatorio& acaso) {
    const std::uint32_t fs = conferirFormato(canais.size(), taxa);
    const std::size_t c = canais.size();

    // The shortest channel sets the length; conferirFormato has already thrown for no channels, so
    // the maximum never survives.
    std::size_t n = std::numeric_limits<std::size_t>::max();
    for (const auto& k : canais) n = std::min(n, k.size());
    if (corteSeg) {
        // Seconds to frames by rounding, e.g. 16 s at 44100 Hz gives 705600; a cut longer than the
        // audio leaves n as it is.
        const double q = std::floor(*corteSeg * taxa + 0.5);
        if (!(q > 0.0)) n = 0;  // negative, zero or NaN cut
        else if (q < static_cast<double>(n)) n = static_cast<std::size_t>(q);
    }
    // Checked before the buffer is allocated, so an oversized request throws instead of
    // allocating.
    tamanho(n, c);

    std::vector<std::uint8_t> b(44 + n * c * 2u);
    poeCabecalho(b.data(), c, fs, n);
    converter16(canais, n, acaso, b.data() + 44);
    return b;
}

WavEmBlocos::WavEmBlocos(std::size_t canais, double taxa, std::uint64_t semente)
    : canais_(canais), fs_(conferirFormato(canais, taxa)), acaso_(semente) {}

std::array<std::uint8_t, 44> WavEmBlocos::cabecalho() const {
    std::array<std::uint8_t, 44> b{};
    poeCabecalho(b.data(), canais_, fs_, quadros_);
    return b;
}

void WavEmBlocos::converter(const std::vector<std::vector<float>>& canais, std::size_t n, std::vector<std::uint8_t>& bytes) {
    // All three checks run before `bytes` or quadros_ change, so a throwing call leaves the writer
    // as it was.
    if (canais.size() != canais_) throw std::invalid_argument("bloco com número de canais diferente do WAV");
    for (const auto& k : canais)
        if (k.size() < n) throw std::invalid_argument("bloco mais curto que o pedido");
    tamanho(quadros_ + n, canais_);
    const std::size_t de = bytes.size();
    bytes.resize(de + n * canais_ * 2u);
    converter16(canais, n, acaso_, bytes.data() + de);
    // Counted only after conversion, so cabecalho() reports the frames actually appended.
    quadros_ += n;
}

std::vector<std::uint8_t> pcm16(const std::vector<std::vector<float>>& canais, double taxa,
                              std::optional<double> corteSeg) {
    // A fresh generator at SEMENTE_PADRAO on each call, so the same audio always gives the same
    // bytes.
    Aleatorio acaso;
    return pcm16(canais, taxa, corteSeg, acaso);
}

}  // namespace wav
