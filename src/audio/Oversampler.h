// Oversampler: 2x half-band up/down sampling stages (windowed-sinc FIR) used by the wave shaper's
// 2x and 4x modes. Kernels are built on the control side; processing never allocates.
// Each 2x stage adds 64 frames of latency at its input rate (up 64, down 64 minus the up-stage
// alignment), so 2x delays by 128 frames and 4x by 192, as browsers do.
#pragma once

#include <vector>

namespace audio {

class HalfBandUp {
public:
    explicit HalfBandUp(int maxFrames);
    // n input frames -> 2n output frames.
    void process(const float* in, float* out, int n) noexcept;
    void reset() noexcept;

private:
    std::vector<float> kernel_;  // K taps for the odd (in-between) samples, stored reversed
    std::vector<float> hist_;    // K - 1 previous inputs followed by the current block
    std::vector<float> filtrado_;  // the in-between samples of the current block
};

class HalfBandDown {
public:
    explicit HalfBandDown(int maxFrames);
    // 2n input frames -> n output frames.
    void process(const float* in, float* out, int n) noexcept;
    void reset() noexcept;

private:
    std::vector<float> kernel_;  // K taps for the odd input samples, stored reversed
    std::vector<float> impares_;  // history of odd input samples
    std::vector<float> pares_;    // history of even input samples
};

class Oversampler {
public:
    Oversampler(int factor, int maxFrames);
    int factor() const noexcept { return fator_; }
    // Up-samples `n` frames into the internal buffer and returns it (factor * n frames).
    float* up(const float* in, int n) noexcept;
    // Down-samples the internal buffer back to `n` frames.
    void down(float* out, int n) noexcept;
    void reset() noexcept;

private:
    int fator_;
    HalfBandUp up1_, up2_;
    HalfBandDown down1_, down2_;
    std::vector<float> a_, b_;
};

}  // namespace audio
