#include "devhost/tool/io/pending_file.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

#include "devhost/tool/io/interrupted_writes.h"
#include "devhost/tool/io/paths.h"
#include "devhost/tool/platform/platform.h"

namespace devhost {
namespace {

namespace fs = std::filesystem;

// Temporary files are named ".NAME.PID-XXXXXXXX.tmp" beside the output
// NAME, by the process PID; NAME is cut short (at a character's start)
// where the whole would pass the file system's name limit.
constexpr size_t kTemporaryTail = 1 + 10 + 1 + 8 + 4;  // ".PID-XXXXXXXX.tmp"

// The part of the output's name that its temporary names start with.
std::string TemporaryStem(const std::string& name, size_t longestName) {
  const size_t room =
      longestName > kTemporaryTail + 1 ? longestName - kTemporaryTail - 1 : 1;
  size_t cut = name.size();
  if (cut > room) {
    cut = room;
    while (cut > 1 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) {
      --cut;  // not inside a UTF-8 sequence
    }
  }
  // Built by appending: a chain of string temporaries here draws a false
  // overlap warning from GCC 12 at -O3.
  std::string stem = ".";
  stem.append(name, 0, cut);
  return stem;
}

// A temporary name beside `path` that nothing uses yet.
std::string TemporaryNameFor(const fs::path& path, const fs::path& folder) {
  // One generator a thread: a batch writes from several threads at once.
  thread_local std::mt19937 draw{std::random_device{}()};
  const std::string stem =
      TemporaryStem(path.filename().string(), LongestFileName(folder.string()));
  std::error_code error;
  for (;;) {
    char tail[32];
    std::snprintf(tail, sizeof(tail), ".%lu-%08lx.tmp", CurrentProcessId(),
                  static_cast<unsigned long>(draw()));
    std::string name = stem;
    name.append(tail);
    fs::path candidate = folder / name;
    if (!fs::exists(candidate, error)) {
      return candidate.string();
    }
  }
}

// The id of the process that made `name`, when it is one of devhost's
// temporary names for an output whose names start with `stem`; else 0.
unsigned long TemporaryOwner(const std::string& name, const std::string& stem) {
  if (name.size() <= stem.size() + 1 ||
      name.compare(0, stem.size(), stem) != 0 || name[stem.size()] != '.') {
    return 0;
  }
  const std::string tail = name.substr(stem.size() + 1);
  unsigned long id = 0;
  size_t at = 0;
  while (at < tail.size() && at < 10 && std::isdigit(uint8_t(tail[at]))) {
    id = id * 10 + static_cast<unsigned long>(tail[at] - '0');
    ++at;
  }
  if (at == 0 || tail.size() != at + 1 + 8 + 4 || tail[at] != '-' ||
      tail.compare(at + 9, 4, ".tmp") != 0) {
    return 0;
  }
  for (size_t i = at + 1; i < at + 9; ++i) {
    if (!std::isxdigit(uint8_t(tail[i]))) {
      return 0;
    }
  }
  return id;
}

// Removes what an earlier write of `path` left behind when it was killed
// between writing its temporary file and renaming it: devhost's temporary
// names for this output whose process no longer runs.
void RemoveLeftovers(const fs::path& path) {
  const fs::path folder =
      path.has_parent_path() ? path.parent_path() : fs::path(".");
  const std::string stem =
      TemporaryStem(path.filename().string(), LongestFileName(folder.string()));
  std::error_code error;
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    const unsigned long owner =
        TemporaryOwner(entry->path().filename().string(), stem);
    if (owner != 0 && owner != CurrentProcessId() && !ProcessIsAlive(owner) &&
        entry->is_regular_file(error)) {
      std::error_code ignored;
      fs::remove(entry->path(), ignored);
    }
  }
}

}  // namespace

PendingFile::~PendingFile() {
  if (!temporary_.empty()) {
    std::error_code error;
    fs::remove(temporary_, error);
  }
  ForgetTemporary(&ticket_);
}

bool PendingFile::Prepare(const std::string& path,
                          const std::vector<unsigned char>& file,
                          std::string* why) {
  std::error_code error;
  const fs::path target(path);
  if (target.filename().empty()) {
    *why = "not a file name";
    return false;
  }
  const fs::file_status status = fs::status(target, error);
  if (fs::is_directory(status)) {
    *why = "a folder; the output must be a file";
    return false;
  }
  // The rename would put a file in the place of a device or a pipe.
  if (fs::exists(status) && !fs::is_regular_file(status)) {
    *why = "not a regular file; devhost only ever replaces files";
    return false;
  }
  // The rename needs only the folder's permission: the file's own are
  // asked here, as an open for writing would ask them.
  if (IsProtectedOutput(LookAtOutput(path), IsSuperuser())) {
    *why = kProtectedOutputText;
    return false;
  }
  // The temporary file goes beside the output, on its file system, so that
  // the rename replaces it in one step.
  const fs::path folder =
      target.has_parent_path() ? target.parent_path() : fs::path(".");
  if (!fs::is_directory(folder, error)) {
    *why = "cannot be written: no folder " + folder.string();
    return false;
  }
  path_ = path;
  temporary_ = TemporaryNameFor(target, folder);
  // Registered as it is made, so that an interrupt at any moment finds it.
  std::FILE* out = CreateTemporary(temporary_.c_str(), &ticket_);
  if (out == nullptr) {
    *why = std::string("cannot be written: ") + std::strerror(errno);
    temporary_.clear();
    return false;
  }
  bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
  written = written && SyncToDisk(out);
  const int writeErrno = errno;
  const bool closed = std::fclose(out) == 0;
  if (!written || !closed) {
    *why = std::string("cannot be written: ") +
           std::strerror(written ? errno : writeErrno);
    return false;  // the destructor removes the temporary file
  }
  // A replaced output keeps its mode and, where this user may, its owner.
  if (fs::is_regular_file(status)) {
    fs::permissions(temporary_, status.permissions(), error);
    KeepOwner(path_, temporary_);
  }
  return true;
}

bool PendingFile::Commit(std::string* why) {
  std::error_code error;
  fs::rename(temporary_, path_, error);
  if (error) {
    WaitIfInterrupted();  // an interrupt removed the file
    *why = "cannot be written: " + error.message();
    return false;
  }
  temporary_.clear();
  ForgetTemporary(&ticket_);
  const fs::path target(path_);
  const fs::path folder =
      target.has_parent_path() ? target.parent_path() : fs::path(".");
  // The file is in place but not yet sure to outlast a power cut, and the
  // file it replaced is gone: it stays, and the failure is reported.
  if (!SyncFolder(folder.string())) {
    *why = std::string(
               "renamed into place, but its folder cannot be synced "
               "to the disk: ") +
           std::strerror(errno);
    return false;
  }
  RemoveLeftovers(target);
  return true;
}

bool PendingFileSet::Prepare(const std::string& path,
                             const std::vector<unsigned char>& file,
                             std::string* why) {
  files_.push_back(std::make_unique<PendingFile>());
  paths_.push_back(path);
  return files_.back()->Prepare(path, file, why);
}

bool PendingFileSet::CommitAll(
    const std::function<void(size_t index, const std::string& path)>& committed,
    std::string* failedPath, std::string* why) {
  for (size_t i = 0; i < files_.size(); ++i) {
    if (!files_[i]->Commit(why)) {
      *failedPath = paths_[i];
      return false;
    }
    committed(i, paths_[i]);
  }
  return true;
}

}  // namespace devhost
