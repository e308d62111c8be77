// Counts the allocations a thread makes while its `contando` flag is set: the global operator new
// and delete replaced by malloc/free with a counter. Include in exactly one file of a program (a
// test or a benchmark that checks that a thread, e.g. the audio callback's, never allocates).
#pragma once

#include <atomic>
#include <cstdlib>
#include <new>

// GCC pairs the replaced operators below with std::free and warns; they are a matched pair here.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace {
thread_local bool contando = false;
std::atomic<long> alocacoes{0};
}  // namespace

void* operator new(std::size_t n) {
    if (contando) alocacoes.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
