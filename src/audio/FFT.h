// FFT: radix-2 complex and real transforms used by the convolver, the analyser and the periodic
// wave tables. Tables are built in the constructor (control side); transforms never allocate.
#pragma once

#include <complex>
#include <vector>

namespace audio {

template <class T>
class FFT {
public:
    // n: a power of two >= 4.
    explicit FFT(std::size_t n);
    std::size_t size() const noexcept { return n_; }

    // In-place complex transform, forward e^{-i..}, inverse e^{+i..} without the 1/n scaling.
    void complexForward(std::complex<T>* x) const noexcept { transformar(x, false); }
    void complexInverse(std::complex<T>* x) const noexcept { transformar(x, true); }

    // Real forward: n real samples -> n/2 + 1 bins. Real inverse: bins -> n samples, scaled by 1/n
    // (so inverse(forward(x)) == x). `work` must hold n/2 complex values.
    void realForward(const T* in, std::complex<T>* out, std::complex<T>* work) const noexcept;
    void realInverse(const std::complex<T>* in, T* out, std::complex<T>* work) const noexcept;

private:
    void transformar(std::complex<T>* x, bool inversa) const noexcept;
    void transformarMeio(std::complex<T>* x, bool inversa) const noexcept;
    std::size_t n_;
    std::vector<std::complex<T>> giro_;       // e^{-2 pi i k / n}, k < n/2
    std::vector<std::complex<T>> estagios_;      // per butterfly size len: e^{-2 pi i k / len}, k < len/2
    std::vector<std::complex<T>> estagiosMeio_;  // the same for size n/2
    std::vector<std::uint32_t> reverso_;       // bit reversal for n
    std::vector<std::uint32_t> reversoMeio_;  // bit reversal for n/2
};

extern template class FFT<float>;
extern template class FFT<double>;

}  // namespace audio
