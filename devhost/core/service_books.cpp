// The books every service family shares: session ids and their counts, the
// misuse list and the counted calls, each behind a mutex of its own that is
// never held while another is taken.
#include "devhost/core/service_books.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "devhost/core/bookkeeping.h"

namespace devhost {
namespace {

struct SharedBooks {
  std::mutex mutex;
  std::unordered_map<uint64_t, internal::SessionCounts> sessions;
  uint64_t nextSession = 1;
  std::vector<std::string> misuse;
  ServiceCalls calls;
};

// Never destroyed: a service may still be called while statics go away.
SharedBooks& TheSharedBooks() {
  static SharedBooks* books = new SharedBooks;
  return *books;
}

thread_local uint64_t tSession = 0;

}  // namespace

namespace internal {

uint64_t CurrentSession() { return tSession; }

void CountAlive(uint64_t session, int64_t SessionCounts::*which,
                int64_t delta) {
  SharedBooks& books = TheSharedBooks();
  std::lock_guard<std::mutex> lock(books.mutex);
  if (delta > 0) {
    books.sessions[session].*which += delta;
    return;
  }
  // A session forgotten keeps no counts for what it left alive.
  auto counts = books.sessions.find(session);
  if (counts != books.sessions.end()) {
    counts->second.*which += delta;
  }
}

void CountCall(int ServiceCalls::*which) {
  SharedBooks& books = TheSharedBooks();
  std::lock_guard<std::mutex> lock(books.mutex);
  ++(books.calls.*which);
}

std::string Text(const char* format, ...) {
  char buffer[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof(buffer), format, args);
  va_end(args);
  return buffer;
}

void ReportMisuse(std::string line) {
  SharedBooks& books = TheSharedBooks();
  std::lock_guard<std::mutex> lock(books.mutex);
  books.misuse.push_back(std::move(line));
}

uint64_t NewSessionId() {
  SharedBooks& books = TheSharedBooks();
  std::lock_guard<std::mutex> lock(books.mutex);
  return books.nextSession++;
}

SessionScope::SessionScope(uint64_t session) : previous_(tSession) {
  tSession = session;
}

SessionScope::~SessionScope() { tSession = previous_; }

SessionCounts CountsOf(uint64_t session) {
  SharedBooks& books = TheSharedBooks();
  std::lock_guard<std::mutex> lock(books.mutex);
  auto found = books.sessions.find(session);
  return found != books.sessions.end() ? found->second : SessionCounts{};
}

void ForgetSession(uint64_t session) {
  {
    SharedBooks& books = TheSharedBooks();
    std::lock_guard<std::mutex> lock(books.mutex);
    books.sessions.erase(session);
  }
  // Its pooled memory is no other session's to reuse.
  DropPooledMemoryOf(session);
}

}  // namespace internal

ServiceCalls CountedServiceCalls() {
  SharedBooks& books = TheSharedBooks();
  std::lock_guard<std::mutex> lock(books.mutex);
  return books.calls;
}

void ResetServiceCalls() {
  SharedBooks& books = TheSharedBooks();
  std::lock_guard<std::mutex> lock(books.mutex);
  books.calls = {};
}

std::vector<std::string> TakeMisuseReports() {
  SharedBooks& books = TheSharedBooks();
  std::lock_guard<std::mutex> lock(books.mutex);
  return std::exchange(books.misuse, {});
}

void ResetFaults() {
  internal::ResetHandleFaults();
  internal::ResetStringTableFaults();
  internal::ResetParameterFaults();
  internal::ResetImageFaults();
}

}  // namespace devhost
