/*
 * Tests the constructors for ids, tracks, clips and whole projects, plus the catalogues of sounds,
 * effects and section colours they draw from. faixaNova picks the name, colour and sound by type
 * and index and applies Json overrides. clipeNovo fills drum rows, or an empty note list with len
 * up to 4. projetoVazio and projetoDemo assemble full projects from these parts, and
 * carregarNoSampler retunes a sampler sound for a new sample.
 */
#include "projeto/fabrica.h"

#include "projeto/catalogo.h"
#include "projeto/teoria.h"

#include <gtest/gtest.h>

#include <set>

using namespace projeto;

TEST(Fabrica, IdsDiferentesNoMesmoMilissegundo) {
    std::set<std::string> ids;
    // 1000 ids made back to back must all differ, even when the clock has not moved.
    for (int i = 0; i < 1000; ++i) ids.insert(novoId("f"));
    EXPECT_EQ(ids.size(), 1000u);
    EXPECT_EQ(novoId().front(), 'x');
    // After the prefix only digits and lowercase letters appear.
    for (char c : novoId("c").substr(1)) EXPECT_TRUE(std::isdigit(c) || std::islower(c));
}

TEST(Fabrica, FaixaNovaPorTipo) {
    // Index 1 picks the second colour and the bass preset, with sidechain duck 0.7.
    Faixa s = faixaNova("synth", 1);
    EXPECT_EQ(s.nome, "Baixo");
    EXPECT_EQ(s.cor, CORES[1]);
    EXPECT_EQ(s.duck, 0.7);
    EXPECT_EQ(*s.som->preset, "baixo");
    EXPECT_EQ(*s.som->nome, "Baixo rolando");
    EXPECT_EQ(faixaNova("audio", 8).cor, CORES[0]);  // the ninth track cycles back
    EXPECT_FALSE(faixaNova("audio").som);
    EXPECT_EQ(faixaNova("sampler").som->modo, "nota");
    // The sampler has amostra set but holding nothing. This nested optional keeps an explicit null
    // apart from an absent key.
    EXPECT_TRUE(faixaNova("sampler").som->amostra.has_value());
    EXPECT_FALSE(faixaNova("sampler").som->amostra->has_value());
    // Fields in the Json argument override the type's defaults.
    Faixa b = faixaNova("bateria", 0, Json{{"nome", "Kit"}, {"vol", 0.5}});
    EXPECT_EQ(b.nome, "Kit");
    EXPECT_EQ(b.vol, 0.5);
    EXPECT_EQ(*b.som->decai, 1);
    EXPECT_EQ(*b.som->swing, 0);
    // Copies share nothing with the catalogue.
    s.som->corte = 1;
    // The catalogue default stays 240 after the earlier copy was changed.
    EXPECT_EQ(*faixaNova("synth").som->corte, 240);
}

TEST(Fabrica, ClipeNovo) {
    Faixa b = faixaNova("bateria");
    // With no length given the clip is 4 bars long.
    Clipe c = clipeNovo(b, 3);
    EXPECT_EQ(c.ini, 3);
    EXPECT_EQ(c.comp, 4);
    // Each row has 16 steps: kick on every fourth step and hat on steps 2, 6, 10 and 14. Clap is
    // silent.
    EXPECT_EQ(*c.linha("kick"), (Linha{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}));
    EXPECT_EQ(*c.linha("hat"), (Linha{0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0}));
    EXPECT_EQ(*c.linha("clap"), Linha(16, 0));
    Faixa s = faixaNova("synth");
    // len is min(comp, 4): 2 stays 2 and 8 becomes 4.
    EXPECT_EQ(*clipeNovo(s, 0, 2).len, 2);
    EXPECT_EQ(*clipeNovo(s, 0, 8).len, 4);
    EXPECT_TRUE(clipeNovo(s, 0, 8).notas->empty());
    Clipe a = clipeNovo(faixaNova("audio"), 0);
    // Audio clips carry neither a drum pattern nor a note list.
    EXPECT_FALSE(a.padrao);
    EXPECT_FALSE(a.notas);
}

TEST(Fabrica, Papel) {
    auto somCom = [](std::optional<std::string> preset) {
        Som s;
        s.preset = preset;
        return s;
    };
    // A preset with no known role, or no preset at all, counts as a stab.
    EXPECT_EQ(papel(SAMPLER()), "stab");
    EXPECT_EQ(papel(*somDoPreset("acid")), "baixo");
    EXPECT_EQ(papel(*somDoPreset("padTabela")), "pad");
    EXPECT_EQ(papel(somCom("lead")), "lead");
    EXPECT_EQ(papel(somCom("outro")), "stab");
    EXPECT_EQ(papel(somCom(std::nullopt)), "stab");
}

TEST(Fabrica, Catalogos) {
    ASSERT_EQ(SONS().size(), 17u);
    EXPECT_STREQ(SONS().back().chave, "padTabela");
    // pos is absent for baixo and 1 for sino.
    EXPECT_FALSE(somDoPreset("baixo")->pos);
    EXPECT_EQ(*somDoPreset("sino")->pos, 1);
    EXPECT_EQ(corSecao("Drop"), "#ff5d5d");
    EXPECT_EQ(corSecao("Ponte"), "#888");
    Json eco = valorPadrao("eco");
    // Asking for the eco effect's defaults yields its full parameter set.
    EXPECT_EQ(eco, (Json{{"tempo", "3/16"}, {"volta", 0.4}, {"cor", 3000}, {"mix", 0.25}}));
    EXPECT_TRUE(valorPadrao("nada").empty());
    EXPECT_EQ(EFEITOS().size(), 8u);
    // 3/8 of a bar equals 6 sixteenths, while 1/3 is refused.
    EXPECT_EQ(*ecoDiv("3/8"), 6);
    EXPECT_FALSE(ecoDiv("1/3"));
}

TEST(Fabrica, ProjetoVazio) {
    // An empty project has 64 bars and five sections laid end to end.
    Projeto p = projetoVazio();
    EXPECT_EQ(p.compassos, 64);
    ASSERT_EQ(p.secoes.size(), 5u);
    double fim = 0;
    for (const auto& s : p.secoes) {
        // Each section must begin where the previous one ended, starting at 0.
        EXPECT_EQ(s.ini, fim);
        fim += s.comp;
    }
    EXPECT_EQ(fim, 64);
    ASSERT_EQ(p.faixas.size(), 2u);
    EXPECT_EQ(p.faixas[0].tipo, "bateria");
    ASSERT_EQ(p.faixas[0].clipes.size(), 1u);
    EXPECT_EQ(p.faixas[0].clipes[0].comp, 8);
    EXPECT_EQ(p.faixas[1].nome, "Baixo");
    EXPECT_EQ(p.faixas[1].duck, 0.7);
    EXPECT_TRUE(p.faixas[1].clipes.empty());
}

TEST(Fabrica, Demo) {
    Projeto p = projetoDemo();
    EXPECT_EQ(p.nome, "Demo Q9");
    EXPECT_EQ(p.compassos, 48);
    EXPECT_EQ(p.loop.ini, 24);
    EXPECT_EQ(p.loop.fim, 32);
    EXPECT_FALSE(p.loop.ligado);
    ASSERT_EQ(p.faixas.size(), 5u);
    const char* nomes[] = {"Bateria", "Baixo", "Stab", "Pad", "Áudio"};
    const int cores[] = {0, 2, 4, 6, 3};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(p.faixas[i].nome, nomes[i]);
        EXPECT_EQ(p.faixas[i].cor, CORES[cores[i]]);
    }
    const Faixa& bat = p.faixas[0];
    EXPECT_EQ(*bat.som->swing, 18);
    // Full pattern of the drop: groove + open hats + percussion.
    const Clipe& cheio = bat.clipes[3];
    EXPECT_EQ(cheio.ini, 24);
    EXPECT_EQ(*cheio.linha("hat"), (Linha{0, 0, 1, 2, 0, 0, 1, 2, 0, 0, 1, 2, 0, 0, 1, 2}));
    EXPECT_EQ(*cheio.linha("perc"), (Linha{0, 0, 0, 0, 0, 2, 0, 1, 0, 0, 0, 0, 0, 2, 0, 1}));
    EXPECT_EQ(*bat.clipes[2].linha("kick"), Linha(16, 0));
    EXPECT_EQ((*bat.efeitos)[1].num("limiar", 0), -14);
    // num returns 120 rather than the fallback 0, so the default soltura was stored.
    EXPECT_EQ((*bat.efeitos)[1].num("soltura", 0), 120);  // default kept
    // Bass: roots per bar on casas 2 and 3 of every beat; clips do not share their notes.
    const Faixa& baixo = p.faixas[1];
    EXPECT_EQ(baixo.duck, 0.8);
    const auto& ns = *baixo.clipes[0].notas;
    // Two notes per beat on casas 2 and 3 over four bars of sixteenths: 16 beats give 32 notes,
    // the last at casa 63.
    ASSERT_EQ(ns.size(), 32u);
    EXPECT_EQ(ns[0].p, 33);
    EXPECT_EQ(ns[0].t, 2);
    EXPECT_EQ(*ns[0].v, 0.95);
    EXPECT_EQ(ns[1].t, 3);
    EXPECT_EQ(*ns[1].v, 0.7);
    EXPECT_EQ(ns[31].p, 28);
    EXPECT_EQ(ns[31].t, 63);
    const Faixa& stab = p.faixas[2];
    // Automation keys for effect parameters take the form fx:<effect id>:<param>.
    EXPECT_EQ(*stab.autoVer, "fx:" + (*stab.efeitos)[0].id + ":freq");
    EXPECT_TRUE(*stab.autoAberta);
    EXPECT_EQ((*stab.efeitos)[0].texto("ritmo", ""), "4");
    EXPECT_EQ(stab.pontos(*stab.autoVer)->size(), 2u);
    const Faixa& pad = p.faixas[3];
    EXPECT_EQ(*pad.autoVer, "vol");
    // Casa 384 is bar 24 at 16 casas per bar.
    EXPECT_EQ(pad.pontos("vol")->at(2).casa, 384);
    EXPECT_EQ((*pad.clipes[0].notas)[0].d, 16);
    EXPECT_FALSE(p.faixas[4].som);
}

TEST(Fabrica, CarregarNoSampler) {
    // Start offset and transposition are reset when a new sample is loaded.
    Som s = SAMPLER();
    s.ini = 0.3;
    s.transpor = 5;
    carregarNoSampler(s, "a1", 30, 0.8);
    EXPECT_EQ(**s.amostra, "a1");
    EXPECT_EQ(*s.raiz, 30);
    // Root 30 gives base 24, and with a duration argument of 0.8 the mode becomes umTiro.
    EXPECT_EQ(*s.base, 24);
    EXPECT_EQ(*s.ini, 0);
    EXPECT_EQ(*s.transpor, 0);
    EXPECT_EQ(*s.modo, "umTiro");
    carregarNoSampler(s, "a2", std::nullopt, 1.5);
    // With no root given, 60 is used (base 48), and 1.5 switches the mode to nota.
    EXPECT_EQ(*s.raiz, 60);
    EXPECT_EQ(*s.base, 48);
    EXPECT_EQ(*s.modo, "nota");
}
