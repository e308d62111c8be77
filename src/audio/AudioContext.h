// AudioContext: the real-time context. A device callback of any buffer size calls render(), which
// renders 128-frame quanta into a small FIFO and copies out. render() runs on the device thread and
// is then the graph's only thread; everything else reaches the graph through the quantum hook
// (BaseAudioContext::setQuantumHook), where the engine drains its command queue.
#pragma once

#include <vector>

#include "audio/BaseAudioContext.h"

namespace audio {

class AudioContext : public BaseAudioContext {
public:
    // channels: device output channels (1..32).
    AudioContext(float sampleRate, int channels = 2);

    // Device callback entry: fills `frames` frames of `channels` planar output buffers. Renders
    // silence (and keeps the clock still) while suspended or closed. Render code, noexcept.
    void render(float* const* out, int channels, int frames) noexcept;
    // Same, interleaved output.
    void renderInterleaved(float* out, int channels, int frames) noexcept;

    // "resume", "suspend", "close": state changes take effect at the next callback.
    void resume() noexcept;
    void suspend() noexcept;
    void close() noexcept;

    // Latency the FIFO adds in frames (0..127) and what the driver reports, for outputLatency.
    int fifoFrames() const noexcept { return disponivel_; }

private:
    void encher() noexcept;
    int canais_;
    std::vector<float> fifo_;  // planar, canais_ x 128
    int disponivel_ = 0;       // frames of fifo_ not yet copied out
    int lido_ = 0;             // read position in fifo_
};

}  // namespace audio
