#include "audio/DelayNode.h"

#include <cmath>
#include <cstring>

#include "audio/BaseAudioContext.h"
#include "audio/errors.h"

namespace audio {

DelayNode::DelayNode(BaseAudioContext& ctx, const DelayOptions& o)
    : AudioNode(ctx, "delay", 1, 1, 2, ChannelCountMode::max, ChannelInterpretation::speakers),
      tempo_(*this, "delayTime", 0.0f, 0.0f, static_cast<float>(o.maxDelayTime)),
      maximo_(o.maxDelayTime) {
    leEntradaDireta_ = true;
    registerParam(tempo_);
    init(o);
}

void DelayNode::init(const DelayOptions& o) {
    if (!std::isfinite(o.maxDelayTime)) throw TypeError("delay: maxDelayTime não finito");
    if (o.maxDelayTime <= 0 || o.maxDelayTime >= 180)
        throw NotSupportedError("delay: maxDelayTime deve estar entre 0 e 180 s");
    resetChannels(2, ChannelCountMode::max, ChannelInterpretation::speakers, o);
    maximo_ = o.maxDelayTime;
    tempo_.reset(o.delayTime, static_cast<float>(maximo_));
    tempo_.setAutomationRate(AutomationRate::aRate);
    // The line holds the longest delay plus one quantum, so a whole quantum can be read back.
    const std::size_t t = static_cast<std::size_t>(std::ceil(maximo_ * ctx_.sampleRate())) + kRenderQuantum + 1;
    if (t != tamanho_ || linha_.size() < 2) {
        tamanho_ = t;
        linha_.assign(2, std::vector<float>(tamanho_, 0.0f));
    }
    resetNode();
}

void DelayNode::resetNode() noexcept {
    for (auto& l : linha_) std::fill(l.begin(), l.end(), 0.0f);
    escrita_ = 0;
}

// "DelayNode" processing: every frame writes the input and reads delayTime * rate frames back with
// linear interpolation. Inside a cycle the context reads this node's output one quantum late.
void DelayNode::process(const RenderQuantum& q) noexcept {
    const AudioBus& entrada = entradas_[0].leitura();
    AudioNodeOutput& out = saidas_[0];
    const int nc = entrada.channels();
    if (linha_.size() < static_cast<std::size_t>(nc)) linha_.resize(static_cast<std::size_t>(nc), std::vector<float>(tamanho_, 0.0f));
    if (entrada.silent() && repousa()) {
        setOutputChannels(out, nc);
        out.bus.zero();
        return;
    }
    setOutputChannels(out, nc);
    const float* d = tempo_.computeValues(q.frame, kRenderQuantum);
    const bool constante = tempo_.lastWasConstant();
    const double tam = static_cast<double>(tamanho_);
    // Where each frame reads, once for every channel.
    std::size_t ler1[kRenderQuantum], ler2[kRenderQuantum];
    float peso[kRenderQuantum];
    std::size_t w = escrita_;
    for (int i = 0; i < kRenderQuantum; ++i) {
        // Delay in frames computed in float, as browsers do: 0.15 s is then exactly 6615 frames.
        const float di = d[constante ? 0 : i];
        const float dp = di > 0.0f ? di : 0.0f;  // a NaN becomes 0, as fmax gives
        const float dt = dp < static_cast<float>(maximo_) ? dp : static_cast<float>(maximo_);
        // Read position in float as well (w + length - delay, wrapped): its rounding shows as a
        // 1e-4 difference in the interpolation weights, which the references carry.
        float posF = static_cast<float>(w) + static_cast<float>(tamanho_) - dt * q.sampleRate;
        if (posF >= static_cast<float>(tamanho_)) posF -= static_cast<float>(tamanho_);
        double pos = posF;
        if (pos < 0) pos += tam;
        if (pos >= tam) pos -= tam;
        const std::size_t i1 = static_cast<std::size_t>(pos);
        std::size_t i2 = i1 + 1;
        if (i2 >= tamanho_) i2 -= tamanho_;
        ler1[i] = i1;
        ler2[i] = i2;
        peso[i] = static_cast<float>(pos - static_cast<double>(i1));
        if (++w == tamanho_) w = 0;
    }
    const bool silencio = entrada.silent();
    for (int ch = 0; ch < nc; ++ch) {
        float* l = linha_[static_cast<std::size_t>(ch)].data();
        const float* x = entrada.channel(ch);
        float* y = out.bus.channel(ch);
        w = escrita_;
        for (int i = 0; i < kRenderQuantum; ++i) {
            // Write, then read: a delay of 0 reads the sample just written.
            l[w] = silencio ? 0.0f : x[i];
            const float t = peso[i];
            y[i] = t == 0.0f ? l[ler1[i]] : (1.0f - t) * l[ler1[i]] + t * l[ler2[i]];
            if (++w == tamanho_) w = 0;
        }
    }
    escrita_ = (escrita_ + kRenderQuantum) % tamanho_;
    out.bus.setSilent(false);
}

bool DelayNode::repousa() const noexcept {
    return static_cast<double>(ctx_.currentFrame() - ultimoSomComEntrada_) > maximo_ * ctx_.sampleRate() + kRenderQuantum;
}

DelayNode* BaseAudioContext::createDelay(const DelayOptions& o) { return criar<DelayNode>(o); }

}  // namespace audio
