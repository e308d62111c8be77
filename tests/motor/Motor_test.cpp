// Engine graph, mix, sources and scheduler, observed through the graph's parameter timelines and
// short renders driven the way the real-time driver drives them (the scheduler at every quantum).
#include "motor/Motor.h"

#include "audio/OfflineAudioContext.h"
#include "projeto/catalogo.h"
#include "projeto/fabrica.h"
#include "projeto/teoria.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace projeto;
using motor::Motor;

constexpr float TAXA = 44100;

std::shared_ptr<const motor::Plano> plano(const Projeto& p) {
    static motor::Biblioteca am;
    return motor::planejar(std::make_shared<const Projeto>(p), am);
}

Faixa faixa(const std::string& tipo, const std::string& id) {
    Faixa f = faixaNova(tipo, 0);
    f.id = id;
    f.clipes.clear();
    return f;
}

Efeito efeito(const std::string& id, const std::string& tipo) {
    Efeito e;
    e.id = id;
    e.tipo = tipo;
    e.p = valorPadrao(tipo);
    return e;
}

TEST(Mix, SoloSilenciaOsOutrosEMudoVenceSolo) {
    audio::OfflineAudioContext ctx(2, 128, TAXA);
    Motor m(ctx);
    Projeto p;
    p.faixas = {faixa("synth", "fa"), faixa("synth", "fb"), faixa("synth", "fc")};
    p.faixas[0].vol = 0.7;
    p.faixas[1].vol = 0.6;
    p.faixas[1].solo = true;
    p.faixas[2].solo = true;
    p.faixas[2].mudo = true;
    p.faixas[0].rev = 0.5;
    m.aplicarMix(*plano(p), true);
    EXPECT_FLOAT_EQ(m.canal("fa").vol->gain().timelineValueAt(0), 0.0f);
    EXPECT_FLOAT_EQ(m.canal("fb").vol->gain().timelineValueAt(0), 0.6f);
    EXPECT_FLOAT_EQ(m.canal("fc").vol->gain().timelineValueAt(0), 0.0f);
    // The sends take the fader's output: a silenced track sends nothing whatever its send level.
    EXPECT_FLOAT_EQ(m.canal("fa").rev->gain().timelineValueAt(0), 0.5f);

    p.faixas[1].solo = false;
    p.faixas[2].solo = false;
    m.aplicarMix(*plano(p), true);
    EXPECT_FLOAT_EQ(m.canal("fa").vol->gain().timelineValueAt(0), 0.7f);
}

TEST(Mix, FaixaApagadaSilenciaEVoltaPeloMesmoCanal) {
    audio::OfflineAudioContext ctx(2, 128, TAXA);
    Motor m(ctx);
    Projeto p;
    p.faixas = {faixa("synth", "fa"), faixa("bateria", "fb")};
    m.aplicarMix(*plano(p), true);
    motor::Canal* antes = &m.canal("fb");
    Projeto sem = p;
    sem.faixas.pop_back();
    m.aplicarMix(*plano(sem), true);
    // Glides to 0 even in immediate mode.
    EXPECT_NEAR(m.canal("fb").vol->gain().timelineValueAt(0.1), 0.0, 1e-3);
    EXPECT_EQ(m.canais().size(), 2u);
    m.aplicarMix(*plano(p), true);
    EXPECT_EQ(&m.canal("fb"), antes);
    EXPECT_NEAR(m.canal("fb").vol->gain().timelineValueAt(0.2), 0.8, 1e-3);
}

TEST(Mix, RackReligaSoQuandoAAssinaturaMudaEGuardaOsNos) {
    audio::OfflineAudioContext ctx(2, 128, TAXA);
    Motor m(ctx);
    Projeto p;
    Faixa f = faixa("synth", "fa");
    f.efeitos = std::vector<Efeito>{efeito("ea", "eq"), efeito("eb", "eco"), efeito("ec", "filtro")};
    p.faixas = {f};
    m.aplicarMix(*plano(p), true);
    auto& c = m.canal("fa");
    EXPECT_EQ(c.assinatura, "ea,eb,ec");
    auto* a = c.rack[0].second.get();
    auto* cc = c.rack[2].second.get();
    (*p.faixas[0].efeitos)[1].liga = false;
    m.aplicarMix(*plano(p), true);
    EXPECT_EQ(c.assinatura, "ea,ec");
    ASSERT_EQ(c.rack.size(), 2u);
    EXPECT_EQ(c.rack[0].second.get(), a);
    EXPECT_EQ(c.rack[1].second.get(), cc);
    // Reordering keeps the records too.
    std::swap((*p.faixas[0].efeitos)[0], (*p.faixas[0].efeitos)[2]);
    m.aplicarMix(*plano(p), true);
    EXPECT_EQ(c.assinatura, "ec,ea");
    EXPECT_EQ(c.rack[0].second.get(), cc);
    EXPECT_EQ(c.rack[1].second.get(), a);
}

TEST(Mix, EcoSempreTresCasas) {
    for (auto [bpm, seg] : {std::pair{60.0, 0.75}, std::pair{200.0, 0.225}, std::pair{124.0, 0.3629}}) {
        audio::OfflineAudioContext ctx(2, 128, TAXA);
        Motor m(ctx);
        Projeto p;
        p.bpm = bpm;
        p.faixas.clear();
        m.aplicarMix(*plano(p), true);
        EXPECT_NEAR(m.eco->delayTime().timelineValueAt(0), seg, 1e-4) << bpm;
        EXPECT_NEAR(m.mestre->gain().timelineValueAt(0), 0.85, 1e-6);
    }
}

TEST(Mix, BombearMergulhaConformeODuck) {
    audio::OfflineAudioContext ctx(2, 128, TAXA);
    Motor m(ctx);
    Projeto p;
    p.faixas = {faixa("synth", "fa"), faixa("synth", "fb")};
    p.faixas[0].duck = 0.5;
    p.faixas[1].duck = 0;
    auto pl = plano(p);
    m.aplicarMix(*pl, true);
    m.bombear(*pl, 1.0);
    EXPECT_NEAR(m.canal("fa").duck->gain().timelineValueAt(1.05), 0.6, 1e-3);
    EXPECT_NEAR(m.canal("fa").duck->gain().timelineValueAt(1.6), 1.0, 1e-3);
    EXPECT_FLOAT_EQ(m.canal("fb").duck->gain().timelineValueAt(1.05), 1.0f);
}

TEST(Teto, LinearAte08EDobraAte0966) {
    struct Caso {
        float entrada, saida, tol;
    };
    for (Caso c : {Caso{0.5f, 0.5f, 1e-3f}, Caso{1.0f, 0.939f, 2e-3f}, Caso{4.0f, 0.966f, 1e-4f},
                   Caso{-4.0f, -0.966f, 1e-4f}}) {
        audio::OfflineAudioContext ctx(1, 256, TAXA);
        Motor m(ctx);
        auto* s = ctx.createConstantSource({});
        s->offset().setValue(c.entrada);
        s->connect(*m.tetoEnt);
        s->start(0);
        auto out = ctx.startRendering();
        EXPECT_NEAR(out->getChannelData(0)[200], c.saida, c.tol) << c.entrada;
    }
}

TEST(Fontes, TabelaMisturaComPotenciaIgual) {
    auto meio = Motor::tabela(0.5);
    ASSERT_EQ(meio.n, 2);
    EXPECT_EQ(meio.ondas[0].quadro, 3);
    EXPECT_EQ(meio.ondas[1].quadro, 4);
    EXPECT_NEAR(meio.ondas[0].peso, std::sqrt(0.5), 1e-9);
    EXPECT_NEAR(meio.ondas[1].peso, std::sqrt(0.5), 1e-9);
    auto fim = Motor::tabela(1);
    ASSERT_EQ(fim.n, 1);
    EXPECT_EQ(fim.ondas[0].quadro, 7);
    auto zero = Motor::tabela(0);
    EXPECT_EQ(zero.ondas[0].quadro, 0);
    EXPECT_NEAR(zero.ondas[1].peso, 0, 1e-12);  // skipped by the note (below 0.02)
    EXPECT_DOUBLE_EQ(motor::harmonico(1, 2), 0.25 * 0.6);
    EXPECT_DOUBLE_EQ(motor::harmonico(1, 11), 0);
    EXPECT_NEAR(motor::harmonico(7, 9), 0.8 / 3, 1e-12);
    EXPECT_DOUBLE_EQ(motor::harmonico(7, 2), 0);
}

TEST(Fontes, UnissonoEspalhaODetune) {
    audio::OfflineAudioContext ctx(2, 128, TAXA);
    Motor m(ctx);
    motor::Sintese s;
    s.forma = motor::Forma::serra;
    s.vozes = 3;
    s.det = 14;
    s.sub = 0.5;
    auto h = m.nota(s, 57, 0.1, 0.5, 1, *m.mestre, true);
    ASSERT_EQ(h.n, 4);  // three voices and the sub
    const float esperado[3] = {-14, 0, 14};
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(static_cast<audio::OscillatorNode*>(h.fontes[static_cast<std::size_t>(i)])->detune().value(),
                        esperado[i]);
    EXPECT_NEAR(static_cast<audio::OscillatorNode*>(h.fontes[3])->frequency().value(), 110, 1e-3);
    // A note shorter than its attack still lasts attack + 0.01 before releasing.
    s.vozes = 1;
    s.ataque = 0.2;
    s.nivel = 1;
    auto h2 = m.nota(s, 57, 0.0, 0.05, 1, *m.mestre, true);
    EXPECT_NEAR(h2.g->gain().timelineValueAt(0.2), 1.0, 1e-6);
    EXPECT_NEAR(h2.g->gain().timelineValueAt(0.21), 1.0, 1e-6);
    EXPECT_LT(h2.g->gain().timelineValueAt(0.3), 0.5);
}

TEST(Fontes, AmostradorVelocidadeRegiaoEUmTiro) {
    audio::OfflineAudioContext ctx(2, 128, TAXA);
    Motor m(ctx);
    auto buf = std::shared_ptr<audio::AudioBuffer>(ctx.createBuffer(1, 44100, TAXA));
    motor::Amostrador s;
    s.raiz = 60;
    s.umTiro = true;
    s.nivel = 1;
    auto h = m.amostraNota(s, buf, 84, 0.0, 10.0, 1, *m.mestre, true);
    ASSERT_EQ(h.n, 1);
    auto* src = static_cast<audio::AudioBufferSourceNode*>(h.fontes[0]);
    EXPECT_FLOAT_EQ(src->playbackRate().value(), 4.0f);
    // One second of sample at four times the speed: over after 0.25 s whatever the note's length.
    EXPECT_NEAR(h.g->gain().timelineValueAt(0.2), 1.0, 1e-6);
    EXPECT_NEAR(h.g->gain().timelineValueAt(0.25), 0.0, 1e-6);

    // A region shorter than attack + 10 ms keeps its gain events in time order: up, then down.
    s.ini = 0.5;
    s.fim = 0.502;
    s.ataque = 0.05;
    auto h2 = m.amostraNota(s, buf, 60, 0.0, 1.0, 1, *m.mestre, true);
    ASSERT_NE(h2.g, nullptr);
    EXPECT_GT(h2.g->gain().timelineValueAt(0.001), 0.0);
    EXPECT_NEAR(h2.g->gain().timelineValueAt(0.005), 0.0, 1e-6);
    EXPECT_NEAR(h2.g->gain().timelineValueAt(0.5), 0.0, 1e-6);

    // A region past the end of the buffer stays inside it; a one-frame sample is no sample.
    s.ini = 1;
    s.fim = 1;
    EXPECT_NE(m.amostraNota(s, buf, 60, 0.0, 1.0, 1, *m.mestre, true).g, nullptr);
    auto curto = std::shared_ptr<audio::AudioBuffer>(ctx.createBuffer(1, 1, TAXA));
    EXPECT_EQ(m.amostraNota(s, curto, 60, 0.0, 1.0, 1, *m.mestre).g, nullptr);
}

// ---- scheduler, driven at every quantum as the real-time driver does ----

// A song of `compassos` bars with one synth track "fs" and one clip as long, holding `notas`.
Projeto umSynth(double compassos, std::vector<Nota> notas) {
    Projeto p;
    p.compassos = compassos;
    p.faixas = {faixa("synth", "fs")};
    Clipe c = clipeNovo(p.faixas[0], 0, compassos);
    c.len = compassos;
    c.notas = std::move(notas);
    p.faixas[0].clipes = {c};
    return p;
}

struct Relogio {
    audio::OfflineAudioContext ctx;
    Motor m;
    std::vector<motor::Marca> marcas;  // every mark ever made, in order
    std::function<void(double)> aCada;  // called before agendar with the context time

    Relogio(double segundos) : ctx(2, static_cast<std::size_t>(segundos * TAXA), TAXA), m(ctx) {
        ctx.setQuantumHook([this](audio::BaseAudioContext& c) {
            if (aCada) aCada(c.currentTime());
            m.agendar();
            for (const auto& k : m.marcas())
                if (marcas.empty() || k.t > marcas.back().t) marcas.push_back(k);
        });
    }
};

TEST(Agenda, LoopVoltaSemBuracoNemCasaDupla) {
    Projeto p;
    p.faixas.clear();
    p.compassos = 8;
    p.loop = Loop{2, 3, true, Json::object()};
    Relogio r(2.5);
    r.m.trocarPlano(plano(p));
    r.m.tocar(2 * 16 + 12);
    r.ctx.startRendering();
    const double d16 = 60.0 / 124 / 4;
    ASSERT_GE(r.marcas.size(), 10u);
    for (std::size_t i = 1; i < r.marcas.size(); ++i) {
        EXPECT_NEAR(r.marcas[i].t - r.marcas[i - 1].t, d16, 1e-9);
        const double esperado = r.marcas[i - 1].casa == 47 ? 32 : r.marcas[i - 1].casa + 1;
        EXPECT_EQ(r.marcas[i].casa, esperado) << i;
    }
    // The first casa sounds 0.08 s after play, on the next quantum boundary.
    EXPECT_NEAR(r.marcas[0].t, 3584.0 / 44100.0, 1e-9);
}

TEST(Agenda, FimDaMusicaParaEMarcaFimEm) {
    Projeto p;
    p.faixas.clear();
    p.compassos = 1;
    Relogio r(2.0);
    r.m.trocarPlano(plano(p));
    r.m.tocar(12);
    r.ctx.startRendering();
    const double d16 = 60.0 / 124 / 4;
    EXPECT_FALSE(r.m.tocando);
    ASSERT_TRUE(r.m.fimEm.has_value());
    EXPECT_NEAR(*r.m.fimEm, 3584.0 / 44100.0 + 4 * d16, 1e-9);
    EXPECT_EQ(r.marcas.back().casa, 15);
    // The position stops one casa after the last mark.
    EXPECT_NEAR(r.m.posicao(), 16, 1e-9);
}

TEST(Agenda, AtrasadoPulaEmVezDeDispararTudo) {
    Projeto p;
    p.faixas.clear();
    p.compassos = 8;
    Relogio r(2.0);
    bool parado = false;
    r.aCada = [&](double t) { parado = t > 0.5 && t < 1.0; };
    r.ctx.setQuantumHook([&](audio::BaseAudioContext& c) {
        r.aCada(c.currentTime());
        if (!parado) r.m.agendar();
        for (const auto& k : r.m.marcas())
            if (r.marcas.empty() || k.t > r.marcas.back().t) r.marcas.push_back(k);
    });
    r.m.trocarPlano(plano(p));
    r.m.tocar(0);
    r.ctx.startRendering();
    EXPECT_EQ(r.m.atrasos, 1u);
    // No casa was scheduled in the past: every mark is at or after the time it was made.
    for (std::size_t i = 1; i < r.marcas.size(); ++i) EXPECT_GT(r.marcas[i].t, r.marcas[i - 1].t);
    bool pulou = false;
    for (std::size_t i = 1; i < r.marcas.size(); ++i) pulou = pulou || r.marcas[i].casa - r.marcas[i - 1].casa > 1;
    EXPECT_TRUE(pulou);
}

TEST(Agenda, ReiniciarTocandoNaoDobraBatidas) {
    // A synth note (no noise, so the two renders can match sample for sample).
    Projeto p = umSynth(1, {Nota{57, 0, 2, 1.0, Json::object()}, Nota{64, 8, 2, 1.0, Json::object()}});
    p.faixas[0].vol = 0.3;
    p.faixas[0].duck = 0;
    auto render = [&](bool reinicia) {
        Relogio r(1.0);
        r.aCada = [&](double t) {
            if (reinicia && std::fabs(t - 128 * 10 / TAXA) < 1e-9) r.m.tocar(0);
        };
        r.m.trocarPlano(plano(p));
        r.m.tocar(0);
        auto out = r.ctx.startRendering();
        return std::vector<float>(out->getChannelData(0), out->getChannelData(0) + out->length());
    };
    auto uma = render(false);
    auto duas = render(true);
    // The restarted play is the first one moved 1280 frames later, with nothing added. Start times
    // land on other sub-frame positions, so the match is close, not exact (about -30 dB); a doubled
    // note would put the error near the signal itself.
    double erro = 0, sinal = 0;
    for (std::size_t i = 0; i + 1280 < uma.size(); ++i) {
        erro += std::pow(duas[i + 1280] - uma[i], 2);
        sinal += std::pow(uma[i], 2);
    }
    EXPECT_GT(sinal, 0);
    EXPECT_LT(erro / sinal, 1e-2);
}

TEST(Vivo, LancamentoEntraNaProximaBarraEFilaSubstitui) {
    Projeto p;
    p.compassos = 8;
    Faixa f = faixa("bateria", "fb");
    Clipe a = clipeNovo(f, 0, 1);
    a.id = "ca";
    Clipe b = clipeNovo(f, 0, 1);
    b.id = "cb";
    f.vivo = std::vector<std::optional<Clipe>>{a, b};
    p.faixas = {f};
    Relogio r(4.5);
    const double d16 = 60.0 / 124 / 4;
    int passo = 0;
    r.aCada = [&](double t) {
        // Launch "ca" then replace it with "cb" in the middle of bar 0, then stop in bar 1.
        if (passo == 0 && t > 0.08 + 5 * d16) {
            r.m.lancar("fb", std::string("ca"));
            r.m.lancar("fb", std::string("cb"));
            passo = 1;
        } else if (passo == 1 && t > 0.08 + 20 * d16) {
            r.m.lancar("fb", std::nullopt);
            passo = 2;
        }
    };
    r.m.trocarPlano(plano(p));
    r.m.ligarVivo(true);
    r.m.tocar(0);
    r.ctx.startRendering();
    ASSERT_EQ(r.m.log().size(), 2u);
    EXPECT_EQ(r.m.log()[0].fid, "fb");
    EXPECT_EQ(r.m.log()[0].id, std::optional<std::string>("cb"));
    EXPECT_EQ(r.m.log()[0].n, 16);
    EXPECT_EQ(r.m.log()[1].id, std::nullopt);
    EXPECT_EQ(r.m.log()[1].n, 32);
    EXPECT_EQ(r.m.lancado("fb"), nullptr);
    EXPECT_TRUE(r.m.tocando);  // live mode has no song end
}

}  // namespace

// A hostile project: thousands of long notes sounding together on one track. The strip plays at
// most MAX_VOZES at once and the rest are counted, so the render's memory stays bounded (each note
// used to keep its nodes alive: a million of them ended in an out-of-memory abort).
TEST(Fontes, MuitasNotasLongasJuntasFicamNoLimiteDeVozes) {
    std::vector<Nota> notas;
    for (int i = 0; i < 3000; ++i) notas.push_back(Nota{36 + i % 48, (i / 500) * 4.0, 120, 1.0, Json::object()});
    Projeto p = umSynth(8, notas);
    Relogio r(3.0);
    r.m.trocarPlano(plano(p));
    std::size_t maisVozes = 0;
    r.aCada = [&](double) { maisVozes = std::max(maisVozes, r.m.canal("fs").entrada->input(0).sources.size()); };
    r.m.tocar(0);
    r.ctx.startRendering();
    EXPECT_LE(maisVozes, Motor::MAX_VOZES);
    EXPECT_EQ(maisVozes, Motor::MAX_VOZES) << "the limit is reached, not undershot";
    EXPECT_EQ(r.m.notasNegadas, 3000u - Motor::MAX_VOZES);
    EXPECT_EQ(r.m.falhas, 0u);
}
