// The partitioned convolver against a direct convolution in double: responses that end on and
// around the stage boundaries (128-frame head, 1024 and 8192 blocks), fed in 128-frame quanta,
// with no latency, in both accumulate modes, and after reset(), with the baseline kernels and with
// the AVX2 + FMA ones (where the processor has them).
#include "audio/PartitionedConvolver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

namespace {

std::vector<float> ruido(std::size_t n, std::uint32_t semente) {
    std::vector<float> v(n);
    for (float& x : v) x = static_cast<float>((semente = semente * 1664525u + 1013904223u) >> 8) / 8388608.0f - 1.0f;
    return v;
}

// y[i] = sum_k h[k] x[i - k], in double (loop over k outside, so the inner loop vectorises).
std::vector<double> direta(const std::vector<float>& x, const std::vector<float>& h) {
    std::vector<double> y(x.size(), 0.0), xd(x.begin(), x.end());
    for (std::size_t k = 0; k < h.size() && k < x.size(); ++k) {
        const double hk = h[k];
        double* __restrict yk = y.data() + k;
        const double* __restrict xs = xd.data();
        for (std::size_t i = 0; i + k < x.size(); ++i) yk[i] += hk * xs[i];
    }
    return y;
}

// Error of `y` relative to the reference signal, in dB.
double erroDb(const std::vector<float>& y, const std::vector<double>& ref) {
    double e = 0, s = 0;
    for (std::size_t i = 0; i < ref.size(); ++i) {
        e += (y[i] - ref[i]) * (y[i] - ref[i]);
        s += ref[i] * ref[i];
    }
    return 10.0 * std::log10(e / s + 1e-300);
}

class ConvolverComprimentos : public ::testing::TestWithParam<std::tuple<std::size_t, bool>> {};

// Float sums over up to ~20000 products, each stage's rounding apart: about -135 dB.
constexpr double kTolDb = -110.0;

TEST_P(ConvolverComprimentos, IgualAConvolucaoDireta) {
    const auto [len, simdFma] = GetParam();
    if (simdFma && !audio::avx2FmaDisponivel()) GTEST_SKIP() << "sem AVX2 + FMA";
    constexpr int q = 128;
    // Response scaled like a reverb (decaying), input long enough to pass the whole response and
    // to wrap every stage's delay line at least once.
    std::vector<float> h = ruido(len, 11);
    for (std::size_t i = 0; i < len; ++i) h[i] *= static_cast<float>(std::exp(-3.0 * static_cast<double>(i) / len));
    const std::size_t quanta = (len + 2 * 8192) / q + 2;
    std::vector<float> x = ruido(quanta * q, 5);
    // A silent stretch in the middle: the tail must keep sounding through it.
    for (std::size_t i = x.size() / 3; i < x.size() / 2; ++i) x[i] = 0.0f;
    const std::vector<double> ref = direta(x, h);

    audio::PartitionedConvolver c(h.data(), h.size(), q);
    c.usarSimdFma(simdFma);
    EXPECT_EQ(c.length(), len);
    std::vector<float> y(x.size(), 7.0f), acum(x.size(), 0.25f);
    for (std::size_t b = 0; b < quanta; ++b) c.process(x.data() + b * q, y.data() + b * q, false);
    EXPECT_LT(erroDb(y, ref), kTolDb) << "len " << len;
    // The first frame already carries h[0] x[0] (no latency): without it the frame would be off
    // by about its own size (0.3 here), while the transforms' rounding leaves about 1e-6.
    EXPECT_NEAR(y[0], ref[0], 1e-5) << "len " << len;

    // reset() forgets the past: the same input again gives the same output; accumulate adds.
    c.reset();
    for (std::size_t b = 0; b < quanta; ++b) c.process(x.data() + b * q, acum.data() + b * q, true);
    for (std::size_t i = 0; i < x.size(); ++i) acum[i] -= 0.25f;
    EXPECT_LT(erroDb(acum, ref), kTolDb) << "len " << len << " depois de reset, acumulando";
}

INSTANTIATE_TEST_SUITE_P(Fronteiras, ConvolverComprimentos,
                         ::testing::Combine(::testing::Values(1, 127, 128, 129, 1023, 1024, 1025, 8191, 8192, 8193,
                                                             16385, 20000),
                                           ::testing::Bool()),
                         [](const auto& i) {
                             return std::to_string(std::get<0>(i.param)) + (std::get<1>(i.param) ? "_fma" : "_base");
                         });

}  // namespace
