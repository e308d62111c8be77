// True-peak detector, two channels, 8-times oversampling in two stages: a long half-band stage
// (Kaiser-windowed sinc, flat to about 21 kHz at 44.1 kHz) doubles the rate, then a short stage
// (8 taps) quadruples it; the largest of the eight positions of a sample interval is refined by
// the parabola through it and its neighbours. Reads the inter-sample peaks of material close to
// the Nyquist frequency within a few hundredths of a dB of a band-limited reference. Owned by one
// meter or limiter.
#pragma once

#include "master/Par.h"

namespace master {

class DetectorPico {
public:
    static constexpr int MEIA = 32;      // half-band taps on each side (symmetric, 2 * MEIA in all)
    static constexpr int TAPS2 = 8;      // taps of each phase of the second stage
    static constexpr int POSICOES = 8;   // positions per input sample interval
    // Frame n reads the interval from input sample n - ATRASO to the next one.
    static constexpr int ATRASO = MEIA + TAPS2 / 4;

    DetectorPico();

    void reset() noexcept;

    // Largest absolute value of this frame's interval (both channels); raises the stored maximum.
    double medir(double l, double r) noexcept {
        empurrar(l, r);
        const double v = valor(-1.0);
        if (v > maximo_) maximo_ = v;
        return v;
    }

    // For the limiter: the exact value of this frame when it exceeds `limiar`, otherwise 0 (the
    // second stage is skipped when a bound on it stays at or below `limiar`). Leaves the stored
    // maximum alone.
    double medirAcima(double l, double r, double limiar) noexcept {
        empurrar(l, r);
        if (cota() <= limiar) return 0.0;
        const double v = valor(limiar);
        return v > limiar ? v : 0.0;
    }

    // For meters: raises the stored maximum exactly as medir() would, skipping the second stage
    // when this frame cannot reach the maximum.
    void acumular(double l, double r) noexcept {
        empurrar(l, r);
        if (cota() <= maximo_) return;
        const double v = valor(maximo_);
        if (v > maximo_) maximo_ = v;
    }

    double maximo() const noexcept { return maximo_; }

    // Half-band coefficient k (0..MEIA-1): weight of the input samples k + 1/2 away.
    double meiaBanda(int k) const noexcept { return c_[MEIA - 1 - k][0]; }
    // Second stage, phase p (1..3, at p/4 of the doubled interval), tap i (0..TAPS2-1).
    double segundo(int p, int i) const noexcept { return g_[p - 1][i][0]; }

private:
    void empurrar(double l, double r) noexcept {
        // Input history (written twice, so the half-band reads contiguous values).
        x_[px_] = x_[px_ + 2 * MEIA] = par(l, r);
        px_ = px_ + 1 == 2 * MEIA ? 0 : px_ + 1;
        const Par* x = x_ + px_;  // 2 * MEIA samples, oldest first
        // Half-band value between the two middle samples, folded: the pairs sum first. Four
        // partial sums keep the additions' dependency chains short.
        Par h0 = par(0.0), h1 = par(0.0), h2 = par(0.0), h3 = par(0.0);
        for (int k = 0; k < MEIA; k += 4) {
            h0 += c_[k] * (x[k] + x[2 * MEIA - 1 - k]);
            h1 += c_[k + 1] * (x[k + 1] + x[2 * MEIA - 2 - k]);
            h2 += c_[k + 2] * (x[k + 2] + x[2 * MEIA - 3 - k]);
            h3 += c_[k + 3] * (x[k + 3] + x[2 * MEIA - 4 - k]);
        }
        const Par h = (h0 + h1) + (h2 + h3);
        // The doubled-rate history gets the older middle sample and the value after it.
        u_[pu_] = u_[pu_ + U] = x[MEIA - 1];
        u_[pu_ + 1] = u_[pu_ + 1 + U] = h;
        pu_ = pu_ + 2 == U ? 0 : pu_ + 2;
    }
    // The value of this frame's interval; when it stays at or below `piso` the result may be any
    // value at or below `piso` (the parabola is only worked out where it can matter).
    double valor(double piso) const noexcept;
    double cota() const noexcept;

    static constexpr int U = TAPS2 + 2;  // doubled-rate history: the samples the second stage reads

    Par c_[MEIA];              // half-band coefficients, outermost first (c_[MEIA-1] next to the middle)
    Par g_[3][TAPS2];          // second stage: phase p/4, taps from oldest to newest
    double cotaGanho_ = 1.0;   // bound on |any position| / max |doubled-rate history|
    Par x_[4 * MEIA];
    int px_ = 0;
    Par u_[2 * U];
    int pu_ = 0;
    double maximo_ = 0.0;
};

}  // namespace master
