/*
 * Builds a complete 16-bit PCM WAV file in memory. wav checks the channels and rate, picks the
 * frame count, writes the fixed 44-byte RIFF header and then the samples interleaved frame by
 * frame. Each sample goes through amostra16 with two fresh generator draws. The shorter overload
 * only supplies its own generator.
 */
#include "motor/wav.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace motor {

namespace {

// These little-endian writers store at b[i] and advance i, so the buffer must already have its
// final size.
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

// Negative values scale by 32768 and positive ones by 32767, so -1 maps to -32768 and +1 to 32767.
// For example, x=0.5 with u1==u2 gives 16383.5, which truncates to 16383.
std::int16_t amostra16(float x, double u1, double u2) noexcept {
    if (std::isnan(x)) x = 0.0f;
    // The dither is added before clamping, so a dithered full-scale sample still stays in range.
    double v = static_cast<double>(x) + (u1 - u2) / 65536.0;
    if (v < -1.0) v = -1.0;
    if (v > 1.0) v = 1.0;
    v *= v < 0.0 ? 32768.0 : 32767.0;
    return static_cast<std::int16_t>(v);  // truncation toward zero
}

std::vector<std::uint8_t> wav(const std::vector<std::vector<float>>& canais, double taxa,
                              std::optional<double> corteSeg, Aleatorio& acaso) {
    if (canais.empty()) throw std::invalid_argument("o áudio não tem canais para gravar em WAV");
    if (canais.size() > 65535) throw std::invalid_argument("canais demais para um WAV");
    if (!std::isfinite(taxa) || taxa < 1.0 || taxa > 4294967295.0)
        throw std::invalid_argument("taxa de amostragem inválida para o WAV");
    const std::uint32_t fs = static_cast<std::uint32_t>(std::floor(taxa + 0.5));
    const std::size_t c = canais.size();

    std::size_t n = std::numeric_limits<std::size_t>::max();
    for (const auto& k : canais) n = std::min(n, k.size());
    if (corteSeg) {
        // Seconds become frames by rounding, so 1.5 s at 44100 Hz gives 66150. A cut longer than
        // the shortest channel leaves n unchanged.
        const double q = std::floor(*corteSeg * taxa + 0.5);
        if (!(q > 0.0)) n = 0;  // negative, zero or NaN cut
        else if (q < static_cast<double>(n)) n = static_cast<std::size_t>(q);
    }

    const std::uint64_t dados = static_cast<std::uint64_t>(n) * c * 2u;
    // Both size fields are 32-bit, so the data plus the 36 bytes after the first eight must fit.
    // The byte rate is checked the same way.
    if (dados + 36u > 0xFFFFFFFFull)
        throw std::invalid_argument("Arquivo grande demais para WAV");
    if (static_cast<std::uint64_t>(fs) * c * 2u > 0xFFFFFFFFull)
        throw std::invalid_argument("taxa de amostragem inválida para o WAV");

    // For example, two channels of 10 frames give 40 data bytes, an 84-byte file and a RIFF size
    // of 76.
    std::vector<std::uint8_t> b(44 + static_cast<std::size_t>(dados));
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
    // There are two draws per sample in frame-then-channel order, so the same generator state
    // gives the same bytes. The int16 is stored as its two's-complement bytes.
    for (std::size_t f = 0; f < n; ++f) {
        for (std::size_t k = 0; k < c; ++k) {
            const double u1 = acaso.uniforme();
            const double u2 = acaso.uniforme();
            poe16(b, i, static_cast<std::uint16_t>(amostra16(canais[k][f], u1, u2)));
        }
    }
    return b;
}

std::vector<std::uint8_t> wav(const std::vector<std::vector<float>>& canais, double taxa,
                              std::optional<double> corteSeg) {
    Aleatorio acaso;
    return wav(canais, taxa, corteSeg, acaso);
}

}  // namespace motor
