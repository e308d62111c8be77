// Real transforms: the scrambled-order spectra hold the same bins as the ordered ones, and each
// inverse gives the input back, at every size the engine uses and the smallest ones, with the
// baseline kernels and with the AVX2 + FMA ones (where the processor has them).
#include "audio/FFT.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

namespace {

std::size_t reverso(std::size_t p, std::size_t h) {
    std::size_t r = 0;
    for (std::size_t b = 1; b < h; b <<= 1) {
        r <<= 1;
        if (p & b) r |= 1;
    }
    return r;
}

class FFTReal : public ::testing::TestWithParam<std::tuple<std::size_t, bool>> {};

TEST_P(FFTReal, OrdemEmbaralhadaTemOsMesmosBinsEVolta) {
    const auto [n, simdFma] = GetParam();
    const std::size_t h = n / 2;
    if (simdFma && !audio::avx2FmaDisponivel()) GTEST_SKIP() << "sem AVX2 + FMA";
    audio::FFT<float> f(n);
    f.usarSimdFma(simdFma);
    ASSERT_EQ(f.simdFma(), simdFma);
    std::vector<float> x(n), re(h + 1), im(h + 1), er(h + 1), ei(h + 1), w(n), volta(n);
    std::uint32_t s = 7;
    for (float& v : x) v = static_cast<float>((s = s * 1664525u + 1013904223u) >> 8) / 8388608.0f - 1.0f;
    f.realForward(x.data(), re.data(), im.data(), w.data());
    f.realForwardScrambled(x.data(), er.data(), ei.data(), w.data());
    const float tol = 1e-5f * static_cast<float>(n);
    // The ordered bins against the DFT's sum in double (sizes where n^2 terms stay cheap).
    for (std::size_t k = 0; k <= h && n <= 2048; ++k) {
        double sr = 0, si = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const double a = -2.0 * 3.14159265358979323846 * static_cast<double>((k * i) % n) / static_cast<double>(n);
            sr += x[i] * std::cos(a);
            si += x[i] * std::sin(a);
        }
        ASSERT_NEAR(re[k], sr, tol) << "bin " << k;
        ASSERT_NEAR(im[k], si, tol) << "bin " << k;
    }
    EXPECT_NEAR(er[0], re[0], tol);
    EXPECT_NEAR(er[h], re[h], tol);
    EXPECT_EQ(ei[0], 0.0f);
    EXPECT_EQ(ei[h], 0.0f);
    for (std::size_t p = 1; p < h; ++p) {
        const std::size_t k = reverso(p, h);
        ASSERT_NEAR(er[p], re[k], tol) << "slot " << p << " bin " << k;
        ASSERT_NEAR(ei[p], im[k], tol) << "slot " << p << " bin " << k;
    }
    f.realInverseScrambled(er.data(), ei.data(), volta.data(), w.data());
    for (std::size_t i = 0; i < n; ++i) ASSERT_NEAR(volta[i], x[i], 1e-5f) << i;
    std::vector<float> metade(h + 1, 9.0f);
    f.realInverseScrambledSecondHalf(er.data(), ei.data(), metade.data(), w.data());
    for (std::size_t i = 0; i < h; ++i) ASSERT_NEAR(metade[i], x[h + i], 1e-5f) << "segunda metade, " << i;
    EXPECT_EQ(metade[h], 9.0f);  // writes n/2 samples, no more
    f.realInverse(re.data(), im.data(), volta.data(), w.data());
    for (std::size_t i = 0; i < n; ++i) ASSERT_NEAR(volta[i], x[i], 1e-5f) << i;
}

INSTANTIATE_TEST_SUITE_P(Tamanhos, FFTReal,
                         ::testing::Combine(::testing::Values(4, 8, 16, 32, 64, 128, 256, 512, 2048, 16384), ::testing::Bool()),
                         [](const auto& i) {
                             return std::to_string(std::get<0>(i.param)) + (std::get<1>(i.param) ? "_fma" : "_base");
                         });

// A known spectrum: a cosine at bin 3 of 64 gives n/2 at bins 3 and nothing elsewhere.
class FFTConhecida : public ::testing::TestWithParam<bool> {};

TEST_P(FFTConhecida, CossenoCaiNoSeuBin) {
    const std::size_t n = 64;
    audio::FFT<float> f(n);
    f.usarSimdFma(GetParam());
    std::vector<float> x(n), re(n / 2 + 1), im(n / 2 + 1), w(n);
    for (std::size_t i = 0; i < n; ++i) x[i] = static_cast<float>(std::cos(2 * 3.14159265358979 * 3 * i / n));
    f.realForward(x.data(), re.data(), im.data(), w.data());
    for (std::size_t k = 0; k <= n / 2; ++k) {
        EXPECT_NEAR(re[k], k == 3 ? n / 2.0f : 0.0f, 1e-4f) << k;
        EXPECT_NEAR(im[k], 0.0f, 1e-4f) << k;
    }
}

// The complex transforms (periodic waves, in double): an impulse at 5 gives e^{-2 pi i 5 k / n},
// and the inverse brings n times the impulse back.
TEST_P(FFTConhecida, ImpulsoComplexoDaFaseLinear) {
    const std::size_t n = 512;
    audio::FFT<double> f(n, true);
    f.usarSimdFma(GetParam());
    std::vector<std::complex<double>> x(n);
    x[5] = 1.0;
    f.complexForward(x.data());
    for (std::size_t k = 0; k < n; ++k) {
        const double a = -2.0 * 3.14159265358979323846 * 5.0 * static_cast<double>(k) / static_cast<double>(n);
        ASSERT_NEAR(x[k].real(), std::cos(a), 1e-12) << k;
        ASSERT_NEAR(x[k].imag(), std::sin(a), 1e-12) << k;
    }
    f.complexInverse(x.data());
    for (std::size_t i = 0; i < n; ++i) {
        ASSERT_NEAR(x[i].real(), i == 5 ? static_cast<double>(n) : 0.0, 1e-9) << i;
        ASSERT_NEAR(x[i].imag(), 0.0, 1e-9) << i;
    }
}

// The float complex transforms (their smallest stages take a vector pass from 32 points up)
// against the DFT, both directions, and back.
TEST_P(FFTConhecida, ComplexaEmFloatComoADft) {
    for (const std::size_t n : {16u, 32u, 64u, 256u}) {
        audio::FFT<float> f(n, true);
        f.usarSimdFma(GetParam());
        std::vector<std::complex<float>> x(n);
        std::uint32_t s = 11;
        for (auto& v : x) {
            const float a = static_cast<float>((s = s * 1664525u + 1013904223u) >> 8) / 8388608.0f - 1.0f;
            const float b = static_cast<float>((s = s * 1664525u + 1013904223u) >> 8) / 8388608.0f - 1.0f;
            v = {a, b};
        }
        for (const bool inversa : {false, true}) {
            std::vector<std::complex<float>> y = x;
            if (inversa) f.complexInverse(y.data());
            else f.complexForward(y.data());
            for (std::size_t k = 0; k < n; ++k) {
                std::complex<double> soma = 0;
                for (std::size_t i = 0; i < n; ++i) {
                    const double a = (inversa ? 2.0 : -2.0) * 3.14159265358979323846 *
                                     static_cast<double>((k * i) % n) / static_cast<double>(n);
                    soma += std::complex<double>(x[i]) * std::polar(1.0, a);
                }
                ASSERT_NEAR(y[k].real(), soma.real(), 1e-4) << n << (inversa ? " inversa, " : " direta, ") << k;
                ASSERT_NEAR(y[k].imag(), soma.imag(), 1e-4) << n << (inversa ? " inversa, " : " direta, ") << k;
            }
            if (inversa) f.complexForward(y.data());
            else f.complexInverse(y.data());
            for (std::size_t i = 0; i < n; ++i)
                ASSERT_NEAR(std::abs(y[i] / static_cast<float>(n) - x[i]), 0.0f, 1e-5f) << n << " volta, " << i;
        }
    }
}

// The scrambled real transforms in double take only the generic code (no vector passes): the same
// bins as the ordered ones, and back, at sizes below and above their small unrolled blocks.
TEST_P(FFTConhecida, EmbaralhadaEmDoubleComoAOrdenada) {
    for (const std::size_t n : {8u, 16u, 64u, 512u}) {
        const std::size_t h = n / 2;
        audio::FFT<double> f(n);
        f.usarSimdFma(GetParam());
        std::vector<double> x(n), re(h + 1), im(h + 1), er(h + 1), ei(h + 1), w(n), volta(n), metade(h);
        std::uint32_t s = 5;
        for (double& v : x) v = static_cast<double>((s = s * 1664525u + 1013904223u) >> 8) / 8388608.0 - 1.0;
        f.realForward(x.data(), re.data(), im.data(), w.data());
        f.realForwardScrambled(x.data(), er.data(), ei.data(), w.data());
        ASSERT_NEAR(er[0], re[0], 1e-12) << n;
        ASSERT_NEAR(er[h], re[h], 1e-12) << n;
        for (std::size_t p = 1; p < h; ++p) {
            ASSERT_NEAR(er[p], re[reverso(p, h)], 1e-12) << n << " slot " << p;
            ASSERT_NEAR(ei[p], im[reverso(p, h)], 1e-12) << n << " slot " << p;
        }
        f.realInverseScrambled(er.data(), ei.data(), volta.data(), w.data());
        f.realInverseScrambledSecondHalf(er.data(), ei.data(), metade.data(), w.data());
        for (std::size_t i = 0; i < n; ++i) ASSERT_NEAR(volta[i], x[i], 1e-12) << n << " volta, " << i;
        for (std::size_t i = 0; i < h; ++i) ASSERT_NEAR(metade[i], x[h + i], 1e-12) << n << " metade, " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Kernels, FFTConhecida, ::testing::Bool(),
                         [](const auto& i) { return std::string(i.param ? "fma" : "base"); });

}  // namespace
