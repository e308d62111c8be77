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
    for (std::size_t i = 0; i < n; ++i) q[i] = exigido(q[i]);
    for (std::size_t i = 0; i < n; ++i) {
        double l = x[i][0], r = x[i][1];
        aplicar(q[i], l, r);
        x[i] = par(l, r);
    }
}

void Limitador::aplicar(double q, double& l, double& r) noexcept {
    const std::size_t cap = fila_.size();
    auto indice = [cap](std::size_t i) { return i >= cap ? i - cap : i; };  // i < 2 cap

    // Minimum over the last A + 1 frames: drop dominated entries from the back, stale ones from
    // the front.
    while (tamanho_ > 0 && fila_[indice(frente_ + tamanho_ - 1)].ganho >= q) --tamanho_;
    fila_[indice(frente_ + tamanho_)] = {n_, q};
    ++tamanho_;
    while (tamanho_ > 0 && fila_[frente_].quadro <= n_ - (A_ + 1)) {
        frente_ = indice(frente_ + 1);
        --tamanho_;
    }
    const double minimo = fila_[frente_].ganho;

    // Instant attack, exponential release.
    if (minimo < retido_)
        retido_ = minimo;
    else
        retido_ = rc_ * retido_ + (1.0 - rc_) * minimo;

    // Box average of the last A held gains.
    somaAnel_ = somaAnel_ + retido_ - anel_[posAnel_];
    anel_[posAnel_] = retido_;
    posAnel_ = posAnel_ + 1 == A_ ? 0 : posAnel_ + 1;
    ganho_ = std::min(somaAnel_ / A_, 1.0);

    // A delay of A frames plus the detector's brings the detected positions under the averaged
    // gain.
    const Par saida = atraso_[posAtraso_];
    atraso_[posAtraso_] = par(l, r);
    posAtraso_ = posAtraso_ + 1 == A_ + DetectorPico::ATRASO ? 0 : posAtraso_ + 1;
    l = ganho_ * saida[0];
    r = ganho_ * saida[1];
    ++n_;
}

}  // namespace master
