// Renders longer than the two blocks scheduled before rendering starts: every later block is
// scheduled from a suspend point of the offline context. A hit on every casa, across every block
// boundary, must start on its own frame and carry its own casa's level.
#include "motor/render.h"

#include "projeto/fabrica.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using namespace projeto;

// The hit: 10 ms of a constant level, so its first frame is non-zero even when the start falls
// between two frames, and the casa before it has long gone quiet.
constexpr double NIVEL = 0.5;

// Bar b's clip: strong on every casa except casas b and 15 - b, which are weak; so a block that
// played another block's bars, or a bar's casas in another order, changes the levels heard.
bool fraco(int casaAbsoluta) {
    const int b = casaAbsoluta / 16, s = casaAbsoluta % 16;
    return s == b % 16 || s == 15 - b % 16;
}

Projeto umaBatidaPorCasa(double bpm, int compassos, motor::Biblioteca& am, double taxa) {
    Projeto p;
    p.bpm = bpm;
    p.compassos = compassos;
    p.faixas.clear();
    std::vector<std::vector<float>> clique(1, std::vector<float>(static_cast<std::size_t>(0.01 * taxa), NIVEL));
    am.por("clique", clique, taxa);
    Faixa f = faixaNova("bateria", 0);
    f.vol = 0.05;  // keeps the master compressors out of it: the levels pass unchanged
    f.rev = f.eco = f.duck = 0;
    f.som->swing = 0;
    f.som->amostras = std::vector<std::pair<std::string, std::string>>{{"kick", "clique"}};
    f.clipes.clear();
    for (int b = 0; b < compassos; ++b) {
        Clipe c = clipeNovo(f, b, 1);
        c.id = "c" + std::to_string(b);
        for (auto& [v, l] : *c.padrao) std::fill(l.begin(), l.end(), 0);
        Linha& kick = c.linhaMut("kick");
        for (int s = 0; s < 16; ++s) kick[static_cast<std::size_t>(s)] = fraco(b * 16 + s) ? 2 : 1;
        f.clipes.push_back(c);
    }
    p.faixas.push_back(f);
    return p;
}

TEST(RenderEmBlocos, CadaBatidaNoSeuQuadroEComOSeuNivel) {
    struct Caso {
        double bpm, taxa;
        int compassos, ini;
    };
    // 120 BPM: a casa is 5512.5 frames at 44.1 kHz (every odd casa starts between two frames) and
    // 6000 at 48 kHz. 124 BPM from bar 2: a casa is not a whole number of frames at all, and the
    // render's casa 0 is the song's casa 16.
    for (const Caso k : {Caso{120, 44100, 5, 0}, Caso{120, 48000, 5, 0}, Caso{124, 44100, 6, 1}}) {
        SCOPED_TRACE(::testing::Message() << k.bpm << " BPM, " << k.taxa << " Hz, from bar " << k.ini);
        motor::Biblioteca am;
        const Projeto p = umaBatidaPorCasa(k.bpm, k.compassos, am, k.taxa);
        motor::OpcoesRender o;
        o.taxa = k.taxa;
        o.ini = k.ini;
        const motor::Audio a = motor::renderizar(p, am, o);
        const int casas = (k.compassos - k.ini) * 16;
        ASSERT_GT(casas, 64);  // more than the two blocks scheduled before rendering
        ASSERT_EQ(a.quadros(), motor::quadrosRender(k.bpm, k.ini, k.compassos, k.taxa));
        const float* x = a.canais[0].data();
        const double d16 = 60.0 / k.bpm / 4.0;
        std::vector<std::size_t> inicio;
        std::vector<double> nivel;
        for (int i = 0; i < casas; ++i) {
            // A start time takes effect on the first frame at or after it.
            const auto q = static_cast<std::size_t>(std::ceil(i * d16 * k.taxa));
            ASSERT_LT(q + 20, a.quadros());
            inicio.push_back(q);
            nivel.push_back(x[q + 20]);
        }
        const double forte = *std::max_element(nivel.begin(), nivel.end());
        int erradas = 0;
        for (int i = 0; i < casas && erradas < 6; ++i) {
            const std::size_t q = inicio[static_cast<std::size_t>(i)];
            const double esperado = fraco(k.ini * 16 + i) ? 0.4 : 1.0;
            const double v = nivel[static_cast<std::size_t>(i)] / forte;
            // The master compressors start from rest and let the first 0.2 s through quieter (as the
            // browser's do): levels are compared after that, onsets everywhere.
            const bool nivelCerto = i * d16 < 0.2 || std::fabs(v - esperado) < 0.01;
            const bool certo = (q == 0 || x[q - 1] == 0.0f) && x[q] != 0.0f && nivelCerto;
            if (!certo) ++erradas;
            EXPECT_TRUE(certo) << "casa " << i << " at frame " << q << ": before " << (q ? x[q - 1] : 0.0f)
                               << ", first " << x[q] << ", level " << v << " (expected " << esperado << ")";
        }
        EXPECT_GT(forte, 1e-3);
        // After the last hit's 10 ms: nothing was scheduled past the range.
        const auto depois = static_cast<std::size_t>(std::ceil(((casas - 1) * d16 + 0.02) * k.taxa));
        float resto = 0;
        for (std::size_t i = depois; i < a.quadros(); ++i) resto = std::max(resto, std::fabs(x[i]));
        EXPECT_EQ(resto, 0.0f);
    }
}

}  // namespace
