// Test signals for the mastering tests: made here, no audio files.
#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace sinais {

struct Estereo {
    std::vector<float> l, r;
    std::size_t size() const { return l.size(); }
};

inline std::vector<float> seno(double f, double pico, double fs, double segundos, double fase = 0) {
    const std::size_t n = static_cast<std::size_t>(std::lround(segundos * fs));
    std::vector<float> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = static_cast<float>(pico * std::sin(2 * std::numbers::pi * f * i / fs + fase));
    return v;
}

// Deterministic white noise in [-a, a) (LCG; the tests need no statistical quality).
inline std::vector<float> ruido(double a, std::size_t n, std::uint32_t semente = 1) {
    std::vector<float> v(n);
    std::uint32_t s = semente;
    for (auto& x : v) {
        s = s * 1664525u + 1013904223u;
        x = static_cast<float>(a * ((s >> 8) * (2.0 / 16777216.0) - 1.0));
    }
    return v;
}

// Two one-pole low-passes at fc: noise without the extreme top octave, as recorded cymbals are.
inline std::vector<float> abafar(std::vector<float> v, double fc, double fs) {
    const double a = std::exp(-2 * std::numbers::pi * fc / fs);
    double y1 = 0, y2 = 0;
    for (auto& x : v) {
        y1 = (1 - a) * x + a * y1;
        y2 = (1 - a) * y1 + a * y2;
        x = static_cast<float>(y2);
    }
    return v;
}

// A small "song": kick at 125 BPM, bass line, chords and hats from noise; `nivel` scales it all.
inline Estereo musica(double fs, double segundos, double nivel = 1.0, std::uint32_t semente = 7) {
    const std::size_t n = static_cast<std::size_t>(std::lround(segundos * fs));
    Estereo s{std::vector<float>(n), std::vector<float>(n)};
    const auto chiado = abafar(ruido(2.0, n, semente), 9000, fs);
    const double batida = 60.0 / 125.0;
    const double pi = std::numbers::pi;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = i / fs;
        const double tb = std::fmod(t, batida);
        const double kick = 0.8 * std::exp(-tb * 18) * std::sin(2 * pi * (50 + 120 * std::exp(-tb * 30)) * tb);
        const double compasso = std::fmod(t, 4 * batida);
        const double baixoF = compasso < 2 * batida ? 55.0 : 73.4;
        const double baixo = 0.3 * std::sin(2 * pi * baixoF * t) * (0.6 + 0.4 * std::cos(2 * pi * t / batida));
        const double acorde = 0.12 * (std::sin(2 * pi * 220 * t) + std::sin(2 * pi * 277.2 * t + 1) +
                                      std::sin(2 * pi * 329.6 * t + 2));
        const double th = std::fmod(t + batida / 2, batida);
        const double hat = 0.15 * std::exp(-th * 60) * chiado[i];
        const double largura = 0.05 * std::sin(2 * pi * 440 * t);
        s.l[i] = static_cast<float>(nivel * (kick + baixo + acorde + hat + largura));
        s.r[i] = static_cast<float>(nivel * (kick + baixo + acorde + 0.8 * hat - largura));
    }
    return s;
}

inline double picoAmostra(const std::vector<float>& v, std::size_t desde = 0) {
    double m = 0;
    for (std::size_t i = desde; i < v.size(); ++i) m = std::max(m, static_cast<double>(std::fabs(v[i])));
    return m;
}

}  // namespace sinais
