// Analogue prototypes of the audio cookbook's shelf and peaking filters, for tests that check a
// digital filter's measured gain against a computation of their own.
#pragma once

#include <cmath>
#include <complex>
#include <string>

namespace prototipos {

// Slope 1 of the shelves, as a quality.
inline const double Q_PRATELEIRA = 1 / std::sqrt(2.0);

// Gain in dB at f Hz of the second-order prototype `tipo` (`lowpass`, `highpass`, `bandpass`
// (0 dB at the centre), `notch`, `allpass`, `lowshelf`, `highshelf` or `peaking`) of corner or
// centre f0, gain g dB (shelves and peaking) and quality q, under the bilinear transform
// pre-warped at f0 (so the digital filter's response at f is the prototype's at
// tan(pi f/fs) / tan(pi f0/fs)).
inline double ganhoDb(const std::string& tipo, double g, double q, double f, double f0, double fs) {
    const double pi = 3.14159265358979323846;
    const std::complex<double> s(0, std::tan(pi * f / fs) / std::tan(pi * f0 / fs));
    const double A = std::pow(10.0, g / 40);
    std::complex<double> h;
    const std::complex<double> d = s * s + s / q + 1.0;
    if (tipo == "lowpass")
        h = 1.0 / d;
    else if (tipo == "highpass")
        h = s * s / d;
    else if (tipo == "bandpass")
        h = s / q / d;
    else if (tipo == "notch")
        h = (s * s + 1.0) / d;
    else if (tipo == "allpass")
        h = (s * s - s / q + 1.0) / d;
    else if (tipo == "lowshelf")
        h = A * (s * s + std::sqrt(A) / q * s + A) / (A * s * s + std::sqrt(A) / q * s + 1.0);
    else if (tipo == "highshelf")
        h = A * (A * s * s + std::sqrt(A) / q * s + 1.0) / (s * s + std::sqrt(A) / q * s + A);
    else
        h = (s * s + s * (A / q) + 1.0) / (s * s + s / (A * q) + 1.0);
    return 20 * std::log10(std::abs(h));
}

}  // namespace prototipos
