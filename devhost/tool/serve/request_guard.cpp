/*
 * Decides from text and numbers whether a request may go on. CheckSender compares the Host and
 * Origin through IsOwnAuthority, the size checks compare a count with a limit, and NestsDeeperThan
 * scans the brackets of a body. A default Refusal, with status 0, means pass.
 */
#include "devhost/tool/serve/request_guard.h"

#include "devhost/tool/report/printable.h"

namespace devhost {

bool IsOwnAuthority(std::string_view authority, int port) {
  // Built by appending (a chain of string temporaries draws a false overlap
  // warning from GCC 12 at -O3).
  std::string suffix = ":";
  suffix.append(std::to_string(port));
  for (const std::string_view name : {"127.0.0.1", "localhost"}) {
    // The whole authority, never its end: attacker.localhost:PORT is
    // another name.
    if (authority.size() == name.size() + suffix.size() &&
        authority.substr(0, name.size()) == name &&
        authority.substr(name.size()) == suffix) {
      return true;
    }
  }
  return false;
}

Refusal CheckSender(const RequestHead& head, int port) {
  const std::string addressed = head.host.value_or("");
  if (!head.host.has_value() || !IsOwnAuthority(addressed, port)) {
    return {403, "devhost serve: refused: the request is addressed to \"" +
                     Printable(addressed.substr(0, 100)) +
                     "\", not to this server; open http://127.0.0.1:" +
                     std::to_string(port) + "/"};
  }
  if (head.origin.has_value()) {
    const std::string& origin = *head.origin;
    constexpr std::string_view kScheme = "http://";
    // An Origin of "null" fails the prefix test, and the || then skips substr, which would throw
    // on a text shorter than the scheme.
    if (origin.compare(0, kScheme.size(), kScheme) != 0 ||
        !IsOwnAuthority(std::string_view(origin).substr(kScheme.size()),
                        port)) {
      return {403, "devhost serve: refused: a request from another site (" +
                       Printable(origin.substr(0, 100)) + ")"};
    }
  }
  // An absent Sec-Fetch-Site passes, as do "same-origin" and "none", so a client that does not
  // send the header is judged by Host and Origin alone.
  const std::string site = head.fetchSite.value_or("");
  if (site == "cross-site" || site == "same-site") {
    return {403, "devhost serve: refused: a request from another site"};
  }
  return {};
}

Refusal CheckHeaderLines(size_t lines) {
  if (lines > kMostHeaderLines) {
    return {431, "devhost serve: refused: more than " +
                     std::to_string(kMostHeaderLines) + " header lines"};
  }
  return {};
}

Refusal CheckBodySize(uint64_t bytes, size_t most) {
  if (bytes > most) {
    return {413, "devhost serve: the request is too large"};
  }
  return {};
}

bool NestsDeeperThan(std::string_view json, int deepest) {
  int depth = 0;
  bool inString = false;
  for (size_t i = 0; i < json.size(); ++i) {
    const char c = json[i];
    if (inString) {
      if (c == '\\') {
        ++i;  // the escaped character, a quote included
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      // With deepest 2, the text {"a":[{ reaches depth 3 at its last brace and is answered there,
      // without reading the rest.
      if (++depth > deepest) {
        return true;
      }
    } else if ((c == ']' || c == '}') && depth > 0) {
      // A stray closing bracket leaves the depth at 0, so it cannot lower the count for the
      // openings after it.
      --depth;
    }
  }
  return false;
}

}  // namespace devhost
