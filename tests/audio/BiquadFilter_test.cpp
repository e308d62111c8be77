// A biquad whose coefficients degenerate (a0 = 0) passes its input through instead of producing
// NaN, on the per-quantum path and on the per-frame path (a param with an audio input moves every
// frame as far as the filter knows).
#include <gtest/gtest.h>

#include <cmath>

#include "audio/audio.h"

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
