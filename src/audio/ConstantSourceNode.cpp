/*
 * Produces one output channel that carries the offset param's per-frame values inside the node's
 * scheduled playing range and zeros outside it. The constructor registers the param before calling
 * init, and init resets scheduling and the param's value and rate, so the same init can reuse an
 * existing node.
 */
#include "audio/ConstantSourceNode.h"

#include "audio/BaseAudioContext.h"

namespace audio {

ConstantSourceNode::ConstantSourceNode(BaseAudioContext& ctx, const ConstantSourceOptions& o)
    : AudioScheduledSourceNode(ctx, "constantSource", 0, 1, 2, ChannelCountMode::max,
                               ChannelInterpretation::speakers),
      offset_(*this, "offset", 1.0f, -kMaxFloat, kMaxFloat) {
    registerParam(offset_);
    init(o);
}

void ConstantSourceNode::init(const ConstantSourceOptions& o) {
    resetScheduling();
    offset_.reset(o.offset);
    offset_.setAutomationRate(AutomationRate::aRate);
}

void ConstantSourceNode::process(const RenderQuantum& q) noexcept {
    AudioNodeOutput& out = saidas_[0];
    setOutputChannels(out, 1);
    int b = 0, e = 0;
    // When the quantum lies wholly outside the playing range, the output is zeroed without
    // evaluating the param at all.
    if (!playingRange(q, b, e)) {
        out.bus.zero();
        return;
    }
    const float* v = offset_.computeValues(q.frame, kRenderQuantum);
    float* y = out.bus.channel(0);
    // Frames before b or from e on are zeroed: a start at frame 10 of this quantum gives zeros in
    // 0..9 and offset values from 10.
    for (int i = 0; i < kRenderQuantum; ++i) y[i] = (i >= b && i < e) ? v[i] : 0.0f;
    out.bus.setSilent(false);
}

ConstantSourceNode* BaseAudioContext::createConstantSource(const ConstantSourceOptions& o) {
    return criar<ConstantSourceNode>(o);
}

}  // namespace audio
