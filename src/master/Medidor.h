// Loudness meter after ITU-R BS.1770 (K-weighting at any rate, 100 ms steps, 400 ms gating blocks)
// with gated integrated loudness and loudness range after EBU Tech 3342. Owned by one analysis or
// one chain; single-threaded. medir() allocates only past three hours of steps.
#pragma once

#include <cstddef>
#include <vector>

#include "master/Biquad.h"

namespace master {

// Loudness of a mean-square value summed over the channels: -0.691 + 10 log10(max(p, 1e-20)).
double loudness(double p) noexcept;

class Medidor {
public:
    void preparar(double fs);
    void medir(double l, double r) noexcept {
        const Par y = k2_.processar(k1_.processar(par(l, r)));
        const Par q = y * y;
        soma_ += q[0] + q[1];
        if (++conta_ == hop_) fecharPasso();
    }
    // The same over n frames.
    void medirBloco(const Par* x, std::size_t n) noexcept;
    double integrado() const;       // LUFS; -70 when no block passes the gates
    double faixaDinamica() const;   // LU; 0 with fewer than two gated short-term values
    void limparMinusculos() noexcept {
        k1_.limparMinusculos();
        k2_.limparMinusculos();
    }
    void liberar();  // gives the lists' memory back

    std::size_t hop() const noexcept { return hop_; }
    const std::vector<double>& blocos() const noexcept { return blocos_; }
    const Biquad& estagio1() const noexcept { return k1_; }
    const Biquad& estagio2() const noexcept { return k2_; }

private:
    void fecharPasso() noexcept;

    double fs_ = 0;
    std::size_t hop_ = 1;
    Biquad k1_, k2_;
    double soma_ = 0;
    std::size_t conta_ = 0;
    std::vector<double> passos_, blocos_, curtos_;
};

}  // namespace master
