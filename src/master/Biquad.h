// One second-order section in transposed direct form II, with two lanes (left/right, or two mono
// filters), and the section designs used by the mastering core. Owned by the meter, the analysis
// or the chain that holds it; single-threaded.
#pragma once

#include "master/Par.h"

namespace master {

// Coefficients, a0 normalised to 1.
struct Coef {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
};

// Butterworth sections (RBJ cookbook, alpha = sin(w0)/sqrt(2)); two in cascade make an LR4.
Coef passaBaixa(double f, double fs);
Coef passaAlta(double f, double fs);
// Low-pass section of quality q (RBJ cookbook, alpha = sin(w0)/(2q)).
Coef passaBaixaQ(double f, double fs, double q);
// Tone sections of the chain (RBJ cookbook; shelves with alpha = sin(w0)/1.414).
Coef prateleiraGrave(double f, double fs, double ganhoDb);
Coef sino(double f, double fs, double q, double ganhoDb);
Coef prateleiraAguda(double f, double fs, double ganhoDb);

class Biquad {
public:
    void definir(const Coef& c) noexcept { definir(c, c); }
    // Different coefficients per lane: two mono filters of one signal in one pass.
    void definir(const Coef& esq, const Coef& dir) noexcept {
        b0_ = par(esq.b0, dir.b0);
        b1_ = par(esq.b1, dir.b1);
        b2_ = par(esq.b2, dir.b2);
        a1_ = par(esq.a1, dir.a1);
        a2_ = par(esq.a2, dir.a2);
    }
    Coef coef(int lado) const noexcept { return {b0_[lado], b1_[lado], b2_[lado], a1_[lado], a2_[lado]}; }

    void zerar() noexcept { s1_ = s2_ = par(0.0); }
    void limparMinusculos() noexcept {
        zerarMinusculos(s1_, MINUSCULO);
        zerarMinusculos(s2_, MINUSCULO);
    }

    Par processar(Par x) noexcept {
        const Par y = b0_ * x + s1_;
        s1_ = s2_ + b1_ * x - a1_ * y;
        s2_ = b2_ * x - a2_ * y;
        return y;
    }

private:
    Par b0_ = par(1.0), b1_ = par(0.0), b2_ = par(0.0), a1_ = par(0.0), a2_ = par(0.0);
    Par s1_ = par(0.0), s2_ = par(0.0);
};

// Fourth-order Linkwitz-Riley filter: two identical Butterworth sections in cascade.
class LR4 {
public:
    void definir(const Coef& c) noexcept { definir(c, c); }
    void definir(const Coef& esq, const Coef& dir) noexcept {
        a_.definir(esq, dir);
        b_.definir(esq, dir);
    }
    void zerar() noexcept {
        a_.zerar();
        b_.zerar();
    }
    void limparMinusculos() noexcept {
        a_.limparMinusculos();
        b_.limparMinusculos();
    }
    Par processar(Par x) noexcept { return b_.processar(a_.processar(x)); }

private:
    Biquad a_, b_;
};

}  // namespace master
