/*
 * Implements the compressor node around a CompressorKernel built for two channels at the context's
 * sample rate. The constructor registers five k-rate params, then init applies the options and
 * clears all state. Each quantum, process reads one value per param, counts silent input frames,
 * and runs the kernel into a stereo output. The silence count and the kernel's rest state decide
 * when the node outputs plain zeros. The gain-reduction meter is taken from the kernel after every
 * run.
 */
#include "audio/DynamicsCompressorNode.h"

#include <algorithm>

#include "audio/BaseAudioContext.h"
#include "audio/CompressorKernel.h"
#include "audio/errors.h"

namespace audio {

DynamicsCompressorNode::DynamicsCompressorNode(BaseAudioContext& ctx, const DynamicsCompressorOptions& o)
    : AudioNode(ctx, "dynamicsCompressor", 1, 1, 2, ChannelCountMode::clampedMax, ChannelInterpretation::speakers),
      threshold_(*this, "threshold", -24.0f, -100.0f, 0.0f, AutomationRate::kRate, true),
      knee_(*this, "knee", 30.0f, 0.0f, 40.0f, AutomationRate::kRate, true),
      ratio_(*this, "ratio", 12.0f, 1.0f, 20.0f, AutomationRate::kRate, true),
      attack_(*this, "attack", 0.003f, 0.0f, 1.0f, AutomationRate::kRate, true),
      release_(*this, "release", 0.25f, 0.0f, 1.0f, AutomationRate::kRate, true),
      kernel_(std::make_unique<CompressorKernel>(ctx.sampleRate(), 2)) {
    leEntradaDireta_ = true;
    registerParam(threshold_);
    registerParam(knee_);
    registerParam(ratio_);
    registerParam(attack_);
    registerParam(release_);
    saidas_[0].bus.reserve(2);
    init(o);
}

DynamicsCompressorNode::~DynamicsCompressorNode() = default;

void DynamicsCompressorNode::init(const DynamicsCompressorOptions& o) {
    resetChannels(2, ChannelCountMode::clampedMax, ChannelInterpretation::speakers, o);
    threshold_.reset(o.threshold);
    knee_.reset(o.knee);
    ratio_.reset(o.ratio);
    attack_.reset(o.attack);
    release_.reset(o.release);
    // Clears the kernel envelope, the meter and the silence count, so a re-initialised node starts
    // from rest.
    resetNode();
}

void DynamicsCompressorNode::resetNode() noexcept {
    kernel_->reset();
    reducao_ = 0;
    silencio_ = 0;
}

void DynamicsCompressorNode::setChannelCount(int n) {
    // Only 1 or 2 are accepted, matching the two-channel kernel.
    if (n < 1 || n > 2) throw NotSupportedError("dynamicsCompressor: channelCount deve ser 1 ou 2");
    AudioNode::setChannelCount(n);
}

void DynamicsCompressorNode::setChannelCountMode(ChannelCountMode m) {
    if (m == ChannelCountMode::max) throw NotSupportedError("dynamicsCompressor: channelCountMode \"max\" não é permitido");
    AudioNode::setChannelCountMode(m);
}

int DynamicsCompressorNode::latencyFrames() const noexcept { return kernel_->preDelayFrames(); }

double DynamicsCompressorNode::tailTime() const noexcept {
    // Look-ahead plus one quantum, in seconds, plus 0.2 s; e.g. a 256-frame pre-delay and
    // 128-frame quantum at 48000 Hz give 384/48000 = 0.008 s, so the tail is 0.208 s.
    return static_cast<double>(kernel_->preDelayFrames() + kRenderQuantum) / ctx_.sampleRate() + 0.2;
}

void DynamicsCompressorNode::process(const RenderQuantum& q) noexcept {
    const AudioBus& entrada = entradas_[0].leitura();
    AudioNodeOutput& out = saidas_[0];
    // The output is always stereo, a mono input in both channels (Chromium; a stereo panner after
    // a compressor then pans a stereo signal, which sounds 3 dB louder than a mono one at centre).
    const int nc = entrada.channels();
    setOutputChannels(out, 2);
    // Only the first value is used: the params are k-rate, so there is one value per quantum.
    const float t = threshold_.computeValues(q.frame, kRenderQuantum)[0];
    const float k = knee_.computeValues(q.frame, kRenderQuantum)[0];
    const float r = ratio_.computeValues(q.frame, kRenderQuantum)[0];
    const float a = attack_.computeValues(q.frame, kRenderQuantum)[0];
    const float rl = release_.computeValues(q.frame, kRenderQuantum)[0];
    // Any non-silent quantum restarts the count at zero.
    silencio_ = entrada.silent() ? silencio_ + kRenderQuantum : 0;
    if (repousa()) {
        out.bus.zero();
        reducao_ = 0;
        return;
    }
    // The envelope keeps moving on silence (its state must match a browser's when sound returns),
    // so the kernel always runs; a silent input bus holds zeros.
    const float* ins[2] = {entrada.channel(0), nc > 1 ? entrada.channel(1) : entrada.channel(0)};
    float* outs[2] = {out.bus.channel(0), out.bus.channel(1)};
    kernel_->process(ins, outs, nc > 1 ? 2 : 1, kRenderQuantum, t, k, r, a, rl);
    // The mono result is copied to the right channel.
    if (nc == 1) std::copy(outs[0], outs[0] + kRenderQuantum, outs[1]);
    reducao_ = kernel_->meteringGainDb();
    out.bus.setSilent(false);
}

bool DynamicsCompressorNode::repousa() const noexcept {
    // The comparison is strict; with pre-delay 256 and quantum 128, 384 frames are not enough and
    // the fourth silent quantum (512) is needed.
    return silencio_ > kernel_->preDelayFrames() + kRenderQuantum && kernel_->atRest();
}

DynamicsCompressorNode* BaseAudioContext::createDynamicsCompressor(const DynamicsCompressorOptions& o) {
    return criar<DynamicsCompressorNode>(o);
}

}  // namespace audio
