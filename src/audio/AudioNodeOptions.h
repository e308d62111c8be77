// AudioNodeOptions: the channel configuration every node constructor takes ("AudioNodeOptions").
#pragma once

#include <optional>

#include "audio/AudioNode.h"

namespace audio {

struct AudioNodeOptions {
    std::optional<int> channelCount;
    std::optional<ChannelCountMode> channelCountMode;
    std::optional<ChannelInterpretation> channelInterpretation;
};

}  // namespace audio
