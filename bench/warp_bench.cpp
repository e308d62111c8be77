// Stretch and detection on a five-minute stereo song made here (kick, hats, bass and chords at
// 120 BPM): "completo" and "batidas" by 124/120, and the three detectors.
#include "ia/detectar.h"
#include "warp/warp.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <cstdint>

namespace {

constexpr double SR = 44100.0;

// Built once on first call and shared by every benchmark here, so only the first run of any of
// them pays the five minutes of synthesis.
const warp::Canais& musica() {
    static const warp::Canais m = [] {
        const std::size_t n = std::size_t(300 * SR);
        warp::Canais c(2, std::vector<float>(n, 0.0f));
        // 22050 frames per beat, which is 120 BPM at 44.1 kHz.
        const double batida = 0.5 * SR;
        std::uint32_t s = 1;
        // Four three-note chords, each held for 2 s, so the progression repeats every 8 s.
        const double acordes[4][3] = {{220.0, 261.63, 329.63}, {174.61, 220.0, 261.63}, {196.0, 246.94, 293.66},
                                      {164.81, 196.0, 246.94}};
        for (std::size_t i = 0; i < n; ++i) {
            const double t = double(i) / SR;
            const double nb = double(i) / batida;
            // A beat lasts 0.5 s, so the fractional beat times 0.5 is seconds: frame 33075 gives
            // nb 1.5 and fase 0.25.
            const double fase = (nb - std::floor(nb)) * 0.5;  // seconds since the beat
            // Kick: pitch falls from 130 Hz toward 50 Hz within a few tens of ms and the level
            // decays with a 0.15 s time constant.
            double v = std::sin(2 * std::numbers::pi * (50 + 80 * std::exp(-fase / 0.03)) * fase) * std::exp(-fase / 0.15);
            s = s * 1664525u + 1013904223u;
            // The top 24 bits of the generator over 2^23 span [0, 2), shifted to [-1, 1).
            const double ruido = double(s >> 8) / double(1u << 23) - 1.0;
            const double off = fase - 0.25;
            // Hats sound only on the off-beat, from 0.25 s after each beat.
            if (off >= 0) v += 0.3 * ruido * std::exp(-off / 0.03);
            const auto& a = acordes[std::size_t(t / 2.0) % 4];
            double pad = 0;
            for (double f : a) pad += std::sin(2 * std::numbers::pi * f * t);
            c[0][i] = float(0.5 * v + 0.08 * pad);
            // The right channel carries the pads at 0.8 of the left's level, so the channels
            // differ.
            c[1][i] = float(0.5 * v + 0.08 * pad * 0.8);
        }
        return c;
    }();
    return m;
}

void BM_EsticarCompleto(benchmark::State& st) {
    const auto& m = musica();
    for (auto _ : st) benchmark::DoNotOptimize(warp::esticarCompleto(m, 124.0 / 120.0));
}
// Times are reported as wall-clock time rather than CPU time.
BENCHMARK(BM_EsticarCompleto)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EsticarBatidas(benchmark::State& st) {
    const auto& m = musica();
    // Gets the source tempo, 120, that the song is built at.
    for (auto _ : st) benchmark::DoNotOptimize(warp::esticarBatidas(m, SR, 124.0 / 120.0, 120.0, 0.0));
}
BENCHMARK(BM_EsticarBatidas)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DetectarBpm(benchmark::State& st) {
    const auto& m = musica();
    for (auto _ : st) benchmark::DoNotOptimize(ia::detectarBpm(m, SR));
}
BENCHMARK(BM_DetectarBpm)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DetectarTom(benchmark::State& st) {
    const auto& m = musica();
    for (auto _ : st) benchmark::DoNotOptimize(ia::detectarTom(m, SR));
}
BENCHMARK(BM_DetectarTom)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DetectarNota(benchmark::State& st) {
    const auto& m = musica();
    for (auto _ : st) benchmark::DoNotOptimize(ia::detectarNota(m, SR));
}
BENCHMARK(BM_DetectarNota)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
