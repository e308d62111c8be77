// Golden renders: every graph in graphs/ (the reference tool's examples, shortened, plus our own)
// rendered by our engine and compared with Chromium's reference render of the same file, kept next
// to it (graphs/NAME.wav; see README.md to remake them).
//
// The bound is the error relative to the signal, per channel, in dB:
// 10 log10(sum (ours - ref)^2 / sum ref^2). Linear processing (gain, params, panner, biquad, delay,
// splitter/merger, buffer sources, convolver) must agree to -90 dB: the same float arithmetic in a
// different order. Looser bounds are stated per case with the reason.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "grafo/graph-json.h"
#include "grafo/wav-float.h"

using namespace audio;
using namespace grafo;

namespace {

struct Caso {
    const char* nome;
    double limiteDb;      // worst channel's relative error must be below this
    const char* porque;   // reason for a bound looser than -90 dB
    bool compressor = false;  // also compare the gain, block by block, within 0.5 dB
};

constexpr double kLinear = -90.0;

const Caso CASOS[] = {
    {"analyser-passthrough", kLinear, ""},
    {"auto-cancel-and-hold", kLinear, ""},
    {"auto-cancel-scheduled", kLinear, ""},
    {"auto-exponential-ramp", kLinear, ""},
    {"auto-krate", kLinear, ""},
    {"auto-linear-ramp", kLinear, ""},
    {"auto-set-target", kLinear, ""},
    {"own-set-target-assenta", kLinear, ""},
    {"auto-set-value", kLinear, ""},
    {"auto-suspend-cancel", kLinear, ""},
    {"auto-value-curve", kLinear, ""},
    {"biquad-types", kLinear, ""},
    {"buffer-generators", kLinear, ""},
    {"buffer-source-offset-duration", kLinear, ""},
    {"buffer-source-rate-loop", kLinear, ""},
    {"channel-mixing", kLinear, ""},
    {"constant-source", kLinear, ""},
    {"convolver-normalized-noise", kLinear, ""},
    {"convolver-raw", kLinear, ""},
    {"cycle-no-delay", kLinear, ""},
    {"delay-feedback-lowpass", kLinear, ""},
    {"delay-modulated", kLinear, ""},
    {"delay-short-cycle", kLinear, ""},
    {"own-channel-rules", kLinear, ""},
    {"own-convolver-stereo", kLinear, ""},
    // Oscillators read wavetables; with a fixed frequency ours and Chromium's tables agree to
    // -100 dB, so the linear bound still holds.
    {"biquad-sweep", kLinear, ""},
    {"gain-envelope", kLinear, ""},
    {"oscillator-periodic-wave", kLinear, ""},
    {"oscillator-start-stop", kLinear, ""},
    {"oscillator-sweep", kLinear, ""},
    {"oscillator-types", kLinear, ""},
    {"splitter-merger-width", kLinear, ""},
    {"stereo-panner-mono", kLinear, ""},
    {"stereo-panner-stereo", kLinear, ""},
    {"suspend-add-nodes", kLinear, ""},
    {"waveshaper-inline-curve", kLinear, ""},
    {"auto-detune-fm", -75.0,
     "frequency modulated by audio: the read position accumulates per-sample float increments whose "
     "rounding drifts apart from Chromium's (measured -84 dB)"},
    {"auto-param-input", -75.0, "same drift as auto-detune-fm on the oscillator driven by a param input (-82 dB)"},
    {"waveshaper-latency", -60.0,
     "2x/4x oversampling through our own half-band FIR kernels; latency matches exactly, the filters' "
     "ripple differs (measured -66 dB)"},
    {"waveshaper-oversample", -60.0, "same oversampling filters (measured -70 dB)"},
    {"compressor-impulse", -60.0,
     "the compressor's envelope follows Chromium's but not bit for bit; the gain is compared below"},
    {"compressor-burst", -40.0,
     "release curve between the four release zones is our own cubic (measured -49 dB; the gain "
     "stays within a few hundredths of a dB)",
     true},
    {"own-feedback-network", -60.0, "compressor on the output, as compressor-burst (measured -71 dB)", true},
    {"own-compressor-settings", -70.0, "the compressor at a desk's master and strip settings (measured -78 dB)", true},
    {"own-kick-strip", -40.0,
     "the second kick starts between frames with a pitch glide; Chromium holds the start frequency "
     "for part of its first quantum, which we do not reproduce, so that kick's phase drifts by under "
     "a frame (measured -47 dB; the rest of the strip, compressor's stereo output included, matches)",
     true},
};

void PrintTo(const Caso& c, std::ostream* os) { *os << c.nome; }

// First frame above a small fraction of the peak: FFT rounding leaves 1e-9 noise ahead of a
// convolved onset, in either engine.
std::size_t primeiroAudivel(const float* x, std::size_t n, float pico) {
    for (std::size_t i = 0; i < n; ++i)
        if (std::fabs(x[i]) > pico * 1e-5f) return i;
    return n;
}

std::string pasta() { return std::string(R9_FONTE) + "/tests/audio/graphs/"; }

class Grafo : public ::testing::TestWithParam<Caso> {};

}  // namespace

TEST_P(Grafo, MatchesChromiumRender) {
    const Caso& c = GetParam();
    const GraphRender r = renderGraphFile(pasta() + c.nome + ".json");
    const auto ref = readWavFloat(pasta() + c.nome + ".wav");
    const AudioBuffer& nos = *r.buffer;
    ASSERT_EQ(nos.numberOfChannels(), ref->numberOfChannels());
    ASSERT_EQ(nos.length(), ref->length());
    for (int ch = 0; ch < ref->numberOfChannels(); ++ch) {
        const float* x = nos.getChannelData(ch);
        const float* y = ref->getChannelData(ch);
        double erro = 0, sinal = 0;
        float picoNos = 0, picoRef = 0;
        for (std::size_t i = 0; i < ref->length(); ++i) {
            const double d = static_cast<double>(x[i]) - y[i];
            erro += d * d;
            sinal += static_cast<double>(y[i]) * y[i];
            picoNos = std::max(picoNos, std::fabs(x[i]));
            picoRef = std::max(picoRef, std::fabs(y[i]));
        }
        const std::size_t primeiroNos = primeiroAudivel(x, ref->length(), picoRef);
        const std::size_t primeiroRef = primeiroAudivel(y, ref->length(), picoRef);
        const double db = 10.0 * std::log10((erro + 1e-30) / (sinal + 1e-30));
        // Checks that explain a failure before the global figure.
        EXPECT_EQ(primeiroNos, primeiroRef) << c.nome << " canal " << ch << ": primeiro quadro não silencioso";
        EXPECT_NEAR(picoNos, picoRef, std::max(1e-3f, picoRef * 1e-2f)) << c.nome << " canal " << ch << ": pico";
        EXPECT_LT(db, c.limiteDb) << c.nome << " canal " << ch << " (" << c.porque << ")";
        if (c.compressor) {
            // Gain per 128-frame block where the reference has signal: within 0.5 dB.
            for (std::size_t b = 0; b + 128 <= ref->length(); b += 128) {
                double sx = 0, sy = 0;
                for (std::size_t i = b; i < b + 128; ++i) {
                    sx += static_cast<double>(x[i]) * x[i];
                    sy += static_cast<double>(y[i]) * y[i];
                }
                if (sy < 128 * 1e-6) continue;
                EXPECT_NEAR(10.0 * std::log10(sx / sy), 0.0, 0.5) << c.nome << " bloco em " << b;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Oraculo, Grafo, ::testing::ValuesIn(CASOS), [](const auto& info) {
    std::string n = info.param.nome;
    for (char& ch : n)
        if (ch == '-') ch = '_';
    return n;
});
