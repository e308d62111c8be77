#include "audio/AudioBuffer.h"

#include <utility>

#include "audio/errors.h"

namespace audio {

AudioBuffer::AudioBuffer(int numberOfChannels, std::size_t length, float sampleRate)
    : length_(length), sampleRate_(sampleRate) {
    if (numberOfChannels < 1 || numberOfChannels > 32)
        throw NotSupportedError("AudioBuffer: número de canais fora de 1..32");
    if (length == 0) throw NotSupportedError("AudioBuffer: comprimento zero");
    if (!(sampleRate >= 3000.0f && sampleRate <= 768000.0f))
        throw NotSupportedError("AudioBuffer: taxa de amostragem fora de 3000..768000 Hz");
    // Each channel zeroed in place: assigning copies of one zeroed vector would zero and copy the
    // whole length once more per channel (an offline render's buffer runs to tens of megabytes).
    canais_.resize(static_cast<std::size_t>(numberOfChannels));
    for (auto& c : canais_) c.assign(length, 0.0f);
}

float* AudioBuffer::getChannelData(int channel) {
    if (channel < 0 || channel >= numberOfChannels()) throw IndexSizeError("AudioBuffer: canal inexistente");
    return canais_[static_cast<std::size_t>(channel)].data();
}

const float* AudioBuffer::getChannelData(int channel) const {
    if (channel < 0 || channel >= numberOfChannels()) throw IndexSizeError("AudioBuffer: canal inexistente");
    return canais_[static_cast<std::size_t>(channel)].data();
}

std::vector<float> AudioBuffer::tomarCanal(int channel) && {
    if (channel < 0 || channel >= numberOfChannels()) throw IndexSizeError("AudioBuffer: canal inexistente");
    return std::move(canais_[static_cast<std::size_t>(channel)]);
}

}  // namespace audio
