// Two doubles processed together: the left and right channels of a stereo section, or two mono
// filters fed from the same signal. Compiler vector extension where available (SSE2, WebAssembly
// SIMD), plain struct elsewhere. Pure value type.
#pragma once

#include <algorithm>
#include <cmath>

namespace master {

#if defined(__GNUC__) || defined(__clang__)
typedef double Par __attribute__((vector_size(16)));
inline Par par(double a, double b) noexcept { return Par{a, b}; }
#else
struct Par {
    double v[2];
    double& operator[](int i) noexcept { return v[i]; }
    double operator[](int i) const noexcept { return v[i]; }
};
inline Par par(double a, double b) noexcept { return Par{{a, b}}; }
inline Par operator+(Par a, Par b) noexcept { return par(a[0] + b[0], a[1] + b[1]); }
inline Par operator-(Par a, Par b) noexcept { return par(a[0] - b[0], a[1] - b[1]); }
inline Par operator*(Par a, Par b) noexcept { return par(a[0] * b[0], a[1] * b[1]); }
inline Par operator*(Par a, double b) noexcept { return par(a[0] * b, a[1] * b); }
inline Par operator*(double a, Par b) noexcept { return par(a * b[0], a * b[1]); }
inline Par& operator+=(Par& a, Par b) noexcept { return a = a + b; }
#endif

inline Par par(double v) noexcept { return par(v, v); }

// Largest absolute value of the two lanes.
inline double maiorAbs(Par a) noexcept { return std::max(std::fabs(a[0]), std::fabs(a[1])); }

// Lanes whose magnitude is below `limite` become exactly 0 (keeps decaying states out of the
// subnormal range, where arithmetic is many times slower).
inline void zerarMinusculos(Par& a, double limite) noexcept {
    if (std::fabs(a[0]) < limite) a[0] = 0.0;
    if (std::fabs(a[1]) < limite) a[1] = 0.0;
}

// Below this a filter state no longer matters (about -3000 dB) and is flushed to zero.
inline constexpr double MINUSCULO = 1e-150;
// Frames between two flushes; far shorter than the time any slow decay needs to go from
// MINUSCULO to the subnormal range.
inline constexpr int PERIODO_LIMPEZA = 256;

}  // namespace master
