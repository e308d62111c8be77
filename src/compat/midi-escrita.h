// Standard MIDI File writer: the project's drum, synth and sampler tracks as a type-1 file at 96
// ticks per quarter note. It belongs with the engine's exports; it lives here, beside the reader.
// Pure; any thread.
#pragma once

#include "compat/zip.h"
#include "projeto/Projeto.h"

namespace compat {

inline constexpr int PPQ = 96;           // ticks per quarter note written
inline constexpr int POR_CASA = PPQ / 4;  // ticks per casa

// File bytes (media type "audio/midi"): a conductor track with tempo and 4/4, then one track per
// non-audio track of `p` in project order, named after it, on channel 10 for drums and 1 for the
// others. Note-offs come before note-ons at the same tick; no running status.
Bytes midi(const projeto::Projeto& p);

}  // namespace compat
