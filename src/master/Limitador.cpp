#include "master/Limitador.h"

#include <algorithm>
#include <cmath>

namespace master {

void Limitador::preparar(double fs, double teto) {
    teto_ = teto;
    C_ = std::pow(10.0, (teto_ - MARGEM_DB) / 20.0);
    rc_ = std::exp(-1.0 / (fs * 0.080));
    A_ = static_cast<int>(std::max(1L, std::lround(fs * 0.005)));
    fila_.assign(static_cast<std::size_t>(A_) + 2, Exigencia{0, 1.0});
    anel_.assign(static_cast<std::size_t>(A_), 1.0);
    atraso_.assign(static_cast<std::size_t>(A_ + DetectorPico::ATRASO), par(0.0));
    reset();
}

void Limitador::reset() noexcept {
    detector_.reset();
    frente_ = tamanho_ = 0;
    n_ = 0;
    retido_ = 1.0;
    std::fill(anel_.begin(), anel_.end(), 1.0);
    somaAnel_ = static_cast<double>(A_);
    posAnel_ = 0;
    std::fill(atraso_.begin(), atraso_.end(), par(0.0));
    posAtraso_ = 0;
    ganho_ = 1.0;
}

void Limitador::processar(double& l, double& r) noexcept {
    Par x = par(l, r);
    processarBloco(&x, 1);
    l = x[0];
    r = x[1];
}

R9_CLONES void Limitador::processarBloco(Par* x, std::size_t n) noexcept {
    // Required gain of each frame (1 when its peak stays at or below the ceiling).
    double q[BLOCO];
    detector_.medirBloco(x, n, C_, q);

    // The state as locals over the block (the compiler keeps them in registers: the arrays
    // written below cannot change them).
    Exigencia* const fila = fila_.data();
    const std::size_t cap = fila_.size();
    auto indice = [cap](std::size_t i) { return i >= cap ? i - cap : i; };  // i < 2 cap
    std::size_t frente = frente_, tamanho = tamanho_;
    double retido = retido_, somaAnel = somaAnel_, ganho = ganho_;
    double* const anel = anel_.data();
    int posAnel = posAnel_;
    Par* const atraso = atraso_.data();
    int posAtraso = posAtraso_;
    std::int64_t quadro = n_;
    const int A = A_, D = A_ + DetectorPico::ATRASO;
    const double rc = rc_;

    for (std::size_t i = 0; i < n; ++i) {
        const double exige = exigido(q[i]);
        // Minimum over the last A + 1 frames: drop dominated entries from the back, stale ones
        // from the front.
        while (tamanho > 0 && fila[indice(frente + tamanho - 1)].ganho >= exige) --tamanho;
        fila[indice(frente + tamanho)] = {quadro, exige};
        ++tamanho;
        while (tamanho > 0 && fila[frente].quadro <= quadro - (A + 1)) {
            frente = indice(frente + 1);
            --tamanho;
        }
        const double minimo = fila[frente].ganho;

        // Instant attack, exponential release.
        if (minimo < retido)
            retido = minimo;
        else
            retido = rc * retido + (1.0 - rc) * minimo;

        // Box average of the last A held gains.
        somaAnel = somaAnel + retido - anel[posAnel];
        anel[posAnel] = retido;
        posAnel = posAnel + 1 == A ? 0 : posAnel + 1;
        ganho = std::min(somaAnel / A, 1.0);

        // A delay of A frames plus the detector's brings the detected positions under the
        // averaged gain.
        const Par saida = atraso[posAtraso];
        atraso[posAtraso] = x[i];
        posAtraso = posAtraso + 1 == D ? 0 : posAtraso + 1;
        x[i] = par(ganho * saida[0], ganho * saida[1]);
        ++quadro;
    }

    frente_ = frente;
    tamanho_ = tamanho;
    retido_ = retido;
    somaAnel_ = somaAnel;
    ganho_ = ganho;
    posAnel_ = posAnel;
    posAtraso_ = posAtraso;
    n_ = quadro;
}

}  // namespace master
