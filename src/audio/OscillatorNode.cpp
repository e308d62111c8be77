#include "audio/OscillatorNode.h"
#include "audio/vetorial.h"

#include <bit>
#include <cmath>
#include <cstddef>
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
typedef unsigned long long U2 __attribute__((vector_size(16)));

// Fractions of four phases as floats, from the phases' fraction bits shifted to the top of each lane
// (g = x << s, see lerQuatro): their top 31 bits as an integer, times 2^-31. From 2^-7 up that is
// the fraction rounded to float but for its bits below 2^-31; under it, at most 2^-31 off.
R9_EMBUTIR F4 fracoes(U2 g01, U2 g23) noexcept {
#if defined(__x86_64__)
    const __m128 altos = _mm_shuffle_ps(_mm_castsi128_ps(reinterpret_cast<__m128i>(g01)),
                                        _mm_castsi128_ps(reinterpret_cast<__m128i>(g23)), _MM_SHUFFLE(3, 1, 3, 1));
    const __m128i u = _mm_srli_epi32(_mm_castps_si128(altos), 1);
    return _mm_mul_ps(_mm_cvtepi32_ps(u), _mm_set1_ps(0x1p-31f));
#else
    const U2 a = g01 >> 33, b = g23 >> 33;
    return F4{static_cast<float>(static_cast<int>(a[0])), static_cast<float>(static_cast<int>(a[1])),
              static_cast<float>(static_cast<int>(b[0])), static_cast<float>(static_cast<int>(b[1]))} *
           0x1p-31f;
#endif
}

// Points k .. k + 1 of a table at four frames: {t[k0], t[k1], t[k2], t[k3]} and the same at k + 1.
// On x86-64 each frame's two points come in one 8-byte load, and two unpacks and two moves sort
// them, which takes half the loads and fewer shuffles than sixteen inserts.
R9_EMBUTIR void pares(const float* t, std::size_t k0, std::size_t k1, std::size_t k2, std::size_t k3, F4& v0,
                      F4& v1) noexcept {
#if defined(__x86_64__)
    const __m128 p0 = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(t + k0)));
    const __m128 p1 = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(t + k1)));
    const __m128 p2 = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(t + k2)));
    const __m128 p3 = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(t + k3)));
    const __m128 q01 = _mm_unpacklo_ps(p0, p1), q23 = _mm_unpacklo_ps(p2, p3);
    v0 = _mm_movelh_ps(q01, q23);
    v1 = _mm_movehl_ps(q23, q01);
#else
    v0 = F4{t[k0], t[k1], t[k2], t[k3]};
    v1 = F4{t[k0 + 1], t[k1 + 1], t[k2 + 1], t[k3 + 1]};
#endif
}

// Frames [b, b + 4k) four at a time: both tables read with linear interpolation and blended by
// `mistura`. Leaves `fase` at the first frame not written and returns that frame. Needs N = 2^s,
// 0 <= inc and 4 inc < N.
// The phase runs in 64-bit fixed point, the table point in the top s bits and the fraction in the
// rest, so it wraps at N by itself and each group of four frames waits on the one before for one
// integer add, not for a double add, a compare and a pick. Each lane steps 4 inc. The increment (a
// float) and the phases of the walk fit the format exactly down to 2^(s-64) of a point; the double
// walk rounds once, about 2^-43 of a point, when it first passes 1024. The points come from the
// phases in general registers (an add and a shift each); the vectors hold only the fractions.
// Measured and left out on a first-generation Zen: reading the next group's points before this
// group's sums (3 % slower for one voice, 9 % for sixteen) and eight frames a step (no gain).
// Tables interleaved per point ({alta[k], alta[k + 1], baixa[k], baixa[k + 1]}: one 16-byte load
// per frame and a 4x4 transpose) were measured on a first-generation Zen: 3 % faster for one
// voice, 3 % slower for sixteen (BM_OsciladoresVarios), for four times the table memory.
// kDuas false: alta alone (a sine's one table, or a blend of 0), which gives what the blend would.
template <bool kDuas>
R9_EMBUTIR int lerQuatroCorpo(const float* alta, const float* baixa, float mistura, double& fase, double inc, int s,
                              float* y, int b, int e) noexcept {
    const double escala = static_cast<double>(1ull << (63 - s)) * 2.0;
    double xf = fase * escala;
    if (!(xf >= 0.0 && xf < 0x1p64)) xf = xf >= 0x1p64 && xf < 0x1p65 ? xf - 0x1p64 : 0.0;  // N is point 0
    const auto dx = static_cast<unsigned long long>(inc * escala);
    unsigned long long x0 = static_cast<unsigned long long>(xf), x1 = x0 + dx, x2 = x1 + dx, x3 = x2 + dx;
    const unsigned long long dx4 = 4 * dx;
    U2 g01 = {x0 << s, x1 << s}, g23 = {x2 << s, x3 << s};
    const U2 passo = {dx4 << s, dx4 << s};
    const int r = 64 - s;
    const F4 m = {mistura, mistura, mistura, mistura};
    int i = b;
    for (; i + 4 <= e; i += 4) {
        const F4 t = fracoes(g01, g23);
        const std::size_t k0 = x0 >> r, k1 = x1 >> r, k2 = x2 >> r, k3 = x3 >> r;
        F4 a0, a1, b0, b1;
        pares(alta, k0, k1, k2, k3, a0, a1);
        if constexpr (kDuas) pares(baixa, k0, k1, k2, k3, b0, b1);
        const F4 sa = a0 + t * (a1 - a0);
        if constexpr (kDuas) {
            const F4 sb = b0 + t * (b1 - b0);
            const F4 v = sa + m * (sb - sa);
            __builtin_memcpy(y + i, &v, sizeof v);
        } else {
            __builtin_memcpy(y + i, &sa, sizeof sa);
        }
        g01 += passo;
        g23 += passo;
        x0 += dx4;
        x1 += dx4;
        x2 += dx4;
        x3 += dx4;
    }
    fase = static_cast<double>(x0) * (static_cast<double>(1u << s) * 0x1p-64);
    if (fase >= static_cast<double>(1u << s)) fase = 0;  // a point just short of N may round up to it
    return i;
}

// Both tables, or alta alone where baixa is the same table or the blend is 0.
R9_VETORIAL int lerQuatro(const float* alta, const float* baixa, float mistura, double& fase, double inc, int s,
                          float* y, int b, int e) noexcept {
    if (mistura == 0.0f || alta == baixa) return lerQuatroCorpo<false>(alta, alta, 0.0f, fase, inc, s, y, b, e);
    return lerQuatroCorpo<true>(alta, baixa, mistura, fase, inc, s, y, b, e);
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
        if (inc >= 0 && 4 * inc < N && (N & (N - 1)) == 0) {
            const int bits = std::countr_zero(static_cast<unsigned>(N));
            i = lerQuatro(alta, baixa, mistura, fase, inc, bits, y, b, e);
        }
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
