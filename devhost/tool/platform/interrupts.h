// The system calls that a signal handler may make, and the handler's
// installation: what the removal of unfinished temporary files on an
// interrupt needs of the system. Every function here but OnInterrupt is
// async-signal-safe.
#pragma once

#include <cstddef>

namespace devhost {

// Removes the file at `path`; false when it cannot (gone already).
bool RemoveFileAtOnce(const char* path);
// Waits a thousandth of a second.
void PauseBriefly();
// Writes `length` bytes of `text` to standard error, unbuffered.
void WriteToStandardError(const char* text, size_t length);
// Ends the process with `code` at once, without running exit handlers.
[[noreturn]] void ExitAtOnce(int code);
// From now on SIGINT and SIGTERM run `handler` with the signal's number;
// on POSIX each blocks the other while it runs.
void OnInterrupt(void (*handler)(int signal));

}  // namespace devhost
