// True-peak detector: 4-times oversampling through a 48-tap windowed-sinc interpolator, two
// channels. Besides the four interpolated phases it reads the input sample they follow (x[n-6]),
// so a lone full-scale sample reads 1.0 and never less. Owned by one meter or limiter.
#pragma once

#include "master/Par.h"

namespace master {

class DetectorPico {
public:
    static constexpr int TAPS = 48;
    static constexpr int FASES = 4;
    static constexpr int POR_FASE = 12;

    DetectorPico();

    void reset() noexcept;

    // Largest absolute value of this frame (four phases, the aligned input sample, two channels);
    // raises the stored maximum.
    double medir(double l, double r) noexcept {
        empurrar(l, r);
        const double v = valor();
        if (v > maximo_) maximo_ = v;
        return v;
    }

    // For the limiter: the exact value of this frame when it exceeds `limiar`, otherwise 0 (the
    // interpolation is skipped when a bound on it stays at or below `limiar`). Leaves the stored
    // maximum alone.
    double medirAcima(double l, double r, double limiar) noexcept {
        empurrar(l, r);
        if (cota() <= limiar) return 0.0;
        const double v = valor();
        return v > limiar ? v : 0.0;
    }

    // For meters: raises the stored maximum exactly as medir() would, skipping the interpolation
    // when this frame cannot reach the maximum.
    void acumular(double l, double r) noexcept {
        empurrar(l, r);
        if (cota() <= maximo_) return;
        const double v = valor();
        if (v > maximo_) maximo_ = v;
    }

    double maximo() const noexcept { return maximo_; }
    // Coefficient h[n], n = 0..47.
    double coeficiente(int n) const noexcept { return g_[n % FASES][POR_FASE - 1 - n / FASES][0]; }

private:
    void empurrar(double l, double r) noexcept {
        hist_[pos_] = hist_[pos_ + POR_FASE] = par(l, r);
        pos_ = pos_ + 1 == POR_FASE ? 0 : pos_ + 1;
    }
    double valor() const noexcept;
    double cota() const noexcept;

    // g_[p][j] = h[4(11 - j) + p]: phase p as a straight dot product with the history from the
    // oldest (j = 0) to the newest (j = 11) sample.
    // Each coefficient in both lanes, so the products need no broadcast.
    Par g_[FASES][POR_FASE];
    double somaAbs_ = 1.0;  // bound on the interpolator's gain, with a margin for rounding
    Par hist_[2 * POR_FASE];
    int pos_ = 0;
    double maximo_ = 0.0;
};

}  // namespace master
