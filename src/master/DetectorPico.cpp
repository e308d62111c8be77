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
        const double c = sinc(t) * kaiser(t / MEIA, BETA_MEIA);
        c_[MEIA - 1 - k] = par(c);
        soma += 2 * c;
    }
    for (auto& c : c_) c = c / soma;  // unit gain at DC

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
            g_[p - 1][i] = par(g[i] / s);
            a += std::fabs(g[i] / s);
        }
        maior = std::max(maior, a);
    }
    // Every position is a second-stage value (or a doubled-rate sample) of the history; the
    // parabola adds at most a quarter of the largest (see vertice).
    cotaGanho_ = maior * 1.25 * (1.0 + 1e-9);
    reset();
}

void DetectorPico::reset() noexcept {
    for (auto& v : x_) v = par(0.0);
    for (auto& v : u_) v = par(0.0);
    px_ = pu_ = 0;
    maximo_ = 0.0;
}

R9_CLONES double DetectorPico::valor(double piso) const noexcept {
    // u[0..U-1]: the doubled-rate samples 2q - TAPS2/2 .. 2q + TAPS2/2 + 1 around this interval
    // [q, q+1). Positions q + k/8: k = 0 is u[C] (the input sample), k = 4 is u[C+1] (the
    // half-band value), k = 1..3 and 5..7 the second stage over u[1..TAPS2] and u[2..TAPS2+1].
    const Par* u = u_ + pu_;
    constexpr int C = TAPS2 / 2;
    Par v[POSICOES + 1];
    v[0] = u[C];
    v[4] = u[C + 1];
    v[8] = u[C + 2];
    for (int p = 0; p < 3; ++p) {
        Par a = par(0.0), b = par(0.0);
        for (int i = 0; i < TAPS2; ++i) {
            a += g_[p][i] * u[1 + i];
            b += g_[p][i] * u[2 + i];
        }
        v[1 + p] = a;
        v[5 + p] = b;
    }
    Par a = absPar(v[0]);
    for (int k = 1; k < POSICOES; ++k) a = maxPar(a, absPar(v[k]));
    // The parabola adds at most a quarter: lanes that cannot pass `piso` stop here.
    double maior = std::max(a[0], a[1]);
    for (int c = 0; c < 2; ++c) {
        const double m = a[c];
        if (m * 1.25 <= piso || m * 1.25 <= maior) continue;
        int k = 0;
        while (std::fabs(v[k][c]) != m) ++k;
        const double s = v[k][c] < 0 ? -1.0 : 1.0;
        double antes;
        if (k > 0) {
            antes = v[k - 1][c];
        } else {  // the last position of the previous interval: phase 3 over u[0..TAPS2-1]
            antes = 0;
            for (int i = 0; i < TAPS2; ++i) antes += g_[2][i][c] * u[i][c];
        }
        maior = std::max(maior, vertice(s * antes, m, s * v[k + 1][c]));
    }
    return maior;
}

R9_CLONES double DetectorPico::cota() const noexcept {
    const Par* u = u_ + pu_;
    Par m = maxPar(absPar(u[0]), absPar(u[1]));
    for (int j = 2; j < U; j += 2) m = maxPar(m, maxPar(absPar(u[j]), absPar(u[j + 1])));
    return std::max(m[0], m[1]) * cotaGanho_;
}

}  // namespace master
