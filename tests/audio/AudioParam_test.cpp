// Automation timeline ("Computation of Value") rendered through a ConstantSourceNode, whose output
// is the param's value frame by frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <utility>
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

// Timeline cases: what the param's value is at chosen frames ("Computation of Value").
struct CasoLinha {
    const char* nome;
    std::function<void(AudioParam&)> prepara;
    std::vector<std::pair<std::size_t, float>> esperado;  // frame, value
    float inicial = 0.0f;
};

class Linhas : public ::testing::TestWithParam<CasoLinha> {};

TEST_P(Linhas, ValuesAtFrames) {
    const CasoLinha& c = GetParam();
    const auto v = curva(8192, c.prepara, c.inicial);
    for (const auto& [quadro, valor] : c.esperado) EXPECT_NEAR(v[quadro], valor, 2e-6) << c.nome << " quadro " << quadro;
}

const double Q = 1.0 / kRate;  // one frame in seconds

INSTANTIATE_TEST_SUITE_P(
    Casos, Linhas,
    ::testing::Values(
        // A ramp with no event before it starts at time 0 from the intrinsic value.
        CasoLinha{"RampaSemEventoAnterior", [](AudioParam& p) { p.linearRampToValueAtTime(0.0f, 4000 * Q); },
                  {{0, 1.0f}, {2000, 0.5f}, {4000, 0.0f}}, 1.0f},
        // Ramps chain: each starts where the previous event ends.
        CasoLinha{"RampasEncadeadas",
                  [](AudioParam& p) {
                      p.setValueAtTime(0.0f, 0);
                      p.linearRampToValueAtTime(1.0f, 1000 * Q);
                      p.linearRampToValueAtTime(-1.0f, 3000 * Q);
                  },
                  {{500, 0.5f}, {1000, 1.0f}, {2000, 0.0f}, {3000, -1.0f}, {5000, -1.0f}}},
        // Exponential ramps between values of the same sign, negative ones included.
        CasoLinha{"ExponencialNegativa",
                  [](AudioParam& p) {
                      p.setValueAtTime(-1.0f, 0);
                      p.exponentialRampToValueAtTime(-0.01f, 2000 * Q);
                  },
                  {{1000, -0.1f}, {2000, -0.01f}}},
        // setTarget approaches its target with e^(-t/tau); a time constant of 0 jumps.
        CasoLinha{"SetTarget",
                  [](AudioParam& p) {
                      p.setValueAtTime(0.0f, 0);
                      p.setTargetAtTime(1.0f, 1000 * Q, 441 * Q);
                  },
                  {{999, 0.0f}, {1000, 0.0f}, {1441, 1.0f - std::exp(-1.0f)}, {1882, 1.0f - std::exp(-2.0f)}}},
        CasoLinha{"SetTargetConstanteZero",
                  [](AudioParam& p) {
                      p.setValueAtTime(0.0f, 0);
                      p.setTargetAtTime(0.8f, 1000 * Q, 0);
                  },
                  {{999, 0.0f}, {1000, 0.8f}}},
        // A linear ramp after setTarget starts at the setTarget's first frame and value, so the
        // setTarget never shows.
        CasoLinha{"RampaDepoisDeSetTarget",
                  [](AudioParam& p) {
                      p.setValueAtTime(0.0f, 0);
                      p.setTargetAtTime(1.0f, 1000 * Q, 100 * Q);
                      p.linearRampToValueAtTime(0.5f, 3000 * Q);
                  },
                  {{1000, 0.0f}, {2000, 0.25f}, {3000, 0.5f}}},
        // Value curve: linear between points spread evenly over the duration, last value after.
        CasoLinha{"CurvaDeValores",
                  [](AudioParam& p) { p.setValueCurveAtTime(std::vector<float>{0.0f, 1.0f, 0.0f}, 1000 * Q, 2000 * Q); },
                  {{999, 0.0f}, {1500, 0.5f}, {2000, 1.0f}, {2500, 0.5f}, {3500, 0.0f}}},
        // cancelScheduledValues removes a ramp that ends after the cancel time, whole.
        CasoLinha{"CancelaRampaInteira",
                  [](AudioParam& p) {
                      p.setValueAtTime(0.2f, 0);
                      p.linearRampToValueAtTime(1.0f, 4000 * Q);
                      p.cancelScheduledValues(2000 * Q);
                  },
                  {{1000, 0.2f}, {3000, 0.2f}}},
        // cancelAndHoldAtTime inside a ramp holds what the ramp reached.
        CasoLinha{"CancelaESegura",
                  [](AudioParam& p) {
                      p.setValueAtTime(0.0f, 0);
                      p.linearRampToValueAtTime(1.0f, 4000 * Q);
                      p.cancelAndHoldAtTime(1000 * Q);
                  },
                  {{500, 0.125f}, {1000, 0.25f}, {6000, 0.25f}}},
        // Events at the same time apply in insertion order: the last one wins.
        CasoLinha{"MesmoTempo",
                  [](AudioParam& p) {
                      p.setValueAtTime(0.3f, 100 * Q);
                      p.setValueAtTime(0.6f, 100 * Q);
                  },
                  {{99, 0.0f}, {100, 0.6f}}}),
    [](const auto& i) { return std::string(i.param.nome); });

// setTarget settles as Chromium renders it: exponential until the first quantum that starts ten
// time constants in (0.1 s is frame 4410; the quantum starts at 4480), the target exactly from there.
TEST(AudioParam, SetTargetSettlesTenTimeConstantsIn) {
    for (float alvo : {0.5f, 0.0f}) {
        const auto v = curva(8192, [&](AudioParam& p) {
            p.setValueAtTime(1.0f, 0);
            p.setTargetAtTime(alvo, 0, 0.01);
        });
        EXPECT_NEAR(v[4479] - alvo, 0.5 * std::exp(-4479.0 / 441.0) * (alvo == 0.0f ? 2 : 1), 1e-7) << alvo;
        EXPECT_NE(v[4479], alvo);
        for (std::size_t i = 4480; i < v.size(); ++i) ASSERT_EQ(v[i], alvo) << alvo << " quadro " << i;
    }
}

TEST(AudioParam, BadArgumentsAreRefusedAsTheW3CInterfaceDoes) {
    OfflineAudioContext ctx(1, 128, kRate);
    auto* g = ctx.createGain();
    AudioParam& p = g->gain();
    EXPECT_THROW(p.setValueAtTime(std::nanf(""), 0), TypeError);
    EXPECT_THROW(p.setValueAtTime(1, -1), RangeError);
    EXPECT_THROW(p.linearRampToValueAtTime(1, std::numeric_limits<double>::infinity()), TypeError);
    EXPECT_THROW(p.exponentialRampToValueAtTime(0, 1), RangeError);
    EXPECT_THROW(p.setTargetAtTime(1, 0, -1), RangeError);
    EXPECT_THROW(p.setValueCurveAtTime(std::vector<float>{1}, 0, 1), InvalidStateError);
    EXPECT_THROW(p.setValueCurveAtTime(std::vector<float>{0, 1}, 0, 0), RangeError);
    EXPECT_THROW(p.setValue(std::numeric_limits<float>::infinity()), TypeError);
    // An event inside a value curve, and a curve over an event, are NotSupportedError.
    p.setValueCurveAtTime(std::vector<float>{0, 1}, 1.0, 1.0);
    EXPECT_THROW(p.setValueAtTime(0.5f, 1.5), NotSupportedError);
    EXPECT_THROW(p.setValueCurveAtTime(std::vector<float>{0, 1}, 0.5, 1.0), NotSupportedError);
    // Compressor params are k-rate and fixed.
    auto* c = ctx.createDynamicsCompressor();
    EXPECT_THROW(c->threshold().setAutomationRate(AutomationRate::aRate), InvalidStateError);
}

// A computed value that is NaN (here from an audio input carrying NaN) falls back to the default;
// values outside the nominal range are clamped.
TEST(AudioParam, NaNFallsBackToDefaultAndValuesAreClamped) {
    OfflineAudioContext ctx(2, 128, kRate);
    auto nan = ctx.createBuffer(1, 128, kRate);
    for (std::size_t i = 0; i < 128; ++i) nan->getChannelData(0)[i] = std::nanf("");
    AudioBufferSourceOptions bo;
    bo.buffer = nan;
    auto* src = ctx.createBufferSource(bo);
    auto* um = ctx.createConstantSource();
    auto* g = ctx.createGain({{}, 0.5f});
    auto* pan = ctx.createStereoPanner({{}, 5.0f});  // clamped to +1: all to the right
    src->connect(g->gain());
    um->connect(*g).connect(*pan).connect(ctx.destination());
    src->start(0);
    um->start(0);
    auto b = ctx.startRendering();
    EXPECT_FLOAT_EQ(b->getChannelData(1)[10], 1.0f) << "gain NaN -> default 1, panned right";
    EXPECT_NEAR(b->getChannelData(0)[10], 0.0f, 1e-7);
}

// Setting `value` while rendering is setValueAtTime(value, currentTime).
TEST(AudioParam, SettingValueWhileRenderingSchedulesAtCurrentTime) {
    OfflineAudioContext ctx(1, 1024, kRate);
    auto* c = ctx.createConstantSource({0.25f});
    c->connect(ctx.destination());
    c->start(0);
    ctx.suspend(256 * Q, [&] { c->offset().setValue(0.75f); });
    auto b = ctx.startRendering();
    EXPECT_EQ(b->getChannelData(0)[255], 0.25f);
    EXPECT_EQ(b->getChannelData(0)[256], 0.75f);
}

// A param whose timeline has settled keeps its last values without recomputing them; any change
// of the events must end that. Each change, made at a suspend point after the value settled, has
// to render as the same change scheduled before rendering.
TEST(AudioParam, ChangesAfterTheTimelineSettledTakeEffect) {
    const double t = 1024 * Q;  // the suspend point, well after the first events settled
    const std::pair<const char*, std::function<void(AudioParam&)>> casos[] = {
        {"setValueAtTime", [t](AudioParam& p) { p.setValueAtTime(0.5f, t + 100 * Q); }},
        {"linearRamp", [t](AudioParam& p) {
             p.setValueAtTime(0.25f, t);
             p.linearRampToValueAtTime(1.0f, t + 300 * Q);
         }},
        {"setTarget", [t](AudioParam& p) { p.setTargetAtTime(0.0f, t + 10 * Q, 0.001); }},
        {"cancelAndHold", [t](AudioParam& p) { p.cancelAndHoldAtTime(t); }},
        {"valueCurve", [t](AudioParam& p) { p.setValueCurveAtTime({0.1f, 0.9f, 0.3f}, t + 5 * Q, 0.005); }},
    };
    for (const auto& [nome, muda] : casos) {
        SCOPED_TRACE(nome);
        auto prepara = [](AudioParam& p) {
            p.setValueAtTime(0.75f, 0);
            p.setTargetAtTime(0.125f, 10 * Q, 0.0005);
        };
        const std::vector<float> antes = curva(2048, [&](AudioParam& p) {
            prepara(p);
            muda(p);
        });
        OfflineAudioContext ctx(1, 2048, kRate);
        auto* c = ctx.createConstantSource({0.0f});
        prepara(c->offset());
        c->connect(ctx.destination());
        c->start(0);
        ctx.suspend(t, [&] { muda(c->offset()); });
        auto b = ctx.startRendering();
        for (std::size_t i = 0; i < 2048; ++i) ASSERT_EQ(b->getChannelData(0)[i], antes[i]) << "quadro " << i;
    }
}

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

// A long-lived param (a sidechain duck) gets a beat's automation in the middle of the beat before,
// for a whole song, so the setTarget in force is the first kept event when events are added.
// Events that rendering has passed are dropped, so the timeline stays a handful of events long,
// and the output is what the full timeline gives: the kept event carries the start point that a
// following ramp or setTarget took from the dropped ones. The reference keeps every event (a param
// that never renders) and is read at frames away from event times, where both count the same
// events as reached.
TEST(AudioParam, PassedEventsAreDroppedWithoutChangingValues) {
    constexpr float taxa = 8000.0f;
    constexpr double batida = 0.0625;  // 500 frames
    constexpr int batidas = 1920;      // 2 minutes, 6720 events
    const std::size_t quadros = static_cast<std::size_t>(batidas * 500);
    auto agenda = [](AudioParam& p, int j) {
        const double b = j * batida;
        const float fundo = 0.2f + 0.05f * static_cast<float>(j % 5);
        p.setValueAtTime(1.0f, b);
        p.exponentialRampToValueAtTime(fundo, b + batida * 0.25);
        p.setTargetAtTime(1.0f, b + batida * 0.25, batida * (0.05 + 0.01 * (j % 3)));
        if (j % 2 == 0) p.linearRampToValueAtTime(0.8f + 0.01f * static_cast<float>(j % 4), b + batida * 0.9);
    };

    OfflineAudioContext ctx(1, quadros, taxa);
    auto* c = ctx.createConstantSource({0.5f});
    AudioParam& p = c->offset();
    c->connect(ctx.destination());
    c->start(0);
    agenda(p, 0);
    agenda(p, 1);
    std::size_t maximo = 0;
    for (int j = 2; j < batidas; ++j)
        ctx.suspend((j - 0.5) * batida, [&, j] {
            agenda(p, j);
            maximo = std::max(maximo, p.eventosGuardados());
        });
    auto b = ctx.startRendering();
    const float* saida = b->getChannelData(0);

    EXPECT_LE(maximo, 10u);
    EXPECT_LE(p.eventosGuardados(), 4u);

    OfflineAudioContext refCtx(1, 128, taxa);
    auto* r = refCtx.createConstantSource({0.5f});
    for (int j = 0; j < batidas; ++j) agenda(r->offset(), j);
    ASSERT_EQ(r->offset().eventosGuardados(), static_cast<std::size_t>(3 * batidas + batidas / 2));
    for (int j = 1; j < batidas; j += 37)
        // exponential ramp; setTarget or the linear ramp after it, before and after the insertion; held
        for (int dentro : {60, 200, 420, 470}) {
            const std::size_t k = static_cast<std::size_t>(j) * 500 + static_cast<std::size_t>(dentro);
            EXPECT_EQ(saida[k], static_cast<float>(r->offset().timelineValueAt(static_cast<double>(k) / taxa)))
                << "quadro " << k;
        }
}
