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

namespace compat {

// Rendered audio: planar channels at `taxa` Hz, the first casa of the song at frame 0.
using Render = decod::Audio;

// Renders a whole project offline (the song plus its tail, at `Render{}.taxa`). The caller (the
// command line, the application) binds the engine and the sample map; the exporters only say which
// project to render, so they need no engine.
using Renderizador = std::function<Render(const projeto::Projeto&)>;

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
// before the next, so a long song needs the memory of one stem. The sizes at the render's rate
// (stereo, 16 bits) are checked before the first render: each WAV within its 4 GiB
// (std::invalid_argument) and the archive within the ZIP's (ErroCompat).
void gravarStems(const projeto::Projeto& p, const Renderizador& renderizar, const EscritorZip::Saida& saida,
                 const ProgressoStems& aoAndar = {});

}  // namespace compat
