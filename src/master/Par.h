// Two doubles processed together: the left and right channels of a stereo section, or two mono
// filters fed from the same signal. Compiler vector extension where available (SSE2, WebAssembly
// SIMD), plain struct elsewhere. Pure value type.
#pragma once

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace master {

// The hot loops of meters and chain are compiled twice where the system picks a version when the
// program loads (GCC or Clang on Linux, x86-64): one for processors with AVX2 and FMA, one for the
// baseline. Elsewhere they are compiled once.
#if defined(__x86_64__) && defined(__linux__) && (defined(__GNUC__) || defined(__clang__)) && \
    !defined(R9_SEM_CLONES)
#define R9_CLONES __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define R9_CLONES
#endif

// R9_PAR_ESCALAR forces the plain struct (to check that build on GCC as well).
#if (defined(__GNUC__) || defined(__clang__)) && !defined(R9_PAR_ESCALAR)
#define R9_PAR_VETOR 1
typedef double Par __attribute__((vector_size(16)));
typedef long long MascaraPar __attribute__((vector_size(16)));
inline Par par(double a, double b) noexcept { return Par{a, b}; }
inline Par absPar(Par a) noexcept {
    const MascaraPar semSinal = {0x7FFFFFFFFFFFFFFFLL, 0x7FFFFFFFFFFFFFFFLL};
    return reinterpret_cast<Par>(reinterpret_cast<MascaraPar>(a) & semSinal);
}
inline Par maxPar(Par a, Par b) noexcept {
#if defined(__SSE2__)
    return _mm_max_pd(a, b);
#else
    const MascaraPar m = a > b;
    return reinterpret_cast<Par>((reinterpret_cast<MascaraPar>(a) & m) | (reinterpret_cast<MascaraPar>(b) & ~m));
#endif
}
inline Par minPar(Par a, Par b) noexcept {
#if defined(__SSE2__)
    return _mm_min_pd(a, b);
#else
    const MascaraPar m = a < b;
    return reinterpret_cast<Par>((reinterpret_cast<MascaraPar>(a) & m) | (reinterpret_cast<MascaraPar>(b) & ~m));
#endif
}
// |a| with the sign of s.
inline Par comSinalDe(Par a, Par s) noexcept {
    const MascaraPar sinal = {static_cast<long long>(0x8000000000000000ULL), static_cast<long long>(0x8000000000000000ULL)};
    return reinterpret_cast<Par>((reinterpret_cast<MascaraPar>(a) & ~sinal) | (reinterpret_cast<MascaraPar>(s) & sinal));
}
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
inline Par operator/(Par a, Par b) noexcept { return par(a[0] / b[0], a[1] / b[1]); }
inline Par operator+(Par a, double b) noexcept { return par(a[0] + b, a[1] + b); }
inline Par operator-(double a, Par b) noexcept { return par(a - b[0], a - b[1]); }
inline Par operator/(double a, Par b) noexcept { return par(a / b[0], a / b[1]); }
inline Par operator/(Par a, double b) noexcept { return par(a[0] / b, a[1] / b); }
inline Par operator+(double a, Par b) noexcept { return par(a + b[0], a + b[1]); }
inline Par operator-(Par a, double b) noexcept { return par(a[0] - b, a[1] - b); }
inline Par absPar(Par a) noexcept { return par(std::fabs(a[0]), std::fabs(a[1])); }
inline Par maxPar(Par a, Par b) noexcept { return par(a[0] > b[0] ? a[0] : b[0], a[1] > b[1] ? a[1] : b[1]); }
inline Par minPar(Par a, Par b) noexcept { return par(a[0] < b[0] ? a[0] : b[0], a[1] < b[1] ? a[1] : b[1]); }
inline Par comSinalDe(Par a, Par s) noexcept { return par(std::copysign(a[0], s[0]), std::copysign(a[1], s[1])); }
#endif

inline Par par(double v) noexcept { return par(v, v); }

// e^x of both lanes for |x| <= 700 (callers keep it there): reduction by ln2/32 with a table of 2^(j/32)
// and a degree-6 polynomial, within about one ulp of std::exp.
struct TabelaExp {
    double t[32];
    TabelaExp() noexcept {
        for (int j = 0; j < 32; ++j) t[j] = std::exp2(j / 32.0);
    }
};
inline const TabelaExp& tabelaExp() noexcept {
    static const TabelaExp tabela;
    return tabela;
}

inline Par expPar(Par x) noexcept {
#if defined(R9_PAR_VETOR)
    // Constants as whole vectors: no per-call broadcasts.
    constexpr Par K = {46.16624130844683, 46.16624130844683};  // 32 / ln 2
    constexpr Par MAGICO = {6755399441055744.0, 6755399441055744.0};  // 1.5 * 2^52: rounds to integer
    constexpr Par LN2A = {0.021660834550857544, 0.021660834550857544};  // ln2/32, 21 high bits
    constexpr Par LN2B = {1.4841640746973977e-08, 1.4841640746973977e-08};  // ln2/32 - LN2A
    constexpr Par C6 = {1.0 / 720, 1.0 / 720}, C5 = {1.0 / 120, 1.0 / 120}, C4 = {1.0 / 24, 1.0 / 24},
                  C3 = {1.0 / 6, 1.0 / 6}, C2 = {0.5, 0.5}, UM = {1.0, 1.0};
    const Par s = x * K + MAGICO;
    const Par nd = s - MAGICO;  // round(x * 32 / ln 2)
    const MascaraPar n = reinterpret_cast<MascaraPar>(s) - reinterpret_cast<MascaraPar>(MAGICO);
    const Par r = (x - nd * LN2A) - nd * LN2B;  // |r| <= ln2/64
    const Par r2 = r * r;
    // Estrin-like grouping keeps the dependency chain short.
    const Par p = (UM + r) + r2 * ((C2 + r * C3) + r2 * ((C4 + r * C5) + r2 * C6));
    const MascaraPar j = n & 31;
    const MascaraPar m = (n - j) >> 5;
    const double* t = tabelaExp().t;
    const Par escala = Par{t[j[0]], t[j[1]]} * reinterpret_cast<Par>((m + 1023) << 52);
    return p * escala;
#else
    return par(std::exp(x[0]), std::exp(x[1]));
#endif
}

// tanh of both lanes through one exponential: sign(y) (1 - 2/(e^(2|y|) + 1)). Absolute error
// about 1e-16; |y| above 20 gives exactly +-1, as tanh does in double precision.
inline Par tanhPar(Par y) noexcept {
    const Par a = absPar(y);
    const Par x = minPar(a + a, par(40.0));
    const Par t = par(1.0) - par(2.0) / (expPar(x) + par(1.0));
    return comSinalDe(t, y);
}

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
