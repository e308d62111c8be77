/*
 * Tests the arrangement helpers in app::arranjo directly on hand-built projects, then the
 * arrangement commands through the App fixture. Overlap resolution is judged by where notes still
 * sound in song time, bar removal by what it cuts, and the live grid by which clips it copies in
 * and how a launch log becomes arrangement clips. The command tests cover drag limits, where new
 * clips snap, the rules for new tracks, selection and ruler drags, the section cycle and the live
 * mode toggle.
 */
#include "app/Aplicacao.h"
#include "fixture.h"

#include <gtest/gtest.h>

using namespace app;
using namespace app::teste;

#include "app/arranjo.h"
#include "projeto/fabrica.h"
#include "projeto/normalizar.h"

#include <algorithm>
#include <cmath>

namespace {

using projeto::Clipe;
using projeto::Faixa;
using projeto::Projeto;

// Song positions (casa) of every note a clip plays, pitch with it, over the clip's own span.
std::vector<std::pair<double, int>> notasNaMusica(const Clipe& c) {
    std::vector<std::pair<double, int>> r;
    // T is the clip's loop length in casas, len bars times 16; the notes repeat every T from the
    // clip's start until comp × 16.
    const double T = *c.len * 16;
    for (double rep = 0; rep < c.comp * 16; rep += T)
        for (const auto& n : *c.notas)
            if (rep + n.t < c.comp * 16) r.emplace_back(c.ini * 16 + rep + n.t, n.p);
    // Sorting makes the result independent of note and clip order, so lists from two clips can be
    // merged and compared.
    std::sort(r.begin(), r.end());
    return r;
}

Projeto umaFaixa(const std::string& tipo) {
    Projeto p = projeto::projetoVazio();
    p.faixas.clear();
    // The one track sits at index 0, as every test here expects.
    p.faixas.push_back(projeto::faixaNova(tipo, 0));
    return p;
}

Clipe clipe(const Faixa& f, double ini, double comp, const std::string& id) {
    // The id is fixed by the test so clips can be found after the helpers rearrange them.
    Clipe c = projeto::clipeNovo(f, ini, comp);
    c.id = id;
    return c;
}

}  // namespace

TEST(Sobreposicao, ClipeNoMeioCortaEmDoisENotasFicamNoLugar) {
    Projeto p = umaFaixa("synth");
    Faixa& f = p.faixas[0];
    Clipe longo = clipe(f, 0, 8, "longo");
    longo.len = 8;
    // One note per bar at casa k·16 + 3 with pitch 48 + k, so each bar's note is easy to tell
    // apart.
    for (int k = 0; k < 8; ++k) longo.notas->push_back({48 + k, k * 16.0 + 3, 2, 0.8, {}});
    const auto antes = notasNaMusica(longo);
    f.clipes.push_back(longo);
    f.clipes.push_back(clipe(f, 2, 4, "novo"));
    // Resolves track 0 in favour of "novo"; the long clip, bars 0 to 8, is cut around bars 2 to 6.
    app::arranjo::resolverSobreposicao(p, 0, "novo");

    ASSERT_EQ(f.clipes.size(), 3u);
    const Clipe& a = f.clipes[0];
    const Clipe& b = f.clipes[1];  // the tail comes right after the cut piece
    EXPECT_EQ(a.id, "longo");
    EXPECT_EQ(a.ini, 0);
    EXPECT_EQ(a.comp, 2);
    EXPECT_NE(b.id, "longo");
    EXPECT_EQ(b.ini, 6);
    EXPECT_EQ(b.comp, 2);
    // The new clip stays last in the list.
    EXPECT_EQ(f.clipes[2].id, "novo");
    // What still plays sounds where it did: the original's notes outside bars 2..6.
    std::vector<std::pair<double, int>> esperado;
    for (const auto& n : antes)
        if (n.first < 32 || n.first >= 96) esperado.push_back(n);
    auto depois = notasNaMusica(a);
    const auto cauda = notasNaMusica(b);
    depois.insert(depois.end(), cauda.begin(), cauda.end());
    std::sort(depois.begin(), depois.end());
    // The tail starts at casa 96, so its notes must be shifted by the cut: the note at 99 still
    // sounds at 99.
    EXPECT_EQ(depois, esperado);
}

TEST(Sobreposicao, CasosDeUmaFaixa) {
    // The new clip "n" always spans bars 4..8.
    struct Caso {
        const char* nome;
        double ini, comp;                        // the clip already there
        std::vector<std::pair<double, double>> ficam;  // (ini, comp) of what is left of it, in order
    };
    // The existing clip keeps only what lies outside bars 4 to 8; for example 6..10 keeps 8..10,
    // giving (8, 2), while 0..12 splits into (0, 4) and (8, 4), and clips that only touch bar 4 or
    // bar 8 are untouched.
    const Caso casos[] = {
        {"antes, encostado", 0, 4, {{0, 4}}},
        {"depois, encostado", 8, 4, {{8, 4}}},
        {"começa antes e entra", 2, 4, {{2, 2}}},
        {"começa dentro e passa", 6, 4, {{8, 2}}},
        {"inteiro embaixo", 5, 2, {}},
        {"igual", 4, 4, {}},
        {"cobre tudo", 0, 12, {{0, 4}, {8, 4}}},
    };
    for (const auto& k : casos) {
        Projeto p = umaFaixa("bateria");
        Faixa& f = p.faixas[0];
        f.clipes.push_back(clipe(f, k.ini, k.comp, "o"));
        f.clipes.push_back(clipe(f, 4, 4, "n"));
        app::arranjo::resolverSobreposicao(p, 0, "n");
        std::vector<std::pair<double, double>> ficam;
        for (const auto& c : f.clipes)
            if (c.id != "n") ficam.emplace_back(c.ini, c.comp);
        EXPECT_EQ(ficam, k.ficam) << k.nome;
        // Exactly one "n" remains, so the new clip is neither cut nor duplicated.
        EXPECT_EQ(std::count_if(f.clipes.begin(), f.clipes.end(), [](const Clipe& c) { return c.id == "n"; }), 1) << k.nome;
    }
}

TEST(Sobreposicao, CaudaDeAudioAndaNaAmostra) {
    Projeto p = umaFaixa("audio");
    p.bpm = 120;  // 2 s a bar
    Faixa& f = p.faixas[0];
    Clipe a = clipe(f, 0, 8, "a");
    a.offset = 0.5;
    a.ajustar = true;
    // The source plays at 120/60, twice its speed.
    a.bpmOrig = 60;  // plays twice as fast: 4 s of source a bar
    f.clipes.push_back(a);
    f.clipes.push_back(clipe(f, 0, 3, "n"));
    app::arranjo::resolverSobreposicao(p, 0, "n");
    ASSERT_EQ(f.clipes.size(), 2u);
    EXPECT_EQ(f.clipes[0].ini, 3);
    // The remaining clip starts at bar 3, so its offset moves by 3 bars × 2 s per bar × 2 speed =
    // 12 s, from 0.5 to 12.5.
    EXPECT_DOUBLE_EQ(*f.clipes[0].offset, 0.5 + 3 * 2 * 2);
}

TEST(Compassos, TirarOitoCortaClipesSecoesELoop) {
    Projeto p = umaFaixa("bateria");
    p.compassos = 64;
    Faixa& f = p.faixas[0];
    // From 64 to 56 bars: "corta" (50..60) must shrink to 6 bars, "sai" (58..62) ends past 56 and
    // must go, and "fica" (0..8) is untouched.
    f.clipes = {clipe(f, 50, 10, "corta"), clipe(f, 58, 4, "sai"), clipe(f, 0, 8, "fica")};
    p.loop = {52, 64, true, {}};
    ASSERT_TRUE(app::arranjo::tirarOitoCompassos(p));
    EXPECT_EQ(p.compassos, 56);
    ASSERT_EQ(f.clipes.size(), 2u);
    EXPECT_EQ(f.clipes[0].id, "corta");
    EXPECT_EQ(f.clipes[0].comp, 6);
    EXPECT_EQ(f.clipes[1].comp, 8);
    // The loop 52..64 is cut back to end at 56.
    EXPECT_EQ(p.loop.ini, 52);
    EXPECT_EQ(p.loop.fim, 56);
    EXPECT_EQ(p.secoes.back().nome, "Drop");  // the Outro started at 56
    EXPECT_EQ(p.secoes.back().ini + p.secoes.back().comp, 56);

    p.compassos = 8;
    // At 8 bars nothing is removed and false is returned.
    EXPECT_FALSE(app::arranjo::tirarOitoCompassos(p));
    EXPECT_EQ(p.compassos, 8);
}

TEST(Vivo, TrazerDoArranjoSoConteudoNovoEAte12) {
    Projeto p = projeto::projetoVazio();
    p.faixas.clear();
    p.faixas.push_back(projeto::faixaNova("bateria", 0));
    p.faixas.push_back(projeto::faixaNova("synth", 1));
    Faixa& bat = p.faixas[0];
    Faixa& baixo = p.faixas[1];
    for (int k = 0; k < 3; ++k) {
        Clipe c = clipe(bat, k * 8, 8, "b" + std::to_string(k));
        // Each beat sets a different step of the clap row, so the three contents differ.
        c.linhaMut("clap")[k] = 1;  // three different beats
        bat.clipes.push_back(c);
    }
    // Both synth clips are made the same way, so their contents are equal and only one is brought.
    for (int k = 0; k < 2; ++k) baixo.clipes.push_back(clipe(baixo, k * 4, 4, "s" + std::to_string(k)));  // the same
    // 3 distinct beats + 1 synth = 4 new slots.
    EXPECT_EQ(app::arranjo::trazerDoArranjo(p), 4);
    EXPECT_EQ(bat.vivo->size(), 3u);
    EXPECT_EQ(baixo.vivo->size(), 1u);
    EXPECT_EQ((*bat.vivo)[0]->ini, 0);
    // The slot holds a copy starting at 0 with a new id, not the arrangement clip itself.
    EXPECT_NE((*bat.vivo)[0]->id, "b0");
    EXPECT_FALSE(app::arranjo::temNovoParaVivo(p));
    // A second call finds nothing new and adds nothing.
    EXPECT_EQ(app::arranjo::trazerDoArranjo(p), 0);

    Clipe nova = clipe(bat, 24, 8, "b3");
    nova.linhaMut("clap")[9] = 1;
    bat.clipes.push_back(nova);
    EXPECT_TRUE(app::arranjo::temNovoParaVivo(p));
    EXPECT_EQ(app::arranjo::trazerDoArranjo(p), 1);

    // No column past 12, empty slots counted.
    bat.vivo->resize(11);
    for (int k = 0; k < 5; ++k) {
        Clipe c = clipe(bat, 32 + k, 1, "x" + std::to_string(k));
        c.linhaMut("tom")[k] = 1;
        bat.clipes.push_back(c);
    }
    // Only one of the five new beats fits in the twelfth slot.
    EXPECT_EQ(app::arranjo::trazerDoArranjo(p), 1);
    EXPECT_EQ(bat.vivo->size(), 12u);
    // With the column full, the four beats left out do not count as new.
    EXPECT_FALSE(app::arranjo::temNovoParaVivo(p));
}

TEST(Vivo, PerformanceViraClipesNoArranjo) {
    // A 1-bar beat launched at casa 0 and a 4-bar bass at casa 32, stopped at casa 100 with the
    // playhead at bar 17 (record bar 16).
    Projeto p = projeto::projetoVazio();
    p.faixas.clear();
    p.faixas.push_back(projeto::faixaNova("bateria", 0));
    p.faixas.push_back(projeto::faixaNova("synth", 1));
    p.compassos = 16;
    p.faixas[0].vivo = std::vector<std::optional<Clipe>>{clipe(p.faixas[0], 0, 1, "batida")};
    Clipe baixo = clipe(p.faixas[1], 0, 4, "baixo");
    baixo.len = 4;
    p.faixas[1].vivo = std::vector<std::optional<Clipe>>{baixo};
    const std::vector<motor::Lancamento> log = {
        {p.faixas[0].id, "batida", 0}, {p.faixas[1].id, "baixo", 32}, {"faixa-apagada", "z", 0}};
    // Stop at casa 100, 6.25 bars into the performance, with recording from bar 16.
    const auto r = app::arranjo::vivoParaArranjo(p, log, 100, 16);
    EXPECT_EQ(r.feitos, 9);
    EXPECT_FALSE(r.cortada);
    std::vector<double> bat;
    for (const auto& c : p.faixas[0].clipes) bat.push_back(c.ini);
    // The 1-bar beat launched at casa 0 fills bars 16 to 22, seven clips, the last one begun
    // before the stop.
    EXPECT_EQ(bat, (std::vector<double>{16, 17, 18, 19, 20, 21, 22}));
    ASSERT_EQ(p.faixas[1].clipes.size(), 2u);
    // The bass launched at casa 32 is two bars late, so its first full pass lands at 18..22.
    EXPECT_EQ(p.faixas[1].clipes[0].ini, 18);
    EXPECT_EQ(p.faixas[1].clipes[0].comp, 4);
    EXPECT_EQ(p.faixas[1].clipes[1].ini, 22);
    // The second pass begins at bar 22 with the stop a quarter bar in; it becomes a 1-bar clip
    // whose loop length is also 1.
    EXPECT_EQ(p.faixas[1].clipes[1].comp, 1);
    // 7 beat clips + 2 bass clips = 9 made.
    EXPECT_EQ(*p.faixas[1].clipes[1].len, 1);
    EXPECT_EQ(p.compassos, 24);  // 16 + ceil(100 / 16), to the next multiple of 8
}

TEST(Vivo, PerformanceParaNos512Compassos) {
    Projeto p = umaFaixa("bateria");
    p.compassos = 504;
    p.faixas[0].vivo = std::vector<std::optional<Clipe>>{clipe(p.faixas[0], 0, 4, "b")};
    // Recording from bar 500 for 20 bars would reach 520, past the limit of 512.
    const auto r = app::arranjo::vivoParaArranjo(p, {{p.faixas[0].id, "b", 0}}, 16 * 20, 500);
    EXPECT_TRUE(r.cortada);
    EXPECT_EQ(p.compassos, 512);
    double fim = 0;
    for (const auto& c : p.faixas[0].clipes) fim = std::max(fim, c.ini + c.comp);
    // The last clip ends exactly at 512, so the clip that would have crossed the limit is not
    // there.
    EXPECT_EQ(fim, 512);
    EXPECT_EQ(r.feitos, 3);  // 500, 504, 508
}

// ---- the commands ----------------------------------------------------------------------------

TEST_F(App, ArrastarTemLimites) {
    Aplicacao& a = abrir();
    struct Caso {
        const char* modo;
        double d;
        double ini, comp;  // of the dragged clip after release (it starts as 8 bars at 0, of 64)
    };
    // Each case starts from a fresh project: an 8-bar clip at 0 in a 64-bar song; moves clamp to
    // 0..56, and resizing keeps the length between 1 and 64 bars.
    const Caso casos[] = {
        {"mover", -5, 0, 8},       // not before bar 0
        {"mover", 100, 56, 8},     // not past the end
        {"mover", 3, 3, 8},
        {"esticar", -20, 0, 1},    // at least a bar
        {"esticar", 200, 0, 64},   // up to the end
    };
    for (const auto& k : casos) {
        // "novo" before each case keeps drags from adding up.
        a.executar("novo", {});
        const auto& f = a.projeto().faixas[0];
        const Json r = a.executar("arrastarClipe", {{"f", f.id}, {"c", f.clipes[0].id}, {"modo", k.modo}, {"d", k.d}});
        ASSERT_EQ(f.clipes.size(), 1u);
        // The returned id is the dragged clip's own, since no copy is made.
        EXPECT_EQ(r["c"], f.clipes[0].id);
        EXPECT_EQ(f.clipes[0].ini, k.ini) << k.modo << " " << k.d;
        EXPECT_EQ(f.clipes[0].comp, k.comp) << k.modo << " " << k.d;
    }
    // Alt on the resize handle resizes, it does not copy.
    a.executar("novo", {});
    const auto& f = a.projeto().faixas[0];
    a.executar("arrastarClipe", {{"f", f.id}, {"c", f.clipes[0].id}, {"modo", "esticar"}, {"d", 2}, {"copiar", true}});
    EXPECT_EQ(f.clipes.size(), 1u);
    // 8 + 2 = 10 bars, and there is still one clip.
    EXPECT_EQ(f.clipes[0].comp, 10);
}

TEST_F(App, MoverPorCimaApagaOMenorEVoltarNaoTrazDeVolta) {
    Aplicacao& a = abrir();
    a.executar("novo", {});
    const std::string f = a.projeto().faixas[0].id;
    const std::string grande = a.projeto().faixas[0].clipes[0].id;  // bars 0..8
    const Json curto = a.executar("clipeNovo", {{"f", f}, {"compasso", 17}});  // 8 bars at 16 (rounded to 4)
    ASSERT_EQ(a.projeto().faixas[0].clipes.back().ini, 16);
    // Shrinking by 4 leaves the short clip at 16..20, wholly inside where the big clip will land.
    a.executar("arrastarClipe", {{"f", f}, {"c", curto["c"]}, {"modo", "esticar"}, {"d", -4}});
    ASSERT_EQ(a.projeto().faixas[0].clipes.size(), 2u);
    const auto passos = a.historia().tamanhoAtras();

    a.executar("arrastarClipe", {{"f", f}, {"c", grande}, {"modo", "mover"}, {"d", 14}});  // 14..22 covers 16..20
    ASSERT_EQ(a.projeto().faixas[0].clipes.size(), 1u);
    // The move also deleted the covered clip, and both changes together are one undo step.
    EXPECT_EQ(a.historia().tamanhoAtras(), passos + 1) << "one drag, one undo step";
    a.executar("arrastarClipe", {{"f", f}, {"c", grande}, {"modo", "mover"}, {"d", -14}});
    // Moving back does not bring the deleted clip back.
    EXPECT_EQ(a.projeto().faixas[0].clipes.size(), 1u);
    a.executar("desfazer", {});
    a.executar("desfazer", {});
    // Undoing the move back and then the move over brings the short clip back.
    EXPECT_EQ(a.projeto().faixas[0].clipes.size(), 2u);

    // Alt-drag: the grabbed clip stays, the copy moves; a drag that changes nothing leaves no step.
    const auto antes = a.historia().tamanhoAtras();
    a.executar("arrastarClipe", {{"f", f}, {"c", grande}, {"modo", "mover"}, {"d", 0}});
    EXPECT_EQ(a.historia().tamanhoAtras(), antes);
    // The clip is already at 0, so the move is clamped to no change and adds no step.
    a.executar("arrastarClipe", {{"f", f}, {"c", grande}, {"modo", "mover"}, {"d", -3}});  // at 0 already
    EXPECT_EQ(a.historia().tamanhoAtras(), antes);
    const Json copia = a.executar("arrastarClipe", {{"f", f}, {"c", grande}, {"modo", "mover"}, {"d", 40}, {"copiar", true}});
    EXPECT_NE(copia["c"], grande);
    EXPECT_EQ(a.projeto().faixas[0].clipes.size(), 3u);
    // The original clip stays at 0 and the copy goes to bar 40.
    EXPECT_EQ(a.projeto().faixas[0].clipes[0].ini, 0);
}

TEST_F(App, ClipeNovoPorDuploCliqueEDuplicar) {
    Aplicacao& a = abrir();
    a.executar("novo", {});
    const std::string bat = a.projeto().faixas[0].id, synth = a.projeto().faixas[1].id;
    struct Caso {
        std::string f;
        double compasso;
        double ini, comp;  // comp 0: nothing made
    };
    // The start snaps down to a multiple of 4 (13 to 12, 6.9 to 4, 62 to 60); a beat is 8 bars and
    // a synth clip 4, but the beat at 60 is cut to 4 so it does not pass bar 64.
    const Caso casos[] = {{bat, 13, 12, 8}, {synth, 6.9, 4, 4}, {synth, 62, 60, 4}, {bat, 61, 60, 4}};
    for (const auto& k : casos) {
        const auto n = a.projeto().faixa(k.f)->clipes.size();
        a.executar("clipeNovo", {{"f", k.f}, {"compasso", k.compasso}});
        const auto& cl = a.projeto().faixa(k.f)->clipes;
        ASSERT_EQ(cl.size(), n + 1) << k.compasso;
        // The new clip is found through the selection, so creating a clip also selects it.
        const auto it = std::find_if(cl.begin(), cl.end(), [&](const Clipe& c) { return c.id == a.estado(false)["sel"]["c"]; });
        ASSERT_NE(it, cl.end());
        EXPECT_EQ(it->ini, k.ini) << k.compasso;
        EXPECT_EQ(it->comp, k.comp) << k.compasso;
    }
    // The selected clip (4 bars at 60) cannot be duplicated past the end.
    ev.lista.clear();
    a.executar("duplicarClipe", {});
    EXPECT_EQ(ev.avisos(), std::vector<std::string>{"Não cabe: aumente a música com +8 na régua."});
    // "mais" grows the song, and the duplicate then fits at bar 64.
    a.executar("compassos", {{"acao", "mais"}});
    a.executar("duplicarClipe", {});
    EXPECT_EQ(a.projeto().faixa(bat)->clipes.back().ini, 64);
    a.executar("apagarClipe", {});
    // Deleting removed the clip at 64, so the duplicate was the selected clip, and afterwards
    // nothing is selected.
    EXPECT_EQ(a.projeto().faixa(bat)->clipes.back().ini, 60);
    EXPECT_TRUE(a.estado(false)["sel"]["c"].is_null());
}

TEST_F(App, FaixasNovasComARegraDoStabEApagar) {
    Aplicacao& a = abrir();
    a.executar("novo", {});
    const Json f = a.executar("faixaNova", {{"tipo", "synth"}});
    const auto* stab = a.projeto().faixa(f["f"]);
    ASSERT_NE(stab, nullptr);
    // A synth added to the new project comes out named "Stab", with duck 0.5 and the "stab"
    // preset; the drum track below does not.
    EXPECT_EQ(stab->nome, "Stab");
    EXPECT_EQ(stab->duck, 0.5);
    EXPECT_EQ(stab->som->preset, "stab");
    const Json b = a.executar("faixaNova", {{"tipo", "bateria"}});
    EXPECT_NE(a.projeto().faixa(b["f"])->nome, "Stab");
    ev.lista.clear();
    a.executar("faixaApagar", {{"f", f["f"]}});
    EXPECT_EQ(a.projeto().faixa(f["f"]), nullptr);
    EXPECT_EQ(ev.avisos(), std::vector<std::string>{"Faixa \"Stab\" apagada. ⌘Z traz de volta."});
    a.executar("desfazer", {});
    EXPECT_NE(a.projeto().faixa(f["f"]), nullptr);
    // An unknown track type is refused with ErroApp.
    EXPECT_THROW(a.executar("faixaNova", {{"tipo", "guitarra"}}), ErroApp);
}

TEST_F(App, SelecaoLoopEReguaEmCompassosInteiros) {
    Aplicacao& a = abrir();
    a.executar("novo", {});
    const Json s = a.executar("selecaoTempo", {{"b0", 5.7}, {"b1", 2.2}});
    // The order of the ends does not matter; the lower end goes down to a whole bar and the upper
    // end up: 2.2 and 5.7 give bars 2 to 6.
    EXPECT_EQ(s, (Json{{"ini", 2}, {"fim", 6}}));
    ev.lista.clear();
    a.executar("selecaoSoltar", {{"moveu", true}, {"b", 2.2}});
    // Releasing at bar 2.2 puts the position at the selection's start, casa 32.
    EXPECT_EQ(a.pos(), 32);
    EXPECT_EQ(ev.avisos(), std::vector<std::string>{"Selecionado: compassos 3 a 6. ⌘L toca em loop."});
    a.executar("loopNaSelecao", {});
    EXPECT_TRUE(a.projeto().loop.ligado);
    EXPECT_EQ(a.projeto().loop.ini, 2);
    EXPECT_EQ(a.projeto().loop.fim, 6);

    // Ruler drags: the edges and the band move by whole bars, inside the song.
    struct Caso {
        const char* modo;
        double b0, b1, ini, fim;
    };
    // All drags start from the loop 2..6; "ini" moving by +7.6 stops at 5, one bar before the end,
    // "fim" moving down stops at 3, and "banda" keeps 4 bars, so moving by +66 stops at 60..64.
    const Caso casos[] = {
        {"ini", 2, 9.6, 5, 6},   // the start never reaches the end
        {"fim", 6, 0, 2, 3},     // the end stays after the start
        {"banda", 4, 70, 60, 64},  // the band stops at the song's end
        {"banda", 4, 1.4, 0, 4},
        {"novo", 10.5, 12.2, 10, 13},
        {"novo", 12.2, 12.3, 12, 13},
    };
    for (const auto& k : casos) {
        const Json r = a.executar("reguaArrastar", {{"modo", k.modo}, {"b0", k.b0}, {"b1", k.b1}, {"ini0", 2}, {"fim0", 6}});
        EXPECT_EQ(r, (Json{{"ini", k.ini}, {"fim", k.fim}})) << k.modo << " " << k.b1;
        // Each ruler drag also writes the loop's start into the project.
        EXPECT_EQ(a.projeto().loop.ini, k.ini);
    }
    // Without a selection or a clip, ⌘L explains itself.
    a.executar("selecaoLimpar", {});
    // Clearing both the time selection and the clip leaves ⌘L with nothing to loop.
    a.executar("selecionar", {{"f", nullptr}, {"c", nullptr}});
    ev.lista.clear();
    a.executar("loopNaSelecao", {});
    EXPECT_EQ(ev.avisos(), std::vector<std::string>{"Arraste numa faixa para selecionar a área, ou escolha um clipe, e aperte ⌘L."});
}

TEST_F(App, SecoesGiramEMenosCorta) {
    Aplicacao& a = abrir();
    a.executar("novo", {});
    const std::vector<std::string> ordem = {"Groove", "Break", "Drop", "Outro", "Intro"};
    for (const auto& n : ordem) {
        // Each press on section 0 moves its name one step along the cycle; five presses come back
        // to "Intro".
        a.executar("secao", {{"i", 0}});
        EXPECT_EQ(a.projeto().secoes[0].nome, n);
    }
    // Seven cuts of 8 take the new 64-bar song down to 8.
    for (int k = 0; k < 7; ++k) a.executar("compassos", {{"acao", "menos"}});
    EXPECT_EQ(a.projeto().compassos, 8);
    const auto passos = a.historia().tamanhoAtras();
    a.executar("compassos", {{"acao", "menos"}});
    EXPECT_EQ(a.projeto().compassos, 8);
    // At 8 bars "menos" changes nothing and adds no undo step.
    EXPECT_EQ(a.historia().tamanhoAtras(), passos);
}

TEST_F(App, AoVivoLancaEViraArranjo) {
    Aplicacao& a = abrir(true);
    a.executar("novo", {});
    a.executar("vivo", {});
    EXPECT_TRUE(a.estado(false)["vivo"].get<bool>());
    const auto& bat = a.projeto().faixas[0];
    ASSERT_TRUE(bat.vivo);
    // Turning live mode on copies the arrangement's one beat into the drum column.
    EXPECT_EQ(bat.vivo->size(), 1u);  // the one beat of the arrangement
    ev.lista.clear();
    a.executar("criarSlot", {{"f", a.projeto().faixas[1].id}, {"i", 2}});
    ASSERT_EQ(a.projeto().faixas[1].vivo->size(), 3u);
    // Making slot 2 pads the column: slot 0 is empty and slot 2 holds a new 4-bar clip.
    EXPECT_FALSE((*a.projeto().faixas[1].vivo)[0]);
    EXPECT_EQ((*a.projeto().faixas[1].vivo)[2]->comp, 4);
    a.executar("lancarCena", {{"i", 0}});
    // Launching scene 0 starts the transport.
    EXPECT_TRUE(a.tocando());
    a.executar("pararTudo", {});
    a.executar("parar", {});
    a.executar("vivo", {});
    EXPECT_FALSE(a.estado(false)["vivo"].get<bool>());
    a.executar("vivo", {});
    // Turning live mode on again brings nothing, since that beat is already there.
    EXPECT_EQ(a.projeto().faixas[0].vivo->size(), 1u) << "nothing new to bring";
}
