// AudioBuffer: planar float32 sample data with its own sample rate (W3C "AudioBuffer").
// Built on the control side and shared read-only (std::shared_ptr<const AudioBuffer>) with the graph;
// the render thread only reads it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace audio {

class AudioBuffer {
public:
    // Throws NotSupportedError for channels outside 1..32, length 0 or a rate outside 3000..768000.
    AudioBuffer(int numberOfChannels, std::size_t length, float sampleRate);

    int numberOfChannels() const noexcept { return static_cast<int>(canais_.size()); }
    std::size_t length() const noexcept { return length_; }
    float sampleRate() const noexcept { return sampleRate_; }
    double duration() const noexcept { return static_cast<double>(length_) / sampleRate_; }

    float* getChannelData(int channel);
    const float* getChannelData(int channel) const;
    // Moves a channel's samples out, for an owner done with the buffer (a finished offline render
    // handing its result on without copying it): the channel is left empty, not to be read again.
    std::vector<float> tomarCanal(int channel) &&;

private:
    std::vector<std::vector<float>> canais_;
    std::size_t length_;
    float sampleRate_;
};

using AudioBufferPtr = std::shared_ptr<AudioBuffer>;

}  // namespace audio
