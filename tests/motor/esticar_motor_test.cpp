// Audio clips that follow the project's tempo, in the engine: which clips are stretched and which
// play at rate r, where a clip started in its middle begins in the stretched copy, and the
// engine's stretch cache (reuse by key, the oldest copy dropped and its buffer with it).
#include "motor/Biblioteca.h"
#include "motor/Plano.h"
#include "motor/render.h"

#include "projeto/fabrica.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace {

using namespace projeto;

constexpr double TAXA = 44100;

// A rising ramp: the value tells which point of the sample is being heard.
std::vector<std::vector<float>> rampa(double seg) {
    std::vector<std::vector<float>> c(1);
    for (std::size_t i = 0; i < static_cast<std::size_t>(seg * TAXA); ++i)
        c[0].push_back(static_cast<float>(0.002 + 0.01 * (i / TAXA)));
    return c;
}

Projeto comClipe(double bpm, std::optional<bool> ajustar, std::optional<double> bpmOrig,
                 std::optional<std::string> warp, double offset = 0) {
    Projeto p;
    p.bpm = bpm;
    p.compassos = 4;
    p.faixas.clear();
    Faixa a = faixaNova("audio", 0);
    a.duck = a.rev = a.eco = 0;
    Clipe k = clipeNovo(a, 0, 4);
    k.amostra = std::optional<std::string>("s");
    k.ajustar = ajustar;
    k.bpmOrig = bpmOrig;
    k.warp = warp;
    k.offset = offset;
    a.clipes = {k};
    p.faixas.push_back(a);
    return p;
}

TEST(EsticarNoMotor, QuemEsticaEQuemTocaNaRazao) {
    struct Caso {
        std::optional<bool> ajustar;
        std::optional<double> bpmOrig;
        std::optional<std::string> warp;
        double r;
        bool esticado;
    };
    const double bpm = 124;
    const Caso casos[] = {
        {true, 120, "completo", bpm / 120, true},
        {true, 128, "batidas", bpm / 128, true},
        {true, 120, "vinil", bpm / 120, false},       // speed and pitch together
        {false, 120, "completo", 1, false},           // does not follow the tempo
        {std::nullopt, 120, "batidas", 1, false},
        {true, 124, "completo", 1, false},            // already at the tempo
        {true, 124.01, "completo", bpm / 124.01, false},  // within 0.0001 of 1
        {true, 0, "completo", 1, false},              // no tempo known
        {true, std::nullopt, "batidas", 1, false},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(::testing::Message() << "ajustar " << (k.ajustar ? *k.ajustar : -1) << " bpmOrig "
                                          << (k.bpmOrig ? *k.bpmOrig : -1) << " " << k.warp.value_or(""));
        motor::Biblioteca am;
        am.por("s", rampa(2), TAXA);
        auto plano = motor::planejar(std::make_shared<const Projeto>(comClipe(bpm, k.ajustar, k.bpmOrig, k.warp)), am);
        const motor::PlanoClipe& c = plano->faixas.at(0).clipes.at(0);
        EXPECT_DOUBLE_EQ(c.r, k.r);
        EXPECT_EQ(c.esticado, k.esticado);
        ASSERT_NE(c.buffer, nullptr);
        if (k.esticado) {
            EXPECT_EQ(c.buffer->length(), static_cast<std::size_t>(std::lround(2 * TAXA / k.r)));
        } else {
            EXPECT_EQ(c.buffer, am.buffer("s"));  // the sample itself
        }
    }
}

TEST(EsticarNoMotor, ComecarNoMeioOuvePontoCertoEsticadoOuNao) {
    // From bar 2, a clip that began at bar 1 with an offset of 0.4 s: the point heard at render
    // time t is offset + (one bar + t) r of the sample, whether the sample is played at rate r
    // or its stretched copy at rate 1 (where the start is that point divided by r).
    const double bpm = 124, bpmOrig = 116, barra = 240.0 / bpm, offset = 0.4;
    auto render = [&](const std::string& modo) {
        motor::Biblioteca am;
        am.por("s", rampa(6), TAXA);
        motor::OpcoesRender o;
        o.ini = 1;
        o.fim = 3;
        return motor::renderizar(comClipe(bpm, true, bpmOrig, modo, offset), am, o);
    };
    const auto vinil = render("vinil"), batidas = render("batidas");
    const double r = bpm / bpmOrig;
    for (double t : {0.3, 0.8, 1.5}) {
        SCOPED_TRACE(t);
        // Quiet enough for the master chain to stay linear: the ratio of two outputs is the ratio of
        // the sample's values.
        const double ponto = offset + (barra + t) * r;
        const double esperado = 0.002 + 0.01 * ponto;
        const auto i = static_cast<std::size_t>(t * TAXA), j = static_cast<std::size_t>(0.3 * TAXA);
        const double refVinil = vinil.canais[0][i] / vinil.canais[0][j];
        const double refBatidas = batidas.canais[0][i] / batidas.canais[0][j];
        const double esperadoRazao = esperado / (0.002 + 0.01 * (offset + (barra + 0.3) * r));
        EXPECT_NEAR(refVinil, esperadoRazao, 2e-3);
        // The slices play at their own speed: within a slice the point drifts by up to a sixteenth
        // times |1 - r| (3 ms here), a small fraction of the ramp.
        EXPECT_NEAR(refBatidas, esperadoRazao, 5e-3);
        EXPECT_NEAR(batidas.canais[0][i] / vinil.canais[0][i], 1.0, 5e-3);
    }
}

TEST(EsticarNoMotor, CacheReusaEDescartaOMaisAntigo) {
    motor::Biblioteca am;
    am.por("s", rampa(1), TAXA);
    bool novo = false;
    const auto primeiro = am.esticado("s", "completo", 1.1, 120, 0, &novo);
    ASSERT_NE(primeiro, nullptr);
    EXPECT_TRUE(novo);
    EXPECT_EQ(am.esticado("s", "completo", 1.1, 120, 0.7, &novo), primeiro);  // the origin is not in its key
    EXPECT_FALSE(novo);
    const auto b1 = am.esticado("s", "batidas", 1.1, 120, 0, &novo);
    EXPECT_TRUE(novo);
    EXPECT_NE(am.esticado("s", "batidas", 1.1, 120, 0.25, &novo), b1);  // but it is in the beats key
    EXPECT_TRUE(novo);
    // Seven copies in all with four more ratios; the eighth drops the first made (insertion order,
    // not last use).
    for (double r : {0.8, 0.9, 1.2, 1.3}) am.esticado("s", "completo", r, 120, 0, &novo);
    EXPECT_NE(am.esticado("s", "completo", 1.3, 120, 0, &novo), nullptr);
    EXPECT_FALSE(novo);
    EXPECT_EQ(am.esticado("s", "completo", 1.1, 120, 0, &novo), primeiro);
    EXPECT_FALSE(novo);
    EXPECT_EQ(primeiro.use_count(), 2);  // here and in the engine's buffers
    am.esticado("s", "completo", 1.5, 120, 0, &novo);
    EXPECT_TRUE(novo);
    // The first is gone from the cache and from the engine's buffers alike.
    EXPECT_EQ(primeiro.use_count(), 1);
    const auto refeito = am.esticado("s", "completo", 1.1, 120, 0, &novo);
    EXPECT_TRUE(novo);
    EXPECT_NE(refeito, primeiro);
}

}  // namespace
