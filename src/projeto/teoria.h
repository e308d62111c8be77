// The fixed musical vocabulary shared by every module: grid, note names, scales, Camelot codes,
// drum voices and lookups on tracks and clips. Constants and pure functions; any thread.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace projeto {

struct Faixa;
struct Clipe;
struct Projeto;
struct Tom;

inline constexpr int PASSOS = 16;  // casas (sixteenth notes) per bar

// Nearest whole number with halves going up, also below zero (floor(x + 0.5)). The one rounding
// used wherever the program rounds musical values; std::round rounds -2.5 to -3.
double arred(double x);

// The song's end in seconds (compassos x 240 / bpm): where the render and the exports cut.
double fimDaMusica(const Projeto& p);

// Pitch class in 0..11 for any whole number, negative ones included.
int classe(int m);

extern const std::array<const char*, 12> NOMES;
extern const std::array<const char*, 12> NOMES_PT;

// Semitone offsets from the root by mode.
extern const std::array<int, 7> ESCALA_MENOR;
extern const std::array<int, 7> ESCALA_MAIOR;
// ESCALAS[modo]: "maior" gives the major scale; anything else the natural minor.
const std::array<int, 7>& ESCALAS(const std::string& modo);

// CAMELOT[modo == "maior"][raiz]
extern const std::array<std::array<const char*, 12>, 2> CAMELOT;

struct Voz {
    const char* id;
    const char* nome;
    int gm;  // General MIDI percussion note
};
// Drum voices in row order: kick, clap, hat, aberto, perc.
extern const std::array<Voz, 5> VOZES;
// Index of a voice id in VOZES, or -1.
int indiceVoz(const std::string& id);

std::string camelot(const Tom& tom);
bool naEscala(int nota, const Tom& tom);
std::string nomeNota(int m);
bool temNotas(const Faixa& f);
// First arrangement clip in list order covering absolute casa n; nullptr when none.
const Clipe* clipeEm(const Faixa& f, double n);
Clipe* clipeEm(Faixa& f, double n);

// Shortest move in semitones (-5..+6) from one root to another.
int deslocamentoRaiz(int velha, int nova);
// Moves every note of every clip (arrangement and live slots) of every synth track by the
// shortest interval to the new root and sets the key's root. A note that would leave 0..127 moves
// an octave the other way instead.
void mudarRaiz(Projeto& p, int novaRaiz);

}  // namespace projeto
