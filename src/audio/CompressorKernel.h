// CompressorKernel: the dynamics compressor's DSP over planar blocks, with no graph inside.
// Structure of the W3C "DynamicsCompressorNode" (6 ms look-ahead, a knee curve joining the linear
// part to the ratio slope, makeup gain as the 0.6 power of the inverse full-range gain); attack,
// adaptive release, detector and metering behave as Chromium's compressor measurably does, since
// the program's chains were voiced on it. Render side, allocation-free after construction.
#pragma once

#include <limits>
#include <vector>

namespace audio {

class CompressorKernel {
public:
    CompressorKernel(float sampleRate, int maxChannels);
    void reset() noexcept;
    // Processes `frames` frames (a multiple of 32) of `channels` channels in place of `out`.
    void process(const float* const* in, float* const* out, int channels, int frames, float thresholdDb,
                 float kneeDb, float ratio, float attack, float release) noexcept;
    // Gain reduction in dB (<= 0), metered with a 325 ms release.
    float meteringGainDb() const noexcept { return medidor_; }
    int preDelayFrames() const noexcept { return preAtraso_; }
    // The look-ahead at a rate, in frames (what preDelayFrames gives a kernel made at that rate).
    static int preDelayFramesAt(float sampleRate) noexcept;

    // At rest: detector and gain settled at 1 and the meter at 0 dB; with silence in the pre-delay
    // line, processing silence would change nothing.
    bool atRest() const noexcept { return detector_ >= 0.999999f && ganho_ >= 0.999999f && medidor_ > -1e-4f; }
    // Static curve in linear units for the current parameters (tests).
    float saturate(float x) const noexcept;

private:
    void atualizarCurva(float thresholdDb, float kneeDb, float ratio) noexcept;
    float curvaJoelho(float x, float k) const noexcept;
    float inclinacaoEm(float x, float k) const noexcept;
    float kParaInclinacao(float inclinacao) const noexcept;

    float sr_;
    int preAtraso_;
    std::vector<std::vector<float>> atraso_;  // pre-delay line per channel (1024 frames)
    std::vector<float> atrasados_;            // one division of delayed samples per channel
    unsigned escrita_ = 0;
    // Curve state (recomputed when parameters change).
    float ultimoLimiar_ = 1e9f, ultimoJoelho_ = -1, ultimaRazao_ = -1;
    float limiarLinear_ = 0, limiarDb_ = 0, joelhoDb_ = 0, limiarJoelhoDb_ = 0, limiarJoelhoLinear_ = 0;
    float yJoelhoDb_ = 0, inclinacao_ = 1, k_ = 1, ganhoMestre_ = 1;
    float taxaSat2_ = 0, medidorDivisao_ = 0;  // rates fixed by the sample rate
    // The division's values of the last inputs seen (NaN: none yet).
    struct Memo {
        float desejado = std::numeric_limits<float>::quiet_NaN(), desejadoEsc = 0;
        float razao = std::numeric_limits<float>::quiet_NaN(), difDb = 0;
        float ultimoGanho = std::numeric_limits<float>::quiet_NaN(), realDb = 0;
        float xAtaque = std::numeric_limits<float>::quiet_NaN(), expAtaque = 0, taxaAtaque = 0;
    } memo_;
    // Envelope state.
    float detector_ = 0;
    float ganho_ = 1;
    float maxDifAtaque_ = -1;
    float medidor_ = 0;
};

}  // namespace audio
