#include "audio/FFT.h"

#include <cmath>
#include <cstdint>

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

}  // namespace

template <class T>
static std::vector<std::complex<T>> tabelaEstagios(std::size_t m) {
    // Butterflies of size len = 2, 4, ..., m, each len/2 twiddles, back to back (m - 1 in all), so
    // every stage reads its twiddles in order.
    const double pi = 3.14159265358979323846;
    std::vector<std::complex<T>> t;
    t.reserve(m);
    for (std::size_t len = 2; len <= m; len <<= 1)
        for (std::size_t k = 0; k < len / 2; ++k) {
            const double a = -2.0 * pi * static_cast<double>(k) / static_cast<double>(len);
            t.emplace_back(static_cast<T>(std::cos(a)), static_cast<T>(std::sin(a)));
        }
    return t;
}

template <class T>
FFT<T>::FFT(std::size_t n)
    : n_(n), giro_(n / 2), estagios_(tabelaEstagios<T>(n)), estagiosMeio_(tabelaEstagios<T>(n / 2)),
      reverso_(reversao(n)), reversoMeio_(reversao(n / 2)) {
    const double pi = 3.14159265358979323846;
    for (std::size_t k = 0; k < n / 2; ++k) {
        const double a = -2.0 * pi * static_cast<double>(k) / static_cast<double>(n);
        giro_[k] = std::complex<T>(static_cast<T>(std::cos(a)), static_cast<T>(std::sin(a)));
    }
}

// Iterative radix-2 with the twiddles of size n; `passo` spreads them for smaller sizes.
template <class T>
static void nucleo(std::complex<T>* x, std::size_t m, const std::vector<std::uint32_t>& rev,
                   const std::vector<std::complex<T>>& estagios, bool inversa) noexcept {
    for (std::size_t i = 0; i < m; ++i) {
        const std::size_t j = rev[i];
        if (j > i) std::swap(x[i], x[j]);
    }
    const std::complex<T>* w0 = estagios.data();
    for (std::size_t len = 2; len <= m; len <<= 1) {
        const std::size_t meio = len / 2;
        const T* tw = reinterpret_cast<const T*>(w0);
        w0 += meio;
        for (std::size_t i = 0; i < m; i += len) {
            // Plain real arithmetic: std::complex's operator* guards against NaN through a
            // library call on every product, which costs more than the butterfly itself.
            T* px = reinterpret_cast<T*>(x + i);
            T* py = reinterpret_cast<T*>(x + i + meio);
            const T sinal = inversa ? T(-1) : T(1);
            for (std::size_t k = 0; k < meio; ++k) {
                const T wr = tw[2 * k], wi = sinal * tw[2 * k + 1];
                const T br = py[2 * k] * wr - py[2 * k + 1] * wi;
                const T bi = py[2 * k] * wi + py[2 * k + 1] * wr;
                const T ar = px[2 * k], ai = px[2 * k + 1];
                px[2 * k] = ar + br;
                px[2 * k + 1] = ai + bi;
                py[2 * k] = ar - br;
                py[2 * k + 1] = ai - bi;
            }
        }
    }
}

template <class T>
void FFT<T>::transformar(std::complex<T>* x, bool inversa) const noexcept {
    nucleo(x, n_, reverso_, estagios_, inversa);
}

template <class T>
void FFT<T>::transformarMeio(std::complex<T>* x, bool inversa) const noexcept {
    nucleo(x, n_ / 2, reversoMeio_, estagiosMeio_, inversa);
}

// Packs even/odd samples as one complex sequence of n/2, transforms, then separates.
template <class T>
void FFT<T>::realForward(const T* in, std::complex<T>* out, std::complex<T>* z) const noexcept {
    const std::size_t h = n_ / 2;
    for (std::size_t i = 0; i < h; ++i) z[i] = std::complex<T>(in[2 * i], in[2 * i + 1]);
    transformarMeio(z, false);
    out[0] = std::complex<T>(z[0].real() + z[0].imag(), 0);
    out[h] = std::complex<T>(z[0].real() - z[0].imag(), 0);
    for (std::size_t k = 1; k < h; ++k) {
        const std::complex<T> a = z[k];
        const std::complex<T> b = std::conj(z[h - k]);
        const std::complex<T> par = (a + b) * T(0.5);
        const std::complex<T> d = a - b;  // times -i/2
        const std::complex<T> impar(d.imag() * T(0.5), -d.real() * T(0.5));
        const std::complex<T> w = giro_[k];
        out[k] = par + std::complex<T>(w.real() * impar.real() - w.imag() * impar.imag(),
                                       w.real() * impar.imag() + w.imag() * impar.real());
    }
}

template <class T>
void FFT<T>::realInverse(const std::complex<T>* in, T* out, std::complex<T>* z) const noexcept {
    const std::size_t h = n_ / 2;
    for (std::size_t k = 0; k < h; ++k) {
        const std::complex<T> a = in[k];
        const std::complex<T> b = std::conj(in[h - k]);
        const std::complex<T> par = a + b;
        const std::complex<T> d = a - b;
        const std::complex<T> w = giro_[k];  // multiply by conj(w)
        const T ir = d.real() * w.real() + d.imag() * w.imag();
        const T ii = d.imag() * w.real() - d.real() * w.imag();
        z[k] = std::complex<T>(par.real() - ii, par.imag() + ir);
    }
    transformarMeio(z, true);
    const T esc = T(1) / static_cast<T>(n_);
    for (std::size_t i = 0; i < h; ++i) {
        out[2 * i] = z[i].real() * esc;
        out[2 * i + 1] = z[i].imag() * esc;
    }
}

template class FFT<float>;
template class FFT<double>;

}  // namespace audio
