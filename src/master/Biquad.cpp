/*
 * Computes normalised biquad coefficients from the RBJ cookbook designs. Each design turns the
 * frequency and sample rate into cos and sin of w0 through one shared helper, then divides every
 * term by a0 so that Biquad can run them with a0 = 1. Shelf and bell gains go through A =
 * 10^(dB/40). A gain of 0 dB gives A = 1, which makes numerator and denominator equal and the
 * response flat.
 */
#include "master/Biquad.h"

#include <cmath>
#include <numbers>

namespace master {

namespace {

struct Angulo {
    double cosw, sinw;
};

Angulo angulo(double f, double fs) {
    // Example: f = fs/4 gives w0 = pi/2, cos 0 and sin 1.
    const double w0 = 2.0 * std::numbers::pi * f / fs;
    return {std::cos(w0), std::sin(w0)};
}

}  // namespace

Coef passaBaixa(double f, double fs) {
    const auto [c, s] = angulo(f, fs);
    // Same as passaBaixaQ with q = 1/sqrt(2), the Butterworth quality.
    const double alfa = s / std::sqrt(2.0);
    Coef k;
    // b0 - b1 + b2 is 0, so the response is zero at Nyquist.
    k.b0 = k.b2 = (1.0 - c) / 2.0 / (1.0 + alfa);
    k.b1 = (1.0 - c) / (1.0 + alfa);
    k.a1 = -2.0 * c / (1.0 + alfa);
    k.a2 = (1.0 - alfa) / (1.0 + alfa);
    return k;
}

Coef passaBaixaQ(double f, double fs, double q) {
    const auto [c, s] = angulo(f, fs);
    const double alfa = s / (2.0 * q);
    Coef k;
    k.b0 = k.b2 = (1.0 - c) / 2.0 / (1.0 + alfa);
    k.b1 = (1.0 - c) / (1.0 + alfa);
    k.a1 = -2.0 * c / (1.0 + alfa);
    k.a2 = (1.0 - alfa) / (1.0 + alfa);
    return k;
}

Coef passaAlta(double f, double fs) {
    const auto [c, s] = angulo(f, fs);
    const double alfa = s / std::sqrt(2.0);
    Coef k;
    k.b0 = k.b2 = (1.0 + c) / 2.0 / (1.0 + alfa);
    // The negative b1 makes b0 + b1 + b2 = 0, so the response is zero at DC.
    k.b1 = -(1.0 + c) / (1.0 + alfa);
    k.a1 = -2.0 * c / (1.0 + alfa);
    k.a2 = (1.0 - alfa) / (1.0 + alfa);
    return k;
}

Coef prateleiraGrave(double f, double fs, double ganhoDb) {
    const auto [c, s] = angulo(f, fs);
    const double A = std::pow(10.0, ganhoDb / 40.0);
    // 1.414 stands for sqrt(2), which gives a shelf slope of one.
    const double alfa = s / 1.414;
    const double beta = 2.0 * std::sqrt(A) * alfa;
    const double a0 = (A + 1) + (A - 1) * c + beta;
    Coef k;
    k.b0 = A * ((A + 1) - (A - 1) * c + beta) / a0;
    k.b1 = 2 * A * ((A - 1) - (A + 1) * c) / a0;
    k.b2 = A * ((A + 1) - (A - 1) * c - beta) / a0;
    k.a1 = -2 * ((A - 1) + (A + 1) * c) / a0;
    k.a2 = ((A + 1) + (A - 1) * c - beta) / a0;
    return k;
}

Coef sino(double f, double fs, double q, double ganhoDb) {
    const auto [c, s] = angulo(f, fs);
    const double A = std::pow(10.0, ganhoDb / 40.0);
    const double alfa = s / (2.0 * q);
    const double a0 = 1.0 + alfa / A;
    Coef k;
    k.b0 = (1.0 + alfa * A) / a0;
    // b1 and a1 are both -2 cos w0 / a0, so the gain is carried only by b0 and b2 against a2.
    k.b1 = k.a1 = -2.0 * c / a0;
    k.b2 = (1.0 - alfa * A) / a0;
    k.a2 = (1.0 - alfa / A) / a0;
    return k;
}

Coef prateleiraAguda(double f, double fs, double ganhoDb) {
    const auto [c, s] = angulo(f, fs);
    const double A = std::pow(10.0, ganhoDb / 40.0);
    const double alfa = s / 1.414;
    const double beta = 2.0 * std::sqrt(A) * alfa;
    const double a0 = (A + 1) - (A - 1) * c + beta;
    Coef k;
    k.b0 = A * ((A + 1) + (A - 1) * c + beta) / a0;
    k.b1 = -2 * A * ((A - 1) + (A + 1) * c) / a0;
    k.b2 = A * ((A + 1) + (A - 1) * c - beta) / a0;
    k.a1 = 2 * ((A - 1) - (A + 1) * c) / a0;
    k.a2 = ((A + 1) - (A - 1) * c - beta) / a0;
    return k;
}

}  // namespace master
