/*
 * Runs the mastering chain frame by frame in two stages that hold their filter, compressor and
 * meter states across calls. preparar must come first: it reads ajustes, builds every filter, the
 * compressors, the limiter and the meter for the rate, and clears all states and counters.
 * processarAntes takes a frame through input gain, tone, a three-band split with per-band
 * compression, width and mono bass. processarLimite and processarLimiteBloco then apply push,
 * saturation with a clip, an eighth-order low-pass near 20 kHz, the limiter and the output meter,
 * summing energies that reducaoDb reports. Each stage flushes tiny state values on its own frame
 * counter.
 */
#include "master/Corrente.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace master {


// Only largura and graveMono are read while processing, so any other change to ajustes needs
// another call to this.
void Corrente::preparar(double fs) {
    const Ajustes& a = ajustes;
    fs_ = fs;
    limitador_.preparar(fs, a.teto);
    medidor_.preparar(fs);
    detector_.reset();

    graves_.definir(prateleiraGrave(a.graveHz, fs, a.graveDb));
    medios_.definir(sino(a.medioHz, fs, a.medioQ, a.medioDb));
    agudos_.definir(prateleiraAguda(a.agudoHz, fs, a.agudoDb));
    lpBaixo_.definir(passaBaixa(a.corteBaixoHz, fs));
    hpBaixo_.definir(passaAlta(a.corteBaixoHz, fs));
    lpAlto_.definir(passaBaixa(a.corteAltoHz, fs));
    hpAlto_.definir(passaAlta(a.corteAltoHz, fs));
    lpAltoGrave_.definir(passaBaixa(a.corteAltoHz, fs));
    hpAltoGrave_.definir(passaAlta(a.corteAltoHz, fs));
    lpMono_.definir(passaBaixa(a.monoHz, fs));
    hpMono_.definir(passaAlta(a.monoHz, fs));

    // forca, clamped to 0..1, deepens threshold, ratio and make-up together. At 0.5 the bands get
    // -12, -14 and -16 dB, ratios 1.8, 1.7 and 1.6, and make-up 0.4, 0.3 and 0.25 dB. Higher bands
    // react faster (30/160, 15/120, 5/90 ms).
    const double f = std::clamp(a.forca, 0.0, 1.0);
    comp_[0].configurar(-9 - 6 * f, 1 + 1.6 * f, 6, 30, 160, 0.8 * f, fs);
    comp_[1].configurar(-11 - 6 * f, 1 + 1.4 * f, 6, 15, 120, 0.6 * f, fs);
    comp_[2].configurar(-13 - 6 * f, 1 + 1.2 * f, 6, 5, 90, 0.5 * f, fs);

    // Butterworth poles: section k has quality 1 / (2 cos((2k + 1) pi / 16)).
    const double fc = std::min(20000.0, fs * (20000.0 / 44100.0));
    for (int k = 0; k < 4; ++k) {
        // Four sections make an eighth-order Butterworth, with qualities from about 0.51 at k = 0
        // to about 2.56 at k = 3.
        corte_[k].definir(passaBaixaQ(fc, fs, 1.0 / (2.0 * std::cos((2 * k + 1) * std::numbers::pi / 16))));
        corte_[k].zerar();
    }

    // At saturacao 0.15 the mix is 0.225, K is 1.45 and their ratio is about 0.155. A value of 0
    // or below turns off both saturation and the clip.
    const double s = a.saturacao;
    saturar_ = s > 0;
    satMistura_ = std::min(1.5 * s, 1.0);
    satK_ = 3 * s + 1;
    satMisturaK_ = satMistura_ / satK_;

    // The clip ceiling is the limiter's ceiling offset by CLIP_ACIMA_DB, and the knee sits
    // CLIP_JOELHO_DB under it. clipFaixa_ is the linear span between them.
    const double clipTeto = limitador_.tetoLinear() * std::pow(10.0, CLIP_ACIMA_DB / 20);
    clipJoelho_ = clipTeto * std::pow(10.0, -CLIP_JOELHO_DB / 20);
    clipFaixa_ = clipTeto - clipJoelho_;

    alvoEntrada_ = std::pow(10.0, a.entradaDb / 20.0);
    alvoEmpurrao_ = std::pow(10.0, a.empurraoDb / 20.0);

    for (Biquad* b : {&graves_, &medios_, &agudos_}) b->zerar();
    for (LR4* f4 : {&lpBaixo_, &hpBaixo_, &lpAlto_, &hpAlto_, &lpAltoGrave_, &hpAltoGrave_, &lpMono_, &hpMono_})
        f4->zerar();
    for (auto& c : comp_) c.zerar();
    limitador_.reset();

    // One-pole smoothing with a 20 ms time constant: at 48 kHz the step is about 0.00104 per
    // frame. Both gains start at their targets, so nothing ramps on a fresh pass.
    suaviza_ = 1.0 - std::exp(-1.0 / (fs * 0.02));
    gEntrada_ = alvoEntrada_;
    gEmpurrao_ = alvoEmpurrao_;
    limpezaAntes_ = limpezaDepois_ = 0;
    energiaAntesCorte_ = energiaSaida_ = 0;
}

void Corrente::limparAntes() noexcept {
    for (Biquad* b : {&graves_, &medios_, &agudos_}) b->limparMinusculos();
    for (LR4* f4 : {&lpBaixo_, &hpBaixo_, &lpAlto_, &hpAlto_, &lpAltoGrave_, &hpAltoGrave_, &lpMono_, &hpMono_})
        f4->limparMinusculos();
    for (auto& c : comp_) c.limparMinusculos();
}

R9_CLONES void Corrente::processarAntes(double& l, double& r) noexcept {
    gEntrada_ = gEntrada_ + (alvoEntrada_ - gEntrada_) * suaviza_;
    Par x = par(l * gEntrada_, r * gEntrada_);

    x = agudos_.processar(medios_.processar(graves_.processar(x)));

    Par baixo = lpBaixo_.processar(x);
    const Par acima = hpBaixo_.processar(x);
    // The low band through the second crossover pair as well, so all three bands share its phase.
    baixo = lpAltoGrave_.processar(baixo) + hpAltoGrave_.processar(baixo);
    Par meio = lpAlto_.processar(acima);
    Par alto = hpAlto_.processar(acima);

    // Gains of the three bands: two exponentials in one vector, the third alone. The exponents are
    // small (make-up and reduction in dB times ln10/20), far inside expPar's range.
    const Par g01 = expPar(par(comp_[0].expoente(maiorAbs(baixo)), comp_[1].expoente(maiorAbs(meio))));
    const double g2 = std::exp(comp_[2].expoente(maiorAbs(alto)));
    baixo = baixo * g01[0];
    meio = meio * g01[1];
    alto = alto * g2;

    const double largura = ajustes.largura;
    // Mid/side applies to the two upper bands only. Example: l = 1, r = 0 with largura 0.5 gives M
    // 0.5 and S 0.25, so 0.75 and 0.25. Width 0 makes those bands mono.
    if (largura != 1.0) {
        for (Par* b : {&meio, &alto}) {
            const double M = ((*b)[0] + (*b)[1]) / 2;
            const double S = ((*b)[0] - (*b)[1]) / 2 * largura;
            *b = par(M + S, M - S);
        }
    }

    Par y = alto + (baixo + meio);

    // Below monoHz both channels take the mean of the low part, and the rest stays per channel.
    if (ajustes.graveMono) {
        const Par lo = lpMono_.processar(y);
        const Par hi = hpMono_.processar(y);
        const double m = (lo[0] + lo[1]) / 2;
        y = par(m + hi[0], m + hi[1]);
    }
    l = y[0];
    r = y[1];

    // Near-zero states of this stage are flushed every PERIODO_LIMPEZA frames; the limit stage
    // keeps its own counter.
    if (++limpezaAntes_ == PERIODO_LIMPEZA) {
        limpezaAntes_ = 0;
        limparAntes();
    }
}

void Corrente::processarLimite(double& l, double& r) noexcept {
    Par x = par(l, r);
    // A block of one, so single frames and blocks share every state and counter.
    processarLimiteBloco(&x, 1);
    l = x[0];
    r = x[1];
}

R9_CLONES void Corrente::processarLimiteBloco(Par* x, std::size_t n) noexcept {
    if (gEmpurrao_ == alvoEmpurrao_) {  // settled (always, but for a change of push mid-pass)
        const double g = gEmpurrao_;
        for (std::size_t i = 0; i < n; ++i) x[i] = x[i] * g;
    } else {
        for (std::size_t i = 0; i < n; ++i) {
            gEmpurrao_ = gEmpurrao_ + (alvoEmpurrao_ - gEmpurrao_) * suaviza_;
            x[i] = x[i] * gEmpurrao_;
        }
    }
    // Energy is summed after saturation but before the clip, the low-pass and the limiter, and
    // compared with energy after the limiter. reducaoDb therefore measures what those three stages
    // removed.
    if (saturar_)
        for (std::size_t i = 0; i < n; ++i) x[i] = saturar(x[i]);
    Par e = par(0.0);
    for (std::size_t i = 0; i < n; ++i) e += x[i] * x[i];
    if (saturar_)
        for (std::size_t i = 0; i < n; ++i) x[i] = clipar(x[i]);
    energiaAntesCorte_ += e[0] + e[1];
    {
        // The sections as locals: their states stay in registers (x may not alias them).
        Biquad b0 = corte_[0], b1 = corte_[1], b2 = corte_[2], b3 = corte_[3];
        for (std::size_t i = 0; i < n; ++i) x[i] = b3.processar(b2.processar(b1.processar(b0.processar(x[i]))));
        corte_[0] = b0;
        corte_[1] = b1;
        corte_[2] = b2;
        corte_[3] = b3;
    }
    limitador_.processarBloco(x, n);
    e = par(0.0);
    for (std::size_t i = 0; i < n; ++i) e += x[i] * x[i];
    energiaSaida_ += e[0] + e[1];
    // The output meter in pieces that end where the states are flushed.
    for (std::size_t i = 0; i < n;) {
        // Each piece stops at the next flush. With 10 frames left until a flush and n = 25, the
        // pieces are 10 and then up to 15.
        const std::size_t k = std::min(n - i, static_cast<std::size_t>(PERIODO_LIMPEZA - limpezaDepois_));
        medidor_.medirBloco(x + i, k);
        i += k;
        limpezaDepois_ += static_cast<int>(k);
        if (limpezaDepois_ == PERIODO_LIMPEZA) {
            limpezaDepois_ = 0;
            medidor_.limparMinusculos();
            for (auto& b : corte_) b.limparMinusculos();
        }
    }
}

double Corrente::reducaoDb() const noexcept {
    // The ratio of energies is given in dB: twice the energy before the clip gives about 3.01 dB.
    // It stays 0 until some output energy has been counted.
    return energiaSaida_ > 0 ? 10 * std::log10(energiaAntesCorte_ / energiaSaida_) : 0.0;
}

}  // namespace master
