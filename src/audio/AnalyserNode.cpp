/*
 * Keeps a ring of recent mono samples and turns it into time-domain and spectrum read-outs. Each
 * quantum, process passes the input through and writes its down-mix into the ring at escrita_. The
 * getters read the newest fftSize samples back out of that ring. The frequency getters first call
 * calcularEspectro, which windows those samples, transforms them and folds the magnitudes into
 * suavizado_; it runs at most once per context frame. setFftSize rebuilds the transform, window
 * and scratch buffers only when the size changes.
 */
#include "audio/AnalyserNode.h"

#include <algorithm>
#include <cmath>
#include <complex>

#include "audio/BaseAudioContext.h"
#include "audio/FFT.h"
#include "audio/errors.h"

namespace audio {

namespace {
// Ring length, equal to the largest fftSize accepted, so any valid fftSize fits inside the ring.
constexpr std::size_t kAnel = 32768;
}  // namespace

AnalyserNode::AnalyserNode(BaseAudioContext& ctx, const AnalyserOptions& o)
    : AudioNode(ctx, "analyser", 1, 1, 2, ChannelCountMode::max, ChannelInterpretation::speakers),
      anel_(kAnel, 0.0f) {
    init(o);
}

void AnalyserNode::init(const AnalyserOptions& o) {
    resetChannels(2, ChannelCountMode::max, ChannelInterpretation::speakers, o);
    setFftSize(o.fftSize);
    // Both bounds are checked together before either is stored. Going through setMinDecibels and
    // setMaxDecibels one at a time would compare against the old other bound: a new min of -20
    // would be rejected against an old max of -30.
    if (!(o.minDecibels < o.maxDecibels)) throw IndexSizeError("analyser: minDecibels deve ser menor que maxDecibels");
    minDb_ = o.minDecibels;
    maxDb_ = o.maxDecibels;
    setSmoothingTimeConstant(o.smoothingTimeConstant);
    resetNode();
}

void AnalyserNode::resetNode() noexcept {
    std::fill(anel_.begin(), anel_.end(), 0.0f);
    escrita_ = 0;
    // A reset ring counts as all silence, so repousa is true until sound arrives.
    silencioNoAnel_ = kAnel;
    std::fill(suavizado_.begin(), suavizado_.end(), 0.0f);
    // -1 matches no frame, so the next frequency read recomputes the spectrum.
    ultimoEspectro_ = -1;
}

void AnalyserNode::setFftSize(int n) {
    // n & (n - 1) clears the lowest set bit, so it is zero only for powers of two. For example, 48
    // & 47 = 32, which is rejected.
    if (n < 32 || n > 32768 || (n & (n - 1)) != 0)
        throw IndexSizeError("analyser: fftSize deve ser potência de 2 entre 32 e 32768");
    fft_ = n;
    // The smoothing history is cleared on every call, even when the size is unchanged.
    suavizado_.assign(static_cast<std::size_t>(n / 2), 0.0f);
    // The transform, its Blackman window and scratch, made once per size.
    const std::size_t N = static_cast<std::size_t>(n);
    if (transformada_ && transformada_->size() == N) return;
    transformada_ = std::make_unique<FFT<float>>(N);
    janela_.resize(N);
    // Blackman coefficients. The window is 0 at i = 0 and reaches 1 at the centre.
    const double a0 = 0.42, a1 = 0.5, a2 = 0.08;
    for (std::size_t i = 0; i < N; ++i)
        janela_[i] = a0 - a1 * std::cos(2 * kPi * static_cast<double>(i) / static_cast<double>(N)) +
                     a2 * std::cos(4 * kPi * static_cast<double>(i) / static_cast<double>(N));
    amostras_.resize(N);
    re_.resize(N / 2 + 1);
    im_.resize(N / 2 + 1);
    trabalho_.resize(N);
}

void AnalyserNode::setMinDecibels(double v) {
    if (!(v < maxDb_)) throw IndexSizeError("analyser: minDecibels deve ser menor que maxDecibels");
    minDb_ = v;
}
void AnalyserNode::setMaxDecibels(double v) {
    if (!(v > minDb_)) throw IndexSizeError("analyser: maxDecibels deve ser maior que minDecibels");
    maxDb_ = v;
}
void AnalyserNode::setSmoothingTimeConstant(double v) {
    if (!(v >= 0 && v <= 1)) throw IndexSizeError("analyser: smoothingTimeConstant fora de 0..1");
    suav_ = v;
}

bool AnalyserNode::repousa() const noexcept { return silencioNoAnel_ >= kAnel; }

// Passes the input through and keeps a mono down-mix of the most recent samples.
void AnalyserNode::process(const RenderQuantum&) noexcept {
    AudioNodeInput& in = entradas_[0];
    AudioNodeOutput& out = saidas_[0];
    const int nc = in.bus.channels();
    setOutputChannels(out, nc);
    if (in.bus.silent()) {
        out.bus.zero();
        // Silence is still written into the ring, so time-domain reads show zeros rather than
        // stale sound.
        for (int i = 0; i < kRenderQuantum; ++i) anel_[(escrita_ + static_cast<std::size_t>(i)) % kAnel] = 0.0f;
        // Saturates at kAnel, the point where repousa turns true.
        silencioNoAnel_ = std::min(silencioNoAnel_ + static_cast<std::size_t>(kRenderQuantum), kAnel);
    } else {
        silencioNoAnel_ = 0;
        out.bus.copyFrom(in.bus, ChannelInterpretation::discrete);
        const float k = 1.0f / static_cast<float>(nc);
        for (int i = 0; i < kRenderQuantum; ++i) {
            float s = 0;
            for (int c = 0; c < nc; ++c) s += in.bus.channel(c)[i];
            // A single channel is stored as is. Otherwise the channels are averaged.
            anel_[(escrita_ + static_cast<std::size_t>(i)) % kAnel] = nc == 1 ? s : s * k;
        }
    }
    escrita_ = (escrita_ + kRenderQuantum) % kAnel;
}

void AnalyserNode::getFloatTimeDomainData(float* out, std::size_t n) const noexcept {
    const std::size_t m = std::min(n, static_cast<std::size_t>(fft_));
    // Start of the newest fft_ samples. For example, with escrita_ = 128 and fft_ = 2048, ini =
    // 30848: the read runs from 30848 to 32767, then wraps to 0..127.
    const std::size_t ini = (escrita_ + kAnel - static_cast<std::size_t>(fft_)) % kAnel;
    for (std::size_t i = 0; i < m; ++i) out[i] = anel_[(ini + i) % kAnel];
}

void AnalyserNode::getByteTimeDomainData(unsigned char* out, std::size_t n) const noexcept {
    const std::size_t m = std::min(n, static_cast<std::size_t>(fft_));
    const std::size_t ini = (escrita_ + kAnel - static_cast<std::size_t>(fft_)) % kAnel;
    for (std::size_t i = 0; i < m; ++i) {
        // Maps -1..1 onto 0..256, then clamps. A sample of 0 gives 128, 1.0 gives 255 and -1.0
        // gives 0.
        const double v = 128.0 * (1.0 + anel_[(ini + i) % kAnel]);
        out[i] = static_cast<unsigned char>(std::clamp(std::floor(v), 0.0, 255.0));
    }
}

// "FFT Windowing and smoothing over time": Blackman window, magnitude / N, exponential smoothing;
// computed at most once per quantum.
void AnalyserNode::calcularEspectro() {
    // Repeated reads within one quantum must not apply the smoothing step again.
    if (ultimoEspectro_ == ctx_.currentFrame()) return;
    ultimoEspectro_ = ctx_.currentFrame();
    const std::size_t N = static_cast<std::size_t>(fft_);
    float* x = amostras_.data();
    getFloatTimeDomainData(x, N);
    for (std::size_t i = 0; i < N; ++i) x[i] = static_cast<float>(x[i] * janela_[i]);
    transformada_->realForward(x, re_.data(), im_.data(), trabalho_.data());
    for (std::size_t k = 0; k < N / 2; ++k) {
        const float mag = std::hypot(re_[k], im_[k]) / static_cast<float>(N);
        // With suav_ = 0.8, each new magnitude contributes 20% and the history keeps 80%.
        suavizado_[k] = static_cast<float>(suav_ * suavizado_[k] + (1 - suav_) * mag);
    }
}

void AnalyserNode::getFloatFrequencyData(float* out, std::size_t n) {
    calcularEspectro();
    const std::size_t m = std::min(n, suavizado_.size());
    for (std::size_t k = 0; k < m; ++k)
        out[k] = suavizado_[k] > 0 ? 20.0f * std::log10(suavizado_[k]) : -std::numeric_limits<float>::infinity();
}

void AnalyserNode::getByteFrequencyData(unsigned char* out, std::size_t n) {
    calcularEspectro();
    const std::size_t m = std::min(n, suavizado_.size());
    for (std::size_t k = 0; k < m; ++k) {
        // A zero magnitude becomes a very low dB value, which clamps to byte 0.
        const double db = suavizado_[k] > 0 ? 20.0 * std::log10(suavizado_[k]) : -1e9;
        // Linear from minDb_ to maxDb_. With -100 and -30, -65 dB gives 255/70 · 35 = 127.5, which
        // floors to 127.
        const double v = 255.0 / (maxDb_ - minDb_) * (db - minDb_);
        out[k] = static_cast<unsigned char>(std::clamp(std::floor(v), 0.0, 255.0));
    }
}

// The context's factory, built through its criar helper.
AnalyserNode* BaseAudioContext::createAnalyser(const AnalyserOptions& o) { return criar<AnalyserNode>(o); }

}  // namespace audio
