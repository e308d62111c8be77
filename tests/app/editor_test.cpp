// The clip editor's commands: steps, the piano roll's rows and note drags, pattern length, sounds
// and the sampler's region, audio clip fields and the generators.
#include "app/Aplicacao.h"
#include "fixture.h"
#include "wav/wav.h"
#include "projeto/fabrica.h"
#include "projeto/teoria.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace app;
using namespace app::teste;

namespace {

// A song with one track of each kind: drums (clip c0), synth (clip c1, 4-bar pattern), a sampler
// holding sample "aS" (clip c2) and an audio track with a clip of sample "aA" (clip c3).
struct Cena {
    projeto::Projeto p;
    std::vector<projeto::Amostra> amostras;
};

projeto::Amostra amostraWav(const std::string& id, double segundos, double silencio) {
    const std::size_t n = static_cast<std::size_t>(segundos * 44100);
    std::vector<float> x(n, 0.0f);
    const std::size_t j0 = static_cast<std::size_t>(silencio * 44100);
    for (std::size_t j = j0; j < n; ++j) x[j] = 0.5f * static_cast<float>(std::sin((j - j0) * 0.05 + 1));
    // a whisper under the threshold before the start
    for (std::size_t j = 0; j < static_cast<std::size_t>(silencio * 44100); ++j) x[j] = 0.01f;
    return projeto::Amostra{id, id, wav::pcm16({x, x}, 44100), std::nullopt, std::nullopt};
}

Cena cena() {
    Cena c;
    c.p = projeto::projetoVazio();
    c.p.bpm = 128;
    c.p.faixas.resize(1);
    c.p.faixas[0].clipes[0].id = "c0";
    projeto::Faixa synth = projeto::faixaNova("synth", 1);
    projeto::Clipe n = projeto::clipeNovo(synth, 0, 4);
    n.id = "c1";
    synth.clipes.push_back(n);
    projeto::Faixa sampler = projeto::faixaNova("sampler", 2);
    projeto::carregarNoSampler(*sampler.som, "aS", 60, 2);
    projeto::Clipe s = projeto::clipeNovo(sampler, 0, 4);
    s.id = "c2";
    sampler.clipes.push_back(s);
    projeto::Faixa audio = projeto::faixaNova("audio", 3);
    projeto::Clipe a = projeto::clipeNovo(audio, 0, 2);
    a.id = "c3";
    a.amostra = std::optional<std::string>("aA");
    a.bpmOrig = 128;
    a.ajustar = false;
    a.repetir = true;
    a.offset = 0;
    audio.clipes.push_back(a);
    projeto::Clipe depois = a;
    depois.id = "c4";
    depois.ini = 8;
    audio.clipes.push_back(depois);
    c.p.faixas.push_back(synth);
    c.p.faixas.push_back(sampler);
    c.p.faixas.push_back(audio);
    c.amostras = {amostraWav("aS", 1, 0), amostraWav("aA", 7.5, 0.25)};
    return c;
}

class Editor : public App {
protected:
    Aplicacao& abrirCena() {
        Aplicacao& a = abrir(true);
        Cena c = cena();
        a.trocarProjeto(c.p, "", c.amostras);
        a.sincronizar();
        ids.clear();
        for (const auto& f : a.projeto().faixas) ids.push_back(f.id);
        return a;
    }
    Json clipe(std::size_t f, const char* c) const { return Json{{"f", ids[f]}, {"c", c}}; }
    Json com(Json j, const Json& mais) const {
        for (auto& [k, v] : mais.items()) j[k] = v;
        return j;
    }
    std::vector<Json> ouvidos() const {
        std::vector<Json> r;
        for (const auto& [n, d] : ev.lista)
            if (n == "ouvir") r.push_back(d);
        return r;
    }
    const projeto::Faixa& faixa(std::size_t i) const { return app->projeto().faixas[i]; }
    std::vector<std::string> ids;
};

}  // namespace

TEST_F(Editor, PassoCiclaForteFracoApagaESoOForteSoa) {
    Aplicacao& a = abrirCena();
    const auto base = a.historia().tamanhoAtras();
    const Json passo = com(clipe(0, "c0"), {{"voz", "clap"}, {"s", 5}});
    for (int esperado : {1, 2, 0, 1}) {
        ev.lista.clear();
        EXPECT_EQ(a.executar("passo", passo)["valor"], esperado);
        EXPECT_EQ((*faixa(0).clipes[0].linha("clap"))[5], esperado);
        EXPECT_EQ(ouvidos().size(), esperado == 1 ? 1u : 0u) << "only the change to strong sounds";
    }
    EXPECT_EQ(ouvidos()[0]["n"], projeto::indiceVoz("clap"));
    EXPECT_EQ(a.historia().tamanhoAtras(), base + 4);
    EXPECT_THROW(a.executar("passo", com(clipe(0, "c0"), {{"voz", "clap"}, {"s", 16}})), ErroApp);
    EXPECT_THROW(a.executar("passo", com(clipe(1, "c1"), {{"voz", "clap"}, {"s", 1}})), ErroApp);
}

TEST_F(Editor, PadraoCresceRepetindoEEncolheCortando) {
    Aplicacao& a = abrirCena();
    // Notes on casas 0, 20 and 63 of the 4-bar pattern.
    a.executar("editar", {{"caminho", "/faixas/1/clipes/0/notas"},
                          {"valor", Json::array({{{"p", 57}, {"t", 0}, {"d", 2}},
                                                 {{"p", 60}, {"t", 20}, {"d", 4}},
                                                 {{"p", 64}, {"t", 63}, {"d", 1}}})}});
    struct Caso {
        int len;
        std::vector<double> inicios;
    };
    const Caso casos[] = {
        {8, {0, 20, 63, 64, 84, 127}},  // bars 5 to 8 repeat bars 1 to 4
        {2, {0, 20}},                   // everything from casa 32 on goes
        {4, {0, 20, 32, 52}},           // a 2-bar pattern grows twice
        {1, {0}},
    };
    for (const auto& c : casos) {
        a.executar("len", com(clipe(1, "c1"), {{"len", c.len}}));
        const auto& cl = faixa(1).clipes[0];
        EXPECT_EQ(cl.len, c.len);
        std::vector<double> t;
        for (const auto& n : *cl.notas) t.push_back(n.t);
        EXPECT_EQ(t, c.inicios) << "len " << c.len;
    }
    EXPECT_THROW(a.executar("len", com(clipe(1, "c1"), {{"len", 3}})), ErroApp);
}

TEST_F(Editor, LinhasDoRollComSoNotasDoTom) {
    Aplicacao& a = abrirCena();
    a.executar("selecionar", {{"f", ids[1]}, {"c", "c1"}});
    // Base 28 (E1), A minor: 25 pitches from 52 down to 28; 15 of them in the key.
    auto linhas = [&] { return ultimoEstado(ev)["roll"]["linhas"].get<std::vector<int>>(); };
    EXPECT_EQ(linhas().size(), 15u);
    EXPECT_EQ(linhas().front(), 52);
    EXPECT_EQ(linhas().back(), 28);
    // A note on A#1 (34, out of key) keeps its row; the other out-of-key rows stay hidden.
    a.executar("editar", {{"caminho", "/faixas/1/clipes/0/notas"}, {"valor", Json::array({{{"p", 34}, {"t", 0}, {"d", 1}}})}});
    const auto com34 = linhas();
    EXPECT_EQ(com34.size(), 16u);
    EXPECT_NE(std::find(com34.begin(), com34.end(), 34), com34.end());
    EXPECT_EQ(std::find(com34.begin(), com34.end(), 30), com34.end());
    a.executar("soTom", {{"valor", false}});
    EXPECT_EQ(linhas().size(), 25u);
    EXPECT_FALSE(ultimoEstado(ev)["escala"][10]) << "A# is out of A minor";
    EXPECT_TRUE(ultimoEstado(ev)["escala"][9]);
}

TEST_F(Editor, OitavaMoveABaseDentroDe0A103EOPresetAEsquece) {
    Aplicacao& a = abrirCena();
    a.executar("selecionar", {{"f", ids[1]}, {"c", "c1"}});
    const Json f{{"f", ids[1]}};
    struct Caso {
        int d, vezes, base;
    };
    for (const Caso& c : {Caso{-12, 1, 16}, Caso{-12, 5, 0}, Caso{12, 20, 103}, Caso{-12, 1, 91}}) {
        for (int k = 0; k < c.vezes; ++k) a.executar("oitava", com(f, {{"d", c.d}}));
        EXPECT_EQ(ultimoEstado(ev)["baseRoll"][ids[1]], c.base);
        EXPECT_EQ(ultimoEstado(ev)["roll"]["base"], c.base);
    }
    EXPECT_THROW(a.executar("oitava", com(f, {{"d", 7}})), ErroApp);
    // A preset forgets the screen's base: the roll follows the preset's.
    a.executar("preset", com(f, {{"preset", "lead"}}));
    EXPECT_FALSE(ultimoEstado(ev)["baseRoll"].contains(ids[1]));
    EXPECT_EQ(ultimoEstado(ev)["roll"]["base"], 64);
}

TEST_F(Editor, PresetBaixoPuxaOBombearEOuveARaiz) {
    Aplicacao& a = abrirCena();
    const Json f{{"f", ids[1]}};
    a.executar("somDeslizar", com(f, {{"k", "duck"}, {"v", 0.2}}));
    a.executar("somFim", {{"k", "duck"}});
    struct Caso {
        const char* preset;
        double duck;
        int raiz;  // A at or above the preset's base
    };
    for (const Caso& c : {Caso{"lead", 0.2, 69}, Caso{"baixo", 0.7, 33}, Caso{"sino", 0.7, 81}}) {
        ev.lista.clear();
        a.executar("preset", com(f, {{"preset", c.preset}}));
        a.sincronizar();
        EXPECT_EQ(faixa(1).som->preset, c.preset);
        EXPECT_EQ(faixa(1).duck, c.duck) << c.preset;
        ASSERT_EQ(ouvidos().size(), 1u);
        EXPECT_EQ(ouvidos()[0]["n"], c.raiz) << c.preset;
    }
    EXPECT_THROW(a.executar("preset", com(f, {{"preset", "nada"}})), ErroApp);
}

TEST_F(Editor, NotaNovaPertoDoFimEncurtaEEsticarViraADuracaoSeguinte) {
    Aplicacao& a = abrirCena();
    const Json c1 = clipe(1, "c1");
    const auto base = a.historia().tamanhoAtras();
    // 4-bar pattern: 64 casas. The remembered length is 2; at casa 63 only 1 fits.
    EXPECT_TRUE(a.executar("notaInicio", com(c1, {{"casa", 63}, {"p", 57}}))["nova"]);
    a.executar("notaFim", {});
    EXPECT_EQ(faixa(1).clipes[0].notas->back().d, 1);
    EXPECT_EQ(ultimoEstado(ev)["durNota"], 1);
    // A drawn note stretches with the pointer (never past the pattern's end) and its length is the
    // next note's.
    a.executar("notaInicio", com(c1, {{"casa", 10.7}, {"p", 60}}));
    for (double casa : {10.2, 14.5, 12.1}) a.executar("notaMover", com(c1, {{"casa", casa}, {"p", 62}}));
    a.executar("notaFim", {});
    const auto& n = faixa(1).clipes[0].notas->back();
    EXPECT_EQ(n.t, 10);
    EXPECT_EQ(n.d, 3);
    EXPECT_EQ(n.p, 60) << "a new note keeps its row";
    EXPECT_EQ(ultimoEstado(ev)["durNota"], 3);
    a.executar("notaInicio", com(c1, {{"casa", 30}, {"p", 64}}));
    a.executar("notaFim", {});
    EXPECT_EQ(faixa(1).clipes[0].notas->back().d, 3);
    EXPECT_EQ(a.historia().tamanhoAtras(), base + 3) << "each drag is one undo step";
    a.executar("desfazer", {});
    EXPECT_EQ(faixa(1).clipes[0].notas->size(), 2u);
}

TEST_F(Editor, NotaAgarradaAndaSemPassarDoFimEUmCliqueApaga) {
    Aplicacao& a = abrirCena();
    const Json c1 = clipe(1, "c1");
    a.executar("editar", {{"caminho", "/faixas/1/clipes/0/notas"}, {"valor", Json::array({{{"p", 57}, {"t", 4}, {"d", 4}}})}});
    ev.lista.clear();
    // Grabbed in its second casa; moves inside the first cell are ignored.
    EXPECT_FALSE(a.executar("notaInicio", com(c1, {{"casa", 5}, {"p", 57}}))["nova"]);
    a.executar("notaMover", com(c1, {{"casa", 5.9}, {"p", 57}}));
    EXPECT_EQ(faixa(1).clipes[0].notas->at(0).t, 4);
    struct Caso {
        double casa;
        int p;
        double t;
    };
    for (const Caso& c : {Caso{9, 57, 8}, Caso{200, 60, 60}, Caso{-5, 60, 0}, Caso{62, 59, 60}}) {
        a.executar("notaMover", com(c1, {{"casa", c.casa}, {"p", c.p}}));
        EXPECT_EQ(faixa(1).clipes[0].notas->at(0).t, c.t) << c.casa;
        EXPECT_EQ(faixa(1).clipes[0].notas->at(0).p, c.p);
    }
    a.executar("notaFim", {});
    EXPECT_EQ(faixa(1).clipes[0].notas->size(), 1u) << "a moved note stays";
    // Pitch changes sound; the new pitches were 60 and 59.
    std::vector<int> ps;
    for (const auto& o : ouvidos()) ps.push_back(o["n"]);
    EXPECT_EQ(ps, (std::vector<int>{60, 59}));
    // A click on a note (down and up in its cell) deletes it.
    a.executar("notaInicio", com(c1, {{"casa", 61}, {"p", 59}}));
    a.executar("notaMover", com(c1, {{"casa", 61.5}, {"p", 59}}));
    a.executar("notaFim", {});
    EXPECT_TRUE(faixa(1).clipes[0].notas->empty());
    a.executar("desfazer", {});
    EXPECT_EQ(faixa(1).clipes[0].notas->size(), 1u);
}

TEST_F(Editor, RegiaoDoSamplerFicaAbertaEmpurrandoAOutraPonta) {
    Aplicacao& a = abrirCena();
    const Json f{{"f", ids[2]}};
    struct Caso {
        const char* k;
        double v;
        double ini, fim;
    };
    const Caso casos[] = {
        {"fim", 0.5, 0, 0.5},
        {"ini", 0.7, 0.7, 0.71},    // start past the end pushes the end to start + 0.01
        {"fim", 0.3, 0.29, 0.3},    // and the other way
        {"fim", 0.992, 0.29, 0.992},
        {"ini", 0.99, 0.99, 1},     // never past 1
        {"fim", 0.005, 0, 0.01},    // the slider's floor, then the push (never below 0)
        {"ini", 2, 0.99, 1},        // values outside the slider are clamped
    };
    for (const auto& c : casos) {
        a.executar("somDeslizar", com(f, {{"k", c.k}, {"v", c.v}}));
        EXPECT_NEAR(*faixa(2).som->ini, c.ini, 1e-9) << c.k << " " << c.v;
        EXPECT_NEAR(*faixa(2).som->fim, c.fim, 1e-9) << c.k << " " << c.v;
    }
    const auto base = a.historia().tamanhoAtras();
    a.executar("somFim", {{"k", "ini"}});
    a.executar("desfazer", {});
    EXPECT_EQ(*faixa(2).som->ini, 0);
    EXPECT_EQ(*faixa(2).som->fim, 1);
    EXPECT_EQ(a.historia().tamanhoAtras(), base - 1) << "the whole drag was one step";
    // Mix keys write the track; a key the panel lacks is refused.
    a.executar("somDeslizar", com(f, {{"k", "pan"}, {"v", -0.4}}));
    EXPECT_EQ(faixa(2).pan, -0.4);
    EXPECT_THROW(a.executar("somDeslizar", com(f, {{"k", "swing"}, {"v", 1}})), ErroApp);
    EXPECT_THROW(a.executar("somDeslizar", {{"f", ids[0]}, {"k", "duck"}, {"v", 1}}), ErroApp);
}

TEST_F(Editor, EscolhasDoSom) {
    Aplicacao& a = abrirCena();
    // A wavetable with no position gets the middle one.
    a.executar("somEscolher", {{"f", ids[1]}, {"k", "forma"}, {"v", "tabela"}});
    EXPECT_EQ(faixa(1).som->forma, "tabela");
    EXPECT_EQ(faixa(1).som->pos, 0.5);
    EXPECT_THROW(a.executar("somEscolher", {{"f", ids[1]}, {"k", "forma"}, {"v", "ruido"}}), ErroApp);
    // A refusal leaves no mark on the next change's event: the tempo reaches the screen.
    a.executar("bpm", {{"valor", 130}});
    ASSERT_TRUE(ultimoEstado(ev).contains("pTopo"));
    EXPECT_EQ(ultimoEstado(ev)["pTopo"]["bpm"], 130);
    // The sampler's root comes from the select as text and is stored as a number; it sounds.
    ev.lista.clear();
    a.executar("somEscolher", {{"f", ids[2]}, {"k", "raiz"}, {"v", "62"}});
    a.sincronizar();
    EXPECT_EQ(faixa(2).som->raiz, 62);
    ASSERT_EQ(ouvidos().size(), 1u);
    EXPECT_EQ(ouvidos()[0]["n"], 62);
    a.executar("somEscolher", {{"f", ids[2]}, {"k", "modo"}, {"v", "umTiro"}});
    EXPECT_EQ(faixa(2).som->modo, "umTiro");
    a.executar("somMarcar", {{"f", ids[2]}, {"k", "repetir"}, {"v", true}});
    EXPECT_EQ(faixa(2).som->repetir, true);
}

TEST_F(Editor, CamposDoClipeDeAudio) {
    Aplicacao& a = abrirCena();
    const Json c3 = clipe(3, "c3");
    struct Caso {
        const char* k;
        Json v;
        const char* aviso;
    };
    const Caso casos[] = {
        {"warp", "completo", "Warp completo: o tom não muda."},
        {"warp", "vinil", "Vinil: o tom acompanha o andamento."},
        {"bpmOrig", "300", nullptr},
        {"offset", -3, nullptr},
        {"ajustar", true, nullptr},
    };
    for (const auto& c : casos) {
        ev.lista.clear();
        a.executar("clipeCampo", com(c3, {{"k", c.k}, {"v", c.v}}));
        if (c.aviso) {
            EXPECT_EQ(ev.avisos(), std::vector<std::string>{c.aviso});
        }
    }
    const auto& cl = faixa(3).clipes[0];
    EXPECT_EQ(cl.warp, "vinil");
    EXPECT_EQ(cl.bpmOrig, 240);
    EXPECT_EQ(cl.offset, 0);
    EXPECT_EQ(cl.ajustar, true);
    a.executar("clipeCampo", com(c3, {{"k", "bpmOrig"}, {"v", "abc"}}));
    EXPECT_EQ(faixa(3).clipes[0].bpmOrig, 128) << "not a number: the project's tempo";
    for (double g : {0.5, 3.0}) a.executar("clipeDeslizar", com(c3, {{"v", g}}));
    a.executar("deslizarFim", {});
    EXPECT_EQ(faixa(3).clipes[0].ganho, 2);
}

TEST_F(Editor, CortarOSilencioEClipeDoTamanhoDoAudio) {
    Aplicacao& a = abrirCena();
    const Json c3 = clipe(3, "c3");
    ev.lista.clear();
    a.executar("primeiro", c3);
    a.sincronizar();
    EXPECT_NEAR(*faixa(3).clipes[0].offset, 0.25, 1e-9);
    EXPECT_EQ(ev.avisos(), std::vector<std::string>{"Começa em 0.250 s: a primeira batida cai no tempo 1."});
    // 7.5 s at 128 BPM without following the tempo: 4 bars; the clip at bar 8 is cut where it
    // covers, and the loop of the audio is off.
    a.executar("clipeCampo", com(c3, {{"k", "offset"}, {"v", 0}}));
    a.executar("caber", c3);
    const auto& f = faixa(3);
    EXPECT_EQ(f.clipes[0].comp, 4);
    EXPECT_EQ(f.clipes[0].repetir, false);
    // 7.5 s from 0.25 s, following 64 BPM audio at 128 (twice as fast): 1.93 bars -> 2.
    a.executar("clipeCampo", com(c3, {{"k", "bpmOrig"}, {"v", 64}}));
    a.executar("clipeCampo", com(c3, {{"k", "ajustar"}, {"v", true}}));
    a.executar("clipeCampo", com(c3, {{"k", "offset"}, {"v", 0.25}}));
    a.executar("caber", c3);
    EXPECT_EQ(faixa(3).clipes[0].comp, 2);
    // A clip at bar 62 of the 64-bar song gets at most the 2 bars left.
    a.executar("editar", {{"caminho", "/faixas/3/clipes/0/ini"}, {"valor", 62}});
    a.executar("clipeCampo", com(c3, {{"k", "ajustar"}, {"v", false}}));
    a.executar("caber", c3);
    EXPECT_EQ(faixa(3).clipes[0].comp, 2);
    EXPECT_EQ(faixa(3).clipes.size(), 2u);
}

TEST_F(Editor, CaberCortaOClipeSeguinte) {
    Aplicacao& a = abrirCena();
    // The clip at bar 0 grows to 4 bars over the one at bars 3 and 4: only that one's last bar
    // stays, as a tail that starts a bar into its audio.
    a.executar("editar", {{"caminho", "/faixas/3/clipes/1/ini"}, {"valor", 3}});
    a.executar("caber", clipe(3, "c3"));
    const auto& f = faixa(3);
    ASSERT_EQ(f.clipes.size(), 2u);
    EXPECT_EQ(f.clipes[1].ini, 4);
    EXPECT_EQ(f.clipes[1].comp, 1);
    EXPECT_NEAR(*f.clipes[1].offset, 1.875, 1e-9) << "the tail starts a bar into its audio";
}

TEST_F(Editor, GerarUsaASecaoEOTom) {
    Aplicacao& a = abrirCena();
    ev.lista.clear();
    a.executar("gerar", clipe(0, "c0"));
    EXPECT_EQ(ev.avisos(), std::vector<std::string>{"Batida nova para o Intro. Clique de novo para outra."});
    ev.lista.clear();
    a.executar("gerar", clipe(1, "c1"));
    EXPECT_EQ(ev.avisos(), std::vector<std::string>{"Notas novas em Lá menor. Clique de novo para outra ideia."});
    const auto& notas = *faixa(1).clipes[0].notas;
    ASSERT_FALSE(notas.empty());
    for (const auto& n : notas) {
        EXPECT_TRUE(projeto::naEscala(n.p, a.projeto().tom)) << n.p;
        EXPECT_LT(n.t, 64);
    }
    EXPECT_THROW(a.executar("gerar", clipe(3, "c3")), ErroApp);
}

TEST_F(Editor, AmostraDeVozVoltaAoSintetico) {
    Aplicacao& a = abrirCena();
    a.executar("editar", {{"caminho", "/faixas/0/som/amostras"}, {"valor", {{"kick", "aS"}, {"hat", "aA"}}}});
    a.executar("semAmostraVoz", {{"f", ids[0]}, {"voz", "kick"}});
    EXPECT_EQ(ev.avisos().back(), "Voltou ao som sintético.");
    ASSERT_TRUE(faixa(0).som->amostras);
    EXPECT_EQ(faixa(0).som->amostras->size(), 1u);
    a.executar("alvoAudio", {{"f", ids[0]}, {"voz", "hat"}});
    EXPECT_EQ(ultimoEstado(ev)["alvoAudio"], (Json{{"f", ids[0]}, {"voz", "hat"}}));
}
