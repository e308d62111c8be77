/*
 * Key, scale, note-name and clip lookups over fixed tables, plus transposing a whole project. Most
 * functions first reduce a note or root to a pitch class with classe, so any whole number indexes
 * the tables. mudarRaiz takes the shortest shift from deslocamentoRaiz, stores the root, then
 * passes each synth clip to moverNotas.
 */
#include "projeto/teoria.h"

#include "projeto/Projeto.h"

#include <cmath>

namespace projeto {

double arred(double x) { return std::floor(x + 0.5); }

double fimDaMusica(const Projeto& p) { return p.compassos * 240.0 / p.bpm; }

// C++ % keeps the dividend's sign (-1 % 12 is -1), so adding 12 and taking % again gives 11.
int classe(int m) { return ((m % 12) + 12) % 12; }

const std::array<const char*, 12> NOMES = {"C",  "C#", "D",  "D#", "E",  "F",
                                           "F#", "G",  "G#", "A",  "A#", "B"};
const std::array<const char*, 12> NOMES_PT = {"Dó",   "Dó#", "Ré",   "Ré#", "Mi", "Fá",
                                              "Fá#", "Sol", "Sol#", "Lá",  "Lá#", "Si"};

const std::array<int, 7> ESCALA_MENOR = {0, 2, 3, 5, 7, 8, 10};
const std::array<int, 7> ESCALA_MAIOR = {0, 2, 4, 5, 7, 9, 11};

const std::array<int, 7>& ESCALAS(const std::string& modo) {
    return modo == "maior" ? ESCALA_MAIOR : ESCALA_MENOR;
}

// Row 0 is minor and row 1 major, columns by pitch class from C: A minor (raiz 9) gives 8A.
const std::array<std::array<const char*, 12>, 2> CAMELOT = {{
    {"5A", "12A", "7A", "2A", "9A", "4A", "11A", "6A", "1A", "8A", "3A", "10A"},
    {"8B", "3B", "10B", "5B", "12B", "7B", "2B", "9B", "4B", "11B", "6B", "1B"},
}};

const std::array<Voz, 5> VOZES = {{
    {"kick", "Kick", 36},
    {"clap", "Clap", 39},
    {"hat", "Hat", 42},
    {"aberto", "Hat aberto", 46},
    {"perc", "Perc", 37},
}};

int indiceVoz(const std::string& id) {
    for (size_t i = 0; i < VOZES.size(); ++i)
        if (id == VOZES[i].id) return static_cast<int>(i);
    return -1;
}

std::string camelot(const Tom& tom) {
    return CAMELOT[tom.modo == "maior" ? 1 : 0][classe(tom.raiz)];
}

bool naEscala(int nota, const Tom& tom) {
    int d = classe(nota - tom.raiz);
    for (int o : ESCALAS(tom.modo))
        if (o == d) return true;
    return false;
}

std::string nomeNota(int m) {
    // Octave is floor(m / 12) - 1, also for negative numbers.
    int oitava = static_cast<int>(std::floor(m / 12.0)) - 1;
    return std::string(NOMES[classe(m)]) + std::to_string(oitava);
}

bool temNotas(const Faixa& f) { return f.tipo == "synth" || f.tipo == "sampler"; }

const Clipe* clipeEm(const Faixa& f, double n) {
    for (const auto& c : f.clipes)
        if (c.ini * PASSOS <= n && n < (c.ini + c.comp) * PASSOS) return &c;
    return nullptr;
}

Clipe* clipeEm(Faixa& f, double n) {
    return const_cast<Clipe*>(clipeEm(static_cast<const Faixa&>(f), n));
}

int deslocamentoRaiz(int velha, int nova) {
    int d = classe(nova - velha);
    // From C (0) to G (7), d is 7, so the move is -5; a tritone (6) stays +6.
    return d > 6 ? d - 12 : d;
}

static void moverNotas(Clipe& c, int d) {
    if (!c.notas) return;
    for (auto& n : *c.notas) {
        int p = n.p + d;
        // With d in -5..6, a note already in 0..127 leaves that range by less than an octave, so
        // one correction brings it back.
        if (p > 127) p -= 12;
        if (p < 0) p += 12;
        n.p = p;
    }
}

void mudarRaiz(Projeto& p, int novaRaiz) {
    int d = deslocamentoRaiz(p.tom.raiz, novaRaiz);
    // The root is stored even when d is 0, as a pitch class: novaRaiz 14 stores 2.
    p.tom.raiz = classe(novaRaiz);
    if (d == 0) return;
    for (auto& f : p.faixas) {
        // Sampler tracks also hold notes (temNotas) but keep their pitches here.
        if (f.tipo != "synth") continue;
        for (auto& c : f.clipes) moverNotas(c, d);
        if (f.vivo)
            for (auto& s : *f.vivo)
                if (s) moverNotas(*s, d);
    }
}

}  // namespace projeto
