// Mastering speed on a 5-minute stereo 44.1 kHz song: the input analysis against libebur128's
// integrated loudness + loudness range + true peak of the same audio, the whole master (up to seven
// passes), and long silences (subnormal numbers must not slow the chain down).
#include <benchmark/benchmark.h>

#if __has_include(<ebur128.h>)
#include <ebur128.h>
#define R9_COM_EBUR128 1
#endif

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "master/Corrente.h"
#include "master/analise.h"
#include "master/nucleo.h"

namespace {

constexpr double FS = 44100;

struct Musica {
    std::vector<float> l, r;
};

// Deterministic "song": kick, bass, chords, hats, a breakdown every minute; about -14 LUFS.
const Musica& cancao() {
    static const Musica m = [] {
        const std::size_t n = static_cast<std::size_t>(300 * FS);
        Musica s{std::vector<float>(n), std::vector<float>(n)};
        std::uint32_t semente = 12345;
        double h1 = 0, h2 = 0;
        const double a = std::exp(-2 * std::numbers::pi * 9000 / FS);
        const double pi = std::numbers::pi;
        const double batida = 60.0 / 126.0;
        for (std::size_t i = 0; i < n; ++i) {
            const double t = i / FS;
            semente = semente * 1664525u + 1013904223u;
            const double ruido = (semente >> 8) * (2.0 / 16777216.0) - 1.0;
            h1 = (1 - a) * ruido + a * h1;
            h2 = (1 - a) * h1 + a * h2;
            const bool pausa = std::fmod(t, 60.0) > 45.0;
            const double tb = std::fmod(t, batida);
            const double kick = pausa ? 0 : 0.5 * std::exp(-tb * 18) * std::sin(2 * pi * (50 + 120 * std::exp(-tb * 30)) * tb);
            const double baixo = 0.2 * std::sin(2 * pi * (std::fmod(t, 4 * batida) < 2 * batida ? 55.0 : 73.4) * t);
            const double acorde = 0.08 * (std::sin(2 * pi * 220 * t) + std::sin(2 * pi * 277.2 * t + 1) + std::sin(2 * pi * 329.6 * t + 2));
            const double hat = 0.3 * std::exp(-std::fmod(t + batida / 2, batida) * 60) * h2;
            s.l[i] = static_cast<float>(kick + baixo + acorde + hat + 0.03 * std::sin(2 * pi * 440 * t));
            s.r[i] = static_cast<float>(kick + baixo + acorde + 0.8 * hat - 0.03 * std::sin(2 * pi * 440 * t));
        }
        return s;
    }();
    return m;
}

void BM_analisarSinal(benchmark::State& st) {
    const auto& m = cancao();
    for (auto _ : st) {
        auto a = master::analisarSinal(m.l.data(), m.r.data(), m.l.size(), FS);
        benchmark::DoNotOptimize(a);
    }
    st.counters["quadros/s"] = benchmark::Counter(static_cast<double>(m.l.size()), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_analisarSinal)->Unit(benchmark::kMillisecond)->Iterations(3);

#ifdef R9_COM_EBUR128
void BM_libebur128_I_LRA_TP(benchmark::State& st) {
    const auto& m = cancao();
    std::vector<float> inter(2 * m.l.size());
    for (std::size_t i = 0; i < m.l.size(); ++i) {
        inter[2 * i] = m.l[i];
        inter[2 * i + 1] = m.r[i];
    }
    for (auto _ : st) {
        ebur128_state* e = ebur128_init(2, static_cast<unsigned long>(FS),
                                        EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK);
        ebur128_add_frames_float(e, inter.data(), m.l.size());
        double i = 0, lra = 0, p0 = 0, p1 = 0;
        ebur128_loudness_global(e, &i);
        ebur128_loudness_range(e, &lra);
        ebur128_true_peak(e, 0, &p0);
        ebur128_true_peak(e, 1, &p1);
        benchmark::DoNotOptimize(i + lra + p0 + p1);
        ebur128_destroy(&e);
    }
}
BENCHMARK(BM_libebur128_I_LRA_TP)->Unit(benchmark::kMillisecond)->Iterations(3);
#endif

// The whole master, with the number of passes it took as a counter.
void BM_masterizar(benchmark::State& st) {
    const auto& m = cancao();
    const auto& alvo = master::alvoDe(st.range(0) == 0 ? "pista" : "streaming");
    double passadas = 0;
    for (auto _ : st) {
        st.PauseTiming();
        std::vector<float> l = m.l, r = m.r;
        st.ResumeTiming();
        const auto res = master::masterizarSinal(l.data(), r.data(), l.size(), FS, alvo.lufs, alvo.teto);
        passadas = static_cast<double>(res.busca.empurroes.size());
        benchmark::DoNotOptimize(l.data());
    }
    st.counters["passadas"] = passadas;
}
BENCHMARK(BM_masterizar)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);

// Seven full passes forced (a target the chain cannot reach): the worst case of the search.
void BM_masterizarSetePassadas(benchmark::State& st) {
    const auto& m = cancao();
    for (auto _ : st) {
        st.PauseTiming();
        std::vector<float> l = m.l, r = m.r;
        st.ResumeTiming();
        const auto res = master::masterizarSinal(l.data(), r.data(), l.size(), FS, 10.0, -1);
        st.counters["passadas"] = static_cast<double>(res.busca.empurroes.size());
        benchmark::DoNotOptimize(l.data());
    }
}
BENCHMARK(BM_masterizarSetePassadas)->Unit(benchmark::kMillisecond)->Iterations(1);

// One pass of the chain over 60 s, as a master's pass runs it (the stages before the push frame by
// frame, the rest block by block): music (0) against music then long silence (1). The two must
// cost about the same per frame.
void BM_correnteSilencio(benchmark::State& st) {
    const auto& m = cancao();
    const std::size_t n = static_cast<std::size_t>(60 * FS);
    const std::size_t som = st.range(0) == 0 ? n : static_cast<std::size_t>(2 * FS);
    master::Corrente c;
    c.ajustes.entradaDb = 6;
    master::Par bloco[master::Limitador::BLOCO];
    for (auto _ : st) {
        c.preparar(FS);
        for (std::size_t ini = 0; ini < n; ini += master::Limitador::BLOCO) {
            const std::size_t k = std::min(master::Limitador::BLOCO, n - ini);
            for (std::size_t j = 0; j < k; ++j) {
                const std::size_t i = ini + j;
                double l = i < som ? m.l[i] : 0.0, r = i < som ? m.r[i] : 0.0;
                c.processarAntes(l, r);
                bloco[j] = master::par(l, r);
            }
            c.processarLimiteBloco(bloco, k);
            benchmark::DoNotOptimize(bloco);
        }
    }
    st.counters["quadros/s"] = benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_correnteSilencio)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
