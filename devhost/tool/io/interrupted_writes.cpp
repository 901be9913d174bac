#include "devhost/tool/io/interrupted_writes.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>

#include "devhost/tool/platform/interrupts.h"

namespace devhost {
namespace {

// Each slot's word: its state in the low three bits, and above them a
// generation that moves on each time the slot is freed, so that a ticket of
// an earlier registration can never forget a later one.
//
// An interrupt sets gInterrupted before it looks at any slot, and a
// registration checks it after taking its slot: so a registration the
// interrupt's walk has passed by sees it and makes nothing, and one it has
// not is found. The walk waits for a slot being filled in or whose file is
// being made, so that no file comes into being after the walk looked.
enum : uint32_t {
  kFree = 0,     // nothing registered
  kFilling = 1,  // a path being written in
  kHeld = 2,     // a registered path
  kMaking = 3,   // its file being created
  kTaken = 4,    // being removed by the interrupt's walk
  kStateBits = 7,
  kGenerationShift = 3,
};

struct Slot {
  std::atomic<uint32_t> word{kFree};
  char path[kLongestTemporaryPath];
};
static_assert(std::atomic<uint32_t>::is_always_lock_free,
              "a signal handler may only use lock-free atomics");
static_assert(std::atomic<bool>::is_always_lock_free,
              "a signal handler may only use lock-free atomics");

// Static storage: zero pages until a slot is used.
Slot gSlots[kTemporarySlots];

std::atomic<bool> gInterrupted{false};
// A line is drawn on the terminal without its end (a batch's progress): the
// interrupt's report starts a line of its own.
std::atomic<bool> gLineOpen{false};

uint32_t StateOf(uint32_t word) { return word & kStateBits; }
uint32_t Generation(uint32_t word) { return word >> kGenerationShift; }
uint32_t Word(uint32_t generation, uint32_t state) {
  return (generation << kGenerationShift) | state;
}

[[noreturn]] void WaitForTheExit() {
  for (;;) {
    std::this_thread::sleep_for(std::chrono::seconds(1));
  }
}

// Moves a held or making slot from `from` to `to`; false when the ticket's
// registration is not in state `from` any more.
bool Move(const TemporaryTicket& ticket, uint32_t from, uint32_t to) {
  uint32_t expected = Word(ticket.generation, from);
  return gSlots[ticket.slot].word.compare_exchange_strong(
      expected, Word(ticket.generation, to));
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

void RemoveAndExit(int signal) {
  // A second signal while the first is handled changes nothing: the first
  // handler removes the files and exits.
  if (gInterrupted.exchange(true)) {
    return;
  }
  const size_t removed = RemoveRegisteredTemporaries();
  Line line;
  if (gLineOpen.load()) {
    line.Add("\n");
  }
  line.Add(signal == SIGINT ? "devhost: interrupted (SIGINT)"
                            : "devhost: interrupted (SIGTERM)");
  if (removed > 0) {
    line.Add("; removed ");
    line.AddNumber(removed);
    line.Add(removed == 1 ? " unfinished temporary file"
                          : " unfinished temporary files");
  }
  line.Add("\n");
  WriteToStandardError(line.text, line.used);
  ExitAtOnce(128 + signal);
}

}  // namespace

TemporaryTicket RegisterTemporary(const char* path) {
  const size_t length = std::strlen(path);
  if (length >= kLongestTemporaryPath) {
    return {};
  }
  for (size_t i = 0; i < kTemporarySlots; ++i) {
    Slot& slot = gSlots[i];
    uint32_t word = slot.word.load();
    if (StateOf(word) != kFree || !slot.word.compare_exchange_strong(
                                      word, Word(Generation(word), kFilling))) {
      continue;
    }
    if (gInterrupted.load()) {
      slot.word.store(word);
      WaitForTheExit();
    }
    std::memcpy(slot.path, path, length + 1);
    slot.word.store(Word(Generation(word), kHeld));
    return {static_cast<int>(i), Generation(word)};
  }
  return {};
}

std::FILE* CreateTemporary(const char* path, TemporaryTicket* ticket) {
  *ticket = RegisterTemporary(path);
  if (ticket->slot < 0) {
    WaitIfInterrupted();
    return std::fopen(path, "wb");
  }
  if (!Move(*ticket, kHeld, kMaking)) {
    WaitForTheExit();  // taken by an interrupt meanwhile
  }
  std::FILE* file = std::fopen(path, "wb");
  const int openErrno = errno;
  if (!Move(*ticket, kMaking, kHeld) || gInterrupted.load()) {
    WaitForTheExit();  // the interrupt removes it, or has waited for it
  }
  if (file == nullptr) {
    ForgetTemporary(ticket);
    errno = openErrno;
  }
  return file;
}

void ForgetTemporary(TemporaryTicket* ticket) {
  if (ticket->slot < 0 || size_t(ticket->slot) >= kTemporarySlots) {
    ticket->slot = -1;
    return;
  }
  // Fails when the interrupt's walk has taken the slot, or it was
  // forgotten already.
  uint32_t held = Word(ticket->generation, kHeld);
  gSlots[ticket->slot].word.compare_exchange_strong(
      held, Word(ticket->generation + 1, kFree));
  ticket->slot = -1;
}

void WaitIfInterrupted() {
  if (gInterrupted.load()) {
    WaitForTheExit();
  }
}

size_t RemoveRegisteredTemporaries() {
  size_t removed = 0;
  for (Slot& slot : gSlots) {
    uint32_t word = slot.word.load();
    // A path being filled in, or a file being made, on another thread: a
    // moment, not more (it may be this very thread, stopped there).
    for (int wait = 0;
         wait < 200 && (StateOf(word) == kFilling || StateOf(word) == kMaking);
         ++wait) {
      PauseBriefly();
      word = slot.word.load();
    }
    const uint32_t state = StateOf(word);
    if ((state != kHeld && state != kMaking) ||
        !slot.word.compare_exchange_strong(word,
                                           Word(Generation(word), kTaken))) {
      continue;
    }
    // Gone already when its rename came first.
    if (RemoveFileAtOnce(slot.path)) {
      ++removed;
    }
    slot.word.store(Word(Generation(word) + 1, kFree));
  }
  return removed;
}

size_t RegisteredTemporaries() {
  size_t held = 0;
  for (const Slot& slot : gSlots) {
    const uint32_t state = StateOf(slot.word.load());
    if (state == kHeld || state == kMaking) {
      ++held;
    }
  }
  return held;
}

void SetLineOpen(bool open) { gLineOpen.store(open); }

void RemoveTemporariesOnInterrupt() { OnInterrupt(RemoveAndExit); }

}  // namespace devhost
