#include "audio/FFT.h"

#include "audio/AudioBus.h"

#include <cmath>
#include <cstdint>
#include <type_traits>
#include <utility>

#if defined(__SSE2__) || defined(_M_X64)
#include <xmmintrin.h>
#endif

namespace audio {

namespace {


std::vector<std::uint32_t> reversao(std::size_t n) {
    std::vector<std::uint32_t> r(n);
    int bits = 0;
    while ((std::size_t{1} << bits) < n) ++bits;
    for (std::size_t i = 0; i < n; ++i) {
        std::uint32_t v = 0;
        for (int b = 0; b < bits; ++b)
            if (i & (std::size_t{1} << b)) v |= 1u << (bits - 1 - b);
        r[i] = v;
    }
    return r;
}

// One stage's butterflies over a block: a = a + w b, b = a - w b. Apart, with restrict parameters,
// so the compiler vectorises the loop.
template <class T>
R9_EMBUTIR void mariposas(T* __restrict ar, T* __restrict ai, T* __restrict br, T* __restrict bi,
                               const T* __restrict cr, const T* __restrict ci, std::size_t meio) noexcept {
    for (std::size_t k = 0; k < meio; ++k) {
        const T tr = br[k] * cr[k] - bi[k] * ci[k];
        const T ti = br[k] * ci[k] + bi[k] * cr[k];
        const T xr = ar[k], xi = ai[k];
        ar[k] = xr + tr;
        ai[k] = xi + ti;
        br[k] = xr - tr;
        bi[k] = xi - ti;
    }
}

// Two radix-2 stages at once (sizes 2q and 4q) over one block of 4q: the same operations in the
// same order as the two stages apart, with half the passes over memory.
template <class T>
R9_EMBUTIR void mariposasDuplas(T* __restrict r0, T* __restrict i0, T* __restrict r1, T* __restrict i1,
                                     T* __restrict r2, T* __restrict i2, T* __restrict r3, T* __restrict i3,
                                     const T* __restrict ar, const T* __restrict ai, const T* __restrict br0,
                                     const T* __restrict bi0, const T* __restrict br1, const T* __restrict bi1,
                                     std::size_t q) noexcept {
    for (std::size_t k = 0; k < q; ++k) {
        // Size 2q: (0, 1) and (2, 3), twiddle a.
        T tr = r1[k] * ar[k] - i1[k] * ai[k];
        T ti = r1[k] * ai[k] + i1[k] * ar[k];
        const T x0r = r0[k] + tr, x0i = i0[k] + ti;
        const T x1r = r0[k] - tr, x1i = i0[k] - ti;
        tr = r3[k] * ar[k] - i3[k] * ai[k];
        ti = r3[k] * ai[k] + i3[k] * ar[k];
        const T x2r = r2[k] + tr, x2i = i2[k] + ti;
        const T x3r = r2[k] - tr, x3i = i2[k] - ti;
        // Size 4q: (0, 2) with twiddle b0, (1, 3) with twiddle b1.
        tr = x2r * br0[k] - x2i * bi0[k];
        ti = x2r * bi0[k] + x2i * br0[k];
        r0[k] = x0r + tr;
        i0[k] = x0i + ti;
        r2[k] = x0r - tr;
        i2[k] = x0i - ti;
        tr = x3r * br1[k] - x3i * bi1[k];
        ti = x3r * bi1[k] + x3i * br1[k];
        r1[k] = x1r + tr;
        i1[k] = x1i + ti;
        r3[k] = x1r - tr;
        i3[k] = x1i - ti;
    }
}

// Decimation in frequency, one butterfly: a, b = a + b, (a - b) w.
template <class T>
R9_EMBUTIR void difSimples(T xr, T xi, T yr, T yi, T wr, T wi, T& ar, T& ai, T& br, T& bi) noexcept {
    ar = xr + yr;
    ai = xi + yi;
    const T dr = xr - yr, di = xi - yi;
    br = dr * wr - di * wi;
    bi = dr * wi + di * wr;
}

// The same over one block of a stage.
template <class T>
R9_EMBUTIR void mariposasDif(T* __restrict ar, T* __restrict ai, T* __restrict br, T* __restrict bi,
                                  const T* __restrict cr, const T* __restrict ci, std::size_t meio) noexcept {
    for (std::size_t k = 0; k < meio; ++k) difSimples(ar[k], ai[k], br[k], bi[k], cr[k], ci[k], ar[k], ai[k], br[k], bi[k]);
}

// The same, for the first stage of a transform whose input is still interleaved (re, im, re, ...
// at `in`): the separation into split arrays rides on the stage's own loads.
template <class T>
R9_EMBUTIR void mariposasDifEntrada(const T* __restrict in, T* __restrict ar, T* __restrict ai, T* __restrict br,
                                    T* __restrict bi, const T* __restrict cr, const T* __restrict ci,
                                    std::size_t meio) noexcept {
    const T* __restrict b = in + 2 * meio;
    for (std::size_t k = 0; k < meio; ++k)
        difSimples(in[2 * k], in[2 * k + 1], b[2 * k], b[2 * k + 1], cr[k], ci[k], ar[k], ai[k], br[k], bi[k]);
}

// Decimation in frequency, sizes 4q then 2q, on one group of four points (x0..x3, q apart):
// size 4q pairs (0, 2) with twiddle b0 and (1, 3) with twiddle b1, then size 2q pairs (0, 1) and
// (2, 3) with twiddle a.
template <class T>
R9_EMBUTIR void difDupla(T x0r, T x0i, T x1r, T x1i, T x2r, T x2i, T x3r, T x3i, T b0r, T b0i, T b1r, T b1i, T ar,
                         T ai, T& o0r, T& o0i, T& o1r, T& o1i, T& o2r, T& o2i, T& o3r, T& o3i) noexcept {
    const T y0r = x0r + x2r, y0i = x0i + x2i;
    const T d2r = x0r - x2r, d2i = x0i - x2i;
    const T y2r = d2r * b0r - d2i * b0i, y2i = d2r * b0i + d2i * b0r;
    const T y1r = x1r + x3r, y1i = x1i + x3i;
    const T d3r = x1r - x3r, d3i = x1i - x3i;
    const T y3r = d3r * b1r - d3i * b1i, y3i = d3r * b1i + d3i * b1r;
    o0r = y0r + y1r;
    o0i = y0i + y1i;
    const T e1r = y0r - y1r, e1i = y0i - y1i;
    o1r = e1r * ar - e1i * ai;
    o1i = e1r * ai + e1i * ar;
    o2r = y2r + y3r;
    o2i = y2i + y3i;
    const T e3r = y2r - y3r, e3i = y2i - y3i;
    o3r = e3r * ar - e3i * ai;
    o3i = e3r * ai + e3i * ar;
}

// The same over one block of 4q on split arrays.
template <class T>
R9_EMBUTIR void mariposasDifDuplas(T* __restrict r0, T* __restrict i0, T* __restrict r1, T* __restrict i1,
                                        T* __restrict r2, T* __restrict i2, T* __restrict r3, T* __restrict i3,
                                        const T* __restrict br0, const T* __restrict bi0, const T* __restrict br1,
                                        const T* __restrict bi1, const T* __restrict ar, const T* __restrict ai,
                                        std::size_t q) noexcept {
    for (std::size_t k = 0; k < q; ++k)
        difDupla(r0[k], i0[k], r1[k], i1[k], r2[k], i2[k], r3[k], i3[k], br0[k], bi0[k], br1[k], bi1[k], ar[k], ai[k],
                 r0[k], i0[k], r1[k], i1[k], r2[k], i2[k], r3[k], i3[k]);
}

// Sizes 4q then 2q as the first stages of a transform of 4q whose input is still interleaved.
template <class T>
R9_EMBUTIR void mariposasDifDuplasEntrada(const T* __restrict in, T* __restrict r0, T* __restrict i0,
                                          T* __restrict r1, T* __restrict i1, T* __restrict r2, T* __restrict i2,
                                          T* __restrict r3, T* __restrict i3, const T* __restrict br0,
                                          const T* __restrict bi0, const T* __restrict br1, const T* __restrict bi1,
                                          const T* __restrict ar, const T* __restrict ai, std::size_t q) noexcept {
    const T* __restrict e1 = in + 2 * q;
    const T* __restrict e2 = in + 4 * q;
    const T* __restrict e3 = in + 6 * q;
    for (std::size_t k = 0; k < q; ++k)
        difDupla(in[2 * k], in[2 * k + 1], e1[2 * k], e1[2 * k + 1], e2[2 * k], e2[2 * k + 1], e3[2 * k],
                 e3[2 * k + 1], br0[k], bi0[k], br1[k], bi1[k], ar[k], ai[k], r0[k], i0[k], r1[k], i1[k], r2[k],
                 i2[k], r3[k], i3[k]);
}

// The last decimation-in-time stage (size m, twiddles w) for the second half of its outputs only,
// z[m/2 + k] = z[k] - w^k z[m/2 + k], written as interleaved samples times `esc`.
template <class T>
R9_EMBUTIR void metadeFinal(const T* __restrict zr, const T* __restrict zi, const T* __restrict wr,
                                 const T* __restrict wi, std::size_t meio, T esc, T* __restrict out) noexcept {
    for (std::size_t k = 0; k < meio; ++k) {
        const T br = zr[meio + k], bi = zi[meio + k];
        const T tr = br * wr[k] - bi * wi[k];
        const T ti = br * wi[k] + bi * wr[k];
        out[2 * k] = (zr[k] - tr) * esc;
        out[2 * k + 1] = (zi[k] - ti) * esc;
    }
}

// The packing steps of the real transforms over a run of L slots whose partners sit mirrored in
// it (slot i pairs with slot L - 1 - i): bins 1..h-1 in order (bin k pairs with bin h - k), or one
// octave block of the scrambled order. Each pair is done at once: the partner's terms are the
// conjugates of the slot's own (w^{h-k} = -conj w^k), so one complex product serves both.
// Forward, last step: the bins of n real samples from the n/2-point transform z of their even/odd
// packing, X[k] = (Z[k] + conj Z[h-k]) / 2 + w^k (Z[k] - conj Z[h-k]) / 2i, and
// X[h-k] = conj((Z[k] + conj Z[h-k]) / 2 - w^k (Z[k] - conj Z[h-k]) / 2i).
template <class T>
R9_EMBUTIR void separarBloco(T* __restrict re, T* __restrict im, const T* __restrict zr, const T* __restrict zi,
                                  const T* __restrict gr, const T* __restrict gi, std::size_t L) noexcept {
    const std::size_t meio = L / 2;
    for (std::size_t i = 0; i < meio; ++i) {
        const std::size_t j = L - 1 - i;
        const T ar = zr[i], ai = zi[i];
        const T br = zr[j], bi = -zi[j];
        const T parR = (ar + br) * T(0.5), parI = (ai + bi) * T(0.5);
        const T dr = ar - br, di = ai - bi;
        const T imparR = di * T(0.5), imparI = -dr * T(0.5);
        const T tr = gr[i] * imparR - gi[i] * imparI;
        const T ti = gr[i] * imparI + gi[i] * imparR;
        re[i] = parR + tr;
        im[i] = parI + ti;
        re[j] = parR - tr;
        im[j] = ti - parI;
    }
    if (L % 2 == 1) {  // the middle slot is its own partner
        const std::size_t i = meio;
        const T ar = zr[i], ai = zi[i];
        const T parR = ar, parI = T(0);
        const T imparR = ai, imparI = T(0);
        re[i] = parR + (gr[i] * imparR - gi[i] * imparI);
        im[i] = parI + (gr[i] * imparI + gi[i] * imparR);
    }
}

// Inverse, first step: the n/2-point sequence whose inverse transform gives the even/odd packing
// of the samples: z = P + i D conj(w^k) with P = X[k] + conj X[h-k], D = X[k] - conj X[h-k], and
// at the partner z' = conj(P) + i conj(D conj(w^k)).
template <class T>
R9_EMBUTIR void juntarBloco(const T* __restrict re, const T* __restrict im, T* __restrict zr, T* __restrict zi,
                                 const T* __restrict gr, const T* __restrict gi, std::size_t L) noexcept {
    const std::size_t meio = L / 2;
    for (std::size_t i = 0; i < meio; ++i) {
        const std::size_t j = L - 1 - i;
        const T ar = re[i], ai = im[i];
        const T br = re[j], bi = -im[j];
        const T parR = ar + br, parI = ai + bi;
        const T dr = ar - br, di = ai - bi;
        const T ir = dr * gr[i] + di * gi[i];  // times conj(w)
        const T ii = di * gr[i] - dr * gi[i];
        zr[i] = parR - ii;
        zi[i] = parI + ir;
        zr[j] = parR + ii;
        zi[j] = ir - parI;
    }
    if (L % 2 == 1) {
        const std::size_t i = meio;
        const T dr = T(0), di = T(2) * im[i];
        const T parR = T(2) * re[i];
        const T ir = dr * gr[i] + di * gi[i];
        const T ii = di * gr[i] - dr * gi[i];
        zr[i] = parR - ii;
        zi[i] = ir;
    }
}

// Slot 0 (bin 0) pairs with slot h (bin h), w^0 = 1: the same step as juntarBloco.
template <class T>
R9_EMBUTIR void juntarSlotZero(const T* re, const T* im, T* zr, T* zi, std::size_t h) noexcept {
    const T ar = re[0], ai = im[0], br = re[h], bi = -im[h];
    zr[0] = (ar + br) - (ai - bi);
    zi[0] = (ai + bi) + (ar - br);
}

#if defined(__SSE2__) || defined(_M_X64)
#define R9_FFT_SSE 1
// Sizes 2, 4 and 8 of the transforms of float in one pass over runs of 32 values (four blocks of
// 8): each block's two 4-vectors are transposed with those of the other three, so every vector
// holds the same position of four blocks and all three stages become plain vector operations;
// then transposed back. Only SSE1 shuffles, so both compilations use them.
struct Oito {
    __m128 r[8], i[8];
};

R9_EMBUTIR void transpor4(__m128& a, __m128& b, __m128& c, __m128& d) noexcept {
    const __m128 t0 = _mm_unpacklo_ps(a, b), t1 = _mm_unpacklo_ps(c, d);
    const __m128 t2 = _mm_unpackhi_ps(a, b), t3 = _mm_unpackhi_ps(c, d);
    a = _mm_movelh_ps(t0, t1);
    b = _mm_movehl_ps(t1, t0);
    c = _mm_movelh_ps(t2, t3);
    d = _mm_movehl_ps(t3, t2);
}

// Reads 4 blocks of 8 at p (one array) as v[j] = position j of the four blocks.
R9_EMBUTIR void lerOito(const float* p, __m128* v) noexcept {
    v[0] = _mm_loadu_ps(p);
    v[4] = _mm_loadu_ps(p + 4);
    v[1] = _mm_loadu_ps(p + 8);
    v[5] = _mm_loadu_ps(p + 12);
    v[2] = _mm_loadu_ps(p + 16);
    v[6] = _mm_loadu_ps(p + 20);
    v[3] = _mm_loadu_ps(p + 24);
    v[7] = _mm_loadu_ps(p + 28);
    transpor4(v[0], v[1], v[2], v[3]);
    transpor4(v[4], v[5], v[6], v[7]);
}

R9_EMBUTIR void gravarOito(float* p, __m128* v) noexcept {
    transpor4(v[0], v[1], v[2], v[3]);
    transpor4(v[4], v[5], v[6], v[7]);
    _mm_storeu_ps(p, v[0]);
    _mm_storeu_ps(p + 4, v[4]);
    _mm_storeu_ps(p + 8, v[1]);
    _mm_storeu_ps(p + 12, v[5]);
    _mm_storeu_ps(p + 16, v[2]);
    _mm_storeu_ps(p + 20, v[6]);
    _mm_storeu_ps(p + 24, v[3]);
    _mm_storeu_ps(p + 28, v[7]);
}

// Decimation in time, sizes 2, 4 and 8 on four transposed blocks.
R9_EMBUTIR void ditOito(Oito& x, bool inversa) noexcept {
    {
        for (int b = 0; b < 8; b += 4) {
            __m128* r = x.r + b;
            __m128* i = x.i + b;
            const __m128 r0 = _mm_add_ps(r[0], r[1]), i0 = _mm_add_ps(i[0], i[1]);
            const __m128 r1 = _mm_sub_ps(r[0], r[1]), i1 = _mm_sub_ps(i[0], i[1]);
            const __m128 r2 = _mm_add_ps(r[2], r[3]), i2 = _mm_add_ps(i[2], i[3]);
            const __m128 r3 = _mm_sub_ps(r[2], r[3]), i3 = _mm_sub_ps(i[2], i[3]);
            // (r3, i3) times -i is (i3, -r3); times +i is (-i3, r3): a swap, then one sign.
            r[0] = _mm_add_ps(r0, r2);
            i[0] = _mm_add_ps(i0, i2);
            r[2] = _mm_sub_ps(r0, r2);
            i[2] = _mm_sub_ps(i0, i2);
            if (inversa) {
                r[1] = _mm_sub_ps(r1, i3);
                i[1] = _mm_add_ps(i1, r3);
                r[3] = _mm_add_ps(r1, i3);
                i[3] = _mm_sub_ps(i1, r3);
            } else {
                r[1] = _mm_add_ps(r1, i3);
                i[1] = _mm_sub_ps(i1, r3);
                r[3] = _mm_sub_ps(r1, i3);
                i[3] = _mm_add_ps(i1, r3);
            }
        }
        // Size 8: (k, k + 4), twiddles w^k = 1, c (1 -+ i), -+i, c (-1 -+ i) (c = sqrt(1/2), the
        // upper signs forward), so only two of the four take products.
        const __m128 c = _mm_set1_ps(0.70710678118654752f);
        __m128 tr[4], ti[4];
        tr[0] = x.r[4];
        ti[0] = x.i[4];
        const __m128 soma1 = _mm_add_ps(x.r[5], x.i[5]), dif1 = _mm_sub_ps(x.i[5], x.r[5]);
        const __m128 soma3 = _mm_add_ps(x.r[7], x.i[7]), dif3 = _mm_sub_ps(x.i[7], x.r[7]);
        if (inversa) {
            tr[1] = _mm_mul_ps(c, _mm_sub_ps(x.r[5], x.i[5]));
            ti[1] = _mm_mul_ps(c, soma1);
            tr[2] = _mm_sub_ps(_mm_setzero_ps(), x.i[6]);
            ti[2] = x.r[6];
            tr[3] = _mm_mul_ps(c, _mm_sub_ps(_mm_setzero_ps(), soma3));
            ti[3] = _mm_mul_ps(c, _mm_sub_ps(x.r[7], x.i[7]));
        } else {
            tr[1] = _mm_mul_ps(c, soma1);
            ti[1] = _mm_mul_ps(c, dif1);
            tr[2] = x.i[6];
            ti[2] = _mm_sub_ps(_mm_setzero_ps(), x.r[6]);
            tr[3] = _mm_mul_ps(c, dif3);
            ti[3] = _mm_mul_ps(c, _mm_sub_ps(_mm_setzero_ps(), soma3));
        }
        for (int k = 0; k < 4; ++k) {
            const __m128 ar = x.r[k], ai = x.i[k];
            x.r[k] = _mm_add_ps(ar, tr[k]);
            x.i[k] = _mm_add_ps(ai, ti[k]);
            x.r[4 + k] = _mm_sub_ps(ar, tr[k]);
            x.i[4 + k] = _mm_sub_ps(ai, ti[k]);
        }
    }
}

// The same over m values (m a multiple of 32).
R9_EMBUTIR void pequenasDit(float* re, float* im, std::size_t m, bool inversa) noexcept {
    for (std::size_t p = 0; p < m; p += 32) {
        Oito x;
        lerOito(re + p, x.r);
        lerOito(im + p, x.i);
        ditOito(x, inversa);
        gravarOito(re + p, x.r);
        gravarOito(im + p, x.i);
    }
}

// Decimation in frequency (forward), sizes 8, 4 and 2 on four transposed blocks.
R9_EMBUTIR void difOito(Oito& x) noexcept {
    {
        // Size 8: (k, k + 4), the difference times w^k = 1, c (1 - i), -i, c (-1 - i).
        const __m128 c = _mm_set1_ps(0.70710678118654752f);
        __m128 dr[4], di[4];
        for (int k = 0; k < 4; ++k) {
            const __m128 ar = x.r[k], ai = x.i[k], br = x.r[4 + k], bi = x.i[4 + k];
            x.r[k] = _mm_add_ps(ar, br);
            x.i[k] = _mm_add_ps(ai, bi);
            dr[k] = _mm_sub_ps(ar, br);
            di[k] = _mm_sub_ps(ai, bi);
        }
        x.r[4] = dr[0];
        x.i[4] = di[0];
        x.r[5] = _mm_mul_ps(c, _mm_add_ps(dr[1], di[1]));
        x.i[5] = _mm_mul_ps(c, _mm_sub_ps(di[1], dr[1]));
        x.r[6] = di[2];
        x.i[6] = _mm_sub_ps(_mm_setzero_ps(), dr[2]);
        x.r[7] = _mm_mul_ps(c, _mm_sub_ps(di[3], dr[3]));
        x.i[7] = _mm_mul_ps(c, _mm_sub_ps(_mm_setzero_ps(), _mm_add_ps(dr[3], di[3])));
        for (int b = 0; b < 8; b += 4) {
            __m128* r = x.r + b;
            __m128* i = x.i + b;
            const __m128 y0r = _mm_add_ps(r[0], r[2]), y0i = _mm_add_ps(i[0], i[2]);
            const __m128 y2r = _mm_sub_ps(r[0], r[2]), y2i = _mm_sub_ps(i[0], i[2]);
            const __m128 y1r = _mm_add_ps(r[1], r[3]), y1i = _mm_add_ps(i[1], i[3]);
            const __m128 dr = _mm_sub_ps(r[1], r[3]), di = _mm_sub_ps(i[1], i[3]);
            // y3 = d times -i = (di, -dr).
            r[0] = _mm_add_ps(y0r, y1r);
            i[0] = _mm_add_ps(y0i, y1i);
            r[1] = _mm_sub_ps(y0r, y1r);
            i[1] = _mm_sub_ps(y0i, y1i);
            r[2] = _mm_add_ps(y2r, di);
            i[2] = _mm_sub_ps(y2i, dr);
            r[3] = _mm_sub_ps(y2r, di);
            i[3] = _mm_add_ps(y2i, dr);
        }
    }
}

// Where lerOito puts the j-th 4-vector of a run of 32 before its transposition.
constexpr int kOrdemOito[8] = {0, 4, 1, 5, 2, 6, 3, 7};

R9_EMBUTIR __m128 vmul(__m128 a, __m128 b) noexcept { return _mm_mul_ps(a, b); }
R9_EMBUTIR __m128 vsom(__m128 a, __m128 b) noexcept { return _mm_add_ps(a, b); }
R9_EMBUTIR __m128 vdif(__m128 a, __m128 b) noexcept { return _mm_sub_ps(a, b); }

// (xr + i xi) times (wr + i wi), in place.
R9_EMBUTIR void vgirar(__m128& xr, __m128& xi, __m128 wr, __m128 wi) noexcept {
    const __m128 r = vdif(vmul(xr, wr), vmul(xi, wi));
    xi = vsom(vmul(xr, wi), vmul(xi, wr));
    xr = r;
}

// Decimation in frequency, sizes 32 down to 2 over m values (m a multiple of 32): the stages of
// sizes 32 and 16 (twiddle tables w32, w16) on each run's own vectors, then the transposed pass
// for 8, 4 and 2, without a trip through memory between them.
R9_EMBUTIR void blocosDif32(float* re, float* im, std::size_t m, const float* w16r, const float* w16i,
                            const float* w32r, const float* w32i) noexcept {
    for (std::size_t p = 0; p < m; p += 32) {
        __m128 vr[8], vi[8];
        for (int j = 0; j < 8; ++j) {
            vr[j] = _mm_loadu_ps(re + p + 4 * j);
            vi[j] = _mm_loadu_ps(im + p + 4 * j);
        }
        // Vector j < 2 holds points 4j..4j+3; with j + 2, j + 4, j + 6 they are four points 8 apart.
        for (int j = 0; j < 2; ++j) {
            __m128 &x0r = vr[j], &x0i = vi[j], &x1r = vr[j + 2], &x1i = vi[j + 2];
            __m128 &x2r = vr[j + 4], &x2i = vi[j + 4], &x3r = vr[j + 6], &x3i = vi[j + 6];
            // Size 32: (k, k + 16) and (k + 8, k + 24).
            __m128 d2r = vdif(x0r, x2r), d2i = vdif(x0i, x2i);
            __m128 d3r = vdif(x1r, x3r), d3i = vdif(x1i, x3i);
            x0r = vsom(x0r, x2r);
            x0i = vsom(x0i, x2i);
            x1r = vsom(x1r, x3r);
            x1i = vsom(x1i, x3i);
            vgirar(d2r, d2i, _mm_loadu_ps(w32r + 4 * j), _mm_loadu_ps(w32i + 4 * j));
            vgirar(d3r, d3i, _mm_loadu_ps(w32r + 4 * j + 8), _mm_loadu_ps(w32i + 4 * j + 8));
            // Size 16: (k, k + 8) in each half.
            const __m128 ar = _mm_loadu_ps(w16r + 4 * j), ai = _mm_loadu_ps(w16i + 4 * j);
            __m128 e1r = vdif(x0r, x1r), e1i = vdif(x0i, x1i);
            __m128 e3r = vdif(d2r, d3r), e3i = vdif(d2i, d3i);
            x0r = vsom(x0r, x1r);
            x0i = vsom(x0i, x1i);
            x2r = vsom(d2r, d3r);
            x2i = vsom(d2i, d3i);
            vgirar(e1r, e1i, ar, ai);
            vgirar(e3r, e3i, ar, ai);
            x1r = e1r;
            x1i = e1i;
            x3r = e3r;
            x3i = e3i;
        }
        Oito x;
        for (int j = 0; j < 8; ++j) {
            x.r[kOrdemOito[j]] = vr[j];
            x.i[kOrdemOito[j]] = vi[j];
        }
        transpor4(x.r[0], x.r[1], x.r[2], x.r[3]);
        transpor4(x.r[4], x.r[5], x.r[6], x.r[7]);
        transpor4(x.i[0], x.i[1], x.i[2], x.i[3]);
        transpor4(x.i[4], x.i[5], x.i[6], x.i[7]);
        difOito(x);
        gravarOito(re + p, x.r);
        gravarOito(im + p, x.i);
    }
}

// Decimation in time, sizes 2 up to 32 over m values (m a multiple of 32): the transposed pass
// for 2, 4 and 8, then the stages of sizes 16 and 32 on each run's own vectors.
R9_EMBUTIR void blocosDit32(float* re, float* im, std::size_t m, bool inversa, const float* w16r, const float* w16i,
                            const float* w32r, const float* w32i) noexcept {
    for (std::size_t p = 0; p < m; p += 32) {
        Oito x;
        lerOito(re + p, x.r);
        lerOito(im + p, x.i);
        ditOito(x, inversa);
        transpor4(x.r[0], x.r[1], x.r[2], x.r[3]);
        transpor4(x.r[4], x.r[5], x.r[6], x.r[7]);
        transpor4(x.i[0], x.i[1], x.i[2], x.i[3]);
        transpor4(x.i[4], x.i[5], x.i[6], x.i[7]);
        __m128 vr[8], vi[8];
        for (int j = 0; j < 8; ++j) {
            vr[j] = x.r[kOrdemOito[j]];
            vi[j] = x.i[kOrdemOito[j]];
        }
        for (int j = 0; j < 2; ++j) {
            __m128 &x0r = vr[j], &x0i = vi[j], &x1r = vr[j + 2], &x1i = vi[j + 2];
            __m128 &x2r = vr[j + 4], &x2i = vi[j + 4], &x3r = vr[j + 6], &x3i = vi[j + 6];
            // Size 16: (k, k + 8) in each half.
            const __m128 ar = _mm_loadu_ps(w16r + 4 * j), ai = _mm_loadu_ps(w16i + 4 * j);
            vgirar(x1r, x1i, ar, ai);
            vgirar(x3r, x3i, ar, ai);
            const __m128 y0r = vsom(x0r, x1r), y0i = vsom(x0i, x1i);
            __m128 y1r = vdif(x0r, x1r), y1i = vdif(x0i, x1i);
            __m128 y2r = vsom(x2r, x3r), y2i = vsom(x2i, x3i);
            __m128 y3r = vdif(x2r, x3r), y3i = vdif(x2i, x3i);
            // Size 32: (k, k + 16) and (k + 8, k + 24).
            vgirar(y2r, y2i, _mm_loadu_ps(w32r + 4 * j), _mm_loadu_ps(w32i + 4 * j));
            vgirar(y3r, y3i, _mm_loadu_ps(w32r + 4 * j + 8), _mm_loadu_ps(w32i + 4 * j + 8));
            x0r = vsom(y0r, y2r);
            x0i = vsom(y0i, y2i);
            x2r = vdif(y0r, y2r);
            x2i = vdif(y0i, y2i);
            x1r = vsom(y1r, y3r);
            x1i = vsom(y1i, y3i);
            x3r = vdif(y1r, y3r);
            x3i = vdif(y1i, y3i);
        }
        for (int j = 0; j < 8; ++j) {
            _mm_storeu_ps(re + p + 4 * j, vr[j]);
            _mm_storeu_ps(im + p + 4 * j, vi[j]);
        }
    }
}

R9_EMBUTIR __m128 inverter(__m128 v) noexcept { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 1, 2, 3)); }

// separarBloco over the octave blocks s = 8, 16, ..., h/2 of the scrambled order (slot s + i pairs
// with slot 2s - 1 - i), four pairs a step, the partners' vectors reversed in place; one loop
// instead of a call and a short vectorised loop with its tails per block.
R9_EMBUTIR void separarOitavas(float* re, float* im, const float* zr, const float* zi, const float* gr,
                               const float* gi, std::size_t h) noexcept {
    const __m128 meio = _mm_set1_ps(0.5f);
    for (std::size_t s = 8; s < h; s <<= 1) {
        for (std::size_t a = s, b = 2 * s - 4; a < b; a += 4, b -= 4) {
            const __m128 ar = _mm_loadu_ps(zr + a), ai = _mm_loadu_ps(zi + a);
            const __m128 br = inverter(_mm_loadu_ps(zr + b)), bi = inverter(_mm_loadu_ps(zi + b));  // conj: -bi
            const __m128 parR = vmul(vsom(ar, br), meio), parI = vmul(vdif(ai, bi), meio);
            const __m128 imparR = vmul(vsom(ai, bi), meio), imparI = vmul(vdif(br, ar), meio);
            const __m128 wr = _mm_loadu_ps(gr + a), wi = _mm_loadu_ps(gi + a);
            const __m128 tr = vdif(vmul(wr, imparR), vmul(wi, imparI));
            const __m128 ti = vsom(vmul(wr, imparI), vmul(wi, imparR));
            _mm_storeu_ps(re + a, vsom(parR, tr));
            _mm_storeu_ps(im + a, vsom(parI, ti));
            _mm_storeu_ps(re + b, inverter(vdif(parR, tr)));
            _mm_storeu_ps(im + b, inverter(vdif(ti, parI)));
        }
    }
}

// The same for juntarBloco.
R9_EMBUTIR void juntarOitavas(const float* re, const float* im, float* zr, float* zi, const float* gr,
                              const float* gi, std::size_t h) noexcept {
    for (std::size_t s = 8; s < h; s <<= 1) {
        for (std::size_t a = s, b = 2 * s - 4; a < b; a += 4, b -= 4) {
            const __m128 ar = _mm_loadu_ps(re + a), ai = _mm_loadu_ps(im + a);
            const __m128 br = inverter(_mm_loadu_ps(re + b)), bi = inverter(_mm_loadu_ps(im + b));  // conj: -bi
            const __m128 parR = vsom(ar, br), parI = vdif(ai, bi);
            const __m128 dr = vdif(ar, br), di = vsom(ai, bi);
            const __m128 wr = _mm_loadu_ps(gr + a), wi = _mm_loadu_ps(gi + a);
            const __m128 ir = vsom(vmul(dr, wr), vmul(di, wi));  // times conj(w)
            const __m128 ii = vdif(vmul(di, wr), vmul(dr, wi));
            _mm_storeu_ps(zr + a, vdif(parR, ii));
            _mm_storeu_ps(zi + a, vsom(parI, ir));
            _mm_storeu_ps(zr + b, inverter(vsom(parR, ii)));
            _mm_storeu_ps(zi + b, inverter(vdif(ir, parI)));
        }
    }
}

// The same as difOito over m values (m a multiple of 32).
R9_EMBUTIR void pequenasDif(float* re, float* im, std::size_t m) noexcept {
    for (std::size_t p = 0; p < m; p += 32) {
        Oito x;
        lerOito(re + p, x.r);
        lerOito(im + p, x.i);
        difOito(x);
        gravarOito(re + p, x.r);
        gravarOito(im + p, x.i);
    }
}
#else
#define R9_FFT_SSE 0
#endif

// separarBloco over every octave block of the scrambled order (slots 1..h-1), and below
// juntarBloco: for float the blocks of 8 and more in one vector loop (separarOitavas).
template <class T>
R9_EMBUTIR void separarEmbaralhado(T* re, T* im, const T* zr, const T* zi, const T* gr, const T* gi,
                                   std::size_t h) noexcept {
    std::size_t s = 1;
    if (h >= 8) {  // the small blocks with their sizes known, so unrolled
        separarBloco(re + 1, im + 1, zr + 1, zi + 1, gr + 1, gi + 1, 1);
        separarBloco(re + 2, im + 2, zr + 2, zi + 2, gr + 2, gi + 2, 2);
        separarBloco(re + 4, im + 4, zr + 4, zi + 4, gr + 4, gi + 4, 4);
        s = 8;
#if R9_FFT_SSE
        if constexpr (std::is_same_v<T, float>) {
            separarOitavas(re, im, zr, zi, gr, gi, h);
            return;
        }
#endif
    }
    for (; s < h; s <<= 1) separarBloco(re + s, im + s, zr + s, zi + s, gr + s, gi + s, s);
}

template <class T>
R9_EMBUTIR void juntarEmbaralhado(const T* re, const T* im, T* zr, T* zi, const T* gr, const T* gi,
                                  std::size_t h) noexcept {
    std::size_t s = 1;
    if (h >= 8) {
        juntarBloco(re + 1, im + 1, zr + 1, zi + 1, gr + 1, gi + 1, 1);
        juntarBloco(re + 2, im + 2, zr + 2, zi + 2, gr + 2, gi + 2, 2);
        juntarBloco(re + 4, im + 4, zr + 4, zi + 4, gr + 4, gi + 4, 4);
        s = 8;
#if R9_FFT_SSE
        if constexpr (std::is_same_v<T, float>) {
            juntarOitavas(re, im, zr, zi, gr, gi, h);
            return;
        }
#endif
    }
    for (; s < h; s <<= 1) juntarBloco(re + s, im + s, zr + s, zi + s, gr + s, gi + s, s);
}

// Iterative radix-2, decimation in time, in place on split arrays, over the tables `t` of size m;
// `ate` < m stops after the stages of size `ate` (>= 8).
template <class Tab, class T>
R9_EMBUTIR void nucleo(const Tab& t, T* re, T* im, bool inversa, bool emOrdemInvertida = false,
                            std::size_t ate = 0) noexcept {
    const std::size_t m = t.m;
    if (ate == 0) ate = m;
    const auto& trocas = t.trocas;
    // Bit reversal from the list of pairs to swap (no branch to mispredict per element), unless the
    // caller already wrote the input in bit-reversed order.
    for (std::size_t t = 0; !emOrdemInvertida && t + 1 < trocas.size(); t += 2) {
        const std::uint32_t i = trocas[t], j = trocas[t + 1];
        std::swap(re[i], re[j]);
        std::swap(im[i], im[j]);
    }
    if (m == 2) {
        const T r0 = re[0], i0 = im[0];
        re[0] = r0 + re[1];
        im[0] = i0 + im[1];
        re[1] = r0 - re[1];
        im[1] = i0 - im[1];
        return;
    }
    const T* wr0 = t.wr.data();
    const T* wi0 = inversa ? t.wiInv.data() : t.wi.data();
    std::size_t len = 8;
#if R9_FFT_SSE
    if constexpr (std::is_same_v<T, float>) {
        if (m >= 32 && ate >= 32) {  // sizes 2 up to 32 in one pass
            blocosDit32(re, im, m, inversa, wr0 + 4, wi0 + 4, wr0 + 12, wi0 + 12);
            wr0 += 4 + 8 + 16;
            wi0 += 4 + 8 + 16;
            len = 64;
        } else if (m >= 32) {  // sizes 2, 4 and 8 in one pass
            pequenasDit(re, im, m, inversa);
            wr0 += 4;
            wi0 += 4;
            len = 16;
        }
    }
#endif
    if (len == 8) {
        // Sizes 2 and 4 together: twiddles 1 and -i (forward) or +i (inverse).
        for (std::size_t i = 0; i < m; i += 4) {
            const T r0 = re[i] + re[i + 1], i0 = im[i] + im[i + 1];
            const T r1 = re[i] - re[i + 1], i1 = im[i] - im[i + 1];
            const T r2 = re[i + 2] + re[i + 3], i2 = im[i + 2] + im[i + 3];
            const T r3 = re[i + 2] - re[i + 3], i3 = im[i + 2] - im[i + 3];
            // (r3, i3) times -i is (i3, -r3); times +i is (-i3, r3).
            const T br = inversa ? -i3 : i3, bi = inversa ? r3 : -r3;
            re[i] = r0 + r2;
            im[i] = i0 + i2;
            re[i + 2] = r0 - r2;
            im[i + 2] = i0 - i2;
            re[i + 1] = r1 + br;
            im[i + 1] = i1 + bi;
            re[i + 3] = r1 - br;
            im[i + 3] = i1 - bi;
        }
    }
    // An odd number of stages left: one alone first, then two at a time.
    std::size_t estagios = 0;
    for (std::size_t l = len; l <= ate; l <<= 1) ++estagios;
    if (estagios % 2 == 1) {
        const std::size_t meio = len / 2;
        for (std::size_t i = 0; i < m; i += len)
            mariposas(re + i, im + i, re + i + meio, im + i + meio, wr0, wi0, meio);
        wr0 += meio;
        wi0 += meio;
        len <<= 1;
    }
    for (; len <= ate; len <<= 2) {
        // Stages of sizes len (twiddles a) and 2 len (twiddles b), blocks of 2 len.
        const std::size_t q = len / 2;
        const T* ar = wr0;
        const T* ai = wi0;
        const T* br = wr0 + q;
        const T* bi = wi0 + q;
        for (std::size_t i = 0; i < m; i += 4 * q)
            mariposasDuplas(re + i, im + i, re + i + q, im + i + q, re + i + 2 * q, im + i + 2 * q, re + i + 3 * q,
                            im + i + 3 * q, ar, ai, br, bi, br + q, bi + q, q);
        wr0 += q + 2 * q;
        wi0 += q + 2 * q;
    }
}

// Decimation in frequency: natural order in, bit-reversed order out, forward only. With `entrada`
// the input is read from there, interleaved (re, im, ...), by the first stage.
template <class Tab, class T>
R9_EMBUTIR void nucleoDif(const Tab& t, T* re, T* im, const T* entrada = nullptr) noexcept {
    const std::size_t m = t.m;
    if (entrada != nullptr && m < 8) {  // no stage with twiddles to carry the separation
        for (std::size_t i = 0; i < m; ++i) {
            re[i] = entrada[2 * i];
            im[i] = entrada[2 * i + 1];
        }
        entrada = nullptr;
    }
    if (m == 2) {
        const T r0 = re[0], i0 = im[0];
        re[0] = r0 + re[1];
        im[0] = i0 + im[1];
        re[1] = r0 - re[1];
        im[1] = i0 - im[1];
        return;
    }
    const T* w0r = t.wr.data();
    const T* w0i = t.wi.data();
    // Stages of size m down to 8 (twiddles of size len start at len/2 - 4): an odd count starts
    // with the largest alone, the rest go two at a time. With the vector pass at the end, sizes 8
    // and less are its own.
    std::size_t menor = 8;
#if R9_FFT_SSE
    if constexpr (std::is_same_v<T, float>)
        if (m >= 32) menor = 16;
#endif
    std::size_t conta = 0;
    for (std::size_t l = menor; l <= m; l <<= 1) ++conta;
    std::size_t len = m;
    if (conta % 2 == 1) {
        const std::size_t meio = len / 2;
        if (entrada != nullptr) {  // the first stage: one block
            mariposasDifEntrada(entrada, re, im, re + meio, im + meio, w0r + (meio - 4), w0i + (meio - 4), meio);
            entrada = nullptr;
        } else {
            for (std::size_t b = 0; b < m; b += len)
                mariposasDif(re + b, im + b, re + b + meio, im + b + meio, w0r + (meio - 4), w0i + (meio - 4),
                             meio);
        }
        len >>= 1;
    }
    for (; len >= 2 * menor; len >>= 2) {
#if R9_FFT_SSE
        if constexpr (std::is_same_v<T, float>) {
            if (menor == 16 && len == 32 && entrada == nullptr) {  // the last two with sizes 8..2
                blocosDif32(re, im, m, w0r + 4, w0i + 4, w0r + 12, w0i + 12);
                return;
            }
        }
#endif
        const std::size_t q = len / 4;
        const T* br = w0r + (len / 2 - 4);
        const T* bi = w0i + (len / 2 - 4);
        const T* ar = w0r + (len / 4 - 4);
        const T* ai = w0i + (len / 4 - 4);
        if (entrada != nullptr) {  // the first two stages: one block
            mariposasDifDuplasEntrada(entrada, re, im, re + q, im + q, re + 2 * q, im + 2 * q, re + 3 * q, im + 3 * q,
                                      br, bi, br + q, bi + q, ar, ai, q);
            entrada = nullptr;
            continue;
        }
        for (std::size_t b = 0; b < m; b += len)
            mariposasDifDuplas(re + b, im + b, re + b + q, im + b + q, re + b + 2 * q, im + b + 2 * q, re + b + 3 * q,
                               im + b + 3 * q, br, bi, br + q, bi + q, ar, ai, q);
    }
#if R9_FFT_SSE
    if constexpr (std::is_same_v<T, float>) {
        if (menor == 16) {
            pequenasDif(re, im, m);
            return;
        }
    }
#endif
    // Sizes 4 and 2 together: twiddles 1 and -i.
    for (std::size_t i = 0; i < m; i += 4) {
        const T y0r = re[i] + re[i + 2], y0i = im[i] + im[i + 2];
        const T y2r = re[i] - re[i + 2], y2i = im[i] - im[i + 2];
        const T y1r = re[i + 1] + re[i + 3], y1i = im[i + 1] + im[i + 3];
        const T dr = re[i + 1] - re[i + 3], di = im[i + 1] - im[i + 3];
        const T y3r = di, y3i = -dr;  // times -i
        re[i] = y0r + y1r;
        im[i] = y0i + y1i;
        re[i + 1] = y0r - y1r;
        im[i + 1] = y0i - y1i;
        re[i + 2] = y2r + y3r;
        im[i + 2] = y2i + y3i;
        re[i + 3] = y2r - y3r;
        im[i + 3] = y2i - y3i;
    }
}

}  // namespace

template <class T>
void FFT<T>::Tabelas::montar(std::size_t tamanho) {
    m = tamanho;
    rev = reversao(m);
    for (std::size_t i = 0; i < m; ++i)
        if (rev[i] > i) {
            trocas.push_back(static_cast<std::uint32_t>(i));
            trocas.push_back(rev[i]);
        }
    // Butterflies of size len = 8, 16, ..., m, each len/2 twiddles, back to back, so every stage
    // reads its twiddles in order (sizes 2 and 4 need none).
    for (std::size_t len = 8; len <= m; len <<= 1)
        for (std::size_t k = 0; k < len / 2; ++k) {
            const double a = -2.0 * kPi * static_cast<double>(k) / static_cast<double>(len);
            wr.push_back(static_cast<T>(std::cos(a)));
            wi.push_back(static_cast<T>(std::sin(a)));
            wiInv.push_back(-static_cast<T>(std::sin(a)));
        }
}

template <class T>
FFT<T>::FFT(std::size_t n, bool complexo)
    : n_(n), fma_(avx2FmaDisponivel()), giroR_(n / 2), giroI_(n / 2) {
    for (std::size_t k = 0; k < n / 2; ++k) {
        const double a = -2.0 * kPi * static_cast<double>(k) / static_cast<double>(n);
        giroR_[k] = static_cast<T>(std::cos(a));
        giroI_[k] = static_cast<T>(std::sin(a));
    }
    if (complexo) {
        inteira_.montar(n);
        separado_.resize(2 * n);
    }
    meia_.montar(n / 2);
    giroEmbR_.resize(n / 2);
    giroEmbI_.resize(n / 2);
    for (std::size_t p = 0; p < n / 2; ++p) {
        giroEmbR_[p] = giroR_[meia_.rev[p]];
        giroEmbI_[p] = giroI_[meia_.rev[p]];
    }
}

// The bodies, inlined into two compilations of each public transform.
template <class T>
struct FFT<T>::Corpo {
    static R9_EMBUTIR void transformar(const FFT& f, std::complex<T>* x, bool inversa) noexcept {
        const std::size_t n = f.n_;
        T* re = f.separado_.data();
        T* im = re + n;
        for (std::size_t i = 0; i < n; ++i) {
            re[i] = x[i].real();
            im[i] = x[i].imag();
        }
        nucleo(f.inteira_, re, im, inversa);
        for (std::size_t i = 0; i < n; ++i) x[i] = std::complex<T>(re[i], im[i]);
    }

    // Packs even/odd samples as one complex sequence of n/2, transforms, then separates:
    // X[k] = (Z[k] + conj Z[h-k]) / 2 + w^k (Z[k] - conj Z[h-k]) / 2i.
    static R9_EMBUTIR void realForward(const FFT& f, const T* in, T* re, T* im, T* work) noexcept {
        const std::size_t h = f.n_ / 2;
        T* zr = work;
        T* zi = work + h;
        // Even samples as real parts, odd ones as imaginary parts, straight into bit-reversed places.
        const std::uint32_t* rev = f.meia_.rev.data();
        for (std::size_t i = 0; i < h; ++i) {
            zr[rev[i]] = in[2 * i];
            zi[rev[i]] = in[2 * i + 1];
        }
        nucleo(f.meia_, zr, zi, false, true);
        re[0] = zr[0] + zi[0];
        im[0] = 0;
        re[h] = zr[0] - zi[0];
        im[h] = 0;
        separarBloco(re + 1, im + 1, zr + 1, zi + 1, f.giroR_.data() + 1, f.giroI_.data() + 1, h - 1);
    }

    static R9_EMBUTIR void realInverse(const FFT& f, const T* re, const T* im, T* out, T* work) noexcept {
        const std::size_t h = f.n_ / 2;
        T* zr = work;
        T* zi = work + h;
        juntarSlotZero(re, im, zr, zi, h);
        juntarBloco(re + 1, im + 1, zr + 1, zi + 1, f.giroR_.data() + 1, f.giroI_.data() + 1, h - 1);
        nucleo(f.meia_, zr, zi, true);
        gravarEscalado(f, zr, zi, out);
    }

    // The inverse's samples, interleaved back from the even/odd packing and scaled by 1/n.
    static R9_EMBUTIR void gravarEscalado(const FFT& f, const T* zr, const T* zi, T* out) noexcept {
        const std::size_t h = f.n_ / 2;
        const T esc = T(1) / static_cast<T>(f.n_);
        for (std::size_t i = 0; i < h; ++i) {
            out[2 * i] = zr[i] * esc;
            out[2 * i + 1] = zi[i] * esc;
        }
    }

    static R9_EMBUTIR void realForwardScrambled(const FFT& f, const T* in, T* re, T* im, T* work) noexcept {
        const std::size_t h = f.n_ / 2;
        T* zr = work;
        T* zi = work + h;
        // Even samples as real parts, odd ones as imaginary parts, separated by the first stage.
        nucleoDif(f.meia_, zr, zi, in);  // slot p holds Z[bitreverse(p)]
        re[0] = zr[0] + zi[0];
        im[0] = 0;
        re[h] = zr[0] - zi[0];
        im[h] = 0;
        separarEmbaralhado(re, im, zr, zi, f.giroEmbR_.data(), f.giroEmbI_.data(), h);
    }

    static R9_EMBUTIR void realInverseScrambled(const FFT& f, const T* re, const T* im, T* out, T* work) noexcept {
        const std::size_t h = f.n_ / 2;
        T* zr = work;
        T* zi = work + h;
        juntarSlotZero(re, im, zr, zi, h);
        juntarEmbaralhado(re, im, zr, zi, f.giroEmbR_.data(), f.giroEmbI_.data(), h);
        nucleo(f.meia_, zr, zi, true, true);  // bit-reversed in, natural out
        gravarEscalado(f, zr, zi, out);
    }

    // Overlap-save keeps only the last n/2 samples: the last stage computes only them and writes
    // them scaled and interleaved, without the full output pass.
    static R9_EMBUTIR void realInverseScrambledSecondHalf(const FFT& f, const T* re, const T* im, T* out,
                                                              T* work) noexcept {
        const std::size_t h = f.n_ / 2;
        if (h < 16) {  // the small sizes take the whole transform
            T todo[32];
            realInverseScrambled(f, re, im, todo, work);
            for (std::size_t i = 0; i < h; ++i) out[i] = todo[h + i];
            return;
        }
        T* zr = work;
        T* zi = work + h;
        juntarSlotZero(re, im, zr, zi, h);
        juntarEmbaralhado(re, im, zr, zi, f.giroEmbR_.data(), f.giroEmbI_.data(), h);
        nucleo(f.meia_, zr, zi, true, true, h / 2);
        const std::size_t base = h / 2 - 4;  // the twiddles of size h in the tables
        metadeFinal(zr, zi, f.meia_.wr.data() + base, f.meia_.wiInv.data() + base, h / 2,
                    T(1) / static_cast<T>(f.n_), out);
    }

    // The baseline and the AVX2 + FMA compilations of each body.
    static void transformarBase(const FFT& f, std::complex<T>* x, bool inv) noexcept { transformar(f, x, inv); }
    static R9_ALVO_FMA void transformarFma(const FFT& f, std::complex<T>* x, bool inv) noexcept {
        transformar(f, x, inv);
    }
    static void realForwardBase(const FFT& f, const T* in, T* re, T* im, T* w) noexcept {
        realForward(f, in, re, im, w);
    }
    static R9_ALVO_FMA void realForwardFma(const FFT& f, const T* in, T* re, T* im, T* w) noexcept {
        realForward(f, in, re, im, w);
    }
    static void realInverseBase(const FFT& f, const T* re, const T* im, T* out, T* w) noexcept {
        realInverse(f, re, im, out, w);
    }
    static R9_ALVO_FMA void realInverseFma(const FFT& f, const T* re, const T* im, T* out, T* w) noexcept {
        realInverse(f, re, im, out, w);
    }
    static void realForwardScrambledBase(const FFT& f, const T* in, T* re, T* im, T* w) noexcept {
        realForwardScrambled(f, in, re, im, w);
    }
    static R9_ALVO_FMA void realForwardScrambledFma(const FFT& f, const T* in, T* re, T* im,
                                                              T* w) noexcept {
        realForwardScrambled(f, in, re, im, w);
    }
    static void realInverseScrambledSecondHalfBase(const FFT& f, const T* re, const T* im, T* out, T* w) noexcept {
        realInverseScrambledSecondHalf(f, re, im, out, w);
    }
    static R9_ALVO_FMA void realInverseScrambledSecondHalfFma(const FFT& f, const T* re, const T* im, T* out,
                                                                    T* w) noexcept {
        realInverseScrambledSecondHalf(f, re, im, out, w);
    }
    static void realInverseScrambledBase(const FFT& f, const T* re, const T* im, T* out, T* w) noexcept {
        realInverseScrambled(f, re, im, out, w);
    }
    static R9_ALVO_FMA void realInverseScrambledFma(const FFT& f, const T* re, const T* im, T* out,
                                                              T* w) noexcept {
        realInverseScrambled(f, re, im, out, w);
    }
};

template <class T>
void FFT<T>::transformar(std::complex<T>* x, bool inversa) const noexcept {
    if (inteira_.m != n_) return;  // made without the complex tables
    if (fma_) Corpo::transformarFma(*this, x, inversa);
    else Corpo::transformarBase(*this, x, inversa);
}

template <class T>
void FFT<T>::realForward(const T* in, T* re, T* im, T* work) const noexcept {
    if (fma_) Corpo::realForwardFma(*this, in, re, im, work);
    else Corpo::realForwardBase(*this, in, re, im, work);
}

template <class T>
void FFT<T>::realInverse(const T* re, const T* im, T* out, T* work) const noexcept {
    if (fma_) Corpo::realInverseFma(*this, re, im, out, work);
    else Corpo::realInverseBase(*this, re, im, out, work);
}

template <class T>
void FFT<T>::realForwardScrambled(const T* in, T* re, T* im, T* work) const noexcept {
    if (fma_) Corpo::realForwardScrambledFma(*this, in, re, im, work);
    else Corpo::realForwardScrambledBase(*this, in, re, im, work);
}

template <class T>
void FFT<T>::realInverseScrambled(const T* re, const T* im, T* out, T* work) const noexcept {
    if (fma_) Corpo::realInverseScrambledFma(*this, re, im, out, work);
    else Corpo::realInverseScrambledBase(*this, re, im, out, work);
}

template <class T>
void FFT<T>::realInverseScrambledSecondHalf(const T* re, const T* im, T* out, T* work) const noexcept {
    if (fma_) Corpo::realInverseScrambledSecondHalfFma(*this, re, im, out, work);
    else Corpo::realInverseScrambledSecondHalfBase(*this, re, im, out, work);
}

template class FFT<float>;
template class FFT<double>;

}  // namespace audio
