// Automation timeline ("Computation of Value") rendered through a ConstantSourceNode, whose output
// is the param's value frame by frame.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "audio/audio.h"

using namespace audio;

namespace {

constexpr float kRate = 44100.0f;

// Renders `frames` frames of a started constant source whose offset param `prepara` schedules.
std::vector<float> curva(std::size_t frames, const std::function<void(AudioParam&)>& prepara,
                         float inicial = 0.0f) {
    OfflineAudioContext ctx(1, frames, kRate);
    auto* c = ctx.createConstantSource({inicial});
    prepara(c->offset());
    c->connect(ctx.destination());
    c->start(0);
    auto b = ctx.startRendering();
    return std::vector<float>(b->getChannelData(0), b->getChannelData(0) + frames);
}

}  // namespace

TEST(AudioParam, SetValueTakesEffectAtCeilOfTimeTimesRate) {
    // 0.0500113 s is frame 2205.498: the step shows from frame 2206.
    auto v = curva(4096, [](AudioParam& p) { p.setValueAtTime(1.0f, 0.0500113); });
    EXPECT_EQ(v[2205], 0.0f);
    EXPECT_EQ(v[2206], 1.0f);
}

TEST(AudioParam, LinearRampLandsOnTargetAtEndTime) {
    auto v = curva(8192, [](AudioParam& p) {
        p.setValueAtTime(0.0f, 0.0);
        p.linearRampToValueAtTime(1.0f, 4410.0 / kRate);
    });
    EXPECT_NEAR(v[2205], 0.5f, 1e-6);
    EXPECT_FLOAT_EQ(v[4410], 1.0f);
    EXPECT_FLOAT_EQ(v[8000], 1.0f);
}

TEST(AudioParam, ExponentialRampFromZeroHoldsThenJumps) {
    auto v = curva(8192, [](AudioParam& p) {
        p.setValueAtTime(0.0f, 0.0);
        p.exponentialRampToValueAtTime(1.0f, 4410.0 / kRate);
    });
    EXPECT_EQ(v[4409], 0.0f);
    EXPECT_EQ(v[4410], 1.0f);
}
