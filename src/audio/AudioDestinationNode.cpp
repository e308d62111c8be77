/*
 * Ends the graph with one explicit-mode speakers input and no outputs. process does nothing,
 * because the mixed input bus is itself the result that result() exposes.
 */
#include "audio/AudioDestinationNode.h"

#include "audio/errors.h"

namespace audio {

AudioDestinationNode::AudioDestinationNode(BaseAudioContext& ctx, int channels)
    : AudioNode(ctx, "destination", 1, 0, channels, ChannelCountMode::explicit_,
                ChannelInterpretation::speakers),
      maximo_(channels) {
    entradas_[0].bus.reserve(channels);
}

void AudioDestinationNode::setChannelCount(int n) {
    if (n < 1 || n > maximo_) throw IndexSizeError("destination: channelCount acima de maxChannelCount");
    AudioNode::setChannelCount(n);
}

void AudioDestinationNode::process(const RenderQuantum&) noexcept {}

}  // namespace audio
