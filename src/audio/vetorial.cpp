/*
 * Answers whether the processor runs both AVX2 and FMA, checking once and keeping the answer.
 */
#include "audio/vetorial.h"

namespace audio {

bool avx2FmaDisponivel() noexcept {
#if R9_TEM_FMA
    // The lambda runs once, at the first call; later calls only read the stored answer.
    static const bool sim = [] {
        // Initialises the processor data that the checks below read.
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    }();
    return sim;
#else
    return false;
#endif
}

}  // namespace audio
