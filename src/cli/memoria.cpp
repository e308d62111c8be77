// Large blocks of the command line's memory in huge pages (Linux). Whole songs are held as a few
// buffers of tens to hundreds of megabytes; touching them page by page costs a page fault per
// 4 KiB, which on a virtual machine is a good part of a master's or a measurement's time. Blocks
// of 8 MiB and more are marked for transparent huge pages (2 MiB) before their first touch; the
// rest of the program allocates as usual. Sanitizer builds keep their own allocator (and its
// checks of new against delete).
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define R9_SANITIZADOR 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define R9_SANITIZADOR 1
#endif

#if defined(__linux__) && !defined(R9_SANITIZADOR)

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

constexpr std::size_t GRANDE = std::size_t{8} << 20;
constexpr std::uintptr_t PAGINA_GRANDE = std::uintptr_t{2} << 20;

void* reservar(std::size_t n) {
    void* p = std::malloc(n == 0 ? 1 : n);
    if (!p) throw std::bad_alloc();
    if (n >= GRANDE) {
        // Only the whole huge pages inside the block (its first bytes hold the allocator's header).
        const auto ini = (reinterpret_cast<std::uintptr_t>(p) + PAGINA_GRANDE - 1) & ~(PAGINA_GRANDE - 1);
        const auto fim = (reinterpret_cast<std::uintptr_t>(p) + n) & ~(PAGINA_GRANDE - 1);
        if (fim > ini) madvise(reinterpret_cast<void*>(ini), fim - ini, MADV_HUGEPAGE);
    }
    return p;
}

}  // namespace

void* operator new(std::size_t n) { return reservar(n); }
void* operator new[](std::size_t n) { return reservar(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

#endif
