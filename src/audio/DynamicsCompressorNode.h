// DynamicsCompressorNode ("DynamicsCompressorNode"): look-ahead compressor with k-rate threshold,
// knee, ratio, attack, release and the `reduction` meter. Graph's thread only.
#pragma once

#include <memory>

#include "audio/AudioNodeOptions.h"
#include "audio/AudioParam.h"

namespace audio {

struct DynamicsCompressorOptions : AudioNodeOptions {
    float attack = 0.003f;
    float knee = 30.0f;
    float ratio = 12.0f;
    float release = 0.25f;
    float threshold = -24.0f;
};

class CompressorKernel;

class DynamicsCompressorNode : public AudioNode {
public:
    using Options = DynamicsCompressorOptions;
    DynamicsCompressorNode(BaseAudioContext& ctx, const DynamicsCompressorOptions& o);
    ~DynamicsCompressorNode() override;
    AudioParam& threshold() noexcept { return threshold_; }
    AudioParam& knee() noexcept { return knee_; }
    AudioParam& ratio() noexcept { return ratio_; }
    AudioParam& attack() noexcept { return attack_; }
    AudioParam& release() noexcept { return release_; }
    // Gain reduction in dB (<= 0) metered over the last quantum.
    float reduction() const noexcept { return reducao_; }
    // channelCount at most 2, mode never "max" (NotSupportedError).
    void setChannelCount(int n) override;
    void setChannelCountMode(ChannelCountMode m) override;
    double tailTime() const noexcept override;
    int latencyFrames() const noexcept override;
    void init(const DynamicsCompressorOptions& o);

    using AudioNode::release;  // the node's release() (handle given up) stays reachable

private:
    void process(const RenderQuantum& q) noexcept override;
    void resetNode() noexcept override;
    bool repousa() const noexcept override;
    AudioParam threshold_, knee_, ratio_, attack_, release_;
    std::unique_ptr<CompressorKernel> kernel_;
    float reducao_ = 0;
    std::int64_t silencio_ = 0;  // frames of silent input in a row
};

}  // namespace audio
