// A batch's inputs as files: each with where it is written, or why it is
// not.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace devhost {

struct BatchArgs {
  std::vector<std::string> inputs;
  std::string outDir;
  uint32_t jobs = 0;  // 0: one per core
  bool recursive = false;
};

// One file of a batch: where it is written, or why it is not.
struct BatchItem {
  std::string input;
  std::string output;
  std::string problem;   // empty: to be rendered
  bool skipped = false;  // not a PNG: listed, not rendered, not a failure
};

// The inputs as files: a folder gives its PNG files (and with --recursive
// those of its sub-folders, never the output folder), in name order. One
// file named twice is one input; an output that would replace an input, or
// that two inputs would share, is a problem of its file.
std::vector<BatchItem> BatchItems(const BatchArgs& batch);

}  // namespace devhost
