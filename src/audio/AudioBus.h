// AudioBus: up to 32 planar channels of one render quantum, with a silence flag.
// Owned by a node's input or output; touched only on the graph's thread.
#pragma once

#include <cstdint>
#include <vector>

namespace audio {

constexpr int kRenderQuantum = 128;
constexpr int kMaxChannels = 32;
constexpr double kPi = 3.14159265358979323846;
// The largest float: the nominal range of params the W3C text leaves open.
constexpr float kMaxFloat = 3.4028234663852886e38f;

enum class ChannelInterpretation { speakers, discrete };

class AudioBus {
public:
    // Control side: makes room for `channels` channels so that render code never allocates.
    void reserve(int channels);
    // Render side: sets the channel count (within what was reserved; grows otherwise).
    void setChannels(int channels) noexcept {
        if (channels > reservados_) crescer(channels);
        canais_ = channels;
    }
    int channels() const noexcept { return canais_; }
    int reservados() const noexcept { return reservados_; }
    float* channel(int c) noexcept { return dados_.data() + static_cast<std::size_t>(c) * kRenderQuantum; }
    const float* channel(int c) const noexcept {
        return dados_.data() + static_cast<std::size_t>(c) * kRenderQuantum;
    }
    bool silent() const noexcept { return silencio_; }
    // Marks the bus as holding sound (false) or, after the caller zeroed every channel, silence.
    void setSilent(bool s) noexcept {
        silencio_ = s;
        zerados_ = s ? canais_ : 0;
    }
    // Zeroes every channel and marks the bus silent (nothing to do when it already is).
    void zero() noexcept {
        if (silencio_ && zerados_ >= canais_) return;
        zerar();
    }
    // Adds `src` into this bus with the W3C up/down-mixing rules ("Channel Up-Mixing and Down-Mixing").
    void sumFrom(const AudioBus& src, ChannelInterpretation interp) noexcept;
    void copyFrom(const AudioBus& src, ChannelInterpretation interp) noexcept;
    // This bus becomes the sum of n >= 1 sounding buses of its own channel count, added in the
    // order given (the same sums as copyFrom of the first and sumFrom of each other one), with one
    // pass over the result for up to four sources instead of one per source.
    void somaDe(const AudioBus* const* fontes, std::size_t n) noexcept;

private:
    void crescer(int channels) noexcept;
    void zerar() noexcept;
    std::vector<float> dados_;
    int canais_ = 1;
    int reservados_ = 0;
    bool silencio_ = true;
    int zerados_ = 0;  // channels known to hold zeros while silent
};

}  // namespace audio
