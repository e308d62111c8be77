#include "audio/GainNode.h"

#include "audio/BaseAudioContext.h"

namespace audio {

GainNode::GainNode(BaseAudioContext& ctx, const GainOptions& o)
    : AudioNode(ctx, "gain", 1, 1, 2, ChannelCountMode::max, ChannelInterpretation::speakers),
      gain_(*this, "gain", 1.0f, -kMaxFloat, kMaxFloat) {
    silenciaSemEntrada_ = true;
    leEntradaDireta_ = true;
    registerParam(gain_);
    init(o);
}

void GainNode::init(const GainOptions& o) {
    resetChannels(2, ChannelCountMode::max, ChannelInterpretation::speakers, o);
    gain_.reset(o.gain);
    gain_.setAutomationRate(AutomationRate::aRate);
}

void GainNode::process(const RenderQuantum& q) noexcept {
    const AudioBus& entrada = entradas_[0].leitura();
    AudioNodeOutput& out = saidas_[0];
    const int nc = entrada.channels();
    setOutputChannels(out, nc);
    if (entrada.silent()) {
        // The timeline still advances: computing keeps `value` current for readers.
        if (!gain_.hasInputs()) {
            out.bus.zero();
            return;
        }
    }
    const float* g = gain_.computeValues(q.frame, kRenderQuantum);
    if (entrada.silent()) {
        out.bus.zero();
        return;
    }
    if (gain_.lastWasConstant()) {
        const float k = gain_.value();  // g[0], without touching the values' cache line
        if (k == 0.0f) {
            // A closed gain (a send at zero, a finished envelope) outputs silence, marked as such
            // so what it feeds can rest.
            out.bus.zero();
            return;
        }
        out.bus.setSilent(false);
        for (int c = 0; c < nc; ++c) {
            const float* x = entrada.channel(c);
            float* y = out.bus.channel(c);
            for (int i = 0; i < kRenderQuantum; ++i) y[i] = x[i] * k;
        }
    } else {
        out.bus.setSilent(false);
        for (int c = 0; c < nc; ++c) {
            const float* x = entrada.channel(c);
            float* y = out.bus.channel(c);
            for (int i = 0; i < kRenderQuantum; ++i) y[i] = x[i] * g[i];
        }
    }
}

GainNode* BaseAudioContext::createGain(const GainOptions& o) { return criar<GainNode>(o); }

}  // namespace audio
