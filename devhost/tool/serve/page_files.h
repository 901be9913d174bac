// The files of devhost serve's page, carried in devhost itself (made from
// devhost/page/ at build time by cmake/embed_files.cmake): the server hands
// out these and nothing else.
#pragma once

#include <cstddef>
#include <string_view>

namespace devhost {

struct PageFile {
  const char* name;  // "index.html", "page.js", ...
  const char* type;  // its media type
  const unsigned char* bytes;
  size_t size;
};

extern const PageFile kPageFiles[];
extern const size_t kPageFileCount;

// The file named `name`, or nullptr.
inline const PageFile* FindPageFile(std::string_view name) {
  for (size_t i = 0; i < kPageFileCount; ++i) {
    if (name == kPageFiles[i].name) {
      return &kPageFiles[i];
    }
  }
  return nullptr;
}

}  // namespace devhost
