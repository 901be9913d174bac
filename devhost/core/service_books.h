// What the service families of devhost's core share with one another: the
// session tag on what they make and each session's counts, the misuse list,
// the counts of the calls a sweep can fail, and the hooks through which one
// family's books answer for another (a session forgotten, the faults reset).
// Each family keeps its own books behind its own mutex; the books here are
// leaves: nothing is called while their mutex is held.
#pragma once

#include <cstdint>
#include <string>

#include "devhost/core/bookkeeping.h"
#include "devhost/core/dev_host.h"

namespace devhost::internal {

// The session whose command runs on this thread (0: none).
uint64_t CurrentSession();

// Moves one of a session's counts of what is alive (handles, string tables).
void CountAlive(uint64_t session, int64_t SessionCounts::*which, int64_t delta);

// One more call of a service that a sweep can fail.
void CountCall(int ServiceCalls::*which);

// printf into a string of at most 511 characters.
__attribute__((format(printf, 1, 2))) std::string Text(const char* format, ...);

// Format and copy string write at most this many characters, then the NUL:
// the reply's message buffer is the largest destination the plug-in has.
constexpr size_t kLongestText = kReplyMessageBytes - 1;

// Each family's part of ForgetSession and ResetFaults, and the string
// family's part of HandleBooksNow.
void DropPooledMemoryOf(uint64_t session);
void ResetHandleFaults();
void ResetStringTableFaults();
void ResetParameterFaults();
void ResetImageFaults();
int64_t RememberedReleaseCount();
// Whether fill and copy may take this effect handle; reports it when not.
bool KnownEffect(uint32_t effect, const char* service);

}  // namespace devhost::internal
