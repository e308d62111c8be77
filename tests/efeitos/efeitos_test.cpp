// Effect graphs: parameter mapping, rebuild rules and the signal paths that are easy to derive.
#include "efeitos/efeitos.h"

#include "audio/OfflineAudioContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

using efeitos::Parametros;
using efeitos::Tipo;

constexpr float TAXA = 44100;

double ruidoFixo() { return 0.25; }

projeto::Efeito efeito(const std::string& tipo, projeto::Json p = projeto::Json::object()) {
    projeto::Efeito e;
    e.id = "e1";
    e.tipo = tipo;
    e.p = std::move(p);
    return e;
}

// Finds the first param named `nome` among the nodes reachable from the effect's input.
audio::AudioParam* acharParam(audio::AudioNode& raiz, const std::string& tipoNo, const std::string& nome) {
    std::vector<audio::AudioNode*> fila{&raiz}, vistos;
    while (!fila.empty()) {
        audio::AudioNode* n = fila.back();
        fila.pop_back();
        if (std::find(vistos.begin(), vistos.end(), n) != vistos.end()) continue;
        vistos.push_back(n);
        if (tipoNo == n->typeName())
            for (auto* p : n->params())
                if (nome == p->name()) return p;
        for (int o = 0; o < n->numberOfOutputs(); ++o)
            for (auto* in : n->output(o).targets) fila.push_back(in->owner);
    }
    return nullptr;
}

TEST(Parametros, LeDefaultsEscolhasEFaixas) {
    Parametros eco = efeitos::parametros(efeito("eco"));
    EXPECT_EQ(eco.tipo, Tipo::eco);
    EXPECT_DOUBLE_EQ(eco.v[0], 3);  // "3/16" is three casas
    EXPECT_DOUBLE_EQ(eco.v[1], 0.4);
    EXPECT_DOUBLE_EQ(eco.v[2], 3000);
    EXPECT_DOUBLE_EQ(eco.v[3], 0.25);

    Parametros f = efeitos::parametros(efeito("filtro", {{"tipo", "passa-banda"}, {"ritmo", "1/4"}, {"freq", 99999}}));
    EXPECT_DOUBLE_EQ(f.v[0], 2);
    EXPECT_DOUBLE_EQ(f.v[1], 18000);  // clamped to the catalogue's range
    EXPECT_DOUBLE_EQ(f.v[4], 0.25);

    // A rhythm that reads as zero or not a number counts as one beat; an unknown echo division
    // plays the default.
    EXPECT_DOUBLE_EQ(efeitos::parametros(efeito("filtro", {{"ritmo", "0"}})).v[4], 1);
    EXPECT_DOUBLE_EQ(efeitos::parametros(efeito("filtro", {{"ritmo", "x"}})).v[4], 1);
    EXPECT_DOUBLE_EQ(efeitos::parametros(efeito("eco", {{"tempo", "7/9"}})).v[0], 3);
    EXPECT_EQ(efeitos::parametros(efeito("flanger")).tipo, Tipo::nenhum);

    EXPECT_EQ(efeitos::indiceNumerico(Tipo::filtro, "freq"), 1);
    EXPECT_EQ(efeitos::indiceNumerico(Tipo::filtro, "ritmo"), -1);
    EXPECT_EQ(efeitos::indiceNumerico(Tipo::eq, "nada"), -1);
}

struct CasoEco {
    const char* tempo;
    double bpm;
    double segundos;
};

TEST(Eco, TempoDaDivisao) {
    for (const CasoEco c : {CasoEco{"1/4", 124, 60.0 / 124}, CasoEco{"1/2", 60, 2.0}, CasoEco{"3/16", 124, 0.3629}}) {
        audio::OfflineAudioContext ctx(2, 128, TAXA);
        auto e = efeitos::criarEfeito(ctx, "eco", ruidoFixo);
        e->ajustar(efeitos::parametros(efeito("eco", {{"tempo", c.tempo}})), c.bpm, true);
        auto* d = acharParam(e->ent(), "delay", "delayTime");
        ASSERT_NE(d, nullptr);
        EXPECT_NEAR(d->timelineValueAt(0), c.segundos, 1e-3) << c.tempo << " a " << c.bpm;
    }
}

// RMS of a 1 kHz sine through the filter, per 25 ms window, over half a second.
std::vector<double> janelasFiltro(double lfo) {
    audio::OfflineAudioContext ctx(1, 22050, TAXA);
    auto e = efeitos::criarEfeito(ctx, "filtro", ruidoFixo);
    e->ajustar(efeitos::parametros(efeito("filtro", {{"ritmo", "1/4"}, {"lfo", lfo}, {"freq", 1000}})), 120, true);
    audio::OscillatorOptions oo;
    oo.frequency = 1000.0f;
    auto* o = ctx.createOscillator(oo);
    o->connect(e->ent());
    e->sai().connect(ctx.destination());
    o->start(0);
    auto out = ctx.startRendering();
    std::vector<double> r;
    const float* d = out->getChannelData(0);
    for (std::size_t j = 1; j < 20; ++j) {
        double s = 0;
        for (std::size_t i = j * 1102; i < (j + 1) * 1102; ++i) s += d[i] * d[i];
        r.push_back(std::sqrt(s / 1102));
    }
    return r;
}

TEST(Filtro, LfoZeroNaoMexeEUmVarreOCorte) {
    auto parado = janelasFiltro(0);
    auto mexe = janelasFiltro(1);
    auto amplitude = [](const std::vector<double>& v) {
        return 20 * std::log10(*std::max_element(v.begin(), v.end()) / *std::min_element(v.begin(), v.end()));
    };
    EXPECT_LT(amplitude(parado), 0.1);  // dB between the loudest and softest window
    EXPECT_GT(amplitude(mexe), 6.0);    // an 8 Hz sweep from 0.2x to 1.8x of the cutoff
}

TEST(Utility, LarguraZeroFazMonoELarguraUmPassa) {
    for (double largura : {0.0, 1.0}) {
        audio::OfflineAudioContext ctx(2, 256, TAXA);
        auto e = efeitos::criarEfeito(ctx, "utility", ruidoFixo);
        auto par = efeitos::parametros(efeito("utility", {{"largura", largura}}));
        e->ajustar(par, 124, true);
        // Left 0.5, right -0.25 as a stereo constant.
        audio::ChannelMergerOptions mo;
        mo.numberOfInputs = 2;
        auto* m = ctx.createChannelMerger(mo);
        auto* l = ctx.createConstantSource({});
        auto* r = ctx.createConstantSource({});
        l->offset().setValue(0.5f);
        r->offset().setValue(-0.25f);
        l->connect(*m, 0, 0);
        r->connect(*m, 0, 1);
        m->connect(e->ent());
        e->sai().connect(ctx.destination());
        l->start(0);
        r->start(0);
        auto out = ctx.startRendering();
        const float L = out->getChannelData(0)[200], R = out->getChannelData(1)[200];
        if (largura == 0) {
            EXPECT_NEAR(L, R, 1e-6);
            // Equal-power pan at centre scales a stereo signal by 1 on each side.
            EXPECT_NEAR(L, 0.125, 1e-5);
        } else {
            EXPECT_NEAR(L, 0.5, 1e-5);
            EXPECT_NEAR(R, -0.25, 1e-5);
        }
    }
}

TEST(Limitador, GanhoDeSaidaLevaAoTeto) {
    audio::OfflineAudioContext ctx(2, 128, TAXA);
    auto e = efeitos::criarEfeito(ctx, "limite", ruidoFixo);
    e->ajustar(efeitos::parametros(efeito("limite")), 124, true);
    // The gain after the compressor: +0.7 dB for a ceiling of -0.3 dB.
    audio::AudioNode* comp = nullptr;
    for (auto* in : e->ent().output(0).targets)
        for (auto* in2 : in->owner->output(0).targets) comp = in2->owner;
    ASSERT_NE(comp, nullptr);
    ASSERT_STREQ(comp->typeName(), "dynamicsCompressor");
    auto* saida = comp->output(0).targets.at(0)->owner;
    EXPECT_NEAR(static_cast<audio::GainNode*>(saida)->gain().timelineValueAt(0), std::pow(10.0, 0.7 / 20), 1e-6);
}

TEST(Reconstrucao, CurvaNoLugarEImpulsoSoPreparado) {
    audio::OfflineAudioContext ctx(2, 128, TAXA);
    // The reverb's size is not read by ajustar: a new size comes as a prepared response.
    auto rv = efeitos::criarEfeito(ctx, "reverb", ruidoFixo);
    auto p = efeitos::parametros(efeito("reverb", {{"tamanho", 0.5}}));
    rv->ajustar(p, 124, true);
    p.v[2] = 0.7;
    rv->ajustar(p, 124, false);
    EXPECT_EQ(rv->reconstrucoes(), 1);

    // A new drive rewrites the shaper's curve in place; the same drive again does nothing.
    auto sat = efeitos::criarEfeito(ctx, "satur", ruidoFixo);
    auto ps = efeitos::parametros(efeito("satur"));
    sat->ajustar(ps, 124, true);
    EXPECT_EQ(sat->reconstrucoes(), 1);
    ps.v[0] = 14;
    sat->ajustar(ps, 124, false);
    sat->ajustar(ps, 124, false);
    EXPECT_EQ(sat->reconstrucoes(), 2);
    audio::AudioNode* ws = nullptr;
    for (auto* in : sat->ent().output(0).targets)
        if (std::string(in->owner->typeName()) == "waveShaper") ws = in->owner;
    ASSERT_NE(ws, nullptr);
    EXPECT_EQ(static_cast<audio::WaveShaperNode*>(ws)->curve(), efeitos::curvaSaturacao(14));
}

// A response changed while the reverb sounds: the old tail rings out (the feeds cross over in
// 60 ms) instead of being cut, and the new response takes the sound from then on.
TEST(Reverb, NovaRespostaNaoCortaACauda) {
    auto rms = [](const float* d, double de, double ate) {
        double s = 0;
        const auto a = static_cast<std::size_t>(de * TAXA), b = static_cast<std::size_t>(ate * TAXA);
        for (std::size_t i = a; i < b; ++i) s += static_cast<double>(d[i]) * d[i];
        return std::sqrt(s / static_cast<double>(b - a));
    };
    std::vector<double> depois;
    for (bool trocar : {false, true}) {
        audio::OfflineAudioContext ctx(1, static_cast<std::size_t>(TAXA), TAXA);
        auto rv = efeitos::criarEfeito(ctx, "reverb", [x = std::uint32_t{1}]() mutable {
            x = x * 1664525u + 1013904223u;
            return static_cast<double>(x >> 8) / 8388608.0 - 1.0;
        });
        auto p = efeitos::parametros(efeito("reverb", {{"tamanho", 2.0}, {"mix", 1.0}}));
        rv->ajustar(p, 124, true);
        // A 50 ms burst, then silence: from 0.3 s on only the tail sounds.
        auto* s = ctx.createConstantSource({});
        s->offset().setValue(0.5f);
        s->connect(rv->ent());
        rv->sai().connect(ctx.destination());
        s->start(0);
        s->stop(0.05);
        auto nova = efeitos::respostaReverb(TAXA, 0.5, ruidoFixo);
        if (trocar)
            ctx.suspend(0.4, [&] {
                EXPECT_TRUE(rv->trocarResposta(nova, 0.4));
                EXPECT_NE(nova, nullptr);  // the replaced (empty) response came back
            });
        auto out = ctx.startRendering();
        const float* d = out->getChannelData(0);
        ASSERT_GT(rms(d, 0.3, 0.4), 1e-4);
        depois.push_back(rms(d, 0.45, 0.6) / rms(d, 0.3, 0.4));
    }
    // The tail after the change is the tail without it.
    EXPECT_NEAR(depois[1], depois[0], 0.05 * depois[0]);
}

TEST(Curvas, SaturacaoEImpulso) {
    auto c = efeitos::curvaSaturacao(0);
    ASSERT_EQ(c.size(), 2048u);
    EXPECT_FLOAT_EQ(c.front(), -1.0f);
    EXPECT_FLOAT_EQ(c.back(), 1.0f);
    EXPECT_NEAR(c[1535], std::tanh(1535.0 / 2047 * 2 - 1) / std::tanh(1.0), 1e-6);

    auto imp = efeitos::impulsoReverb(44100, 0.5, ruidoFixo);
    ASSERT_EQ(imp->length(), 22050u);
    ASSERT_EQ(imp->numberOfChannels(), 2);
    EXPECT_FLOAT_EQ(imp->getChannelData(1)[0], 0.25f);
    EXPECT_NEAR(imp->getChannelData(0)[11025], 0.25 * 0.125, 1e-7);
    EXPECT_EQ(efeitos::impulsoReverb(44100, 0, ruidoFixo)->length(), 1u);
}

TEST(Ajustar, QuandoFuturoComecaOGlideNaquelaHora) {
    audio::OfflineAudioContext ctx(2, 44100, TAXA);
    auto e = efeitos::criarEfeito(ctx, "eq", ruidoFixo);
    auto p = efeitos::parametros(efeito("eq"));
    e->ajustar(p, 124, true);
    auto* corte = acharParam(e->ent(), "biquad", "frequency");
    ASSERT_NE(corte, nullptr);
    p.v[0] = 400;
    e->ajustar(p, 124, false, 0.5);
    EXPECT_NEAR(corte->timelineValueAt(0.49), 20, 1e-3);
    EXPECT_NEAR(corte->timelineValueAt(0.5 + 0.015), 20 + 380 * (1 - std::exp(-1.0)), 0.5);
    // The next call without `quando` glides from now (time 0 here), not from 0.5.
    p.v[0] = 100;
    e->ajustar(p, 124, false);
    EXPECT_GT(corte->timelineValueAt(0.2), 99.0);
}

TEST(Desconhecido, PassaDireto) {
    audio::OfflineAudioContext ctx(1, 128, TAXA);
    auto e = efeitos::criarEfeito(ctx, "flanger", ruidoFixo);
    e->ajustar(efeitos::parametros(efeito("flanger")), 124, true);
    auto* s = ctx.createConstantSource({});
    s->offset().setValue(0.3f);
    s->connect(e->ent());
    e->sai().connect(ctx.destination());
    s->start(0);
    auto out = ctx.startRendering();
    EXPECT_FLOAT_EQ(out->getChannelData(0)[64], 0.3f);
}

}  // namespace
