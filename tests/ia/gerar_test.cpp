// Generation with constant, scripted and seeded random sources: the patterns and notes the
// draw order gives, scale degrees, octave folding and the Camelot judgement.
#include "ia/gerar.h"

#include "projeto/teoria.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <deque>
#include <set>
#include <tuple>

namespace {

using projeto::Linha;

// Sets only root and mode; every other field of projeto::Tom keeps its default.
projeto::Tom tomDe(int raiz, const char* modo) {
    projeto::Tom t;
    t.raiz = raiz;
    t.modo = modo;
    return t;
}

// A source that answers from a script (and fails the test when the script runs out) and counts.
struct Roteiro {
    // Handed out front to back, one per draw.
    std::deque<double> valores;
    int usados = 0;
    // The lambda captures this, so the Roteiro must outlive every call of the returned Rnd; each
    // test keeps it alive across the whole generation call.
    ia::Rnd rnd() {
        return [this]() {
            ++usados;
            if (valores.empty()) {
                // An extra draw fails the test but still returns 0.0, so generation finishes and
                // the remaining expectations are checked too.
                ADD_FAILURE() << "sorteio a mais";
                return 0.0;
            }
            double v = valores.front();
            valores.pop_front();
            return v;
        };
    }
};

// Returns the same value on every draw and counts the draws, so tests can pin down exactly how
// many a pattern consumes.
struct Contador {
    double valor;
    int usados = 0;
    ia::Rnd rnd() {
        return [this]() {
            ++usados;
            return valor;
        };
    }
};

// A 16-step line of zeros with the given (step, value) marks; passos({{4, 2}}) has value 2 at step
// 4 and 0 elsewhere.
Linha passos(std::initializer_list<std::pair<int, int>> marcas) {
    Linha l(16, 0);
    for (auto [s, v] : marcas) l[std::size_t(s)] = v;
    return l;
}

// Linear search in which the first voice with a matching name wins; a miss reports a failure and
// returns an empty line, so the comparison that follows fails instead of crashing.
const Linha& voz(const ia::Padrao& p, const char* id) {
    for (const auto& [nome, linha] : p)
        if (nome == id) return linha;
    // Static, so the returned reference stays valid after the function returns.
    static const Linha nada;
    ADD_FAILURE() << "sem a voz " << id;
    return nada;
}

TEST(GerarBatida, GrooveComSorteioSempreZero) {
    Contador zero{0.0};
    const ia::Padrao p = ia::gerarBatida("Groove", zero.rnd());
    // Five voices, with kick first and perc last.
    ASSERT_EQ(p.size(), 5u);
    EXPECT_EQ(p[0].first, "kick");
    EXPECT_EQ(p[4].first, "perc");
    EXPECT_EQ(voz(p, "kick"), passos({{0, 1}, {4, 1}, {8, 1}, {12, 1}}));
    EXPECT_EQ(voz(p, "clap"), passos({{4, 1}, {12, 1}}));
    EXPECT_EQ(voz(p, "hat"), passos({{1, 2}, {2, 1}, {3, 2}, {5, 2}, {6, 1}, {7, 2}, {9, 2}, {10, 1}, {11, 2},
                                     {13, 2}, {14, 1}, {15, 2}}));
    EXPECT_EQ(voz(p, "perc"), passos({{3, 1}, {5, 1}, {7, 1}, {11, 1}, {13, 1}, {15, 1}}));
    EXPECT_EQ(voz(p, "aberto"), Linha(16, 0));
    EXPECT_EQ(zero.usados, 1 + 8 + 6 * 2);  // clap, odd hats, perc with its value
}

TEST(GerarBatida, DropComSorteioAlto) {
    Contador alto{0.99};
    const ia::Padrao p = ia::gerarBatida("Drop", alto.rnd());
    EXPECT_EQ(voz(p, "clap"), passos({{4, 1}, {12, 1}, {15, 1}}));
    EXPECT_EQ(voz(p, "hat"), passos({{2, 1}, {6, 1}, {10, 1}, {14, 1}}));
    EXPECT_EQ(voz(p, "aberto"), passos({{6, 1}, {14, 1}}));
    EXPECT_EQ(voz(p, "perc"), Linha(16, 0));
    EXPECT_EQ(alto.usados, 1 + 8 + 1 + 6);  // no value draw when no perc hit

    // Open hat choices by one draw, in the order of the list.
    Roteiro r{{0.9, /*odd hats*/ 0.9, 0.9, 0.9, 0.9, 0.9, 0.9, 0.9, 0.9, /*aberto*/ 0.5, /*perc*/ 0.1, 0.7, 0.9,
               0.9, 0.9, 0.9, 0.2, 0.4}};
    // The script holds exactly 18 draws: ten for the clap, the eight odd hats and the open-hat
    // choice, then eight for the six perc chances plus the values of its two hits, as the empty
    // check afterwards confirms.
    const ia::Padrao q = ia::gerarBatida("Drop", r.rnd());
    EXPECT_EQ(voz(q, "aberto"), passos({{2, 1}, {6, 1}, {10, 1}, {14, 1}}));
    EXPECT_EQ(voz(q, "perc"), passos({{3, 2}, {15, 1}}));
    EXPECT_TRUE(r.valores.empty());
}

TEST(GerarBatida, BreakSemKickEClapSuaveOuNenhum) {
    // Forty real seeds: the kick and hat lines must not depend on the draws at all.
    for (std::uint64_t s = 1; s <= 40; ++s) {
        const ia::Padrao p = ia::gerarBatida("Break", ia::rndSemente(s));
        EXPECT_EQ(voz(p, "kick"), Linha(16, 0));
        const Linha& clap = voz(p, "clap");
        EXPECT_TRUE(clap == Linha(16, 0) || clap == passos({{4, 2}, {12, 2}})) << s;
        EXPECT_EQ(voz(p, "hat"), passos({{2, 1}, {6, 1}, {10, 1}, {14, 1}}));
    }
    Roteiro r{{0.9, 0.3}};  // three claps first, then soft: 15 must go
    EXPECT_EQ(voz(ia::gerarBatida("Break", r.rnd()), "clap"), passos({{4, 2}, {12, 2}}));
}

TEST(GerarBatida, IntroEOutroNaoSorteiam) {
    // Intro and Outro consume no draws, so their patterns are fixed.
    for (const char* s : {"Intro", "Outro"}) {
        Contador c{0.0};
        const ia::Padrao p = ia::gerarBatida(s, c.rnd());
        EXPECT_EQ(c.usados, 0) << s;
        EXPECT_EQ(voz(p, "kick"), passos({{0, 1}, {4, 1}, {8, 1}, {12, 1}}));
        EXPECT_EQ(voz(p, "clap"), Linha(16, 0));
        EXPECT_EQ(voz(p, "hat"), passos({{2, 1}, {6, 1}, {10, 1}, {14, 1}}));
    }
}

TEST(Grau, GrausDaEscala) {
    const projeto::Tom la = tomDe(9, "menor");
    // Degree 0 is the root above the base: 48 + 9 = 57.
    EXPECT_EQ(ia::grau(la, 0, 48), 57);
    EXPECT_EQ(ia::grau(la, 7, 48), 69);
    // Negative degrees count downwards: -1 is the seventh degree just below, G at 55, and -8 is a
    // further octave down at 43.
    EXPECT_EQ(ia::grau(la, -1, 48), 55);
    EXPECT_EQ(ia::grau(la, -8, 48), 43);
    EXPECT_EQ(ia::grau(la, 2, 48), 60);
    // In C major degree 2 is E, 60 + 4 = 64.
    EXPECT_EQ(ia::grau(tomDe(0, "maior"), 2, 60), 64);
    EXPECT_EQ(ia::grau(tomDe(0, "maior"), 13, 60), 83);  // B an octave up
}

TEST(Perto, DobraPorOitavas) {
    // The pitch moves by whole octaves into the inclusive range from the second to the third
    // argument: 21 + 12 = 33, 81 - 12 = 69, and 73 - 12 = 61, while 52 sits on the lower bound and
    // stays.
    EXPECT_EQ(ia::perto(33, 28, 40), 33);
    EXPECT_EQ(ia::perto(21, 28, 40), 33);
    EXPECT_EQ(ia::perto(81, 52, 72), 69);
    EXPECT_EQ(ia::perto(52, 52, 72), 52);
    EXPECT_EQ(ia::perto(73, 52, 72), 61);
}

TEST(GerarNotas, PadComSorteioZero) {
    Contador zero{0.0};
    const auto n = ia::gerarNotas("pad", tomDe(9, "menor"), 4, zero.rnd());
    EXPECT_EQ(zero.usados, 1);  // the progression only
    // Three chord tones per bar for four bars.
    ASSERT_EQ(n.size(), 12u);
    // [0, 5, 6, 4]: A minor, F, G, E minor.
    const int esperado[4][3] = {{57, 60, 64}, {65, 69, 72}, {67, 71, 62}, {64, 67, 71}};
    for (int b = 0; b < 4; ++b)
        for (int k = 0; k < 3; ++k) {
            const auto& x = n[std::size_t(b * 3 + k)];
            EXPECT_EQ(x.p, esperado[b][k]) << b << "," << k;
            EXPECT_GE(x.p, 52);
            EXPECT_LE(x.p, 72);
            // Bars are 16 steps long, and each chord starts at its bar and lasts the whole bar.
            EXPECT_EQ(x.t, b * 16.0);
            EXPECT_EQ(x.d, 16.0);
            EXPECT_EQ(x.vel(), 0.8);
        }
}

TEST(GerarNotas, BaixoRitmoComMeioPassoTocaSoOsInteiros) {
    // Progression [0,5,6,4]; bar 0 rhythm [2,3,3.5], no pickup; bar 1 rhythm [2], pickup.
    Roteiro r{{0.0, 0.8, 0.6, 0.3, 0.2}};
    const auto n = ia::gerarNotas("baixo", tomDe(9, "menor"), 2, r.rnd());
    EXPECT_TRUE(r.valores.empty());
    // Bar 0 plays offsets 2 and 3 in each of its four 4-step groups, skipping the 3.5 half step;
    // bar 1 plays offset 2 four times and adds the pickup: 8 + 4 + 1 notes.
    ASSERT_EQ(n.size(), 8u + 4u + 1u);
    for (int q = 0; q < 4; ++q) {
        EXPECT_EQ(n[std::size_t(2 * q)].t, 4.0 * q + 2);
        EXPECT_EQ(n[std::size_t(2 * q)].vel(), 0.95);
        EXPECT_EQ(n[std::size_t(2 * q + 1)].t, 4.0 * q + 3);
        EXPECT_EQ(n[std::size_t(2 * q + 1)].vel(), 0.72);
        EXPECT_EQ(n[std::size_t(2 * q)].p, 33);  // A1 within 28..40
    }
    // Bar 1 uses degree 5, F, folded to F1 at 29.
    EXPECT_EQ(n[8].p, 29);  // F1
    EXPECT_EQ(n[8].t, 18.0);
    EXPECT_EQ(n[12].p, 41);  // the octave pickup
    // Step 31 is the last step of bar 1, 16 + 15.
    EXPECT_EQ(n[12].t, 31.0);
    EXPECT_EQ(n[12].vel(), 0.6);
}

TEST(GerarNotas, StabSorteiaDuracaoDeCadaNota) {
    // C major [0,4,5,3]; rhythm [3,10]; six notes with lengths drawn one by one.
    Roteiro r{{0.0, 0.0, 0.1, 0.6, 0.2, 0.7, 0.8, 0.3}};
    const auto n = ia::gerarNotas("stab", tomDe(0, "maior"), 1, r.rnd());
    ASSERT_EQ(n.size(), 6u);
    // The length draws 0.1, 0.2 and 0.3 give length 1, while 0.6, 0.7 and 0.8 give length 2.
    const double d[] = {1, 2, 1, 2, 2, 1};
    const int p[] = {60, 52, 55, 60, 52, 55};  // C3 E3 G3 folded into 52..72
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(n[i].d, d[i]) << i;
        EXPECT_EQ(n[i].p, p[i]) << i;
        EXPECT_EQ(n[i].t, i < 3 ? 3.0 : 10.0);
        EXPECT_EQ(n[i].vel(), 0.85);
    }
    EXPECT_TRUE(r.valores.empty());
}

TEST(GerarNotas, LeadComSorteioZeroEAlto) {
    Contador zero{0.0};
    const auto n = ia::gerarNotas("lead", tomDe(9, "menor"), 1, zero.rnd());
    ASSERT_EQ(n.size(), 8u);  // step 2
    const int ordem[] = {0, 1, 2, 1};
    const int acorde[] = {69, 72, 76};  // A C E an octave up, within 64..84
    // The arpeggio cycles root, third, fifth, third, with velocities alternating 0.9 and 0.7.
    for (std::size_t k = 0; k < 8; ++k) {
        EXPECT_EQ(n[k].p, acorde[ordem[k % 4]]) << k;
        EXPECT_EQ(n[k].t, 2.0 * double(k));
        EXPECT_EQ(n[k].d, 1.0);
        EXPECT_EQ(n[k].vel(), k % 2 == 0 ? 0.9 : 0.7);
    }
    Contador alto{0.99};
    // A type not among the named ones still produces an arpeggio; here the high draw picks step 4.
    const auto m = ia::gerarNotas("qualquer", tomDe(9, "menor"), 1, alto.rnd());
    ASSERT_EQ(m.size(), 4u);  // step 4, order [2,1,0,1]; progression [0,3,0,4] starts on A
    EXPECT_EQ(m[0].p, 76);
    EXPECT_EQ(m[1].p, 72);
    EXPECT_EQ(m[2].p, 69);
    EXPECT_EQ(m[0].d, 2.0);
    EXPECT_EQ(m[1].vel(), 0.9);
    EXPECT_EQ(alto.usados, 3);
}

TEST(GerarNotas, SementeReproduzAIdeia) {
    const projeto::Tom t = tomDe(2, "menor");
    for (const char* tipo : {"baixo", "stab", "lead"}) {
        // The same seed must reproduce every pitch, start and length.
        const auto a = ia::gerarNotas(tipo, t, 8, ia::rndSemente(42));
        const auto b = ia::gerarNotas(tipo, t, 8, ia::rndSemente(42));
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(a[i].p, b[i].p);
            EXPECT_EQ(a[i].t, b[i].t);
            EXPECT_EQ(a[i].d, b[i].d);
        }
    }
    // Every draw from a seeded source lies in [0, 1).
    ia::Rnd r = ia::rndSemente(1);
    for (int i = 0; i < 1000; ++i) {
        const double v = r();
        ASSERT_GE(v, 0.0);
        ASSERT_LT(v, 1.0);
    }
    // Other seeds give other ideas, each in key and inside its bars.
    for (const auto& [raiz, modo] : {std::pair{2, "menor"}, std::pair{7, "maior"}}) {
        const projeto::Tom tom = tomDe(raiz, modo);
        const auto& escala = projeto::ESCALAS(modo);
        for (const char* tipo : {"baixo", "stab", "pad", "lead"}) {
            SCOPED_TRACE(::testing::Message() << tipo << " in " << raiz << " " << modo);
            std::set<std::vector<std::tuple<int, double, double>>> ideias;
            for (std::uint64_t semente = 1; semente <= 12; ++semente) {
                const auto notas = ia::gerarNotas(tipo, tom, 2, ia::rndSemente(semente));
                ASSERT_FALSE(notas.empty());
                std::vector<std::tuple<int, double, double>> ideia;
                for (const auto& n : notas) {
                    ideia.emplace_back(n.p, n.t, n.d);
                    // Pitch class relative to the root, made non-negative by adding 12 before the
                    // second modulo: p = 1 with raiz = 2 gives 11.
                    const int classe = ((n.p - raiz) % 12 + 12) % 12;
                    EXPECT_NE(std::find(escala.begin(), escala.end(), classe), escala.end()) << "pitch " << n.p;
                    EXPECT_GE(n.t, 0);
                    EXPECT_GT(n.d, 0);
                    // Every note must end within the two 16-step bars.
                    EXPECT_LE(n.t + n.d, 2 * 16) << "note at " << n.t;
                }
                // The set drops duplicates, so its size counts the distinct ideas among the 12
                // seeds.
                ideias.insert(ideia);
            }
            // Pads hold chords from a short list of progressions; the lines vary far more.
            EXPECT_GE(ideias.size(), std::string(tipo) == "pad" ? 2u : 8u);
        }
    }
    ia::Rnd a = ia::rndSemente(1), b = ia::rndSemente(2);
    int iguais = 0;
    // Two different seeds should almost never yield equal values at the same position.
    for (int i = 0; i < 100; ++i) iguais += a() == b();
    EXPECT_LT(iguais, 3);
}

TEST(Pegar, FicaDentroDaLista) {
    // The index stays in 0..n-1: 0.74 × 4 = 2.96 gives 2, 1.0 gives 3 rather than 4, and negative
    // or NaN draws give 0.
    EXPECT_EQ(ia::pegar(4, [] { return 0.0; }), 0u);
    EXPECT_EQ(ia::pegar(4, [] { return 0.74; }), 2u);
    EXPECT_EQ(ia::pegar(4, [] { return 1.0; }), 3u);
    EXPECT_EQ(ia::pegar(4, [] { return -0.5; }), 0u);
    EXPECT_EQ(ia::pegar(4, [] { return std::nan(""); }), 0u);
}

TEST(Combina, RodaCamelot) {
    // On the Camelot wheel A minor is 8A.
    const projeto::Tom am = tomDe(9, "menor");
    EXPECT_EQ(ia::combina(am, am), "igual");
    EXPECT_EQ(ia::combina(am, tomDe(0, "maior")), "vizinho");  // 8A, 8B
    EXPECT_EQ(ia::combina(am, tomDe(4, "menor")), "vizinho");  // 8A, 9A
    EXPECT_EQ(ia::combina(am, tomDe(2, "menor")), "vizinho");  // 8A, 7A
    // Three numbers apart, or a change of both number and letter, counts as a clash.
    EXPECT_EQ(ia::combina(am, tomDe(6, "menor")), "briga");    // 8A, 11A
    EXPECT_EQ(ia::combina(am, tomDe(7, "maior")), "briga");    // 8A, 9B
    // The wheel wraps around, so 12 and 1 are neighbours.
    EXPECT_EQ(ia::combina(tomDe(8, "menor"), tomDe(1, "menor")), "vizinho");  // 1A, 12A
    EXPECT_EQ(ia::combina(tomDe(11, "maior"), tomDe(4, "maior")), "vizinho");  // 1B, 12B
}

}  // namespace
