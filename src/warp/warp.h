// Time-stretch without pitch change for audio clips that follow the project tempo: beat slicing
// ("batidas") and WSOLA ("completo"). Pure functions over sample arrays, for the control side or
// a worker (never render code: they allocate and take up to a second or two on a whole song).
#pragma once

#include "decod/Audio.h"

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace warp {

// One float array per channel, all the same length (the channels of a decod::Audio).
using Canais = decod::Canais;

// The text is meant for the user.
struct ErroWarp : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Ratios accepted by the stretchers (project tempo / audio tempo). Clip tempos 40..240 against
// any sane project tempo stay well inside; the bound keeps memory finite for absurd input.
inline constexpr double RAZAO_MIN = 0.1;
inline constexpr double RAZAO_MAX = 10.0;

// A ratio this close to 1 plays the sample itself.
bool precisaEsticar(double r);

// Output length of both stretchers: max(1, round(frames / r)).
std::size_t quadrosEsticados(std::size_t quadros, double r);

// Beat slicing: sixteenth-note slices on the grid of `bpmOrig`, each laid on the new grid at its own
// speed; `origem` (seconds) is the point of the audio that sits on the grid.
Canais esticarBatidas(const Canais& entrada, double taxa, double r, double bpmOrig, double origem = 0);

// The same slicing over audio that arrives in blocks, bit for bit esticarBatidas of the whole
// input; entrar and terminar as in EsticadorCompleto below. Memory: the blocks in flight plus a
// slice or two of input and output.
class EsticadorBatidas {
public:
    // Throws ErroWarp as esticarBatidas does, or for no channels.
    EsticadorBatidas(std::size_t canais, double taxa, double r, double bpmOrig, double origem = 0);
    ~EsticadorBatidas();
    EsticadorBatidas(EsticadorBatidas&&) noexcept;
    EsticadorBatidas& operator=(EsticadorBatidas&&) noexcept;

    void entrar(const Canais& bloco, Canais& saida);
    void terminar(Canais& saida);

private:
    struct Estado;
    std::unique_ptr<Estado> e_;
};

// WSOLA: 2048-frame Hann windows at a 512-frame synthesis hop, each taken from the input position
// (within ±512 frames of the nominal one) that best continues the previous window.
Canais esticarCompleto(const Canais& entrada, double r);

// The same WSOLA over audio that arrives in blocks (a file of any length in bounded memory): the
// concatenated output is esticarCompleto of the concatenated input, bit for bit, whatever the
// block sizes. Memory: the blocks in flight plus about 8000 frames of input and output.
class EsticadorCompleto {
public:
    // Throws ErroWarp for a ratio outside RAZAO_MIN..RAZAO_MAX or no channels.
    EsticadorCompleto(std::size_t canais, double r);
    ~EsticadorCompleto();
    EsticadorCompleto(EsticadorCompleto&&) noexcept;
    EsticadorCompleto& operator=(EsticadorCompleto&&) noexcept;

    std::size_t canais() const;
    // Takes the next block (canais() channels of one length, possibly 0) and appends to `saida`
    // (resized to canais() channels) the output frames that are now final.
    void entrar(const Canais& bloco, Canais& saida);
    // End of the input: appends the rest. In all, quadrosEsticados(input frames, r) frames.
    void terminar(Canais& saida);

private:
    struct Estado;
    std::unique_ptr<Estado> e_;
};

// Cache key: mode ":" r with five decimals ":" bpmOrig as plain decimal text ":" and, for
// "batidas" only, the grid origin with four decimals. E.g. "completo:1.03333:120:".
std::string chave(const std::string& modo, double r, double bpmOrig, double origem);

}  // namespace warp
