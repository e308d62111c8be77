// The oscillator's steady-frequency path (four frames at a time, the phase in fixed point over a
// table of 2048, 4096 or 16384 points, by rate) against its frame-by-frame path (taken when the
// frequency moves: here an audio input of zeros on the frequency param), at every table size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "audio/audio.h"

using namespace audio;

namespace {

std::vector<float> tocar(float taxa, OscillatorType tipo, float hz, bool porQuadro) {
    constexpr std::size_t kQuadros = 20000;
    OfflineAudioContext ctx(1, kQuadros, taxa);
    OscillatorOptions o;
    o.frequency = hz;
    if (tipo == OscillatorType::custom)
        o.periodicWave = ctx.createPeriodicWave({0.0f, 0.3f, 0.0f, 0.2f, 0.0f}, {0.0f, 1.0f, 0.5f, 0.0f, 0.25f});
    else
        o.type = tipo;
    auto* osc = ctx.createOscillator(o);
    osc->connect(ctx.destination());
    if (porQuadro) {
        auto* zero = ctx.createConstantSource({0.0f});
        zero->connect(osc->frequency());
        zero->start(0);
    }
    osc->start(0);
    auto b = ctx.startRendering();
    const float* y = b->getChannelData(0);
    return std::vector<float>(y, y + kQuadros);
}

}  // namespace

TEST(Oscilador, QuatroQuadrosIgualAoQuadroAQuadroEmTodaTabela) {
    struct Caso {
        float taxa;
        OscillatorType tipo;
        float hz;
    };
    const Caso casos[] = {
        {22050, OscillatorType::sawtooth, 440},   {44100, OscillatorType::square, 5000},
        {48000, OscillatorType::sawtooth, 440},   {48000, OscillatorType::custom, 0.37f},
        {96000, OscillatorType::triangle, 1234.5f}, {96000, OscillatorType::sine, 60},
        {192000, OscillatorType::sawtooth, 7000}, {192000, OscillatorType::custom, 2.5f},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(testing::Message() << c.taxa << " Hz, " << static_cast<int>(c.tipo) << ", " << c.hz);
        const std::vector<float> a = tocar(c.taxa, c.tipo, c.hz, false);
        const std::vector<float> b = tocar(c.taxa, c.tipo, c.hz, true);
        float pior = 0, pico = 0;
        for (std::size_t i = 0; i < a.size(); ++i) {
            pior = std::max(pior, std::fabs(a[i] - b[i]));
            pico = std::max(pico, std::fabs(b[i]));
        }
        EXPECT_GT(pico, 0.1f) << "the reference must sound";
        // Phase rounding alone: a wrong table point or wrap would be off by the wave's own size.
        EXPECT_LT(pior, 1e-5f);
    }
}
