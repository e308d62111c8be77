#include "audio/OscillatorNode.h"
#include "audio/vetorial.h"

#include <cmath>
#if defined(__x86_64__)
#include <emmintrin.h>
#endif

#include "audio/BaseAudioContext.h"
#include "audio/errors.h"

namespace audio {

OscillatorNode::OscillatorNode(BaseAudioContext& ctx, const OscillatorOptions& o)
    : AudioScheduledSourceNode(ctx, "oscillator", 0, 1, 2, ChannelCountMode::max, ChannelInterpretation::speakers),
      frequencia_(*this, "frequency", 440.0f, -ctx.sampleRate() / 2, ctx.sampleRate() / 2),
      detune_(*this, "detune", 0.0f, -1200.0f * std::log2(kMaxFloat),
              1200.0f * std::log2(kMaxFloat)),
      tipo_(OscillatorType::sine) {
    registerParam(frequencia_);
    registerParam(detune_);
    init(o);
}

namespace {
PeriodicWave::Shape forma(OscillatorType t) {
    switch (t) {
        case OscillatorType::square: return PeriodicWave::Shape::square;
        case OscillatorType::sawtooth: return PeriodicWave::Shape::sawtooth;
        case OscillatorType::triangle: return PeriodicWave::Shape::triangle;
        default: return PeriodicWave::Shape::sine;
    }
}
}  // namespace

void OscillatorNode::init(const OscillatorOptions& o) {
    if (o.type == OscillatorType::custom && !o.periodicWave)
        throw InvalidStateError("oscillator: tipo custom sem periodicWave");
    resetChannels(2, ChannelCountMode::max, ChannelInterpretation::speakers, o);
    resetScheduling();
    frequencia_.reset(o.frequency);
    detune_.reset(o.detune);
    frequencia_.setAutomationRate(AutomationRate::aRate);
    detune_.setAutomationRate(AutomationRate::aRate);
    if (o.periodicWave) {
        tipo_ = OscillatorType::custom;
        onda_ = o.periodicWave;
    } else {
        tipo_ = o.type;
        onda_ = ctx_.builtInWave(forma(o.type));
    }
    fase_ = 0;
    faseIniciada_ = false;
    cacheOnda_ = nullptr;
}

void OscillatorNode::setType(OscillatorType t) {
    if (t == OscillatorType::custom) throw InvalidStateError("oscillator: use setPeriodicWave para custom");
    tipo_ = t;
    onda_ = ctx_.builtInWave(forma(t));
    cacheOnda_ = nullptr;
}

void OscillatorNode::setPeriodicWave(PeriodicWavePtr w) {
    if (!w) throw TypeError("oscillator: periodicWave nula");
    tipo_ = OscillatorType::custom;
    onda_ = std::move(w);
    cacheOnda_ = nullptr;  // the old wave may go, and a new one take its address
}

namespace {

#if defined(__GNUC__) || defined(__clang__)
typedef float F4 __attribute__((vector_size(16)));
typedef double D2 __attribute__((vector_size(16)));

// Table points k = trunc(p) of four phases, and the fractions t = float(p - k) as the frame-by-frame
// walk has them. On x86-64 each pair of phases takes two 128-bit conversions and one 64-bit move to
// the integer side; lane by lane, GCC goes through 256-bit conversions and four extractions, which
// cost this loop more than the table reads do.
R9_EMBUTIR F4 pontos(D2 p01, D2 p23, unsigned& k0, unsigned& k1, unsigned& k2, unsigned& k3) noexcept {
#if defined(__x86_64__)
    const __m128i i01 = _mm_cvttpd_epi32(p01), i23 = _mm_cvttpd_epi32(p23);
    const __m128 t01 = _mm_cvtpd_ps(_mm_sub_pd(p01, _mm_cvtepi32_pd(i01)));
    const __m128 t23 = _mm_cvtpd_ps(_mm_sub_pd(p23, _mm_cvtepi32_pd(i23)));
    const auto q01 = static_cast<unsigned long long>(_mm_cvtsi128_si64(i01));
    const auto q23 = static_cast<unsigned long long>(_mm_cvtsi128_si64(i23));
    k0 = static_cast<unsigned>(q01);
    k1 = static_cast<unsigned>(q01 >> 32);
    k2 = static_cast<unsigned>(q23);
    k3 = static_cast<unsigned>(q23 >> 32);
    return _mm_movelh_ps(t01, t23);
#else
    const int i0 = static_cast<int>(p01[0]), i1 = static_cast<int>(p01[1]);
    const int i2 = static_cast<int>(p23[0]), i3 = static_cast<int>(p23[1]);
    k0 = static_cast<unsigned>(i0);
    k1 = static_cast<unsigned>(i1);
    k2 = static_cast<unsigned>(i2);
    k3 = static_cast<unsigned>(i3);
    return F4{static_cast<float>(p01[0] - i0), static_cast<float>(p01[1] - i1), static_cast<float>(p23[0] - i2),
              static_cast<float>(p23[1] - i3)};
#endif
}

// Frames [b, b + 4k) four at a time, each lane with its own phase stepping by 4 inc (so the frames
// do not wait on each other; the phases agree with the frame-by-frame walk to double rounding):
// both tables read with linear interpolation and blended by `mistura`. Leaves `fase` at the first
// frame not written and returns that frame. Needs 0 <= inc and 4 inc < n.
// The phases wrap by choosing p - n over p, not by subtracting a masked n: the same values, one
// dependent step fewer on the phase chain, which binds this loop more than the table reads do.
// Tables interleaved per point ({alta[k], alta[k + 1], baixa[k], baixa[k + 1]}: one 16-byte load
// per frame and a 4x4 transpose) were measured on a first-generation Zen: 3 % faster for one
// voice, 3 % slower for sixteen (BM_OsciladoresVarios), for four times the table memory.
R9_VETORIAL int lerQuatro(const float* alta, const float* baixa, float mistura, double& fase, double inc, int N,
                          float* y, int b, int e) noexcept {
    const double n = N;
    const D2 nn = {n, n}, passo = {4 * inc, 4 * inc};
    D2 p01 = {fase, fase + inc}, p23 = {fase + 2 * inc, fase + 3 * inc};
    p01 = p01 >= nn ? p01 - nn : p01;
    p23 = p23 >= nn ? p23 - nn : p23;
    const F4 m = {mistura, mistura, mistura, mistura};
    int i = b;
    for (; i + 4 <= e; i += 4) {
        unsigned k0, k1, k2, k3;
        const F4 t = pontos(p01, p23, k0, k1, k2, k3);
        const F4 a0 = {alta[k0], alta[k1], alta[k2], alta[k3]};
        const F4 a1 = {alta[k0 + 1], alta[k1 + 1], alta[k2 + 1], alta[k3 + 1]};
        const F4 b0 = {baixa[k0], baixa[k1], baixa[k2], baixa[k3]};
        const F4 b1 = {baixa[k0 + 1], baixa[k1 + 1], baixa[k2 + 1], baixa[k3 + 1]};
        const F4 sa = a0 + t * (a1 - a0);
        const F4 sb = b0 + t * (b1 - b0);
        const F4 v = sa + m * (sb - sa);
        __builtin_memcpy(y + i, &v, sizeof v);
        p01 += passo;
        p23 += passo;
        p01 = p01 >= nn ? p01 - nn : p01;
        p23 = p23 >= nn ? p23 - nn : p23;
    }
    fase = p01[0];
    return i;
}
#else
int lerQuatro(const float*, const float*, float, double&, double, int, float*, int b, int) noexcept { return b; }
#endif

}  // namespace

void OscillatorNode::process(const RenderQuantum& q) noexcept {
    AudioNodeOutput& out = saidas_[0];
    setOutputChannels(out, 1);
    int b = 0, e = 0;
    if (!playingRange(q, b, e)) {
        out.bus.zero();
        return;
    }
    const float* f = frequencia_.computeValues(q.frame, kRenderQuantum);
    const float* d = detune_.computeValues(q.frame, kRenderQuantum);
    const bool fConst = frequencia_.lastWasConstant();
    const bool dConst = detune_.lastWasConstant();
    const PeriodicWave& w = *onda_;
    const int N = w.tableSize();
    const double escalaTaxa = static_cast<double>(N) / q.sampleRate;
    const float escalaTaxaF = static_cast<float>(N) / q.sampleRate;
    const float nyq = q.sampleRate / 2;
    // A steady detune gives one factor for the quantum.
    if (dConst && !(d[0] == cacheDetune_)) {
        cacheDetune_ = d[0];
        cacheFator_ = d[0] != 0.0f ? std::exp2(d[0] / 1200.0f) : 1.0f;
    }
    const float fatorFixo = dConst ? cacheFator_ : 1.0f;
    auto freqEm = [&](int i) {
        float fr = f[fConst ? 0 : i];
        if (dConst) {
            if (d[0] != 0.0f) fr *= fatorFixo;
        } else if (d[i] != 0.0f) {
            fr *= std::exp2(d[i] / 1200.0f);
        }
        if (!(fr <= nyq && fr >= -nyq)) fr = std::isnan(fr) ? 0.0f : (fr > 0 ? nyq : -nyq);
        return fr;
    };
    float* y = out.bus.channel(0);
    for (int i = 0; i < b; ++i) y[i] = 0.0f;
    for (int i = e; i < kRenderQuantum; ++i) y[i] = 0.0f;
    if (!faseIniciada_) {
        // Sub-sample start: begin with the phase the wave would have at the first frame.
        faseIniciada_ = true;
        const double atraso = static_cast<double>(q.frame + b) - startTime() * q.sampleRate;
        fase_ = atraso * freqEm(b) * escalaTaxa;
        fase_ -= std::floor(fase_ / N) * N;
    }
    const float* baixa = nullptr;
    const float* alta = nullptr;
    float mistura = 0;
    auto amostra = [&](double fase) {
        const int i0 = static_cast<int>(fase);
        const float t = static_cast<float>(fase - i0);
        const float sa = (1.0f - t) * alta[i0] + t * alta[i0 + 1];
        const float sb = (1.0f - t) * baixa[i0] + t * baixa[i0 + 1];
        return (1.0f - mistura) * sa + mistura * sb;
    };
    auto embrulhar = [N](double& fase) {
        if (fase >= N || fase < 0) {
            fase -= std::floor(fase / N) * N;
            if (fase >= N) fase = 0;
        }
    };
    double fase = fase_;
    if (fConst && dConst) {
        // One frequency for the quantum: tables and increment once.
        const float fr = freqEm(b);
        // A held note asks for the same tables quantum after quantum.
        if (!(fr == cacheFreq_ && &w == cacheOnda_)) {
            w.tablesFor(fr, cacheBaixa_, cacheAlta_, cacheMistura_);
            cacheFreq_ = fr;
            cacheOnda_ = &w;
        }
        baixa = cacheBaixa_;
        alta = cacheAlta_;
        mistura = cacheMistura_;
        // The increment is a float product (table size / rate in float), as in browsers.
        const double inc = static_cast<double>(fr * escalaTaxaF);
        int i = b;
        if (inc >= 0 && 4 * inc < N) i = lerQuatro(alta, baixa, mistura, fase, inc, N, y, b, e);
        for (; i < e; ++i) {
            y[i] = amostra(fase);
            fase += inc;
            embrulhar(fase);
        }
    } else {
        for (int i = b; i < e; ++i) {
            const float fr = freqEm(i);
            w.tablesFor(fr, baixa, alta, mistura);
            y[i] = amostra(fase);
            fase += static_cast<double>(fr * escalaTaxaF);
            embrulhar(fase);
        }
    }
    fase_ = fase;
    out.bus.setSilent(false);
}

OscillatorNode* BaseAudioContext::createOscillator(const OscillatorOptions& o) { return criar<OscillatorNode>(o); }

}  // namespace audio
