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
    e_ = Estado{};
    std::fill(anel_.begin(), anel_.end(), 1.0);
    e_.somaAnel = static_cast<double>(A_);
    std::fill(atraso_.begin(), atraso_.end(), par(0.0));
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

    // The state as a local over the block (the compiler keeps it in registers: the arrays
    // written below cannot change it).
    Estado e = e_;
    Exigencia* const fila = fila_.data();
    const std::size_t cap = fila_.size();
    auto indice = [cap](std::size_t i) { return i >= cap ? i - cap : i; };  // i < 2 cap
    double* const anel = anel_.data();
    Par* const atraso = atraso_.data();
    const int A = A_, D = A_ + DetectorPico::ATRASO;
    const double rc = rc_;

    for (std::size_t i = 0; i < n; ++i) {
        const double exige = exigido(q[i]);
        // Minimum over the last A + 1 frames: drop dominated entries from the back, stale ones
        // from the front.
        while (e.tamanho > 0 && fila[indice(e.frente + e.tamanho - 1)].ganho >= exige) --e.tamanho;
        fila[indice(e.frente + e.tamanho)] = {e.n, exige};
        ++e.tamanho;
        while (e.tamanho > 0 && fila[e.frente].quadro <= e.n - (A + 1)) {
            e.frente = indice(e.frente + 1);
            --e.tamanho;
        }
        const double minimo = fila[e.frente].ganho;

        // Instant attack, exponential release.
        if (minimo < e.retido)
            e.retido = minimo;
        else
            e.retido = rc * e.retido + (1.0 - rc) * minimo;

        // Box average of the last A held gains.
        e.somaAnel = e.somaAnel + e.retido - anel[e.posAnel];
        anel[e.posAnel] = e.retido;
        e.posAnel = e.posAnel + 1 == A ? 0 : e.posAnel + 1;
        e.ganho = std::min(e.somaAnel / A, 1.0);

        // A delay of A frames plus the detector's brings the detected positions under the
        // averaged gain.
        const Par saida = atraso[e.posAtraso];
        atraso[e.posAtraso] = x[i];
        e.posAtraso = e.posAtraso + 1 == D ? 0 : e.posAtraso + 1;
        x[i] = par(e.ganho * saida[0], e.ganho * saida[1]);
        ++e.n;
    }
    e_ = e;
}

}  // namespace master
