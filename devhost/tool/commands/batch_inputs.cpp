/*
 * Turns the names given to a batch into an ordered list of items, each with its output or the
 * reason it has none. CheckBatchInputs and WalkBatchInputs both sort names through InputKind, so a
 * name is a pattern to one exactly when it is to the other. The walk sends patterns to
 * SequenceItems and folders to Walk, and adds single files itself, all into one vector.
 * CheckOutputs then runs over the whole vector, since two inputs can clash only once both are
 * listed. A folder that cannot be read becomes a failed item, and the other inputs go on.
 */
#include "devhost/tool/commands/batch_inputs.h"

#include <algorithm>
#include <set>
#include <system_error>
#include <utility>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "devhost/tool/io/paths.h"

namespace devhost {
namespace {

namespace fs = std::filesystem;

// What tells one folder from another however it is reached: its device and
// inode (on Windows, where the walk meets no such links, its full path).
std::optional<std::string> FolderIdentity(const fs::path& folder) {
#ifdef _WIN32
  std::error_code error;
  const fs::path canonical = fs::canonical(folder, error);
  return error ? std::nullopt : std::optional<std::string>(canonical.string());
#else
  struct stat status {};
  // stat follows links, so a link to a folder gives the identity of its target, which LinkProblem
  // compares with the folders above.
  if (stat(folder.c_str(), &status) != 0) {
    return std::nullopt;
  }
  // An inode number is unique only within its device, so both are needed; the colon keeps 1:23
  // apart from 12:3.
  return std::to_string(uint64_t(status.st_dev)) + ":" +
         std::to_string(uint64_t(status.st_ino));
#endif
}

// `inner` is `outer` or lies inside it (both as their real paths).
bool Within(const fs::path& inner, const fs::path& outer) {
  std::error_code error;
  // weakly_canonical resolves the part of a path that exists and keeps the rest, so an output
  // folder not yet made can be compared too. A path that cannot be resolved counts as not within.
  const fs::path a = fs::weakly_canonical(inner, error);
  if (error) {
    return false;
  }
  const fs::path b = fs::weakly_canonical(outer, error);
  if (error) {
    return false;
  }
  auto i = a.begin();
  // Compared name by name rather than as text: /a/bc begins with the letters of /a/b but does not
  // lie inside it.
  for (auto j = b.begin(); j != b.end(); ++j, ++i) {
    if (j->empty()) {  // the end of a path written with a trailing separator
      continue;
    }
    if (i == a.end() || *i != *j) {
      return false;
    }
  }
  return true;
}

// What a name on the command line is: a file or folder that exists is that,
// whatever its characters; otherwise a well-formed pattern is a sequence.
PatternKind InputKind(const std::string& input, FramePattern* pattern,
                      std::string* why) {
  std::error_code error;
  // symlink_status looks at the link itself, so even a broken link counts as a name that exists. A
  // file really called f.####.png is likewise taken as that file, and `pattern` is then left as it
  // was.
  if (fs::exists(fs::symlink_status(input, error))) {
    return PatternKind::kName;
  }
  return ParseFramePattern(input, pattern, why);
}

// One folder walk of a batch.
class Walk {
 public:
  Walk(const BatchInputs& batch, std::vector<BatchItem>* items)
      : batch_(batch), items_(items) {}

  // The folder `root` as named on the command line.
  void Root(const fs::path& root) {
    // The state is per root: a folder reached from two inputs is walked under each, and
    // CheckOutputs drops the files that come up twice.
    root_ = root;
    ancestors_.clear();
    visited_.clear();
    Folder(root, {});
  }

 private:
  // Only an item to render gets an output, at its place relative to the root: sub/a.png in the
  // input goes to sub/a.png under outDir. Other kinds pass an empty `relative`.
  void Add(const fs::path& input, const fs::path& relative, ItemKind kind,
           std::string problem) {
    items_->push_back({input.string(),
                       kind == ItemKind::kRender
                           ? (fs::path(batch_.outDir) / relative).string()
                           : std::string(),
                       std::move(problem),
                       kind,
                       {},
                       false,
                       false});
  }

  // Why a link to a folder is not followed.
  std::string LinkProblem(const fs::path& link,
                          const std::optional<std::string>& target) {
    // Folder adds its own identity before it visits its entries, so a link to the very folder that
    // holds it is a loop as well.
    if (target.has_value() && std::find(ancestors_.begin(), ancestors_.end(),
                                        *target) != ancestors_.end()) {
      return "a link to a folder above it (a loop); not followed";
    }
    // Within resolves the link, so it is the target's place that is tested here, not the link's.
    if (Within(link, root_)) {
      return "a link to a folder inside the input, which is walked as "
             "itself; not followed";
    }
    return "a link to a folder outside the input; not followed (name that "
           "folder to take its files)";
  }

  void Folder(const fs::path& folder, const fs::path& relative) {
    const std::optional<std::string> identity = FolderIdentity(folder);
    // Unlike ancestors_, visited_ keeps a folder after the walk has left it. A folder without an
    // identity is not recorded, and the walk still tries to read it.
    if (identity.has_value() && !visited_.insert(*identity).second) {
      Add(folder, {}, ItemKind::kSkipped,
          "a folder already walked (the same device and inode); not walked "
          "again");
      return;
    }
    std::error_code error;
    std::vector<fs::directory_entry> entries;
    for (fs::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
      entries.push_back(*it);
    }
    // An error part way through drops the entries already read: the folder gives one failed item
    // and none of its files.
    if (error) {
      Add(folder, {}, ItemKind::kFailed, "the folder cannot be read");
      return;
    }
    // directory_iterator promises no order, so all entries are gathered and sorted before the
    // first is handled.
    std::sort(entries.begin(), entries.end());
    if (identity.has_value()) {
      ancestors_.push_back(*identity);
    }
    for (const fs::directory_entry& entry : entries) {
      Entry(entry, relative / entry.path().filename());
    }
    // The same condition as for the push, so that ancestors_ is again what it was when the caller
    // goes on to its next entry.
    if (identity.has_value()) {
      ancestors_.pop_back();
    }
  }

  void Entry(const fs::directory_entry& entry, const fs::path& name) {
    std::error_code error;
    const fs::path& path = entry.path();
    // is_directory follows links, so a link to a folder comes in here too. Without --recursive,
    // both it and a real sub-folder are passed over with no item.
    if (entry.is_directory(error)) {
      if (!batch_.recursive) {
        return;
      }
      if (entry.is_symlink(error)) {
        Add(path, {}, ItemKind::kSkipped,
            LinkProblem(path, FolderIdentity(path)));
        return;
      }
      Folder(path, name);
      return;
    }
    // Tested before the file type: a broken link is no regular file either, and would otherwise be
    // listed as not a .png file.
    if (entry.is_symlink(error) && !entry.exists(error)) {
      Add(path, {}, ItemKind::kSkipped, "a broken link");
    } else if (!entry.is_regular_file(error) || !IsPngName(path)) {
      Add(path, {}, ItemKind::kSkipped, "not a .png file");
    } else {
      Add(path, name, ItemKind::kRender, {});
    }
  }

  const BatchInputs& batch_;
  std::vector<BatchItem>* items_;
  fs::path root_;
  std::vector<std::string> ancestors_;  // the folders above, outermost first
  std::set<std::string> visited_;       // the root's folders walked so far
};

// The frames of a pattern: those of --frames, each of them there or
// missing, or else those the pattern's folder holds.
void SequenceItems(const BatchInputs& batch, const std::string& input,
                   const FramePattern& pattern, std::vector<BatchItem>* items) {
  std::vector<uint32_t> frames;
  // With --frames the folder is not listed; the loop below tests each frame by its path, which is
  // how a missing one gets its own item.
  if (batch.frames.has_value()) {
    frames = FramesOf(*batch.frames);
  } else {
    std::vector<std::string> names;
    std::error_code error;
    const fs::path folder =
        pattern.folder.empty() ? fs::path(".") : fs::path(pattern.folder);
    for (fs::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
      names.push_back(it->path().filename().string());
    }
    if (error) {
      items->push_back({input,
                        {},
                        "its folder cannot be read",
                        ItemKind::kFailed,
                        {},
                        false,
                        false});
      return;
    }
    frames = FramesAmong(pattern, names);
    if (frames.empty()) {
      items->push_back({input,
                        {},
                        "no frames match this pattern",
                        ItemKind::kFailed,
                        {},
                        false,
                        false});
      return;
    }
  }
  for (const uint32_t frame : frames) {
    // Only the file name is kept for the output: whatever folder the pattern names, its frames go
    // directly into outDir.
    const fs::path path = FramePath(pattern, frame);
    BatchItem item{path.string(),
                   (fs::path(batch.outDir) / path.filename()).string(),
                   {},
                   ItemKind::kRender,
                   {},
                   false,
                   false};
    item.frame = frame;
    std::error_code error;
    if (!IsPngName(path)) {
      // The whole item is replaced, which also clears its output and frame number; a missing frame
      // keeps both.
      item = {path.string(), {},   "not a .png file", ItemKind::kSkipped, {},
              false,         false};
    } else if (!fs::exists(path, error)) {
      item.problem = "missing frame " + std::to_string(frame);
      item.kind = ItemKind::kFailed;
    }
    items->push_back(std::move(item));
  }
}

// One item for each file, however many names it was given by; then no
// output over an input, and no two items into one output.
void CheckOutputs(std::vector<BatchItem>* items) {
  std::set<std::string> inputKeys;
  std::vector<BatchItem> unique;
  for (BatchItem& item : *items) {
    // The first item of a file stays and later ones go. Items not to be rendered stay without
    // adding their key, so their files do not count as inputs below.
    if (item.kind != ItemKind::kRender ||
        inputKeys.insert(FileKey(item.input)).second) {
      unique.push_back(std::move(item));
    }
  }
  *items = std::move(unique);
  // A second pass, because an output may fall on an input that comes later in the list; inputKeys
  // has to be complete first.
  std::set<std::string> outputKeys;
  for (BatchItem& item : *items) {
    if (item.kind != ItemKind::kRender) {
      continue;
    }
    const std::string key = FileKey(item.output);
    if (inputKeys.count(key) != 0) {
      item.problem = "its output " + item.output + " would replace an input";
      item.kind = ItemKind::kFailed;
    } else if (!outputKeys.insert(key).second) {
      // The first item in order keeps the output: with a/x.png and b/x.png named, a/x.png is
      // rendered and b/x.png fails. An item that failed the test above claims no output.
      item.problem = "another input is also written to " + item.output;
      item.kind = ItemKind::kFailed;
    }
  }
}

}  // namespace

// Stops at the first problem, and sets *why only when it returns false.
bool CheckBatchInputs(const BatchInputs& batch, std::string* why) {
  bool anyPattern = false;
  for (const std::string& input : batch.inputs) {
    if (input == "-") {
      *why =
          "batch does not read standard input; name its files, folders "
          "or frame patterns";
      return false;
    }
    FramePattern pattern;
    std::string problem;
    const PatternKind kind = InputKind(input, &pattern, &problem);
    if (kind == PatternKind::kMalformed) {
      *why = input + ": " + problem;
      return false;
    }
    anyPattern = anyPattern || kind == PatternKind::kSequence;
    std::error_code error;
    // Asked only with --recursive, as a flat walk enters no sub-folder. Within also holds when the
    // two folders are the same.
    if (batch.recursive && fs::is_directory(input, error) &&
        Within(batch.outDir, input)) {
      *why = "--out-dir " + batch.outDir + " lies inside the input folder " +
             input +
             "; with --recursive its files would be taken as inputs, so "
             "choose an output folder outside it";
      return false;
    }
  }
  if (batch.frames.has_value() && !anyPattern) {
    *why =
        "--frames picks the frames of a frame pattern (shot/f.####.png "
        "or shot/f.%04d.png), and no input is one";
    return false;
  }
  return true;
}

std::vector<BatchItem> WalkBatchInputs(const BatchInputs& batch) {
  std::vector<BatchItem> items;
  Walk walk(batch, &items);
  for (const std::string& input : batch.inputs) {
    FramePattern pattern;
    std::string why;
    std::error_code error;
    if (InputKind(input, &pattern, &why) == PatternKind::kSequence) {
      SequenceItems(batch, input, pattern, &items);
    } else if (fs::is_directory(input, error)) {
      // An index rather than an iterator, since the walk's push_back may move the vector's
      // storage. Only this root's items are then judged, and the failure is added after any that
      // the walk listed.
      const size_t before = items.size();
      walk.Root(input);
      if (std::none_of(items.begin() + std::ptrdiff_t(before), items.end(),
                       [](const BatchItem& item) {
                         return item.kind == ItemKind::kRender;
                       })) {
        items.push_back({input,
                         {},
                         "a folder with no PNG files",
                         ItemKind::kFailed,
                         {},
                         false,
                         false});
      }
    } else if (!IsPngName(input)) {
      items.push_back(
          {input, {}, "not a .png file", ItemKind::kSkipped, {}, false, false});
    } else {
      // Existence is not tested here: a .png name that is not there becomes an item to render, and
      // fails when RenderBatchItem opens it.
      items.push_back(
          {input,
           (fs::path(batch.outDir) / fs::path(input).filename()).string(),
           {},
           ItemKind::kRender,
           {},
           false,
           false});
    }
  }
  CheckOutputs(&items);
  return items;
}

// Strictly later: with equal times, as a coarse file clock can give, the order of the two writes
// is unknown and the output is not current. An unset time also gives false.
bool OutputIsCurrent(const FileTimes& times) {
  return times.input.has_value() && times.output.has_value() &&
         *times.output > *times.input;
}

FileTimes TimesOf(const BatchItem& item) {
  FileTimes times;
  std::error_code error;
  const fs::file_time_type input = fs::last_write_time(item.input, error);
  if (!error) {
    times.input = input;
  }
  // An item with no output has an empty path, which is no regular file, so its output time stays
  // unset.
  if (fs::is_regular_file(item.output, error)) {
    const fs::file_time_type output = fs::last_write_time(item.output, error);
    if (!error) {
      times.output = output;
    }
  }
  return times;
}

}  // namespace devhost
