#include "devhost/tool/platform/heap.h"

#include <cstdint>
#include <cstdlib>
#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace devhost {

// A 4K render allocates and frees buffers of tens of megabytes. The C
// library would map each one afresh and unmap it when freed, and the kernel
// would fault in and zero every 4 KiB page again: a third of the time of
// `devhost render` (bench/png_bench.cpp). So the buffers come from one heap
// that keeps what is freed, shared by every thread, whose first 512 MiB
// (address space only, until used) the kernel may back with 2 MiB pages.
// Not under the sanitizers, which bring their own allocator, nor in a
// 32-bit process, whose address space is too small to set half a GiB
// aside.
void PrepareHeap() {
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && \
    !defined(__SANITIZE_THREAD__) && UINTPTR_MAX > 0xFFFFFFFFu
  mallopt(M_MMAP_MAX, 0);
  mallopt(M_TRIM_THRESHOLD, INT32_MAX);
  mallopt(M_ARENA_MAX, 1);
  constexpr size_t kHeap = size_t{512} << 20;
  void* start = sbrk(0);
  void* block = std::malloc(kHeap);
  std::free(block);
  void* end = sbrk(0);
  // Huge pages are an offer the kernel may refuse; nothing depends on it.
  constexpr uintptr_t kPage = uintptr_t{2} << 20;
  const uintptr_t from =
      (reinterpret_cast<uintptr_t>(start) + kPage - 1) & ~(kPage - 1);
  const uintptr_t to = reinterpret_cast<uintptr_t>(end);
  if (block != nullptr && to > from) {
    madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
  }
#endif
}

void PrepareHeapForThreads(unsigned threads) {
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && \
    !defined(__SANITIZE_THREAD__) && UINTPTR_MAX > 0xFFFFFFFFu
  // The main heap stays the main thread's; each other thread gets an arena
  // of its own, which keeps what it frees for that thread's next file.
  mallopt(M_ARENA_MAX, int(threads < 1 ? 1 : threads));
#else
  (void)threads;
#endif
}

}  // namespace devhost
