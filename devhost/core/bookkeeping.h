// What the services and the session share inside devhost's core: the session
// tag that the services put on what they make, the per-session counts, and
// the misuse list. Not for the tests or the tool.
#pragma once

#include <cstdint>
#include <string>

namespace devhost::internal {

// A fresh session id; never 0 (0 tags what is made outside any session).
uint64_t NewSessionId();

// While it lives, handles and string tables made on this thread are tagged
// with the session. Scopes nest (the previous tag comes back).
class SessionScope {
 public:
  explicit SessionScope(uint64_t session);
  ~SessionScope();
  SessionScope(const SessionScope&) = delete;
  SessionScope& operator=(const SessionScope&) = delete;

 private:
  uint64_t previous_;
};

struct SessionCounts {
  int64_t handles = 0;       // alive handles made under the session's tag
  int64_t stringTables = 0;  // alive string tables made under it
};
SessionCounts CountsOf(uint64_t session);
// Drops the session's counters (what is still alive keeps its tag).
void ForgetSession(uint64_t session);

// Forgets the records added with the effect so far (a repeated parameter
// setup starts a fresh list).
void ClearAddedParams(uint32_t effect);

void ReportMisuse(std::string line);

}  // namespace devhost::internal
