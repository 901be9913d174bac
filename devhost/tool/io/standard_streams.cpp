#include "devhost/tool/io/standard_streams.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "devhost/tool/io/png_format.h"
#include "devhost/tool/report/exit_codes.h"
#include "devhost/tool/report/report.h"

namespace devhost {
namespace {

// What a stream is read by, at the least.
constexpr size_t kStreamBlock = size_t{1} << 16;

std::string MegabytesText(size_t bytes) {
  return std::to_string(bytes >> 20) + " MB";
}

}  // namespace

bool IsStandardStream(const std::string& path) { return path == "-"; }

bool ReadPngStream(std::FILE* stream, size_t largestBytes,
                   std::vector<unsigned char>* bytes, std::string* why) {
  bytes->clear();
  size_t used = 0;
  for (;;) {
    // Room for the next block, growing by halves and never past one byte
    // over the limit, which is what tells a stream past it.
    if (bytes->size() - used < kStreamBlock) {
      const size_t wanted = std::min(
          largestBytes + 1, std::max(used + kStreamBlock, used / 2 * 3));
      try {
        bytes->reserve(wanted);  // exactly: resize alone would double
        bytes->resize(wanted);
      } catch (const std::bad_alloc&) {
        *why =
            "not enough memory to read it (" + MegabytesText(used) + " so far)";
        return false;
      }
    }
    // The signature alone first, so that a stream that is no PNG is
    // refused after its first eight bytes.
    const size_t room = used < sizeof(kPngSignature)
                            ? sizeof(kPngSignature) - used
                            : bytes->size() - used;
    const size_t got = std::fread(bytes->data() + used, 1, room, stream);
    used += got;
    if (std::memcmp(bytes->data(), kPngSignature,
                    std::min(used, sizeof(kPngSignature))) != 0) {
      *why = "not a PNG file";
      return false;
    }
    if (used > largestBytes) {
      *why = "more than devhost reads (" + MegabytesText(largestBytes) + ")";
      return false;
    }
    if (got < room) {
      break;
    }
  }
  bytes->resize(used);
  if (std::ferror(stream)) {
    *why = "standard input cannot be read";
    return false;
  }
  if (bytes->empty()) {
    *why = "standard input is empty, not a PNG file";
    return false;
  }
  return true;
}

bool ReadStandardInput(std::vector<unsigned char>* bytes, std::string* why) {
#ifdef _WIN32
  _setmode(_fileno(stdin), _O_BINARY);
#endif
  return ReadPngStream(stdin, kLargestPngFileBytes, bytes, why);
}

bool WriteStandardOutput(const std::vector<unsigned char>& file,
                         std::string* why) {
#ifdef _WIN32
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  if (std::fwrite(file.data(), 1, file.size(), stdout) != file.size() ||
      std::fflush(stdout) != 0) {
    *why = std::string("standard output cannot be written: ") +
           std::strerror(errno);
    return false;
  }
  return true;
}

int FinishStandardOutput(int code) {
  errno = 0;
  const bool flushed = std::fflush(stdout) == 0;
  const int flushErrno = errno;
  // An earlier write may have failed and left nothing to flush.
  if ((flushed && !std::ferror(stdout)) || code != kExitDone) {
    return code;
  }
  std::string why = "standard output cannot be written";
  if (flushErrno != 0) {
    why += ": ";
    why += std::strerror(flushErrno);
  }
  ReportFailure("", why);
  return kExitUsage;
}

}  // namespace devhost
