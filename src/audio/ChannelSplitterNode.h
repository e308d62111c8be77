// ChannelSplitterNode and ChannelMergerNode ("ChannelSplitterNode", "ChannelMergerNode"): route
// channels to separate mono outputs and back. Graph's thread only.
#pragma once

#include "audio/AudioNodeOptions.h"

namespace audio {

struct ChannelSplitterOptions : AudioNodeOptions {
    int numberOfOutputs = 6;
};

class ChannelSplitterNode : public AudioNode {
public:
    using Options = ChannelSplitterOptions;
    // IndexSizeError for 0 or more than 32 outputs.
    ChannelSplitterNode(BaseAudioContext& ctx, const ChannelSplitterOptions& o);
    // channelCount fixed to numberOfOutputs, mode explicit, discrete (InvalidStateError otherwise).
    void setChannelCount(int n) override;
    void setChannelCountMode(ChannelCountMode m) override;
    void setChannelInterpretation(ChannelInterpretation i) override;

private:
    void process(const RenderQuantum& q) noexcept override;
};

struct ChannelMergerOptions : AudioNodeOptions {
    int numberOfInputs = 6;
};

class ChannelMergerNode : public AudioNode {
public:
    using Options = ChannelMergerOptions;
    ChannelMergerNode(BaseAudioContext& ctx, const ChannelMergerOptions& o);
    // Each input is fixed at 1 channel, explicit (InvalidStateError otherwise).
    void setChannelCount(int n) override;
    void setChannelCountMode(ChannelCountMode m) override;

private:
    void process(const RenderQuantum& q) noexcept override;
};

}  // namespace audio
