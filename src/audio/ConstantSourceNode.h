// ConstantSourceNode ("ConstantSourceNode"): outputs its a-rate param `offset` while playing.
// Graph's thread only.
#pragma once

#include "audio/AudioNodeOptions.h"
#include "audio/AudioParam.h"
#include "audio/AudioScheduledSourceNode.h"

namespace audio {

struct ConstantSourceOptions {
    float offset = 1.0f;
};

class ConstantSourceNode : public AudioScheduledSourceNode {
public:
    using Options = ConstantSourceOptions;
    ConstantSourceNode(BaseAudioContext& ctx, const ConstantSourceOptions& o);
    AudioParam& offset() noexcept { return offset_; }
    void init(const ConstantSourceOptions& o);

private:
    void process(const RenderQuantum& q) noexcept override;
    AudioParam offset_;
};

}  // namespace audio
