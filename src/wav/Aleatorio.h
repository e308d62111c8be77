// Seedable pseudo-random generator (xoshiro128**, seeded through splitmix64) for dither, noise
// buffers and burst start points. Deterministic: one seed always gives the same sequence on every
// platform. Not thread-safe; each user (a render, a noise buffer) owns its own generator.
#pragma once

#include <cstdint>

namespace wav {

class Aleatorio {
public:
    // Seed of a render when nobody chooses one: the same project renders to the same bytes.
    static constexpr std::uint64_t SEMENTE_PADRAO = 0x5239555241ULL;

    explicit Aleatorio(std::uint64_t semente = SEMENTE_PADRAO) noexcept { semear(semente); }

    void semear(std::uint64_t semente) noexcept {
        // splitmix64 spreads any seed (0 included) over the 128-bit state; it never yields an
        // all-zero state from consecutive outputs.
        std::uint64_t z = semente;
        for (int i = 0; i < 2; ++i) {
            std::uint64_t v = (z += 0x9E3779B97F4A7C15ULL);
            v = (v ^ (v >> 30)) * 0xBF58476D1CE4E5B9ULL;
            v = (v ^ (v >> 27)) * 0x94D049BB133111EBULL;
            v ^= v >> 31;
            s_[2 * i] = static_cast<std::uint32_t>(v);
            s_[2 * i + 1] = static_cast<std::uint32_t>(v >> 32);
        }
    }

    // Next 32 uniformly distributed bits.
    std::uint32_t proximo() noexcept {
        const std::uint32_t r = rotl(s_[1] * 5u, 7) * 9u;
        const std::uint32_t t = s_[1] << 9;
        s_[2] ^= s_[0];
        s_[3] ^= s_[1];
        s_[1] ^= s_[2];
        s_[0] ^= s_[3];
        s_[2] ^= t;
        s_[3] = rotl(s_[3], 11);
        return r;
    }

    // Uniform in [0, 1), 32-bit resolution.
    double uniforme() noexcept { return proximo() * (1.0 / 4294967296.0); }
    // Uniform in [0, 1) as float, 24-bit resolution (never rounds up to 1).
    float uniformeF() noexcept { return static_cast<float>(proximo() >> 8) * (1.0f / 16777216.0f); }
    // Uniform in [-1, 1): white noise samples.
    double bipolar() noexcept { return uniforme() * 2.0 - 1.0; }

private:
    static std::uint32_t rotl(std::uint32_t x, int k) noexcept { return (x << k) | (x >> (32 - k)); }
    std::uint32_t s_[4];
};

}  // namespace wav
