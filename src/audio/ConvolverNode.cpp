/*
 * Convolves the input with an impulse response held as up to four PartitionedConvolver instances.
 * setBuffer builds a Resposta through prepararResposta, which validates the buffer, optionally
 * normalises it and creates one convolver per response channel, then installs it with
 * trocarResposta. Installing swaps members, so the old response leaves inside the same object.
 * process routes input channels through the convolvers according to the response's channel count,
 * and repousa, with tailTime, decides when silent input may skip convolution.
 */
#include "audio/ConvolverNode.h"

#include <cmath>
#include <vector>

#include "audio/BaseAudioContext.h"
#include "audio/PartitionedConvolver.h"
#include "audio/errors.h"

namespace audio {

ConvolverNode::ConvolverNode(BaseAudioContext& ctx, const ConvolverOptions& o)
    : AudioNode(ctx, "convolver", 1, 1, 2, ChannelCountMode::clampedMax, ChannelInterpretation::speakers) {
    leEntradaDireta_ = true;
    init(o);
}

ConvolverNode::~ConvolverNode() = default;

void ConvolverNode::init(const ConvolverOptions& o) {
    resetChannels(2, ChannelCountMode::clampedMax, ChannelInterpretation::speakers, o);
    normalizar_ = !o.disableNormalization;
    // Dropping the current response first means an init without a buffer leaves respostas_ at 0,
    // and process then outputs silence.
    buffer_.reset();
    respostas_ = 0;
    for (auto& c : conv_) c.reset();
    if (o.buffer) setBuffer(o.buffer);
}

void ConvolverNode::setChannelCount(int n) {
    if (n < 1 || n > 2) throw NotSupportedError("convolver: channelCount deve ser 1 ou 2");
    AudioNode::setChannelCount(n);
}

void ConvolverNode::setChannelCountMode(ChannelCountMode m) {
    if (m == ChannelCountMode::max) throw NotSupportedError("convolver: channelCountMode \"max\" não é permitido");
    AudioNode::setChannelCountMode(m);
}

// "ConvolverNode" normalisation, with the calibration gain Chromium uses (10^(-58/20)) instead of
// the text's rounded 0.00125: the master chain was voiced on Chromium.
float ConvolverNode::normalizationScale(const AudioBuffer& b) {
    const double calibracao = std::pow(10.0, -58.0 / 20.0);
    const double minPotencia = 0.000125;
    double soma = 0;
    for (int c = 0; c < b.numberOfChannels(); ++c) {
        const float* x = b.getChannelData(c);
        for (std::size_t i = 0; i < b.length(); ++i) soma += static_cast<double>(x[i]) * x[i];
    }
    // The power is the RMS over all channels and frames; an empty buffer gives 0/0, a NaN that the
    // next check replaces with the minimum.
    double potencia = std::sqrt(soma / (static_cast<double>(b.numberOfChannels()) * static_cast<double>(b.length())));
    if (!std::isfinite(potencia) || potencia < minPotencia) potencia = minPotencia;
    double escala = calibracao / potencia;
    // Rescaled by 44100 over the buffer's rate: at 48000 Hz the scale is multiplied by 0.91875.
    escala *= 44100.0 / b.sampleRate();
    // With four channels, each output channel in process sums two convolutions, so the scale is
    // halved.
    if (b.numberOfChannels() == 4) escala *= 0.5;
    return static_cast<float>(escala);
}

ConvolverNode::Resposta::Resposta() = default;
ConvolverNode::Resposta::~Resposta() = default;

std::unique_ptr<ConvolverNode::Resposta> ConvolverNode::prepararResposta(std::shared_ptr<const AudioBuffer> b,
                                                                          float sampleRate, bool normalizar) {
    auto r = std::make_unique<Resposta>();
    // A null buffer yields an empty Resposta with canais 0; swapping it in clears the node's
    // response.
    if (!b) return r;
    const int nc = b->numberOfChannels();
    if (nc != 1 && nc != 2 && nc != 4) throw NotSupportedError("convolver: o buffer deve ter 1, 2 ou 4 canais");
    if (b->sampleRate() != sampleRate) throw NotSupportedError("convolver: a taxa do buffer difere da do contexto");
    const float escala = normalizar ? normalizationScale(*b) : 1.0f;
    std::vector<float> h(b->length());
    for (int c = 0; c < nc; ++c) {
        const float* x = b->getChannelData(c);
        // The same scratch vector h is refilled with each channel's scaled samples before that
        // channel's convolver is built.
        for (std::size_t i = 0; i < h.size(); ++i) h[i] = x[i] * escala;
        r->conv[c] = std::make_unique<PartitionedConvolver>(h.data(), h.size(), kRenderQuantum);
        // A mono response also serves a stereo input: the right channel needs its own history.
        if (nc == 1) r->conv[1] = std::make_unique<PartitionedConvolver>(h.data(), h.size(), kRenderQuantum);
    }
    r->canais = nc;
    r->buffer = std::move(b);
    return r;
}

void ConvolverNode::trocarResposta(std::unique_ptr<Resposta>& r) noexcept {
    if (!r) return;
    std::swap(buffer_, r->buffer);
    // All four slots are swapped, so slots the new response leaves empty also carry the old
    // convolvers out in r.
    for (int c = 0; c < 4; ++c) std::swap(conv_[c], r->conv[c]);
    std::swap(respostas_, r->canais);
}

void ConvolverNode::setBuffer(std::shared_ptr<const AudioBuffer> b) {
    auto r = prepararResposta(std::move(b), ctx_.sampleRate(), normalizar_);
    trocarResposta(r);
}

void ConvolverNode::resetNode() noexcept {
    for (auto& c : conv_)
        if (c) c->reset();
}

double ConvolverNode::tailTime() const noexcept {
    // The tail adds 2 * 8192 frames to the buffer's duration: 16384 / 48000 is about 0.341 s at
    // 48000 Hz.
    return buffer_ ? buffer_->duration() + 2.0 * 8192 / ctx_.sampleRate() : 0.0;
}

// Output channels: max(input, response) clamped to 2. A 2- or 4-channel response works in stereo:
// 2 channels convolve left with response 0 and right with response 1; 4 channels ("true stereo")
// give L = inL*h0 + inR*h2, R = inL*h1 + inR*h3.
void ConvolverNode::process(const RenderQuantum&) noexcept {
    const AudioBus& entrada = entradas_[0].leitura();
    AudioNodeOutput& out = saidas_[0];
    const int ni = entrada.channels();
    if (respostas_ == 0) {
        setOutputChannels(out, ni);
        out.bus.zero();
        return;
    }
    // A mono input with a stereo response gives 2 output channels, as does a stereo input with a
    // mono response; a 4-channel response still gives at most 2.
    const int no = std::min(2, std::max(ni, respostas_));
    setOutputChannels(out, no);
    if (entrada.silent() && repousa()) {
        out.bus.zero();
        return;
    }
    // The convolvers keep running on silence during the tail so their histories stay aligned.
    const float* l = entrada.channel(0);
    // A mono input feeds the same samples to both the left and right convolution paths.
    const float* r = ni > 1 ? entrada.channel(1) : l;
    float* yl = out.bus.channel(0);
    if (no == 1) {
        conv_[0]->process(l, yl, false);
    } else {
        float* yr = out.bus.channel(1);
        if (respostas_ == 1) {
            conv_[0]->process(l, yl, false);
            if (ni > 1) {
                conv_[1]->process(r, yr, false);
            } else {
                std::copy(yl, yl + kRenderQuantum, yr);
            }
        } else if (respostas_ == 2) {
            conv_[0]->process(l, yl, false);
            conv_[1]->process(r, yr, false);
        } else {
            conv_[0]->process(l, yl, false);
            // The true flag adds this convolution to what conv_[0] just wrote instead of
            // overwriting it, forming inL*h0 + inR*h2.
            conv_[2]->process(r, yl, true);
            conv_[1]->process(l, yr, false);
            conv_[3]->process(r, yr, true);
        }
    }
    out.bus.setSilent(false);
}

bool ConvolverNode::repousa() const noexcept {
    return respostas_ == 0 ||
           static_cast<double>(ctx_.currentFrame() - ultimoSomComEntrada_) > tailTime() * ctx_.sampleRate() + kRenderQuantum;
}

ConvolverNode* BaseAudioContext::createConvolver(const ConvolverOptions& o) { return criar<ConvolverNode>(o); }

}  // namespace audio
