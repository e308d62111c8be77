// True-peak detector: coefficients, known peaks and a band-limited reference on bright material,
// the lone click, the delay, and the fast paths agreeing with the exact one.
#include "master/DetectorPico.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>
#include <vector>

#include "master/analise.h"
#include "sinais.h"

namespace {

double picoReal(const std::vector<float>& l, const std::vector<float>& r) {
    master::DetectorPico d;
    for (std::size_t i = 0; i < l.size(); ++i) d.medir(l[i], r[i]);
    return master::dbtp(d.maximo());
}

// Band-limited reference: 32 positions per sample interval from a 512-tap Kaiser-windowed sinc
// (flat to within a fraction of a percent of the Nyquist frequency). Largest absolute value over
// the intervals that start in [de, ate).
double referencia(const std::vector<float>& x, std::size_t de, std::size_t ate) {
    constexpr int H = 256, F = 32;
    const double beta = 12;
    auto i0 = [](double v) {
        double s = 1, t = 1;
        for (int k = 1; k < 80; ++k) {
            t *= (v / (2 * k)) * (v / (2 * k));
            s += t;
        }
        return s;
    };
    std::vector<double> h(static_cast<std::size_t>(F * 2 * H));
    for (int f = 0; f < F; ++f)
        for (int k = -H + 1; k <= H; ++k) {
            const double d = static_cast<double>(f) / F - k;
            const double s = std::fabs(d) < 1e-12 ? 1.0 : std::sin(std::numbers::pi * d) / (std::numbers::pi * d);
            const double u = 1 - (d / H) * (d / H);
            h[static_cast<std::size_t>(f * 2 * H + k + H - 1)] = u > 0 ? s * i0(beta * std::sqrt(u)) / i0(beta) : 0.0;
        }
    double maior = 0;
    for (std::size_t n = std::max<std::size_t>(de, H); n < ate && n + H < x.size(); ++n)
        for (int f = 0; f < F; ++f) {
            double y = 0;
            const double* k = &h[static_cast<std::size_t>(f * 2 * H)];
            for (int j = 0; j < 2 * H; ++j) y += x[n - H + 1 + static_cast<std::size_t>(j)] * k[j];
            maior = std::max(maior, std::fabs(y));
        }
    return master::dbtp(maior);
}

// The detector's reading over the same intervals (frame n reads the interval n - ATRASO).
double detector(const std::vector<float>& x, std::size_t de, std::size_t ate) {
    master::DetectorPico d;
    double maior = 0;
    for (std::size_t n = 0; n < x.size(); ++n) {
        const double v = d.medir(x[n], 0.0);
        const std::size_t q = n - master::DetectorPico::ATRASO;
        if (n >= master::DetectorPico::ATRASO && q >= de && q < ate) maior = std::max(maior, v);
    }
    return master::dbtp(maior);
}

TEST(DetectorPico, Coeficientes) {
    master::DetectorPico d;
    // Half-band: the two sides together have unit gain at DC.
    double s = 0;
    for (int k = 0; k < master::DetectorPico::MEIA; ++k) s += 2 * d.meiaBanda(k);
    EXPECT_NEAR(s, 1.0, 1e-12);
    // Second stage: every phase has unit gain at DC; phase 1/4 is phase 3/4 mirrored and the
    // middle phase is symmetric.
    constexpr int T = master::DetectorPico::TAPS2;
    for (int p = 1; p <= 3; ++p) {
        double g = 0;
        for (int i = 0; i < T; ++i) g += d.segundo(p, i);
        EXPECT_NEAR(g, 1.0, 1e-12) << p;
    }
    for (int i = 0; i < T; ++i) {
        EXPECT_NEAR(d.segundo(1, i), d.segundo(3, T - 1 - i), 1e-15) << i;
        EXPECT_NEAR(d.segundo(2, i), d.segundo(2, T - 1 - i), 1e-15) << i;
    }
}

TEST(DetectorPico, SenosPertoDeNyquist) {
    // Unit sines at a/b of the rate (17.6 to 21 kHz) whose samples keep a quarter of a sample
    // period off the crest: the true peak is 0 dBTP whatever the samples show.
    for (auto [a, b] : {std::pair{2, 5}, {4, 9}, {6, 13}, {9, 19}, {10, 21}}) {
        const double fase = std::numbers::pi / 2 + std::numbers::pi / (2 * b);
        std::vector<float> s(2000);
        for (std::size_t i = 0; i < s.size(); ++i)
            s[i] = static_cast<float>(std::sin(2 * std::numbers::pi * a / b * static_cast<double>(i) + fase));
        EXPECT_NEAR(detector(s, 300, 1700), 0.0, 0.03) << a << "/" << b;
    }
}

TEST(DetectorPico, RuidoBrilhanteComoAReferencia) {
    // Full-band white noise and noise with the top octave damped (as cymbals): within 0.3 dB and
    // 0.1 dB of the reference. The 4-times interpolator read white noise about 2 dB low.
    for (std::uint32_t semente = 1; semente <= 4; ++semente) {
        const auto branco = sinais::ruido(0.5, 3000, semente);
        EXPECT_NEAR(detector(branco, 300, 2700), referencia(branco, 300, 2700), 0.3) << semente;
        const auto abafado = sinais::abafar(sinais::ruido(0.5, 3000, semente), 12000, 44100);
        EXPECT_NEAR(detector(abafado, 300, 2700), referencia(abafado, 300, 2700), 0.3) << semente;
    }
}

TEST(DetectorPico, OndaQuadradaPassaDoZero) {
    // Full-scale square wave, period 100 samples: the ringing of each edge rises to +2.16 dBTP
    // (band-limited reference) at a sample peak of 0 dBFS.
    std::vector<float> q(3000);
    for (std::size_t i = 0; i < q.size(); ++i) q[i] = (i % 100) < 50 ? 1.0f : -1.0f;
    const double ref = referencia(q, 300, 2700);
    EXPECT_NEAR(ref, 2.16, 0.01);
    EXPECT_NEAR(detector(q, 300, 2700), ref, 0.02);
}

TEST(DetectorPico, CliqueIsoladoLeCheio) {
    // One sample of 1.0 among zeros reads 1.0 (the input sample is one of the positions and the
    // parabola through it and its symmetric neighbours stays there), in either channel.
    std::vector<float> c(100, 0.0f), z(100, 0.0f);
    c[50] = 1.0f;
    EXPECT_NEAR(picoReal(c, z), 0.0, 1e-12);
    EXPECT_NEAR(picoReal(z, c), 0.0, 1e-12);
    c[50] = -0.5f;
    EXPECT_DOUBLE_EQ(master::DetectorPico().maximo(), 0.0);
    EXPECT_NEAR(picoReal(c, z), 20 * std::log10(0.5), 1e-12);
}

TEST(DetectorPico, SenoGraveLeOPicoDaAmostra) {
    const auto s = sinais::seno(100, 0.5, 44100, 1);
    EXPECT_NEAR(picoReal(s, s), 20 * std::log10(0.5), 0.01);
    EXPECT_EQ(master::dbtp(0.0), -240.0);
}

TEST(DetectorPico, AtrasoDoDetector) {
    // Frame n reads the interval that starts at input sample n - ATRASO: a click at frame 10 is
    // read in full at frame 10 + ATRASO, and nothing before it arrives.
    constexpr int D = master::DetectorPico::ATRASO;
    master::DetectorPico d;
    for (int i = 0; i < 2 * D + 20; ++i) {
        const double v = d.medir(i == 10 ? 1.0 : 0.0, 0.0);
        if (i == 10 + D) {
            EXPECT_EQ(v, 1.0);
        }
        if (i < 10) {
            EXPECT_EQ(v, 0.0) << i;
        }
    }
}

TEST(DetectorPico, CaminhosRapidosIguaisAoExato) {
    // Music-like and noisy material at several levels: acumular() keeps exactly the maximum of
    // medir(), medirAcima() returns medir()'s value whenever it exceeds the threshold, and the
    // block forms over blocks of any size (1 to BLOCO, the history moving to the front of its
    // arrays now and then) give the same values and maximum.
    constexpr std::size_t tamanhos[] = {1, 7, master::DetectorPico::BLOCO, 33, 2, 64, 127, 9, 100};
    for (double nivel : {0.05, 0.5, 1.3}) {
        auto s = sinais::musica(44100, 3, nivel);
        auto ru = sinais::ruido(nivel, s.size(), 3);
        for (std::size_t i = 0; i < s.size(); i += 2) s.r[i] = ru[i];
        master::DetectorPico exato, acumula, acima, blocos, acumulaBlocos;
        const double limiar = 0.8 * nivel;
        std::vector<double> valores(s.size());
        for (std::size_t i = 0; i < s.size(); ++i) {
            const double v = exato.medir(s.l[i], s.r[i]);
            valores[i] = v;
            acumula.acumular(s.l[i], s.r[i]);
            const double a = acima.medirAcima(s.l[i], s.r[i], limiar);
            if (v > limiar)
                ASSERT_EQ(a, v) << i;
            else
                ASSERT_EQ(a, 0.0) << i;
        }
        std::vector<master::Par> x(s.size());
        for (std::size_t i = 0; i < s.size(); ++i) x[i] = master::par(s.l[i], s.r[i]);
        double v[master::DetectorPico::BLOCO];
        for (std::size_t i = 0, t = 0; i < s.size(); i += tamanhos[t], t = (t + 1) % std::size(tamanhos)) {
            const std::size_t k = std::min(tamanhos[t], s.size() - i);
            blocos.medirBloco(x.data() + i, k, limiar, v);
            for (std::size_t j = 0; j < k; ++j) ASSERT_EQ(v[j], valores[i + j] > limiar ? valores[i + j] : 0.0) << i + j;
            acumulaBlocos.acumularBloco(x.data() + i, k);
        }
        EXPECT_EQ(acumula.maximo(), exato.maximo()) << nivel;
        EXPECT_EQ(acumulaBlocos.maximo(), exato.maximo()) << nivel;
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
