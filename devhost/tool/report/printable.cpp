/*
 * Rewrites text byte by byte for one-line reports.
 */
#include "devhost/tool/report/printable.h"

#include <cstdio>

namespace devhost {

std::string Printable(const std::string& text) {
  std::string shown;
  for (const char c : text) {
    // Unsigned, because where char is signed a UTF-8 byte would be negative and pass as below
    // 0x20.
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof(escape), "\\x%02x", byte);
      shown += escape;
    } else {
      shown += c;
    }
  }
  return shown;
}

std::string Named(const std::string& path) {
  return path.empty() ? "\"\"" : path;
}

}  // namespace devhost
