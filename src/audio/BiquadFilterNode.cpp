#include "audio/BiquadFilterNode.h"

#include <cmath>
#include <complex>
#include <cstring>
#include <limits>

#include "audio/BaseAudioContext.h"

namespace audio {

// Coefficients of the W3C "BiquadFilterNode" section (the Audio EQ Cookbook with Q in dB for
// lowpass/highpass and shelf slope 1). termos<T> gives one frame's terms before the division by a0;
// the per-quantum and the per-frame paths both use it.
namespace {

struct Termos {
    double b0, b1, b2, a0, a1, a2;
};

// What a frame's terms need besides cos and sin of w0, taken where Q or gain change: alpha =
// sin w0 * alfaPorSeno; A = 10^(gain/40) with 1/A (peaking) and 2 sqrt(A) (shelves). Products
// instead of divisions, so a frame costs no division but the one by a0.
struct Fatores {
    double alfaPorSeno, A, invA, raiz2A;
};

// qDb = 10^(Q/20) (lowpass/highpass), A as above.
inline Fatores fatores(BiquadFilterType type, double Q, double qDb, double A) noexcept {
    double alfaPorSeno = 0.5 / Q;
    if (type == BiquadFilterType::lowpass || type == BiquadFilterType::highpass) alfaPorSeno = 0.5 / qDb;
    // Shelf slope 1: alpha = sin w0 / 2 * sqrt(2).
    if (type == BiquadFilterType::lowshelf || type == BiquadFilterType::highshelf) alfaPorSeno = std::sqrt(2.0) / 2;
    return {alfaPorSeno, A, 1 / A, 2 * std::sqrt(A)};
}

// cw, sw: cos and sin of w0 = 2 pi f / fs.
template <BiquadFilterType T>
R9_EMBUTIR Termos termos(double cw, double sw, const Fatores& p) noexcept {
    const double alpha = sw * p.alfaPorSeno;
    const double A = p.A;
    if constexpr (T == BiquadFilterType::lowpass) {
        return {(1 - cw) / 2, 1 - cw, (1 - cw) / 2, 1 + alpha, -2 * cw, 1 - alpha};
    } else if constexpr (T == BiquadFilterType::highpass) {
        return {(1 + cw) / 2, -(1 + cw), (1 + cw) / 2, 1 + alpha, -2 * cw, 1 - alpha};
    } else if constexpr (T == BiquadFilterType::bandpass) {
        return {alpha, 0, -alpha, 1 + alpha, -2 * cw, 1 - alpha};
    } else if constexpr (T == BiquadFilterType::notch) {
        return {1, -2 * cw, 1, 1 + alpha, -2 * cw, 1 - alpha};
    } else if constexpr (T == BiquadFilterType::allpass) {
        return {1 - alpha, -2 * cw, 1 + alpha, 1 + alpha, -2 * cw, 1 - alpha};
    } else if constexpr (T == BiquadFilterType::peaking) {
        return {1 + alpha * A, -2 * cw, 1 - alpha * A, 1 + alpha * p.invA, -2 * cw, 1 - alpha * p.invA};
    } else if constexpr (T == BiquadFilterType::lowshelf) {
        const double k = p.raiz2A * alpha;
        return {A * ((A + 1) - (A - 1) * cw + k), 2 * A * ((A - 1) - (A + 1) * cw), A * ((A + 1) - (A - 1) * cw - k),
                (A + 1) + (A - 1) * cw + k,       -2 * ((A - 1) + (A + 1) * cw),    (A + 1) + (A - 1) * cw - k};
    } else {
        const double k = p.raiz2A * alpha;
        return {A * ((A + 1) + (A - 1) * cw + k), -2 * A * ((A - 1) + (A + 1) * cw), A * ((A + 1) + (A - 1) * cw - k),
                (A + 1) - (A - 1) * cw + k,       2 * ((A - 1) - (A + 1) * cw),      (A + 1) - (A - 1) * cw - k};
    }
}

// Calls f.template operator()<T>() with the filter type as a constant, so each type's loop is
// compiled apart.
template <class F>
inline void porTipo(BiquadFilterType t, F&& f) {
    switch (t) {
        case BiquadFilterType::lowpass: f.template operator()<BiquadFilterType::lowpass>(); break;
        case BiquadFilterType::highpass: f.template operator()<BiquadFilterType::highpass>(); break;
        case BiquadFilterType::bandpass: f.template operator()<BiquadFilterType::bandpass>(); break;
        case BiquadFilterType::lowshelf: f.template operator()<BiquadFilterType::lowshelf>(); break;
        case BiquadFilterType::highshelf: f.template operator()<BiquadFilterType::highshelf>(); break;
        case BiquadFilterType::peaking: f.template operator()<BiquadFilterType::peaking>(); break;
        case BiquadFilterType::notch: f.template operator()<BiquadFilterType::notch>(); break;
        case BiquadFilterType::allpass: f.template operator()<BiquadFilterType::allpass>(); break;
    }
}

// Normalised by a0. frequency is the computed frequency in Hz; qDb and A are the costly powers,
// computed by the caller once while Q and gain hold still.
BiquadCoefficients coeficientes(BiquadFilterType type, double fs, double frequency, double Q, double qDb,
                                double A) noexcept {
    const double nyq = fs / 2;
    const double f = std::fmin(std::fmax(frequency, 0.0), nyq);
    const double w0 = 2 * kPi * f / fs;
    const double cw = std::cos(w0);
    const double sw = std::sin(w0);
    const Fatores p = fatores(type, Q, qDb, A);
    Termos t{1, 0, 0, 1, 0, 0};
    porTipo(type, [&]<BiquadFilterType T>() { t = termos<T>(cw, sw, p); });
    BiquadCoefficients c;
    if (!(t.a0 != 0) || !std::isfinite(t.a0)) return c;
    c.b0 = t.b0 / t.a0;
    c.b1 = t.b1 / t.a0;
    c.b2 = t.b2 / t.a0;
    c.a1 = t.a1 / t.a0;
    c.a2 = t.a2 / t.a0;
    return c;
}

// sin and cos of x in [0, pi] to double precision, in a form the compiler vectorises across
// frames: series for the half angle h = x/2 - pi/4 (|h| <= pi/4, first omitted terms below
// 5e-17), then the double-angle formulas: sin x = cos 2h' = 1 - 2 sin^2 h, cos x = -2 sin h cos h
// (x = 2h + pi/2).
R9_EMBUTIR void senoCosseno(double x, double& s, double& c) noexcept {
    const double h = x / 2 - kPi / 4;
    const double z = h * h;
    const double sh = h * (1 + z * (-1.0 / 6 + z * (1.0 / 120 + z * (-1.0 / 5040 + z * (1.0 / 362880 +
                      z * (-1.0 / 39916800 + z * (1.0 / 6227020800 + z * (-1.0 / 1307674368000))))))));
    const double ch = 1 + z * (-1.0 / 2 + z * (1.0 / 24 + z * (-1.0 / 720 + z * (1.0 / 40320 +
                      z * (-1.0 / 3628800 + z * (1.0 / 479001600 + z * (-1.0 / 87178291200 +
                      z * (1.0 / 20922789888000))))))));
    s = 1 - 2 * sh * sh;
    c = -2 * sh * ch;
}

// The same factors for every frame of the quantum, or each frame its own (arrays).
struct FatoresFixos {
    Fatores p;
    R9_EMBUTIR Fatores operator()(int) const noexcept { return p; }
};
struct FatoresPorQuadro {
    const double *alfa, *a, *invA, *raiz;
    R9_EMBUTIR Fatores operator()(int i) const noexcept { return {alfa[i], a[i], invA[i], raiz[i]}; }
};

// Whether a frame's a0 gives usable coefficients (neither zero nor infinite nor NaN).
R9_EMBUTIR bool a0Valido(double a0) noexcept {
    return (a0 != 0) & (std::fabs(a0) <= std::numeric_limits<double>::max());
}

// One quantum's normalised coefficients, frame by frame, into arrays. The main loop has no
// branch and no select, so it vectorises (with the default trapping maths GCC would not
// if-convert a select over these products); the rare degenerate frames are noted on the way and
// set to pass the signal through afterwards, as coeficientes() does.
template <BiquadFilterType T, class F>
R9_EMBUTIR void coeficientesDoQuantum(const double* cw, const double* sw, F fat, double* b0, double* b1,
                                      double* b2, double* a1, double* a2) noexcept {
    long long degenerados = 0;
    for (int i = 0; i < kRenderQuantum; ++i) {
        const Termos t = termos<T>(cw[i], sw[i], fat(i));
        degenerados |= static_cast<long long>(!a0Valido(t.a0));
        const double inv = 1 / t.a0;
        b0[i] = t.b0 * inv;
        b1[i] = t.b1 * inv;
        b2[i] = t.b2 * inv;
        a1[i] = t.a1 * inv;
        a2[i] = t.a2 * inv;
    }
    if (degenerados == 0) return;
    for (int i = 0; i < kRenderQuantum; ++i) {
        if (a0Valido(termos<T>(cw[i], sw[i], fat(i)).a0)) continue;
        b0[i] = 1;
        b1[i] = b2[i] = a1[i] = a2[i] = 0;
    }
}

// A switch of its own rather than porTipo: a lambda would be compiled apart, for the plain
// instruction set, whatever the caller was built for.
template <class F>
R9_EMBUTIR void coeficientesPorTipo(BiquadFilterType t, const double* cw, const double* sw, F fat, double* b0,
                                    double* b1, double* b2, double* a1, double* a2) noexcept {
    using B = BiquadFilterType;
    switch (t) {
        case B::lowpass: coeficientesDoQuantum<B::lowpass>(cw, sw, fat, b0, b1, b2, a1, a2); break;
        case B::highpass: coeficientesDoQuantum<B::highpass>(cw, sw, fat, b0, b1, b2, a1, a2); break;
        case B::bandpass: coeficientesDoQuantum<B::bandpass>(cw, sw, fat, b0, b1, b2, a1, a2); break;
        case B::lowshelf: coeficientesDoQuantum<B::lowshelf>(cw, sw, fat, b0, b1, b2, a1, a2); break;
        case B::highshelf: coeficientesDoQuantum<B::highshelf>(cw, sw, fat, b0, b1, b2, a1, a2); break;
        case B::peaking: coeficientesDoQuantum<B::peaking>(cw, sw, fat, b0, b1, b2, a1, a2); break;
        case B::notch: coeficientesDoQuantum<B::notch>(cw, sw, fat, b0, b1, b2, a1, a2); break;
        case B::allpass: coeficientesDoQuantum<B::allpass>(cw, sw, fat, b0, b1, b2, a1, a2); break;
    }
}

}  // namespace

// Per-frame coefficients of a quantum whose params move, as arrays (b0, b1, b2, a1, a2 apart) so
// the formulas vectorise: the same termos<T> as coeficientes(), with the powers of Q, gain and
// detune taken only where they change.
void BiquadFilterNode::coeficientesPorQuadro(double fs, const float* fr, const float* dt, const float* qq,
                                             const float* gg) noexcept {
    constexpr int N = kRenderQuantum;
    double w[N], cw[N], sw[N];
    const double nyq = fs / 2;
    const double radPorHz = 2 * kPi / fs;
    if (detune_.lastWasConstant()) {
        if (!(dt[0] == chaveDetune_)) {
            chaveDetune_ = dt[0];
            fatorDetune_ = std::exp2(static_cast<double>(dt[0]) / 1200.0);
        }
        const double fator = fatorDetune_;
        for (int i = 0; i < N; ++i) w[i] = static_cast<double>(fr[i]) * fator;
    } else {
        float ultimo = dt[0];
        double fator = std::exp2(static_cast<double>(ultimo) / 1200.0);
        for (int i = 0; i < N; ++i) {
            if (dt[i] != ultimo) {
                ultimo = dt[i];
                fator = std::exp2(static_cast<double>(ultimo) / 1200.0);
            }
            w[i] = static_cast<double>(fr[i]) * fator;
        }
    }
    // Clamped into [0, nyq] (a NaN becomes 0) with plain comparisons, which vectorise.
    for (int i = 0; i < N; ++i) {
        const double f = w[i] > 0.0 ? w[i] : 0.0;
        w[i] = (f < nyq ? f : nyq) * radPorHz;
    }
    for (int i = 0; i < N; ++i) senoCosseno(w[i], sw[i], cw[i]);
    double* b0 = cb0_;
    double* b1 = cb1_;
    double* b2 = cb2_;
    double* a1 = ca1_;
    double* a2 = ca2_;
    if (q_.lastWasConstant() && ganho_.lastWasConstant()) {
        if (!(qq[0] == chaveQ_)) {
            chaveQ_ = qq[0];
            qDb_ = std::pow(10.0, static_cast<double>(qq[0]) / 20.0);
        }
        if (!(gg[0] == chaveGanho_)) {
            chaveGanho_ = gg[0];
            ganhoA_ = std::pow(10.0, static_cast<double>(gg[0]) / 40.0);
        }
        const FatoresFixos fat{fatores(tipo_, qq[0], qDb_, ganhoA_)};
        coeficientesPorTipo(tipo_, cw, sw, fat, b0, b1, b2, a1, a2);
    } else {
        double alfa[N], av[N], invA[N], raiz[N];
        float ultQ = qq[0], ultG = gg[0];
        double dQ = std::pow(10.0, static_cast<double>(ultQ) / 20.0);
        double A = std::pow(10.0, static_cast<double>(ultG) / 40.0);
        Fatores p = fatores(tipo_, ultQ, dQ, A);
        for (int i = 0; i < N; ++i) {
            if (!(qq[i] == ultQ) || !(gg[i] == ultG)) {
                if (!(qq[i] == ultQ)) {
                    ultQ = qq[i];
                    dQ = std::pow(10.0, static_cast<double>(ultQ) / 20.0);
                }
                if (!(gg[i] == ultG)) {
                    ultG = gg[i];
                    A = std::pow(10.0, static_cast<double>(ultG) / 40.0);
                }
                p = fatores(tipo_, ultQ, dQ, A);
            }
            alfa[i] = p.alfaPorSeno;
            av[i] = p.A;
            invA[i] = p.invA;
            raiz[i] = p.raiz2A;
        }
        const FatoresPorQuadro fat{alfa, av, invA, raiz};
        coeficientesPorTipo(tipo_, cw, sw, fat, b0, b1, b2, a1, a2);
    }
}

BiquadCoefficients biquadCoefficients(BiquadFilterType type, double fs, double frequency, double Q,
                                      double gainDb) noexcept {
    return coeficientes(type, fs, frequency, Q, std::pow(10.0, Q / 20.0), std::pow(10.0, gainDb / 40.0));
}

BiquadFilterNode::BiquadFilterNode(BaseAudioContext& ctx, const BiquadFilterOptions& o)
    : AudioNode(ctx, "biquad", 1, 1, 2, ChannelCountMode::max, ChannelInterpretation::speakers),
      frequencia_(*this, "frequency", 350.0f, 0.0f, ctx.sampleRate() / 2),
      detune_(*this, "detune", 0.0f, -1200.0f * std::log2(kMaxFloat), 1200.0f * std::log2(kMaxFloat)),
      q_(*this, "Q", 1.0f, -kMaxFloat, kMaxFloat),
      ganho_(*this, "gain", 0.0f, -kMaxFloat, 40.0f * std::log10(kMaxFloat)),
      tipo_(o.type) {
    leEntradaDireta_ = true;
    registerParam(frequencia_);
    registerParam(detune_);
    registerParam(q_);
    registerParam(ganho_);
    estado_.reserve(2);
    init(o);
}

void BiquadFilterNode::init(const BiquadFilterOptions& o) {
    resetChannels(2, ChannelCountMode::max, ChannelInterpretation::speakers, o);
    tipo_ = o.type;
    frequencia_.reset(o.frequency);
    detune_.reset(o.detune);
    q_.reset(o.Q);
    ganho_.reset(o.gain);
    for (AudioParam* p : params_) p->setAutomationRate(AutomationRate::aRate);
    resetNode();
}

void BiquadFilterNode::resetNode() noexcept {
    for (Estado& e : estado_) e = Estado{};
    ultimos_[0] = std::nanf("");
}

bool BiquadFilterNode::repousa() const noexcept {
    for (const Estado& e : estado_)
        if (std::fabs(e.y1) > 1e-12 || std::fabs(e.y2) > 1e-12 || e.x1 != 0 || e.x2 != 0) return false;
    return true;
}

void BiquadFilterNode::getFrequencyResponse(const float* hz, float* mag, float* fase, std::size_t n) const {
    const double fs = ctx_.sampleRate();
    const double f = frequencia_.value() * std::exp2(detune_.value() / 1200.0);
    const BiquadCoefficients c = biquadCoefficients(tipo_, fs, f, q_.value(), ganho_.value());
    for (std::size_t i = 0; i < n; ++i) {
        if (!(hz[i] >= 0 && hz[i] <= fs / 2)) {
            mag[i] = fase[i] = std::nanf("");
            continue;
        }
        const double w = 2 * kPi * hz[i] / fs;
        const std::complex<double> z1 = std::polar(1.0, -w), z2 = std::polar(1.0, -2 * w);
        const std::complex<double> h = (c.b0 + c.b1 * z1 + c.b2 * z2) / (1.0 + c.a1 * z1 + c.a2 * z2);
        mag[i] = static_cast<float>(std::abs(h));
        fase[i] = static_cast<float>(std::arg(h));
    }
}

namespace {

// Flush denormals so a decaying tail does not slow the filter down.
inline void limpar(double& y1, double& y2) noexcept {
    if (std::fabs(y1) < 1e-30) y1 = 0;
    if (std::fabs(y2) < 1e-30) y2 = 0;
}

#if defined(__GNUC__) || defined(__clang__)
#define R9_BIQUAD_BLOCOS 1
typedef double Par __attribute__((vector_size(16)));

// One channel with the same coefficients for every frame, four frames at a time. With u = y[n-1]
// and v = y[n-2] before a block, its outputs are y[n+j] = r[j] + g[j] u + h[j] v: r is the
// block's response to its own input from rest, g and h the responses to the two outputs before
// it. r comes from the input alone, so it is worked out while the previous block finishes; the
// frame-by-frame recursion waits on a multiply and a subtraction every frame, this one on a
// multiply and two additions every four. The step from (u, v) to the block's last two outputs is
// the product of the four frames' own steps, so rounding errors fade as the filter's state does.
// (Substituting y[n-1] into y[n] to wait on y[n-2] alone would not: the recursion left behind
// gains a pole at a1, outside the unit circle for most cutoffs below a quarter of the rate, and
// its rounding errors grow by |a1| per frame.) Frames go in pairs across the two lanes of a
// vector. All in one loop: a separate pass over the inputs would run before the serial part
// instead of beside it.
void recursaoFixa(const float* x, float* y, double& ex1, double& ex2, double& ey1, double& ey2,
                  const BiquadCoefficients& c) noexcept {
    static_assert(kRenderQuantum % 4 == 0);
    // Impulse response i1..i3 of 1 / (1 + a1 z^-1 + a2 z^-2), and g, h of a block.
    const double i1 = -c.a1;
    const double i2 = -c.a1 * i1 - c.a2;
    const double i3 = -c.a1 * i2 - c.a2 * i1;
    double g[4], h[4];
    double g1 = 1, g2 = 0, h1 = 0, h2 = 1;
    for (int j = 0; j < 4; ++j) {
        g[j] = -c.a1 * g1 - c.a2 * g2;
        h[j] = -c.a1 * h1 - c.a2 * h2;
        g2 = g1;
        g1 = g[j];
        h2 = h1;
        h1 = h[j];
    }
    const Par G01 = {g[0], g[1]}, G23 = {g[2], g[3]}, H01 = {h[0], h[1]}, H23 = {h[2], h[3]};
    const Par I1 = {i1, i1}, I2 = {i2, i2};
    const Par B0 = {c.b0, c.b0}, B1 = {c.b1, c.b1}, B2 = {c.b2, c.b2};
    double x1 = ex1, x2 = ex2;
    Par U = {ey1, ey1}, V = {ey2, ey2};
    for (int n = 0; n < kRenderQuantum; n += 4) {
        const double x0 = x[n], xa = x[n + 1], xb = x[n + 2], xc = x[n + 3];
        // p = b0 x[n] + b1 x[n-1] + b2 x[n-2], the part of each output that needs no earlier one.
        const Par P01 = B0 * Par{x0, xa} + B1 * Par{x1, x0} + B2 * Par{x2, x1};
        const Par P23 = B0 * Par{xb, xc} + B1 * Par{xa, xb} + B2 * Par{x0, xa};
        x2 = xb;
        x1 = xc;
        // r0 = p0, r1 = p1 + i1 p0, r2 = p2 + i1 p1 + i2 p0, r3 = p3 + i1 p2 + i2 p1 + i3 p0.
        const Par R01 = P01 + Par{0, i1 * P01[0]};
        const Par R23 = P23 + I1 * Par{P01[1], P23[0]} + I2 * P01 + Par{0, i3 * P01[0]};
        const Par Y01 = R01 + (G01 * U + H01 * V);
        const Par Y23 = R23 + (G23 * U + H23 * V);
        y[n] = static_cast<float>(Y01[0]);
        y[n + 1] = static_cast<float>(Y01[1]);
        y[n + 2] = static_cast<float>(Y23[0]);
        y[n + 3] = static_cast<float>(Y23[1]);
        U = Par{Y23[1], Y23[1]};
        V = Par{Y23[0], Y23[0]};
    }
    ex1 = x1;
    ex2 = x2;
    ey1 = U[0];
    ey2 = V[0];
}

// One channel whose coefficients change every frame (arrays), two frames at a time: y[n] the
// plain way, y[n+1] from the same two outputs before the pair, by the product of the two frame
// steps: y[n+1] = (p[n+1] - a1' p[n]) + (a1' a1 - a2') u + a1' a2 v, where the primed
// coefficients are frame n+1's. The chain waits on a multiply and two additions per pair instead
// of per frame; four frames at a time cost more work per frame than they save in waiting here.
void recursaoMovel(const float* x, float* y, double& ex1, double& ex2, double& ey1, double& ey2, const double* b0,
                   const double* b1, const double* b2, const double* a1, const double* a2) noexcept {
    static_assert(kRenderQuantum % 2 == 0);
    double x1 = ex1, x2 = ex2, u = ey1, v = ey2;
    for (int n = 0; n < kRenderQuantum; n += 2) {
        const double x0 = x[n], xp = x[n + 1];
        Par B0, B1, B2;
        std::memcpy(&B0, b0 + n, sizeof B0);
        std::memcpy(&B1, b1 + n, sizeof B1);
        std::memcpy(&B2, b2 + n, sizeof B2);
        const Par P = B0 * Par{x0, xp} + B1 * Par{x1, x0} + B2 * Par{x2, x1};
        x2 = x0;
        x1 = xp;
        const double a10 = a1[n], a20 = a2[n], a11 = a1[n + 1], a21 = a2[n + 1];
        const double y0 = (P[0] - a20 * v) - a10 * u;
        const double y1 = ((P[1] - a11 * P[0]) + (a11 * a20) * v) + (a11 * a10 - a21) * u;
        y[n] = static_cast<float>(y0);
        y[n + 1] = static_cast<float>(y1);
        u = y1;
        v = y0;
    }
    ex1 = x1;
    ex2 = x2;
    ey1 = u;
    ey2 = v;
}

typedef float ParF __attribute__((vector_size(8)));

// Two channels with the same coefficients, one per lane, two frames at a time: y[n] from the two
// outputs before it as in the frame recursion, y[n+1] from the same two through the products of
// two frame steps (g = a1^2 - a2, h = a1 a2) and its input's share r = p[n+1] - a1 p[n]. The chain
// from pair to pair is a multiply and two additions every two frames.
void recursaoFixaPar(const float* xa, const float* xb, float* ya, float* yb, double* ea, double* eb,
                     const BiquadCoefficients& c) noexcept {
    auto dois = [](double v) { return Par{v, v}; };
    const Par B0 = dois(c.b0), B1 = dois(c.b1), B2 = dois(c.b2), A1 = dois(c.a1), A2 = dois(c.a2);
    const Par G1 = dois(c.a1 * c.a1 - c.a2), H1 = dois(c.a1 * c.a2);
    Par X1 = {ea[0], eb[0]}, X2 = {ea[1], eb[1]}, U = {ea[2], eb[2]}, V = {ea[3], eb[3]};
    for (int n = 0; n < kRenderQuantum; n += 2) {
        ParF fa, fb;
        std::memcpy(&fa, xa + n, sizeof fa);
        std::memcpy(&fb, xb + n, sizeof fb);
        const Par da = __builtin_convertvector(fa, Par), db = __builtin_convertvector(fb, Par);
        const Par X0 = {da[0], db[0]}, Xp = {da[1], db[1]};
        const Par P0 = B0 * X0 + B1 * X1 + B2 * X2;
        const Par P1 = B0 * Xp + B1 * X0 + B2 * X1;
        X2 = X0;
        X1 = Xp;
        const Par Y0 = P0 - (A1 * U + A2 * V);
        const Par Y1 = (P1 - A1 * P0) + (G1 * U + H1 * V);
        const ParF sa = __builtin_convertvector((Par{Y0[0], Y1[0]}), ParF);
        const ParF sb = __builtin_convertvector((Par{Y0[1], Y1[1]}), ParF);
        std::memcpy(ya + n, &sa, sizeof sa);
        std::memcpy(yb + n, &sb, sizeof sb);
        U = Y1;
        V = Y0;
    }
    ea[0] = X1[0];
    ea[1] = X2[0];
    ea[2] = U[0];
    ea[3] = V[0];
    eb[0] = X1[1];
    eb[1] = X2[1];
    eb[2] = U[1];
    eb[3] = V[1];
}
#endif

}  // namespace

template <class Coef>
void BiquadFilterNode::filtrarUm(const float* x, float* y, Estado& e, Coef coef) noexcept {
    double x1 = e.x1, x2 = e.x2, y1 = e.y1, y2 = e.y2;
    for (int i = 0; i < kRenderQuantum; ++i) {
        const BiquadCoefficients& c = coef(i);
        const double xn = x[i];
        // The a1 y1 term last: the next frame waits on one product and one subtraction only.
        const double yn = (c.b0 * xn + c.b1 * x1 + c.b2 * x2 - c.a2 * y2) - c.a1 * y1;
        x2 = x1;
        x1 = xn;
        y2 = y1;
        y1 = yn;
        y[i] = static_cast<float>(yn);
    }
    limpar(y1, y2);
    e = Estado{x1, x2, y1, y2};
}

template <class Coef>
void BiquadFilterNode::filtrarPar(const float* xa, const float* xb, float* ya, float* yb, Estado& ea, Estado& eb,
                                  Coef coef) noexcept {
    double a1x = ea.x1, a2x = ea.x2, a1y = ea.y1, a2y = ea.y2;
    double b1x = eb.x1, b2x = eb.x2, b1y = eb.y1, b2y = eb.y2;
    for (int i = 0; i < kRenderQuantum; ++i) {
        const BiquadCoefficients& c = coef(i);
        const double xa0 = xa[i], xb0 = xb[i];
        const double ya0 = (c.b0 * xa0 + c.b1 * a1x + c.b2 * a2x - c.a2 * a2y) - c.a1 * a1y;
        const double yb0 = (c.b0 * xb0 + c.b1 * b1x + c.b2 * b2x - c.a2 * b2y) - c.a1 * b1y;
        a2x = a1x;
        a1x = xa0;
        a2y = a1y;
        a1y = ya0;
        b2x = b1x;
        b1x = xb0;
        b2y = b1y;
        b1y = yb0;
        ya[i] = static_cast<float>(ya0);
        yb[i] = static_cast<float>(yb0);
    }
    limpar(a1y, a2y);
    limpar(b1y, b2y);
    ea = Estado{a1x, a2x, a1y, a2y};
    eb = Estado{b1x, b2x, b1y, b2y};
}

void BiquadFilterNode::process(const RenderQuantum& q) noexcept {
    const AudioBus& entrada = entradas_[0].leitura();
    AudioNodeOutput& out = saidas_[0];
    const int nc = entrada.channels();
    if (estado_.size() < static_cast<std::size_t>(nc)) estado_.resize(static_cast<std::size_t>(nc));
    // Silent input and a settled state: the tail is over.
    if (entrada.silent()) {
        bool parado = true;
        for (int c = 0; c < nc; ++c) {
            const Estado& e = estado_[static_cast<std::size_t>(c)];
            if (std::fabs(e.y1) > 1e-12 || std::fabs(e.y2) > 1e-12 || e.x1 != 0 || e.x2 != 0) parado = false;
        }
        if (parado) {
            setOutputChannels(out, nc);
            out.bus.zero();
            return;
        }
    }
    setOutputChannels(out, nc);
    const float* fr = frequencia_.computeValues(q.frame, kRenderQuantum);
    const float* dt = detune_.computeValues(q.frame, kRenderQuantum);
    const float* qq = q_.computeValues(q.frame, kRenderQuantum);
    const float* gg = ganho_.computeValues(q.frame, kRenderQuantum);
    const bool constante = frequencia_.lastWasConstant() && detune_.lastWasConstant() && q_.lastWasConstant() &&
                           ganho_.lastWasConstant();
    const double fs = q.sampleRate;
    // Coefficients once per quantum while nothing moves, else once per frame for every channel.
    // Steady params: the coefficients of the last quantum serve again while nothing changed.
    if (constante && !(fr[0] == ultimos_[0] && dt[0] == ultimos_[1] && qq[0] == ultimos_[2] && gg[0] == ultimos_[3] &&
                       tipo_ == ultimoTipo_)) {
        const double f = static_cast<double>(fr[0]) * std::exp2(static_cast<double>(dt[0]) / 1200.0);
        c0_ = coeficientes(tipo_, fs, f, qq[0], std::pow(10.0, static_cast<double>(qq[0]) / 20.0),
                           std::pow(10.0, static_cast<double>(gg[0]) / 40.0));
        ultimos_[0] = fr[0];
        ultimos_[1] = dt[0];
        ultimos_[2] = qq[0];
        ultimos_[3] = gg[0];
        ultimoTipo_ = tipo_;
    }
    const BiquadCoefficients c0 = c0_;
    if (!constante) coeficientesPorQuadro(fs, fr, dt, qq, gg);
    // A flat filter (a shelf or peak at 0 dB: numerator equal to denominator) whose state already
    // follows its input passes the input through: the recursion would give it back to within
    // double rounding. The state keeps following the input, so a later change starts cleanly.
    if (constante && c0.b0 == 1 && c0.b1 == c0.a1 && c0.b2 == c0.a2) {
        auto quase = [](double a, double b) { return std::fabs(a - b) <= 1e-10 * std::fabs(b) + 1e-25; };
        bool segue = true;
        for (int ch = 0; ch < nc; ++ch) {
            const Estado& e = estado_[static_cast<std::size_t>(ch)];
            segue = segue && quase(e.y1, e.x1) && quase(e.y2, e.x2);
        }
        if (segue) {
            for (int ch = 0; ch < nc; ++ch) {
                const float* x = entrada.channel(ch);
                std::copy(x, x + kRenderQuantum, out.bus.channel(ch));
                const double u = x[kRenderQuantum - 1], p = x[kRenderQuantum - 2];
                estado_[static_cast<std::size_t>(ch)] = Estado{u, p, u, p};
            }
            out.bus.setSilent(false);
            return;
        }
    }
    int ch = 0;
    // Two channels at once: two independent recursions side by side run almost as fast as one.
    for (; ch + 1 < nc; ch += 2) {
        const float* xa = entrada.channel(ch);
        const float* xb = entrada.channel(ch + 1);
        float* ya = out.bus.channel(ch);
        float* yb = out.bus.channel(ch + 1);
        Estado& ea = estado_[static_cast<std::size_t>(ch)];
        Estado& eb = estado_[static_cast<std::size_t>(ch + 1)];
        if (constante) {
#if R9_BIQUAD_BLOCOS
            double sa[4] = {ea.x1, ea.x2, ea.y1, ea.y2}, sb[4] = {eb.x1, eb.x2, eb.y1, eb.y2};
            recursaoFixaPar(xa, xb, ya, yb, sa, sb, c0);
            limpar(sa[2], sa[3]);
            limpar(sb[2], sb[3]);
            ea = Estado{sa[0], sa[1], sa[2], sa[3]};
            eb = Estado{sb[0], sb[1], sb[2], sb[3]};
#else
            filtrarPar(xa, xb, ya, yb, ea, eb, [&](int) -> const BiquadCoefficients& { return c0; });
#endif
        } else
            filtrarPar(xa, xb, ya, yb, ea, eb, [&](int i) {
                return BiquadCoefficients{cb0_[i], cb1_[i], cb2_[i], ca1_[i], ca2_[i]};
            });
    }
    for (; ch < nc; ++ch) {
        const float* x = entrada.channel(ch);
        float* y = out.bus.channel(ch);
        Estado& e = estado_[static_cast<std::size_t>(ch)];
        if (constante) {
#if R9_BIQUAD_BLOCOS
            recursaoFixa(x, y, e.x1, e.x2, e.y1, e.y2, c0);
            limpar(e.y1, e.y2);
#else
            filtrarUm(x, y, e, [&](int) -> const BiquadCoefficients& { return c0; });
#endif
        } else {
#if R9_BIQUAD_BLOCOS
            recursaoMovel(x, y, e.x1, e.x2, e.y1, e.y2, cb0_, cb1_, cb2_, ca1_, ca2_);
            limpar(e.y1, e.y2);
#else
            filtrarUm(x, y, e, [&](int i) {
                return BiquadCoefficients{cb0_[i], cb1_[i], cb2_[i], ca1_[i], ca2_[i]};
            });
#endif
        }
    }
    out.bus.setSilent(false);
}

BiquadFilterNode* BaseAudioContext::createBiquadFilter(const BiquadFilterOptions& o) {
    return criar<BiquadFilterNode>(o);
}

}  // namespace audio
