// AudioBufferSourceNode ("AudioBufferSourceNode"): plays an AudioBuffer with k-rate playbackRate and
// detune, looping, start(when, offset, duration), sub-sample accurate start. Graph's thread only.
#pragma once

#include <optional>

#include "audio/AudioBuffer.h"
#include "audio/AudioNodeOptions.h"
#include "audio/AudioParam.h"
#include "audio/AudioScheduledSourceNode.h"

namespace audio {

struct AudioBufferSourceOptions {
    std::shared_ptr<const AudioBuffer> buffer;
    bool loop = false;
    double loopStart = 0;
    double loopEnd = 0;
    float playbackRate = 1.0f;
    float detune = 0.0f;
};

class AudioBufferSourceNode : public AudioScheduledSourceNode {
public:
    using Options = AudioBufferSourceOptions;
    AudioBufferSourceNode(BaseAudioContext& ctx, const AudioBufferSourceOptions& o);
    AudioParam& playbackRate() noexcept { return taxa_; }
    AudioParam& detune() noexcept { return detune_; }
    // InvalidStateError when a buffer was already set (null may always be set).
    void setBuffer(std::shared_ptr<const AudioBuffer> b);
    const std::shared_ptr<const AudioBuffer>& buffer() const noexcept { return buffer_; }
    bool loop() const noexcept { return loop_; }
    void setLoop(bool l) noexcept { loop_ = l; }
    double loopStart() const noexcept { return loopStart_; }
    double loopEnd() const noexcept { return loopEnd_; }
    void setLoopStart(double s);
    void setLoopEnd(double e);
    // start(when, offset, duration) of the W3C interface (the plain start(when) is inherited).
    void start(double when, double offset, std::optional<double> duration = std::nullopt);
    Recusa start(std::nothrow_t, double when, double offset, std::optional<double> duration = std::nullopt) noexcept;
    using AudioScheduledSourceNode::start;
    void init(const AudioBufferSourceOptions& o);

private:
    void process(const RenderQuantum& q) noexcept override;
    AudioParam taxa_;
    AudioParam detune_;
    std::shared_ptr<const AudioBuffer> buffer_;
    bool loop_ = false;
    double loopStart_ = 0, loopEnd_ = 0;
    double offset_ = 0;
    std::optional<double> duracao_;
    double posicao_ = 0;      // playhead in buffer frames (buffer rate)
    double tocado_ = 0;       // buffer frames played (for duration)
    bool posIniciada_ = false;
};

}  // namespace audio
