// The wave shaper's and the compressor's vectorised kernels against plain per-sample versions of
// the same arithmetic, written here the obvious way. The curve mapping keeps its double
// arithmetic and must agree exactly (end points included); the oversampler reorders its sums and
// the compressor uses its own log2/exp2, so those agree to float rounding, far below a 16-bit
// step, at block sizes and sample rates that exercise every path (remainders, pre-delay shorter
// than a division and within a division of the line's length).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "audio/AudioBus.h"
#include "audio/CompressorKernel.h"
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


TEST(Oversampler, SobeComoOSenoVerdadeiroEDesceSemDobrar) {
    // Independent of the kernels: up-sampling a tone gives the tone itself at the higher rate,
    // delayed by 64 input frames per 2x stage (96 for 4x); down-sampling brings it back, 128 (2x)
    // or 192 (4x) frames late in all; a tone above the input's Nyquist written at the high rate
    // does not fold back into the output.
    const double sr = 44100;
    for (int fator : {2, 4}) {
        const double atrasoSobe = fator == 2 ? 64 : 96, atrasoTotal = fator == 2 ? 128 : 192;
        for (double hz : {1000.0, 6000.0, 12000.0, 17000.0}) {
            SCOPED_TRACE(::testing::Message() << "x" << fator << " at " << hz << " Hz");
            Oversampler o(fator, 128);
            double erroCima = 0, erroBaixo = 0;
            for (int q = 0; q < 16; ++q) {
                std::vector<float> x(128), y(128);
                for (int i = 0; i < 128; ++i) x[i] = static_cast<float>(0.8 * std::sin(2 * kPi * hz * (q * 128 + i) / sr));
                const float* u = o.up(x.data(), 128);
                o.down(y.data(), 128);
                if (q < 8) continue;  // past the filters' start
                for (int m = 0; m < 128 * fator; ++m) {
                    const double t = (q * 128.0 + static_cast<double>(m) / fator - atrasoSobe) / sr;
                    erroCima = std::max(erroCima, std::fabs(u[m] - 0.8 * std::sin(2 * kPi * hz * t)));
                }
                for (int i = 0; i < 128; ++i) {
                    const double t = (q * 128.0 + i - atrasoTotal) / sr;
                    erroBaixo = std::max(erroBaixo, std::fabs(y[i] - 0.8 * std::sin(2 * kPi * hz * t)));
                }
            }
            // Within -60 dB of the tone (the pass band of the half-band filters reaches past 17 kHz).
            EXPECT_LT(erroCima, 0.8e-3);
            EXPECT_LT(erroBaixo, 0.8e-3);
        }
        // A tone at 0.7 of the input rate, written straight into the high-rate buffer.
        Oversampler o(fator, 128);
        double resto = 0;
        std::vector<float> zero(128, 0.0f), y(128);
        for (int q = 0; q < 16; ++q) {
            float* u = o.up(zero.data(), 128);
            for (int m = 0; m < 128 * fator; ++m)
                u[m] = static_cast<float>(0.8 * std::sin(2 * kPi * 0.7 * sr * (q * 128.0 * fator + m) / (sr * fator)));
            o.down(y.data(), 128);
            if (q >= 8)
                for (float v : y) resto = std::max(resto, static_cast<double>(std::fabs(v)));
        }
        EXPECT_LT(resto, 0.8e-3) << "x" << fator;
    }
}

// ---- Compressor ----

// The compressor frame by frame with the C library's functions: the same curve, detector, envelope
// and pre-delay as the kernel, written as they read (one frame at a time, transcendental functions
// where the formulas have them; expm1 where a rate is a power minus 1, which at high rates is
// within a few float steps of 0).
class CompressorDireto {
public:
    CompressorDireto(float sr) : sr_(sr), pre_(std::min(1023, static_cast<int>(std::floor(0.006 * sr)))), linhas_(2, std::vector<float>(1024)) {}

    void process(const float* const* in, float* const* out, int nc, int frames, float limiarDb, float joelhoDb, float razao,
                 float ataque, float soltura) {
        curva(limiarDb, joelhoDb, razao);
        const float fAtaque = std::max(0.001f, ataque) * sr_, fSoltura = soltura * sr_, fSat = 0.0025f * sr_;
        const float taxaSat2 = db2linMenos1(2.0f / fSat);
        const float kMed = 1.0f - std::exp(-32.0f / (sr_ * 0.325f));
        for (int d = 0; d < frames; d += 32) {
            const float desejado = std::min(1.0f, std::max(0.0f, det_));
            const float esc = std::asin(desejado) / 1.57079632679489661923f;
            float dif = lin2db(g_ / esc);
            float taxa;
            const bool soltando = esc > g_;
            if (std::isnan(dif) || std::isinf(dif)) dif = soltando ? -1.0f : 1.0f;
            if (soltando) {
                maxDif_ = -1;
                const float x = 0.25f * (std::clamp(dif, -12.0f, 0.0f) + 12.0f);
                const float z[4] = {0.09f * fSoltura, 0.16f * fSoltura, 0.42f * fSoltura, 0.98f * fSoltura};
                const float fr = z[0] * (-(x - 1) * (x - 2) * (x - 3) / 6.0f) + z[1] * (x * (x - 2) * (x - 3) / 2.0f) +
                                 z[2] * (-x * (x - 1) * (x - 3) / 2.0f) + z[3] * (x * (x - 1) * (x - 2) / 6.0f);
                taxa = db2lin(5.0f / fr);
            } else {
                if (maxDif_ == -1 || maxDif_ < dif) maxDif_ = dif;
                taxa = -std::expm1(std::log(0.25f / std::max(0.5f, maxDif_)) / fAtaque);  // 1 - x^(1 / frames)
            }
            for (int i = d; i < d + 32; ++i) {
                float pico = 0;
                for (int c = 0; c < nc; ++c) {
                    linhas_[c][escrita_] = in[c][i];
                    pico = std::max(pico, std::fabs(in[c][i]));
                }
                float aten = 1.0f, ts = taxaSat2;
                if (pico > 0.0001f && pico >= t_) {
                    aten = saturar(pico) / pico;
                    const float atenDb = -lin2db(aten);
                    if (atenDb > 2.0f) ts = db2linMenos1(atenDb / fSat);
                }
                det_ += (aten - det_) * (aten > det_ ? ts : 1.0f);
                det_ = std::min(1.0f, det_);
                if (taxa < 1) {
                    g_ += (esc - g_) * taxa;
                } else {
                    g_ = std::min(1.0f, g_ * taxa);
                }
                if (std::isnan(g_) || std::isinf(g_)) g_ = 1;
                const float ganho = std::sin(1.57079632679489661923f * std::clamp(g_, 0.0f, 1.0f));
                const unsigned leitura = (escrita_ - static_cast<unsigned>(pre_)) & 1023u;
                for (int c = 0; c < nc; ++c) out[c][i] = linhas_[c][leitura] * ganho * mestre_;
                escrita_ = (escrita_ + 1) & 1023u;
                ultimo_ = ganho;
            }
            const float realDb = ultimo_ == 1.0f ? 0.0f : lin2db(ultimo_);
            if (realDb < med_) med_ = realDb;
            else med_ += (realDb - med_) * kMed;
        }
    }
    float medidor() const { return med_; }

private:
    static float db2lin(float db) { return std::pow(10.0f, db / 20.0f); }
    static float db2linMenos1(float db) { return std::expm1(db * 0.11512925464970229f); }
    static float lin2db(float x) { return 20.0f * std::log10(x); }
    float joelho(float x, float k) const { return x < t_ ? x : t_ + (1.0f - std::exp(-k * (x - t_))) / k; }
    float saturar(float x) const {
        if (x < tj_) return joelho(x, k_);
        return db2lin(yj_ + incl_ * (lin2db(x) - tjDb_));
    }
    void curva(float limiarDb, float joelhoDb, float razao) {
        t_ = db2lin(limiarDb);
        incl_ = 1.0f / razao;
        const float xk = db2lin(limiarDb + joelhoDb);
        const auto inclinacao = [&](float k) {
            if (xk < t_) return 1.0f;
            const float x2 = xk * 1.001f;
            return (lin2db(joelho(x2, k)) - lin2db(joelho(xk, k))) / (lin2db(x2) - lin2db(xk));
        };
        float lo = 0.1f, hi = 10000.0f, k = 5.0f;
        for (int i = 0; i < 15; ++i) {
            if (inclinacao(k) < incl_) hi = k;
            else lo = k;
            k = std::sqrt(lo * hi);
        }
        k_ = k;
        tjDb_ = limiarDb + joelhoDb;
        tj_ = db2lin(tjDb_);
        yj_ = lin2db(joelho(tj_, k_));
        mestre_ = std::pow(1.0f / saturar(1.0f), 0.6f);
    }

    float sr_;
    int pre_;
    std::vector<std::vector<float>> linhas_;
    unsigned escrita_ = 0;
    float t_ = 0, incl_ = 1, k_ = 1, tj_ = 0, tjDb_ = 0, yj_ = 0, mestre_ = 1;
    float det_ = 0, g_ = 1, maxDif_ = -1, med_ = 0, ultimo_ = 1;
};

// Bursts of noise at `nivel` decaying over 40 ms, four per second, over a quieter sine, with a
// different signal per channel.
std::vector<std::vector<float>> rajadas(float sr, std::size_t n, float nivel) {
    std::vector<std::vector<float>> s(2, std::vector<float>(n));
    const auto r = ruido(2 * n, 1.0f, 17);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / sr;
        const double env = std::exp(-std::fmod(t, 0.25) / 0.04);
        for (std::size_t c = 0; c < 2; ++c)
            s[c][i] = static_cast<float>(nivel * (env * r[2 * i + c] + 0.2 * std::sin(2 * kPi * 110 * t * (c + 1))));
    }
    return s;
}

struct CasoComp {
    const char* nome;
    float sr;
    int canais;
    float nivel, limiar, joelho, razao, ataque, soltura;
};

// Rates from the lowest allowed (a pre-delay shorter than the 32-frame division) to above 165 kHz
// (a pre-delay within 32 frames of the line's length) and the clamped 1023 frames; a glue, a
// limiter, the widest knee, ratio 1 and zero times.
const CasoComp CASOS_COMP[] = {
    {"Cola44k", 44100, 2, 0.9f, -14, 6, 2.5f, 0.01f, 0.2f},
    {"Limitador48k", 48000, 2, 1.2f, -1.5f, 0, 20, 0.002f, 0.08f},
    {"JoelhoLargoMono", 44100, 1, 0.7f, -40, 40, 12, 0.003f, 0.25f},
    {"Razao1", 22050, 2, 0.9f, -24, 30, 1, 0.003f, 0.25f},
    {"TemposZero", 44100, 2, 0.9f, -30, 10, 20, 0, 0},
    {"Taxa3k", 3000, 2, 0.9f, -20, 10, 8, 0.003f, 0.25f},
    {"Taxa170k", 170000, 2, 0.9f, -20, 10, 8, 0.003f, 0.25f},
    {"Taxa768k", 768000, 1, 0.9f, -20, 10, 8, 0.003f, 0.25f},
};

void PrintTo(const CasoComp& c, std::ostream* os) { *os << c.nome; }

class Compressor : public ::testing::TestWithParam<CasoComp> {};

TEST_P(Compressor, IgualAoCalculoQuadroAQuadro) {
    const CasoComp& c = GetParam();
    const std::size_t n = static_cast<std::size_t>(c.sr * 0.6) / 128 * 128;
    auto s = rajadas(c.sr, n, c.nivel);
    // A stretch of silence, to release fully and come back.
    std::fill(s[0].begin() + static_cast<std::ptrdiff_t>(n / 2), s[0].begin() + static_cast<std::ptrdiff_t>(n / 2 + n / 8), 0.0f);
    std::fill(s[1].begin() + static_cast<std::ptrdiff_t>(n / 2), s[1].begin() + static_cast<std::ptrdiff_t>(n / 2 + n / 8), 0.0f);
    CompressorKernel k(c.sr, 2);
    CompressorDireto ref(c.sr);
    std::vector<float> a0(128), a1(128), b0(128), b1(128);
    float* outA[2] = {a0.data(), a1.data()};
    float* outB[2] = {b0.data(), b1.data()};
    double pior = 0;
    for (std::size_t q = 0; q < n; q += 128) {
        const float* ins[2] = {s[0].data() + q, s[1].data() + q};
        k.process(ins, outA, c.canais, 128, c.limiar, c.joelho, c.razao, c.ataque, c.soltura);
        ref.process(ins, outB, c.canais, 128, c.limiar, c.joelho, c.razao, c.ataque, c.soltura);
        for (int ch = 0; ch < c.canais; ++ch)
            for (int i = 0; i < 128; ++i) pior = std::max(pior, static_cast<double>(std::fabs(outA[ch][i] - outB[ch][i])));
        ASSERT_NEAR(k.meteringGainDb(), ref.medidor(), 1e-3) << "quantum em " << q;
    }
    // A 16-bit step is 3e-5; the two agree to float rounding, far below it.
    EXPECT_LT(pior, 2e-6) << c.nome;
}

INSTANTIATE_TEST_SUITE_P(Casos, Compressor, ::testing::ValuesIn(CASOS_COMP), [](const auto& info) { return std::string(info.param.nome); });

TEST(CompressorKernel, AmostraInfinitaOuNaNNaoQuebraOEnvelope) {
    // An infinite sample sets the detector to 1 (no attenuation from it) and a NaN one counts as
    // no peak, in the kernel as in the direct form; either way the output after it is finite.
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    for (float estranho : {inf, -inf, nan}) {
        auto s = rajadas(44100, 4096, 0.9f);
        s[0][1000] = estranho;
        s[1][2000] = estranho;
        CompressorKernel k(44100, 2);
        CompressorDireto ref(44100);
        std::vector<float> a0(128), a1(128), b0(128), b1(128);
        float* outA[2] = {a0.data(), a1.data()};
        float* outB[2] = {b0.data(), b1.data()};
        for (std::size_t q = 0; q < 4096; q += 128) {
            const float* ins[2] = {s[0].data() + q, s[1].data() + q};
            k.process(ins, outA, 2, 128, -20, 10, 8, 0.003f, 0.25f);
            ref.process(ins, outB, 2, 128, -20, 10, 8, 0.003f, 0.25f);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 128; ++i) {
                    const std::size_t f = q + static_cast<std::size_t>(i);
                    // The delayed odd sample itself comes out as it went in, times the gain.
                    if (f == 1000 + 264 || f == 2000 + 264) continue;
                    ASSERT_TRUE(std::isfinite(outA[ch][i])) << estranho << " quadro " << f;
                    ASSERT_NEAR(outA[ch][i], outB[ch][i], 2e-6) << estranho << " quadro " << f;
                }
        }
    }
}

}  // namespace

namespace {

TEST(CompressorKernel, ReducaoMedidaSegueLimiarERazao) {
    // Independent of the kernel's formulas: a steady tone P dB over the threshold T with a hard
    // knee settles at a gain reduction of (1 - 1/r)(P - T) dB (the meter reads the gain before the
    // make-up), none under the threshold; the output then moves by 1/r of any change of input
    // level. A 5 kHz tone has a peak every few frames, so the detector holds its peak level. The
    // kernel starts from rest (full reduction) and its meter follows with a 0.325 s time
    // constant: 3 s of tone let that start die out.
    struct Caso {
        float limiar, razao, picoDb;
    };
    auto rodar = [](const Caso& c, float* medidor) {
        CompressorKernel k(44100, 2);
        std::vector<float> x(128), a(128), b(128);
        float* outs[2] = {a.data(), b.data()};
        double soma = 0;
        int n = 0;
        for (int q = 0; q < 1034; ++q) {
            for (int i = 0; i < 128; ++i)
                x[i] = static_cast<float>(std::pow(10.0, c.picoDb / 20) * std::sin(2 * kPi * 5000 * (q * 128 + i) / 44100.0));
            const float* ins[2] = {x.data(), x.data()};
            k.process(ins, outs, 2, 128, c.limiar, 0, c.razao, 0.003f, 0.05f);
            if (q >= 690)
                for (float v : a) soma += static_cast<double>(v) * v, ++n;
        }
        *medidor = k.meteringGainDb();
        return 10 * std::log10(soma / n);
    };
    for (const Caso c : {Caso{-20, 4, -10}, Caso{-20, 4, -4}, Caso{-30, 2, -12}, Caso{-12, 10, -2}, Caso{-12, 10, -20},
                         Caso{-24, 1, -6}}) {
        SCOPED_TRACE(::testing::Message() << "threshold " << c.limiar << " ratio " << c.razao << " peak " << c.picoDb);
        float medidor = 0, medidor2 = 0;
        const double nivel = rodar(c, &medidor);
        EXPECT_NEAR(medidor, -(1 - 1 / c.razao) * std::max(0.0f, c.picoDb - c.limiar), 0.25);
        // 2 dB more in, past the threshold: 2/r dB more out (under it, 2 dB).
        const double nivel2 = rodar({c.limiar, c.razao, c.picoDb + 2}, &medidor2);
        EXPECT_NEAR(nivel2 - nivel, c.picoDb >= c.limiar ? 2 / c.razao : 2.0, 0.1);
    }
}

}  // namespace
