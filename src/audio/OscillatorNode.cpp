#include "audio/OscillatorNode.h"

#include <cmath>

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
}

void OscillatorNode::setType(OscillatorType t) {
    if (t == OscillatorType::custom) throw InvalidStateError("oscillator: use setPeriodicWave para custom");
    tipo_ = t;
    onda_ = ctx_.builtInWave(forma(t));
}

void OscillatorNode::setPeriodicWave(PeriodicWavePtr w) {
    if (!w) throw TypeError("oscillator: periodicWave nula");
    tipo_ = OscillatorType::custom;
    onda_ = std::move(w);
}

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
    const float fatorFixo = dConst && d[0] != 0.0f ? std::exp2(d[0] / 1200.0f) : 1.0f;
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
        w.tablesFor(fr, baixa, alta, mistura);
        // The increment is a float product (table size / rate in float), as in browsers.
        const double inc = static_cast<double>(fr * escalaTaxaF);
        for (int i = b; i < e; ++i) {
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
