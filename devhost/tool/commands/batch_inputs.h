// What a batch's inputs come to: the files named, the PNG files of the
// folders named (and, recursively, of their sub-folders), and the frames of
// the frame patterns named, each with the output it is written to, in a set
// order: the inputs as given, a folder's entries in name order, a
// sequence's frames in number order. The same inputs give the same items
// on every machine that sees the same files, so that a batch can be split
// into parts (shard.h).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "devhost/tool/options/frame_sequence.h"

namespace devhost {

enum class ItemKind {
  kRender,   // to be rendered
  kSkipped,  // listed with its reason, not rendered, not a failure
  kFailed,   // not rendered, a failure: its problem says why
  kKept,     // its output is current (--skip-existing): not rendered again
};

struct BatchItem {
  std::string input;
  std::string output;   // empty for an item that has none
  std::string problem;  // why it is skipped or failed; empty to render
  ItemKind kind = ItemKind::kRender;
  // The frame number its keyframed settings are taken at: a sequence's
  // frame's own number; otherwise its place in the batch, from 1.
  std::optional<uint32_t> frame;
  // --skip-existing found an output that it renders again: one made with
  // other settings (or by another plug-in, or not by devhost), or one cut
  // short or damaged.
  bool againForSettings = false;
  bool againUnfinished = false;
};

struct BatchInputs {
  std::vector<std::string> inputs;  // files, folders and frame patterns
  std::string outDir;
  bool recursive = false;
  std::optional<FrameRange> frames;  // picks the frames of every pattern
};

// The inputs checked as a whole before anything is read: none is standard
// input; every pattern is well formed; --frames comes with a pattern; with
// --recursive, the output folder lies outside every input folder (inside
// one, its files would be taken as inputs and a second run would render
// the first run's outputs). False with a one-line reason otherwise.
bool CheckBatchInputs(const BatchInputs& batch, std::string* why);

// The items of a batch whose inputs passed CheckBatchInputs. A file named
// twice (or by two names) is one item; an item whose output would replace
// an input, or that another item is also written to, fails. A frame of
// --frames that does not exist fails as missing, and the other frames go
// on.
//
// The recursive walk goes into each folder once: a link to a folder above
// it (a loop) or to a folder the walk reaches anyway, or to a folder
// outside the input, is listed as skipped and not followed, as is a folder
// met a second time through a mount; folders are told apart by device and
// inode. Links to files are followed.
std::vector<BatchItem> WalkBatchInputs(const BatchInputs& batch);

// When the output is kept by --skip-existing: it exists as a regular file
// written after its input was last changed.
struct FileTimes {
  std::optional<std::filesystem::file_time_type> input;
  std::optional<std::filesystem::file_time_type> output;  // unset: none
};
bool OutputIsCurrent(const FileTimes& times);

// The times of an item's input and output as the file system has them.
FileTimes TimesOf(const BatchItem& item);

}  // namespace devhost
