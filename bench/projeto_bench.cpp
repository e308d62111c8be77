// Cost of the JSON text <-> record path that every undo step and autosave takes.
#include "projeto/fabrica.h"
#include "projeto/normalizar.h"

#include <benchmark/benchmark.h>

static void DemoParaTexto(benchmark::State& st) {
    auto p = projeto::projetoDemo();
    for (auto _ : st) benchmark::DoNotOptimize(projeto::paraTexto(p));
}
BENCHMARK(DemoParaTexto);

static void TextoParaDemo(benchmark::State& st) {
    auto texto = projeto::paraTexto(projeto::projetoDemo());
    for (auto _ : st) benchmark::DoNotOptimize(projeto::carregarTexto(texto));
}
BENCHMARK(TextoParaDemo);

BENCHMARK_MAIN();
