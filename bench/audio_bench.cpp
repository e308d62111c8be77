// Kernels: the partitioned convolver with the engine's 2.4 s reverb response (one channel, one
// quantum per iteration) and real FFT pairs (forward + inverse, in bin order and in the scrambled
// order the convolver uses) at the convolver's three sizes.
//
// Speed of the audio graph engine on the reference tool's bench/busy-song.json (60 s, 2193 nodes):
// our offline render, Chromium's reference render of the same file in the same run, their
// ratio, and the real-time path at 128-frame device buffers (CPU share of one core).
//
// The graph is found at $R9_BUSY_SONG, else ../shared/tools/webaudio-oracle/bench/busy-song.json
// beside the repository; Chromium runs when node, the tool's render.mjs and /usr/bin/chromium are
// present (install with the tool's install.sh), otherwise that benchmark is skipped.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "audio/AudioContext.h"
#include "audio/FFT.h"
#include "audio/PartitionedConvolver.h"
#include "grafo/graph-json.h"

namespace {

std::string oraculo() {
    if (const char* o = std::getenv("R9_ORACULO")) return o;
    return std::string(R9_FONTE) + "/../shared/tools/webaudio-oracle";
}

std::string caminhoMusica() {
    if (const char* p = std::getenv("R9_BUSY_SONG")) return p;
    return oraculo() + "/bench/busy-song.json";
}

const nlohmann::json* musica() {
    static const nlohmann::json g = [] {
        std::ifstream f(caminhoMusica());
        if (!f) return nlohmann::json();
        return nlohmann::json::parse(f);
    }();
    return g.is_null() ? nullptr : &g;
}

double segundosDeAudio(const nlohmann::json& g) {
    return g["length"].get<double>() / g.value("sampleRate", 44100.0);
}

double nossoMs = 0, nossoCpuMs = 0, chromiumMs = 0;

void BM_ConvolverQuantum(benchmark::State& state) {
    std::vector<float> h(105840);
    std::uint32_t x = 1;
    for (float& v : h) v = static_cast<float>((x = x * 1664525u + 1013904223u) >> 8) / 16777216.0f * 0.02f - 0.01f;
    audio::PartitionedConvolver c(h.data(), h.size(), 128);
    c.usarSimdFma(state.range(0) != 0);
    std::vector<float> in(128), out(128);
    for (std::size_t i = 0; i < in.size(); ++i) in[i] = h[i] * 50;
    for (auto _ : state) {
        c.process(in.data(), out.data(), false);
        benchmark::DoNotOptimize(out.data());
    }
}
// Argument: 1 = AVX2 + FMA kernels where the processor has them, 0 = the baseline ones.
BENCHMARK(BM_ConvolverQuantum)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

void BM_FFTReal(benchmark::State& state) {
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    audio::FFT<float> f(n);
    std::vector<float> x(n), re(n / 2 + 1), im(n / 2 + 1), w(n);
    for (std::size_t i = 0; i < n; ++i) x[i] = static_cast<float>(i % 17) - 8.0f;
    for (auto _ : state) {
        f.realForward(x.data(), re.data(), im.data(), w.data());
        f.realInverse(re.data(), im.data(), x.data(), w.data());
        benchmark::DoNotOptimize(x.data());
    }
}
BENCHMARK(BM_FFTReal)->Arg(256)->Arg(2048)->Arg(16384)->Unit(benchmark::kMicrosecond);

// Scrambled bin order (what the convolver uses): forward, then the whole inverse or only the second
// half overlap-save keeps. Second argument as for the convolver.
void idaEVoltaEmbaralhada(benchmark::State& state, bool soMetade) {
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    audio::FFT<float> f(n);
    f.usarSimdFma(state.range(1) != 0);
    std::vector<float> x(n), re(n / 2 + 1), im(n / 2 + 1), w(n);
    for (std::size_t i = 0; i < n; ++i) x[i] = static_cast<float>(i % 17) - 8.0f;
    for (auto _ : state) {
        f.realForwardScrambled(x.data(), re.data(), im.data(), w.data());
        if (soMetade)
            f.realInverseScrambledSecondHalf(re.data(), im.data(), x.data() + n / 2, w.data());
        else
            f.realInverseScrambled(re.data(), im.data(), x.data(), w.data());
        benchmark::DoNotOptimize(x.data());
    }
}

void BM_FFTRealScrambled(benchmark::State& state) { idaEVoltaEmbaralhada(state, false); }
BENCHMARK(BM_FFTRealScrambled)->ArgsProduct({{256, 2048, 16384}, {1, 0}})->Unit(benchmark::kMicrosecond);

// What the convolver does per block: a scrambled forward, then the second half of the inverse.
void BM_FFTRealConvolverPair(benchmark::State& state) { idaEVoltaEmbaralhada(state, true); }
BENCHMARK(BM_FFTRealConvolverPair)->ArgsProduct({{256, 2048, 16384}, {1, 0}})->Unit(benchmark::kNanosecond);

void BM_BusySongOffline(benchmark::State& state) {
    const nlohmann::json* g = musica();
    if (!g) {
        state.SkipWithError(("sem " + caminhoMusica()).c_str());
        return;
    }
    double melhor = 1e300, melhorCpu = 1e300;
    for (auto _ : state) {
        // CPU time of the whole call (building included) next to the wall time of the render
        // alone: on a shared machine the wall time carries other people's load.
        const std::clock_t c0 = std::clock();
        const grafo::GraphRender r = grafo::renderGraphJson(*g);
        const double cpu = static_cast<double>(std::clock() - c0) / CLOCKS_PER_SEC;
        benchmark::DoNotOptimize(r.buffer->getChannelData(0)[0]);
        state.SetIterationTime(r.renderSeconds);
        melhor = std::min(melhor, r.renderSeconds);
        melhorCpu = std::min(melhorCpu, cpu);
    }
    nossoMs = melhor * 1000.0;
    nossoCpuMs = melhorCpu * 1000.0;
    state.counters["tempo_real_x"] = segundosDeAudio(*g) / melhor;
    state.counters["cpu_ms"] = nossoCpuMs;
}
BENCHMARK(BM_BusySongOffline)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// Chromium's reference render: renderMs is measured in the page around startRendering only.
void BM_BusySongChromium(benchmark::State& state) {
    const std::string render = oraculo() + "/render.mjs";
    if (!musica() || !std::ifstream(render) || !std::ifstream("/usr/bin/chromium")) {
        state.SkipWithError("ferramenta de referência ou chromium ausente");
        return;
    }
    double melhor = 1e300;
    for (auto _ : state) {
        const std::string cmd = "node '" + render + "' '" + caminhoMusica() + "' /dev/null --time-only 2>/dev/null";
        FILE* p = popen(cmd.c_str(), "r");
        std::string saida;
        char buf[512];
        while (p && fgets(buf, sizeof buf, p)) saida += buf;
        if (!p || pclose(p) != 0) {
            state.SkipWithError("o render de referência falhou");
            return;
        }
        const double ms = nlohmann::json::parse(saida).at("renderMs").get<double>();
        state.SetIterationTime(ms / 1000.0);
        melhor = std::min(melhor, ms);
    }
    chromiumMs = melhor;
    state.counters["tempo_real_x"] = segundosDeAudio(*musica()) / (melhor / 1000.0);
}
BENCHMARK(BM_BusySongChromium)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// The real-time driver: the whole song in 128-frame callbacks; cpu_por_segundo is the share of
// one core the callback takes (render time / audio time).
void BM_BusySongTempoReal128(benchmark::State& state) {
    const nlohmann::json* g = musica();
    if (!g) {
        state.SkipWithError(("sem " + caminhoMusica()).c_str());
        return;
    }
    double usado = 0, pior = 0;
    for (auto _ : state) {
        state.PauseTiming();
        audio::AudioContext ctx(g->value("sampleRate", 44100.0f), g->value("channels", 2));
        grafo::buildGraphJson(ctx, *g);
        ctx.resume();
        std::vector<float> l(128), r(128);
        float* canais[2] = {l.data(), r.data()};
        const long blocos = static_cast<long>(g->at("length").get<double>() / 128);
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        const std::clock_t c0 = std::clock();
        auto antes = t0;
        for (long b = 0; b < blocos; ++b) {
            ctx.render(canais, 2, 128);
            const auto agora = std::chrono::steady_clock::now();
            pior = std::max(pior, std::chrono::duration<double>(agora - antes).count());
            antes = agora;
        }
        usado = static_cast<double>(std::clock() - c0) / CLOCKS_PER_SEC;
        benchmark::DoNotOptimize(l[0]);
    }
    state.counters["cpu_por_segundo"] = usado / segundosDeAudio(*g);  // CPU time, not wall
    state.counters["pior_bloco_ms"] = pior * 1000.0;  // one 128-frame block lasts 2.9 ms
}
BENCHMARK(BM_BusySongTempoReal128)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (nossoMs > 0 && chromiumMs > 0)
        std::printf("busy-song: nosso %.0f ms (CPU %.0f ms), Chromium %.0f ms, Chromium / nosso = %.2f\n", nossoMs,
                    nossoCpuMs, chromiumMs, chromiumMs / nossoMs);
    return 0;
}
