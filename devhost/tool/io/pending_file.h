// An output written safely: under a temporary name in its folder first, then
// renamed into place, so that a failure never leaves a file created or
// half-written; and a set of them, all prepared before any is put in place.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace devhost {

// A file written under a temporary name in the output's folder and renamed
// into place by Commit. Destroyed uncommitted, it removes its temporary
// file. Committing also removes what an earlier devhost, killed between the
// two steps, left behind for the same output.
class PendingFile {
 public:
  PendingFile() = default;
  ~PendingFile();
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  // Writes `file` to the temporary name beside `path`. False with *why.
  bool Prepare(const std::string& path, const std::vector<unsigned char>& file,
               std::string* why);
  // Renames the temporary file to the path. False with *why.
  bool Commit(std::string* why);

 private:
  std::string path_;
  std::string temporary_;  // empty once renamed or removed
};

// Several outputs: every one is prepared before any is committed, so that a
// failure to prepare leaves none of them written. A failed rename leaves the
// files already renamed as they are, each one whole.
class PendingFileSet {
 public:
  // Prepares one more file. False with *why.
  bool Prepare(const std::string& path, const std::vector<unsigned char>& file,
               std::string* why);
  // Commits the files in the order they were prepared, calling `committed`
  // after each; stops at the first failure, with its path and why.
  bool CommitAll(const std::function<void(size_t index,
                                          const std::string& path)>& committed,
                 std::string* failedPath, std::string* why);

 private:
  std::vector<std::unique_ptr<PendingFile>> files_;
  std::vector<std::string> paths_;
};

}  // namespace devhost
