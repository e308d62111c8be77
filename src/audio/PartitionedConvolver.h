// PartitionedConvolver: exact linear convolution of a stream with a fixed response, by uniformly
// partitioned overlap-save in stages of growing block size (128, 1024, 8192 frames): the first
// stage serves the head of the response with no latency, the larger ones the tail at a fraction of
// the cost. Built on the control side; process() never allocates.
#pragma once

#include <complex>
#include <memory>
#include <vector>

#include "audio/FFT.h"

namespace audio {

class PartitionedConvolver {
public:
    // response: `length` samples, already scaled. quantum: frames per process() call (128).
    PartitionedConvolver(const float* response, std::size_t length, int quantum);
    ~PartitionedConvolver();
    // Adds the convolution of the next `quantum` input frames to `out` (or writes when !accumulate).
    void process(const float* in, float* out, bool accumulate) noexcept;
    void reset() noexcept;
    // The AVX2 + FMA kernels where the processor has them (default), or false for the baseline
    // ones everywhere (the tests run both).
    void usarSimdFma(bool sim) noexcept;
    std::size_t length() const noexcept { return comprimento_; }

private:
    struct Estagio;
    std::vector<std::unique_ptr<Estagio>> estagios_;
    // The input, written once for all stages: the last block of the largest stage, then the frames
    // since. A stage whose block completes reads its last 2B frames where they lie; every block
    // size divides the largest, so all fit until the largest completes and the history shifts.
    std::vector<float> historia_;
    std::size_t maiorBloco_ = 0;
    std::size_t escrita_ = 0;
    std::size_t comprimento_;
    int quantum_;
};

}  // namespace audio
