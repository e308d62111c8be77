/*
 * Checks that projects survive serialization and that loading repairs bad input. Text goes through
 * carregarTexto or deTexto, and Json goes through carregar and paraJson, with unknown keys kept at
 * every level and optional fields left absent. numero writes integral doubles without a decimal
 * point and NaN as null. Every load passes through normalization, which clamps, rounds or drops
 * out-of-range values and throws ErroProjeto for songs that are too long or for text that is not
 * JSON.
 */
#include "projeto/Projeto.h"

#include "projeto/catalogo.h"
#include "projeto/fabrica.h"
#include "projeto/normalizar.h"

#include <gtest/gtest.h>

using namespace projeto;

TEST(Projeto, DemoSobreviveTextoRegistroTexto) {
    std::string texto = paraTexto(projetoDemo());
    // Both loaders must give back byte-identical text for the demo.
    EXPECT_EQ(paraTexto(carregarTexto(texto)), texto);
    EXPECT_EQ(paraTexto(deTexto(texto)), texto);
}

TEST(Projeto, CamposDesconhecidosEmTodosOsNiveisSobrevivem) {
    const char* texto = R"J({
      "versao": 3, "nome": "X", "bpm": 128.5, "tom": {"raiz": 2, "modo": "maior", "tomX": 1},
      "compassos": 16, "mestre": 1, "loop": {"ini": 0, "fim": 4, "ligado": true, "loopX": [1, 2]},
      "secoes": [{"nome": "Intro", "ini": 0, "comp": 8, "secaoX": "a"}],
      "faixas": [
        {"id": "f1", "tipo": "synth", "nome": "S", "cor": "#fff", "vol": 0.5, "pan": -0.25, "mudo": false,
         "solo": true, "rev": 0, "eco": 0.1, "duck": 0.7, "faixaX": {"deep": [true, null]},
         "som": {"preset": "acid", "nome": "Acid (303)", "papel": "baixo", "forma": "sawtooth", "vozes": 1,
                 "det": 0, "corte": 320, "reso": 16, "env": 3800, "decai": 0.13, "ataque": 0.002,
                 "solta": 0.03, "nivel": 0.5, "sub": 0.2, "base": 36, "somX": 7},
         "clipes": [{"id": "c1", "ini": 2, "comp": 2, "len": 2, "clipeX": "y",
                     "notas": [{"p": 60, "t": 0, "d": 2, "notaX": 1}, {"p": 62, "t": 5, "d": 1.5, "v": 0.5}]}],
         "efeitos": [{"id": "e1", "tipo": "eco", "liga": false, "p": {"tempo": "1/8", "pX": 3}, "efeitoX": 0}],
         "autos": {"vol": [[0, 0.5], [16, 1]]}, "autoVer": "vol", "autoAberta": false,
         "vivo": [null, {"id": "c2", "ini": 0, "comp": 1, "len": 1, "notas": []}], "_ativa": true},
        {"id": "f2", "tipo": "audio", "nome": "A", "cor": "#000", "vol": 1, "pan": 0, "mudo": true, "solo": false,
         "rev": 0, "eco": 0, "duck": 0, "armada": true,
         "clipes": [{"id": "c3", "ini": 0, "comp": 4, "amostra": "a1", "bpmOrig": 120, "ajustar": true,
                     "warp": "completo", "repetir": false, "offset": 0.25, "ganho": 1.5}]},
        {"id": "f3", "tipo": "sampler", "nome": "Smp", "cor": "#111", "vol": 1, "pan": 0, "mudo": false,
         "solo": false, "rev": 0, "eco": 0, "duck": 0, "clipes": [],
         "som": {"preset": "sampler", "amostra": null, "raiz": 60, "modo": "umTiro"}}
      ],
      "master": {"ligado": true, "modo": "streaming", "masterX": 1}, "nuvemId": "n123", "projetoX": {"a": 1}
    })J";
    Json original = Json::parse(texto);
    // The document goes Json to Projeto and back to Json, so any field the model does not know
    // must be carried through rather than dropped.
    Json volta = paraJson(carregar(original));
    // Same tree (key order aside): every known and unknown field, the null sampler sound, absent
    // optional fields still absent.
    EXPECT_EQ(nlohmann::json::parse(volta.dump()), nlohmann::json::parse(texto)) << volta.dump(1);
    // Track f2 is audio and had no som key, so none may be added on the way out.
    EXPECT_FALSE(volta["faixas"][1].contains("som"));
    // The first note had no v, so no default velocity is written.
    EXPECT_FALSE(volta["faixas"][0]["clipes"][0]["notas"][0].contains("v"));
    // The sampler's amostra was an explicit null, and it must stay null rather than vanish.
    EXPECT_TRUE(volta["faixas"][2]["som"]["amostra"].is_null());
    EXPECT_EQ(volta["bpm"].dump(), "128.5");
    // compassos is held as a double (NAN is assigned to it below), yet 16 must still print as an
    // integer.
    EXPECT_EQ(volta["compassos"].dump(), "16");
}

TEST(Projeto, NumerosInteirosSemPontoDecimal) {
    EXPECT_EQ(numero(124).dump(), "124");
    EXPECT_EQ(numero(0.85).dump(), "0.85");
    EXPECT_EQ(numero(-3).dump(), "-3");
    // A non-finite number becomes JSON null instead of an invalid token.
    EXPECT_TRUE(numero(std::nan("")).is_null());
}

TEST(Normalizar, ValoresDeForaViramValoresSeguros) {
    struct Caso {
        const char* nome;
        const char* json;
        std::function<void(const Projeto&)> confere;
    };
    // Each case loads through carregar and checks the repaired project. The rows give the bpm
    // default 124 and range 60 to 200. They also show compassos rounded up to whole multiples of
    // 8: 2.5, 3 and -8 give 8, 17 gives 24, and a clip ending at bar 13 gives 16.
    const Caso casos[] = {
        {"bpm texto", R"({"bpm": "rápido", "faixas": []})", [](const Projeto& p) { EXPECT_EQ(p.bpm, 124); }},
        {"bpm zero", R"({"bpm": 0, "faixas": []})", [](const Projeto& p) { EXPECT_EQ(p.bpm, 60); }},
        {"bpm alto", R"({"bpm": 900, "faixas": []})", [](const Projeto& p) { EXPECT_EQ(p.bpm, 200); }},
        {"compassos ausentes cobrem os clipes",
         R"({"faixas": [{"tipo": "bateria", "clipes": [{"ini": 10, "comp": 3}]}]})",
         [](const Projeto& p) { EXPECT_EQ(p.compassos, 16); }},
        {"compassos quebrados", R"({"compassos": 2.5, "faixas": []})",
         [](const Projeto& p) { EXPECT_EQ(p.compassos, 8); }},
        {"compassos negativos", R"({"compassos": -8, "faixas": []})",
         [](const Projeto& p) { EXPECT_EQ(p.compassos, 8); }},
        {"clipe com início negativo sai",
         R"({"faixas": [{"tipo": "bateria", "clipes": [{"id": "a", "ini": -1, "comp": 1}, {"id": "b", "ini": 1, "comp": 0}]}]})",
         [](const Projeto& p) {
             // Clip a starts at -1 and is removed. Clip b survives with its zero length raised to
             // 1.
             ASSERT_EQ(p.faixas[0].clipes.size(), 1u);
             EXPECT_EQ(p.faixas[0].clipes[0].id, "b");
             EXPECT_EQ(p.faixas[0].clipes[0].comp, 1);
         }},
        {"len inválido vira min(4, comp)",
         R"({"faixas": [{"tipo": "synth", "clipes": [{"ini": 0, "comp": 2, "len": 0, "notas": []},
                                                      {"ini": 2, "comp": 8, "len": 1.5, "notas": []},
                                                      {"ini": 10, "comp": 8, "notas": []}]}]})",
         [](const Projeto& p) {
             // A bad or missing len becomes min(4, comp): comp 2 gives 2, and comp 8 gives 4 for
             // both the 1.5 and the absent len.
             EXPECT_EQ(*p.faixas[0].clipes[0].len, 2);
             EXPECT_EQ(*p.faixas[0].clipes[1].len, 4);
             EXPECT_EQ(*p.faixas[0].clipes[2].len, 4);
         }},
        {"notas fora da faixa",
         R"({"faixas": [{"tipo": "synth", "clipes": [{"ini": 0, "comp": 1, "len": 1,
             "notas": [{"p": 300, "t": 0, "d": 1, "v": 7}, {"p": -4, "t": 1, "d": 1, "v": -1}]}]}]})",
         [](const Projeto& p) {
             const auto& ns = *p.faixas[0].clipes[0].notas;
             ASSERT_EQ(ns.size(), 2u);
             // Pitch 300 clamps to 127 and velocity 7 to 1. Pitch -4 clamps to 0 and velocity -1
             // to 0.
             EXPECT_EQ(ns[0].p, 127);
             EXPECT_EQ(*ns[0].v, 1);
             EXPECT_EQ(ns[1].p, 0);
             EXPECT_EQ(*ns[1].v, 0);
         }},
        {"pontos que não são números saem",
         R"({"faixas": [{"tipo": "audio", "clipes": [], "autos": {"vol": [[0, 0.5], [null, 1], [4, "x"]]}}]})",
         [](const Projeto& p) { EXPECT_EQ(p.faixas[0].pontos("vol")->size(), 1u); }},
        {"raiz fora de 0..11", R"({"tom": {"raiz": -3, "modo": "menor"}, "faixas": []})",
         [](const Projeto& p) { EXPECT_EQ(p.tom.raiz, 9); }},
        {"compassos em frases inteiras", R"({"compassos": 3, "faixas": []})",
         [](const Projeto& p) { EXPECT_EQ(p.compassos, 8); }},
        {"compassos sobem à frase seguinte", R"({"compassos": 17, "faixas": []})",
         [](const Projeto& p) { EXPECT_EQ(p.compassos, 24); }},
        {"loop antes do início", R"({"compassos": 16, "loop": {"ini": -1, "fim": 4, "ligado": true}, "faixas": []})",
         [](const Projeto& p) {
             // A loop start before bar 0 moves to 0, and the valid end is kept.
             EXPECT_EQ(p.loop.ini, 0);
             EXPECT_EQ(p.loop.fim, 4);
         }},
        {"loop depois do fim e invertido", R"({"compassos": 16, "loop": {"ini": 20, "fim": 3}, "faixas": []})",
         [](const Projeto& p) {
             // With 16 bars, start 20 is pulled to 15 and the reversed end 3 becomes 16, so the
             // loop keeps at least one bar.
             EXPECT_EQ(p.loop.ini, 15);
             EXPECT_EQ(p.loop.fim, 16);
         }},
        {"loop que passa do fim", R"({"compassos": 16, "loop": {"ini": 8, "fim": 40}, "faixas": []})",
         [](const Projeto& p) {
             // Only the end is cut back to the song length.
             EXPECT_EQ(p.loop.ini, 8);
             EXPECT_EQ(p.loop.fim, 16);
         }},
        {"notas que o motor não toca saem ou vão à casa mais próxima",
         R"({"faixas": [{"tipo": "synth", "clipes": [{"ini": 0, "comp": 1, "len": 1, "notas": [
             {"p": 60, "t": -1, "d": 1}, {"p": 61, "t": 0.625, "d": 1}, {"p": 62, "t": 250, "d": 1},
             {"p": 63, "t": 16, "d": 1}, {"p": 64, "t": 15, "d": 1}, {"p": 65, "t": 2, "d": 0},
             {"p": 66, "t": 3, "d": -2}, {"p": 67, "t": 15.6, "d": 1}, {"p": 68, "t": 4, "d": 0.5}]}]}]})",
         [](const Projeto& p) {
             // With len 1, of the nine notes only three survive. t -1, 250, 16 and 15.6 are
             // outside the clip, and d 0 and -2 have no duration. 61 at t 0.625 snaps to casa 1,
             // while 64 at t 15 and 68 with d 0.5 stay as they are.
             const auto& ns = *p.faixas[0].clipes[0].notas;
             ASSERT_EQ(ns.size(), 3u);
             EXPECT_EQ(ns[0].p, 61);
             EXPECT_EQ(ns[0].t, 1);
             EXPECT_EQ(ns[1].p, 64);
             EXPECT_EQ(ns[2].p, 68);
             EXPECT_EQ(ns[2].d, 0.5);
         }},
        {"notas de um compartimento ao vivo também",
         R"({"faixas": [{"tipo": "synth", "clipes": [], "vivo": [{"comp": 1, "len": 1, "notas": [
             {"p": 60, "t": 20, "d": 1}, {"p": 61, "t": 1, "d": 1}]}]}]})",
         [](const Projeto& p) {
             // Live slots get the same note filter (t 20 is dropped), and a slot with no ini gets
             // 0.
             ASSERT_EQ((*p.faixas[0].vivo)[0]->notas->size(), 1u);
             EXPECT_EQ((*p.faixas[0].vivo)[0]->ini, 0);
         }},
        {"clipe sem início que seja número sai",
         R"({"faixas": [{"tipo": "bateria", "clipes": [{"id": "a", "ini": null, "comp": 1},
             {"id": "b", "ini": "3", "comp": 1}, {"id": "c", "comp": 1}, {"id": "d", "ini": 2, "comp": 1}]}]})",
         [](const Projeto& p) {
             // Only a numeric ini keeps a clip: null, the string "3" and a missing key all remove
             // it.
             ASSERT_EQ(p.faixas[0].clipes.size(), 1u);
             EXPECT_EQ(p.faixas[0].clipes[0].id, "d");
         }},
        {"som, efeitos e mixer nas faixas do catálogo",
         R"({"mestre": 9, "faixas": [{"tipo": "synth", "vol": 5, "pan": -3, "rev": 1e308, "clipes": [],
             "som": {"preset": "lead", "vozes": 1e9, "corte": 1e308, "det": -5, "nivel": 0.5, "ataque": null},
             "efeitos": [{"id": "e", "tipo": "eq", "liga": true, "p": {"corte": 1e308, "grave": -1e9, "x": 1e9}}]}]})",
         [](const Projeto& p) {
             // Mixer values clamp to their ranges: mestre 9 to 1.2, vol 5 to 1, pan -3 to -1 and
             // rev 1e308 to 1.
             EXPECT_EQ(p.mestre, 1.2);
             const Faixa& f = p.faixas[0];
             EXPECT_EQ(f.vol, 1);
             EXPECT_EQ(f.pan, -1);
             EXPECT_EQ(f.rev, 1);
             // Sound fields clamp as well (vozes 5, corte 8000, det 0). The null ataque is removed
             // rather than set to a default.
             EXPECT_EQ(*f.som->vozes, 5);
             EXPECT_EQ(*f.som->corte, 8000);
             EXPECT_EQ(*f.som->det, 0);
             EXPECT_EQ(*f.som->nivel, 0.5);
             EXPECT_FALSE(f.som->ataque);
             const Json& ps = f.efeitos->at(0).p;
             const ParamEfeito* corte = paramEfeito("eq", "corte");
             ASSERT_TRUE(corte);
             // Catalogued effect parameters clamp to the catalogue's max.
             EXPECT_EQ(ps["corte"].get<double>(), corte->max);
             EXPECT_EQ(ps["x"].get<double>(), 1e9);  // not in the catalogue: left alone
         }},
        {"seções fora da música saem e as longas são cortadas no fim",
         R"({"compassos": 16, "faixas": [], "secoes": [{"nome": "A", "ini": -2, "comp": 4},
             {"nome": "B", "ini": 0, "comp": 0}, {"nome": "C", "ini": null, "comp": 8},
             {"nome": "D", "ini": 8, "comp": 100}, {"nome": "E", "ini": 16, "comp": 8}]})",
         [](const Projeto& p) {
             // A starts before 0, B has length 0, C has no numeric start, and E starts exactly at
             // the song's end, so all four go. D runs from bar 8 and is cut from 100 to 8 bars so
             // it ends at 16.
             ASSERT_EQ(p.secoes.size(), 1u);
             EXPECT_EQ(p.secoes[0].nome, "D");
             EXPECT_EQ(p.secoes[0].comp, 8);
         }},
    };
    for (const auto& c : casos) {
        // Labels any failure with the case name, since all cases share one loop.
        SCOPED_TRACE(c.nome);
        c.confere(carregar(Json::parse(c.json)));
    }
}

// Non-finite values set directly in code bypass JSON, so normalizar itself must catch them.
TEST(Normalizar, ValoresNaoFinitosFeitosEmCodigo) {
    Projeto p = projetoDemo();
    p.bpm = INFINITY;
    p.compassos = NAN;
    p.faixas[0].clipes[0].ini = NAN;
    auto& notas = *p.faixas[1].clipes[0].notas;
    size_t antes = notas.size();
    notas[0].t = INFINITY;
    notas[1].v = NAN;
    p.faixas[3].autos->at(0).second[0].valor = NAN;
    normalizar(p);
    // Infinite bpm falls back to the default 124, and a NaN length goes back to the demo's 48
    // bars.
    EXPECT_EQ(p.bpm, 124);
    EXPECT_EQ(p.compassos, 48);
    // The clip whose ini is NaN is removed.
    EXPECT_EQ(p.faixas[0].clipes.size(), 4u);
    // Two notes go: the one with infinite t and the one with NaN velocity. The velocity is not
    // clamped.
    EXPECT_EQ(notas.size(), antes - 2);
    // The automation point with a NaN value is dropped from its lane.
    EXPECT_EQ(p.faixas[3].autos->at(0).second.size(), 2u);
}

TEST(Normalizar, MusicaLongaDemaisEhRecusada) {
    // An explicit length and a clip far out (bar 5000) both hit the same limit and throw.
    EXPECT_THROW(carregar(Json::parse(R"({"compassos": 2048, "faixas": []})")), ErroProjeto);
    EXPECT_THROW(carregar(Json::parse(R"({"faixas": [{"tipo": "bateria", "clipes": [{"ini": 5000, "comp": 1}]}]})")),
                 ErroProjeto);
    // One bound with every path that grows a song.
    EXPECT_NO_THROW(carregar(Json::parse(R"({"compassos": 512, "faixas": []})")));
    // 512 bars is the largest length accepted, and one more is refused.
    EXPECT_THROW(carregar(Json::parse(R"({"compassos": 513, "faixas": []})")), ErroProjeto);
    // Malformed JSON text is reported as ErroProjeto too, not as a parser exception.
    EXPECT_THROW(carregarTexto("{nao é json"), ErroProjeto);
}
