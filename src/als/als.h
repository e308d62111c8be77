// Live Set export: the project as an Ableton Live 12 set in a ZIP with its samples. Tracks,
// arrangement clips, Live-view slots (first 8) as Session clips, tempo, volume, pan and mute; each
// drum, synth or sampler track also gets an audio track with its own sound rendered. Control side
// (may take long: one offline render per such track).
#pragma once

#include "als/als-modelo.h"
#include "compat/stems.h"
#include "compat/zip.h"
#include "projeto/Projeto.h"
#include "projeto/arquivo.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>

namespace als {

using Bytes = compat::Bytes;

// The text is meant for the user (Portuguese).
struct ErroAls : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A sample as the exporter needs it: its name and its decoded audio (no channels when it could
// not be decoded: its clips are left out).
struct AmostraAls {
    std::string nome;
    compat::Render audio;
};
using Amostras = std::map<std::string, AmostraAls>;

// Decodes every sample of the map (44.1 kHz); one that fails keeps its name and no audio.
Amostras decodificar(const projeto::MapaAmostras& mapa);

// Progress texts: "Gravando o som de ${nome}…" before each render, "Montando o set do Ableton…"
// before the assembly.
using ProgressoAls = std::function<void(const std::string&)>;

inline constexpr int CENAS = 8;

// Live's colour index (0..69) for a track colour of the palette; (i * 7) mod 70 otherwise, i the
// track's index among the exported tracks.
int corLive(const std::string& cor, int i);

// Live's drum note of a voice (C1 = kick); 37 for an unknown voice.
int notaBateria(const std::string& voz);

// The set's XML text (before gzip) and the sample files, for the tests and the ZIP.
struct Set {
    std::string xml;
    std::vector<compat::Entrada> amostras;  // "Samples/Imported/${file}.wav", in the order written
};
// The templates an export clones (the built-in ones unless a caller brings others, e.g. newer
// ones from a set saved by Live, or broken ones in a test).
struct Modelos {
    const char* base = BASE;
    const char* faixaMidi = FAIXA_MIDI;
    const char* faixaAudio = FAIXA_AUDIO;
    const char* clipeMidi = CLIPE_MIDI;
    const char* clipeAudio = CLIPE_AUDIO;
};
// `quando` (Unix seconds) is the samples' modification date the set states; the ZIP gives its files
// the same, so that Live, comparing the two, takes the samples as unchanged.
Set montarSet(const projeto::Projeto& p, const Amostras& amostras, const compat::Renderizador& renderizar,
              const ProgressoAls& aoAndar = {}, const Modelos& modelos = {}, std::int64_t quando = 0);

// gzip (RFC 1952) of the bytes, one pass.
Bytes gzip(const std::string& texto);

// The ZIP: the folder "${nome} Project/" with "${nome}.als", the folder "Ableton Project Info/"
// (by which Live knows the project folder, and finds the samples by their path relative to it),
// then every sample under "Samples/Imported/", all dated `quando`. A template path that is missing raises ErroAls "modelo
// do Ableton sem ${caminho}"; a render failure propagates.
Bytes exportarAls(const projeto::Projeto& p, const Amostras& amostras, const compat::Renderizador& renderizar,
                  const ProgressoAls& aoAndar = {}, std::int64_t quando = std::time(nullptr));

// Whether the engine plays this audio: at least 2 frames at a rate it takes (3 to 768 kHz).
bool tocavel(const compat::Render& audio);

}  // namespace als
