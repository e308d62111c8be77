#include "audio/Oversampler.h"
#include "audio/vetorial.h"

#include "audio/AudioBus.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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

// y[j] = sum over i < K of k[i] * x[j + i], for j < n: the FIR of both half-band stages over a
// whole block. Outputs are computed a block at a time across vector lanes (a lane per output, its
// taps summed in order), the coefficient broadcast: the accumulators stay in registers and no
// horizontal sums are needed. The plain build takes 32 outputs per block (eight 4-lane
// accumulators); on a processor with AVX2 and FMA a separately compiled copy takes 64 (eight 8-lane
// ones), enough independent sums to cover the FMA's latency. Outputs past the last whole block go
// one by one.
#if defined(__GNUC__)
typedef float V4 __attribute__((vector_size(16)));
typedef float V8 __attribute__((vector_size(32)));

// Blocks of N vectors of type V; returns the first output not computed.
template <class V, int N>
inline __attribute__((always_inline)) int filtrarBlocos(const float* k, const float* x, float* y, int n) noexcept {
    constexpr int L = static_cast<int>(sizeof(V) / sizeof(float));
    int j = 0;
    for (; j + N * L <= n; j += N * L) {
        V a[N] = {};
        const float* xj = x + j;
        for (int i = 0; i < K; ++i) {
            const float c = k[i];
            for (int v = 0; v < N; ++v) {
                V t;
                std::memcpy(&t, xj + i + L * v, sizeof t);
                a[v] += t * c;
            }
        }
        for (int v = 0; v < N; ++v) std::memcpy(y + j + L * v, &a[v], sizeof a[v]);
    }
    return j;
}
int blocosBase(const float* k, const float* x, float* y, int n) noexcept { return filtrarBlocos<V4, 8>(k, x, y, n); }
#else
int blocosBase(const float* k, const float* x, float* y, int n) noexcept {
    int j = 0;
    for (; j + 32 <= n; j += 32) {
        float a[32] = {};
        for (int i = 0; i < K; ++i)
            for (int m = 0; m < 32; ++m) a[m] += k[i] * x[j + i + m];
        std::copy(a, a + 32, y + j);
    }
    return j;
}
#endif

void filtrarResto(const float* k, const float* x, float* y, int j, int n) noexcept {
    for (; j < n; ++j) {
        float s = 0;
        for (int i = 0; i < K; ++i) s += k[i] * x[j + i];
        y[j] = s;
    }
}

#if R9_TEM_FMA
R9_ALVO_FMA void filtrarAvx2(const float* k, const float* x, float* y, int n) noexcept {
    filtrarResto(k, x, y, filtrarBlocos<V8, 8>(k, x, y, n), n);
}
#endif

// Asked once, by the first stage built (control side), so rendering only reads the answer.
void prepararFiltro() noexcept { (void)avx2FmaDisponivel(); }

void filtrar(const float* k, const float* x, float* y, int n) noexcept {
#if R9_TEM_FMA
    if (avx2FmaDisponivel()) {
        filtrarAvx2(k, x, y, n);
        return;
    }
#endif
    filtrarResto(k, x, y, blocosBase(k, x, y, n), n);
}

}  // namespace

HalfBandUp::HalfBandUp(int maxFrames)
    : kernel_(K), hist_(static_cast<std::size_t>(K + maxFrames), 0.0f), filtrado_(static_cast<std::size_t>(maxFrames)) {
    prepararFiltro();
    // Tap i weighs input n - i for the point half a frame after input n - K/2.
    for (int i = 0; i < K; ++i) {
        const double s = static_cast<double>(K / 2) - 0.5 - i;
        kernel_[static_cast<std::size_t>(K - 1 - i)] = static_cast<float>(sinc(kPi * s) * janela(i));
    }
}

void HalfBandUp::reset() noexcept { std::fill(hist_.begin(), hist_.end(), 0.0f); }

void HalfBandUp::process(const float* in, float* out, int n) noexcept {
    float* h = hist_.data();  // h[K + j] is input j, h[K + j - i] input j - i
    float* f = filtrado_.data();
    std::copy(in, in + n, h + K);
    filtrar(kernel_.data(), h + 1, f, n);
    for (int j = 0; j < n; ++j) {
        out[2 * j] = h[K / 2 + j];
        out[2 * j + 1] = f[j];
    }
    std::copy(h + n, h + n + K, h);
}

HalfBandDown::HalfBandDown(int maxFrames)
    : kernel_(K), impares_(static_cast<std::size_t>(K + maxFrames), 0.0f), pares_(static_cast<std::size_t>(K + maxFrames), 0.0f) {
    prepararFiltro();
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
    filtrar(kernel_.data(), o + 1, out, n);
    for (int j = 0; j < n; ++j) out[j] = 0.5f * p[K / 2 + j] + out[j];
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
