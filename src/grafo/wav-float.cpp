/*
 * Writes and reads 32-bit float WAV files. encodeWavFloat lays out a fixed 58-byte header and then
 * the samples, interleaved frame by frame. readWavFloat walks the chunks of a RIFF/WAVE file,
 * remembers the last fmt chunk it saw and decodes the first data chunk with it. The helpers write
 * and read little-endian integers byte by byte, so the layout does not depend on the host's byte
 * order.
 */
#include "grafo/wav-float.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace grafo {

using audio::AudioBuffer;

namespace {

void u32(std::vector<char>& v, std::uint32_t x) {
    for (int i = 0; i < 4; ++i) v.push_back(static_cast<char>((x >> (8 * i)) & 0xff));
}
void u16(std::vector<char>& v, std::uint16_t x) {
    v.push_back(static_cast<char>(x & 0xff));
    v.push_back(static_cast<char>(x >> 8));
}
// The top byte is widened to uint32 before shifting, because shifting an int-promoted byte by 24
// can pass the range of int.
std::uint32_t l32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t l16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

}  // namespace

std::vector<char> encodeWavFloat(const AudioBuffer& b) {
    // The check is done in 64 bits before narrowing, because the RIFF size field holds 50 plus the
    // data size and anything larger would wrap.
    if (static_cast<std::uint64_t>(b.length()) * static_cast<std::uint64_t>(b.numberOfChannels()) * 4 + 50 >
        0xffffffffull)
        throw std::runtime_error("o áudio passa de 4 GiB, o limite de um WAV");
    const std::uint32_t nc = static_cast<std::uint32_t>(b.numberOfChannels());
    const std::uint32_t frames = static_cast<std::uint32_t>(b.length());
    const std::uint32_t sr = static_cast<std::uint32_t>(b.sampleRate());
    const std::uint32_t dados = frames * nc * 4;
    std::vector<char> h{'R', 'I', 'F', 'F'};
    h.reserve(58 + static_cast<std::size_t>(dados));
    u32(h, 50 + dados);
    h.insert(h.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    u32(h, 18);
    u16(h, 3);
    u16(h, static_cast<std::uint16_t>(nc));
    u32(h, sr);
    // Byte rate and block align: at 48000 Hz stereo these are 384000 bytes per second and 8 bytes
    // per frame.
    u32(h, sr * nc * 4);
    u16(h, static_cast<std::uint16_t>(nc * 4));
    u16(h, 32);
    u16(h, 0);
    h.insert(h.end(), {'f', 'a', 'c', 't'});
    u32(h, 4);
    u32(h, frames);
    h.insert(h.end(), {'d', 'a', 't', 'a'});
    u32(h, dados);
    const std::size_t cab = h.size();
    h.resize(cab + static_cast<std::size_t>(dados));
    for (std::uint32_t c = 0; c < nc; ++c) {
        const float* x = b.getChannelData(static_cast<int>(c));
        // Sample i of channel c goes to slot c of frame i. With 2 channels, frame 3 of channel 1
        // starts 28 bytes after the header.
        for (std::uint32_t i = 0; i < frames; ++i)
            std::memcpy(&h[cab + (static_cast<std::size_t>(i) * nc + c) * 4], &x[i], 4);
    }
    return h;
}

std::shared_ptr<AudioBuffer> readWavFloat(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) throw std::runtime_error("não foi possível abrir " + path);
    std::vector<unsigned char> d((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (d.size() < 12 || std::memcmp(d.data(), "RIFF", 4) != 0 || std::memcmp(d.data() + 8, "WAVE", 4) != 0)
        throw std::runtime_error(path + ": não é um arquivo WAV");
    std::size_t p = 12;
    int nc = 0, fmt = 0, bits = 0;
    std::uint32_t sr = 0;
    while (p + 8 <= d.size()) {
        const std::uint32_t tam = l32(&d[p + 4]);
        const unsigned char* corpo = &d[p + 8];
        // A chunk that claims more bytes than remain stops the read here.
        if (p + 8 + tam > d.size()) throw std::runtime_error(path + ": bloco truncado");
        if (std::memcmp(&d[p], "fmt ", 4) == 0 && tam >= 16) {
            fmt = l16(corpo);
            nc = l16(corpo + 2);
            sr = l32(corpo + 4);
            bits = l16(corpo + 14);
        } else if (std::memcmp(&d[p], "data", 4) == 0) {
            // The data chunk is decoded with whatever fmt came before it. A data chunk with no fmt
            // ahead of it leaves fmt at 0 and is rejected.
            if (fmt != 3 || bits != 32 || nc < 1) throw std::runtime_error(path + ": WAV não é float de 32 bits");
            // Trailing bytes that do not fill a whole frame are dropped: 20 bytes of stereo give 2
            // frames.
            const std::size_t frames = tam / (4u * static_cast<std::uint32_t>(nc));
            auto b = std::make_shared<AudioBuffer>(nc, frames, static_cast<float>(sr));
            for (std::size_t i = 0; i < frames; ++i)
                for (int c = 0; c < nc; ++c) {
                    float v;
                    std::memcpy(&v, corpo + (i * static_cast<std::size_t>(nc) + static_cast<std::size_t>(c)) * 4, 4);
                    b->getChannelData(c)[i] = v;
                }
            return b;
        }
        // Chunks are padded to an even size, so an odd-sized chunk is followed by one pad byte.
        p += 8 + tam + (tam & 1);
    }
    throw std::runtime_error(path + ": WAV sem dados");
}

}  // namespace grafo
