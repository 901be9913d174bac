// Memory handles: new, lock and dispose, with the books that catch a double
// dispose or a lock after it, and the pool that keeps disposed memory for a
// later request of the same size, as a host's memory manager does.
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>
#include <unordered_set>
#include <utility>

// Memory waiting in the pool is no one's: the address sanitizer and
// valgrind report a plug-in that touches it after the dispose.
#if __has_include(<sanitizer/asan_interface.h>)
#include <sanitizer/asan_interface.h>
#endif
#ifndef ASAN_POISON_MEMORY_REGION
#define ASAN_POISON_MEMORY_REGION(address, size) ((void)(address), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(address, size) \
  ((void)(address), (void)(size))
#endif
#if __has_include(<valgrind/memcheck.h>) && !defined(_WIN32)
#include <valgrind/memcheck.h>
#define VALGRIND_HIDE(address, size) \
  (void)VALGRIND_MAKE_MEM_NOACCESS(address, size)
#define VALGRIND_SHOW(address, size) \
  (void)VALGRIND_MAKE_MEM_UNDEFINED(address, size)
#else
#define VALGRIND_HIDE(address, size) ((void)(address), (void)(size))
#define VALGRIND_SHOW(address, size) ((void)(address), (void)(size))
#endif

#include "devhost/core/bookkeeping.h"
#include "devhost/core/service_books.h"
#include "devhost/core/services.h"

namespace devhost {
namespace {

using internal::CurrentSession;
using internal::ReportMisuse;
using internal::Text;

// New handle memory is filled with this byte, not zeroed, so a plug-in that
// forgets to zero a buffer is caught by its tests.
constexpr unsigned char kFreshMemoryByte = 0xCD;

// Requests above this are refused, as a host short of memory would.
constexpr uint32_t kLargestHandle = uint32_t{1} << 30;

// Disposed handles remembered, so that a second dispose or a lock after
// the dispose is told apart from a call with a handle never made. Older
// ones are forgotten (their slots are handed out again), so the books stay
// bounded over a long session.
constexpr size_t kRememberedDisposals = 1024;

// Freed handle memory kept for reuse, as a host's pool keeps it: a render
// that asks for the sizes of the one before takes no fresh pages. Blocks
// are kept by exact size, so a plug-in that writes past its buffer is still
// caught by the address sanitizer, and are poisoned while they wait.
constexpr size_t kPooledBlocks = 16;
constexpr size_t kPooledBytes = size_t{256} << 20;

struct HandleEntry {
  std::unique_ptr<void*> slot;  // the handle; *slot is the memory's address
  std::unique_ptr<unsigned char[]> memory;
  uint32_t size = 0;
  uint64_t session = 0;
};

struct PooledBlock {
  std::unique_ptr<unsigned char[]> memory;
  uint32_t size = 0;
  uint64_t session = 0;  // the session that disposed of it
};

struct PoolCounts {
  size_t blocks = 0;
  size_t bytes = 0;
};

struct HandleLedger {
  std::mutex mutex;

  // The live handles.
  std::unordered_map<HostHandle, HandleEntry> handles;
  int64_t aliveHandles = 0;
  // The slots of the last kRememberedDisposals disposed handles, oldest
  // first, cleared; a slot is handed out again only once it leaves.
  std::deque<std::unique_ptr<void*>> disposedSlots;
  std::unordered_set<HostHandle> disposed;
  // Freed memory waiting for a request of its size, oldest first.
  std::deque<PooledBlock> pool;
  size_t pooledBytes = 0;
  std::unordered_map<uint64_t, PoolCounts> poolCounts;  // by session
  bool fillFreshMemory = true;

  // Faults.
  int refuseNthHandle = 0;
  int handleRequestsSeen = 0;
  uint32_t refuseHandlesOver = 0;
};

// Never destroyed: a service may still be called while statics go away.
HandleLedger& TheBooks() {
  static HandleLedger* books = new HandleLedger;
  return *books;
}

// Lets a pooled block go; the next block. Call with the mutex held.
std::deque<PooledBlock>::iterator DropPooledLocked(
    HandleLedger& books, std::deque<PooledBlock>::iterator block) {
  books.pooledBytes -= block->size;
  auto counts = books.poolCounts.find(block->session);
  if (counts != books.poolCounts.end()) {
    counts->second.bytes -= block->size;
    if (--counts->second.blocks == 0) {
      books.poolCounts.erase(counts);
    }
  }
  return books.pool.erase(block);
}

void ClearPoolLocked(HandleLedger& books) {
  books.pool.clear();
  books.pooledBytes = 0;
  books.poolCounts.clear();
}

// A pooled block of `size` bytes that the current session gave back, or
// null. Call with the mutex held.
std::unique_ptr<unsigned char[]> TakePooledLocked(HandleLedger& books,
                                                  uint32_t size) {
  for (auto block = books.pool.begin(); block != books.pool.end(); ++block) {
    if (block->size == size && block->session == CurrentSession()) {
      std::unique_ptr<unsigned char[]> memory = std::move(block->memory);
      DropPooledLocked(books, block);
      ASAN_UNPOISON_MEMORY_REGION(memory.get(), size);
      VALGRIND_SHOW(memory.get(), size);
      return memory;
    }
  }
  return nullptr;
}

// Keeps disposed memory for a later request of its session, within the
// bounds of that session's pool: each session (each worker of a batch)
// reuses its own blocks.
void PoolMemoryLocked(HandleLedger& books,
                      std::unique_ptr<unsigned char[]> memory, uint32_t size,
                      uint64_t session) {
  if (memory == nullptr || size == 0 || size > kPooledBytes) {
    return;
  }
  const auto full = [&] {
    const PoolCounts& counts = books.poolCounts[session];
    return counts.blocks >= kPooledBlocks || counts.bytes > kPooledBytes - size;
  };
  for (auto block = books.pool.begin(); block != books.pool.end() && full();) {
    block = block->session == session ? DropPooledLocked(books, block)
                                      : std::next(block);
  }
  ASAN_POISON_MEMORY_REGION(memory.get(), size);
  VALGRIND_HIDE(memory.get(), size);
  books.pool.push_back({std::move(memory), size, session});
  books.pooledBytes += size;
  PoolCounts& counts = books.poolCounts[session];
  ++counts.blocks;
  counts.bytes += size;
}

// A slot for a new handle: the oldest remembered one once the memory of
// disposals is full, else a new one.
std::unique_ptr<void*> TakeSlotLocked(HandleLedger& books) {
  if (books.disposedSlots.size() < kRememberedDisposals) {
    return std::make_unique<void*>(nullptr);
  }
  std::unique_ptr<void*> slot = std::move(books.disposedSlots.front());
  books.disposedSlots.pop_front();
  books.disposed.erase(slot.get());
  return slot;
}

// Fresh memory of `size` bytes, or null when there is none to be had once
// the pool has been given back.
std::unique_ptr<unsigned char[]> FreshMemory(HandleLedger& books,
                                             uint32_t size) {
  unsigned char* fresh = new (std::nothrow) unsigned char[size];
  if (fresh == nullptr) {
    {
      // What waits in the pool is the host's to give back before refusing.
      std::lock_guard<std::mutex> lock(books.mutex);
      ClearPoolLocked(books);
    }
    fresh = new (std::nothrow) unsigned char[size];
  }
  return std::unique_ptr<unsigned char[]>(fresh);
}

// The live entry of a handle, or null after reporting why not.
HandleEntry* LiveHandleLocked(HandleLedger& books, HostHandle handle,
                              const char* service) {
  auto found = books.handles.find(handle);
  if (found != books.handles.end()) {
    return &found->second;
  }
  if (books.disposed.count(handle) != 0) {
    ReportMisuse(Text("%s: handle %p was already disposed", service,
                      static_cast<void*>(handle)));
  } else {
    ReportMisuse(
        Text("%s: unknown handle %p", service, static_cast<void*>(handle)));
  }
  return nullptr;
}

}  // namespace

namespace internal {

HostHandle NewHandle(uint32_t size) {
  HandleLedger& books = TheBooks();
  std::unique_lock<std::mutex> lock(books.mutex);
  ++books.handleRequestsSeen;
  CountCall(&ServiceCalls::newHandle);
  if (books.refuseNthHandle != 0 &&
      books.handleRequestsSeen == books.refuseNthHandle) {
    books.refuseNthHandle = 0;
    return nullptr;
  }
  if (books.refuseHandlesOver != 0 && size > books.refuseHandlesOver) {
    return nullptr;
  }
  if (size > kLargestHandle) {
    return nullptr;
  }
  try {
    HandleEntry entry;
    // Fresh memory is taken, and any memory filled, without the mutex, so
    // that the workers of a batch fault in their pages side by side rather
    // than in turn.
    entry.memory = TakePooledLocked(books, size);
    const bool fill = books.fillFreshMemory;
    lock.unlock();
    if (entry.memory == nullptr) {
      entry.memory = FreshMemory(books, size);
      if (entry.memory == nullptr) {
        return nullptr;
      }
    }
    if (fill) {
      std::memset(entry.memory.get(), kFreshMemoryByte, size);
    }
    lock.lock();
    entry.slot = TakeSlotLocked(books);
    *entry.slot = entry.memory.get();
    entry.size = size;
    entry.session = CurrentSession();
    HostHandle handle = entry.slot.get();
    books.handles.emplace(handle, std::move(entry));
    ++books.aliveHandles;
    CountAlive(CurrentSession(), &internal::SessionCounts::handles, 1);
    return handle;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void* LockHandle(HostHandle handle) {
  HandleLedger& books = TheBooks();
  std::lock_guard<std::mutex> lock(books.mutex);
  HandleEntry* entry = LiveHandleLocked(books, handle, "lock handle");
  return entry != nullptr ? *entry->slot : nullptr;
}

void DisposeHandle(HostHandle handle) {
  HandleLedger& books = TheBooks();
  std::lock_guard<std::mutex> lock(books.mutex);
  auto found = books.handles.find(handle);
  if (found == books.handles.end()) {
    LiveHandleLocked(books, handle, "dispose handle");  // reports it
    return;
  }
  HandleEntry entry = std::move(found->second);
  books.handles.erase(found);
  --books.aliveHandles;
  CountAlive(entry.session, &internal::SessionCounts::handles, -1);
  *entry.slot = nullptr;
  try {
    books.disposed.insert(handle);
    books.disposedSlots.push_back(std::move(entry.slot));
  } catch (const std::bad_alloc&) {
    books.disposed.erase(handle);  // forgotten at once; the slot goes
  }
  PoolMemoryLocked(books, std::move(entry.memory), entry.size, entry.session);
}

void DropPooledMemoryOf(uint64_t session) {
  HandleLedger& books = TheBooks();
  std::lock_guard<std::mutex> lock(books.mutex);
  for (auto block = books.pool.begin(); block != books.pool.end();) {
    block = block->session == session ? DropPooledLocked(books, block)
                                      : std::next(block);
  }
}

void ResetHandleFaults() {
  HandleLedger& books = TheBooks();
  std::lock_guard<std::mutex> lock(books.mutex);
  books.refuseNthHandle = 0;
  books.handleRequestsSeen = 0;
  books.refuseHandlesOver = 0;
}

}  // namespace internal

int64_t AliveHandleCount() {
  HandleLedger& books = TheBooks();
  std::lock_guard<std::mutex> lock(books.mutex);
  return books.aliveHandles;
}

void RefuseNthHandleRequest(int n) {
  HandleLedger& books = TheBooks();
  std::lock_guard<std::mutex> lock(books.mutex);
  books.refuseNthHandle = n;
  books.handleRequestsSeen = 0;
}

devhost::HandleBooks HandleBooksNow() {
  devhost::HandleBooks now;
  {
    HandleLedger& books = TheBooks();
    std::lock_guard<std::mutex> lock(books.mutex);
    now.live = static_cast<int64_t>(books.handles.size());
    now.remembered = static_cast<int64_t>(books.disposed.size());
    now.pooledBlocks = static_cast<int64_t>(books.pool.size());
    now.pooledBytes = static_cast<int64_t>(books.pooledBytes);
  }
  now.releasedStringTables = internal::RememberedReleaseCount();
  return now;
}

void FillFreshHandleMemory(bool fill) {
  HandleLedger& books = TheBooks();
  std::lock_guard<std::mutex> lock(books.mutex);
  books.fillFreshMemory = fill;
}

void ReleasePooledMemory() {
  HandleLedger& books = TheBooks();
  std::lock_guard<std::mutex> lock(books.mutex);
  ClearPoolLocked(books);
}

void RefuseHandleRequestsOver(uint32_t bytes) {
  HandleLedger& books = TheBooks();
  std::lock_guard<std::mutex> lock(books.mutex);
  books.refuseHandlesOver = bytes;
}

}  // namespace devhost
