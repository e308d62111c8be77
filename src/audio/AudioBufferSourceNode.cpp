/*
 * Plays a shared AudioBuffer from a scheduled start, moving a fractional playhead through it. The
 * constructor registers the two k-rate params, and init resets all playback state. start stores
 * the offset and duration once the base scheduler accepts the start time. process turns the
 * schedule's active frame range into samples. On the first active quantum it places the playhead
 * from the offset and the exact start time. It then copies samples directly or interpolates
 * between them, wraps loops, stops at the buffer's edge or the duration limit, and calls finish
 * when playback ends.
 */
#include "audio/AudioBufferSourceNode.h"

#include <algorithm>
#include <cmath>

#include "audio/BaseAudioContext.h"
#include "audio/errors.h"

namespace audio {

AudioBufferSourceNode::AudioBufferSourceNode(BaseAudioContext& ctx, const AudioBufferSourceOptions& o)
    : AudioScheduledSourceNode(ctx, "bufferSource", 0, 1, 2, ChannelCountMode::max,
                               ChannelInterpretation::speakers),
      taxa_(*this, "playbackRate", 1.0f, -kMaxFloat, kMaxFloat, AutomationRate::kRate, true),
      detune_(*this, "detune", 0.0f, -kMaxFloat, kMaxFloat, AutomationRate::kRate, true) {
    // Registration lets the context reach these params alongside the node.
    registerParam(taxa_);
    registerParam(detune_);
    init(o);
}

void AudioBufferSourceNode::init(const AudioBufferSourceOptions& o) {
    resetScheduling();
    taxa_.reset(o.playbackRate);
    detune_.reset(o.detune);
    buffer_ = o.buffer;
    loop_ = o.loop;
    loopStart_ = o.loopStart;
    loopEnd_ = o.loopEnd;
    offset_ = 0;
    duracao_.reset();
    posicao_ = 0;
    tocado_ = 0;
    posIniciada_ = false;
    // Sizes the output bus ahead for the buffer's channel count.
    if (buffer_) saidas_[0].bus.reserve(buffer_->numberOfChannels());
}

void AudioBufferSourceNode::setBuffer(std::shared_ptr<const AudioBuffer> b) {
    // A non-null buffer can replace only a null one, so clearing with null first allows a new
    // buffer to be set.
    if (b && buffer_) throw InvalidStateError("bufferSource: buffer já definido");
    buffer_ = std::move(b);
    if (buffer_) saidas_[0].bus.reserve(buffer_->numberOfChannels());
}

void AudioBufferSourceNode::setLoopStart(double s) {
    if (!std::isfinite(s)) throw TypeError("bufferSource: loopStart não finito");
    loopStart_ = s;
}

void AudioBufferSourceNode::setLoopEnd(double e) {
    if (!std::isfinite(e)) throw TypeError("bufferSource: loopEnd não finito");
    loopEnd_ = e;
}

Recusa AudioBufferSourceNode::start(std::nothrow_t, double when, double offset,
                                    std::optional<double> duration) noexcept {
    // Offset and duration are validated before the base start, so a refused call leaves offset_
    // and duracao_ untouched.
    if (!std::isfinite(offset) || (duration && !std::isfinite(*duration))) return Recusa::naoFinito;
    if (offset < 0 || (duration && *duration < 0)) return Recusa::foraDeFaixa;
    const Recusa r = AudioScheduledSourceNode::start(std::nothrow, when);
    if (r != Recusa::nenhuma) return r;
    offset_ = offset;
    duracao_ = duration;
    return Recusa::nenhuma;
}

void AudioBufferSourceNode::start(double when, double offset, std::optional<double> duration) {
    // Each finiteness check (TypeError) comes before its range check (RangeError).
    if (!std::isfinite(offset)) throw TypeError("bufferSource: offset não finito");
    if (offset < 0) throw RangeError("bufferSource: offset negativo");
    if (duration && (!std::isfinite(*duration))) throw TypeError("bufferSource: duração não finita");
    if (duration && *duration < 0) throw RangeError("bufferSource: duração negativa");
    AudioScheduledSourceNode::start(when);
    offset_ = offset;
    duracao_ = duration;
}

// "Playing an AudioBuffer": the playhead moves in buffer frames at
// playbackRate * 2^(detune/1200) * bufferRate / contextRate per output frame, reading between
// samples by linear interpolation; the loop wraps between loopStart and loopEnd.
void AudioBufferSourceNode::process(const RenderQuantum& q) noexcept {
    AudioNodeOutput& out = saidas_[0];
    int b = 0, e = 0;
    if (!buffer_) {
        setOutputChannels(out, 1);
        out.bus.zero();
        // playingRange is still called and its result ignored, so the schedule is evaluated even
        // with no buffer. The output stays one silent channel.
        if (playingRange(q, b, e)) {}
        return;
    }
    const AudioBuffer& buf = *buffer_;
    const int nc = buf.numberOfChannels();
    setOutputChannels(out, nc);
    if (!playingRange(q, b, e)) {
        out.bus.zero();
        return;
    }
    const double taxaBuf = buf.sampleRate();
    const float pr = taxa_.computeValues(q.frame, kRenderQuantum)[0];
    const float dt = detune_.computeValues(q.frame, kRenderQuantum)[0];
    // Buffer frames advanced per output frame. For example, a playbackRate of 1, detune of 1200, a
    // 44100 Hz buffer and a 48000 Hz context give 2 · 44100 / 48000 = 1.8375.
    double passo = static_cast<double>(pr) * std::exp2(static_cast<double>(dt) / 1200.0) * taxaBuf / q.sampleRate;
    // A non-finite step freezes the playhead instead of corrupting it.
    if (!std::isfinite(passo)) passo = 0;
    const double len = static_cast<double>(buf.length());
    double ini = 0, fim = len;
    const bool fazLoop = loop_;
    // Loop bounds apply only when they form a valid range. Otherwise the loop spans the whole
    // buffer. For example, 0.5 s to 1 s at 44100 Hz gives ini 22050 and fim 44100, with fim capped
    // at the length.
    if (fazLoop && loopStart_ >= 0 && loopEnd_ > 0 && loopStart_ < loopEnd_) {
        ini = loopStart_ * taxaBuf;
        fim = std::min(loopEnd_ * taxaBuf, len);
    }
    if (!posIniciada_) {
        posIniciada_ = true;
        // The offset lands on the nearest whole buffer frame, as in browsers.
        double off = std::floor(std::clamp(offset_, 0.0, buf.duration()) * taxaBuf + 0.5);
        // An offset past the loop end is folded into the loop. With ini 22050 and fim 44100, an
        // offset of 50000 becomes 27950.
        if (fazLoop && off >= fim) off = ini + std::fmod(off - ini, fim - ini);
        // Sub-sample start: the playhead is where it would be at the first frame.
        const double atraso = static_cast<double>(q.frame + b) - startTime() * q.sampleRate;
        posicao_ = off + atraso * passo;
    }
    // The duration is measured in buffer frames. -1 means no limit.
    const double limiteDuracao = duracao_ ? *duracao_ * taxaBuf : -1;
    for (int c = 0; c < nc; ++c) {
        float* y = out.bus.channel(c);
        std::fill(y, y + b, 0.0f);
    }
    int i = b;
    bool acabou = false;
    // A sample played at its own rate, not looping, with the quantum inside the buffer and the
    // duration: the playhead moves by exactly one frame, so the fraction stays put and every frame
    // reads the same way (the same values as the walk below, which adds 1.0 exactly).
    if (!fazLoop && passo == 1.0 && posicao_ >= 0) {
        const int n = e - i;
        const double fl = std::floor(posicao_);
        const std::size_t i0 = static_cast<std::size_t>(fl);
        // The last frame reads x[fl + n], which must lie inside the buffer. The last frame must
        // also pass the duration test that the walk below would apply.
        const bool cabe = fl + n < len && (limiteDuracao < 0 || tocado_ + (n - 1) < limiteDuracao);
        if (cabe) {
            const float t = static_cast<float>(posicao_ - fl);
            for (int c = 0; c < nc; ++c) {
                const float* x = buf.getChannelData(c) + i0;
                float* y = out.bus.channel(c) + i;
                if (t == 0.0f)
                    std::copy(x, x + n, y);
                else
                    for (int k = 0; k < n; ++k) y[k] = x[k] + t * (x[k + 1] - x[k]);
            }
            posicao_ += n;
            tocado_ += n;
            i = e;
        }
    }
    for (; i < e; ++i) {
        // tocado_ grows by |passo|, so the duration counts frames traversed in either direction.
        if (limiteDuracao >= 0 && tocado_ >= limiteDuracao) {
            acabou = true;
            break;
        }
        if (fazLoop) {
            // Moving forward past the loop end wraps back by whole loop lengths. Moving backward
            // below ini wraps toward fim.
            if (posicao_ >= fim && fim > ini) posicao_ = ini + std::fmod(posicao_ - ini, fim - ini);
            if (posicao_ < ini && passo < 0) posicao_ = fim - std::fmod(ini - posicao_, fim - ini);
        } else if (posicao_ >= len || posicao_ < 0) {
            acabou = true;
            break;
        }
        const double fl = std::floor(posicao_);
        const std::size_t i0 = static_cast<std::size_t>(fl);
        const float t = static_cast<float>(posicao_ - fl);
        std::size_t i1 = i0 + 1;
        // The interpolation partner past the loop end is taken from the loop start. With ini 22050
        // and fim 44100, index 44100 becomes 22050.
        if (fazLoop && static_cast<double>(i1) >= fim) i1 = static_cast<std::size_t>(static_cast<double>(i1) - std::floor(fim - ini));
        for (int c = 0; c < nc; ++c) {
            const float* x = buf.getChannelData(c);
            const float s0 = x[i0];
            // Past the buffer's end the partner is 0, so the last sample fades toward silence.
            const float s1 = (t != 0.0f && i1 < buf.length()) ? x[i1] : 0.0f;
            out.bus.channel(c)[i] = t == 0.0f ? s0 : s0 + t * (s1 - s0);
        }
        posicao_ += passo;
        tocado_ += std::fabs(passo);
    }
    for (int c = 0; c < nc; ++c) {
        float* y = out.bus.channel(c);
        // Frames after the end or the break are zeroed.
        std::fill(y + i, y + kRenderQuantum, 0.0f);
    }
    out.bus.setSilent(false);
    // finish runs only after the quantum is written, so its partial output still plays.
    if (acabou) finish();
}

// The context's factory for buffer sources.
AudioBufferSourceNode* BaseAudioContext::createBufferSource(const AudioBufferSourceOptions& o) {
    return criar<AudioBufferSourceNode>(o);
}

}  // namespace audio
