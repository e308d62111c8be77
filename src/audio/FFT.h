// FFT: radix-2 complex and real transforms used by the convolver, the analyser and the periodic
// wave tables. Tables are built in the constructor (control side); transforms never allocate.
//
// The butterflies run on split arrays (real parts apart from imaginary parts) so the compiler
// vectorises them; the std::complex transforms convert on the way in and out. On x86 with GCC or
// Clang every transform is compiled twice, for the baseline (SSE2) and for AVX2 + FMA, and an
// object picks the second when the processor has it (R9_TEM_FMA below; the convolver too).
#pragma once

#include <complex>
#include <cstdint>
#include <vector>

#include "audio/vetorial.h"

namespace audio {

template <class T>
class FFT {
public:
    // n: a power of two >= 4. `complexo`: also build the tables of the complex transforms (the
    // real ones do not need them).
    explicit FFT(std::size_t n, bool complexo = false);
    std::size_t size() const noexcept { return n_; }

    // The AVX2 + FMA kernels are used when available (the default); false forces the baseline
    // ones (tests compare the two; results differ only in rounding).
    void usarSimdFma(bool sim) noexcept { fma_ = sim && avx2FmaDisponivel(); }
    bool simdFma() const noexcept { return fma_; }

    // In-place complex transform, forward e^{-i..}, inverse e^{+i..} without the 1/n scaling; only
    // on an object made with `complexo` (otherwise x is left as it is).
    void complexForward(std::complex<T>* x) const noexcept { transformar(x, false); }
    void complexInverse(std::complex<T>* x) const noexcept { transformar(x, true); }

    // Real forward: n real samples -> n/2 + 1 bins, split (re and im hold n/2 + 1 values each).
    // Real inverse: bins -> n samples, scaled by 1/n (so inverse(forward(x)) == x). `work` holds n
    // values.
    void realForward(const T* in, T* re, T* im, T* work) const noexcept;
    void realInverse(const T* re, const T* im, T* out, T* work) const noexcept;

    // Split spectra in scrambled order, for work that treats bins one by one (convolution): slot 0
    // holds bin 0, slot n/2 bin n/2, and slot p (1..n/2-1) bin bitreverse(p) over log2(n/2) bits.
    // No bit-reversal pass is needed either way, so these cost less than the ordered ones.
    void realForwardScrambled(const T* in, T* re, T* im, T* work) const noexcept;
    void realInverseScrambled(const T* re, const T* im, T* out, T* work) const noexcept;
    // The last n/2 samples of realInverseScrambled only (what overlap-save keeps), into out[0, n/2);
    // cheaper than the whole.
    void realInverseScrambledSecondHalf(const T* re, const T* im, T* out, T* work) const noexcept;

private:
    struct Tabelas {
        std::vector<T> wr, wi, wiInv;     // per butterfly size len = 8..m: e^{-2 pi i k / len}, k < len/2
        std::vector<std::uint32_t> rev;     // bit reversal of each index
        std::vector<std::uint32_t> trocas;  // the same as pairs (i, j), i < j, to swap
        std::size_t m = 0;
        void montar(std::size_t m);
    };
    struct Corpo;  // the transforms' bodies and their two compilations (FFT.cpp)
    void transformar(std::complex<T>* x, bool inversa) const noexcept;
    std::size_t n_;
    bool fma_;
    std::vector<T> giroR_, giroI_;  // e^{-2 pi i k / n}, k < n/2
    std::vector<T> giroEmbR_, giroEmbI_;  // the same at k = bitreverse(p), for the scrambled order
    Tabelas inteira_, meia_;        // transforms of size n and n/2
    // Scratch of the std::complex transforms (so one object serves one thread at a time).
    mutable std::vector<T> separado_;
};

extern template class FFT<float>;
extern template class FFT<double>;

}  // namespace audio
