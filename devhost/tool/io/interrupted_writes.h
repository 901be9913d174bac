// The temporary files of the writes in flight, in a fixed registry that a
// signal handler can walk without allocating or taking a lock, so that a
// devhost stopped by SIGINT or SIGTERM removes them before it exits. What a
// devhost killed outright leaves is removed by the next write of that output
// (the pending file's leftover sweep).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace devhost {

// Enough for a batch's most workers (1024) writing one file each, and sets
// of files besides.
constexpr size_t kTemporarySlots = 1088;
// The longest path a slot holds, its NUL included.
constexpr size_t kLongestTemporaryPath = 4096;

// What a registration is forgotten by; slot -1 when nothing was registered.
struct TemporaryTicket {
  int slot = -1;
  uint32_t generation = 0;
};

// Creates the temporary file at `path` for writing, registered. Null with
// errno set when it cannot be made. The file goes unregistered when the
// registry is full or the path too long (the leftover sweep removes it
// then). Once an interrupt has begun, the calling thread makes nothing and
// waits for the exit the interrupt makes.
std::FILE* CreateTemporary(const char* path, TemporaryTicket* ticket);
// Registers a path, for a file made afterwards. A ticket of slot -1 when
// the registry is full or the path too long.
TemporaryTicket RegisterTemporary(const char* path);
// Forgets a registration once its file is renamed into place or removed.
// A ticket already forgotten, or of slot -1, is ignored.
void ForgetTemporary(TemporaryTicket* ticket);
// Once an interrupt has begun, the calling thread waits for the exit it
// makes: a failure that the removal of a file brings about is not reported.
void WaitIfInterrupted();
// Removes every registered file and forgets it: how many were removed.
// Async-signal-safe: the signal handlers run it.
size_t RemoveRegisteredTemporaries();
// How many registrations are held now.
size_t RegisteredTemporaries();

// Whether a line stands on the terminal without its end (a progress line
// redrawn in place), so that the interrupt's report begins with one.
void SetLineOpen(bool open);

// From now on SIGINT and SIGTERM remove the registered temporary files, say
// so in one line on standard error and exit with 128 + the signal's number
// (130, 143).
void RemoveTemporariesOnInterrupt();

}  // namespace devhost
