#include "master/DetectorPico.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace master {

namespace {

double sinc(double x) {
    if (std::fabs(x) < 1e-12) return 1.0;
    const double a = std::numbers::pi * x;
    return std::sin(a) / a;
}

// Modified Bessel function of the first kind, order 0 (power series).
double besselI0(double x) {
    double soma = 1, termo = 1;
    for (int k = 1; k < 60; ++k) {
        termo *= (x / (2 * k)) * (x / (2 * k));
        soma += termo;
        if (termo < 1e-18 * soma) break;
    }
    return soma;
}

// Kaiser window at t in [-1, 1].
double kaiser(double t, double beta) {
    const double u = 1 - t * t;
    return u <= 0 ? 0.0 : besselI0(beta * std::sqrt(u)) / besselI0(beta);
}

// Shape parameters: the half-band's keeps the passband flat to about 0.95 of the Nyquist
// frequency with images about 60 dB down; the second stage only sees content below half its
// Nyquist frequency, so eight taps reach the same accuracy.
constexpr double BETA_MEIA = 5.0;
constexpr double BETA_SEGUNDO = 6.0;

// Vertex of the parabola through (-1, a), (0, m), (1, b): at least m, at most 1.25 m. When a
// neighbour is higher the peak lies beyond it, in the next or previous interval: m.
double vertice(double a, double m, double b) {
    const double d = a - 2 * m + b;
    if (a > m || b > m || d >= 0) return m;
    const double p = 0.5 * (a - b) / d;
    return m - 0.25 * (a - b) * p;
}

}  // namespace

DetectorPico::DetectorPico() {
    double soma = 0;
    for (int k = 0; k < MEIA; ++k) {
        const double t = k + 0.5;
        c_[k] = sinc(t) * kaiser(t / MEIA, BETA_MEIA);
        soma += 2 * c_[k];
    }
    for (int k = 0; k < MEIA; ++k) {
        c_[k] /= soma;  // unit gain at DC
        cf_[k] = static_cast<float>(c_[k]);
    }

    double maior = 1.0;
    for (int p = 1; p <= 3; ++p) {
        double s = 0, a = 0;
        double g[TAPS2];
        for (int i = 0; i < TAPS2; ++i) {
            const double t = p / 4.0 + (TAPS2 / 2 - 1) - i;  // distance to the tap's sample
            g[i] = sinc(t) * kaiser(t / (TAPS2 / 2), BETA_SEGUNDO);
            s += g[i];
        }
        for (int i = 0; i < TAPS2; ++i) {
            g_[p - 1][i] = g[i] / s;
            gf_[p - 1][i] = static_cast<float>(g_[p - 1][i]);
            a += std::fabs(g[i] / s);
        }
        maior = std::max(maior, a);
    }
    // Every position is a second-stage value (or a doubled-rate sample) of the history; the
    // parabola adds at most a quarter of the largest (see vertice); the margin covers the
    // rounding of the single-precision sums.
    cotaGanho_ = maior * 1.25 * (1.0 + 1e-5);
    reset();
}

void DetectorPico::reset() noexcept {
    for (int c = 0; c < 2; ++c) {
        std::fill(x_[c], x_[c] + CAP, 0.0);
        std::fill(xf_[c], xf_[c] + CAP, 0.0f);
        std::fill(h_[c], h_[c] + CAP, 0.0f);
    }
    pos_ = PASSADO;
    maximo_ = 0.0;
}

namespace {

// Eight frames of one channel in one vector of floats (AVX in the x86-64-v3 version, two SSE
// halves in the baseline); a plain struct where the compiler has no vector extension. Helpers take
// references: a 32-byte vector passed by value would change the calling convention between the
// versions.
#if defined(R9_PAR_VETOR)
typedef float Oito __attribute__((vector_size(32)));
typedef int MascaraOito __attribute__((vector_size(32)));
inline void carregar(Oito& q, const float* p) noexcept { __builtin_memcpy(&q, p, sizeof q); }
inline void guardar(float* p, const Oito& q) noexcept { __builtin_memcpy(p, &q, sizeof q); }
// m = max(m, |x|), lane by lane.
inline void maiorAbs(Oito& m, const Oito& x) noexcept {
    const MascaraOito semSinal = {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF,
                                  0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF};
    const Oito a = reinterpret_cast<Oito>(reinterpret_cast<MascaraOito>(x) & semSinal);
    m = a > m ? a : m;
}
#else
struct Oito {
    float v[8];
    float operator[](int i) const noexcept { return v[i]; }
    Oito& operator+=(const Oito& b) noexcept {
        for (int i = 0; i < 8; ++i) v[i] += b.v[i];
        return *this;
    }
};
inline Oito operator+(Oito a, const Oito& b) noexcept { return a += b; }
inline Oito operator*(float a, Oito b) noexcept {
    for (float& x : b.v) x *= a;
    return b;
}
inline void carregar(Oito& q, const float* p) noexcept { std::copy(p, p + 8, q.v); }
inline void guardar(float* p, const Oito& q) noexcept { std::copy(q.v, q.v + 8, p); }
inline void maiorAbs(Oito& m, const Oito& x) noexcept {
    for (int i = 0; i < 8; ++i) m.v[i] = std::max(m.v[i], std::fabs(x.v[i]));
}
#endif

}  // namespace

// Frame j of the block reads the interval from input sample q = pos_ + j - ATRASO (index in the
// arrays, pos_ as it was when the block arrived). Its positions: x[q] (k = 0), the second stage
// at 1/4, 2/4, 3/4 of the way to h[q] (k = 1..3), h[q] (k = 4), then 1/4..3/4 of the way to
// x[q + 1] (k = 5..7). The second stage reads the doubled-rate samples h[q-2], x[q-1] .. x[q+2]
// (first half) and x[q-1] .. h[q+2] (second half). The sums run in single precision (a few parts
// in ten million, far under what a dB figure shows); the input sample itself stays exact.
R9_CLONES void DetectorPico::medirBloco(const Par* x, std::size_t n, double piso, double* v) noexcept {
    const int k = static_cast<int>(n);
    const int grupos = (k + GRUPO - 1) / GRUPO;
    // The half-band works out four vectors at a time: up to 4 * GRUPO - 1 frames past the block.
    if (pos_ + (grupos + 3) / 4 * 4 * GRUPO > CAP) {
        for (int c = 0; c < 2; ++c) {
            std::copy(x_[c] + pos_ - PASSADO, x_[c] + pos_, x_[c]);
            std::copy(xf_[c] + pos_ - PASSADO, xf_[c] + pos_, xf_[c]);
            std::copy(h_[c] + pos_ - PASSADO, h_[c] + pos_, h_[c]);
        }
        pos_ = PASSADO;
    }
    const int p0 = pos_;
    for (int j = 0; j < k; ++j) {
        for (int c = 0; c < 2; ++c) {
            x_[c][p0 + j] = x[j][c];
            xf_[c][p0 + j] = static_cast<float>(x[j][c]);
        }
    }
    pos_ += k;

    // The half-band values between x[q] and x[q+1] for q = p0 - MEIA .. p0 + k - 1 - MEIA, the
    // newest its input allows; folded, the pairs sum first. Four vectors at a time: four
    // independent sums per tap keep the multiply-add unit busy.
    for (int c = 0; c < 2; ++c) {
        const float* xc = xf_[c];
        for (int g = 0; g < grupos; g += 4) {
            const int q = p0 - MEIA + g * GRUPO;
            Oito a0 = {}, a1 = a0, a2 = a0, a3 = a0, u, w;
            for (int t = 0; t < MEIA; ++t) {
                const float ct = cf_[t];
                const float* e = xc + q - t;
                const float* d = xc + q + 1 + t;
                carregar(u, e);
                carregar(w, d);
                a0 += ct * (u + w);
                carregar(u, e + GRUPO);
                carregar(w, d + GRUPO);
                a1 += ct * (u + w);
                carregar(u, e + 2 * GRUPO);
                carregar(w, d + 2 * GRUPO);
                a2 += ct * (u + w);
                carregar(u, e + 3 * GRUPO);
                carregar(w, d + 3 * GRUPO);
                a3 += ct * (u + w);
            }
            guardar(h_[c] + q, a0);
            guardar(h_[c] + q + GRUPO, a1);
            guardar(h_[c] + q + 2 * GRUPO, a2);
            guardar(h_[c] + q + 3 * GRUPO, a3);
        }
    }

    const int q0 = p0 - ATRASO;  // the interval of the block's first frame
    // Every position of a frame is at most cotaGanho_ times the largest doubled-rate sample it
    // reads: when that stays at or under the floor for the whole block, nothing in it can pass.
    if (piso >= 0) {
        Oito m = {}, u;
        // Over q0 - 2 .. q0 + k + 1, and a few values past it (a higher bound only skips less).
        for (int c = 0; c < 2; ++c)
            for (int q = q0 - 2; q <= q0 + k + 1; q += GRUPO) {
                carregar(u, xf_[c] + q);
                maiorAbs(m, u);
                carregar(u, h_[c] + q);
                maiorAbs(m, u);
            }
        float maior = 0;
        for (int i = 0; i < GRUPO; ++i) maior = std::max(maior, m[i]);
        if (maior * cotaGanho_ <= piso) {
            std::fill(v, v + k, 0.0);
            return;
        }
    }

    // Positions 1 to 7 of every frame, per channel, and the largest |position| among them.
    alignas(32) float maior[2][BLOCO + GRUPO];
    for (int c = 0; c < 2; ++c) {
        const float* xc = xf_[c];
        const float* hc = h_[c];
        for (int g = 0; g < grupos; ++g) {
            const int q = q0 + g * GRUPO;
            Oito xm1, x0, x1, x2, hm2, hm1, h0, h1, h2;
            carregar(xm1, xc + q - 1);
            carregar(x0, xc + q);
            carregar(x1, xc + q + 1);
            carregar(x2, xc + q + 2);
            carregar(hm2, hc + q - 2);
            carregar(hm1, hc + q - 1);
            carregar(h0, hc + q);
            carregar(h1, hc + q + 1);
            carregar(h2, hc + q + 2);
            Oito m = {};
            Oito pos[POSICOES];
            pos[4] = h0;
            for (int f = 0; f < 3; ++f) {
                const float* w = gf_[f];
                pos[1 + f] = (w[0] * hm2 + w[1] * xm1) + (w[2] * hm1 + w[3] * x0) + (w[4] * h0 + w[5] * x1) +
                             (w[6] * h1 + w[7] * x2);
                pos[5 + f] = (w[0] * xm1 + w[1] * hm1) + (w[2] * x0 + w[3] * h0) + (w[4] * x1 + w[5] * h1) +
                             (w[6] * x2 + w[7] * h2);
            }
            for (int f = 1; f < POSICOES; ++f) {
                guardar(&p_[c][f][g * GRUPO], pos[f]);
                maiorAbs(m, pos[f]);
            }
            guardar(&maior[c][g * GRUPO], m);
        }
    }

    // Position f of frame j, channel c; 0 and 8 are the exact input samples.
    auto posicao = [&](int c, int f, int j) -> double {
        return f == 0 ? x_[c][q0 + j] : f == POSICOES ? x_[c][q0 + j + 1] : p_[c][f][j];
    };
    // The parabola through the largest position and its neighbours adds at most a quarter: only
    // a channel that can pass the floor and the other channel is worked out.
    for (int j = 0; j < k; ++j) {
        const double m0 = std::max<double>(maior[0][j], std::fabs(x_[0][q0 + j]));
        const double m1 = std::max<double>(maior[1][j], std::fabs(x_[1][q0 + j]));
        double melhor = std::max(m0, m1);
        for (int c = 0; c < 2; ++c) {
            const double m = c == 0 ? m0 : m1;
            if (m * 1.25 <= piso || m * 1.25 <= melhor) continue;
            int f = 0;
            while (std::fabs(posicao(c, f, j)) != m) ++f;
            const double s = posicao(c, f, j) < 0 ? -1.0 : 1.0;
            double antes;
            if (f > 0) {
                antes = posicao(c, f - 1, j);
            } else {  // the last position of the previous interval
                const int q = q0 + j - 1;
                const float* u[2] = {xf_[c], h_[c]};
                float a = 0;
                for (int i = 0; i < TAPS2; ++i) a += gf_[2][i] * u[i % 2][q - 1 + i / 2];
                antes = a;
            }
            // What the parabola adds below the sums' own rounding (a few parts in ten million) is
            // noise: a lone sample's symmetric neighbours, summed in another order, would lift it.
            const double w = vertice(s * antes, m, s * posicao(c, f + 1, j));
            if (w - m > 1e-7 * m) melhor = std::max(melhor, w);
        }
        v[j] = melhor > piso ? melhor : 0.0;
    }
}

}  // namespace master
