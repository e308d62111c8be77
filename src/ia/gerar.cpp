// Pattern and note generation. Every draw is commented where it happens: their order is what a
// seed reproduces.
#include "ia/gerar.h"

#include "projeto/teoria.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>

namespace ia {

namespace {

// Platform-independent: the 53 high bits of a 64-bit Mersenne Twister (the standard
// distributions differ between libraries).
Rnd deGerador(std::shared_ptr<std::mt19937_64> g) {
    // Shifting off the low 11 bits leaves 53, which a double holds exactly, and scaling by 2^-53
    // maps them onto [0, 1) without reaching 1. Copies of the returned function share the
    // generator, so they advance a single sequence.
    return [g]() { return static_cast<double>((*g)() >> 11) * (1.0 / 9007199254740992.0); };
}

bool eh(const std::string& a, const char* b) { return a == b; }

}  // namespace

Rnd rndPadrao() {
    std::random_device rd;
    // Two random_device results, the first shifted up 32 bits, are combined by XOR into the 64-bit
    // seed.
    const std::uint64_t s = (static_cast<std::uint64_t>(rd()) << 32) ^ rd();
    return deGerador(std::make_shared<std::mt19937_64>(s));
}

Rnd rndSemente(std::uint64_t semente) { return deGerador(std::make_shared<std::mt19937_64>(semente)); }

std::size_t pegar(std::size_t tamanho, const Rnd& rnd) {
    // The draw comes before the size check, so an empty list still consumes one number and later
    // draws stay aligned for a seed.
    const double v = rnd();
    if (tamanho == 0) return 0;
    const double i = std::floor(v * static_cast<double>(tamanho));
    if (!(i >= 0)) return 0;  // also NaN
    // If the source returns 1 or more, the index is clamped to the last element.
    if (i >= static_cast<double>(tamanho)) return tamanho - 1;
    return static_cast<std::size_t>(i);
}

const std::vector<std::vector<int>>& PROGRESSOES(const std::string& modo) {
    static const std::vector<std::vector<int>> menor = {
        {0, 5, 6, 4}, {0, 6, 5, 6}, {0, 3, 5, 4}, {0, 0, 5, 6}, {0, 3, 0, 4}};
    static const std::vector<std::vector<int>> maior = {{0, 4, 5, 3}, {0, 5, 3, 4}, {3, 4, 0, 5}, {0, 3, 4, 3}};
    return modo == "maior" ? maior : menor;
}

int grau(const projeto::Tom& tom, int g, int oitavaBase) {
    const auto& e = projeto::ESCALAS(tom.modo);
    // Floor division puts negative degrees in the octave beneath: g = -1 gives o = -1 and i = 6,
    // while g = 9 gives o = 1 and i = 2.
    const int o = static_cast<int>(std::floor(g / 7.0));
    const int i = ((g % 7) + 7) % 7;
    return oitavaBase + tom.raiz + e[static_cast<std::size_t>(i)] + 12 * o;
}

int perto(int m, int lo, int hi) {
    while (m < lo) m += 12;
    while (m > hi) m -= 12;
    return m;
}

Padrao gerarBatida(const std::string& secao, const Rnd& rnd) {
    Padrao p;
    // Each voice gets an all-zero line of projeto::PASSOS steps, in projeto::VOZES order. The
    // indices below take that order as kick, clap, hat, aberto, perc.
    for (const auto& v : projeto::VOZES) p.emplace_back(v.id, projeto::Linha(projeto::PASSOS, 0));
    auto& kick = p[0].second;
    auto& clap = p[1].second;
    auto& hat = p[2].second;
    auto& aberto = p[3].second;
    auto& perc = p[4].second;
    const bool pausa = eh(secao, "Break");
    const bool cheio = eh(secao, "Groove") || eh(secao, "Drop");

    if (!pausa)
        for (int s : {0, 4, 8, 12}) kick[static_cast<std::size_t>(s)] = 1;
    // Break also passes this test, so it draws here and again below and then clears the claps: two
    // draws before the hats.
    if (!eh(secao, "Intro") && !eh(secao, "Outro")) {
        const bool tres = !(rnd() < 0.8);  // draw: clap on 4, 12 or on 4, 12, 15
        clap[4] = clap[12] = 1;
        if (tres) clap[15] = 1;
    }
    if (pausa) {
        const bool suave = rnd() < 0.5;  // draw: soft clap or none
        std::fill(clap.begin(), clap.end(), 0);
        if (suave) clap[4] = clap[12] = 2;
    }
    for (int s : {2, 6, 10, 14}) hat[static_cast<std::size_t>(s)] = 1;
    // Every odd step draws whether it hits or not, so a full section always takes eight draws
    // here.
    if (cheio)
        for (int s = 1; s < 16; s += 2)
            if (rnd() < 0.45) hat[static_cast<std::size_t>(s)] = 2;  // draw per odd step
    if (eh(secao, "Drop")) {
        static const std::vector<std::vector<int>> abertos = {{2, 10}, {2, 6, 10, 14}, {6, 14}};
        for (int s : abertos[pegar(abertos.size(), rnd)]) aberto[static_cast<std::size_t>(s)] = 1;  // draw
    }
    if (cheio)
        for (int s : {3, 5, 7, 11, 13, 15})
            if (rnd() < 0.3) perc[static_cast<std::size_t>(s)] = rnd() < 0.5 ? 1 : 2;  // draw, then value
    return p;
}

namespace {

projeto::Nota nota(int p, double t, double d, double v) {
    projeto::Nota n;
    n.p = p;
    n.t = t;
    n.d = d;
    n.v = v;
    return n;
}

}  // namespace

std::vector<projeto::Nota> gerarNotas(const std::string& tipo, const projeto::Tom& tom, const Rnd& rnd) {
    return gerarNotas(tipo, tom, 4, rnd);
}

std::vector<projeto::Nota> gerarNotas(const std::string& tipo, const projeto::Tom& tom, int len, const Rnd& rnd) {
    const auto& progs = PROGRESSOES(tom.modo);
    // One progression serves every bar, and b % 4 repeats it after four bars.
    const auto& prog = progs[pegar(progs.size(), rnd)];  // draw: progression
    std::vector<projeto::Nota> notas;
    for (int b = 0; b < len; ++b) {
        const int g = prog[static_cast<std::size_t>(b % 4)];
        // The triad stacks scale thirds, degrees g, g+2 and g+4 from the 48 reference. For
        // example, g = 5 gives degrees 5, 7 and 9, and grau lifts the last two an octave.
        const int acorde[3] = {grau(tom, g, 48), grau(tom, g + 2, 48), grau(tom, g + 4, 48)};
        const double base = b * 16.0;
        if (tipo == "baixo") {
            // The root goes two octaves down, then is folded into 28..40.
            const int raiz = perto(acorde[0] - 24, 28, 40);
            static const std::vector<std::vector<double>> ritmos = {{2, 3}, {2}, {1, 2, 3}, {2, 3, 3.5}};
            // A new rhythm is drawn every bar, before that bar's pickup draw.
            const auto& ritmo = ritmos[pegar(ritmos.size(), rnd)];  // draw: rhythm
            for (int q = 0; q < 4; ++q)
                for (double s : ritmo)
                    if (s == std::floor(s)) notas.push_back(nota(raiz, base + 4 * q + s, 1, s == 2 ? 0.95 : 0.72));
            if (rnd() < 0.5) notas.push_back(nota(raiz + 12, base + 15, 1, 0.6));  // draw: pickup
        } else if (tipo == "stab") {
            static const std::vector<std::vector<int>> ritmos = {{3, 10}, {2, 6, 10, 14}, {0, 3, 6, 10, 13}, {3, 6, 11}};
            const auto& ritmo = ritmos[pegar(ritmos.size(), rnd)];  // draw: rhythm
            for (int s : ritmo)
                for (int m : acorde) {
                    // Each hit takes three length draws, one per chord note, in rhythm-then-chord
                    // order.
                    const double d = rnd() < 0.5 ? 1 : 2;  // draw: length of each note
                    notas.push_back(nota(perto(m, 52, 72), base + s, d, 0.85));
                }
        } else if (tipo == "pad") {
            // Pads take no draws.
            for (int m : acorde) notas.push_back(nota(perto(m, 52, 72), base, 16, 0.8));
        } else {
            static const std::vector<std::vector<int>> ordens = {{0, 1, 2, 1}, {0, 2, 1, 2}, {2, 1, 0, 1}};
            const auto& ordem = ordens[pegar(ordens.size(), rnd)];  // draw: order
            // Step 2 gives eight notes of length 1 per bar, and step 4 gives four notes of length
            // 2. Notes on a beat (s % 4 == 0) get 0.9, so with step 4 every note does.
            const int passo = pegar(2, rnd) == 0 ? 2 : 4;         // draw: step
            int k = 0;
            // k cycles through the four-entry order, twice per bar when the step is 2. Each pitch
            // is raised an octave and folded into 64..84.
            for (int s = 0; s < 16; s += passo, ++k)
                notas.push_back(nota(perto(acorde[ordem[static_cast<std::size_t>(k % 4)]] + 12, 64, 84), base + s,
                                     passo == 4 ? 2 : 1, s % 4 == 0 ? 0.9 : 0.7));
        }
    }
    return notas;
}

std::string combina(const projeto::Tom& a, const projeto::Tom& b) {
    const std::string ca = projeto::camelot(a), cb = projeto::camelot(b);
    if (ca == cb) return "igual";
    // atoi reads the leading number of each code and back() its last character. The same number
    // with another letter is the relative key.
    const int na = std::atoi(ca.c_str()), nb = std::atoi(cb.c_str());
    if (na == nb) return "vizinho";
    const int dif = std::abs(na - nb);
    // dif 11 joins 12 and 1 where the wheel wraps.
    if (ca.back() == cb.back() && (dif == 1 || dif == 11)) return "vizinho";
    return "briga";
}

}  // namespace ia
