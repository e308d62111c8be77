// Stems: one WAV per track, each the whole song with that track alone, packed in a stored ZIP.
// Control side (may take long: one offline render per track, one after another).
#pragma once

#include "compat/zip.h"
#include "decod/Audio.h"
#include "projeto/Projeto.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace motor {
class Biblioteca;
}

namespace compat {

// Rendered audio: planar channels at `taxa` Hz, the first casa of the song at frame 0.
using Render = decod::Audio;

// Renders a whole project offline (the song plus its tail). The caller binds the sample map and
// the engine; the exporters only say which project to render.
using Renderizador = std::function<Render(const projeto::Projeto&)>;

// The engine's offline render (whole song plus tail, 44.1 kHz) over the samples of `am`, which
// must outlive the returned function.
Renderizador renderizadorMotor(motor::Biblioteca& am);

// Progress: index from 0, count, track name; called before each track is rendered.
using ProgressoStems = std::function<void(std::size_t, std::size_t, const std::string&)>;

// The tracks that get a stem: those with at least one arrangement clip, in project order.
std::vector<std::size_t> faixasComStem(const projeto::Projeto& p);

// The project as rendered for one stem: every mute cleared, only track `i` soloed.
projeto::Projeto projetoSolo(const projeto::Projeto& p, std::size_t i);

// Entry name of stem number `posicao` (from 1): "01 Baixo.wav", the track name cleaned for a file.
std::string nomeStem(std::size_t posicao, const std::string& nomeFaixa);

// The archive of stems, each cut at the song's length (bars x 240 / BPM seconds). `p` is not
// changed. A render failure propagates; no track with clips gives an empty archive.
Bytes stems(const projeto::Projeto& p, const Renderizador& renderizar, const ProgressoStems& aoAndar = {});

// The same archive written to `saida` one stem at a time: each is rendered, written and freed
// before the next, so a long song needs the memory of one stem. The archive's size at the engine's
// rate (stereo, 16 bits) is checked before the first render: ErroCompat when it would not fit.
void gravarStems(const projeto::Projeto& p, const Renderizador& renderizar, const EscritorZip::Saida& saida,
                 const ProgressoStems& aoAndar = {});

}  // namespace compat
