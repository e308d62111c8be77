// GainNode ("GainNode"): multiplies its input by the a-rate param `gain`. Graph's thread only.
#pragma once

#include "audio/AudioNodeOptions.h"
#include "audio/AudioParam.h"

namespace audio {

struct GainOptions : AudioNodeOptions {
    float gain = 1.0f;
};

class GainNode : public AudioNode {
public:
    using Options = GainOptions;
    GainNode(BaseAudioContext& ctx, const GainOptions& o);
    AudioParam& gain() noexcept { return gain_; }
    void init(const GainOptions& o);

private:
    void process(const RenderQuantum& q) noexcept override;
    AudioParam gain_;
};

}  // namespace audio
