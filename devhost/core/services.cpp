// devhost's own implementation of every service the host hands a plug-in.
// The services are plain C functions with no context argument, so their
// bookkeeping is process-wide, behind one mutex; the pixel work of fill and
// copy runs outside it. A service never throws and never crashes on a call
// made wrongly: it reports the misuse and returns kServiceError (or null, or
// an empty text) instead.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>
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
#include "devhost/core/dev_host.h"

namespace devhost {
namespace {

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

// Format and copy string write at most this many characters, then the NUL:
// the reply's message buffer is the largest destination the plug-in has.
constexpr size_t kLongestText = kReplyMessageBytes - 1;

// A string table with no end within this many entries is refused.
constexpr size_t kLongestStringTable = 4096;

// Released string-table ids remembered, so that a second release or a
// get-string after the release is told apart from an id never handed out.
// Older ones are forgotten, as disposed handles are, so that a process that
// runs session after session keeps bounded books.
constexpr size_t kRememberedReleases = 1024;

constexpr char kNoText[] = "";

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

struct StringTableEntry {
  std::vector<std::string> texts;  // by StringId; get string points in here
  uint64_t session = 0;
};

struct Books {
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

  std::unordered_map<uint32_t, StringTableEntry> stringTables;
  // The last kRememberedReleases released ids, oldest first, and the same
  // ids as a set.
  std::deque<uint32_t> releaseOrder;
  std::unordered_set<uint32_t> releasedStringTables;
  uint32_t nextStringTable = 1;

  std::unordered_map<uint32_t, std::vector<ParamRecord>> effects;
  uint32_t nextEffect = 1;

  std::unordered_map<uint64_t, internal::SessionCounts> sessions;
  uint64_t nextSession = 1;

  std::vector<std::string> misuse;

  ServiceCalls calls;

  // Faults.
  int refuseNthHandle = 0;
  int handleRequestsSeen = 0;
  uint32_t refuseHandlesOver = 0;
  HostError createStringTableError = 0;
  uint32_t createStringTableObject = 0;
  int failNthAddParameter = 0;
  int addParameterCallsSeen = 0;
  HostError addParameterError = 0;
  HostError fillError = 0;
  HostError copyError = 0;
};

// Never destroyed: a service may still be called while statics go away.
Books& TheBooks() {
  static Books* books = new Books;
  return *books;
}

// The session whose command runs on this thread (0: none).
thread_local uint64_t tSession = 0;

__attribute__((format(printf, 1, 2))) std::string Text(const char* format,
                                                       ...) {
  char buffer[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof(buffer), format, args);
  va_end(args);
  return buffer;
}

// Call with the mutex held.
void ReportLocked(Books& books, std::string line) {
  books.misuse.push_back(std::move(line));
}

void Report(std::string line) {
  Books& books = TheBooks();
  std::lock_guard<std::mutex> lock(books.mutex);
  ReportLocked(books, std::move(line));
}

// A rectangle in 32 bits, so that sizes and bounds never wrap.
struct Box {
  int32_t top;
  int32_t left;
  int32_t bottom;
  int32_t right;
};

Box BoxOf(const Rect16& rect) {
  return {rect.top, rect.left, rect.bottom, rect.right};
}

bool IsEmpty(const Box& box) {
  return box.bottom <= box.top || box.right <= box.left;
}

bool LiesInside(const Box& box, const LayerImage& image) {
  return box.left >= 0 && box.top >= 0 && box.right <= image.width &&
         box.bottom <= image.height;
}

std::string BoxText(const Box& box) {
  return Text("(top %d, left %d, bottom %d, right %d)", box.top, box.left,
              box.bottom, box.right);
}

// Empty when the image can be walked row by row; otherwise why not.
std::string ImageFault(const LayerImage* image) {
  if (image == nullptr) {
    return "no image";
  }
  if (image->width < 0 || image->height < 0) {
    return Text("image of negative size %d x %d", image->width, image->height);
  }
  if (image->width > 0 && image->height > 0 && image->pixels == nullptr) {
    return "image without pixels";
  }
  if (int64_t{image->rowBytes} < int64_t{4} * image->width) {
    return Text("row bytes %d below 4 x width %d", image->rowBytes,
                image->width);
  }
  return {};
}

unsigned char* RowOf(const LayerImage& image, int32_t y) {
  return reinterpret_cast<unsigned char*>(image.pixels) +
         static_cast<ptrdiff_t>(y) * image.rowBytes;
}

// Writes at most kLongestText characters and the NUL.
void WriteBounded(char* destination, const std::string& text,
                  const char* service) {
  size_t length = text.size();
  if (length > kLongestText) {
    Report(
        Text("%s: %lu characters do not fit the 256-byte message, cut to "
             "%lu",
             service, static_cast<unsigned long>(length),
             static_cast<unsigned long>(kLongestText)));
    length = kLongestText;
  }
  std::memcpy(destination, text.data(), length);
  destination[length] = '\0';
}

// --- Services -------------------------------------------------------------

// Lets a pooled block go; the next block. Call with the mutex held.
std::deque<PooledBlock>::iterator DropPooledLocked(
    Books& books, std::deque<PooledBlock>::iterator block) {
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

void ClearPoolLocked(Books& books) {
  books.pool.clear();
  books.pooledBytes = 0;
  books.poolCounts.clear();
}

// A pooled block of `size` bytes that the current session gave back, or
// null. Call with the mutex held.
std::unique_ptr<unsigned char[]> TakePooledLocked(Books& books, uint32_t size) {
  for (auto block = books.pool.begin(); block != books.pool.end(); ++block) {
    if (block->size == size && block->session == tSession) {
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
void PoolMemoryLocked(Books& books, std::unique_ptr<unsigned char[]> memory,
                      uint32_t size, uint64_t session) {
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
std::unique_ptr<void*> TakeSlotLocked(Books& books) {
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
std::unique_ptr<unsigned char[]> FreshMemory(Books& books, uint32_t size) {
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

HostHandle NewHandle(uint32_t size) {
  Books& books = TheBooks();
  std::unique_lock<std::mutex> lock(books.mutex);
  ++books.handleRequestsSeen;
  ++books.calls.newHandle;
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
    entry.session = tSession;
    HostHandle handle = entry.slot.get();
    books.handles.emplace(handle, std::move(entry));
    ++books.aliveHandles;
    ++books.sessions[tSession].handles;
    return handle;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// The live entry of a handle, or null after reporting why not.
HandleEntry* LiveHandleLocked(Books& books, HostHandle handle,
                              const char* service) {
  auto found = books.handles.find(handle);
  if (found != books.handles.end()) {
    return &found->second;
  }
  if (books.disposed.count(handle) != 0) {
    ReportLocked(books, Text("%s: handle %p was already disposed", service,
                             static_cast<void*>(handle)));
  } else {
    ReportLocked(books, Text("%s: unknown handle %p", service,
                             static_cast<void*>(handle)));
  }
  return nullptr;
}

void* LockHandle(HostHandle handle) {
  Books& books = TheBooks();
  std::lock_guard<std::mutex> lock(books.mutex);
  HandleEntry* entry = LiveHandleLocked(books, handle, "lock handle");
  return entry != nullptr ? *entry->slot : nullptr;
}

void DisposeHandle(HostHandle handle) {
  Books& books = TheBooks();
  std::lock_guard<std::mutex> lock(books.mutex);
  auto found = books.handles.find(handle);
  if (found == books.handles.end()) {
    LiveHandleLocked(books, handle, "dispose handle");  // reports it
    return;
  }
  HandleEntry entry = std::move(found->second);
  books.handles.erase(found);
  --books.aliveHandles;
  auto counts = books.sessions.find(entry.session);
  if (counts != books.sessions.end()) {
    --counts->second.handles;
  }
  *entry.slot = nullptr;
  try {
    books.disposed.insert(handle);
    books.disposedSlots.push_back(std::move(entry.slot));
  } catch (const std::bad_alloc&) {
    books.disposed.erase(handle);  // forgotten at once; the slot goes
  }
  PoolMemoryLocked(books, std::move(entry.memory), entry.size, entry.session);
}

// Registers a string-table object under a new or a chosen id.
void AddStringTableLocked(Books& books, uint32_t object,
                          std::vector<std::string> texts) {
  StringTableEntry entry;
  entry.texts = std::move(texts);
  entry.session = tSession;
  books.stringTables[object] = std::move(entry);
  if (books.releasedStringTables.erase(object) != 0) {
    const auto remembered =
        std::find(books.releaseOrder.begin(), books.releaseOrder.end(), object);
    if (remembered != books.releaseOrder.end()) {
      books.releaseOrder.erase(remembered);
    }
  }
  ++books.sessions[tSession].stringTables;
}

// Remembers a released id, forgetting the oldest once the record is full.
void RememberReleaseLocked(Books& books, uint32_t object) {
  if (books.releaseOrder.size() == kRememberedReleases) {
    books.releasedStringTables.erase(books.releaseOrder.front());
    books.releaseOrder.pop_front();
  }
  try {
    books.releasedStringTables.insert(object);
    books.releaseOrder.push_back(object);
  } catch (const std::bad_alloc&) {
    // Forgotten at once: a later use of the id is reported as unknown.
    books.releasedStringTables.erase(object);
  }
}

// Ids come from a counter, so that one is not handed out again before the
// counter comes round (after 2^32 - 1 tables), and never over a live or a
// remembered one, nor over a chosen one.
uint32_t FreshStringTableIdLocked(Books& books) {
  for (;;) {
    const uint32_t id = books.nextStringTable++;
    if (books.nextStringTable == 0) {
      books.nextStringTable = 1;
    }
    if (books.stringTables.count(id) == 0 &&
        books.releasedStringTables.count(id) == 0) {
      return id;
    }
  }
}

HostError CreateStringTable(const StringTable* table, int32_t, const char* name,
                            int32_t, uint32_t* object) {
  Books& books = TheBooks();
  std::lock_guard<std::mutex> lock(books.mutex);
  ++books.calls.createStringTable;
  try {
    if (object == nullptr) {
      ReportLocked(books, "create string table: no place for the object");
      return kServiceError;
    }
    if (books.createStringTableError != 0) {
      const uint32_t chosen = books.createStringTableObject;
      if (chosen != 0) {
        if (books.stringTables.count(chosen) != 0) {
          ReportLocked(books, Text("create string table: the failing object "
                                   "%u is already alive",
                                   chosen));
        } else {
          AddStringTableLocked(books, chosen, {});
        }
        *object = chosen;
      }
      return books.createStringTableError;
    }
    if (table == nullptr || name == nullptr) {
      ReportLocked(books, "create string table: no table or no name");
      return kServiceError;
    }
    // The table is pointers up to an entry with all bits set; read each
    // entry as a whole word, since the end marker is no pointer.
    const unsigned char* entries =
        reinterpret_cast<const unsigned char*>(table);
    std::vector<std::string> texts;
    for (size_t index = 0;; ++index) {
      if (index == kLongestStringTable) {
        ReportLocked(books,
                     Text("create string table: no end marker within "
                          "%lu entries",
                          static_cast<unsigned long>(kLongestStringTable)));
        return kServiceError;
      }
      uintptr_t word = 0;
      std::memcpy(&word, entries + index * sizeof(word), sizeof(word));
      if (word == ~uintptr_t{0}) {
        break;
      }
      if (word == 0) {
        ReportLocked(books, Text("create string table: entry %lu is null",
                                 static_cast<unsigned long>(index)));
        texts.emplace_back();
        continue;
      }
      texts.emplace_back(reinterpret_cast<const char*>(word));
    }
    const uint32_t id = FreshStringTableIdLocked(books);
    AddStringTableLocked(books, id, std::move(texts));
    *object = id;
    return kHostOk;
  } catch (const std::bad_alloc&) {
    return kHostOutOfMemory;
  }
}

// Reports an object that is not alive, telling a released one apart.
void ReportDeadStringTableLocked(Books& books, uint32_t object,
                                 const char* service) {
  if (books.releasedStringTables.count(object) != 0) {
    ReportLocked(books, Text("%s: string table %u was already released",
                             service, object));
  } else {
    ReportLocked(books, Text("%s: unknown string table %u", service, object));
  }
}

const char* GetString(uint32_t object, StringId id) {
  Books& books = TheBooks();
  std::lock_guard<std::mutex> lock(books.mutex);
  auto found = books.stringTables.find(object);
  if (found == books.stringTables.end()) {
    ReportDeadStringTableLocked(books, object, "get string");
    return kNoText;
  }
  const std::vector<std::string>& texts = found->second.texts;
  if (id < 0 || static_cast<size_t>(id) >= texts.size()) {
    ReportLocked(books, Text("get string: string table %u has no string %d",
                             object, id));
    return kNoText;
  }
  return texts[static_cast<size_t>(id)].c_str();
}

void ReleaseStringTable(uint32_t object) {
  Books& books = TheBooks();
  std::lock_guard<std::mutex> lock(books.mutex);
  auto found = books.stringTables.find(object);
  if (found == books.stringTables.end()) {
    ReportDeadStringTableLocked(books, object, "release string table");
    return;
  }
  auto counts = books.sessions.find(found->second.session);
  if (counts != books.sessions.end()) {
    --counts->second.stringTables;
  }
  books.stringTables.erase(found);
  RememberReleaseLocked(books, object);
}

bool IsDeclarableKind(int32_t kind) {
  return kind == kParamSlider || kind == kParamAngle || kind == kParamColor ||
         kind == kParamPopup;
}

HostError AddParameter(uint32_t effect, int32_t index,
                       const ParamRecord* param) {
  Books& books = TheBooks();
  std::lock_guard<std::mutex> lock(books.mutex);
  auto found = books.effects.find(effect);
  if (found == books.effects.end()) {
    ReportLocked(books, Text("add parameter: unknown effect %u", effect));
    return kServiceError;
  }
  if (param == nullptr) {
    ReportLocked(books, "add parameter: no record");
    return kServiceError;
  }
  ++books.addParameterCallsSeen;
  ++books.calls.addParameter;
  if (books.failNthAddParameter != 0 &&
      books.addParameterCallsSeen == books.failNthAddParameter) {
    books.failNthAddParameter = 0;
    return books.addParameterError;
  }
  const unsigned long number =
      static_cast<unsigned long>(found->second.size() + 1);
  if (index != -1) {
    ReportLocked(books, Text("add parameter %lu: index %d, not -1 (append)",
                             number, index));
  }
  if (std::memchr(param->name, '\0', sizeof(param->name)) == nullptr) {
    ReportLocked(books,
                 Text("add parameter %lu: name without its NUL", number));
  }
  if (!IsDeclarableKind(param->kind)) {
    ReportLocked(books, Text("add parameter %lu: kind %d cannot be declared",
                             number, param->kind));
  }
  try {
    found->second.push_back(*param);
  } catch (const std::bad_alloc&) {
    return kHostOutOfMemory;
  }
  return kHostOk;
}

// Checks shared by fill and copy; call with the mutex held.
bool KnownEffectLocked(Books& books, uint32_t effect, const char* service) {
  if (books.effects.count(effect) == 0) {
    ReportLocked(books, Text("%s: unknown effect %u", service, effect));
    return false;
  }
  return true;
}

bool SoundImageLocked(Books& books, const LayerImage* image,
                      const char* service, const char* which) {
  const std::string fault = ImageFault(image);
  if (!fault.empty()) {
    ReportLocked(books, Text("%s: %s: %s", service, which, fault.c_str()));
    return false;
  }
  return true;
}

HostError FillImage(uint32_t effect, const Pixel8* color, const Rect16* area,
                    LayerImage* image) {
  Box box{};
  {
    Books& books = TheBooks();
    std::lock_guard<std::mutex> lock(books.mutex);
    ++books.calls.fillImage;
    if (books.fillError != 0) {
      return books.fillError;
    }
    if (!KnownEffectLocked(books, effect, "fill image") ||
        !SoundImageLocked(books, image, "fill image", "image")) {
      return kServiceError;
    }
    box = {0, 0, image->height, image->width};
    if (area != nullptr) {
      box = BoxOf(*area);
      if (!IsEmpty(box) && !LiesInside(box, *image)) {
        ReportLocked(books,
                     Text("fill image: area %s outside the %d x %d image",
                          BoxText(box).c_str(), image->width, image->height));
        return kServiceError;
      }
    }
  }
  if (IsEmpty(box)) {
    return kHostOk;
  }
  // Without a colour every byte of every pixel becomes 0, not only alpha,
  // so every render is byte for byte the same.
  const Pixel8 value = color != nullptr ? *color : Pixel8{0, 0, 0, 0};
  const size_t rowLength = static_cast<size_t>(box.right - box.left) * 4;
  // A value of four equal bytes (zero, without a colour) is a memset of each
  // row; any other value fills the first row and is copied from it.
  if (value.alpha == value.red && value.red == value.green &&
      value.green == value.blue) {
    for (int32_t y = box.top; y < box.bottom; ++y) {
      std::memset(RowOf(*image, y) + box.left * 4, value.alpha, rowLength);
    }
    return kHostOk;
  }
  uint32_t word = 0;
  std::memcpy(&word, &value, sizeof(word));
  unsigned char* first = RowOf(*image, box.top) + box.left * 4;
  for (size_t at = 0; at < rowLength; at += 4) {
    std::memcpy(first + at, &word, sizeof(word));
  }
  for (int32_t y = box.top + 1; y < box.bottom; ++y) {
    std::memcpy(RowOf(*image, y) + box.left * 4, first, rowLength);
  }
  return kHostOk;
}

HostError CopyImage(uint32_t effect, const LayerImage* source,
                    LayerImage* destination, const Rect16* sourceRect,
                    const Rect16* destinationRect) {
  Box from{};
  Box to{};
  {
    Books& books = TheBooks();
    std::lock_guard<std::mutex> lock(books.mutex);
    ++books.calls.copyImage;
    if (books.copyError != 0) {
      return books.copyError;
    }
    if (!KnownEffectLocked(books, effect, "copy image") ||
        !SoundImageLocked(books, source, "copy image", "source") ||
        !SoundImageLocked(books, destination, "copy image", "destination")) {
      return kServiceError;
    }
    if (sourceRect == nullptr || destinationRect == nullptr) {
      ReportLocked(books, "copy image: a rectangle is missing");
      return kServiceError;
    }
    from = BoxOf(*sourceRect);
    to = BoxOf(*destinationRect);
    // The trimming of a layer wholly outside the output leaves an empty or
    // inverted pair: nothing to copy, and no fault.
    if (IsEmpty(from) || IsEmpty(to)) {
      return kHostOk;
    }
    if (from.bottom - from.top != to.bottom - to.top ||
        from.right - from.left != to.right - to.left) {
      ReportLocked(books,
                   Text("copy image: source %s and destination %s differ in "
                        "size",
                        BoxText(from).c_str(), BoxText(to).c_str()));
      return kServiceError;
    }
    if (!LiesInside(from, *source)) {
      ReportLocked(books,
                   Text("copy image: source %s outside the %d x %d image",
                        BoxText(from).c_str(), source->width, source->height));
      return kServiceError;
    }
    if (!LiesInside(to, *destination)) {
      ReportLocked(books, Text("copy image: destination %s outside the %d x "
                               "%d image",
                               BoxText(to).c_str(), destination->width,
                               destination->height));
      return kServiceError;
    }
  }
  const size_t rowLength = static_cast<size_t>(from.right - from.left) * 4;
  for (int32_t row = 0; row < from.bottom - from.top; ++row) {
    const unsigned char* in = RowOf(*source, from.top + row) + from.left * 4;
    unsigned char* out = RowOf(*destination, to.top + row) + to.left * 4;
    std::memmove(out, in, rowLength);
  }
  return kHostOk;
}

// Each "%ld" takes the next argument as a 32-bit int (a plug-in built for
// the host passes 32-bit values, while long is 64 bits here); "%%" is one
// '%'; anything else stands as it is.
void FormatString(char* destination, const char* format, ...) {
  if (destination == nullptr) {
    Report("format string: no destination");
    return;
  }
  if (format == nullptr) {
    Report("format string: no format");
    destination[0] = '\0';
    return;
  }
  std::string text;
  va_list args;
  va_start(args, format);
  for (const char* at = format; *at != '\0';) {
    if (at[0] == '%' && at[1] == 'l' && at[2] == 'd') {
      text += std::to_string(va_arg(args, int));
      at += 3;
    } else if (at[0] == '%' && at[1] == '%') {
      text += '%';
      at += 2;
    } else {
      text += *at++;
    }
  }
  va_end(args);
  WriteBounded(destination, text, "format string");
}

void CopyString(char* destination, const char* source) {
  if (destination == nullptr) {
    Report("copy string: no destination");
    return;
  }
  if (source == nullptr) {
    Report("copy string: no source");
    destination[0] = '\0';
    return;
  }
  // Never read further than one past what may be written.
  WriteBounded(destination,
               std::string(source, strnlen(source, kLongestText + 1)),
               "copy string");
}

}  // namespace

// --- Records ----------------------------------------------------------------

UtilityServices MakeUtilityServices() {
  UtilityServices utilities{};
  utilities.copyImage = CopyImage;
  utilities.fillImage = FillImage;
  utilities.newHandle = NewHandle;
  utilities.lockHandle = LockHandle;
  utilities.dispose = DisposeHandle;
  utilities.format = FormatString;
  utilities.copyString = CopyString;
  return utilities;
}

void InitCallRecord(HostCallRecord* call, UtilityServices* utilities,
                    uint32_t effect) {
  *call = HostCallRecord{};
  call->addParameter = AddParameter;
  call->createStringTable = CreateStringTable;
  call->getString = GetString;
  call->releaseStringTable = ReleaseStringTable;
  call->utilities = utilities;
  call->effect = effect;
  call->downsampleXNumerator = 1;
  call->downsampleXDenominator = 1;
  call->downsampleYNumerator = 1;
  call->downsampleYDenominator = 1;
}

uint32_t NewEffect() {
  Books& books = TheBooks();
  std::lock_guard<std::mutex> lock(books.mutex);
  const uint32_t effect = books.nextEffect++;
  books.effects[effect];
  return effect;
}

void ReleaseEffect(uint32_t effect) {
  Books& books = TheBooks();
  std::lock_guard<std::mutex> lock(books.mutex);
  if (books.effects.erase(effect) == 0) {
    ReportLocked(books, Text("release effect: unknown effect %u", effect));
  }
}

std::vector<ParamRecord> AddedParams(uint32_t effect) {
  Books& books = TheBooks();
  std::lock_guard<std::mutex> lock(books.mutex);
  auto found = books.effects.find(effect);
  if (found == books.effects.end()) {
    ReportLocked(books, Text("added params: unknown effect %u", effect));
    return {};
  }
  return found->second;
}

// --- Accounting and faults ---------------------------------------------------

int64_t AliveHandleCount() {
  Books& books = TheBooks();
  std::lock_guard<std::mutex> lock(books.mutex);
  return books.aliveHandles;
}

int64_t AliveStringTableCount() {
  Books& books = TheBooks();
  std::lock_guard<std::mutex> lock(books.mutex);
  return static_cast<int64_t>(books.stringTables.size());
}

void RefuseNthHandleRequest(int n) {
  Books& books = TheBooks();
  std::lock_guard<std::mutex> lock(books.mutex);
  books.refuseNthHandle = n;
  books.handleRequestsSeen = 0;
}

HandleBooks HandleBooksNow() {
  Books& books = TheBooks();
  std::lock_guard<std::mutex> lock(books.mutex);
  HandleBooks now;
  now.live = static_cast<int64_t>(books.handles.size());
  now.remembered = static_cast<int64_t>(books.disposed.size());
  now.pooledBlocks = static_cast<int64_t>(books.pool.size());
  now.pooledBytes = static_cast<int64_t>(books.pooledBytes);
  now.releasedStringTables =
      static_cast<int64_t>(books.releasedStringTables.size());
  return now;
}

void FillFreshHandleMemory(bool fill) {
  Books& books = TheBooks();
  std::lock_guard<std::mutex> lock(books.mutex);
  books.fillFreshMemory = fill;
}

void ReleasePooledMemory() {
  Books& books = TheBooks();
  std::lock_guard<std::mutex> lock(books.mutex);
  ClearPoolLocked(books);
}

void RefuseHandleRequestsOver(uint32_t bytes) {
  Books& books = TheBooks();
  std::lock_guard<std::mutex> lock(books.mutex);
  books.refuseHandlesOver = bytes;
}

void FailCreateStringTable(HostError code, uint32_t object) {
  Books& books = TheBooks();
  std::lock_guard<std::mutex> lock(books.mutex);
  books.createStringTableError = code;
  books.createStringTableObject = object;
}

void FailNthAddParameter(int n, HostError code) {
  Books& books = TheBooks();
  std::lock_guard<std::mutex> lock(books.mutex);
  books.failNthAddParameter = n;
  books.addParameterCallsSeen = 0;
  books.addParameterError = code;
}

void FailFillImage(HostError code) {
  Books& books = TheBooks();
  std::lock_guard<std::mutex> lock(books.mutex);
  books.fillError = code;
}

void FailCopyImage(HostError code) {
  Books& books = TheBooks();
  std::lock_guard<std::mutex> lock(books.mutex);
  books.copyError = code;
}

void ResetFaults() {
  Books& books = TheBooks();
  std::lock_guard<std::mutex> lock(books.mutex);
  books.refuseNthHandle = 0;
  books.handleRequestsSeen = 0;
  books.refuseHandlesOver = 0;
  books.createStringTableError = 0;
  books.createStringTableObject = 0;
  books.failNthAddParameter = 0;
  books.addParameterCallsSeen = 0;
  books.addParameterError = 0;
  books.fillError = 0;
  books.copyError = 0;
}

ServiceCalls CountedServiceCalls() {
  Books& books = TheBooks();
  std::lock_guard<std::mutex> lock(books.mutex);
  return books.calls;
}

void ResetServiceCalls() {
  Books& books = TheBooks();
  std::lock_guard<std::mutex> lock(books.mutex);
  books.calls = {};
}

std::vector<std::string> TakeMisuseReports() {
  Books& books = TheBooks();
  std::lock_guard<std::mutex> lock(books.mutex);
  return std::exchange(books.misuse, {});
}

// --- What the session shares ------------------------------------------------

namespace internal {

uint64_t NewSessionId() {
  Books& books = TheBooks();
  std::lock_guard<std::mutex> lock(books.mutex);
  return books.nextSession++;
}

SessionScope::SessionScope(uint64_t session) : previous_(tSession) {
  tSession = session;
}

SessionScope::~SessionScope() { tSession = previous_; }

SessionCounts CountsOf(uint64_t session) {
  Books& books = TheBooks();
  std::lock_guard<std::mutex> lock(books.mutex);
  auto found = books.sessions.find(session);
  return found != books.sessions.end() ? found->second : SessionCounts{};
}

void ForgetSession(uint64_t session) {
  Books& books = TheBooks();
  std::lock_guard<std::mutex> lock(books.mutex);
  books.sessions.erase(session);
  // Its pooled memory is no other session's to reuse.
  for (auto block = books.pool.begin(); block != books.pool.end();) {
    block = block->session == session ? DropPooledLocked(books, block)
                                      : std::next(block);
  }
}

void ClearAddedParams(uint32_t effect) {
  Books& books = TheBooks();
  std::lock_guard<std::mutex> lock(books.mutex);
  auto found = books.effects.find(effect);
  if (found != books.effects.end()) {
    found->second.clear();
  }
}

void ReportMisuse(std::string line) { Report(std::move(line)); }

}  // namespace internal
}  // namespace devhost
