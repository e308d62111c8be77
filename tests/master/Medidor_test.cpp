// Loudness meter: K-weighting design, calibration sines, gates, loudness range, partial steps.
#include "master/Medidor.h"

#include <gtest/gtest.h>

#include "sinais.h"

namespace {

constexpr double kTolLu = 0.05;  // double sums over seconds of a steady tone

master::Medidor medir(const std::vector<float>& l, const std::vector<float>& r, double fs) {
    master::Medidor m;
    m.preparar(fs);
    for (std::size_t i = 0; i < l.size(); ++i) m.medir(l[i], r[i]);
    return m;
}

TEST(Medidor, KWeightingA48kIgualATabelaDaNorma) {
    master::Medidor m;
    m.preparar(48000);
    const auto s1 = m.estagio1().coef(0);
    EXPECT_NEAR(s1.b0, 1.53512485958697, 1e-12);
    EXPECT_NEAR(s1.b1, -2.69169618940638, 1e-12);
    EXPECT_NEAR(s1.b2, 1.19839281085285, 1e-12);
    EXPECT_NEAR(s1.a1, -1.69065929318241, 1e-12);
    EXPECT_NEAR(s1.a2, 0.73248077421585, 1e-12);
    const auto s2 = m.estagio2().coef(0);
    EXPECT_EQ(s2.b0, 1.0);
    EXPECT_EQ(s2.b1, -2.0);
    EXPECT_EQ(s2.b2, 1.0);
    EXPECT_NEAR(s2.a1, -1.99004745483398, 1e-12);
    EXPECT_NEAR(s2.a2, 0.99007225036621, 1e-12);
    EXPECT_EQ(m.hop(), 4800u);
}

class MedidorTaxas : public ::testing::TestWithParam<double> {};

TEST_P(MedidorTaxas, SenoDe1kHzA20dBFS) {
    const double fs = GetParam();
    const auto s = sinais::seno(1000, 0.1, fs, 10);
    const std::vector<float> zero(s.size(), 0.0f);
    const auto dois = medir(s, s, fs);
    EXPECT_NEAR(dois.integrado(), -20.0, kTolLu);
    EXPECT_NEAR(dois.faixaDinamica(), 0.0, 1e-6);
    EXPECT_NEAR(medir(s, zero, fs).integrado(), -23.0, kTolLu);
    EXPECT_NEAR(medir(zero, s, fs).integrado(), -23.0, kTolLu);
}

INSTANTIATE_TEST_SUITE_P(Taxas, MedidorTaxas, ::testing::Values(32000.0, 44100.0, 48000.0, 96000.0));

TEST(Medidor, SemBlocoOuSilencioDaMenos70) {
    const double fs = 44100;
    // 0.39 s: three steps, no 400 ms block.
    const auto curto = sinais::seno(1000, 0.5, fs, 0.39);
    EXPECT_EQ(medir(curto, curto, fs).integrado(), -70.0);
    // 2.9 s of tone: loudness, but no 3 s window, so no range.
    const auto medio = sinais::seno(1000, 0.5, fs, 2.9);
    EXPECT_GT(medir(medio, medio, fs).integrado(), -10.0);
    EXPECT_EQ(medir(medio, medio, fs).faixaDinamica(), 0.0);
    const std::vector<float> silencio(fs * 5, 0.0f);
    EXPECT_EQ(medir(silencio, silencio, fs).integrado(), -70.0);
    EXPECT_EQ(medir(silencio, silencio, fs).faixaDinamica(), 0.0);
    EXPECT_EQ(medir({}, {}, fs).integrado(), -70.0);
}

TEST(Medidor, PassoParcialIgnorado) {
    const double fs = 44100;
    auto s = sinais::seno(1000, 0.1, fs, 4.0);  // 40 whole steps
    const double base = medir(s, s, fs).integrado();
    const double faixa = medir(s, s, fs).faixaDinamica();
    for (int i = 0; i < 4409; ++i) s.push_back(i % 2 ? 1.0f : -1.0f);  // loud, less than one step
    EXPECT_EQ(medir(s, s, fs).integrado(), base);
    EXPECT_EQ(medir(s, s, fs).faixaDinamica(), faixa);
}

TEST(Medidor, PortasAbsolutaERelativa) {
    const double fs = 48000;
    // 10 s at -20 LUFS, then 10 s at about -80 (under the absolute gate): the quiet part is out.
    auto alto = sinais::seno(1000, 0.1, fs, 10);
    auto quieto = sinais::seno(1000, 0.0001, fs, 10);
    auto s = alto;
    s.insert(s.end(), quieto.begin(), quieto.end());
    EXPECT_NEAR(medir(s, s, fs).integrado(), -20.0, 0.1);
    // 10 s at -20 and 10 s at -36: the quieter part is under the relative gate (about -33).
    auto baixo = sinais::seno(1000, 0.1 * std::pow(10, -16.0 / 20), fs, 10);
    s = alto;
    s.insert(s.end(), baixo.begin(), baixo.end());
    EXPECT_NEAR(medir(s, s, fs).integrado(), -20.0, 0.3);  // a few transition blocks count
}

TEST(Medidor, FaixaDinamicaDeDoisNiveis) {
    // Two 20 s tones 10 dB apart (EBU Tech 3342 style): the range is 10 LU.
    const double fs = 48000;
    auto a = sinais::seno(1000, 0.1, fs, 20);
    auto b = sinais::seno(1000, 0.1 * std::pow(10, -10.0 / 20), fs, 20);
    a.insert(a.end(), b.begin(), b.end());
    EXPECT_NEAR(medir(a, a, fs).faixaDinamica(), 10.0, 0.1);
}

}  // namespace
