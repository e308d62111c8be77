// True-peak detector, two channels, 8-times oversampling in two stages: a long half-band stage
// (Kaiser-windowed sinc, flat to about 21 kHz at 44.1 kHz) doubles the rate, then a short stage
// (8 taps) quadruples it; the largest of the eight positions of a sample interval is refined by
// the parabola through it and its neighbours. Reads the inter-sample peaks of material close to
// the Nyquist frequency within a few hundredths of a dB of a band-limited reference. Owned by one
// meter or limiter.
#pragma once

#include <algorithm>
#include <cstddef>

#include "master/Par.h"

namespace master {

class DetectorPico {
public:
    static constexpr int MEIA = 32;      // half-band taps on each side (symmetric, 2 * MEIA in all)
    static constexpr int TAPS2 = 8;      // taps of each phase of the second stage
    static constexpr int POSICOES = 8;   // positions per input sample interval
    // Frame n reads the interval from input sample n - ATRASO to the next one.
    static constexpr int ATRASO = MEIA + TAPS2 / 4;

    // Frames one call of the block forms takes at most.
    static constexpr std::size_t BLOCO = 128;

    DetectorPico();

    void reset() noexcept;

    // The value of each of n frames (n <= BLOCO): v[i] is the exact value of frame i's interval
    // (both channels) when it exceeds `piso`, otherwise 0 (work that can only give values at or
    // under `piso` is skipped). Leaves the stored maximum alone.
    void medirBloco(const Par* x, std::size_t n, double piso, double* v) noexcept;
    // For meters: raises the stored maximum exactly as medir() over the n frames would.
    void acumularBloco(const Par* x, std::size_t n) noexcept {
        double v[BLOCO];
        medirBloco(x, n, maximo_, v);
        for (std::size_t i = 0; i < n; ++i) maximo_ = std::max(maximo_, v[i]);
    }

    // One frame: its value (both channels); raises the stored maximum.
    double medir(double l, double r) noexcept {
        const Par x = par(l, r);
        double v;
        medirBloco(&x, 1, -1.0, &v);
        maximo_ = std::max(maximo_, v);
        return v;
    }
    // For the limiter: the exact value of this frame when it exceeds `limiar`, otherwise 0.
    double medirAcima(double l, double r, double limiar) noexcept {
        const Par x = par(l, r);
        double v;
        medirBloco(&x, 1, limiar, &v);
        return v;
    }
    void acumular(double l, double r) noexcept {
        const Par x = par(l, r);
        acumularBloco(&x, 1);
    }

    double maximo() const noexcept { return maximo_; }

    // Half-band coefficient k (0..MEIA-1): weight of the input samples k + 1/2 away.
    double meiaBanda(int k) const noexcept { return c_[k]; }
    // Second stage, phase p (1..3, at p/4 of the doubled interval), tap i (0..TAPS2-1).
    double segundo(int p, int i) const noexcept { return g_[p - 1][i]; }

private:
    // The work runs over groups of GRUPO frames (whole vectors; the frames past n of the last
    // group are worked out from stale values and dropped).
    static constexpr int GRUPO = 8;
    static constexpr int PASSADO = 2 * MEIA;  // history kept before a block: input and half-band
    static constexpr int CAP = PASSADO + 4 * static_cast<int>(BLOCO) + 4 * GRUPO;

    double c_[MEIA];           // half-band: weight of the samples k + 1/2 away
    double g_[3][TAPS2];       // second stage: phase p/4, taps from oldest to newest
    float cf_[MEIA];           // the same in single precision, for the sums
    float gf_[3][TAPS2];
    double cotaGanho_ = 1.0;   // bound on |any position| / max |doubled-rate samples read|
    // Per channel, index i: input sample x[i] (exact, and rounded to float for the sums) and the
    // half-band value h[i] between x[i] and x[i + 1]. The next input goes to index pos_; when the
    // arrays fill up the last PASSADO values move to the front.
    alignas(32) double x_[2][CAP];
    alignas(32) float xf_[2][CAP];
    alignas(32) float h_[2][CAP];
    // Per channel, positions 1 to 7 of each frame of the block being worked out.
    alignas(32) float p_[2][POSICOES][BLOCO + GRUPO];
    int pos_ = PASSADO;
    double maximo_ = 0.0;
};

}  // namespace master
