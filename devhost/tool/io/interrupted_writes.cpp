#include "devhost/tool/io/interrupted_writes.h"

#include <atomic>
#include <csignal>
#include <cstring>

#ifdef _WIN32
#include <io.h>
#include <stdlib.h>
#else
#include <unistd.h>
#endif

namespace devhost {
namespace {

// Each slot's word: its state in the low two bits, and above them a
// generation that moves on each time the slot is freed, so that a ticket of
// an earlier registration can never forget a later one.
enum : uint32_t {
  kFree = 0,     // nothing registered
  kFilling = 1,  // a path being written in
  kHeld = 2,     // a registered path
  kTaken = 3,    // being removed by RemoveRegisteredTemporaries
  kStateBits = 3,
};

struct Slot {
  std::atomic<uint32_t> word{kFree};
  char path[kLongestTemporaryPath];
};
static_assert(std::atomic<uint32_t>::is_always_lock_free,
              "a signal handler may only use lock-free atomics");

// Static storage: zero pages until a slot is used.
Slot gSlots[kTemporarySlots];

uint32_t Generation(uint32_t word) { return word >> 2; }
uint32_t Word(uint32_t generation, uint32_t state) {
  return (generation << 2) | state;
}

bool RemoveFile(const char* path) {
#ifdef _WIN32
  return _unlink(path) == 0;
#else
  return unlink(path) == 0;
#endif
}

// A line built without allocating, for the signal handler.
struct Line {
  char text[128];
  size_t used = 0;

  void Add(const char* part) {
    while (*part != '\0' && used < sizeof(text)) {
      text[used++] = *part++;
    }
  }
  void AddNumber(size_t number) {
    char digits[24];
    size_t count = 0;
    do {
      digits[count++] = static_cast<char>('0' + number % 10);
      number /= 10;
    } while (number != 0);
    while (count > 0 && used < sizeof(text)) {
      text[used++] = digits[--count];
    }
  }
};

void OnInterrupt(int signal) {
  // A second signal while the first is handled changes nothing: the first
  // handler removes the files and exits.
  static std::atomic<int> handling{0};
  if (handling.exchange(1) != 0) {
    return;
  }
  const size_t removed = RemoveRegisteredTemporaries();
  Line line;
  line.Add(signal == SIGINT ? "devhost: interrupted (SIGINT)"
                            : "devhost: interrupted (SIGTERM)");
  if (removed > 0) {
    line.Add("; removed ");
    line.AddNumber(removed);
    line.Add(removed == 1 ? " unfinished temporary file"
                          : " unfinished temporary files");
  }
  line.Add("\n");
#ifdef _WIN32
  _write(2, line.text, static_cast<unsigned>(line.used));
#else
  ssize_t ignored = write(2, line.text, line.used);
  (void)ignored;
#endif
  _exit(128 + signal);
}

}  // namespace

TemporaryTicket RegisterTemporary(const char* path) {
  const size_t length = std::strlen(path);
  if (length >= kLongestTemporaryPath) {
    return {};
  }
  for (size_t i = 0; i < kTemporarySlots; ++i) {
    Slot& slot = gSlots[i];
    uint32_t word = slot.word.load(std::memory_order_relaxed);
    if ((word & kStateBits) != kFree ||
        !slot.word.compare_exchange_strong(word,
                                           Word(Generation(word), kFilling),
                                           std::memory_order_acquire)) {
      continue;
    }
    std::memcpy(slot.path, path, length + 1);
    slot.word.store(Word(Generation(word), kHeld), std::memory_order_release);
    return {static_cast<int>(i), Generation(word)};
  }
  return {};
}

void ForgetTemporary(TemporaryTicket* ticket) {
  if (ticket->slot < 0 || size_t(ticket->slot) >= kTemporarySlots) {
    ticket->slot = -1;
    return;
  }
  uint32_t held = Word(ticket->generation, kHeld);
  // Fails when the handler has taken the slot, or it was forgotten already.
  gSlots[ticket->slot].word.compare_exchange_strong(
      held, Word(ticket->generation + 1, kFree), std::memory_order_acq_rel);
  ticket->slot = -1;
}

size_t RemoveRegisteredTemporaries() {
  size_t removed = 0;
  for (Slot& slot : gSlots) {
    uint32_t word = slot.word.load(std::memory_order_acquire);
    if ((word & kStateBits) != kHeld ||
        !slot.word.compare_exchange_strong(word, Word(Generation(word), kTaken),
                                           std::memory_order_acq_rel)) {
      continue;
    }
    // Gone already when its rename came first.
    if (RemoveFile(slot.path)) {
      ++removed;
    }
    slot.word.store(Word(Generation(word) + 1, kFree),
                    std::memory_order_release);
  }
  return removed;
}

size_t RegisteredTemporaries() {
  size_t held = 0;
  for (const Slot& slot : gSlots) {
    if ((slot.word.load(std::memory_order_acquire) & kStateBits) == kHeld) {
      ++held;
    }
  }
  return held;
}

void RemoveTemporariesOnInterrupt() {
#ifdef _WIN32
  std::signal(SIGINT, OnInterrupt);
  std::signal(SIGTERM, OnInterrupt);
#else
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  sigaddset(&action.sa_mask, SIGINT);
  sigaddset(&action.sa_mask, SIGTERM);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
#endif
}

}  // namespace devhost
