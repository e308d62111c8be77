// Dynamics compressor and wave shaper, one render quantum at a time.
//
// - BM_CompressorKernel: the compressor's kernel on one stereo quantum of a loud, drum-like signal
//   (noise bursts over a low sine), at the master glue's settings (0) and the limiter's (1).
// - BM_CompressorNode / BM_ShaperNode: a looping stereo buffer through the node to the destination,
//   256 quanta per iteration; BM_FonteSo is the same graph without the node, so the node's own cost
//   per quantum is (node - source only) / 256. The shaper uses a 4096-point soft-clip curve with no
//   oversampling (0), 2x (1) and 4x (2).
// - BM_Oversampler: up- and down-sampling of one channel's quantum, 2x and 4x.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "audio/AudioBufferSourceNode.h"
#include "audio/CompressorKernel.h"
#include "audio/DynamicsCompressorNode.h"
#include "audio/OfflineAudioContext.h"
#include "audio/Oversampler.h"
#include "audio/WaveShaperNode.h"

namespace {

constexpr float kTaxa = 44100.0f;
constexpr int kQuantum = 128;
constexpr int kQuantaGrafo = 256;

// One second of stereo: noise bursts at 4 per second decaying over 60 ms, over a 55 Hz sine.
std::vector<std::vector<float>> sinal() {
    const int n = static_cast<int>(kTaxa);
    std::vector<std::vector<float>> s(2, std::vector<float>(static_cast<std::size_t>(n)));
    std::uint32_t x = 7;
    for (int i = 0; i < n; ++i) {
        const double t = i / static_cast<double>(kTaxa);
        const double fase = std::fmod(t, 0.25);
        const double env = std::exp(-fase / 0.06);
        const double seno = 0.3 * std::sin(2 * 3.141592653589793 * 55 * t);
        for (auto& c : s) {
            x = x * 1664525u + 1013904223u;
            const double r = static_cast<double>(x >> 8) / 16777216.0 * 2 - 1;
            c[static_cast<std::size_t>(i)] = static_cast<float>(seno + 0.9 * env * r);
        }
    }
    return s;
}

std::vector<float> curvaSuave() {
    std::vector<float> c(4096);
    for (int i = 0; i < 4096; ++i) c[static_cast<std::size_t>(i)] = static_cast<float>(std::tanh(2.0 * (i / 4095.0 * 2 - 1)));
    return c;
}

void BM_CompressorKernel(benchmark::State& state) {
    const auto s = sinal();
    audio::CompressorKernel k(kTaxa, 2);
    const bool limitador = state.range(0) == 1;
    const float limiar = limitador ? -1.5f : -14.0f, joelho = limitador ? 0.0f : 6.0f, razao = limitador ? 20.0f : 2.5f;
    const float ataque = limitador ? 0.002f : 0.01f, soltura = limitador ? 0.08f : 0.2f;
    std::vector<float> o0(kQuantum), o1(kQuantum);
    float* outs[2] = {o0.data(), o1.data()};
    std::size_t pos = 0;
    const std::size_t n = s[0].size() / kQuantum * kQuantum;
    for (auto _ : state) {
        const float* ins[2] = {s[0].data() + pos, s[1].data() + pos};
        k.process(ins, outs, 2, kQuantum, limiar, joelho, razao, ataque, soltura);
        benchmark::DoNotOptimize(o0.data());
        benchmark::DoNotOptimize(o1.data());
        pos = (pos + kQuantum) % n;
    }
}
BENCHMARK(BM_CompressorKernel)->Arg(0)->Arg(1);

// Renders kQuantaGrafo quanta of the looping signal through `no` (nullptr: straight to the
// destination); the context is built outside the timed region.
template <class Montar>
void renderizar(benchmark::State& state, Montar montar) {
    const auto s = sinal();
    for (auto _ : state) {
        state.PauseTiming();
        audio::OfflineAudioContext ctx(2, static_cast<std::size_t>(kQuantaGrafo * kQuantum), kTaxa);
        auto buf = ctx.createBuffer(2, s[0].size(), kTaxa);
        for (int c = 0; c < 2; ++c) std::copy(s[static_cast<std::size_t>(c)].begin(), s[static_cast<std::size_t>(c)].end(), buf->getChannelData(c));
        audio::AudioBufferSourceOptions bo;
        bo.buffer = buf;
        bo.loop = true;
        auto* fonte = ctx.createBufferSource(bo);
        audio::AudioNode* no = montar(ctx);
        if (no) fonte->connect(*no).connect(ctx.destination());
        else fonte->connect(ctx.destination());
        fonte->start(0);
        state.ResumeTiming();
        auto r = ctx.startRendering();
        benchmark::DoNotOptimize(r.get());
        state.PauseTiming();
        r.reset();
        state.ResumeTiming();
    }
}

void BM_FonteSo(benchmark::State& state) {
    renderizar(state, [](audio::OfflineAudioContext&) -> audio::AudioNode* { return nullptr; });
}
BENCHMARK(BM_FonteSo)->Unit(benchmark::kMicrosecond);

void BM_CompressorNode(benchmark::State& state) {
    renderizar(state, [](audio::OfflineAudioContext& ctx) -> audio::AudioNode* {
        audio::DynamicsCompressorOptions o;
        o.threshold = -14;
        o.ratio = 2.5f;
        o.knee = 6;
        o.attack = 0.01f;
        o.release = 0.2f;
        return ctx.createDynamicsCompressor(o);
    });
}
BENCHMARK(BM_CompressorNode)->Unit(benchmark::kMicrosecond);

void BM_ShaperNode(benchmark::State& state) {
    const auto tipo = state.range(0) == 0   ? audio::OverSampleType::none
                      : state.range(0) == 1 ? audio::OverSampleType::x2
                                            : audio::OverSampleType::x4;
    renderizar(state, [tipo](audio::OfflineAudioContext& ctx) -> audio::AudioNode* {
        audio::WaveShaperOptions o;
        o.curve = curvaSuave();
        o.oversample = tipo;
        return ctx.createWaveShaper(o);
    });
}
BENCHMARK(BM_ShaperNode)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_Oversampler(benchmark::State& state) {
    const auto s = sinal();
    audio::Oversampler o(static_cast<int>(state.range(0)), kQuantum);
    std::vector<float> y(kQuantum);
    std::size_t pos = 0;
    const std::size_t n = s[0].size() / kQuantum * kQuantum;
    for (auto _ : state) {
        float* u = o.up(s[0].data() + pos, kQuantum);
        benchmark::DoNotOptimize(u);
        o.down(y.data(), kQuantum);
        benchmark::DoNotOptimize(y.data());
        pos = (pos + kQuantum) % n;
    }
}
BENCHMARK(BM_Oversampler)->Arg(2)->Arg(4);

}  // namespace

BENCHMARK_MAIN();
