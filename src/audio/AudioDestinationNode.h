// AudioDestinationNode ("AudioDestinationNode"): the context's final input; its bus is what a
// driver copies out after each quantum. Graph's thread only.
#pragma once

#include "audio/AudioNode.h"

namespace audio {

class AudioDestinationNode : public AudioNode {
public:
    AudioDestinationNode(BaseAudioContext& ctx, int channels);
    int maxChannelCount() const noexcept { return maximo_; }
    void setChannelCount(int n) override;
    // The mixed result of the last quantum.
    const AudioBus& result() const noexcept { return entradas_[0].bus; }

private:
    void process(const RenderQuantum& q) noexcept override;
    int maximo_;
};

}  // namespace audio
