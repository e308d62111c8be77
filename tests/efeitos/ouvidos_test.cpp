// Effects heard: a known signal rendered through each effect's graph and measured at its output.
// Expected values come from the signal and the parameters (an analogue filter prototype, the
// echo's delay and feedback, the impulse's envelope), never from the effect's own code.
#include "efeitos/efeitos.h"

#include "audio/OfflineAudioContext.h"
#include "../comum/prototipos.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

constexpr float TAXA = 44100;
constexpr double PI = 3.14159265358979323846;

double db(double x) { return 20 * std::log10(x); }

// Renders `entrada` (mono, seconds given by its length) through a fresh effect of kind `tipo` with
// parameters `p` at `bpm`; returns the left channel.
std::vector<float> passar(const std::string& tipo, projeto::Json p, const std::vector<float>& entrada,
                          double bpm = 120, std::size_t extra = 0) {
    audio::OfflineAudioContext ctx(2, entrada.size() + extra, TAXA);
    projeto::Efeito ef;
    ef.id = "e1";
    ef.tipo = tipo;
    ef.p = std::move(p);
    // Built for its settings as the engine builds it (the reverb's response of its size included).
    auto e = efeitos::prepararEfeito(ctx, tipo, efeitos::parametros(ef), [] { return 0.25; });
    e->montar();
    e->ajustar(efeitos::parametros(ef), bpm, true);
    auto buf = ctx.createBuffer(1, entrada.size(), TAXA);
    std::copy(entrada.begin(), entrada.end(), buf->getChannelData(0));
    audio::AudioBufferSourceOptions so;
    so.buffer = buf;
    auto* src = ctx.createBufferSource(so);
    src->connect(e->ent());
    e->sai().connect(ctx.destination());
    src->start(0);
    auto r = ctx.startRendering();
    return std::vector<float>(r->getChannelData(0), r->getChannelData(0) + r->length());
}

std::vector<float> seno(double hz, double pico, double seg) {
    std::vector<float> x(static_cast<std::size_t>(seg * TAXA));
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = static_cast<float>(pico * std::sin(2 * PI * hz * i / TAXA));
    return x;
}

double rms(const std::vector<float>& x, double de, double ate) {
    double s = 0;
    const auto a = static_cast<std::size_t>(de * TAXA), b = static_cast<std::size_t>(ate * TAXA);
    for (std::size_t i = a; i < b; ++i) s += static_cast<double>(x[i]) * x[i];
    return std::sqrt(s / static_cast<double>(b - a));
}

TEST(EfeitosOuvidos, EqMoveCadaBandaOQuantoPede) {
    // The shelves have slope 1 (q = 1/sqrt 2); the middle band's q is 0.9. The bands are measured
    // against the same EQ left flat, so the high-pass at its 20 Hz default drops out.
    struct Caso {
        const char* param;
        double ganho, hz;
        const char* prototipo;
        double f0, q;
    };
    const double S = prototipos::Q_PRATELEIRA;
    for (const Caso k : {Caso{"grave", 6, 50, "lowshelf", 110, S}, Caso{"grave", -9, 200, "lowshelf", 110, S},
                         Caso{"medio", 6, 1000, "peaking", 1000, 0.9}, Caso{"medio", -12, 700, "peaking", 1000, 0.9},
                         Caso{"agudo", 6, 12000, "highshelf", 7000, S}, Caso{"agudo", 4, 3000, "highshelf", 7000, S}}) {
        SCOPED_TRACE(::testing::Message() << k.param << " " << k.ganho << " dB at " << k.hz << " Hz");
        const auto x = seno(k.hz, 0.1, 0.5);
        const double plano = rms(passar("eq", projeto::Json::object(), x), 0.25, 0.5);
        const double mexido = rms(passar("eq", {{k.param, k.ganho}}, x), 0.25, 0.5);
        EXPECT_NEAR(db(mexido / plano), prototipos::ganhoDb(k.prototipo, k.ganho, k.q, k.hz, k.f0, TAXA), 0.05);
    }
    // The mid band follows its frequency: +6 dB at 3 kHz when it is moved there, little at 1 kHz.
    const auto x = seno(3000, 0.1, 0.5);
    const double plano = rms(passar("eq", projeto::Json::object(), x), 0.25, 0.5);
    EXPECT_NEAR(db(rms(passar("eq", {{"medio", 6}, {"medioHz", 3000}}, x), 0.25, 0.5) / plano), 6.0, 0.05);
    // And the low cut at 200 Hz takes a 50 Hz tone down by the second-order slope (about 24 dB).
    const auto grave = seno(50, 0.1, 0.5);
    const double cortado = rms(passar("eq", {{"corte", 200}}, grave), 0.25, 0.5) / rms(grave, 0.25, 0.5);
    EXPECT_LT(db(cortado), -20);
    EXPECT_GT(db(cortado), -28);
}

TEST(EfeitosOuvidos, CompressorSegueLimiarERazao) {
    // Steady tones: 10 dB more in gives 10 dB more out under the threshold and 10/r dB more over
    // it (the knee is 4 dB wide; the levels stay 5 dB or more away from it). The make-up gain adds
    // its own dB to every level. At 5 kHz the detector sees a peak every few frames and holds the
    // tone's peak level (at lower pitches it sags between peaks, by more the more it reduces).
    auto nivel = [](double limiar, double razao, double ganho, double picoDb) {
        const auto y = passar("comp", {{"limiar", limiar}, {"razao", razao}, {"ganho", ganho}},
                              seno(5000, std::pow(10.0, picoDb / 20), 1.0));
        return db(rms(y, 0.6, 1.0));
    };
    // Under deep reduction the detector sags a little between the tone's peaks: the output then
    // rises a few tenths of a dB more than the curve says.
    struct Caso {
        double limiar, razao, de, ate, esperado, folga;
    };
    for (const Caso k : {Caso{-30, 4, -20, -10, 2.5, 0.25}, Caso{-30, 2, -20, -10, 5.0, 0.25},
                         Caso{-30, 10, -20, -5, 1.5, 0.4}, Caso{-12, 4, -40, -30, 10.0, 0.1},
                         Caso{-40, 1, -30, -20, 10.0, 0.1}}) {
        SCOPED_TRACE(::testing::Message() << "threshold " << k.limiar << ", ratio " << k.razao);
        EXPECT_NEAR(nivel(k.limiar, k.razao, 0, k.ate) - nivel(k.limiar, k.razao, 0, k.de), k.esperado, k.folga);
    }
    // The same tone with 6 dB more make-up gain is 6 dB louder.
    EXPECT_NEAR(nivel(-30, 4, 9, -10) - nivel(-30, 4, 3, -10), 6.0, 0.01);
}

TEST(EfeitosOuvidos, EcoRepeteNoTempoComAVolta) {
    // A short 200 Hz burst (well under the colour filter, which then barely touches it): echo n
    // arrives n delays later at mix x volta^(n-1) of the burst.
    struct Caso {
        const char* tempo;
        double bpm, casas, volta, mix;
    };
    for (const Caso k : {Caso{"1/4", 120, 4, 0.5, 0.5}, Caso{"3/16", 124, 3, 0.8, 1.0}, Caso{"1/8", 90, 2, 0.3, 0.25}}) {
        SCOPED_TRACE(::testing::Message() << k.tempo << " at " << k.bpm << " BPM");
        const double atraso = 60.0 / k.bpm / 4 * k.casas;
        std::vector<float> x = seno(200, 0.5, 0.02);
        for (std::size_t i = 0; i < x.size(); ++i) x[i] *= static_cast<float>(0.5 - 0.5 * std::cos(2 * PI * i / x.size()));
        x.resize(static_cast<std::size_t>((3.5 * atraso + 0.05) * TAXA), 0.0f);
        const auto y = passar("eco", {{"tempo", k.tempo}, {"volta", k.volta}, {"mix", k.mix}, {"cor", 12000}}, x, k.bpm);
        const double original = rms(y, 0, 0.02);
        EXPECT_NEAR(original, rms(x, 0, 0.02), 1e-4);  // the dry path is untouched
        for (int n = 1; n <= 3; ++n) {
            const double t = n * atraso;
            EXPECT_NEAR(rms(y, t, t + 0.02) / original, k.mix * std::pow(k.volta, n - 1), 0.02 * k.mix) << "echo " << n;
            // Between two echoes: silence.
            EXPECT_LT(rms(y, t - atraso / 2, t - atraso / 2 + 0.02), 1e-4) << "before echo " << n;
        }
    }
}

TEST(EfeitosOuvidos, CaudaDoReverbDuraOTamanho) {
    // One click into a reverb fully wet: with steady noise the impulse is (1 - i/n)^3, so the tail
    // falls 60 dB at 0.9 of the size and is over at the size.
    for (double tamanho : {0.5, 1.5}) {
        SCOPED_TRACE(tamanho);
        std::vector<float> x(static_cast<std::size_t>((tamanho + 0.3) * TAXA), 0.0f);
        x[0] = 1;
        const auto y = passar("reverb", {{"tamanho", tamanho}, {"mix", 1}, {"brilho", 16000}}, x);
        float pico = 0;
        for (std::size_t i = 10; i < y.size(); ++i) pico = std::max(pico, std::fabs(y[i]));
        std::size_t menos60 = 0;
        for (std::size_t i = 10; i < y.size(); ++i)
            if (std::fabs(y[i]) > pico * 1e-3) menos60 = i;
        EXPECT_NEAR(menos60 / TAXA, 0.9 * tamanho, 0.01 * tamanho);
        // Still sounding just before the size (-91 dB at 0.97 of it), nothing left after it.
        auto maior = [&](double de, double ate) {
            float m = 0;
            for (auto i = static_cast<std::size_t>(de * TAXA); i < static_cast<std::size_t>(ate * TAXA); ++i)
                m = std::max(m, std::fabs(y[i]));
            return m / pico;
        };
        EXPECT_GT(maior(0.95 * tamanho, 0.97 * tamanho), 1e-5);
        EXPECT_LT(maior(tamanho + 0.01, tamanho + 0.3), 1e-5);
    }
}

TEST(EfeitosOuvidos, LimitadorSegueACurvaEOTetoMoveASaida) {
    // A steady full-scale 5 kHz tone pushed by the input gain G: the compressor (threshold -1 dB,
    // ratio 20, hard knee) puts it at -1 + (G + 1)/20 dB, plus the make-up gain the audio API
    // defines, 0.6 of the curve's reduction at full scale (0.6 x 0.95 dB); the output gain adds
    // teto + 1. So the peaks land 0.6 dB (G = 0) to 1.5 dB (G = 18) above `teto`: a ceiling in
    // name only under heavy drive, as the effect's graph is specified.
    auto nivelRms = [](double teto, double ganho) {
        const auto y = passar("limite", {{"teto", teto}, {"ganho", ganho}}, seno(5000, 1.0, 0.5));
        return db(rms(y, 0.3, 0.5));
    };
    for (double teto : {-0.3, -3.0})
        for (double ganho : {0.0, 6.0, 18.0}) {
            SCOPED_TRACE(::testing::Message() << "teto " << teto << ", ganho " << ganho);
            const double picoEsperado = teto + (ganho + 1) / 20 + 0.6 * 0.95;
            // Within 0.4 dB: under heavy drive the detector sags between the peaks (see above).
            EXPECT_NEAR(nivelRms(teto, ganho), picoEsperado + db(std::sqrt(0.5)), 0.4);
        }
    // The ceiling moves the output by exactly its own dB.
    EXPECT_NEAR(nivelRms(-6, 6) - nivelRms(-0.3, 6), -5.7, 0.01);
}

}  // namespace
