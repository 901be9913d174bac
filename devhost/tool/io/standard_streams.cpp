/*
 * Moves whole files through standard input and output as raw bytes, for commands given "-" as a
 * path.
 */
#include "devhost/tool/io/standard_streams.h"

#include <cstdio>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace devhost {

bool IsStandardStream(const std::string& path) { return path == "-"; }

bool ReadStandardInput(std::vector<unsigned char>* bytes, std::string* why) {
#ifdef _WIN32
  // Windows text mode would turn CR LF into LF and take 0x1A as the end of input; a PNG signature
  // contains both.
  _setmode(_fileno(stdin), _O_BINARY);
#endif
  bytes->clear();
  unsigned char block[1 << 16];
  for (;;) {
    const size_t got = std::fread(block, 1, sizeof(block), stdin);
    bytes->insert(bytes->end(), block, block + got);
    // A short block means either the end or an error; ferror below tells them apart.
    if (got < sizeof(block)) {
      break;
    }
  }
  if (std::ferror(stdin)) {
    *why = "standard input cannot be read";
    return false;
  }
  if (bytes->empty()) {
    *why = "standard input is empty, not a PNG file";
    return false;
  }
  return true;
}

bool WriteStandardOutput(const std::vector<unsigned char>& file,
                         std::string* why) {
#ifdef _WIN32
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  // fwrite may only fill the buffer, so a full disk can first show at the flush.
  if (std::fwrite(file.data(), 1, file.size(), stdout) != file.size() ||
      std::fflush(stdout) != 0) {
    *why = "standard output cannot be written";
    return false;
  }
  return true;
}

}  // namespace devhost
