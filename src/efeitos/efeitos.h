// Node graphs of the effects in a track's rack: one record per effect instance, adjusted on every
// mix update and automated casa. A record is built outside the graph on the control side (its
// nodes, its saturation curve, its prepared reverb response), joins the graph with montar() on the
// thread that renders the context, leaves it with descartar() there, and is dropped on the control
// side again. Owned by the engine's channel strip.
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

// Frames an effect of kind t delays the signal through it at `taxa`: the look-ahead of the
// compressor and the limiter; 0 for the others (the saturation's dry path is direct, and its
// oversampled wet path is part of its sound).
int latencia(Tipo t, float taxa) noexcept;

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

    // Rendering thread: every node joins the graph (the record was built outside it).
    void montar() noexcept;
    // Rendering thread: every node leaves the graph (the record is being dropped from the rack);
    // the owner then frees the record off the rendering thread.
    void descartar() noexcept;

    // Applies every parameter: set at time 0 when `imediato` (and on the first call, when there is
    // nothing to glide from), otherwise a glide with a 0.015 s time constant starting at `quando`
    // (automation) or at the context's current time. A value equal
    // to the one the last glide aimed at is not scheduled again (the curve would be the same).
    // Rendering thread, allocation-free: a new saturation drive rewrites the curve in place; the
    // reverb's size is not read here (its response comes prepared, trocarResposta).
    virtual void ajustar(const Parametros& p, double bpm, bool imediato,
                         std::optional<double> quando = std::nullopt) noexcept;

    // Reverb: the prepared response takes over from `quando` (a 60 ms crossfade of the feeds, the
    // old response's tail rings out); the response it replaces comes back in r. False for kinds
    // without a response (r untouched). Rendering thread, allocation-free.
    virtual bool trocarResposta(std::unique_ptr<audio::ConvolverNode::Resposta>& r, double quando) noexcept;

    // For tests: how many times the shaper curve or the impulse was set.
    int reconstrucoes() const noexcept { return reconstrucoes_; }

protected:
    NoEfeito(audio::BaseAudioContext& ctx, Tipo t);
    // Makes a detached node owned by this record.
    template <class N>
    N* fazer(const typename N::Options& o = {}) {
        auto u = ctx_.avulso<N>(o);
        N* n = u.get();
        nos_.push_back(std::move(u));
        return n;
    }
    void glide(audio::AudioParam& p, double v, bool imediato, double quando, double& memo) noexcept;

    audio::BaseAudioContext& ctx_;
    Tipo tipo_;
    audio::GainNode* ent_ = nullptr;
    audio::GainNode* sai_ = nullptr;
    std::vector<std::unique_ptr<audio::AudioNode>> nos_;
    std::vector<audio::AudioScheduledSourceNode*> fontes_;  // started when the record is mounted
    bool montado_ = false;
    int reconstrucoes_ = 0;
};

// Builds the whole inner graph of an effect kind outside the graph, connected from `ent` to `sai`,
// for the settings `p` (the saturation curve of its drive, the reverb response of its size, with
// `ruido` as the impulse's noise). Any thread; throws only for lack of memory. An unknown key gives
// `ent` straight into `sai` and an `ajustar` that does nothing.
std::unique_ptr<NoEfeito> prepararEfeito(audio::BaseAudioContext& ctx, const std::string& chave, const Parametros& p,
                                         const Ruido& ruido);
// The same with the kind's default settings, mounted at once (graph's thread, allocates).
std::unique_ptr<NoEfeito> criarEfeito(audio::BaseAudioContext& ctx, const std::string& chave, const Ruido& ruido);

// The prepared response of a reverb of `tamanho` seconds (any thread).
std::unique_ptr<audio::ConvolverNode::Resposta> respostaReverb(float taxa, double tamanho, const Ruido& ruido);

// The saturation curve for `drive` dB (2048 points of tanh(k x) / tanh(k)); the second form
// writes them into `c` without allocating.
inline constexpr std::size_t PONTOS_SATURACAO = 2048;
std::vector<float> curvaSaturacao(double drive);
void curvaSaturacao(double drive, float* c) noexcept;
// Reverb impulse: two channels of max(1, floor(rate * tamanho)) frames, noise * (1 - i/n)^expoente
// (the effect's decay is the cube; the engine's shared reverb uses 3.2).
std::shared_ptr<audio::AudioBuffer> impulsoReverb(float taxa, double tamanho, const Ruido& ruido,
                                                  double expoente = 3.0);

}  // namespace efeitos
