// ConvolverNode ("ConvolverNode"): convolution with an impulse response (mono, stereo or 4-channel
// true stereo) through a uniformly partitioned FFT; the response is prepared on the control side.
// Graph's thread only.
#pragma once

#include <memory>

#include "audio/AudioBuffer.h"
#include "audio/AudioNodeOptions.h"

namespace audio {

struct ConvolverOptions : AudioNodeOptions {
    std::shared_ptr<const AudioBuffer> buffer;
    bool disableNormalization = false;
};

class PartitionedConvolver;

class ConvolverNode : public AudioNode {
public:
    using Options = ConvolverOptions;
    // A response made ready off the rendering thread: the buffer and its scaled, transformed
    // partitions per channel. What trocarResposta hands back is dropped on the control side.
    struct Resposta {
        std::shared_ptr<const AudioBuffer> buffer;
        std::unique_ptr<PartitionedConvolver> conv[4];
        int canais = 0;
        Resposta();
        ~Resposta();
    };
    // Any thread. Throws as setBuffer.
    static std::unique_ptr<Resposta> prepararResposta(std::shared_ptr<const AudioBuffer> b, float sampleRate,
                                                      bool normalizar = true);
    // Rendering thread: the prepared response takes over with empty histories; the one it
    // replaces comes back in r. Allocation-free.
    void trocarResposta(std::unique_ptr<Resposta>& r) noexcept;

    ConvolverNode(BaseAudioContext& ctx, const ConvolverOptions& o);
    ~ConvolverNode() override;
    // NotSupportedError for a buffer of other than 1, 2 or 4 channels or of another sample rate.
    void setBuffer(std::shared_ptr<const AudioBuffer> b);
    const std::shared_ptr<const AudioBuffer>& buffer() const noexcept { return buffer_; }
    bool normalize() const noexcept { return normalizar_; }
    void setNormalize(bool n) noexcept { normalizar_ = n; }
    // channelCount at most 2, mode never "max" (NotSupportedError).
    void setChannelCount(int n) override;
    void setChannelCountMode(ChannelCountMode m) override;
    double tailTime() const noexcept override;
    void init(const ConvolverOptions& o);

    // The W3C normalisation scale for a response, with the calibration constant measured in Chromium.
    static float normalizationScale(const AudioBuffer& b);

private:
    void process(const RenderQuantum& q) noexcept override;
    void resetNode() noexcept override;
    bool repousa() const noexcept override;
    std::shared_ptr<const AudioBuffer> buffer_;
    bool normalizar_ = true;
    std::unique_ptr<PartitionedConvolver> conv_[4];
    int respostas_ = 0;
};

}  // namespace audio
