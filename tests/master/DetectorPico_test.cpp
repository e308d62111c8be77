// True-peak detector: interpolator coefficients, known peaks, the lone click, and the fast paths
// agreeing with the exact one.
#include "master/DetectorPico.h"

#include <gtest/gtest.h>

#include "master/analise.h"
#include "sinais.h"

namespace {

double picoReal(const std::vector<float>& l, const std::vector<float>& r) {
    master::DetectorPico d;
    for (std::size_t i = 0; i < l.size(); ++i) d.medir(l[i], r[i]);
    return master::dbtp(d.maximo());
}

TEST(DetectorPico, FasesSomamUm) {
    master::DetectorPico d;
    for (int p = 0; p < 4; ++p) {
        double s = 0;
        for (int k = 0; k < 12; ++k) s += d.coeficiente(4 * k + p);
        EXPECT_GE(s, 1.0 - 1e-4) << p;
        EXPECT_LE(s, 1.0002 + 1e-4) << p;
    }
    // Symmetric filter: h[n] = h[47 - n].
    for (int n = 0; n < 24; ++n) EXPECT_NEAR(d.coeficiente(n), d.coeficiente(47 - n), 1e-15);
}

TEST(DetectorPico, OndaQuadradaPassaDoZero) {
    // Full-scale square wave, period 100 samples: about +1.9 dBTP at 0 dBFS sample peak.
    std::vector<float> q(10000);
    for (std::size_t i = 0; i < q.size(); ++i) q[i] = (i % 100) < 50 ? 1.0f : -1.0f;
    EXPECT_NEAR(picoReal(q, q), 1.9, 0.1);
}

TEST(DetectorPico, CliqueIsoladoLeCheio) {
    // One sample of 1.0 among zeros: the interpolated phases read about 0.973; the aligned input
    // sample makes it 1.0 exactly, in either channel.
    std::vector<float> c(100, 0.0f), z(100, 0.0f);
    c[50] = 1.0f;
    EXPECT_DOUBLE_EQ(picoReal(c, z), 0.0);
    EXPECT_DOUBLE_EQ(picoReal(z, c), 0.0);
    c[50] = -0.5f;
    EXPECT_DOUBLE_EQ(master::DetectorPico().maximo(), 0.0);
    EXPECT_NEAR(picoReal(c, z), 20 * std::log10(0.5), 1e-12);
}

TEST(DetectorPico, SenoGraveLeOPicoDaAmostra) {
    const auto s = sinais::seno(100, 0.5, 44100, 1);
    EXPECT_NEAR(picoReal(s, s), 20 * std::log10(0.5), 0.01);
    EXPECT_EQ(master::dbtp(0.0), -240.0);
}

TEST(DetectorPico, AtrasoDeSeisAmostras) {
    // The aligned sample of frame n is x[n-6]: a click at frame 10 is read in full at frame 16.
    master::DetectorPico d;
    for (int i = 0; i < 30; ++i) {
        const double v = d.medir(i == 10 ? 1.0 : 0.0, 0.0);
        if (i == 16) {
            EXPECT_EQ(v, 1.0);
        }
        if (i < 10) {
            EXPECT_EQ(v, 0.0);
        }
    }
}

TEST(DetectorPico, CaminhosRapidosIguaisAoExato) {
    // Music-like and noisy material at several levels: acumular() keeps exactly the maximum of
    // medir(), and medirAcima() returns medir()'s value whenever it exceeds the threshold.
    for (double nivel : {0.05, 0.5, 1.3}) {
        auto s = sinais::musica(44100, 3, nivel);
        auto ru = sinais::ruido(nivel, s.size(), 3);
        for (std::size_t i = 0; i < s.size(); i += 2) s.r[i] = ru[i];
        master::DetectorPico exato, acumula, acima;
        const double limiar = 0.8 * nivel;
        for (std::size_t i = 0; i < s.size(); ++i) {
            const double v = exato.medir(s.l[i], s.r[i]);
            acumula.acumular(s.l[i], s.r[i]);
            const double a = acima.medirAcima(s.l[i], s.r[i], limiar);
            if (v > limiar)
                ASSERT_EQ(a, v) << i;
            else
                ASSERT_EQ(a, 0.0) << i;
        }
        EXPECT_EQ(acumula.maximo(), exato.maximo()) << nivel;
        EXPECT_GT(exato.maximo(), 0.0);
    }
}

TEST(DetectorPico, ResetEsquece) {
    master::DetectorPico d;
    d.medir(1.0, 1.0);
    d.reset();
    EXPECT_EQ(d.maximo(), 0.0);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(d.medir(0.0, 0.0), 0.0);
}

}  // namespace
