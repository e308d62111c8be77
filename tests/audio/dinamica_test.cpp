// The wave shaper's and the compressor's vectorised kernels against plain per-sample versions of
// the same arithmetic, written here the obvious way: the fast paths reorder float operations, so
// they must agree to float rounding, and exactly where a value is a copy (the curve's end points,
// the delayed samples).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "audio/AudioBus.h"
#include "audio/Oversampler.h"
#include "audio/WaveShaperNode.h"

using namespace audio;

namespace {

// Uniform in [-a, a], fixed seed.
std::vector<float> ruido(std::size_t n, float a, std::uint32_t semente) {
    std::vector<float> v(n);
    for (float& x : v) {
        semente = semente * 1664525u + 1013904223u;
        x = a * (static_cast<float>(semente >> 8) / 8388608.0f - 1.0f);
    }
    return v;
}

// ---- Curve mapping ----

float curvaDireta(const std::vector<float>& c, float x) {
    const std::size_t N = c.size();
    const double v = static_cast<double>(N - 1) / 2.0 * (static_cast<double>(x) + 1.0);
    if (!(v > 0)) return c[0];
    if (v >= static_cast<double>(N - 1)) return c[N - 1];
    const double k = std::floor(v);
    const double f = v - k;
    const std::size_t ki = static_cast<std::size_t>(k);
    return static_cast<float>((1.0 - f) * c[ki] + f * c[ki + 1]);
}

TEST(AplicarCurva, IgualAoMapeamentoDiretoInclusiveNasPontas) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> entradas = {-inf, -3.0f, -1.0f, std::nextafter(-1.0f, 0.0f), -0.5f, 0.0f, 1e-30f,
                                   0.25f, std::nextafter(1.0f, 0.0f), 1.0f, std::nextafter(1.0f, 2.0f), 7.0f, inf, nan};
    const auto r = ruido(200, 1.3f, 9);  // more than one block of the mapping, plus a partial one
    entradas.insert(entradas.end(), r.begin(), r.end());
    for (std::size_t N : {std::size_t{2}, std::size_t{3}, std::size_t{4096}}) {
        std::vector<float> c(N);
        for (std::size_t i = 0; i < N; ++i) c[i] = std::sin(static_cast<float>(i) * 0.7f) - 0.3f;
        // The curve's own points sit exactly on sample positions.
        std::vector<float> x = entradas;
        for (std::size_t i = 0; i < N && i < 5; ++i) x.push_back(static_cast<float>(2.0 * i / (N - 1) - 1.0));
        std::vector<float> y = x;
        aplicarCurva(c.data(), N, y.data(), static_cast<int>(y.size()));
        for (std::size_t i = 0; i < x.size(); ++i)
            EXPECT_EQ(y[i], curvaDireta(c, x[i])) << "N " << N << " x " << x[i];
    }
}

// ---- Oversampler ----

// The half-band stages written as a direct convolution in double over the whole signal: the
// in-between samples by the 128-tap windowed sinc, the others the input delayed by 64 frames; down
// keeps half the even samples plus the filtered odd ones.
double sinc(double x) { return x == 0 ? 1.0 : std::sin(x) / x; }
double janela(double i) {
    const double t = i / 128;
    return 0.42 - 0.5 * std::cos(2 * kPi * t) + 0.08 * std::cos(4 * kPi * t);
}
std::vector<double> subir(const std::vector<double>& x) {
    std::vector<double> y(2 * x.size());
    for (std::size_t n = 0; n < x.size(); ++n) {
        y[2 * n] = n >= 64 ? x[n - 64] : 0.0;
        double s = 0;
        for (int i = 0; i < 128; ++i)
            if (n >= static_cast<std::size_t>(i)) s += x[n - static_cast<std::size_t>(i)] * static_cast<float>(sinc(kPi * (63.5 - i)) * janela(i));
        y[2 * n + 1] = s;
    }
    return y;
}
std::vector<double> descer(const std::vector<double>& x) {
    std::vector<double> y(x.size() / 2);
    for (std::size_t n = 0; n < y.size(); ++n) {
        double s = n >= 64 ? 0.5 * x[2 * (n - 64)] : 0.0;
        for (int i = 0; i < 128; ++i)
            if (n >= static_cast<std::size_t>(i))
                s += x[2 * (n - static_cast<std::size_t>(i)) + 1] * static_cast<float>(0.5 * sinc(kPi * (64.5 - i)) * janela(i));
        y[n] = s;
    }
    return y;
}

TEST(Oversampler, IgualAConvolucaoDiretaEmBlocosDeVariosTamanhos) {
    // Block sizes that are and are not multiples of the vector blocks, up to the maximum.
    const int blocos[] = {128, 128, 40, 1, 77, 128, 64, 96, 128};
    int total = 0;
    for (int b : blocos) total += b;
    const auto x = ruido(static_cast<std::size_t>(total), 0.9f, 3);
    for (int fator : {2, 4}) {
        Oversampler o(fator, 128);
        std::vector<float> cima, baixo;
        int pos = 0;
        for (int b : blocos) {
            const float* u = o.up(x.data() + pos, b);
            cima.insert(cima.end(), u, u + fator * b);
            std::vector<float> y(static_cast<std::size_t>(b));
            o.down(y.data(), b);
            baixo.insert(baixo.end(), y.begin(), y.end());
            pos += b;
        }
        std::vector<double> ref(x.begin(), x.end());
        ref = subir(ref);
        if (fator == 4) ref = subir(ref);
        ASSERT_EQ(cima.size(), ref.size());
        for (std::size_t i = 0; i < ref.size(); ++i) ASSERT_NEAR(cima[i], ref[i], 2e-6) << "fator " << fator << " subida " << i;
        // Down-sampling what was up-sampled: the reference takes the same float input.
        std::vector<double> meio(cima.begin(), cima.end());
        if (fator == 4) meio = descer(meio);
        meio = descer(meio);
        if (fator == 4) {
            // The first stage down works on the float output of the second, so compare with a
            // little more slack.
            for (std::size_t i = 0; i < meio.size(); ++i) ASSERT_NEAR(baixo[i], meio[i], 5e-6) << "fator 4 descida " << i;
        } else {
            for (std::size_t i = 0; i < meio.size(); ++i) ASSERT_NEAR(baixo[i], meio[i], 2e-6) << "fator 2 descida " << i;
        }
    }
}

}  // namespace
