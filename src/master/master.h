// The mastering service: a mix in, the mastered stereo mix and its report out. Runs on the
// caller's thread (app::masterizar runs it on the mastering worker). The report is the core's
// typed record; the edges (command line, application) make their text or JSON from it.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "decod/Audio.h"
#include "master/nucleo.h"

namespace master {

// The mix: the program's one planar audio type (every channel the same number of frames).
using Mix = decod::Audio;

struct Masterizado {
    Mix buffer;      // always two channels, the length and rate of the input
    Resultado info;  // the report: antes, depois, ajustes, motivos (and how the search went)
};

// Samples beyond this (+60 dB over full scale) are no sound a file could mean to hold.
inline constexpr float AMOSTRA_MAXIMA = 1000.0f;

// Throws std::runtime_error (Portuguese text) when a channel holds a sample that is not a number,
// is infinite, or is larger than AMOSTRA_MAXIMA: the figures of such audio would mean nothing.
void conferirAmostras(const decod::Canais& canais);

// Masters `buf` in the mode `modo` ("pista" or "streaming"; anything else means "pista"). Fails
// with std::runtime_error carrying a Portuguese text. Pass the mix with std::move to let its first
// channels move instead of being copied.
Masterizado masterizarAgora(Mix buf, std::string_view modo = "pista");

}  // namespace master
