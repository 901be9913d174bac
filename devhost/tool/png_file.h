// PNG files as devhost reads and writes them, through libspng.
#pragma once

#include <cstdint>
#include <string>

#include "devhost/core/dev_host.h"

namespace devhost {

// The host's limit on a side of any image it renders.
constexpr int32_t kLargestLayerSide = 30000;

// Reads a PNG of any type and depth that libspng reads, converted to 8-bit
// RGBA with straight alpha (a tRNS chunk applied, no gamma correction), as
// the layer the host hands over: its whole area the content rectangle.
// False with *why, a phrase naming the problem ("no such file", "not a PNG
// file", "truncated PNG file", ...).
bool ReadPngLayer(const std::string& path, Image* layer, std::string* why);

// An RGBA PNG, 8 bits per channel, written under a temporary name in the
// output's folder and renamed into place by Commit, so that a failure never
// leaves a file created or half-written. Destroyed uncommitted, it removes
// its temporary file.
class PendingPng {
 public:
  PendingPng() = default;
  ~PendingPng();
  PendingPng(const PendingPng&) = delete;
  PendingPng& operator=(const PendingPng&) = delete;

  // Encodes the image (the plug-in's bytes as they are) and writes the
  // temporary file. False with *why.
  bool Prepare(const std::string& path, const Image& image, std::string* why);
  // Renames the temporary file to the path. False with *why.
  bool Commit(std::string* why);

 private:
  std::string path_;
  std::string temporary_;  // empty once renamed or removed
};

// Prepare and Commit in one.
bool WritePng(const std::string& path, const Image& image, std::string* why);

}  // namespace devhost
