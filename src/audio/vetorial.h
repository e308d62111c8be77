// Hot loops compiled twice: for x86-64 machines with AVX2 and FMA (x86-64-v3, chosen once when the
// program loads) and for any x86-64. Elsewhere, or without GCC's function clones, one plain build.
// The AVX2 build may fuse a * b + c, so its results can differ from the plain build's in the last
// bits of a float (never run to run on one machine).
#pragma once

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__gnu_linux__)
#define R9_VETORIAL __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define R9_VETORIAL
#endif

// For helpers of such loops: inlined into each clone, so they are built for its instruction set.
#if defined(__GNUC__)
#define R9_EMBUTIR inline __attribute__((always_inline))
#else
#define R9_EMBUTIR inline
#endif
