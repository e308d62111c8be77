// Per-node costs of the voices the engine builds most: a low-pass whose cutoff moves (coefficients
// per frame), the same filter held still (on one channel and on two, beside the panned source
// alone), a wavetable oscillator, and a gain. Each iteration renders
// one quantum of a small graph in an offline context; the automation repeats, so every quantum
// costs the same.
#include <benchmark/benchmark.h>

#include <memory>

#include "audio/audio.h"

namespace {

constexpr float kTaxa = 44100.0f;

// A source that never ends into `no` into the destination; `montar` builds it.
template <class Montar>
void rodar(benchmark::State& st, Montar montar) {
    audio::OfflineAudioContext ctx(2, audio::kRenderQuantum, kTaxa);
    montar(ctx);
    for (auto _ : st) benchmark::DoNotOptimize(ctx.renderQuantum());
    st.SetItemsProcessed(st.iterations() * audio::kRenderQuantum);
}

audio::AudioNode& fonte(audio::BaseAudioContext& ctx) {
    audio::OscillatorOptions o;
    o.type = audio::OscillatorType::sawtooth;
    o.frequency = 110.0f;
    auto* s = ctx.createOscillator(o);
    s->start(0);
    return *s;
}

void BM_FiltroMovel(benchmark::State& st) {
    rodar(st, [](audio::BaseAudioContext& ctx) {
        audio::BiquadFilterOptions fo;
        fo.Q = 4.0f;
        auto* f = ctx.createBiquadFilter(fo);
        // A slow LFO sweeps the cutoff: every frame has its own coefficients.
        f->frequency().setValueAtTime(3000.0f, 0);
        audio::OscillatorOptions lo;
        lo.frequency = 0.5f;
        auto* lfo = ctx.createOscillator(lo);
        auto* prof = ctx.createGain({{}, 2500.0f});
        lfo->connect(*prof).connect(f->frequency());
        lfo->start(0);
        fonte(ctx).connect(*f).connect(ctx.destination());
    });
}
BENCHMARK(BM_FiltroMovel);

void BM_FiltroParado(benchmark::State& st) {
    rodar(st, [](audio::BaseAudioContext& ctx) {
        auto* f = ctx.createBiquadFilter();
        fonte(ctx).connect(*f).connect(ctx.destination());
    });
}
BENCHMARK(BM_FiltroParado);

// The same filter on two channels (a panned source), which are filtered side by side.
void BM_FiltroParadoEstereo(benchmark::State& st) {
    rodar(st, [](audio::BaseAudioContext& ctx) {
        auto* f = ctx.createBiquadFilter();
        auto* p = ctx.createStereoPanner({{}, 0.3f});
        fonte(ctx).connect(*p).connect(*f).connect(ctx.destination());
    });
}
BENCHMARK(BM_FiltroParadoEstereo);

void BM_PanEstereo(benchmark::State& st) {
    rodar(st, [](audio::BaseAudioContext& ctx) {
        auto* p = ctx.createStereoPanner({{}, 0.3f});
        fonte(ctx).connect(*p).connect(ctx.destination());
    });
}
BENCHMARK(BM_PanEstereo);

void BM_Oscilador(benchmark::State& st) {
    rodar(st, [](audio::BaseAudioContext& ctx) { fonte(ctx).connect(ctx.destination()); });
}
BENCHMARK(BM_Oscilador);

// Sixteen oscillators of the four built-in shapes, spread over four octaves and detuned apart:
// each reads its own pair of ranges, so the tables compete for the cache as a busy song's do.
// Items are frames of one voice.
void BM_OsciladoresVarios(benchmark::State& st) {
    audio::OfflineAudioContext ctx(2, audio::kRenderQuantum, kTaxa);
    const audio::OscillatorType tipos[] = {audio::OscillatorType::sawtooth, audio::OscillatorType::square,
                                           audio::OscillatorType::triangle, audio::OscillatorType::sine};
    constexpr int kVozes = 16;
    for (int v = 0; v < kVozes; ++v) {
        audio::OscillatorOptions o;
        o.type = tipos[v % 4];
        o.frequency = 55.0f * static_cast<float>(1 << (v / 4)) * (1.0f + 0.013f * static_cast<float>(v));
        auto* s = ctx.createOscillator(o);
        s->connect(ctx.destination());
        s->start(0);
    }
    for (auto _ : st) benchmark::DoNotOptimize(ctx.renderQuantum());
    st.SetItemsProcessed(st.iterations() * kVozes * audio::kRenderQuantum);
}
BENCHMARK(BM_OsciladoresVarios);

void BM_GanhoEstereo(benchmark::State& st) {
    rodar(st, [](audio::BaseAudioContext& ctx) {
        auto* g = ctx.createGain({{}, 0.5f});
        auto* p = ctx.createStereoPanner();
        fonte(ctx).connect(*p).connect(*g).connect(ctx.destination());
    });
}
BENCHMARK(BM_GanhoEstereo);

}  // namespace

BENCHMARK_MAIN();
