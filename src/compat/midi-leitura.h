// Standard MIDI File reader (type 0 or 1) and the conversion of a read track into clips of the
// project's grid. Untrusted input: every malformed file fails as a whole with a Portuguese text.
// Pure; any thread.
#pragma once

#include "compat/zip.h"
#include "projeto/Projeto.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace compat {

struct NotaMidi {
    std::uint64_t tick = 0;  // start
    int nota = 60;
    int vel = 100;  // 1..127
    int canal = 0;  // 0..15
    std::uint64_t dur = 0;  // ticks
};

struct TrilhaMidi {
    std::string nome;
    std::vector<NotaMidi> notas;
    bool bateria = false;  // every note on channel 10
};

struct LeituraMidi {
    int ppq = 96;                // the file's division, ticks per quarter note
    std::optional<double> bpm;   // first tempo of the file, two decimals
    std::vector<TrilhaMidi> trilhas;  // tracks holding notes, in file order
    std::size_t semFim = 0;           // note-ons never released (left out), for the message
};

inline constexpr const char* MIDI_NAO_E = "Este arquivo não é MIDI.";
inline constexpr const char* MIDI_ILEGIVEL = "Não consegui ler esse MIDI.";

// Reads a file's bytes. Not "MThd": ErroCompat MIDI_NAO_E. A division of 0 or in time code, a
// chunk or event cut by the end of its chunk or of the file, a running-status byte with no status
// before it, or a variable-length number longer than 4 bytes: ErroCompat MIDI_ILEGIVEL, nothing
// partial. An unknown chunk where a track should start ends reading with the tracks so far.
LeituraMidi lerMidi(const std::uint8_t* dados, std::size_t n);
LeituraMidi lerMidi(const Bytes& dados);

// Drum voice of a General MIDI note as read into a drum clip ("perc" for notes not in the map).
const char* vozDaNota(int nota);

// Clips of one read track at division `ppq`: one-bar drum patterns, one clip per run of identical
// consecutive bars, for a drum track; one note clip otherwise. `novoId` makes clip ids ("c").
std::vector<projeto::Clipe> trilhaParaClipe(const TrilhaMidi& tr, int ppq,
                                            const std::function<std::string(const std::string&)>& novoId);

}  // namespace compat
