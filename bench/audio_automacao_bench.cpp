// Automation timelines with many events on one param: inserting n events in time order (the
// order every generated lane and graph file gives), and rendering a second of audio through them.
// Both should grow linearly with n (the benchmark fits the complexity).
#include <benchmark/benchmark.h>

#include "audio/OfflineAudioContext.h"
#include "audio/audio.h"

namespace {

constexpr double TAXA = 44100;

// n events over `segundos`: steps and ramps in turn, as a drawn lane gives.
void programar(audio::AudioParam& p, int n, double segundos) {
    const double passo = segundos / n;
    for (int i = 0; i < n; ++i) {
        const float v = static_cast<float>((i * 37) % 100) / 100.0f;
        if (i % 2 == 0)
            p.setValueAtTime(v, i * passo);
        else
            p.linearRampToValueAtTime(v, i * passo);
    }
}

void BM_InserirEmOrdem(benchmark::State& st) {
    const int n = static_cast<int>(st.range(0));
    for (auto _ : st) {
        audio::OfflineAudioContext ctx(1, 128, static_cast<float>(TAXA));
        auto* g = ctx.createGain();
        programar(g->gain(), n, 10.0);
        benchmark::DoNotOptimize(g);
    }
    st.SetComplexityN(n);
}
BENCHMARK(BM_InserirEmOrdem)->RangeMultiplier(4)->Range(1 << 12, 1 << 18)->Complexity()->Unit(benchmark::kMillisecond);

// Inserting and rendering: the events pass while the render runs (the timeline drops them).
void BM_RenderizarEventos(benchmark::State& st) {
    const int n = static_cast<int>(st.range(0));
    for (auto _ : st) {
        audio::OfflineAudioContext ctx(1, static_cast<std::size_t>(TAXA), static_cast<float>(TAXA));
        auto* fonte = ctx.createConstantSource();
        auto* g = ctx.createGain();
        fonte->connect(*g).connect(ctx.destination());
        programar(g->gain(), n, 1.0);
        fonte->start(0);
        benchmark::DoNotOptimize(ctx.startRendering());
    }
    st.SetComplexityN(n);
}
BENCHMARK(BM_RenderizarEventos)->RangeMultiplier(4)->Range(1 << 12, 1 << 18)->Complexity()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
