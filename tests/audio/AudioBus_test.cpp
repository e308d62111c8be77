// Channel up/down-mixing ("Channel Up-Mixing and Down-Mixing") on constant channels, so every
// output channel shows the weights of the input channels it received.
#include <gtest/gtest.h>

#include <vector>

#include "audio/AudioBus.h"

using namespace audio;

namespace {

struct Mistura {
    int de, para;
    ChannelInterpretation interp;
    std::vector<float> esperado;  // output channel c for input channel k holding k + 1
};

class Misturas : public ::testing::TestWithParam<Mistura> {};

// Builds names such as "6para2Alto_falantes"; each row differs in channel counts or
// interpretation, so every generated name is unique.
std::string nomeMistura(const ::testing::TestParamInfo<Mistura>& i) {
    return std::to_string(i.param.de) + "para" + std::to_string(i.param.para) +
           (i.param.interp == ChannelInterpretation::discrete ? "Discreto" : "Alto_falantes");
}

}  // namespace

// Every input channel c is held at c + 1 over the whole quantum, so each output sample is a
// weighted sum of those constants.
TEST_P(Misturas, WeightsFollowTheW3CTable) {
    const Mistura& m = GetParam();
    AudioBus src, dst;
    src.reserve(m.de);
    src.setChannels(m.de);
    for (int c = 0; c < m.de; ++c)
        for (int i = 0; i < kRenderQuantum; ++i) src.channel(c)[i] = static_cast<float>(c + 1);
    // The source is marked non-silent after filling, so the filled channels count as sound rather
    // than silence.
    src.setSilent(false);
    dst.reserve(m.para);
    dst.setChannels(m.para);
    dst.copyFrom(src, m.interp);
    ASSERT_FALSE(dst.silent());
    for (int c = 0; c < m.para; ++c) {
        EXPECT_NEAR(dst.channel(c)[0], m.esperado[static_cast<std::size_t>(c)], 1e-6) << "canal " << c;
        // Comparing the first and last samples checks that the weights are applied evenly across
        // the quantum.
        EXPECT_EQ(dst.channel(c)[0], dst.channel(c)[kRenderQuantum - 1]);
    }
}

constexpr float k = 0.70710678f;
INSTANTIATE_TEST_SUITE_P(
    Tabela, Misturas,
    ::testing::Values(
        Mistura{1, 2, ChannelInterpretation::speakers, {1, 1}},
        Mistura{1, 4, ChannelInterpretation::speakers, {1, 1, 0, 0}},
        Mistura{1, 6, ChannelInterpretation::speakers, {0, 0, 1, 0, 0, 0}},
        Mistura{2, 1, ChannelInterpretation::speakers, {1.5f}},
        Mistura{2, 4, ChannelInterpretation::speakers, {1, 2, 0, 0}},
        Mistura{4, 1, ChannelInterpretation::speakers, {2.5f}},
        Mistura{4, 2, ChannelInterpretation::speakers, {0.5f * (1 + 3), 0.5f * (2 + 4)}},
        Mistura{6, 1, ChannelInterpretation::speakers, {k * (1 + 2) + 3 + 0.5f * (5 + 6)}},
        Mistura{6, 2, ChannelInterpretation::speakers, {1 + k * (3 + 5), 2 + k * (3 + 6)}},
        Mistura{6, 4, ChannelInterpretation::speakers, {1 + k * 3, 2 + k * 3, 5, 6}},
        Mistura{4, 6, ChannelInterpretation::speakers, {1, 2, 0, 0, 3, 4}},
        // Layouts outside the table, and "discrete": by index, extra channels dropped or zero.
        Mistura{3, 2, ChannelInterpretation::speakers, {1, 2}},
        Mistura{1, 2, ChannelInterpretation::discrete, {1, 0}},
        Mistura{2, 1, ChannelInterpretation::discrete, {1}},
        Mistura{2, 5, ChannelInterpretation::discrete, {1, 2, 0, 0, 0}}),
    nomeMistura);

// Summing a zeroed bus into another zeroed bus must leave the destination flagged silent, not just
// filled with zero samples.
TEST(AudioBus, SilentSourceLeavesTheSumSilent) {
    AudioBus a, b;
    a.reserve(2);
    a.setChannels(2);
    a.zero();
    b.reserve(2);
    b.setChannels(2);
    b.zero();
    b.sumFrom(a, ChannelInterpretation::speakers);
    EXPECT_TRUE(b.silent());
}
