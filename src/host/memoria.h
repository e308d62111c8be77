// How the process's allocator keeps memory. By default glibc hands freed memory at the top of the
// heap back to the system and serves large blocks with fresh mappings, so a large song's snapshot,
// plan or undo text is faulted in page by page again on every edit (on a virtual machine each
// fault is dear: a 98 000-note snapshot took 29 ms to copy that way and 0.7 ms on kept pages).
// The application (the screen's server) keeps what it has freed for its next use instead: one
// call before it starts. One-shot commands (render, master) keep the default.
#pragma once

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace host {

inline void guardarMemoriaLiberada() {
#if defined(__GLIBC__)
    mallopt(M_TRIM_THRESHOLD, 512 << 20);  // return freed memory only beyond 512 MiB at the top
    mallopt(M_TOP_PAD, 16 << 20);          // grow the heap 16 MiB at a time
    mallopt(M_MMAP_THRESHOLD, 64 << 20);   // blocks under 64 MiB come from (and go back to) the heap
#endif
}

}  // namespace host
