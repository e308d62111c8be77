#include "audio/DelayNode.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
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

namespace {

// Frames [ini, fim) of a quantum whose write position runs straight from wIni.
void posicoesTrecho(const float* __restrict atraso, int ini, int fim, std::int32_t wIni, std::int32_t tam,
                    std::int32_t* __restrict ler1, std::int32_t* __restrict ler2, float* __restrict peso) noexcept {
    const float tamF = static_cast<float>(tam);
    std::int32_t bitsTam;
    std::memcpy(&bitsTam, &tamF, sizeof bitsTam);
    for (int i = ini; i < fim; ++i) {
        const float wf = static_cast<float>(wIni + (i - ini));
        float posF = wf + tamF - atraso[i];
        // Wrapped by subtracting the length or 0 (exact either way). posF >= length is tested on
        // the bit patterns of the two positive floats and the length masked with the answer: no
        // select, so the loop vectorises (GCC will not if-convert a float comparison here).
        std::int32_t bits;
        std::memcpy(&bits, &posF, sizeof bits);
        const std::int32_t voltaBits = bitsTam & -static_cast<std::int32_t>(bits >= bitsTam);
        float volta;
        std::memcpy(&volta, &voltaBits, sizeof volta);
        posF -= volta;
        // posF lies in [0, length): its integer part is the frame, the rest (exact) the weight.
        const std::int32_t i1 = static_cast<std::int32_t>(posF);
        const std::int32_t i2 = i1 + 1;
        ler1[i] = i1;
        ler2[i] = i2 >= tam ? i2 - tam : i2;
        peso[i] = posF - static_cast<float>(i1);
    }
}

}  // namespace

// The read positions of a quantum for a line shorter than 2^24 frames, where every frame index
// and the line's length are exact in float: the same float operations as the general loop below,
// as plain vector lanes. The write position wraps at most once in a quantum (the line is longer
// than one), so each side of the wrap is a straight run of frame indices.
void DelayNode::posicoesCurtas(const float* d, bool constante, float taxa, std::int32_t* ler1, std::int32_t* ler2,
                               float* peso) const noexcept {
    const float maxF = static_cast<float>(maximo_);
    const std::int32_t tam = static_cast<std::int32_t>(tamanho_);
    float atraso[kRenderQuantum];
    auto emQuadros = [&](float di) {
        const float dp = di > 0.0f ? di : 0.0f;  // a NaN becomes 0, as fmax gives
        const float dt = dp < maxF ? dp : maxF;
        return dt * taxa;
    };
    if (constante)
        std::fill(atraso, atraso + kRenderQuantum, emQuadros(d[0]));
    else
        for (int i = 0; i < kRenderQuantum; ++i) atraso[i] = emQuadros(d[i]);
    const std::int32_t w0 = static_cast<std::int32_t>(escrita_);
    const int antesDaVolta = std::min<std::int32_t>(kRenderQuantum, tam - w0);
    posicoesTrecho(atraso, 0, antesDaVolta, w0, tam, ler1, ler2, peso);
    posicoesTrecho(atraso, antesDaVolta, kRenderQuantum, 0, tam, ler1, ler2, peso);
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
    std::int32_t ler1[kRenderQuantum], ler2[kRenderQuantum];
    float peso[kRenderQuantum];
    if (tamanho_ < (std::size_t{1} << 24)) {
        posicoesCurtas(d, constante, q.sampleRate, ler1, ler2, peso);
    } else {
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
            ler1[i] = static_cast<std::int32_t>(i1);
            ler2[i] = static_cast<std::int32_t>(i2);
            peso[i] = static_cast<float>(pos - static_cast<double>(i1));
            if (++w == tamanho_) w = 0;
        }
    }
    const bool silencio = entrada.silent();
    for (int ch = 0; ch < nc; ++ch) {
        float* l = linha_[static_cast<std::size_t>(ch)].data();
        const float* x = entrada.channel(ch);
        float* y = out.bus.channel(ch);
        std::size_t w = escrita_;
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
