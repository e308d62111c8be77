#include "audio/Oversampler.h"

#include "audio/AudioBus.h"

#include <algorithm>
#include <cmath>

namespace audio {

namespace {

constexpr int K = 128;

double sinc(double x) { return x == 0 ? 1.0 : std::sin(x) / x; }

// Blackman window (alpha 0.16) over K taps.
double janela(double i) {
    const double a = 0.16, a0 = 0.5 * (1 - a), a1 = 0.5, a2 = 0.5 * a;
    const double t = i / K;
    return a0 - a1 * std::cos(2 * kPi * t) + a2 * std::cos(4 * kPi * t);
}

// Dot product with eight partial sums, which the compiler turns into vector code.
float produto(const float* a, const float* b) noexcept {
    float s[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < K; i += 8)
        for (int k = 0; k < 8; ++k) s[k] += a[i + k] * b[i + k];
    return ((s[0] + s[1]) + (s[2] + s[3])) + ((s[4] + s[5]) + (s[6] + s[7]));
}

}  // namespace

HalfBandUp::HalfBandUp(int maxFrames) : kernel_(K), hist_(static_cast<std::size_t>(K + maxFrames), 0.0f) {
    // Tap i weighs input n - i for the point half a frame after input n - K/2.
    for (int i = 0; i < K; ++i) {
        const double s = static_cast<double>(K / 2) - 0.5 - i;
        kernel_[static_cast<std::size_t>(K - 1 - i)] = static_cast<float>(sinc(kPi * s) * janela(i));
    }
}

void HalfBandUp::reset() noexcept { std::fill(hist_.begin(), hist_.end(), 0.0f); }

void HalfBandUp::process(const float* in, float* out, int n) noexcept {
    float* h = hist_.data();
    std::copy(in, in + n, h + K);
    for (int j = 0; j < n; ++j) {
        const float* x = h + K + j;  // x[0] is input j, x[-i] is input j - i
        out[2 * j] = x[-K / 2];
        out[2 * j + 1] = produto(kernel_.data(), x - K + 1);
    }
    std::copy(h + n, h + n + K, h);
}

HalfBandDown::HalfBandDown(int maxFrames)
    : kernel_(K), impares_(static_cast<std::size_t>(K + maxFrames), 0.0f), pares_(static_cast<std::size_t>(K + maxFrames), 0.0f) {
    for (int i = 0; i < K; ++i) {
        const double s = static_cast<double>(K / 2) + 0.5 - i;  // in frames of the low rate
        kernel_[static_cast<std::size_t>(K - 1 - i)] = static_cast<float>(0.5 * sinc(kPi * s) * janela(i));
    }
}

void HalfBandDown::reset() noexcept {
    std::fill(impares_.begin(), impares_.end(), 0.0f);
    std::fill(pares_.begin(), pares_.end(), 0.0f);
}

void HalfBandDown::process(const float* in, float* out, int n) noexcept {
    float* o = impares_.data();
    float* p = pares_.data();
    for (int j = 0; j < n; ++j) {
        p[K + j] = in[2 * j];
        o[K + j] = in[2 * j + 1];
    }
    for (int j = 0; j < n; ++j) {
        const float* xo = o + K + j;
        const float* xp = p + K + j;
        out[j] = 0.5f * xp[-K / 2] + produto(kernel_.data(), xo - K + 1);
    }
    std::copy(o + n, o + n + K, o);
    std::copy(p + n, p + n + K, p);
}

Oversampler::Oversampler(int factor, int maxFrames)
    : fator_(factor), up1_(maxFrames), up2_(2 * maxFrames), down1_(maxFrames), down2_(2 * maxFrames),
      a_(static_cast<std::size_t>(4 * maxFrames)), b_(static_cast<std::size_t>(4 * maxFrames)) {}

void Oversampler::reset() noexcept {
    up1_.reset();
    up2_.reset();
    down1_.reset();
    down2_.reset();
}

float* Oversampler::up(const float* in, int n) noexcept {
    up1_.process(in, a_.data(), n);
    if (fator_ == 2) return a_.data();
    up2_.process(a_.data(), b_.data(), 2 * n);
    return b_.data();
}

void Oversampler::down(float* out, int n) noexcept {
    if (fator_ == 2) {
        down1_.process(a_.data(), out, n);
        return;
    }
    down2_.process(b_.data(), a_.data(), 2 * n);
    down1_.process(a_.data(), out, n);
}

}  // namespace audio
