// Node graphs of the effects in a track's rack: one record per effect instance, built on the
// engine's audio context and adjusted on every mix update and automated casa. Owned by the
// engine's channel strip; engine thread only (the thread that renders the context).
#pragma once

#include "audio/BaseAudioContext.h"
#include "projeto/Projeto.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace efeitos {

// Effect kinds in catalogue order; `nenhum` stands for a key that is not in the catalogue.
enum class Tipo : std::uint8_t { eq, comp, filtro, satur, eco, reverb, utility, limite, nenhum };
Tipo tipoDe(const std::string& chave);

inline constexpr int MAX_PARAMS = 6;

// Parameter values of one instance as plain numbers in catalogue order, clamped to their ranges.
// Choice parameters are numbers too: the filter's `tipo` is 0 lowpass, 1 highpass, 2 bandpass;
// `ritmo` is the beats per sweep; the echo's `tempo` is its length in casas. Trivially copyable,
// so the render side can overlay automated values without allocating.
struct Parametros {
    Tipo tipo = Tipo::nenhum;
    std::array<double, MAX_PARAMS> v{};
};

// Control side: reads an instance's record (missing or broken values take their defaults).
Parametros parametros(const projeto::Efeito& e);
Parametros parametrosPadrao(Tipo t);
// Index of a numeric parameter of a kind, -1 for a choice parameter or an unknown name.
int indiceNumerico(Tipo t, const std::string& nome);
// Sets numeric parameter i to v clamped to its range (render side, allocation-free).
void definir(Parametros& p, int i, double v) noexcept;

// Source of uniform noise in [-1, 1) for reverb impulses (the engine's seeded generator).
using Ruido = std::function<double()>;

// The effect node record: input and output gains and `ajustar`.
class NoEfeito {
public:
    NoEfeito(const NoEfeito&) = delete;
    NoEfeito& operator=(const NoEfeito&) = delete;
    virtual ~NoEfeito() = default;

    audio::GainNode& ent() noexcept { return *ent_; }
    audio::GainNode& sai() noexcept { return *sai_; }
    Tipo tipo() const noexcept { return tipo_; }

    // Applies every parameter: set at time 0 when `imediato` (and on the first call, when there is
    // nothing to glide from), otherwise a glide with a 0.015 s time constant starting at `quando`
    // (automation) or at the context's current time. A value equal
    // to the one the last glide aimed at is not scheduled again (the curve would be the same).
    // The saturation curve and the reverb impulse are rebuilt only when their own parameter
    // changes (that allocates; everything else is allocation-free).
    virtual void ajustar(const Parametros& p, double bpm, bool imediato,
                         std::optional<double> quando = std::nullopt) noexcept;

    // Disconnects and releases every node (the record is being dropped from the rack).
    void descartar() noexcept;

    // For tests: how many times the shaper curve or the impulse was built.
    int reconstrucoes() const noexcept { return reconstrucoes_; }

protected:
    NoEfeito(audio::BaseAudioContext& ctx, Tipo t);
    // Makes a node owned by this record (released by descartar).
    template <class N>
    N* guardar(N* n) {
        nos_.push_back(n);
        return n;
    }
    void glide(audio::AudioParam& p, double v, bool imediato, double quando, double& memo) noexcept;

    audio::BaseAudioContext& ctx_;
    Tipo tipo_;
    audio::GainNode* ent_ = nullptr;
    audio::GainNode* sai_ = nullptr;
    std::vector<audio::AudioNode*> nos_;
    std::vector<audio::AudioScheduledSourceNode*> fontes_;
    int reconstrucoes_ = 0;
};

// Builds the whole inner graph of an effect kind, connected from `ent` to `sai`. An unknown key
// gives `ent` straight into `sai` and an `ajustar` that does nothing.
std::unique_ptr<NoEfeito> criarEfeito(audio::BaseAudioContext& ctx, const std::string& chave, Ruido ruido);

// The saturation curve for `drive` dB (2048 points of tanh(k x) / tanh(k)).
std::vector<float> curvaSaturacao(double drive);
// Reverb impulse: two channels of max(1, floor(rate * tamanho)) frames, noise * (1 - i/n)^expoente
// (the effect's decay is the cube; the engine's shared reverb uses 3.2).
std::shared_ptr<audio::AudioBuffer> impulsoReverb(float taxa, double tamanho, const Ruido& ruido,
                                                  double expoente = 3.0);

}  // namespace efeitos
