#include "devhost/tool/io/standard_streams.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>

#include <cstdlib>
#else
#include <sys/mman.h>
#endif

#include "devhost/tool/io/png_format.h"
#include "devhost/tool/report/exit_codes.h"
#include "devhost/tool/report/report.h"

namespace devhost {
namespace {

// The blocks a stream's bytes are gathered in, before they are joined: the
// most the reading holds beyond the PNG's own bytes.
constexpr size_t kStreamBlock = size_t{1} << 22;

std::string MegabytesText(size_t bytes) {
  return std::to_string(bytes >> 20) + " MB";
}

uint32_t BigEndian32(const unsigned char* at) {
  return (uint32_t{at[0]} << 24) | (uint32_t{at[1]} << 16) |
         (uint32_t{at[2]} << 8) | uint32_t{at[3]};
}

bool IsTypeName(const unsigned char* type) {
  for (int i = 0; i < 4; ++i) {
    const unsigned char c = type[i];
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) {
      return false;
    }
  }
  return true;
}

// A block of the reading, taken from the system apart from the heap (which
// devhost keeps from giving memory back: platform/heap.cpp), so that it
// goes back to the system when it is freed. On Windows the heap hands a
// block this large back by itself.
struct BlockFree {
  void operator()(unsigned char* block) const {
#ifdef _WIN32
    std::free(block);
#else
    munmap(block, kStreamBlock);
#endif
  }
};
using Block = std::unique_ptr<unsigned char, BlockFree>;

// A new block, its pages untouched; null when memory ran out.
Block NewBlock() {
#ifdef _WIN32
  return Block(static_cast<unsigned char*>(std::malloc(kStreamBlock)));
#else
  void* block = mmap(nullptr, kStreamBlock, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return Block(block == MAP_FAILED ? nullptr
                                   : static_cast<unsigned char*>(block));
#endif
}

// A stream's bytes in blocks of kStreamBlock, so that growing never copies
// what was read, and then joined into one buffer, each block given back as
// it is copied: at the peak, the PNG's bytes and one block.
class StreamBlocks {
 public:
  // Reads up to `count` more bytes; the number read. False when memory
  // ran out.
  bool Read(std::FILE* stream, size_t count, size_t* got) {
    *got = 0;
    while (*got < count) {
      if (used_ == blocks_.size() * kStreamBlock) {
        Block block = NewBlock();
        if (block == nullptr) {
          return false;
        }
        try {
          blocks_.push_back(std::move(block));
        } catch (const std::bad_alloc&) {
          return false;
        }
      }
      const size_t at = used_ % kStreamBlock;
      const size_t want = std::min(count - *got, kStreamBlock - at);
      const size_t read =
          std::fread(blocks_.back().get() + at, 1, want, stream);
      used_ += read;
      *got += read;
      if (read < want) {
        break;
      }
    }
    return true;
  }
  // The `count` bytes from `from`, which were read.
  void Copy(size_t from, size_t count, unsigned char* to) const {
    for (size_t done = 0; done < count;) {
      const size_t at = from + done;
      const size_t piece =
          std::min(count - done, kStreamBlock - at % kStreamBlock);
      std::memcpy(to + done,
                  blocks_[at / kStreamBlock].get() + at % kStreamBlock, piece);
      done += piece;
    }
  }
  size_t Used() const { return used_; }
  // Everything read, in one buffer. False when memory ran out. The buffer
  // is only reserved, and filled block by block as each block is given
  // back, so that its pages are touched as the blocks' are let go.
  bool Join(std::vector<unsigned char>* bytes) {
    try {
      bytes->reserve(used_);
    } catch (const std::bad_alloc&) {
      return false;
    }
    for (size_t i = 0; i < blocks_.size(); ++i) {
      const unsigned char* block = blocks_[i].get();
      bytes->insert(bytes->end(), block,
                    block + std::min(kStreamBlock, used_ - i * kStreamBlock));
      blocks_[i].reset();
    }
    blocks_.clear();
    return true;
  }

 private:
  std::vector<Block> blocks_;
  size_t used_ = 0;
};

// Reads and drops what follows the PNG's end; false as soon as the stream
// passes `room` more bytes.
bool DropsWithin(std::FILE* stream, size_t room) {
  unsigned char drop[1 << 16];
  size_t dropped = 0;
  for (;;) {
    const size_t got = std::fread(drop, 1, sizeof(drop), stream);
    dropped += got;
    if (dropped > room) {
      return false;
    }
    if (got < sizeof(drop)) {
      return true;
    }
  }
}

}  // namespace

bool IsStandardStream(const std::string& path) { return path == "-"; }

bool ReadPngStream(std::FILE* stream, size_t largestBytes,
                   std::vector<unsigned char>* bytes, std::string* why) {
  bytes->clear();
  StreamBlocks blocks;
  const auto outOfMemory = [&] {
    *why = "not enough memory to read it (" + MegabytesText(blocks.Used()) +
           " so far)";
    return false;
  };
  // The signature alone first, so that a stream that is no PNG is refused
  // after its first eight bytes.
  size_t got = 0;
  if (!blocks.Read(stream, sizeof(kPngSignature), &got)) {
    return outOfMemory();
  }
  unsigned char head[sizeof(kPngSignature)];
  blocks.Copy(0, got, head);
  if (std::memcmp(head, kPngSignature, got) != 0) {
    *why = "not a PNG file";
    return false;
  }
  // Then chunk by chunk, each refused from its length when it would pass
  // the limit, up to the end chunk: the PNG's bytes and no more are kept.
  bool whole = got == sizeof(kPngSignature);
  bool ended = false;
  while (whole && !ended) {
    const size_t start = blocks.Used();
    if (!blocks.Read(stream, 8, &got)) {
      return outOfMemory();
    }
    if (got < 8) {
      break;  // truncated, as the reader of the bytes says
    }
    unsigned char header[8];
    blocks.Copy(start, 8, header);
    const uint32_t length = BigEndian32(header);
    if (length > 0x7FFFFFFFu) {
      *why = "damaged PNG file: a chunk's length is out of range";
      return false;
    }
    if (!IsTypeName(header + 4)) {
      *why = "damaged PNG file: a chunk's type is not a name";
      return false;
    }
    if (uint64_t{start} + 12 + length > largestBytes) {
      *why = "more than devhost reads (" + MegabytesText(largestBytes) + ")";
      return false;
    }
    const size_t rest = size_t{length} + 4;  // the data and its checksum
    if (!blocks.Read(stream, rest, &got)) {
      return outOfMemory();
    }
    whole = got == rest;
    ended = std::memcmp(header + 4, "IEND", 4) == 0;
  }
  // What follows the end is no part of the image, as in a file, but the
  // stream is held to a file's limit all the same.
  if (ended && !DropsWithin(stream, largestBytes - blocks.Used())) {
    *why = "trailing bytes after the PNG, more than devhost reads (" +
           MegabytesText(largestBytes) + " in all); send the PNG alone";
    return false;
  }
  if (std::ferror(stream)) {
    *why = "standard input cannot be read";
    return false;
  }
  if (blocks.Used() == 0) {
    *why = "standard input is empty, not a PNG file";
    return false;
  }
  return blocks.Join(bytes) || outOfMemory();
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
