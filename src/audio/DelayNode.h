// DelayNode ("DelayNode"): a-rate delay line up to maxDelayTime, usable inside a feedback cycle
// (the cycle adds one render quantum per pass, as browsers do). Graph's thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "audio/AudioNodeOptions.h"
#include "audio/AudioParam.h"

namespace audio {

struct DelayOptions : AudioNodeOptions {
    double maxDelayTime = 1.0;
    float delayTime = 0.0f;
};

class DelayNode : public AudioNode {
public:
    using Options = DelayOptions;
    // NotSupportedError for maxDelayTime outside (0, 180).
    DelayNode(BaseAudioContext& ctx, const DelayOptions& o);
    AudioParam& delayTime() noexcept { return tempo_; }
    double maxDelayTime() const noexcept { return maximo_; }
    double tailTime() const noexcept override { return maximo_; }
    void init(const DelayOptions& o);

private:
    void process(const RenderQuantum& q) noexcept override;
    void resetNode() noexcept override;
    bool repousa() const noexcept override;
    void posicoesCurtas(const float* d, bool constante, float taxa, std::int32_t* ler1, std::int32_t* ler2,
                        float* peso) const noexcept;
    AudioParam tempo_;
    double maximo_;
    std::vector<std::vector<float>> linha_;  // one ring per channel
    std::size_t tamanho_ = 0;
    std::size_t escrita_ = 0;
};

}  // namespace audio
