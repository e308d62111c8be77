/*
 * Adapts the graph's fixed 128-frame quanta to device callbacks of any length. encher renders one
 * quantum through renderQuantum and copies it into the planar FIFO. render and renderInterleaved
 * drain that FIFO and call encher again each time it runs dry, so one callback may render zero,
 * one or several quanta. The state set by resume, suspend and close is read once per callback, and
 * any state other than running yields silence without touching the FIFO.
 */
#include "audio/AudioContext.h"

#include <algorithm>
#include <cstring>

namespace audio {

// The FIFO holds one quantum per channel and starts with nothing available, so the first running
// callback renders a quantum before it copies.
AudioContext::AudioContext(float sampleRate, int channels)
    : BaseAudioContext(sampleRate, channels), canais_(channels) {
    tempoReal_ = true;
    fifo_.assign(static_cast<std::size_t>(channels) * kRenderQuantum, 0.0f);
}

// The control side changes the state, the device callback reads it: a closed context never opens
// again, whatever the order of the calls.
void AudioContext::resume() noexcept {
    // compare_exchange_weak reloads e when it fails, so the loop ends either when the swap
    // succeeds or when it sees closed. A close that races with this call therefore wins.
    AudioContextState e = estado_.load(std::memory_order_relaxed);
    while (e != AudioContextState::closed &&
           !estado_.compare_exchange_weak(e, AudioContextState::running, std::memory_order_release)) {
    }
}
void AudioContext::suspend() noexcept {
    AudioContextState e = estado_.load(std::memory_order_relaxed);
    while (e != AudioContextState::closed &&
           !estado_.compare_exchange_weak(e, AudioContextState::suspended, std::memory_order_release)) {
    }
}
// A plain store is enough here, because no other state may replace closed.
void AudioContext::close() noexcept { estado_.store(AudioContextState::closed, std::memory_order_release); }

// Channels beyond what the quantum carries, and every channel of a silent quantum, are written as
// zeros, so the FIFO never keeps samples from an earlier quantum.
void AudioContext::encher() noexcept {
    const AudioBus& b = renderQuantum();
    for (int c = 0; c < canais_; ++c) {
        float* d = fifo_.data() + static_cast<std::size_t>(c) * kRenderQuantum;
        if (c < b.channels() && !b.silent())
            std::memcpy(d, b.channel(c), sizeof(float) * kRenderQuantum);
        else
            std::memset(d, 0, sizeof(float) * kRenderQuantum);
    }
    disponivel_ = kRenderQuantum;
    lido_ = 0;
}

// Frames are copied in runs bounded by what remains in the FIFO. For example, 300 frames from an
// empty FIFO take 128, 128 and 44, leaving 84 for the next callback. Output channels past canais_
// get zeros.
void AudioContext::render(float* const* out, int channels, int frames) noexcept {
    if (estado_.load(std::memory_order_acquire) != AudioContextState::running) {
        for (int c = 0; c < channels; ++c) std::memset(out[c], 0, sizeof(float) * static_cast<std::size_t>(frames));
        return;
    }
    int feito = 0;
    while (feito < frames) {
        if (disponivel_ == 0) encher();
        const int n = std::min(disponivel_, frames - feito);
        for (int c = 0; c < channels; ++c) {
            if (c < canais_)
                std::memcpy(out[c] + feito, fifo_.data() + static_cast<std::size_t>(c) * kRenderQuantum + lido_,
                            sizeof(float) * static_cast<std::size_t>(n));
            else
                std::memset(out[c] + feito, 0, sizeof(float) * static_cast<std::size_t>(n));
        }
        lido_ += n;
        disponivel_ -= n;
        feito += n;
    }
}

// Drains the FIFO the same way as render, placing sample i of channel c at index (frame·channels +
// c) of out.
void AudioContext::renderInterleaved(float* out, int channels, int frames) noexcept {
    if (estado_.load(std::memory_order_acquire) != AudioContextState::running) {
        std::memset(out, 0, sizeof(float) * static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels));
        return;
    }
    int feito = 0;
    while (feito < frames) {
        if (disponivel_ == 0) encher();
        const int n = std::min(disponivel_, frames - feito);
        for (int i = 0; i < n; ++i)
            for (int c = 0; c < channels; ++c)
                out[static_cast<std::size_t>(feito + i) * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] =
                    c < canais_ ? fifo_[static_cast<std::size_t>(c) * kRenderQuantum + static_cast<std::size_t>(lido_ + i)] : 0.0f;
        lido_ += n;
        disponivel_ -= n;
        feito += n;
    }
}

}  // namespace audio
