// Node lifetimes (release, recycling into pools, "ended"), the real-time driver with any buffer
// size, and rendering without allocation.
#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <new>
#include <random>
#include <vector>

#include "audio/audio.h"
#include "grafo/graph-json.h"

using namespace audio;
using namespace grafo;

// Counts global allocations while `contando` is set (this test binary only). The replacement pair
// is malloc/free underneath, which GCC cannot see through when it inlines them.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
namespace {
std::atomic<bool> contando{false};
std::atomic<long> alocacoes{0};
}  // namespace

void* operator new(std::size_t n) {
    if (contando.load(std::memory_order_relaxed)) alocacoes.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

constexpr float kRate = 44100.0f;

OscillatorOptions osc220() {
    OscillatorOptions o;
    o.frequency = 220.0f;
    return o;
}

void renderizar(BaseAudioContext& ctx, int quanta) {
    for (int i = 0; i < quanta; ++i) ctx.renderQuantum();
}

}  // namespace

TEST(Lifetime, ReleasedSourceGoesBackToItsPoolAfterEnded) {
    OfflineAudioContext ctx(1, 44100, kRate);
    ctx.reserve<OscillatorNode>(2);
    EXPECT_EQ(ctx.pooledNodeCount(), 2u);
    auto* o = ctx.createOscillator();
    auto* g = ctx.createGain({{}, 0.5f});
    o->connect(*g).connect(ctx.destination());
    int fim = 0;
    o->setOnEnded([&] { ++fim; });
    o->start(0);
    o->stop(0.01);
    o->release();
    g->release();
    EXPECT_EQ(ctx.liveNodeCount(), 3u);  // destination, oscillator, gain
    renderizar(ctx, 2);
    EXPECT_EQ(fim, 0);
    renderizar(ctx, 4);  // the stop at frame 441 falls in the fourth quantum
    EXPECT_EQ(fim, 1);
    renderizar(ctx, 2);  // the gain follows once it has no input
    EXPECT_EQ(fim, 1) << "ended is sent once";
    EXPECT_EQ(ctx.liveNodeCount(), 1u);
    EXPECT_EQ(ctx.pooledNodeCount(), 3u);
    // A recycled node comes back fresh: no events, default channel setup, not started.
    auto* o2 = ctx.createOscillator(osc220());
    EXPECT_EQ(o2, o);
    EXPECT_FALSE(o2->started());
    EXPECT_EQ(o2->frequency().value(), 220.0f);
    EXPECT_EQ(o2->numberOfOutputs(), 1);
}

// Released nodes are looked at every fourth quantum, so "at once" means within four quanta.
TEST(Lifetime, HeldNodesStayAndNeverStartedReleasedSourcesGoAtOnce) {
    OfflineAudioContext ctx(1, 44100, kRate);
    auto* mantido = ctx.createGain();
    mantido->connect(ctx.destination());
    auto* nunca = ctx.createConstantSource();
    nunca->connect(*mantido);
    nunca->release();
    renderizar(ctx, 4);
    EXPECT_EQ(ctx.liveNodeCount(), 2u);
    renderizar(ctx, 100);
    EXPECT_EQ(ctx.liveNodeCount(), 2u) << "a node not released is kept";
}

TEST(Lifetime, ReleasedDelayWaitsForItsTail) {
    OfflineAudioContext ctx(1, 44100, kRate);
    auto* c = ctx.createConstantSource();
    auto* d = ctx.createDelay({{}, 0.05, 0.04f});
    c->connect(*d).connect(ctx.destination());
    c->start(0);
    c->stop(128.0 / kRate);
    c->release();
    d->release();
    renderizar(ctx, 5);
    EXPECT_EQ(ctx.liveNodeCount(), 2u) << "the source went, the delay still sounds";
    renderizar(ctx, 20);
    EXPECT_EQ(ctx.liveNodeCount(), 1u);
}

// Recycling takes finished nodes out of the render order in place. Short notes feeding a feedback
// loop (delay -> gain -> delay) and a filter, released or kept, must render the same samples: the
// order left after each removal has to be the one a full rebuild would make.
TEST(Lifetime, RecyclingKeepsTheRenderOrder) {
    auto tocar = [](bool soltar) {
        OfflineAudioContext ctx(1, 128 * 200, kRate);
        auto* d = ctx.createDelay({{}, 0.1, 0.01f});
        auto* volta = ctx.createGain({{}, 0.6f});
        auto* filtro = ctx.createBiquadFilter();
        d->connect(*volta).connect(*d);
        d->connect(*filtro).connect(ctx.destination());
        for (int k = 0; k < 12; ++k) {
            auto* o = ctx.createOscillator(osc220());
            auto* g = ctx.createGain({{}, 0.1f * static_cast<float>(k + 1)});
            o->connect(*g).connect(k % 2 ? static_cast<AudioNode&>(*d) : static_cast<AudioNode&>(*filtro));
            const double t = k * 0.03;
            o->start(t);
            o->stop(t + 0.01 + 0.002 * k);
            if (soltar) {
                o->release();
                g->release();
            }
        }
        std::vector<float> saida;
        for (int q = 0; q < 200; ++q) {
            const float* y = ctx.renderQuantum().channel(0);
            saida.insert(saida.end(), y, y + kRenderQuantum);
        }
        return std::make_pair(ctx.liveNodeCount(), saida);
    };
    const auto [vivosSoltos, ultimoSoltos] = tocar(true);
    const auto [vivosMantidos, ultimoMantidos] = tocar(false);
    EXPECT_EQ(vivosSoltos, 4u) << "destination, delay, loop gain and filter stay";
    EXPECT_EQ(vivosMantidos, 28u);
    EXPECT_EQ(ultimoSoltos, ultimoMantidos);
}

// The recycling scan only asks released nodes that nothing feeds any more (or sources that
// ended); a node rejoins those when its last connection goes, whichever way it goes. Each case
// releases a gain that is still fed, removes what feeds it, and expects it back in the pool within
// a few quanta (with the source, when the source ended).
TEST(Lifetime, ReleasedNodeGoesWhenItsLastConnectionGoes) {
    enum class Via { fonteAcaba, desligarAudio, desligarParam, parametroDeFonteQueAcaba };
    for (Via via : {Via::fonteAcaba, Via::desligarAudio, Via::desligarParam, Via::parametroDeFonteQueAcaba}) {
        SCOPED_TRACE(static_cast<int>(via));
        OfflineAudioContext ctx(1, 44100, kRate);
        auto* fonte = ctx.createOscillator(osc220());
        auto* g = ctx.createGain();
        g->connect(ctx.destination());
        const bool peloParam = via == Via::desligarParam || via == Via::parametroDeFonteQueAcaba;
        if (peloParam)
            fonte->connect(g->gain());
        else
            fonte->connect(*g);
        fonte->start(0);
        if (via == Via::fonteAcaba || via == Via::parametroDeFonteQueAcaba) fonte->stop(3 * 128.0 / kRate);
        g->release();
        renderizar(ctx, 8);
        EXPECT_EQ(ctx.liveNodeCount(), 3u) << "still fed: the gain stays";
        const bool desligada = via == Via::desligarAudio || via == Via::desligarParam;
        if (desligada) fonte->disconnect();
        fonte->release();
        renderizar(ctx, 8);
        // A disconnected source that never stops keeps playing (into nothing) and stays.
        EXPECT_EQ(ctx.liveNodeCount(), desligada ? 2u : 1u);
        EXPECT_EQ(ctx.pooledNodeCount(), desligada ? 1u : 2u);
    }
}

// The real-time driver renders the same samples as the offline context whatever the device's
// buffer size (1 and 129 catch quantum-boundary faults).
class BlocosTempoReal : public ::testing::TestWithParam<int> {};

TEST_P(BlocosTempoReal, SameSamplesAsOffline) {
    const std::string g = std::string(R9_FONTE) + "/tests/audio/graphs/own-feedback-network.json";
    std::ifstream f(g);
    const nlohmann::json grafo = nlohmann::json::parse(f);
    const GraphRender ref = renderGraphJson(grafo);
    AudioContext rt(kRate, 1);
    buildGraphJson(rt, grafo);
    rt.resume();
    const std::size_t n = ref.buffer->length();
    std::vector<float> saida(n);
    std::mt19937 aleatorio(7);
    std::size_t feito = 0;
    while (feito < n) {
        int bloco = GetParam();
        if (bloco == 0) bloco = std::uniform_int_distribution<int>(1, 700)(aleatorio);
        bloco = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(bloco), n - feito));
        float* canais[1] = {saida.data() + feito};
        rt.render(canais, 1, bloco);
        feito += static_cast<std::size_t>(bloco);
    }
    const float* r = ref.buffer->getChannelData(0);
    for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(saida[i], r[i]) << "quadro " << i;
}

INSTANTIATE_TEST_SUITE_P(Tamanhos, BlocosTempoReal, ::testing::Values(1, 64, 128, 129, 512, 0),
                         [](const auto& i) { return i.param ? "Bloco" + std::to_string(i.param) : std::string("Aleatorio"); });

TEST(RealTime, SuspendedContextOutputsSilenceAndKeepsTheClock) {
    AudioContext rt(kRate, 2);
    auto* c = rt.createConstantSource();
    c->connect(rt.destination());
    c->start(0);
    std::vector<float> l(300, 1.0f), r(300, 1.0f);
    float* canais[2] = {l.data(), r.data()};
    rt.render(canais, 2, 300);
    EXPECT_EQ(l[0], 0.0f);
    EXPECT_EQ(rt.currentFrame(), 0);
    rt.resume();
    rt.render(canais, 2, 300);
    EXPECT_EQ(l[299], 1.0f);
    EXPECT_EQ(r[0], 1.0f);
    EXPECT_EQ(rt.currentFrame(), 384);  // three quanta rendered for 300 frames
}

// Once pools are filled and a first pass has sized every buffer, rendering (per-note nodes made
// and connected inside the quantum hook included) allocates nothing.
TEST(RealTime, RenderingDoesNotAllocate) {
    AudioContext rt(kRate, 2);
    rt.reserve<OscillatorNode>(64);
    rt.reserve<GainNode>(64);
    rt.reserve<BiquadFilterNode>(64);
    auto impulso = rt.createBuffer(2, 4000, kRate);
    for (int c = 0; c < 2; ++c)
        for (std::size_t i = 0; i < 4000; ++i) impulso->getChannelData(c)[i] = (i % 97 == 0) ? 0.1f : 0.0f;
    auto* canal = rt.createGain();
    auto* comp = rt.createDynamicsCompressor();
    auto* eco = rt.createDelay({{}, 0.5, 0.1f});
    auto* fb = rt.createGain({{}, 0.4f});
    auto* rev = rt.createConvolver({{}, impulso, false});
    auto* molde = rt.createWaveShaper({{}, {-0.8f, 0.0f, 0.8f}, OverSampleType::x2});
    auto* pan = rt.createStereoPanner({{}, 0.3f});
    canal->connect(*comp).connect(*molde).connect(*pan).connect(rt.destination());
    canal->connect(*eco).connect(*fb).connect(*eco);
    eco->connect(*rev).connect(rt.destination());
    int nota = 0;
    rt.setQuantumHook([&](BaseAudioContext& c) {
        if (c.currentFrame() % (128 * 8) != 0) return;
        const double t = c.currentTime();
        auto* o = c.createOscillator({{}, OscillatorType::sawtooth, 110.0f + 10.0f * static_cast<float>(nota++ % 12), 0.0f, nullptr});
        auto* f = c.createBiquadFilter({{}, BiquadFilterType::lowpass, 1.0f, 0.0f, 900.0f, 0.0f});
        auto* g = c.createGain({{}, 0.0f});
        g->gain().setValueAtTime(0.0f, t).linearRampToValueAtTime(0.5f, t + 0.005).exponentialRampToValueAtTime(0.001f, t + 0.05);
        f->frequency().setValueAtTime(3000.0f, t).exponentialRampToValueAtTime(200.0f, t + 0.05);
        o->connect(*f).connect(*g).connect(*canal);
        o->start(t);
        o->stop(t + 0.06);
        o->release();
        f->release();
        g->release();
    });
    rt.resume();
    std::vector<float> l(512), r(512);
    float* canais[2] = {l.data(), r.data()};
    for (int i = 0; i < 400; ++i) rt.render(canais, 2, 512);  // warm-up: buffers and lists reach size
    alocacoes = 0;
    contando = true;
    for (int i = 0; i < 400; ++i) rt.render(canais, 2, 512);
    contando = false;
    EXPECT_EQ(alocacoes.load(), 0);
    EXPECT_LT(rt.liveNodeCount(), 40u) << "finished notes go back to their pools";
}

// descartarInicio: the first frames are rendered (the graph runs through them) but left out of the
// result, which is the rest of a full render sample for sample, at any count of frames (a quantum
// boundary or not).
TEST(Offline, DescartarInicioDeixaORestoDoRender) {
    auto render = [](std::size_t descarte) {
        OfflineAudioContext ctx(2, 1000, kRate);
        auto* o = ctx.createOscillator(osc220());
        auto* p = ctx.createStereoPanner({{}, 0.3f});
        o->connect(*p).connect(ctx.destination());
        o->start(0.001);
        if (descarte) ctx.descartarInicio(descarte);
        return ctx.startRendering();
    };
    const auto todo = render(0);
    for (std::size_t d : {std::size_t{1}, std::size_t{128}, std::size_t{300}, std::size_t{999}}) {
        const auto resto = render(d);
        ASSERT_EQ(resto->length(), 1000 - d);
        for (int c = 0; c < 2; ++c)
            for (std::size_t i = 0; i < resto->length(); ++i)
                ASSERT_EQ(resto->getChannelData(c)[i], todo->getChannelData(c)[d + i]) << d << " " << c << " " << i;
    }
    OfflineAudioContext ctx(1, 256, kRate);
    EXPECT_THROW(ctx.descartarInicio(256), InvalidStateError);
    ctx.startRendering();
    EXPECT_THROW(ctx.descartarInicio(1), InvalidStateError);
}

// A chain far longer than the thread's stack could walk node by node renders: the order is built
// without recursion. Run on a thread with a 512 KiB stack, which a walk of one stack frame per node
// overflows long before 30 000 nodes.
TEST(Offline, CadeiaMuitoLongaRenderiza) {
    float ultimoValor = 0;
    auto render = [](void* r) -> void* {
        OfflineAudioContext ctx(1, 128, kRate);
        auto* s = ctx.createConstantSource({});
        AudioNode* ultimo = s;
        for (int i = 0; i < 30000; ++i) {
            auto* g = ctx.createGain({});
            ultimo->connect(*g);
            ultimo = g;
        }
        ultimo->connect(ctx.destination());
        s->start(0);
        *static_cast<float*>(r) = ctx.startRendering()->getChannelData(0)[127];
        return nullptr;
    };
    pthread_attr_t at;
    pthread_attr_init(&at);
    pthread_attr_setstacksize(&at, 512 * 1024);
    pthread_t fio;
    ASSERT_EQ(pthread_create(&fio, &at, render, &ultimoValor), 0);
    pthread_join(fio, nullptr);
    pthread_attr_destroy(&at);
    EXPECT_EQ(ultimoValor, 1.0f);
}

// Times meant to fall on consecutive quantum starts land on them, though 13·128/44100 comes back
// from the division as 13.000000000000002 quanta; a time truly inside a quantum still rounds up.
TEST(Offline, SuspensoesEmQuantaSeguidos) {
    OfflineAudioContext ctx(1, 44100, 44100);
    std::vector<std::int64_t> quadros;
    for (int q : {13, 14})
        EXPECT_NO_THROW(ctx.suspend(q * 128.0 / 44100, [&] { quadros.push_back(ctx.currentFrame()); }));
    ctx.suspend(15.5 * 128 / 44100, [&] { quadros.push_back(ctx.currentFrame()); });
    EXPECT_THROW(ctx.suspend(16.0 * 128 / 44100, [] {}), InvalidStateError);
    ctx.startRendering();
    EXPECT_EQ(quadros, (std::vector<std::int64_t>{13 * 128, 14 * 128, 16 * 128}));
}

// The non-throwing forms answer what the throwing ones throw, and a refused call changes nothing.
TEST(SemExcecao, RecusasComoAsExcecoes) {
    OfflineAudioContext ctx(1, 1280, kRate);
    auto* o = ctx.createOscillator();
    EXPECT_EQ(o->stop(std::nothrow, 0.1), Recusa::estado) << "stop before start";
    EXPECT_EQ(o->start(std::nothrow, -1.0), Recusa::foraDeFaixa);
    EXPECT_EQ(o->start(std::nothrow, std::nan("")), Recusa::naoFinito);
    EXPECT_FALSE(o->started());
    EXPECT_EQ(o->start(std::nothrow, 0.0), Recusa::nenhuma);
    EXPECT_EQ(o->start(std::nothrow, 0.0), Recusa::estado) << "started twice";
    auto* b = ctx.createBufferSource({ctx.createBuffer(1, 100, kRate)});
    EXPECT_EQ(b->start(std::nothrow, 0.0, -1.0), Recusa::foraDeFaixa) << "negative offset";
    EXPECT_EQ(b->start(std::nothrow, 0.0, 0.0, std::nan("")), Recusa::naoFinito);
    EXPECT_FALSE(b->started());

    AudioParam& p = ctx.createGain()->gain();
    const float curva[] = {0.0f, 1.0f, 0.5f};
    p.setValueCurveAtTime(curva, 3, 0.01, 0.01);
    struct Caso {
        const char* nome;
        Recusa esperada;
        Recusa (*chamar)(AudioParam&);
    };
    const Caso casos[] = {
        {"valor NaN", Recusa::naoFinito, [](AudioParam& q) { return q.setValueAtTime(std::nothrow, std::nanf(""), 0); }},
        {"tempo infinito", Recusa::naoFinito,
         [](AudioParam& q) { return q.linearRampToValueAtTime(std::nothrow, 1, HUGE_VAL); }},
        {"tempo negativo", Recusa::foraDeFaixa, [](AudioParam& q) { return q.setValueAtTime(std::nothrow, 1, -0.5); }},
        {"rampa exponencial a zero", Recusa::foraDeFaixa,
         [](AudioParam& q) { return q.exponentialRampToValueAtTime(std::nothrow, 0, 0.5); }},
        {"constante negativa", Recusa::foraDeFaixa,
         [](AudioParam& q) { return q.setTargetAtTime(std::nothrow, 1, 0.5, -1); }},
        {"dentro da curva", Recusa::naoSuportado, [](AudioParam& q) { return q.setValueAtTime(std::nothrow, 1, 0.015); }},
        {"cancelar em tempo negativo", Recusa::foraDeFaixa,
         [](AudioParam& q) { return q.cancelScheduledValues(std::nothrow, -1); }},
        {"segurar em NaN", Recusa::naoFinito, [](AudioParam& q) { return q.cancelAndHoldAtTime(std::nothrow, std::nan("")); }},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(c.chamar(p), c.esperada) << c.nome;
        EXPECT_EQ(p.eventosGuardados(), 1u) << c.nome << ": a refused call adds nothing";
    }
    EXPECT_EQ(p.setValueAtTime(std::nothrow, 1, 0.02), Recusa::nenhuma) << "at the curve's end";
    EXPECT_THROW(p.setValueAtTime(1, 0.015), NotSupportedError) << "the throwing form still throws";

    auto* g = ctx.createGain();
    OfflineAudioContext outro(1, 128, kRate);
    EXPECT_EQ(g->connect(std::nothrow, *outro.createGain()), Recusa::acesso);
    EXPECT_EQ(g->connect(std::nothrow, ctx.destination(), 1), Recusa::indice);
    EXPECT_EQ(g->connect(std::nothrow, ctx.destination()), Recusa::nenhuma);

    OscillatorOptions semOnda;
    semOnda.type = OscillatorType::custom;
    EXPECT_EQ(ctx.criar<OscillatorNode>(std::nothrow, semOnda), nullptr);
    GainOptions demais;
    demais.channelCount = 33;
    EXPECT_EQ(ctx.criar<GainNode>(std::nothrow, demais), nullptr);
    EXPECT_NE(ctx.criar<GainNode>(std::nothrow), nullptr) << "offline, a node comes from the heap";
}

// On a real-time context's rendering thread nothing grows: an empty pool or a full event list
// refuses the call (and nothing is allocated); outside the quantum the same calls grow.
TEST(SemExcecao, TempoRealRecusaEmVezDeCrescer) {
    AudioContext rt(kRate, 2);
    rt.reserve<OscillatorNode>(4);
    auto* g = rt.createGain();
    g->connect(rt.destination());
    int feitos = 0, negados = 0, aceitos = 0;
    Recusa ultima = Recusa::nenhuma;
    rt.setQuantumHook([&](BaseAudioContext& c) {
        if (c.currentFrame() != 128) return;
        for (int i = 0; i < 6; ++i) {
            if (auto* o = c.criar<OscillatorNode>(std::nothrow, osc220())) {
                ++feitos;
                o->release();
            } else {
                ++negados;
            }
        }
        for (int i = 0; i < 100; ++i) {
            ultima = g->gain().setValueAtTime(std::nothrow, 0.5f, 1.0 + i);
            if (ultima != Recusa::nenhuma) break;
            ++aceitos;
        }
    });
    rt.resume();
    std::vector<float> l(128), r(128);
    float* canais[2] = {l.data(), r.data()};
    rt.render(canais, 2, 128);
    alocacoes = 0;
    contando = true;
    rt.render(canais, 2, 128);
    contando = false;
    EXPECT_EQ(alocacoes.load(), 0);
    EXPECT_EQ(feitos, 4) << "the pool's four";
    EXPECT_EQ(negados, 2);
    EXPECT_EQ(ultima, Recusa::semEspaco);
    EXPECT_GE(aceitos, 8) << "the reserved room is used";
    EXPECT_EQ(g->gain().eventosGuardados(), static_cast<std::size_t>(aceitos));
    EXPECT_EQ(g->gain().setValueAtTime(std::nothrow, 0.5f, 500.0), Recusa::nenhuma) << "outside the quantum it grows";
}

// Thousands of sources ending in one quantum: the lists of ended and recyclable nodes were sized
// when the nodes were made, so that quantum allocates nothing (it used to grow them there, inside
// a noexcept function: out of memory aborted the process).
TEST(Offline, MuitasFontesTerminamNoMesmoQuantumSemAlocar) {
    OfflineAudioContext ctx(1, 128 * 8, kRate);
    constexpr int N = 5000;
    for (int i = 0; i < N; ++i) {
        auto* o = ctx.createOscillator(osc220());
        o->connect(ctx.destination());
        o->start(0);
        o->stop(300.0 / kRate);
        o->release();
    }
    ctx.renderQuantum();
    alocacoes = 0;
    contando = true;
    ctx.renderQuantum();
    ctx.renderQuantum();
    ctx.renderQuantum();
    contando = false;
    EXPECT_EQ(alocacoes.load(), 0);
}

// Events appended in time order take the short path; the timeline must be the one the same events
// give inserted in any order (equal times keep their insertion order either way).
TEST(SemExcecao, EventosEmOrdemOuNaoDaoOMesmoRender) {
    struct Ev {
        int tipo;
        float v;
        double t;
    };
    std::vector<Ev> evs;
    std::mt19937 gen(7);
    std::uniform_real_distribution<float> val(0.0f, 1.0f);
    for (int i = 0; i < 300; ++i) {
        const double t = (i / 3) * 0.002;  // three events at each time
        evs.push_back({i % 4, val(gen), t});
    }
    auto render = [&](const std::vector<Ev>& ordem) {
        OfflineAudioContext ctx(1, 128 * 200, kRate);
        auto* fonte = ctx.createConstantSource();
        auto* g = ctx.createGain();
        fonte->connect(*g).connect(ctx.destination());
        for (const Ev& e : ordem) {
            switch (e.tipo) {
                case 0: g->gain().setValueAtTime(e.v, e.t); break;
                case 1: g->gain().linearRampToValueAtTime(e.v, e.t); break;
                case 2: g->gain().exponentialRampToValueAtTime(e.v + 0.01f, e.t); break;
                default: g->gain().setTargetAtTime(e.v, e.t, 0.003); break;
            }
        }
        fonte->start(0);
        auto b = ctx.startRendering();
        return std::vector<float>(b->getChannelData(0), b->getChannelData(0) + b->length());
    };
    // Reversed by time, but events of one time stay in their order.
    std::vector<Ev> invertida;
    for (int k = static_cast<int>(evs.size()) / 3 - 1; k >= 0; --k)
        for (int j = 0; j < 3; ++j) invertida.push_back(evs[static_cast<std::size_t>(k * 3 + j)]);
    const auto a = render(evs);
    const auto b = render(invertida);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) ASSERT_EQ(a[i], b[i]) << "frame " << i;
}
