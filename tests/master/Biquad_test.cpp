// Section designs: magnitudes where the cookbook and the LR4 alignment say what they must be.
#include "master/Biquad.h"

#include <gtest/gtest.h>

#include <complex>
#include <numbers>

namespace {

using master::Coef;

double magnitudeDb(const Coef& c, double f, double fs) {
    const std::complex<double> z = std::polar(1.0, -2 * std::numbers::pi * f / fs);  // z^-1
    const auto num = c.b0 + c.b1 * z + c.b2 * z * z;
    const auto den = 1.0 + c.a1 * z + c.a2 * z * z;
    return 20 * std::log10(std::abs(num / den));
}

struct CasoMagnitude {
    const char* nome;
    Coef coef;
    double f;
    double esperadoDb;
    double tolDb;
};

class Magnitudes : public ::testing::TestWithParam<CasoMagnitude> {};

TEST_P(Magnitudes, NoPontoEsperado) {
    const auto& c = GetParam();
    EXPECT_NEAR(magnitudeDb(c.coef, c.f, 44100), c.esperadoDb, c.tolDb) << c.nome;
}

// Butterworth sections are -3.01 dB at the corner (an LR4 of two is -6.02 dB, its two halves sum
// flat); the shelves reach their gain far from the corner; the bell reaches it at the centre.
INSTANTIATE_TEST_SUITE_P(
    Projetos, Magnitudes,
    ::testing::Values(CasoMagnitude{"lp120@120", master::passaBaixa(120, 44100), 120, -3.0103, 1e-3},
                      CasoMagnitude{"hp4000@4000", master::passaAlta(4000, 44100), 4000, -3.0103, 1e-3},
                      CasoMagnitude{"lp120@10", master::passaBaixa(120, 44100), 10, 0.0, 1e-3},
                      CasoMagnitude{"hp60@20k", master::passaAlta(60, 44100), 20000, 0.0, 1e-3},
                      CasoMagnitude{"graves+3@5Hz", master::prateleiraGrave(90, 44100, 3), 5, 3.0, 0.02},
                      CasoMagnitude{"graves-3.5@5Hz", master::prateleiraGrave(90, 44100, -3.5), 5, -3.5, 0.02},
                      CasoMagnitude{"graves+3@10k", master::prateleiraGrave(90, 44100, 3), 10000, 0.0, 0.01},
                      CasoMagnitude{"graves@90 meio", master::prateleiraGrave(90, 44100, 3), 90, 1.5, 0.05},
                      CasoMagnitude{"sino+2@350", master::sino(350, 44100, 0.9, 2), 350, 2.0, 1e-6},
                      CasoMagnitude{"sino-3@350", master::sino(350, 44100, 0.9, -3), 350, -3.0, 1e-6},
                      CasoMagnitude{"sino@10k", master::sino(350, 44100, 0.9, 2), 10000, 0.0, 0.01},
                      CasoMagnitude{"agudos+3@Nyquist", master::prateleiraAguda(9000, 44100, 3), 22049, 3.0, 0.05},
                      CasoMagnitude{"agudos+3@100", master::prateleiraAguda(9000, 44100, 3), 100, 0.0, 0.01}));

TEST(LR4, PassaBaixaMaisPassaAltaEPassaTudo) {
    // The sum of the LR4 halves keeps every frequency at unity gain (it is an allpass).
    for (double f : {20.0, 60.0, 119.0, 120.0, 121.0, 500.0, 4000.0, 15000.0}) {
        master::LR4 lp, hp;
        lp.definir(master::passaBaixa(120, 44100));
        hp.definir(master::passaAlta(120, 44100));
        double pico = 0;
        const int n = 44100;
        for (int i = 0; i < n; ++i) {
            const double x = std::sin(2 * std::numbers::pi * f * i / 44100);
            const double y = lp.processar(master::par(x))[0] + hp.processar(master::par(x))[0];
            if (i > n / 2) pico = std::max(pico, std::fabs(y));
        }
        EXPECT_NEAR(pico, 1.0, 2e-3) << f;
    }
}

TEST(Biquad, LadosIndependentesEMinusculosZerados) {
    master::Biquad b;
    b.definir(master::passaBaixa(100, 44100), master::passaAlta(100, 44100));
    const master::Coef e = b.coef(0), d = b.coef(1);
    EXPECT_EQ(e.b1, master::passaBaixa(100, 44100).b1);
    EXPECT_EQ(d.b1, master::passaAlta(100, 44100).b1);
    // An impulse then silence: the states decay, get flushed and the output becomes exactly 0.
    b.processar(master::par(1.0, 1.0));
    master::Par y = master::par(1.0);
    for (int i = 0; i < 200000; ++i) {
        y = b.processar(master::par(0.0));
        if (i % master::PERIODO_LIMPEZA == 0) b.limparMinusculos();
    }
    EXPECT_EQ(y[0], 0.0);
    EXPECT_EQ(y[1], 0.0);
}

}  // namespace
