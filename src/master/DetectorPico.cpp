#include "master/DetectorPico.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace master {

DetectorPico::DetectorPico() {
    const double pi = std::numbers::pi;
    double maior = 1.0;  // the aligned input sample itself has gain 1
    for (int p = 0; p < FASES; ++p) {
        double soma = 0;
        for (int k = 0; k < POR_FASE; ++k) {
            const int n = FASES * k + p;
            const double x = (n - 23.5) / 4.0;
            const double sinc = std::fabs(x) < 1e-9 ? 1.0 : std::sin(pi * x) / (pi * x);
            const double w = 0.42 - 0.5 * std::cos(2 * pi * n / 47.0) + 0.08 * std::cos(4 * pi * n / 47.0);
            g_[p][POR_FASE - 1 - k] = par(w * sinc);
            soma += std::fabs(w * sinc);
        }
        maior = std::max(maior, soma);
    }
    somaAbs_ = maior * (1.0 + 1e-9);
    reset();
}

void DetectorPico::reset() noexcept {
    for (auto& h : hist_) h = par(0.0);
    pos_ = 0;
    maximo_ = 0.0;
}

double DetectorPico::valor() const noexcept {
    const Par* x = hist_ + pos_;  // oldest to newest
    // x[n-6]: the input sample just before the four phases (delay 5.875 samples at phase 0).
    // Four independent sums, one per phase, so they overlap in the pipeline.
    Par y0 = par(0.0), y1 = par(0.0), y2 = par(0.0), y3 = par(0.0);
    for (int j = 0; j < POR_FASE; ++j) {
        y0 += g_[0][j] * x[j];
        y1 += g_[1][j] * x[j];
        y2 += g_[2][j] * x[j];
        y3 += g_[3][j] * x[j];
    }
    const Par m = maxPar(maxPar(absPar(x[POR_FASE - 1 - 6]), maxPar(absPar(y0), absPar(y1))),
                         maxPar(absPar(y2), absPar(y3)));
    return std::max(m[0], m[1]);
}

double DetectorPico::cota() const noexcept {
    const Par* x = hist_ + pos_;
    // A tree of maxima: short dependency chains.
    Par m[6];
    for (int j = 0; j < 6; ++j) m[j] = maxPar(absPar(x[j]), absPar(x[j + 6]));
    const Par a = maxPar(maxPar(m[0], m[1]), m[2]);
    const Par b = maxPar(maxPar(m[3], m[4]), m[5]);
    const Par t = maxPar(a, b);
    return std::max(t[0], t[1]) * somaAbs_;
}

}  // namespace master
