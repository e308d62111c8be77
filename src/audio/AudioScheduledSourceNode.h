// AudioScheduledSourceNode: start/stop scheduling and the "ended" notification shared by the source
// nodes. Graph's thread only; onended runs on that thread right after the quantum in which the source
// finished, and must not block.
#pragma once

#include <functional>
#include <new>

#include "audio/AudioNode.h"
#include "audio/errors.h"

namespace audio {

class AudioScheduledSourceNode : public AudioNode {
public:
    // start(when): InvalidStateError when called twice, RangeError for a negative time.
    void start(double when = 0.0);
    // stop(when): InvalidStateError before start; a later call replaces the stop time.
    void stop(double when = 0.0);
    // The same checks answered instead of thrown (render code): Recusa::nenhuma when scheduled.
    Recusa start(std::nothrow_t, double when) noexcept;
    Recusa stop(std::nothrow_t, double when) noexcept;
    void setOnEnded(std::function<void()> fn) { onended_ = std::move(fn); }

    bool started() const noexcept { return iniciado_; }
    // True once the source has played out (or was stopped) and sent "ended".
    bool ended() const noexcept { return terminado_; }

protected:
    using AudioNode::AudioNode;

    // First frame that sounds and the frame where sound stops (exclusive), from ceil(t * rate).
    std::int64_t startFrame() const noexcept { return inicioQuadro_; }
    std::int64_t stopFrame() const noexcept { return fimQuadro_; }
    double startTime() const noexcept { return inicio_; }
    // Computes, for this quantum, the range [begin, end) of frames that sound. Returns false when
    // none do; marks the source finished when the stop time has been reached.
    bool playingRange(const RenderQuantum& q, int& begin, int& end) noexcept;
    // Called by the node when it runs out on its own (a buffer that played to its end).
    void finish() noexcept;
    bool finished() const noexcept override;
    bool esperaFim() const noexcept override { return iniciado_ && !terminado_; }
    bool podePular(const RenderQuantum& q) const noexcept override;
    std::int64_t proximaAtividade() const noexcept override;
    void resetScheduling() noexcept;

private:
    friend class BaseAudioContext;
    std::function<void()> onended_;
    double inicio_ = 0;
    double fim_ = 0;
    std::int64_t inicioQuadro_ = 0;
    std::int64_t fimQuadro_ = INT64_MAX;
    bool iniciado_ = false;
    bool parado_ = false;
    bool terminado_ = false;
    bool avisado_ = false;
};

}  // namespace audio
