// The mastering chain and its limiter: transparency, ceiling, the click, mono bass, settings.
#include "master/Corrente.h"

#include <gtest/gtest.h>

#include <numbers>

#include "master/analise.h"
#include "sinais.h"

namespace {

master::Ajustes neutro() {
    master::Ajustes a;
    a.forca = 0;
    a.saturacao = 0;
    a.graveMono = false;
    a.largura = 1.0;
    return a;
}

// Runs n + latency frames (silence after the input) and returns the output aligned to the input.
sinais::Estereo rodar(master::Corrente& c, const sinais::Estereo& in, double fs) {
    c.preparar(fs);
    const std::size_t lat = static_cast<std::size_t>(c.latencia());
    sinais::Estereo out{std::vector<float>(in.size()), std::vector<float>(in.size())};
    for (std::size_t i = 0; i < in.size() + lat; ++i) {
        double l = i < in.size() ? in.l[i] : 0.0, r = i < in.size() ? in.r[i] : 0.0;
        c.processar(l, r);
        if (i >= lat) {
            out.l[i - lat] = static_cast<float>(l);
            out.r[i - lat] = static_cast<float>(r);
        }
    }
    return out;
}

TEST(Corrente, LatenciaPorTaxa) {
    master::Corrente c;
    c.preparar(44100);
    EXPECT_EQ(c.latencia(), 221 + master::DetectorPico::ATRASO);
    c.preparar(48000);
    EXPECT_EQ(c.latencia(), 240 + master::DetectorPico::ATRASO);
}

TEST(Corrente, NeutraEhPassaTudoAtrasado) {
    // Neutral settings and a peak under the ceiling: a unit impulse keeps its energy below 20 kHz
    // (the bands sum to an allpass; the low-pass before the limiter takes the rest, about 9 % of a
    // flat spectrum), and a steady tone keeps its amplitude up to 16 kHz; 21 kHz is gone.
    master::Corrente c;
    c.ajustes = neutro();
    sinais::Estereo imp{std::vector<float>(44100, 0.0f), std::vector<float>(44100, 0.0f)};
    imp.l[100] = imp.r[100] = 0.5f;
    const auto out = rodar(c, imp, 44100);
    double e = 0;
    for (float x : out.l) e += double(x) * x;
    // Energy of the low-pass alone on the same impulse.
    master::Biquad corte[4];
    for (int k = 0; k < 4; ++k)
        corte[k].definir(master::passaBaixaQ(20000, 44100, 1 / (2 * std::cos((2 * k + 1) * std::numbers::pi / 16))));
    double eCorte = 0;
    for (int i = 0; i < 44100; ++i) {
        master::Par y = master::par(i == 0 ? 0.5 : 0.0);
        for (auto& b : corte) y = b.processar(y);
        eCorte += y[0] * y[0];
    }
    EXPECT_NEAR(eCorte, 0.25 * 0.91, 0.25 * 0.02);
    EXPECT_NEAR(e, eCorte, 1e-5);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(out.l[i], 0.0f);  // nothing before the impulse

    // Tones at -1.9 dBFS, close under the ceiling: with no saturation the clipper stays out too.
    for (double f : {50.0, 120.0, 1000.0, 4000.0, 12000.0, 16000.0}) {
        sinais::Estereo s{sinais::seno(f, 0.8, 44100, 1), sinais::seno(f, 0.8, 44100, 1)};
        const auto o = rodar(c, s, 44100);
        double pico = 0;
        for (std::size_t i = s.size() / 2; i < s.size(); ++i) pico = std::max(pico, double(std::fabs(o.l[i])));
        EXPECT_NEAR(pico, 0.8, 0.8 * 1e-3) << f;
    }
    sinais::Estereo alto{sinais::seno(21000, 0.5, 44100, 1), sinais::seno(21000, 0.5, 44100, 1)};
    const auto o = rodar(c, alto, 44100);
    for (std::size_t i = alto.size() / 2; i < alto.size(); ++i) ASSERT_LT(std::fabs(o.l[i]), 0.5 * 0.01) << i;
}

TEST(Corrente, ForcaForaDoIntervaloEhCortada) {
    const auto m = sinais::musica(44100, 2);
    auto saida = [&](double forca) {
        master::Corrente c;
        c.ajustes.forca = forca;
        c.ajustes.entradaDb = 6;
        return rodar(c, m, 44100).l;
    };
    EXPECT_EQ(saida(-1.0), saida(0.0));
    EXPECT_EQ(saida(2.0), saida(1.0));
    EXPECT_NE(saida(0.5), saida(0.0));
    master::Corrente c;
    c.ajustes.forca = 0.7;
    c.preparar(44100);
    EXPECT_NEAR(c.compressor(0).limiar(), -13.2, 1e-12);
    EXPECT_NEAR(c.compressor(1).razao(), 1.98, 1e-12);
    EXPECT_NEAR(c.compressor(2).ganhoDb(), 0.35, 1e-12);
}

TEST(Corrente, LimitadorNuncaPassaOTeto) {
    // Loud material pushed far into the limiter at several rates and ceilings: no output sample
    // passes the linear ceiling C, and the true peak stays under the dBTP ceiling.
    for (double fs : {44100.0, 48000.0}) {
        for (double teto : {-1.0, -0.3, -3.0}) {
            auto m = sinais::musica(fs, 3, 1.0, 11);
            const auto ru = sinais::ruido(1.0, m.size(), 5);
            for (std::size_t i = 0; i < m.size(); ++i) {
                if (i % 5000 == 17) m.l[i] = 1.0f;  // lone clicks
                if ((i / 3000) % 4 == 1) m.r[i] += ru[i];
            }
            master::Corrente c;
            c.ajustes.teto = teto;
            c.ajustes.empurraoDb = 14;
            const auto o = rodar(c, m, fs);
            const double C = std::pow(10.0, (teto - master::Limitador::MARGEM_DB) / 20.0);
            EXPECT_LE(std::max(sinais::picoAmostra(o.l), sinais::picoAmostra(o.r)), C * (1 + 1e-6));
            const auto a = master::analisarSinal(o.l.data(), o.r.data(), o.size(), fs);
            EXPECT_LE(a.picoReal, teto) << fs << " " << teto;
            EXPECT_LE(master::dbtp(c.detector().maximo()), teto);
        }
    }
}

TEST(Limitador, PicoNoTetoNaoEhReduzido) {
    // A lone click of exactly the linear ceiling: its detected value is the ceiling, q = 1.
    master::Limitador lim;
    lim.preparar(44100, -1.0);
    double l = 0, r = 0;
    lim.processar(l, r);
    const double C = lim.tetoLinear();
    EXPECT_NEAR(C, 0.8710, 1e-4);  // -1.2 dB
    lim.reset();
    double maior = 0;
    for (int i = 0; i < 2000; ++i) {
        l = i == 300 ? C : 0.0;
        r = 0;
        lim.processar(l, r);
        EXPECT_EQ(lim.ganho(), 1.0) << i;
        maior = std::max(maior, std::fabs(l));
    }
    EXPECT_EQ(maior, C);
}

TEST(Limitador, CliqueCheioMergulhaAntesESobeDepois) {
    const double fs = 44100;
    master::Limitador lim;
    lim.preparar(fs, -1.0);
    const int A = lim.antecipacao();
    const int clique = 1000;
    const int chegada = clique + A + master::DetectorPico::ATRASO;  // output frame of the click
    std::vector<double> ganho, saida;
    for (int i = 0; i < 40000; ++i) {
        double l = i == clique ? 1.0 : 0.0, r = 0;
        lim.processar(l, r);
        ganho.push_back(lim.ganho());
        saida.push_back(l);
    }
    const double C = lim.tetoLinear();
    // Untouched until about A frames before the click reaches the output (the interpolated phase
    // just before the click already exceeds C), then a ramp down to C/p.
    for (int i = 0; i < chegada - A - 1; ++i) ASSERT_EQ(ganho[i], 1.0) << i;
    EXPECT_LT(ganho[chegada - A], 1.0);
    for (int i = chegada - A - 1; i < chegada; ++i) EXPECT_LE(ganho[i + 1], ganho[i]) << i;
    EXPECT_NEAR(ganho[chegada], C, 1e-9);
    EXPECT_NEAR(saida[chegada], C, 1e-9);
    // Then it recovers: the 80 ms release followed by the average.
    EXPECT_LT(ganho[chegada + A + 10], 1.0);
    EXPECT_GT(ganho[chegada + A + 10], C);
    EXPECT_GT(ganho[chegada + static_cast<int>(0.5 * fs)], 0.99);
}

TEST(Corrente, GraveMonoSomeComGraveEmOposicao) {
    const double fs = 44100;
    sinais::Estereo s{sinais::seno(50, 0.3, fs, 2), sinais::seno(50, 0.3, fs, 2)};
    for (auto& x : s.r) x = -x;
    master::Corrente c;
    c.ajustes = neutro();
    c.ajustes.graveMono = true;
    const auto o = rodar(c, s, fs);
    double e = 0;
    for (std::size_t i = s.size() / 2; i < s.size(); ++i) e += double(o.l[i]) * o.l[i];
    EXPECT_LT(10 * std::log10(e / (s.size() / 2) / (0.3 * 0.3 / 2)), -30.0);
    // The two channels are the same below the mono crossover.
    c.ajustes.graveMono = false;
    const auto aberto = rodar(c, s, fs);
    EXPECT_NEAR(sinais::picoAmostra(aberto.l, 44100), 0.3, 0.01);
}

TEST(Corrente, LarguraAbreSoMedioEAgudo) {
    const double fs = 44100;
    // 1 kHz only on the left: width 1.05 puts a little of it on the right with opposite sign.
    sinais::Estereo s{sinais::seno(1000, 0.3, fs, 1), std::vector<float>(44100, 0.0f)};
    master::Corrente c;
    c.ajustes = neutro();
    c.ajustes.largura = 1.05;
    const auto o = rodar(c, s, fs);
    EXPECT_NEAR(sinais::picoAmostra(o.r, 22050), 0.3 * 0.025, 0.3 * 0.002);
    EXPECT_NEAR(sinais::picoAmostra(o.l, 22050), 0.3 * 1.025, 0.3 * 0.002);
}

TEST(Corrente, SilencioLongoFicaZerado) {
    // After a loud burst and a long silence every state has been flushed: the output is exact 0.
    const double fs = 44100;
    auto m = sinais::musica(fs, 1);
    m.l.resize(fs * 30, 0.0f);
    m.r.resize(fs * 30, 0.0f);
    master::Corrente c;
    c.ajustes.entradaDb = 6;
    const auto o = rodar(c, m, fs);
    for (std::size_t i = o.size() - 44100; i < o.size(); ++i) ASSERT_EQ(o.l[i], 0.0f);
}

}  // namespace
