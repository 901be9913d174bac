// What devhost serve takes from a client before a handler sees a request:
// who may ask (the Host it is addressed to, the Origin and Sec-Fetch-Site
// of the page that sent it), how large its head and body may be, and how
// deeply a JSON body may nest. Text and numbers only: no sockets here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace devhost {

// A request's head: the start line and the header block, in bytes.
constexpr size_t kLargestRequestHead = size_t{16} << 10;
// Header lines in one request.
constexpr size_t kMostHeaderLines = 100;
// Nesting of a JSON body: the settings are an object of values, or of
// keyframes (an object of numbers), inside the request's object.
constexpr int kDeepestJson = 8;

// What the guard sees of a request before its body.
struct RequestHead {
  std::string method;
  std::string path;  // the target without its query
  std::optional<std::string> host;
  std::optional<std::string> origin;
  std::optional<std::string> fetchSite;  // Sec-Fetch-Site
};

// The guard's answer: status 0 lets the request through; otherwise the
// status and the one line to answer with.
struct Refusal {
  int status = 0;
  std::string line;
};

// True when `authority` (a Host header, or an Origin without its scheme)
// is exactly this server's: 127.0.0.1:PORT or localhost:PORT.
bool IsOwnAuthority(std::string_view authority, int port);

// Refuses a request addressed to another name (a DNS-rebinding page), one
// sent from a page of another origin, and one the browser marks as coming
// from another site.
Refusal CheckSender(const RequestHead& head, int port);

// Refuses a head of more than kMostHeaderLines lines.
Refusal CheckHeaderLines(size_t lines);

// Refuses a body announced (or, read so far, found) larger than `most`.
Refusal CheckBodySize(uint64_t bytes, size_t most);

// True when `json` nests arrays and objects more than `deepest` deep,
// judged from its brackets alone (those inside strings skipped), before
// any parser walks it.
bool NestsDeeperThan(std::string_view json, int deepest);

}  // namespace devhost
