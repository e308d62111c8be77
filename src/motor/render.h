// Offline render of a song through the engine that plays it live, the master chain's delay, the
// peak/RMS analysis. Control side (the caller's thread): each render makes its own offline context
// and engine and drops them.
#pragma once

#include "decod/Audio.h"
#include "wav/Aleatorio.h"
#include "motor/Biblioteca.h"
#include "motor/Plano.h"
#include "projeto/Projeto.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace motor {

// Rendered audio: planar channels at `taxa` Hz.
using Audio = decod::Audio;

struct OpcoesRender {
    double ini = 0;               // first bar
    std::optional<double> fim;    // bar after the last; the song's length when absent
    double taxa = 44100;
    std::uint64_t semente = wav::Aleatorio::SEMENTE_PADRAO;
    // Called now and then with the fraction done (0..1).
    std::function<void(double)> progresso;
};

// Master chain delay in frames at `taxa`, measured once per rate and remembered.
int latenciaMestre(double taxa = 44100);

// Bars ini..fim of the song plus a 2-second tail, two channels, master delay and the largest rack
// latency removed so that the first casa sits at frame 0. Metronome off, loop ignored. Throws std::invalid_argument (Portuguese
// text) for a rate outside 3000..768000 Hz or a bar range that is not a range.
Audio renderizar(std::shared_ptr<const Plano> plano, const OpcoesRender& o = {});
Audio renderizar(const projeto::Projeto& p, Biblioteca& am, const OpcoesRender& o = {});

// Frames of the render above, before the master delay is cut.
std::size_t quadrosRender(double bpm, double ini, double fim, double taxa);

struct Analise {
    double picoDb = -180;
    double rmsDb = -120;
    double segundos = 0;
};
Analise analisar(const Audio& a);

}  // namespace motor
