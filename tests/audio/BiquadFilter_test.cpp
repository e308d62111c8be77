// A biquad whose coefficients degenerate (a0 = 0) passes its input through instead of producing
// NaN, on the per-quantum path and on the per-frame path (a param with an audio input moves every
// frame as far as the filter knows).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "audio/audio.h"
#include "../comum/prototipos.h"

using namespace audio;

namespace {

constexpr float kTaxa = 44100.0f;

// Allpass with Q = -0.5 at a quarter of the rate: alpha = sin(pi/2) / (2Q) = -1, so a0 = 1 + alpha = 0.
std::vector<float> tocar(bool porQuadro) {
    OfflineAudioContext ctx(1, 4 * kRenderQuantum, kTaxa);
    BiquadFilterOptions fo;
    fo.type = BiquadFilterType::allpass;
    fo.Q = -0.5f;
    fo.frequency = porQuadro ? 0.0f : kTaxa / 4;
    auto* f = ctx.createBiquadFilter(fo);
    if (porQuadro) {
        auto* freq = ctx.createConstantSource({kTaxa / 4});
        freq->connect(f->frequency());
        freq->start(0);
    }
    auto* x = ctx.createConstantSource({0.5f});
    x->connect(*f).connect(ctx.destination());
    x->start(0);
    auto b = ctx.startRendering();
    return std::vector<float>(b->getChannelData(0), b->getChannelData(0) + b->length());
}

}  // namespace

TEST(BiquadFilter, DegenerateCoefficientsPassTheInputThrough) {
    for (bool porQuadro : {false, true}) {
        SCOPED_TRACE(porQuadro ? "por quadro" : "por quantum");
        const std::vector<float> y = tocar(porQuadro);
        for (std::size_t i = 0; i < y.size(); ++i) ASSERT_EQ(y[i], 0.5f) << "quadro " << i;
    }
}

// The filter against the frame-by-frame recursion in double, over several quanta (the state
// crosses each boundary) and from a start in the middle of one: held still on one channel and on
// two (filtered side by side), and with its cutoff driven by an audio-rate signal (coefficients
// per frame). The cases include strong resonances and cutoffs so low that a1 is close to -2, where
// a recursion that amplified its rounding errors by |a1| per frame would be off by orders of
// magnitude within a quantum.
TEST(BiquadFilter, MatchesTheFrameByFrameRecursion) {
    struct Caso {
        BiquadFilterType tipo;
        float frequencia, q, ganho;
        bool varre;  // the cutoff sweeps between frequencia and 40 times it, frame by frame
    };
    const Caso casos[] = {
        {BiquadFilterType::lowpass, 30.0f, 20.0f, 0.0f, false},     {BiquadFilterType::lowpass, 3000.0f, 1.0f, 0.0f, false},
        {BiquadFilterType::highpass, 40.0f, 12.0f, 0.0f, false},    {BiquadFilterType::bandpass, 1000.0f, 30.0f, 0.0f, false},
        {BiquadFilterType::peaking, 5000.0f, 5.0f, 12.0f, false},   {BiquadFilterType::notch, kTaxa / 4, 1.0f, 0.0f, false},
        {BiquadFilterType::lowshelf, 200.0f, 1.0f, -18.0f, false},  {BiquadFilterType::allpass, 20000.0f, 0.7f, 0.0f, false},
        {BiquadFilterType::lowpass, 25.0f, 20.0f, 0.0f, true},      {BiquadFilterType::highpass, 50.0f, 12.0f, 0.0f, true},
        {BiquadFilterType::bandpass, 100.0f, 30.0f, 0.0f, true},    {BiquadFilterType::peaking, 200.0f, 3.0f, 12.0f, true},
    };
    constexpr int kQuanta = 6;
    constexpr std::size_t kInicio = 37;  // frames of silence before the input starts
    const std::size_t n = kQuanta * kRenderQuantum;
    // A step plus noise, a different one on each channel.
    std::vector<float> x[2];
    std::uint32_t semente = 12345;
    for (int c = 0; c < 2; ++c) {
        x[c].assign(n, 0.0f);
        for (std::size_t i = kInicio; i < n; ++i) {
            semente = semente * 1664525u + 1013904223u;
            x[c][i] = (c == 0 ? 0.5f : -0.25f) + static_cast<float>(semente >> 8) / 16777216.0f - 0.5f;
        }
    }
    for (const Caso& caso : casos) {
        // The cutoff of each frame: up and down twice over the render, exponentially.
        std::vector<float> f(n, caso.frequencia);
        if (caso.varre)
            for (std::size_t i = 0; i < n; ++i)
                f[i] = caso.frequencia *
                       static_cast<float>(std::pow(40.0, 0.5 - 0.5 * std::cos(4 * kPi * static_cast<double>(i) / n)));
        for (int canais : {1, 2}) {
            if (caso.varre && canais == 2) continue;
            SCOPED_TRACE(static_cast<int>(caso.tipo));
            SCOPED_TRACE(caso.frequencia);
            SCOPED_TRACE(canais);
            OfflineAudioContext ctx(canais, n, kTaxa);
            auto buf = ctx.createBuffer(canais, n, kTaxa);
            for (int c = 0; c < canais; ++c) std::copy(x[c].begin(), x[c].end(), buf->getChannelData(c));
            auto* s = ctx.createBufferSource();
            s->setBuffer(buf);
            BiquadFilterOptions fo;
            fo.type = caso.tipo;
            fo.frequency = caso.varre ? 0.0f : caso.frequencia;
            fo.Q = caso.q;
            fo.gain = caso.ganho;
            auto* filtro = ctx.createBiquadFilter(fo);
            s->connect(*filtro).connect(ctx.destination());
            s->start(0);
            if (caso.varre) {
                auto fb = ctx.createBuffer(1, n, kTaxa);
                std::copy(f.begin(), f.end(), fb->getChannelData(0));
                auto* corte = ctx.createBufferSource();
                corte->setBuffer(fb);
                corte->connect(filtro->frequency());
                corte->start(0);
            }
            auto b = ctx.startRendering();

            for (int c = 0; c < canais; ++c) {
                const float* y = b->getChannelData(c);
                const std::vector<float>& xc = x[c];
                double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
                std::vector<double> ref(n);
                double pico = 0;
                for (std::size_t i = 0; i < n; ++i) {
                    const BiquadCoefficients k = biquadCoefficients(caso.tipo, kTaxa, f[i], caso.q, caso.ganho);
                    const double yn = k.b0 * xc[i] + k.b1 * x1 + k.b2 * x2 - k.a1 * y1 - k.a2 * y2;
                    x2 = x1;
                    x1 = xc[i];
                    y2 = y1;
                    y1 = yn;
                    ref[i] = yn;
                    pico = std::max(pico, std::fabs(yn));
                }
                ASSERT_GT(pico, 0.01);
                for (std::size_t i = 0; i < n; ++i)
                    ASSERT_NEAR(y[i], ref[i], 1e-6 * pico) << "canal " << c << ", quadro " << i;
            }
        }
    }
}

namespace {

// Steady-state gain in dB of the node for a sine at `hz`, measured by one DFT bin over whole
// periods after the filter has settled.
double ganhoMedido(BiquadFilterType tipo, float f0, float q, float ganho, double hz) {
    const std::size_t n = 16384, inicio = 8192;
    OfflineAudioContext ctx(1, n, kTaxa);
    auto buf = ctx.createBuffer(1, n, kTaxa);
    for (std::size_t i = 0; i < n; ++i) buf->getChannelData(0)[i] = static_cast<float>(0.5 * std::sin(2 * kPi * hz * i / kTaxa));
    auto* s = ctx.createBufferSource();
    s->setBuffer(buf);
    BiquadFilterOptions fo;
    fo.type = tipo;
    fo.frequency = f0;
    fo.Q = q;
    fo.gain = ganho;
    s->connect(*ctx.createBiquadFilter(fo)).connect(ctx.destination());
    s->start(0);
    auto b = ctx.startRendering();
    // A whole number of periods from `inicio` on.
    const std::size_t periodos = static_cast<std::size_t>(std::floor((n - inicio) * hz / kTaxa));
    const std::size_t fim = inicio + static_cast<std::size_t>(std::floor(periodos * kTaxa / hz));
    double re = 0, im = 0;
    for (std::size_t i = inicio; i < fim; ++i) {
        re += b->getChannelData(0)[i] * std::cos(2 * kPi * hz * i / kTaxa);
        im += b->getChannelData(0)[i] * std::sin(2 * kPi * hz * i / kTaxa);
    }
    return 20 * std::log10(2 * std::hypot(re, im) / static_cast<double>(fim - inicio) / 0.5);
}

}  // namespace

// The response the node gives, against the analogue prototypes of each type computed here (not
// from the coefficient design under test). The API's Q is in dB for lowpass and highpass, a plain
// quality for bandpass, notch, allpass and peaking, and unused by the shelves (slope 1).
TEST(BiquadFilter, RespostaComoOPrototipoAnalogico) {
    struct Caso {
        BiquadFilterType tipo;
        const char* prototipo;
        float f0, q, ganho;
        double qPrototipo;
    };
    const Caso casos[] = {
        {BiquadFilterType::lowpass, "lowpass", 1000, 0, 0, 1.0},
        {BiquadFilterType::lowpass, "lowpass", 5000, 12, 0, std::pow(10.0, 12 / 20.0)},
        {BiquadFilterType::highpass, "highpass", 200, 6, 0, std::pow(10.0, 6 / 20.0)},
        {BiquadFilterType::bandpass, "bandpass", 2000, 4, 0, 4},
        {BiquadFilterType::notch, "notch", 3000, 2, 0, 2},
        {BiquadFilterType::allpass, "allpass", 800, 0.7f, 0, 0.7},
        {BiquadFilterType::peaking, "peaking", 1500, 1.5f, -9, 1.5},
        {BiquadFilterType::lowshelf, "lowshelf", 300, 1, 10, 1 / std::sqrt(2.0)},
        {BiquadFilterType::highshelf, "highshelf", 6000, 1, -6, 1 / std::sqrt(2.0)},
    };
    for (const Caso& k : casos) {
        for (double razao : {0.25, 0.7, 1.0, 1.4, 3.0}) {
            const double hz = k.f0 * razao;
            SCOPED_TRACE(::testing::Message() << k.prototipo << " at " << k.f0 << " Hz, measured at " << hz << " Hz");
            const double esperado = prototipos::ganhoDb(k.prototipo, k.ganho, k.qPrototipo, hz, k.f0, kTaxa);
            if (esperado < -60) continue;  // a notch's centre: nothing left to measure
            EXPECT_NEAR(ganhoMedido(k.tipo, k.f0, k.q, k.ganho, hz), esperado, 0.02);
        }
    }
}
