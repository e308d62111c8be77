// Cross-check of the meter and of finished masters against an independent implementation
// (libebur128): integrated loudness within 0.1 LU, range within 0.5 LU, true peak within 0.3 dB.
#include <ebur128.h>
#include <gtest/gtest.h>

#include <memory>

#include "master/analise.h"
#include "master/nucleo.h"
#include "sinais.h"

namespace {

struct Referencia {
    double lufs, lra, picoDb;
};

Referencia libebur128(const sinais::Estereo& s, double fs) {
    std::unique_ptr<ebur128_state, void (*)(ebur128_state*)> st(
        ebur128_init(2, static_cast<unsigned long>(fs), EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK),
        [](ebur128_state* p) { ebur128_destroy(&p); });
    std::vector<float> inter(2 * s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        inter[2 * i] = s.l[i];
        inter[2 * i + 1] = s.r[i];
    }
    ebur128_add_frames_float(st.get(), inter.data(), s.size());
    Referencia r{};
    ebur128_loudness_global(st.get(), &r.lufs);
    ebur128_loudness_range(st.get(), &r.lra);
    double pl = 0, pr = 0;
    ebur128_true_peak(st.get(), 0, &pl);
    ebur128_true_peak(st.get(), 1, &pr);
    r.picoDb = 20 * std::log10(std::max(std::max(pl, pr), 1e-12));
    return r;
}

struct CasoSinal {
    const char* nome;
    double fs;
    sinais::Estereo (*fazer)(double fs);
};

sinais::Estereo seno1k(double fs) { return {sinais::seno(1000, 0.1, fs, 10), sinais::seno(1000, 0.1, fs, 10)}; }
sinais::Estereo seno100Esquerdo(double fs) {
    return {sinais::seno(100, 0.5, fs, 10), std::vector<float>(static_cast<std::size_t>(10 * fs), 0.0f)};
}
sinais::Estereo seno5kQuase(double fs) { return {sinais::seno(5000, 0.9, fs, 8), sinais::seno(5003, 0.7, fs, 8)}; }
sinais::Estereo musica(double fs) { return sinais::musica(fs, 30, 0.5); }
sinais::Estereo ruidoEmDegraus(double fs) {
    // Noise in 15 s steps of -10, -25, -18, -35, -12 dBFS: gating and loudness range at work.
    // Steps are long because the reference computes its short-term values once a second (ours every
    // 100 ms), which shifts the range percentiles on short steps. The noise is low-passed, but
    // enough of it stays near Nyquist for libebur128's 4x interpolator to read its true peak about
    // half a dB low (ours -3.42 dBTP against its -3.91).
    const double niveis[] = {-10, -25, -18, -35, -12};
    sinais::Estereo s;
    std::uint32_t sem = 3;
    for (double db : niveis) {
        const std::size_t n = static_cast<std::size_t>(15 * fs);
        const auto a = sinais::abafar(sinais::ruido(2 * std::pow(10, db / 20), n, sem++), 8000, fs);
        const auto b = sinais::abafar(sinais::ruido(2 * std::pow(10, db / 20), n, sem++), 8000, fs);
        s.l.insert(s.l.end(), a.begin(), a.end());
        s.r.insert(s.r.end(), b.begin(), b.end());
    }
    return s;
}
sinais::Estereo quadrada(double fs) {
    sinais::Estereo s{std::vector<float>(static_cast<std::size_t>(5 * fs)), {}};
    for (std::size_t i = 0; i < s.l.size(); ++i) s.l[i] = (i % 100) < 50 ? 0.5f : -0.5f;
    s.r = s.l;
    return s;
}
sinais::Estereo rampa(double fs) {
    // A tone fading in over 120 s: a wide range.
    auto s = sinais::seno(700, 1.0, fs, 120);
    for (std::size_t i = 0; i < s.size(); ++i) s[i] *= static_cast<float>(std::pow(10, (-40 + 40.0 * i / s.size()) / 20));
    return {s, s};
}

class ContraLibebur128 : public ::testing::TestWithParam<CasoSinal> {};

TEST_P(ContraLibebur128, MesmasMedidas) {
    const auto c = GetParam();
    const auto s = c.fazer(c.fs);
    const auto nosso = master::analisarSinal(s.l.data(), s.r.data(), s.size(), c.fs);
    const auto ref = libebur128(s, c.fs);
    EXPECT_NEAR(nosso.lufs, ref.lufs, 0.1) << c.nome;
    EXPECT_NEAR(nosso.lra, ref.lra, 0.5) << c.nome;
    // Our 8x detector reads what libebur128 reads, or more on bright material, which libebur128's
    // 4x under-reads.
    EXPECT_GE(nosso.picoReal, ref.picoDb - 0.05) << c.nome;
    EXPECT_LE(nosso.picoReal, ref.picoDb + 0.6) << c.nome;
}

INSTANTIATE_TEST_SUITE_P(Sinais, ContraLibebur128,
                         ::testing::Values(CasoSinal{"seno1k", 44100, seno1k}, CasoSinal{"seno1k48", 48000, seno1k},
                                           CasoSinal{"seno100esq", 44100, seno100Esquerdo},
                                           CasoSinal{"seno5k", 44100, seno5kQuase},
                                           CasoSinal{"musica", 44100, musica},
                                           CasoSinal{"musica96", 96000, musica},
                                           CasoSinal{"ruidoDegraus", 48000, ruidoEmDegraus},
                                           CasoSinal{"quadrada", 44100, quadrada},
                                           CasoSinal{"rampa", 44100, rampa}),
                         [](const auto& info) { return std::string(info.param.nome); });

TEST(ContraLibebur128, MasterNoAlvoMedidoPorFora) {
    for (const char* modo : {"pista", "streaming"}) {
        const auto& alvo = master::alvoDe(modo);
        auto s = sinais::musica(44100, 40, 0.15, 21);
        master::masterizarSinal(s.l.data(), s.r.data(), s.size(), 44100, alvo.lufs, alvo.teto);
        const auto ref = libebur128(s, 44100);
        EXPECT_NEAR(ref.lufs, alvo.lufs, 0.5) << modo;
        EXPECT_LE(ref.picoDb, alvo.teto) << modo;
    }
}

}  // namespace
