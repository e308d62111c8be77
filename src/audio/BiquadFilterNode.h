// BiquadFilterNode ("BiquadFilterNode"): the eight second-order filter types of the W3C text with
// a-rate frequency, detune, Q and gain; per-channel state. Graph's thread only.
#pragma once

#include "audio/vetorial.h"

#include <limits>
#include <vector>

#include "audio/AudioNodeOptions.h"
#include "audio/AudioParam.h"

namespace audio {

enum class BiquadFilterType { lowpass, highpass, bandpass, lowshelf, highshelf, peaking, notch, allpass };

struct BiquadFilterOptions : AudioNodeOptions {
    BiquadFilterType type = BiquadFilterType::lowpass;
    float Q = 1.0f;
    float detune = 0.0f;
    float frequency = 350.0f;
    float gain = 0.0f;
};

// Normalised coefficients b0, b1, b2, a1, a2 (a0 = 1) of one biquad, from the W3C formulas.
struct BiquadCoefficients {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
};
BiquadCoefficients biquadCoefficients(BiquadFilterType type, double sampleRate, double frequency,
                                      double Q, double gainDb) noexcept;

class BiquadFilterNode : public AudioNode {
public:
    using Options = BiquadFilterOptions;
    BiquadFilterNode(BaseAudioContext& ctx, const BiquadFilterOptions& o);
    AudioParam& frequency() noexcept { return frequencia_; }
    AudioParam& detune() noexcept { return detune_; }
    AudioParam& Q() noexcept { return q_; }
    AudioParam& gain() noexcept { return ganho_; }
    BiquadFilterType type() const noexcept { return tipo_; }
    void setType(BiquadFilterType t) noexcept { tipo_ = t; }
    // getFrequencyResponse with the current (k-rate sampled) param values.
    void getFrequencyResponse(const float* frequencyHz, float* magResponse, float* phaseResponse,
                              std::size_t n) const;
    double tailTime() const noexcept override { return 0.2; }
    void init(const BiquadFilterOptions& o);

private:
    void process(const RenderQuantum& q) noexcept override;
    void resetNode() noexcept override;
    bool repousa() const noexcept override;
    AudioParam frequencia_, detune_, q_, ganho_;
    BiquadFilterType tipo_;
    struct Estado {
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    };
    std::vector<Estado> estado_;
    // Coefficients of the last steady quantum and the param values they came from.
    BiquadCoefficients c0_;
    float ultimos_[4] = {std::numeric_limits<float>::quiet_NaN(), 0, 0, 0};
    BiquadFilterType ultimoTipo_ = BiquadFilterType::lowpass;
    template <class Coef>
    void filtrarUm(const float* x, float* y, Estado& e, Coef coef) noexcept;
    template <class Coef>
    void filtrarPar(const float* xa, const float* xb, float* ya, float* yb, Estado& ea, Estado& eb,
                    Coef coef) noexcept;
    R9_VETORIAL
    void coeficientesPorQuadro(double fs, const float* fr, const float* dt, const float* qq,
                               const float* gg) noexcept;
    // The powers of the last steady detune, Q and gain the per-frame path saw, keyed on the float
    // values (NaN: none yet): these params rarely move while the frequency sweeps.
    float chaveDetune_ = std::numeric_limits<float>::quiet_NaN();
    float chaveQ_ = std::numeric_limits<float>::quiet_NaN();
    float chaveGanho_ = std::numeric_limits<float>::quiet_NaN();
    double fatorDetune_ = 1, qDb_ = 1, ganhoA_ = 1;
    // Per-frame coefficients while a param moves.
    double cb0_[kRenderQuantum], cb1_[kRenderQuantum], cb2_[kRenderQuantum], ca1_[kRenderQuantum],
        ca2_[kRenderQuantum];
};

}  // namespace audio
