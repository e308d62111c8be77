/*
 * Tests the automation layer, which links a track's lanes to the parameters they drive. alvo and
 * alvos give the targets a track offers, by track type and by effect. real and norm convert
 * between a lane's 0–1 value and the parameter's real value. texto formats a real value for
 * display. emCasa interpolates a list of points at a casa, and valoresEm collects what all of a
 * track's lanes give at one casa. Tracks come from projeto::faixaNova, or from projetoDemo when
 * the demo's own lanes are checked.
 */
#include "automacao/automacao.h"

#include "projeto/catalogo.h"
#include "projeto/fabrica.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace automacao;

namespace {

// Throws, so a demo track that is renamed or missing fails the test with its name instead of
// leaving a dangling reference.
const projeto::Faixa& faixaDoDemo(const projeto::Projeto& p, const std::string& nome) {
    for (const auto& f : p.faixas)
        if (f.nome == nome) return f;
    throw std::runtime_error("faixa ausente: " + nome);
}

}  // namespace

TEST(Automacao, FiltroDoStabDoDemoSobeDe300HzPara7k) {
    auto demo = projeto::projetoDemo();
    const auto& stab = faixaDoDemo(demo, "Stab");
    auto a = alvo(stab, *stab.autoVer);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->nome, "Filtro: frequência");
    EXPECT_TRUE(a->log);
    // The filter target is logarithmic, so a lane value of 0.33 maps near 300 Hz and 0.85 near 7.2
    // kHz; norm must invert real to 1e-12.
    EXPECT_NEAR(real(*a, 0.33), 300, 6);
    EXPECT_NEAR(real(*a, 0.85), 7200, 150);
    EXPECT_NEAR(norm(*a, real(*a, 0.33)), 0.33, 1e-12);
    EXPECT_EQ(texto(*a, 7200), "7.2 kHz");
    EXPECT_EQ(texto(*a, 299.6), "300 Hz");
    // The suffix follows the rounded value: no "1000 Hz".
    EXPECT_EQ(texto(*a, 999.6), "1.0 kHz");
    // 999.4 rounds down to 999, so it stays in Hz.
    EXPECT_EQ(texto(*a, 999.4), "999 Hz");

    // The stab lane gives the filter value at its casas; the fixed lanes put nothing in fx/som.
    auto v = valoresEm(stab, 384);
    ASSERT_TRUE(v);
    ASSERT_EQ(v->fx.size(), 1u);
    // The test expects the stab lane's value at casa 384 to be its 0.33 point, so the single
    // effect's freq is real(a, 0.33).
    EXPECT_NEAR(v->fx.begin()->second.at("freq"), real(*a, 0.33), 1e-9);
    auto pad = valoresEm(faixaDoDemo(demo, "Pad"), 300);
    ASSERT_TRUE(pad);  // volume lane counts as automation present
    EXPECT_TRUE(pad->fx.empty());
    EXPECT_TRUE(pad->som.empty());
}

TEST(Automacao, ValorNaCasa) {
    std::vector<projeto::Ponto> pts = {{256, 0.35}, {383, 0.9}, {384, 0.6}};
    struct Caso {
        double casa, esperado;
    } casos[] = {{0, 0.35}, {256, 0.35}, {320, 0.35 + 0.55 * 64 / 127}, {383, 0.9}, {383.5, 0.75}, {384, 0.6}, {900, 0.6}};
    for (auto c : casos) EXPECT_NEAR(*emCasa(pts, c.casa), c.esperado, 1e-12) << "casa " << c.casa;
    // A lane with no points gives no value at all, rather than zero.
    EXPECT_FALSE(emCasa({}, 10));

    // Two points on one casa: the value jumps exactly there, not one casa late.
    std::vector<projeto::Ponto> salto = {{0, 0.0}, {16, 0.2}, {16, 0.8}, {32, 0.8}};
    EXPECT_DOUBLE_EQ(*emCasa(salto, 16), 0.8);
    // Casa 15 interpolates toward the first of the two points on casa 16: 0.2 × 15/16 = 0.1875.
    EXPECT_DOUBLE_EQ(*emCasa(salto, 15), 0.2 * 15 / 16);
    std::vector<projeto::Ponto> saltoInicial = {{16, 0.2}, {16, 0.8}};
    // Before a jump that opens the lane, the first point's value is held.
    EXPECT_DOUBLE_EQ(*emCasa(saltoInicial, 15), 0.2);
    EXPECT_DOUBLE_EQ(*emCasa(saltoInicial, 16), 0.8);
}

TEST(Automacao, AlvosPorTipoDeFaixa) {
    auto synth = projeto::faixaNova("synth");
    auto sampler = projeto::faixaNova("sampler");
    auto bateria = projeto::faixaNova("bateria");
    EXPECT_EQ(alvos(synth).size(), 8u);
    EXPECT_EQ(alvos(sampler).size(), 6u);
    EXPECT_EQ(alvos(bateria).size(), 4u);
    // The same key, som:corte, has a different top value per track type: 18000 for the sampler and
    // 8000 for the synth.
    EXPECT_DOUBLE_EQ(real(*alvo(sampler, "som:corte"), 1), 18000);
    EXPECT_DOUBLE_EQ(real(*alvo(synth, "som:corte"), 1), 8000);

    // A reverb offers brightness and mix but never its size; choice parameters are never targets.
    projeto::Efeito rev{"e1", "reverb", false, projeto::valorPadrao("reverb"), projeto::Json::object()};
    projeto::Efeito eco{"e2", "eco", true, projeto::valorPadrao("eco"), projeto::Json::object()};
    bateria.efeitos = std::vector<projeto::Efeito>{rev, eco};
    auto lista = alvos(bateria);
    std::vector<std::string> chaves;
    for (const auto& a : lista) chaves.push_back(a.chave);
    // Track targets come first, then each effect's targets in the order of efeitos; the reverb e1
    // contributes only brilho and mix.
    std::vector<std::string> esperadas = {"vol",          "pan",         "rev",       "eco",        "fx:e1:brilho",
                                          "fx:e1:mix",    "fx:e2:volta", "fx:e2:cor", "fx:e2:mix"};
    EXPECT_EQ(chaves, esperadas);
    EXPECT_EQ(alvo(bateria, "fx:e2:cor")->nome, "Delay: cor");
}

TEST(Automacao, LaneDeEfeitoRemovidoEIgnorada) {
    auto f = projeto::faixaNova("bateria");
    // One lane names an effect id that the track lacks, and the volume lane has no points.
    f.autos = std::vector<std::pair<std::string, std::vector<projeto::Ponto>>>{{"fx:sumiu:freq", {{0, 0.5}}},
                                                                              {"vol", {}}};
    EXPECT_FALSE(alvo(f, "fx:sumiu:freq"));
    // Neither lane yields a value, so valoresEm returns nothing instead of an empty set of maps.
    EXPECT_FALSE(valoresEm(f, 0));
}

TEST(Automacao, TextoEConversoes) {
    auto f = projeto::faixaNova("synth");
    f.efeitos = std::vector<projeto::Efeito>{{"e9", "satur", true, projeto::valorPadrao("satur"), projeto::Json::object()}};
    Alvo pan = *alvo(f, "pan");
    EXPECT_DOUBLE_EQ(real(pan, 0.5), 0);
    EXPECT_EQ(texto(pan, real(pan, 0.5)), "centro");
    // A pan lane value of 0.25 is shown as esquerda 50, half way to the left.
    EXPECT_EQ(texto(pan, real(pan, 0.25)), "esquerda 50");
    EXPECT_EQ(texto(pan, 0.3), "direita 30");
    EXPECT_EQ(texto(*alvo(f, "vol"), 0.8), "80%");
    EXPECT_EQ(texto(*alvo(f, "som:reso"), 2.456), "2.46");
    EXPECT_EQ(texto(*alvo(f, "fx:e9:drive"), 2.46), "2.5 dB");
    // -0.04 rounds to zero and is shown as 0 dB, with no sign.
    EXPECT_EQ(texto(*alvo(f, "fx:e9:saida"), -0.04), "0 dB");
    Alvo vol = *alvo(f, "vol");
    // norm clamps out-of-range real values to the ends of 0–1.
    EXPECT_EQ(norm(vol, 1.7), 1);
    EXPECT_EQ(norm(vol, -3), 0);
    Alvo corte = *alvo(f, "som:corte");
    EXPECT_EQ(norm(corte, 10), 0);
    EXPECT_EQ(norm(corte, 1e6), 1);
}
