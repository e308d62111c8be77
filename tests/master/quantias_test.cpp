// What each stage of the mastering chain does to a known signal, measured at the chain's output:
// the tone EQ against the analogue prototypes, the band compressors against the static curve, the
// saturation against its curve. The loudness search reaches its target whatever these do, so
// only measuring them shows that the amounts chosen are the amounts applied.
#include "master/Corrente.h"

#include <gtest/gtest.h>

#include "../comum/prototipos.h"
#include "sinais.h"

#include <cmath>

namespace {

constexpr double FS = 44100;

master::Ajustes neutro() {
    master::Ajustes a;
    a.forca = 0;
    a.saturacao = 0;
    a.graveMono = false;
    return a;
}

// Runs the stereo signal through the chain; returns the output (delayed by the chain's latency).
sinais::Estereo passar(const master::Ajustes& a, const sinais::Estereo& in) {
    master::Corrente c;
    c.ajustes = a;
    c.preparar(FS);
    sinais::Estereo out{std::vector<float>(in.size()), std::vector<float>(in.size())};
    for (std::size_t i = 0; i < in.size(); ++i) {
        double l = in.l[i], r = in.r[i];
        c.processar(l, r);
        out.l[i] = static_cast<float>(l);
        out.r[i] = static_cast<float>(r);
    }
    return out;
}

double picoDb(const std::vector<float>& x, double de = 0.5) {
    double p = 0;
    for (std::size_t i = static_cast<std::size_t>(de * x.size()); i < x.size(); ++i)
        p = std::max(p, static_cast<double>(std::fabs(x[i])));
    return 20 * std::log10(p);
}

sinais::Estereo mono(double hz, double pico, double seg = 1) {
    return {sinais::seno(hz, pico, FS, seg), sinais::seno(hz, pico, FS, seg)};
}

TEST(Quantias, TomMoveCadaFaixaOQuantoPede) {
    struct Caso {
        double master::Ajustes::*campo;
        double ganho, hz;
        const char* prototipo;
        double f0, q;
    };
    const double S = prototipos::Q_PRATELEIRA;
    for (const Caso k : {Caso{&master::Ajustes::graveDb, 6, 50, "lowshelf", 90, S},
                         Caso{&master::Ajustes::graveDb, -4, 30, "lowshelf", 90, S},
                         Caso{&master::Ajustes::graveDb, 3, 400, "lowshelf", 90, S},
                         Caso{&master::Ajustes::medioDb, 5, 350, "peaking", 350, 0.9},
                         Caso{&master::Ajustes::medioDb, -8, 700, "peaking", 350, 0.9},
                         Caso{&master::Ajustes::agudoDb, 6, 16000, "highshelf", 9000, S},
                         Caso{&master::Ajustes::agudoDb, -3, 5000, "highshelf", 9000, S}}) {
        SCOPED_TRACE(::testing::Message() << k.prototipo << " " << k.ganho << " dB at " << k.hz << " Hz");
        master::Ajustes a = neutro();
        a.*k.campo = k.ganho;
        // -12 dBFS in, far under the ceiling: the neutral chain passes it unchanged.
        const double medido = picoDb(passar(a, mono(k.hz, 0.25)).l) - 20 * std::log10(0.25);
        EXPECT_NEAR(medido, prototipos::ganhoDb(k.prototipo, k.ganho, k.q, k.hz, k.f0, FS), 0.02);
    }
}

TEST(Quantias, CompressorDaFaixaSegueACurvaEstatica) {
    // A steady level x dB over the threshold settles on the static curve: no change under the
    // knee, (1/r - 1) x over it, the quadratic (1/r - 1)(x + W/2)^2 / 2W inside it; make-up on top.
    struct Caso {
        double limiar, razao, joelho, x;
    };
    auto curva = [](const Caso& k) {
        const double W = k.joelho, c = 1 / k.razao - 1;
        if (k.x <= -W / 2) return 0.0;
        if (k.x >= W / 2) return c * k.x;
        return c * (k.x + W / 2) * (k.x + W / 2) / (2 * W);
    };
    for (const Caso k : {Caso{-15, 2.6, 6, 10}, Caso{-17, 2.4, 6, 10}, Caso{-19, 2.2, 6, -10}, Caso{-12, 4, 6, 0},
                         Caso{-12, 4, 6, 2}, Caso{-12, 4, 6, -2}, Caso{-20, 10, 0.5, 6}}) {
        SCOPED_TRACE(::testing::Message() << "threshold " << k.limiar << " ratio " << k.razao << " at +" << k.x);
        master::CompressorBanda c;
        c.configurar(k.limiar, k.razao, k.joelho, 5, 50, 0.7, FS);
        const double pico = std::pow(10.0, (k.limiar + k.x) / 20);
        double g = 1;
        for (int i = 0; i < FS; ++i) g = c.ganho(pico);
        EXPECT_NEAR(20 * std::log10(g), 0.7 + curva(k), 1e-6);
    }
    // The attack is a time constant: a step 12 dB over the threshold (ratio 4, 9 dB of reduction)
    // has gone 1 - 1/e of the way after `ataque` ms.
    master::CompressorBanda c;
    c.configurar(-20, 4, 6, 30, 160, 0, FS);
    const double pico = std::pow(10.0, -8.0 / 20);
    for (int i = 0; i < 0.03 * FS; ++i) c.ganho(pico);
    EXPECT_NEAR(c.envelope(), -9 * (1 - std::exp(-1.0)), 0.01);
}

TEST(Quantias, CadaFaixaComprimeSoOSeuTom) {
    // Full strength: thresholds -15, -17 and -19 dB, ratios 2.6, 2.4 and 2.2, make-up 0.8, 0.6 and
    // 0.5 dB. A tone 10 dB over its band's threshold, with left and right a quarter turn apart (the
    // stereo-linked peak then moves only between its level and 3 dB under), is reduced by between
    // (1 - 1/r) 9 and (1 - 1/r) 10 dB; a quiet tone in another band keeps its level plus make-up.
    struct Banda {
        double hz, limiar, razao, makeup;
    };
    const Banda bandas[] = {{50, -15, 2.6, 0.8}, {1000, -17, 2.4, 0.6}, {10000, -19, 2.2, 0.5}};
    for (int b = 0; b < 3; ++b) {
        const Banda& k = bandas[b];
        const Banda& outra = bandas[(b + 1) % 3];
        SCOPED_TRACE(k.hz);
        const double A = std::pow(10.0, (k.limiar + 10) / 20), quieto = 0.01;  // -40 dBFS
        sinais::Estereo x{sinais::seno(k.hz, A, FS, 1.5), sinais::seno(k.hz, A, FS, 1.5, M_PI / 2)};
        const auto y = sinais::seno(outra.hz, quieto, FS, 1.5);
        for (std::size_t i = 0; i < x.size(); ++i) {
            x.l[i] += y[i];
            x.r[i] += y[i];
        }
        master::Ajustes a = neutro();
        a.forca = 1;
        a.teto = 0;
        const auto saida = passar(a, x);
        // Each tone taken back out by a DFT bin over the last second (whole periods of both).
        auto nivel = [&](const std::vector<float>& s, double hz) {
            double re = 0, im = 0;
            const std::size_t i0 = s.size() - static_cast<std::size_t>(FS);
            for (std::size_t i = i0; i < s.size(); ++i) {
                re += s[i] * std::cos(2 * M_PI * hz * i / FS);
                im += s[i] * std::sin(2 * M_PI * hz * i / FS);
            }
            return 20 * std::log10(2 * std::hypot(re, im) / FS);
        };
        const double reducao = 20 * std::log10(A) + k.makeup - nivel(saida.l, k.hz);
        // Over a cycle the linked peak averages 0.9 dB under the top; with the attack faster than
        // the release the smoothed reduction is at least the one of that average level.
        EXPECT_GT(reducao, (1 - 1 / k.razao) * 9 - 0.2);
        EXPECT_LT(reducao, (1 - 1 / k.razao) * 10 + 0.1);
        EXPECT_NEAR(nivel(saida.l, outra.hz), 20 * std::log10(quieto) + outra.makeup, 0.1);
    }
}

TEST(Quantias, SaturacaoDobraComoACurva) {
    // With the limiter idle the output is the saturation curve (1 - m) x + (m / k) tanh(k x),
    // m = min(1.5 s, 1), k = 3 s + 1, applied to the pushed signal; the same chain with no
    // saturation gives that signal (delayed by the chain's latency, and through the band split's
    // all-pass). The 20 kHz low-pass after the saturation takes the curve's highest harmonics and
    // does not commute with it exactly: up to about 6e-5 of difference, against a bend of 6e-3 and more.
    for (double s : {0.15, 0.5, 1.0}) {
        for (double empurrao : {0.0, 4.0}) {
            SCOPED_TRACE(::testing::Message() << "saturation " << s << ", push " << empurrao);
            const auto x = mono(220, 0.3, 0.3);
            master::Ajustes a = neutro();
            a.teto = 0;
            a.empurraoDb = empurrao;
            const auto limpo = passar(a, x);
            a.saturacao = s;
            const auto sujo = passar(a, x);
            const double m = std::min(1.5 * s, 1.0), k = 3 * s + 1;
            double erro = 0, dobra = 0;
            for (std::size_t i = 0; i < x.size(); ++i) {
                const double v = limpo.l[i];
                const double esperado = (1 - m) * v + m / k * std::tanh(k * v);
                erro = std::max(erro, std::fabs(sujo.l[i] - esperado));
                dobra = std::max(dobra, std::fabs(v - esperado));
            }
            EXPECT_LT(erro, 1e-4);
            EXPECT_GT(dobra, 0.002);  // and the curve does bend these peaks, far beyond that
        }
    }
}

}  // namespace
