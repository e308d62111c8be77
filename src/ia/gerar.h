// Musical ideas written locally: a one-bar drum pattern for a song section, note clips in key
// for bass, stabs, pads and leads, and whether two keys mix on the Camelot wheel. Pure apart from
// the random source, which every generator takes last; the order of the draws is part of the
// behaviour, so a seeded source reproduces an idea. Any thread.
#pragma once

#include "projeto/Projeto.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace ia {

// Uniform numbers in [0, 1).
using Rnd = std::function<double()>;

// Seeded from the system's entropy.
Rnd rndPadrao();
// Reproducible: the same seed gives the same sequence on every platform.
Rnd rndSemente(std::uint64_t semente);

// Element at floor(rnd() x size), kept inside the list whatever the source returns.
std::size_t pegar(std::size_t tamanho, const Rnd& rnd);

// Four-bar progressions as scale degrees from 0, for "maior" or, for any other mode, "menor".
const std::vector<std::vector<int>>& PROGRESSOES(const std::string& modo);

// MIDI pitch of scale degree g (any integer) of the key above the reference pitch.
int grau(const projeto::Tom& tom, int g, int oitavaBase);

// A pitch brought by octaves into lo..hi (first up past lo, then down under hi).
int perto(int m, int lo, int hi);

// Drum pattern in voice order kick, clap, hat, aberto, perc: 16 steps each, 0 off, 1 hit,
// 2 soft hit. `secao` is "Intro", "Groove", "Break", "Drop" or "Outro".
using Padrao = std::vector<std::pair<std::string, projeto::Linha>>;
Padrao gerarBatida(const std::string& secao, const Rnd& rnd);

// Notes for `len` bars; `tipo` "baixo", "stab", "pad" or anything else for a lead line.
std::vector<projeto::Nota> gerarNotas(const std::string& tipo, const projeto::Tom& tom, int len, const Rnd& rnd);
std::vector<projeto::Nota> gerarNotas(const std::string& tipo, const projeto::Tom& tom, const Rnd& rnd);

// "igual" (same Camelot code), "vizinho" (relative key or next number, same letter) or "briga".
std::string combina(const projeto::Tom& a, const projeto::Tom& b);

}  // namespace ia
