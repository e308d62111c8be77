/*
 * Renders the stereo panner. Each quantum it reads the single input, evaluates `pan` and writes
 * equal-power gains into a two-channel output. When `pan` is constant over the quantum the gains
 * are computed once; otherwise they are recomputed for every frame. The setters below keep
 * channelCount at 1 or 2 and refuse mode "max", which is why process handles only the mono and
 * stereo cases.
 */
#include "audio/StereoPannerNode.h"

#include <cmath>

#include "audio/BaseAudioContext.h"
#include "audio/errors.h"

namespace audio {

namespace {
// Into [-1, 1], a NaN to -1 (as fmin(1, fmax(-1, x))), with comparisons that vectorise.
inline float limitarPan(float x) noexcept {
    // A NaN fails `x > -1`, so it becomes -1 here. Example: 1.7 gives 1 and -3 gives -1.
    const float a = x > -1.0f ? x : -1.0f;
    return a < 1.0f ? a : 1.0f;
}
}  // namespace

StereoPannerNode::StereoPannerNode(BaseAudioContext& ctx, const StereoPannerOptions& o)
    : AudioNode(ctx, "stereoPanner", 1, 1, 2, ChannelCountMode::clampedMax, ChannelInterpretation::speakers),
      pan_(*this, "pan", 0.0f, -1.0f, 1.0f) {
    silenciaSemEntrada_ = true;
    leEntradaDireta_ = true;
    registerParam(pan_);
    // Room for both output channels is reserved on the control side, before process asks for two.
    saidas_[0].bus.reserve(2);
    init(o);
}

void StereoPannerNode::init(const StereoPannerOptions& o) {
    resetChannels(2, ChannelCountMode::clampedMax, ChannelInterpretation::speakers, o);
    pan_.reset(o.pan);
    pan_.setAutomationRate(AutomationRate::aRate);
}

void StereoPannerNode::setChannelCount(int n) {
    if (n < 1 || n > 2) throw NotSupportedError("stereoPanner: channelCount deve ser 1 ou 2");
    AudioNode::setChannelCount(n);
}

void StereoPannerNode::setChannelCountMode(ChannelCountMode m) {
    if (m == ChannelCountMode::max) throw NotSupportedError("stereoPanner: channelCountMode \"max\" não é permitido");
    AudioNode::setChannelCountMode(m);
}

// "StereoPanner algorithm": equal-power; a mono input is spread by x = (pan + 1) / 2, a stereo input
// keeps the near channel and folds part of the far one into it.
void StereoPannerNode::process(const RenderQuantum& q) noexcept {
    const AudioBus& entrada = entradas_[0].leitura();
    AudioNodeOutput& out = saidas_[0];
    setOutputChannels(out, 2);
    // With a silent input and nothing driving `pan`, the output is zeroed without evaluating the
    // param.
    if (entrada.silent() && !pan_.hasInputs()) {
        out.bus.zero();
        return;
    }
    // This runs before the second silence check, so a connected `pan` is still computed every
    // quantum even when the output ends up zero.
    const float* p = pan_.computeValues(q.frame, kRenderQuantum);
    if (entrada.silent()) {
        out.bus.zero();
        return;
    }
    float* l = out.bus.channel(0);
    float* r = out.bus.channel(1);
    const float meioPi = 1.5707963267948966f;
    if (pan_.lastWasConstant()) {
        // One pan for the quantum: the gains once, then plain loops.
        const float pan = limitarPan(p[0]);
        if (entrada.channels() == 1) {
            // Mono: pan 0 gives t = 0.5 and gl = gr = cos(pi/4) ≈ 0.707. Pan -1 gives t = 0, so gl
            // = 1 and gr = 0.
            const float t = (pan + 1.0f) * 0.5f;
            const float gl = std::cos(t * meioPi), gr = std::sin(t * meioPi);
            const float* x = entrada.channel(0);
            for (int i = 0; i < kRenderQuantum; ++i) {
                l[i] = x[i] * gl;
                r[i] = x[i] * gr;
            }
        } else {
            // Stereo: pan -1 gives t = 0 (gl = 1, gr = 0), so left = xl + xr and right = 0. Pan 0
            // gives t = 1 and gr = 1, so both channels pass unchanged. For pan > 0, t = pan, and
            // pan 1 folds xl into the right channel.
            const float t = pan <= 0 ? pan + 1.0f : pan;
            const float gl = std::cos(t * meioPi), gr = std::sin(t * meioPi);
            const float* xl = entrada.channel(0);
            const float* xr = entrada.channel(1);
            if (pan <= 0)
                for (int i = 0; i < kRenderQuantum; ++i) {
                    l[i] = xl[i] + xr[i] * gl;
                    r[i] = xr[i] * gr;
                }
            else
                for (int i = 0; i < kRenderQuantum; ++i) {
                    l[i] = xl[i] * gl;
                    r[i] = xr[i] + xl[i] * gr;
                }
        }
        out.bus.setSilent(false);
        return;
    }
    // Per-frame path: the same formulas as above, with the gains taken from each frame's own pan
    // value.
    if (entrada.channels() == 1) {
        const float* x = entrada.channel(0);
        for (int i = 0; i < kRenderQuantum; ++i) {
            const float pan = limitarPan(p[i]);
            const float t = (pan + 1.0f) * 0.5f;
            l[i] = x[i] * std::cos(t * meioPi);
            r[i] = x[i] * std::sin(t * meioPi);
        }
    } else {
        const float* xl = entrada.channel(0);
        const float* xr = entrada.channel(1);
        for (int i = 0; i < kRenderQuantum; ++i) {
            const float pan = limitarPan(p[i]);
            const float t = pan <= 0 ? pan + 1.0f : pan;
            const float gl = std::cos(t * meioPi), gr = std::sin(t * meioPi);
            if (pan <= 0) {
                l[i] = xl[i] + xr[i] * gl;
                r[i] = xr[i] * gr;
            } else {
                l[i] = xl[i] * gl;
                r[i] = xr[i] + xl[i] * gr;
            }
        }
    }
    out.bus.setSilent(false);
}

StereoPannerNode* BaseAudioContext::createStereoPanner(const StereoPannerOptions& o) {
    return criar<StereoPannerNode>(o);
}

}  // namespace audio
