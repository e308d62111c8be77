// AudioParam: a node parameter with the W3C automation timeline ("AudioParam" and "Computation of
// Value"). Scheduling methods run on the graph's thread between quanta (or before rendering);
// value computation runs inside "render the next quantum".
#pragma once

#include <cstdint>
#include <new>
#include <vector>

#include "audio/AudioBus.h"
#include "audio/errors.h"

namespace audio {

class AudioNode;
struct AudioNodeOutput;
class BaseAudioContext;

enum class AutomationRate { aRate, kRate };

class AudioParam {
public:
    AudioParam(AudioNode& owner, const char* name, float defaultValue, float minValue, float maxValue,
               AutomationRate rate = AutomationRate::aRate, bool rateFixed = false);
    AudioParam(const AudioParam&) = delete;
    AudioParam& operator=(const AudioParam&) = delete;

    const char* name() const noexcept { return nome_; }
    float defaultValue() const noexcept { return padrao_; }
    float minValue() const noexcept { return min_; }
    float maxValue() const noexcept { return max_; }

    // The W3C "value" attribute: reading gives the last computed value (the intrinsic value before
    // rendering starts); writing is setValueAtTime(v, currentTime) once rendering started. Non-finite
    // values throw TypeError.
    float value() const noexcept { return valor_; }
    void setValue(float v);

    AutomationRate automationRate() const noexcept { return taxa_; }
    // Throws InvalidStateError where the node fixes the rate (compressor params, for example).
    void setAutomationRate(AutomationRate r);

    // Automation methods ("AudioParam" methods). They validate as the W3C interface does (RangeError
    // for negative times, non-finite values, a zero exponential target, and so on; NotSupportedError
    // for an event overlapping a value curve) and return *this.
    AudioParam& setValueAtTime(float value, double startTime);
    AudioParam& linearRampToValueAtTime(float value, double endTime);
    AudioParam& exponentialRampToValueAtTime(float value, double endTime);
    AudioParam& setTargetAtTime(float target, double startTime, double timeConstant);
    AudioParam& setValueCurveAtTime(const float* values, std::size_t count, double startTime, double duration);
    AudioParam& setValueCurveAtTime(const std::vector<float>& values, double startTime, double duration) {
        return setValueCurveAtTime(values.data(), values.size(), startTime, duration);
    }
    AudioParam& cancelScheduledValues(double cancelTime);
    AudioParam& cancelAndHoldAtTime(double cancelTime);

    // The same, answered instead of thrown, for render code: the checks above give their Recusa,
    // and on a real-time context's rendering thread a full event list refuses (semEspaco) instead
    // of growing. Nothing changes when the call is refused.
    Recusa setValueAtTime(std::nothrow_t, float value, double startTime) noexcept;
    Recusa linearRampToValueAtTime(std::nothrow_t, float value, double endTime) noexcept;
    Recusa exponentialRampToValueAtTime(std::nothrow_t, float value, double endTime) noexcept;
    Recusa setTargetAtTime(std::nothrow_t, float target, double startTime, double timeConstant) noexcept;
    Recusa cancelScheduledValues(std::nothrow_t, double cancelTime) noexcept;
    Recusa cancelAndHoldAtTime(std::nothrow_t, double cancelTime) noexcept;

    // ---- graph side (used by nodes and the context) ----
    // Computes this quantum's values (timeline plus summed audio inputs, clamped to the nominal range)
    // and returns them: 128 values for a-rate, all equal for k-rate. Render code.
    const float* computeValues(std::int64_t frame, int frames) noexcept;
    // True when the last computeValues gave one value for the whole quantum.
    bool lastWasConstant() const noexcept { return constante_; }
    bool hasInputs() const noexcept { return !entradas_.empty(); }
    // Value of the timeline alone at time t (no audio inputs, not clamped); for tests and cancelAndHold.
    double timelineValueAt(double t) const noexcept;
    AudioNode& owner() noexcept { return dono_; }
    // How many automation events the timeline holds now (events already passed are dropped).
    std::size_t eventosGuardados() const noexcept { return eventos_.size(); }

    // Reset to a fresh param with a new intrinsic value (node pools reuse params).
    void reset(float value) noexcept;
    // The same with a new nominal maximum (a reused delay with another maxDelayTime).
    void reset(float value, float maxValue) noexcept {
        max_ = maxValue;
        reset(value);
    }
    // Removes one audio connection into this param (graph side).
    void desligarEntrada(AudioNodeOutput* o) noexcept;

private:
    friend class AudioNode;
    friend class BaseAudioContext;

    enum class Tipo : std::uint8_t { setValue, linear, exponential, setTarget, curve };
    struct Evento {
        Tipo tipo;
        float valor;         // value / target / ramp end value
        double tempo;        // start time (ramps: end time)
        double constante;    // setTarget time constant
        double duracao;      // curve duration
        std::uint32_t curva; // index into curvas_ (value curves)
        // Filled by preparar(): where the event's segment starts (ramps: the previous event's end).
        double t0;
        double v0;
        double log2Razao;  // exponential ramps: log2(valor / v0)
        double razao;      // exponential ramps and setTarget: the factor from one frame to the next
    };

    enum class Colisao : std::uint8_t { nenhuma, dentroDeCurva, curvaSobreEvento };
    Colisao colisao(const Evento& novo) const noexcept;
    void lancar(Colisao c) const;
    Recusa inserir(const Evento& e) noexcept;
    AudioParam& inserirOuLancar(const Evento& e);
    Recusa inserirSemExcecao(const Evento& e) noexcept;
    void preparar() noexcept;
    void prepararDe(std::size_t inicio) noexcept;
    void podar(std::int64_t frame, bool compactar) noexcept;
    void podarAteOCalculado() noexcept;
    void preencher(std::int64_t frame, int frames, double sr) noexcept;
    static bool assentou(const Evento& e, double inicioQuantum) noexcept;
    double valorNoEvento(std::size_t atual, double t) const noexcept;
    double fimDoEvento(const Evento& e) const noexcept;
    double valorFinal(std::size_t i) const noexcept;
    void validarTempo(double t, const char* metodo) const;
    double agora() const noexcept;
    bool renderizando() const noexcept;

    AudioNode& dono_;
    const char* nome_;
    float padrao_, min_, max_;
    float valor_;
    float intrinseco_;  // the value before any event
    AutomationRate taxa_;
    bool taxaFixa_;
    bool constante_ = true;
    bool cheio_ = false;  // valores_ holds one value in all its 128 places
    bool estavel_ = false;  // that value holds until the events change (all reached, none moving)
    // Audio connections into this param, in connection order. Next to the flags above: a settled
    // param's computeValues() reads only these.
    std::vector<AudioNodeOutput*> entradas_;
    std::vector<Evento> eventos_;
    std::vector<std::vector<float>> curvas_;
    std::size_t cursor_ = 0;  // first event not yet reached (advances with rendering)
    double fimCurvas_ = 0;    // no value curve the list has held since the last reset ends later
    std::int64_t quadroPodado_ = -1;  // the frame the list was last pruned to
    // True while eventos_[0] is an event whose predecessors were dropped: its segment start (t0, v0)
    // was computed from them and must not be computed again.
    bool podado_ = false;
    float valores_[128];
    AudioBus somaBus_;
};

}  // namespace audio
