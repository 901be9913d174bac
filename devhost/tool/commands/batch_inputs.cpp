#include "devhost/tool/commands/batch_inputs.h"

#include <algorithm>
#include <set>
#include <system_error>
#include <utility>

#include "devhost/tool/io/paths.h"

namespace devhost {
namespace {

namespace fs = std::filesystem;

// The PNG files of a folder in name order, and (recursively) of its
// sub-folders, but never of the output folder; other files are skipped.
void FolderItems(const fs::path& folder, const fs::path& relative,
                 const BatchArgs& batch, std::vector<BatchItem>* items) {
  std::error_code error;
  std::vector<fs::directory_entry> entries;
  for (const fs::directory_entry& entry :
       fs::directory_iterator(folder, error)) {
    entries.push_back(entry);
  }
  if (error) {
    items->push_back({folder.string(), {}, "the folder cannot be read"});
    return;
  }
  std::sort(entries.begin(), entries.end());
  for (const fs::directory_entry& entry : entries) {
    const fs::path name = relative / entry.path().filename();
    if (entry.is_directory(error)) {
      if (batch.recursive &&
          !fs::equivalent(entry.path(), batch.outDir, error)) {
        FolderItems(entry.path(), name, batch, items);
      }
      continue;
    }
    BatchItem item{
        entry.path().string(), (fs::path(batch.outDir) / name).string(), {}};
    if (!entry.is_regular_file(error) || !IsPngName(entry.path())) {
      item.skipped = true;
      item.problem = "not a .png file";
    }
    items->push_back(std::move(item));
  }
}
}  // namespace

// The inputs as files: a folder gives its PNG files (and with --recursive
// those of its sub-folders), in name order.
std::vector<BatchItem> BatchItems(const BatchArgs& batch) {
  std::vector<BatchItem> items;
  for (const std::string& input : batch.inputs) {
    std::error_code error;
    if (!fs::is_directory(input, error)) {
      items.push_back(
          {input,
           (fs::path(batch.outDir) / fs::path(input).filename()).string(),
           {}});
      continue;
    }
    const size_t before = items.size();
    FolderItems(input, {}, batch, &items);
    if (std::none_of(items.begin() + std::ptrdiff_t(before), items.end(),
                     [](const BatchItem& item) { return !item.skipped; })) {
      items.push_back({input, {}, "a folder with no PNG files"});
    }
  }
  // One file named twice (on its own and in its folder, or twice over) is
  // one input: rendered once, and no failure.
  std::set<std::string> inputKeys;
  std::vector<BatchItem> unique;
  for (BatchItem& item : items) {
    if (!item.problem.empty() || inputKeys.insert(FileKey(item.input)).second) {
      unique.push_back(std::move(item));
    }
  }
  items = std::move(unique);
  // Never over an input, and never two inputs into one file.
  std::set<std::string> outputKeys;
  for (BatchItem& item : items) {
    if (!item.problem.empty()) {
      continue;
    }
    const std::string key = FileKey(item.output);
    if (inputKeys.count(key) != 0) {
      item.problem = "its output " + item.output + " would replace an input";
    } else if (!outputKeys.insert(key).second) {
      item.problem = "another input is also written to " + item.output;
    }
  }
  return items;
}
}  // namespace devhost
