// analisarSinal: the whole record on signals whose answers are known.
#include "master/analise.h"

#include <gtest/gtest.h>

#include "sinais.h"

namespace {

master::Analise analisar(const std::vector<float>& l, const std::vector<float>& r, double fs = 44100) {
    return master::analisarSinal(l.data(), r.data(), l.size(), fs);
}

TEST(Analise, Silencio) {
    const std::vector<float> z(44100 * 4, 0.0f);
    const auto a = analisar(z, z);
    EXPECT_EQ(a.lufs, -70.0);
    EXPECT_EQ(a.picoReal, -240.0);
    EXPECT_EQ(a.lra, 0.0);
    EXPECT_EQ(a.plr, -170.0);
    for (double b : a.bandas) EXPECT_EQ(b, 0.0);
    EXPECT_EQ(a.correlacaoGrave, 0.0);
    EXPECT_EQ(a.ladoMeioGrave, 0.0);
}

TEST(Analise, CurtoDemaisParaVolumeMasComPico) {
    const auto s = sinais::seno(1000, 0.5, 44100, 0.3);
    const auto a = analisar(s, s);
    EXPECT_EQ(a.lufs, -70.0);
    EXPECT_EQ(a.lra, 0.0);
    EXPECT_NEAR(a.picoReal, 20 * std::log10(0.5), 0.05);
}

TEST(Analise, CanaisIguaisEOpostos) {
    const auto m = sinais::musica(44100, 5);
    const auto iguais = analisar(m.l, m.l);
    EXPECT_NEAR(iguais.correlacaoGrave, 1.0, 1e-9);
    EXPECT_LT(iguais.ladoMeioGrave, -30.0);

    std::vector<float> inv(m.l.size());
    for (std::size_t i = 0; i < inv.size(); ++i) inv[i] = -m.l[i];
    const auto opostos = analisar(m.l, inv);
    EXPECT_NEAR(opostos.correlacaoGrave, -1.0, 1e-9);
    for (double b : opostos.bandas) EXPECT_EQ(b, 0.0);  // the mono sum is silent
    EXPECT_GT(opostos.ladoMeioGrave, 30.0);
}

TEST(Analise, BandasSeguemOEspectroENaoOGanho) {
    // A 1 kHz tone lives in band 3 (500 Hz to 2 kHz); its level there is about 0 dB relative to
    // the sum, and the band levels do not move with the gain.
    const auto s = sinais::seno(1000, 0.5, 44100, 3);
    const auto a = analisar(s, s);
    EXPECT_NEAR(a.bandas[3], 0.0, 0.2);
    for (int i : {0, 1, 5}) EXPECT_LT(a.bandas[i], -30.0) << i;
    const auto s2 = sinais::seno(1000, 0.05, 44100, 3);
    const auto b = analisar(s2, s2);
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(a.bandas[i], b.bandas[i], 1e-3) << i;
    EXPECT_NEAR(a.lufs - b.lufs, 20.0, 1e-3);
    EXPECT_NEAR(a.plr, a.picoReal - a.lufs, 1e-12);

    // A tone on the 120 Hz edge splits between bands 1 and 2 (LR4: -6 dB each, so about -3 dB
    // of the sum each; band 1 also loses a little to the 60 Hz high-pass).
    const auto borda = sinais::seno(120, 0.5, 44100, 3);
    const auto c = analisar(borda, borda);
    EXPECT_NEAR(c.bandas[1], -3.0, 0.5);
    EXPECT_NEAR(c.bandas[2], -3.0, 0.5);
}

TEST(Analise, GraveAbertoEmEstereo) {
    // 50 Hz in quadrature between the channels: correlation near 0, side as strong as mid.
    const auto l = sinais::seno(50, 0.5, 44100, 4);
    const auto r = sinais::seno(50, 0.5, 44100, 4, std::numbers::pi / 2);
    const auto a = analisar(l, r);
    EXPECT_NEAR(a.correlacaoGrave, 0.0, 0.02);
    EXPECT_NEAR(a.ladoMeioGrave, 0.0, 0.2);
}

TEST(Analise, FloatEDoubleDaoOMesmo) {
    const auto m = sinais::musica(48000, 4);
    std::vector<double> dl(m.l.begin(), m.l.end()), dr(m.r.begin(), m.r.end());
    const auto a = master::analisarSinal(m.l.data(), m.r.data(), m.size(), 48000);
    const auto b = master::analisarSinal(dl.data(), dr.data(), dl.size(), 48000);
    EXPECT_EQ(a.lufs, b.lufs);
    EXPECT_EQ(a.picoReal, b.picoReal);
    EXPECT_EQ(a.bandas, b.bandas);
}

}  // namespace
