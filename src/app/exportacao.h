// The exports, as the screen and the command line both make them: the song as a WAV, the stems,
// the Live Set. Each composes the engine's offline render with the file writer; the caller chooses
// where the bytes go. Any thread (each call makes its own offline engine).
#pragma once

#include "compat/stems.h"
#include "motor/Biblioteca.h"
#include "motor/render.h"
#include "projeto/Projeto.h"
#include "projeto/arquivo.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace app {

// The longest render held in memory: 2^27 frames, about 50 minutes at 44.1 kHz (1 GiB of stereo
// float, half that in the WAV).
inline constexpr double MAX_QUADROS_RENDER = 134217728;

struct WavExportado {
    std::vector<std::uint8_t> bytes;  // 16-bit WAV, cut where the range ends (the tail is left out)
    motor::Analise analise;           // of what was written
    std::size_t quadros = 0;          // written
    double taxa = 44100;
    double segundosRender = 0;        // rendered, tail included
};

// The engine's offline render as the exporters take it (the whole song plus its tail at 44.1 kHz)
// over the samples of `am`, which must outlive the function.
compat::Renderizador renderizadorMotor(motor::Biblioteca& am);

// Refuses a render too long to hold (std::runtime_error, the user's text). The range is the
// caller's to check against the song.
void conferirTamanho(const projeto::Projeto& p, const motor::OpcoesRender& o);

// Bars o.ini..o.fim (the whole song by default) rendered by the engine and written as a WAV.
WavExportado exportarWav(const projeto::Projeto& p, motor::Biblioteca& am, const motor::OpcoesRender& o = {});
// The same from a plan already compiled for the project `p`.
WavExportado exportarWav(std::shared_ptr<const motor::Plano> plano, const projeto::Projeto& p,
                         const motor::OpcoesRender& o = {});

// One WAV per track with clips, each the song's length, into a ZIP written through `escrever`.
// Returns how many samples could not be read (their clips sound as silence).
std::size_t exportarStems(const projeto::Projeto& p, const projeto::MapaAmostras& mapa,
                          const std::function<void(const std::uint8_t*, std::size_t)>& escrever,
                          const compat::ProgressoStems& aoAndar = {});

struct SetExportado {
    std::vector<std::uint8_t> zip;
    std::size_t ilegiveis = 0;  // samples that could not be read
};
// The Live Set ZIP; progress texts through `aoAndar`.
SetExportado exportarAls(const projeto::Projeto& p, const projeto::MapaAmostras& mapa,
                         const std::function<void(const std::string&)>& aoAndar = {});

}  // namespace app
