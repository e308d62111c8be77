// Engine benchmarks: the demo song rendered offline (goal: 100x faster than real time on one core)
// and the real-time path's cost per 128-frame buffer while the demo plays.
#include "audio/AudioContext.h"
#include "motor/MotorVivo.h"
#include "motor/render.h"
#include "projeto/fabrica.h"

#include <benchmark/benchmark.h>

namespace {

std::shared_ptr<const motor::Plano> planoDemo() {
    static motor::Biblioteca am;
    return motor::planejar(std::make_shared<const projeto::Projeto>(projeto::projetoDemo()), am);
}

// Whole demo song (48 bars, 92.9 s plus the 2 s tail). Counter "xTempoReal": seconds of music per
// second of rendering.
void BM_RenderDemo(benchmark::State& st) {
    auto plano = planoDemo();
    motor::latenciaMestre(44100);
    double segundos = 0;
    for (auto _ : st) {
        motor::Audio a = motor::renderizar(plano);
        segundos += a.segundos();
        benchmark::DoNotOptimize(a.canais[0].data());
    }
    st.counters["xTempoReal"] = benchmark::Counter(segundos, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenderDemo)->Unit(benchmark::kMillisecond)->Iterations(2);

// Eight bars of the drop (every track, effects and automation).
void BM_RenderDrop(benchmark::State& st) {
    auto plano = planoDemo();
    motor::OpcoesRender o;
    o.ini = 24;
    o.fim = 32;
    double segundos = 0;
    for (auto _ : st) {
        motor::Audio a = motor::renderizar(plano, o);
        segundos += a.segundos();
        benchmark::DoNotOptimize(a.canais[0].data());
    }
    st.counters["xTempoReal"] = benchmark::Counter(segundos, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenderDrop)->Unit(benchmark::kMillisecond)->Iterations(3);

// One 128-frame device buffer of the real-time path while the drop plays. Counter "cpu": the share
// of the buffer's duration (2.9 ms at 44.1 kHz) spent rendering it.
void BM_BufferTempoReal(benchmark::State& st) {
    auto plano = planoDemo();
    audio::AudioContext ctx(44100, 2);
    motor::MotorVivo mv(ctx);
    ctx.resume();
    mv.publicar(plano);
    mv.tocar(24 * 16);
    std::vector<float> buf(128 * 2);
    for (int i = 0; i < 2000; ++i) ctx.renderInterleaved(buf.data(), 2, 128);
    std::int64_t n = 0;
    for (auto _ : st) {
        ctx.renderInterleaved(buf.data(), 2, 128);
        benchmark::DoNotOptimize(buf.data());
        if (++n % 1024 == 0) mv.recolher();
    }
    st.counters["cpu"] = benchmark::Counter(static_cast<double>(n) * 128.0 / 44100.0,
                                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BufferTempoReal)->Unit(benchmark::kMicrosecond)->Iterations(40000);

}  // namespace

BENCHMARK_MAIN();
