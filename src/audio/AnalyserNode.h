// AnalyserNode ("AnalyserNode"): passes its input through unchanged and keeps the last fftSize
// samples (down-mixed to mono) for time-domain and frequency read-outs. Read it on the graph's
// thread between quanta.
#pragma once

#include <memory>
#include <vector>

#include "audio/AudioNodeOptions.h"
#include "audio/FFT.h"

namespace audio {

struct AnalyserOptions : AudioNodeOptions {
    int fftSize = 2048;
    double maxDecibels = -30;
    double minDecibels = -100;
    double smoothingTimeConstant = 0.8;
};

class AnalyserNode : public AudioNode {
public:
    using Options = AnalyserOptions;
    AnalyserNode(BaseAudioContext& ctx, const AnalyserOptions& o);
    int fftSize() const noexcept { return fft_; }
    // IndexSizeError unless a power of two in 32..32768.
    void setFftSize(int n);
    int frequencyBinCount() const noexcept { return fft_ / 2; }
    double minDecibels() const noexcept { return minDb_; }
    double maxDecibels() const noexcept { return maxDb_; }
    double smoothingTimeConstant() const noexcept { return suav_; }
    void setMinDecibels(double v);
    void setMaxDecibels(double v);
    void setSmoothingTimeConstant(double v);
    // The most recent min(n, fftSize) samples, oldest first.
    void getFloatTimeDomainData(float* out, std::size_t n) const noexcept;
    void getByteTimeDomainData(unsigned char* out, std::size_t n) const noexcept;
    // Blackman window, FFT, smoothing over time, dB ("FFT Windowing and smoothing over time").
    void getFloatFrequencyData(float* out, std::size_t n);
    void getByteFrequencyData(unsigned char* out, std::size_t n);
    void init(const AnalyserOptions& o);

private:
    void process(const RenderQuantum& q) noexcept override;
    void resetNode() noexcept override;
    // At rest once its whole ring holds silence: more silence would change nothing.
    bool repousa() const noexcept override;
    void calcularEspectro();
    int fft_ = 2048;
    double minDb_ = -100, maxDb_ = -30, suav_ = 0.8;
    std::vector<float> anel_;  // 32768 most recent mono samples
    std::size_t escrita_ = 0;
    std::size_t silencioNoAnel_ = 0;  // frames of silence written since the last sound
    std::vector<float> suavizado_;
    std::unique_ptr<FFT<float>> transformada_;  // of fftSize points, with its window and scratch
    std::vector<double> janela_;
    std::vector<float> amostras_, re_, im_, trabalho_;
    std::int64_t ultimoEspectro_ = -1;
};

}  // namespace audio
