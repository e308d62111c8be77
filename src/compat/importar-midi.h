// The import of a read MIDI file into a project: one drum or synth track per MIDI track, with its
// clips, the song grown to hold them (up to MAX_COMPASSOS bars). Pure over the record it is given;
// the caller owns the undo step.
#pragma once

#include "compat/midi-leitura.h"
#include "projeto/Projeto.h"
#include "projeto/normalizar.h"

#include <string>

namespace compat {

// The longest song an import may grow to: the one bound of every song.
inline constexpr double MAX_COMPASSOS = projeto::MAX_COMPASSOS;

struct ImportacaoMidi {
    int trilhas = 0;
    std::string faixaId;   // the first new track, to select
    std::string clipeId;   // its first clip, empty when it has none
    bool cortado = false;  // material past MAX_COMPASSOS was left out
    std::string aviso;     // the toast text
};

// Synth preset for a read track: "baixo", "pad", "stab" or "lead" (by mean pitch, chords and
// mean length against two beats of `ppq`).
std::string presetDaTrilha(const TrilhaMidi& tr, int ppq);

// Adds the tracks of `m` to `p`. The project tempo is left as it is. ErroCompat "Esse MIDI não tem
// notas." when the file has no note track (and `p` is untouched).
ImportacaoMidi importarMidi(projeto::Projeto& p, const LeituraMidi& m);

}  // namespace compat
