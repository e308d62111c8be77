#include "audio/WaveShaperNode.h"

#include <cmath>

#include "audio/BaseAudioContext.h"
#include "audio/Oversampler.h"
#include "audio/errors.h"

namespace audio {

WaveShaperNode::WaveShaperNode(BaseAudioContext& ctx, const WaveShaperOptions& o)
    : AudioNode(ctx, "waveShaper", 1, 1, 2, ChannelCountMode::max, ChannelInterpretation::speakers) {
    init(o);
}

WaveShaperNode::~WaveShaperNode() = default;

void WaveShaperNode::init(const WaveShaperOptions& o) {
    resetChannels(2, ChannelCountMode::max, ChannelInterpretation::speakers, o);
    setCurve(o.curve);
    setOversample(o.oversample);
    resetNode();
}

void WaveShaperNode::setCurve(std::vector<float> curve) {
    if (curve.size() == 1) throw InvalidStateError("waveShaper: a curva precisa de ao menos 2 pontos");
    for (float v : curve)
        if (!std::isfinite(v)) throw TypeError("waveShaper: valor não finito na curva");
    curva_ = std::move(curve);
}

void WaveShaperNode::setOversample(OverSampleType t) {
    sobre_ = t;
    const int f = t == OverSampleType::x2 ? 2 : t == OverSampleType::x4 ? 4 : 1;
    if (f > 1) {
        sobreamostra_.clear();
        for (int c = 0; c < 2; ++c) sobreamostra_.push_back(std::make_unique<Oversampler>(f, kRenderQuantum));
    }
}

void WaveShaperNode::resetNode() noexcept {
    for (auto& s : sobreamostra_) s->reset();
}

int WaveShaperNode::latencyFrames() const noexcept {
    return sobre_ == OverSampleType::x2 ? 128 : sobre_ == OverSampleType::x4 ? 192 : 0;
}

double WaveShaperNode::tailTime() const noexcept {
    return static_cast<double>(latencyFrames() + kRenderQuantum) / ctx_.sampleRate();
}

// "WaveShaperNode" curve mapping: v = (N - 1) / 2 * (x + 1), linear between neighbouring points,
// the end points beyond the ends.
void WaveShaperNode::moldar(float* x, int n) const noexcept {
    const std::size_t N = curva_.size();
    const float* c = curva_.data();
    const double meio = static_cast<double>(N - 1) / 2.0;
    for (int i = 0; i < n; ++i) {
        const double v = meio * (static_cast<double>(x[i]) + 1.0);
        if (!(v > 0)) {
            x[i] = c[0];
        } else if (v >= static_cast<double>(N - 1)) {
            x[i] = c[N - 1];
        } else {
            const double k = std::floor(v);
            const std::size_t ki = static_cast<std::size_t>(k);
            const double f = v - k;
            x[i] = static_cast<float>((1.0 - f) * c[ki] + f * c[ki + 1]);
        }
    }
}

void WaveShaperNode::process(const RenderQuantum& q) noexcept {
    AudioNodeInput& in = entradas_[0];
    AudioNodeOutput& out = saidas_[0];
    const int nc = in.bus.channels();
    setOutputChannels(out, nc);
    const int fator = sobre_ == OverSampleType::x2 ? 2 : sobre_ == OverSampleType::x4 ? 4 : 1;
    // A silent input still flushes the oversampling filters and maps 0 through the curve.
    const bool cauda = fator > 1 && static_cast<double>(q.frame - ultimoSomComEntrada_) <= latencyFrames() + kRenderQuantum;
    if (in.bus.silent() && !cauda) {
        bool zeroMapeiaZero = true;
        if (!curva_.empty()) {
            float z = 0.0f;
            moldar(&z, 1);
            zeroMapeiaZero = z == 0.0f;
        }
        if (zeroMapeiaZero) {
            out.bus.zero();
            return;
        }
    }
    if (sobreamostra_.size() < static_cast<std::size_t>(nc) && fator > 1)
        while (sobreamostra_.size() < static_cast<std::size_t>(nc))
            sobreamostra_.push_back(std::make_unique<Oversampler>(fator, kRenderQuantum));
    for (int ch = 0; ch < nc; ++ch) {
        const float* x = in.bus.channel(ch);
        float* y = out.bus.channel(ch);
        if (curva_.empty()) {
            std::copy(x, x + kRenderQuantum, y);
            continue;
        }
        if (fator == 1) {
            std::copy(x, x + kRenderQuantum, y);
            moldar(y, kRenderQuantum);
        } else {
            Oversampler& s = *sobreamostra_[static_cast<std::size_t>(ch)];
            float* u = s.up(x, kRenderQuantum);
            moldar(u, fator * kRenderQuantum);
            s.down(y, kRenderQuantum);
        }
    }
    out.bus.setSilent(false);
}

bool WaveShaperNode::repousa() const noexcept {
    if (latencyFrames() > 0 &&
        static_cast<double>(ctx_.currentFrame() - ultimoSomComEntrada_) <= latencyFrames() + 2 * kRenderQuantum)
        return false;
    if (curva_.empty()) return true;
    float z = 0.0f;
    moldar(&z, 1);
    return z == 0.0f;
}

WaveShaperNode* BaseAudioContext::createWaveShaper(const WaveShaperOptions& o) { return criar<WaveShaperNode>(o); }

}  // namespace audio
