// StereoPannerNode ("StereoPannerNode"): equal-power panning of a mono or stereo input by the a-rate
// param `pan` (-1..1). Output is always stereo. Graph's thread only.
#pragma once

#include "audio/AudioNodeOptions.h"
#include "audio/AudioParam.h"

namespace audio {

struct StereoPannerOptions : AudioNodeOptions {
    float pan = 0.0f;
};

class StereoPannerNode : public AudioNode {
public:
    using Options = StereoPannerOptions;
    StereoPannerNode(BaseAudioContext& ctx, const StereoPannerOptions& o);
    AudioParam& pan() noexcept { return pan_; }
    // channelCount at most 2, mode never "max" (NotSupportedError).
    void setChannelCount(int n) override;
    void setChannelCountMode(ChannelCountMode m) override;
    void init(const StereoPannerOptions& o);

private:
    void process(const RenderQuantum& q) noexcept override;
    AudioParam pan_;
};

}  // namespace audio
