/*
 * Measures K-weighted loudness. preparar() designs the two filter stages for fs, sets the step
 * length to 100 ms of frames and empties every history. medirBloco() runs each frame through both
 * stages, sums the squared output of both channels and closes a step every hop_ frames.
 * fecharPasso() stores the step's mean power and the means of the last 4 and last 30 steps.
 * integrado() and faixaDinamica() gate those stored means; liberar() frees their memory.
 */
#include "master/Medidor.h"

#include <algorithm>
#include <cmath>

namespace master {

namespace {

constexpr std::size_t RESERVA = 108000;  // three hours of 100 ms steps

// Stage 1 of the K-weighting: high shelf (+4 dB above about 1.7 kHz).
Coef estagioPrateleira(double fs) {
    const double K = std::tan(5284.078578647628 / fs);  // pi * 1681.974450955533
    const double Q = 0.7071752369554196;
    const double Vh = 1.5848647011308556;
    const double Vb = 1.2587209302325617;
    const double a0 = K * K + K / Q + 1.0;
    Coef c;
    c.b0 = (Vh + Vb * K / Q + K * K) / a0;
    c.b1 = 2.0 * (K * K - Vh) / a0;
    c.b2 = (Vh - Vb * K / Q + K * K) / a0;
    c.a1 = 2.0 * (K * K - 1.0) / a0;
    c.a2 = (K * K - K / Q + 1.0) / a0;
    return c;
}

// Stage 2: high-pass near 38 Hz; its numerator is 1, -2, 1 as in the standard's table.
Coef estagioPassaAlta(double fs) {
    const double K = std::tan(119.8061151453059 / fs);  // pi * 38.13547087602444
    const double Q = 0.5003270373238773;
    const double a0 = K * K + K / Q + 1.0;
    Coef c;
    c.b0 = 1.0;
    c.b1 = -2.0;
    c.b2 = 1.0;
    c.a1 = 2.0 * (K * K - 1.0) / a0;
    c.a2 = (K * K - K / Q + 1.0) / a0;
    return c;
}

// Mean of the last `quantos` entries; the caller must ensure v.size() >= quantos, since the index
// start would wrap otherwise.
double media(const std::vector<double>& v, std::size_t quantos) {
    double s = 0;
    for (std::size_t i = v.size() - quantos; i < v.size(); ++i) s += v[i];
    return s / static_cast<double>(quantos);
}

}  // namespace

// The floor keeps log10 finite on silence: zero power reads about -200.7 instead of minus
// infinity.
double loudness(double p) noexcept { return -0.691 + 10.0 * std::log10(std::max(p, 1e-20)); }

void Medidor::preparar(double fs) {
    fs_ = fs;
    hop_ = static_cast<std::size_t>(std::max(1L, std::lround(0.1 * fs)));
    k1_.definir(estagioPrateleira(fs));
    k2_.definir(estagioPassaAlta(fs));
    k1_.zerar();
    k2_.zerar();
    soma_ = 0;
    conta_ = 0;
    for (auto* v : {&passos_, &blocos_, &curtos_}) {
        v->clear();
        v->reserve(RESERVA);
    }
}

R9_CLONES void Medidor::medirBloco(const Par* x, std::size_t n) noexcept {
    // Filters and sum as locals between the steps: they stay in registers.
    for (std::size_t i = 0; i < n;) {
        // k never crosses a step boundary, so a step closes after exactly hop_ frames. With hop_ =
        // 4410, conta_ = 4000 and n = 1000, the first pass takes 410 frames and closes the step;
        // the next takes the other 590.
        const std::size_t k = std::min(n - i, hop_ - conta_);
        Biquad k1 = k1_, k2 = k2_;
        double soma = soma_;
        for (std::size_t j = i; j < i + k; ++j) {
            const Par y = k2.processar(k1.processar(x[j]));
            const Par q = y * y;
            soma += q[0] + q[1];
        }
        k1_ = k1;
        k2_ = k2;
        soma_ = soma;
        conta_ += k;
        i += k;
        if (conta_ == hop_) fecharPasso();
    }
}

void Medidor::fecharPasso() noexcept {
    passos_.push_back(soma_ / static_cast<double>(hop_));
    soma_ = 0;
    conta_ = 0;
    // Each new step adds one block, so consecutive 4-step blocks overlap by three steps.
    if (passos_.size() >= 4) blocos_.push_back(media(passos_, 4));
    if (passos_.size() >= 30) curtos_.push_back(media(passos_, 30));
}

double Medidor::integrado() const {
    double soma = 0;
    std::size_t n = 0;
    for (double b : blocos_)
        if (loudness(b) > -70.0) {
            soma += b;
            ++n;
        }
    // If no block clears the -70 gate, the result is -70 rather than a division by zero.
    if (n == 0) return -70.0;
    const double relativo = loudness(soma / static_cast<double>(n)) - 10.0;
    soma = 0;
    n = 0;
    for (double b : blocos_) {
        const double l = loudness(b);
        if (l > -70.0 && l > relativo) {
            soma += b;
            ++n;
        }
    }
    if (n == 0) return -70.0;
    return loudness(soma / static_cast<double>(n));
}

double Medidor::faixaDinamica() const {
    double soma = 0;
    std::size_t n = 0;
    for (double c : curtos_)
        if (loudness(c) > -70.0) {
            soma += c;
            ++n;
        }
    if (n == 0) return 0.0;
    // The relative gate sits 20 below the mean of the short-term values that clear -70.
    const double relativo = loudness(soma / static_cast<double>(n)) - 20.0;
    std::vector<double> vals;
    vals.reserve(n);
    for (double c : curtos_) {
        const double l = loudness(c);
        if (l > -70.0 && l > relativo) vals.push_back(l);
    }
    if (vals.size() < 2) return 0.0;
    std::sort(vals.begin(), vals.end());
    const double m1 = static_cast<double>(vals.size() - 1);
    // Percentiles are read at rounded indices. With 21 values, m1 = 20, so the low index is 2 and
    // the high index is 19.
    const double baixo = vals[static_cast<std::size_t>(std::lround(m1 * 0.10))];
    const double alto = vals[static_cast<std::size_t>(std::lround(m1 * 0.95))];
    return alto - baixo;
}

void Medidor::liberar() {
    for (auto* v : {&passos_, &blocos_, &curtos_}) {
        v->clear();
        v->shrink_to_fit();
    }
}

}  // namespace master
