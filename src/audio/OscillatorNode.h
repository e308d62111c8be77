// OscillatorNode ("OscillatorNode"): band-limited wavetable oscillator with a-rate `frequency` and
// `detune`. Graph's thread only.
#pragma once

#include <limits>

#include "audio/AudioNodeOptions.h"
#include "audio/AudioParam.h"
#include "audio/AudioScheduledSourceNode.h"
#include "audio/PeriodicWave.h"

namespace audio {

enum class OscillatorType { sine, square, sawtooth, triangle, custom };

struct OscillatorOptions : AudioNodeOptions {
    OscillatorType type = OscillatorType::sine;
    float frequency = 440.0f;
    float detune = 0.0f;
    PeriodicWavePtr periodicWave;  // implies custom
};

class OscillatorNode : public AudioScheduledSourceNode {
public:
    using Options = OscillatorOptions;
    OscillatorNode(BaseAudioContext& ctx, const OscillatorOptions& o);
    AudioParam& frequency() noexcept { return frequencia_; }
    AudioParam& detune() noexcept { return detune_; }
    OscillatorType type() const noexcept { return tipo_; }
    // InvalidStateError for `custom` (use setPeriodicWave).
    void setType(OscillatorType t);
    void setPeriodicWave(PeriodicWavePtr w);
    void init(const OscillatorOptions& o);

private:
    void process(const RenderQuantum& q) noexcept override;
    AudioParam frequencia_;
    AudioParam detune_;
    OscillatorType tipo_;
    PeriodicWavePtr onda_;
    double fase_ = 0;  // position in the table, 0..1
    bool faseIniciada_ = false;
    // Tables of the last steady quantum, for the frequency and wave they were picked for.
    float cacheFreq_ = std::numeric_limits<float>::quiet_NaN();
    const PeriodicWave* cacheOnda_ = nullptr;
    const float* cacheBaixa_ = nullptr;
    const float* cacheAlta_ = nullptr;
    float cacheMistura_ = 0;
    // 2^(detune/1200) for the last steady detune.
    float cacheDetune_ = 0;
    float cacheFator_ = 1;
};

}  // namespace audio
