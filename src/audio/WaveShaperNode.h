// WaveShaperNode ("WaveShaperNode"): curve mapping with optional 2x/4x oversampling. The curve is
// set on the control side; render code only reads it. Graph's thread only.
#pragma once

#include <memory>
#include <vector>

#include "audio/AudioNodeOptions.h"

namespace audio {

enum class OverSampleType { none, x2, x4 };

struct WaveShaperOptions : AudioNodeOptions {
    std::vector<float> curve;  // empty: no curve (input passes unchanged)
    OverSampleType oversample = OverSampleType::none;
};

class Oversampler;

class WaveShaperNode : public AudioNode {
public:
    using Options = WaveShaperOptions;
    WaveShaperNode(BaseAudioContext& ctx, const WaveShaperOptions& o);
    ~WaveShaperNode() override;
    // InvalidStateError for a curve of one point; NaN/inf values refused (TypeError).
    void setCurve(std::vector<float> curve);
    const std::vector<float>& curve() const noexcept { return curva_; }
    // Rendering thread: overwrites the curve in place with n finite points, when it has n points
    // already (false otherwise, and the curve stays). Allocation-free.
    bool reescreverCurva(const float* c, std::size_t n) noexcept;
    void setOversample(OverSampleType t);
    OverSampleType oversample() const noexcept { return sobre_; }
    int latencyFrames() const noexcept override;
    double tailTime() const noexcept override;
    void init(const WaveShaperOptions& o);

private:
    void process(const RenderQuantum& q) noexcept override;
    void resetNode() noexcept override;
    bool repousa() const noexcept override;
    void moldar(float* x, int n) const noexcept;
    std::vector<float> curva_;
    OverSampleType sobre_ = OverSampleType::none;
    std::vector<std::unique_ptr<Oversampler>> sobreamostra_;  // one per channel
};

// The curve mapping of the node over `n` samples in place (N points at `curve`).
void aplicarCurva(const float* curve, std::size_t N, float* x, int n) noexcept;

}  // namespace audio
