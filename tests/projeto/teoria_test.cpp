/*
 * Checks the music theory helpers: scale membership, note names, Camelot codes, root shifts and
 * clip lookup by casa. The case tables show pitch classes wrapping for negative notes and roots.
 * mudarRaiz moves the key, transposes notes only on synth tracks (clips and live slots alike) and
 * drops an octave when a note would pass 127.
 */
#include "projeto/teoria.h"

#include "projeto/Projeto.h"
#include "projeto/fabrica.h"

#include <gtest/gtest.h>

using namespace projeto;

namespace {
// Builds a key with an empty extras object.
Tom tom(int raiz, const char* modo) { return Tom{raiz, modo, Json::object()}; }
}  // namespace

TEST(Teoria, NaEscala) {
    struct {
        int nota;
        Tom t;
        bool esperado;
    } casos[] = {
        {57, tom(9, "menor"), true},  {56, tom(9, "menor"), false}, {0, tom(9, "menor"), true},
        {1, tom(9, "menor"), false},  {-3, tom(9, "menor"), true},  {64, tom(0, "maior"), true},
        {63, tom(0, "maior"), false}, {127, tom(7, "maior"), true},
    };
    // A minor includes 57 (A) and 0 (C) but not 56 or 1. -3 wraps to A, so it counts as in the
    // scale.
    for (const auto& c : casos) EXPECT_EQ(naEscala(c.nota, c.t), c.esperado) << "nota " << c.nota;
}

TEST(Teoria, NomesDasNotas) {
    struct {
        int m;
        const char* nome;
    } casos[] = {{60, "C4"}, {69, "A4"}, {36, "C2"}, {0, "C-1"}, {127, "G9"}, {-1, "B-2"}, {-12, "C-2"}};
    // 60 is C4, and octaves floor below zero: -1 is B-2 and -12 is C-2.
    for (const auto& c : casos) EXPECT_EQ(nomeNota(c.m), c.nome);
}

TEST(Teoria, Camelot) {
    EXPECT_EQ(camelot(tom(9, "menor")), "8A");
    EXPECT_EQ(camelot(tom(3, "menor")), "2A");
    EXPECT_EQ(camelot(tom(9, "maior")), "11B");
    EXPECT_EQ(camelot(tom(0, "maior")), "8B");
    EXPECT_EQ(camelot(tom(-3, "menor")), "8A");  // wraps, never reads outside the table
}

TEST(Teoria, MudarRaizMoveSoAsNotasDosSynths) {
    struct {
        int de, para, passo;
    } casos[] = {{9, 0, 3}, {0, 6, 6}, {0, 7, -5}, {9, 9, 0}, {11, 0, 1}};
    // The shortest move is chosen: 9 to 0 goes up 3, 0 to 7 goes down 5, and the tie 0 to 6 goes
    // up 6.
    for (const auto& c : casos) EXPECT_EQ(deslocamentoRaiz(c.de, c.para), c.passo) << c.de << "->" << c.para;

    Projeto p = projetoDemo();  // A minor
    Faixa sampler = faixaNova("sampler", 5);
    Clipe cs = clipeNovo(sampler, 0, 1);
    cs.notas->push_back(Nota{60, 0, 1, std::nullopt, Json::object()});
    sampler.clipes.push_back(cs);
    Faixa synth = faixaNova("synth", 6);
    Clipe alto = clipeNovo(synth, 0, 1);
    alto.notas->push_back(Nota{126, 0, 1, std::nullopt, Json::object()});
    synth.clipes.push_back(alto);
    synth.vivo = std::vector<std::optional<Clipe>>{std::nullopt, alto};
    p.faixas.push_back(sampler);
    p.faixas.push_back(synth);
    int baixoAntes = (*p.faixas[1].clipes[0].notas)[0].p;
    mudarRaiz(p, 0);  // up 3
    EXPECT_EQ(p.tom.raiz, 0);
    EXPECT_EQ((*p.faixas[1].clipes[0].notas)[0].p, baixoAntes + 3);
    // The sampler's note stays where it was.
    EXPECT_EQ((*p.faixas[5].clipes[0].notas)[0].p, 60);         // sampler untouched
    EXPECT_EQ((*p.faixas[6].clipes[0].notas)[0].p, 126 + 3 - 12);  // would pass 127: octave down
    // The live slot shares the synth's shift, and 126 + 3 - 12 gives 117.
    EXPECT_EQ((*(*p.faixas[6].vivo)[1]->notas)[0].p, 117);
}

TEST(Teoria, ClipeEmETemNotas) {
    Faixa f = faixaNova("bateria");
    f.clipes.push_back(clipeNovo(f, 0, 2));
    f.clipes.push_back(clipeNovo(f, 2, 1));
    // A 2-bar clip covers casas 0 to 31, and the next clip holds 32 to 47. Casa 48 has no clip.
    EXPECT_EQ(clipeEm(f, 0), &f.clipes[0]);
    EXPECT_EQ(clipeEm(f, 31), &f.clipes[0]);
    EXPECT_EQ(clipeEm(f, 32), &f.clipes[1]);  // first casa after the first clip
    EXPECT_EQ(clipeEm(f, 48), nullptr);
    // Drum and audio tracks report no notes, and samplers do.
    EXPECT_FALSE(temNotas(f));
    EXPECT_TRUE(temNotas(faixaNova("sampler")));
    EXPECT_FALSE(temNotas(faixaNova("audio")));
}
