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
            g_[p][POR_FASE - 1 - k] = w * sinc;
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
    Par m = par(0.0);
    for (int p = 0; p < FASES; ++p) {
        Par y = par(0.0);
        for (int j = 0; j < POR_FASE; ++j) y += g_[p][j] * x[j];
        m = par(std::max(m[0], std::fabs(y[0])), std::max(m[1], std::fabs(y[1])));
    }
    // x[n-6]: the input sample just before the four phases (delay 5.875 samples at phase 0).
    const Par s = x[POR_FASE - 1 - 6];
    return std::max(std::max(m[0], m[1]), maiorAbs(s));
}

double DetectorPico::cota() const noexcept {
    const Par* x = hist_ + pos_;
    double m = 0;
    for (int j = 0; j < POR_FASE; ++j) m = std::max(m, maiorAbs(x[j]));
    return m * somaAbs_;
}

}  // namespace master
