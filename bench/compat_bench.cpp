// Interchange speed: CRC and ZIP assembly of stem-sized entries, MIDI writing and reading of the
// demo song, and stems of the demo against one full render per track (the goal: stems cost no
// more than 1.2 x the renders they need).
#include "compat/midi-escrita.h"
#include "compat/midi-leitura.h"
#include "compat/stems.h"
#include "compat/zip.h"
#include "motor/render.h"
#include "projeto/fabrica.h"
#include "app/exportacao.h"

#include <benchmark/benchmark.h>

namespace {

void BM_Crc32(benchmark::State& st) {
    compat::Bytes b(static_cast<std::size_t>(st.range(0)));
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(i * 131);
    for (auto _ : st) benchmark::DoNotOptimize(compat::crc32(b));
    st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations()) * st.range(0));
}
BENCHMARK(BM_Crc32)->Arg(1 << 20)->Arg(16 << 20);

// Four stems of a 64-bar song at 124 BPM (about 21 MB each).
void BM_ZipStems(benchmark::State& st) {
    std::vector<compat::Entrada> es;
    for (int i = 0; i < 4; ++i) es.push_back({std::string("0").append(std::to_string(i + 1)).append(" Faixa.wav"), compat::Bytes(21850884, 1)});
    std::size_t total = 0;
    for (const auto& e : es) total += e.dados.size();
    for (auto _ : st) benchmark::DoNotOptimize(compat::zip(es));
    st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations() * total));
}
BENCHMARK(BM_ZipStems)->Unit(benchmark::kMillisecond);

void BM_MidiDemo(benchmark::State& st) {
    const projeto::Projeto p = projeto::projetoDemo();
    for (auto _ : st) benchmark::DoNotOptimize(compat::midi(p));
}
BENCHMARK(BM_MidiDemo)->Unit(benchmark::kMicrosecond);

void BM_LerMidiDemo(benchmark::State& st) {
    const compat::Bytes b = compat::midi(projeto::projetoDemo());
    for (auto _ : st) benchmark::DoNotOptimize(compat::lerMidi(b));
}
BENCHMARK(BM_LerMidiDemo)->Unit(benchmark::kMicrosecond);

// One full render of the demo song: the unit the stems are measured against.
void BM_RenderDemo(benchmark::State& st) {
    const projeto::Projeto p = projeto::projetoDemo();
    motor::Biblioteca am;
    for (auto _ : st) benchmark::DoNotOptimize(motor::renderizar(p, am));
    st.counters["faixas"] = static_cast<double>(compat::faixasComStem(p).size());
}
BENCHMARK(BM_RenderDemo)->Unit(benchmark::kSecond)->Iterations(1);

void BM_StemsDemo(benchmark::State& st) {
    const projeto::Projeto p = projeto::projetoDemo();
    motor::Biblioteca am;
    const compat::Renderizador r = app::renderizadorMotor(am);
    for (auto _ : st) benchmark::DoNotOptimize(compat::stems(p, r));
    st.counters["faixas"] = static_cast<double>(compat::faixasComStem(p).size());
}
BENCHMARK(BM_StemsDemo)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
