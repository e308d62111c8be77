// OfflineAudioContext ("OfflineAudioContext"): renders a fixed length as fast as possible, with
// suspend points where the caller changes the graph before rendering resumes. Single-threaded.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "audio/BaseAudioContext.h"

namespace audio {

class OfflineAudioContext : public BaseAudioContext {
public:
    // NotSupportedError for channels outside 1..32, length 0 or a rate outside 3000..768000.
    OfflineAudioContext(int numberOfChannels, std::size_t length, float sampleRate);

    std::size_t length() const noexcept { return length_; }
    int numberOfChannels() const noexcept { return canais_; }

    // Calls `fn` when rendering reaches `suspendTime`, rounded up to a render quantum boundary
    // (ceil(t * rate / 128) * 128, as Chromium does); changes made in `fn` apply from that frame.
    // InvalidStateError for a time past the length, already reached, or a quantum already taken.
    void suspend(double suspendTime, std::function<void()> fn);

    // Renders the whole length and returns the result. InvalidStateError when called twice.
    std::shared_ptr<AudioBuffer> startRendering();

    // Renders the first `quadros` frames but keeps them out of the result, which then holds
    // length - quadros frames (a caller removing a known latency, without a second copy of the
    // render). Before startRendering; InvalidStateError otherwise or when quadros >= length.
    void descartarInicio(std::size_t quadros);

    // Called after each rendered quantum with the frames it added (for progress reports).
    void setOnProgress(std::function<void(std::size_t framesDone)> fn) { progresso_ = std::move(fn); }

private:
    struct Suspensao {
        std::int64_t quadro;
        std::function<void()> fn;
    };
    std::size_t length_;
    std::size_t descarte_ = 0;
    int canais_;
    bool iniciado_ = false;
    std::vector<Suspensao> suspensoes_;
    std::function<void(std::size_t)> progresso_;
};

}  // namespace audio
