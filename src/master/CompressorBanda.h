// Compressor of one band of the mastering chain: stereo-linked peak level, soft knee, smoothed gain
// change in dB, make-up gain. Owned by Corrente; single-threaded, no allocation.
#pragma once

#include <cmath>

#include "master/Par.h"

namespace master {

class CompressorBanda {
public:
    void configurar(double limiarDb, double razao, double joelhoDb, double ataqueMs, double solturaMs,
                    double ganhoDb, double fs) noexcept {
        limiar_ = limiarDb;
        razao_ = razao;
        joelho_ = joelhoDb;
        ganho_ = ganhoDb;
        ataque_ = std::exp(-1.0 / (fs * ataqueMs / 1000.0));
        soltura_ = std::exp(-1.0 / (fs * solturaMs / 1000.0));
        // Below the knee's lower edge the gain change is 0: compared in linear terms, no logarithm.
        inicioJoelho_ = std::pow(10.0, (limiar_ - joelho_ / 2.0) / 20.0);
        envelope_ = 0;
    }
    void zerar() noexcept { envelope_ = 0; }
    void limparMinusculos() noexcept {
        if (std::fabs(envelope_) < MINUSCULO) envelope_ = 0;
    }

    // Linear gain for a frame whose larger channel magnitude is `pico`.
    double ganho(double pico) noexcept { return std::exp(expoente(pico)); }

    // The same as the natural logarithm of the gain, (make-up + envelope) ln10/20, so that a
    // caller can take the exponentials of several bands at once.
    double expoente(double pico) noexcept {
        double d = 0;
        if (pico >= inicioJoelho_) {
            const double nivel = LN_PARA_DB * std::log(std::max(pico, 1e-12));
            const double x = nivel - limiar_;
            const double W = joelho_;
            if (2 * x < -W)
                d = 0;
            else if (2 * std::fabs(x) <= W)
                d = (1 / razao_ - 1) * (x + W / 2) * (x + W / 2) / (2 * W);
            else
                d = (1 / razao_ - 1) * x;
        }
        const double k = d < envelope_ ? ataque_ : soltura_;
        envelope_ = k * envelope_ + (1 - k) * d;
        return (ganho_ + envelope_) * DB_PARA_LN;
    }

    double envelope() const noexcept { return envelope_; }
    double limiar() const noexcept { return limiar_; }
    double razao() const noexcept { return razao_; }
    double ganhoDb() const noexcept { return ganho_; }

private:
    static constexpr double LN_PARA_DB = 8.685889638065035;   // 20 / ln 10
    static constexpr double DB_PARA_LN = 0.11512925464970229; // ln 10 / 20

    double limiar_ = 0, razao_ = 1, joelho_ = 6, ganho_ = 0;
    double ataque_ = 0, soltura_ = 0, inicioJoelho_ = 1;
    double envelope_ = 0;
};

}  // namespace master
