// How hot loops get a second build for x86-64 processors with AVX2 and FMA, beside the plain one
// (SSE2) every x86-64 runs. Two ways, by what the code needs:
//
// - R9_VETORIAL: GCC function clones, for x86-64-v3 and the default, picked once when the program
//   loads (GCC 12 or later on GNU/Linux, whose loader resolves them; elsewhere one plain build;
//   tested on a predefined macro, as this header includes nothing that would define __GLIBC__).
//   For loops the compiler vectorises by itself. Helpers such loops call must be R9_EMBUTIR, so
//   each clone gets its own copy.
// - R9_ALVO_FMA on a function, chosen at run time with avx2FmaDisponivel() (GCC and Clang on x86,
//   not clang-cl, whose processor check needs compiler-rt, which MSVC links lack). For kernels
//   that a caller (or a test) switches explicitly. Vectors stay 128 bits wide under GCC: on a
//   first-generation Zen, 256-bit vectors made the transforms 15-20 % slower than the baseline.
//   Clang takes no vector width in the attribute; its copy uses 256-bit vectors (unmeasured).
//
// The AVX2 builds may fuse a * b + c, so their results can differ from the plain build's in the
// last bits of a float (never run to run on one machine).
#pragma once

#if defined(__GNUC__) && !defined(__clang__) && (defined(__x86_64__) || defined(__i386__)) && \
    defined(__gnu_linux__) && __GNUC__ >= 12
#define R9_VETORIAL __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define R9_VETORIAL
#endif

#if (defined(__GNUC__) || defined(__clang__)) && !defined(_MSC_VER) && (defined(__x86_64__) || defined(__i386__))
#define R9_TEM_FMA 1
#if defined(__clang__)
#define R9_ALVO_FMA __attribute__((target("avx2,fma")))
#else
#define R9_ALVO_FMA __attribute__((target("avx2,fma,prefer-vector-width=128")))
#endif
#else
#define R9_TEM_FMA 0
#define R9_ALVO_FMA
#endif

// Forced into the caller, so it is compiled for the caller's instruction set.
#if defined(_MSC_VER)
#define R9_EMBUTIR __forceinline
#elif defined(__GNUC__) || defined(__clang__)
#define R9_EMBUTIR inline __attribute__((always_inline))
#else
#define R9_EMBUTIR inline
#endif

// A hint to fetch the cache line at p ahead of its use (nothing where the compiler has no such hint).
#if defined(__GNUC__) || defined(__clang__)
#define R9_PREBUSCAR(p) __builtin_prefetch(p)
#else
#define R9_PREBUSCAR(p) ((void)0)
#endif

namespace audio {

// Whether this processor runs the R9_ALVO_FMA builds (always false where they are not built).
// Asked on the control side; the answer is kept.
bool avx2FmaDisponivel() noexcept;

}  // namespace audio
