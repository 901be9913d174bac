/*
 * Checks an output path before devhost writes there, and tells whether two names mean one file.
 * LookAtOutput reads the state of the file in place and IsProtectedOutput judges it without
 * touching the disk, a pair that PendingFile::Prepare also uses. The Refuse functions return true
 * when they have reported a refusal, while MakeOutputFolder returns true on success.
 */
#include "devhost/tool/io/paths.h"

#include <cstdio>
#include <system_error>

#include "devhost/tool/io/standard_streams.h"
#include "devhost/tool/options/value_text.h"
#include "devhost/tool/platform/platform.h"
#include "devhost/tool/report/report.h"

namespace devhost {

namespace fs = std::filesystem;

// Links are resolved in the part of the path that exists and the rest is normalised as text, so an
// output not yet made has a key too. If resolving fails, the key comes from the text alone.
std::string FileKey(const std::string& path) {
  std::error_code error;
  const fs::path canonical = fs::weakly_canonical(path, error);
  return error ? fs::absolute(path, error).lexically_normal().string()
               : canonical.string();
}

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code error;
  // Equivalence also matches two hard links to one file, whose keys differ, but it needs both
  // files to exist.
  if (fs::exists(a, error) && fs::exists(b, error)) {
    return fs::equivalent(a, b, error);
  }
  return FileKey(a) == FileKey(b);
}

bool IsPngName(const fs::path& path) {
  // A file named just ".png" has no extension to std::filesystem, so it does not pass.
  return LowerCase(path.extension().string()) == ".png";
}

bool RefuseOutputName(const std::string& output) {
  // Tested first, since the next check accepts standard output without looking further.
  if (IsStandardStream(output) && IsTerminal(stdout)) {
    ReportFailure(output,
                  "standard output is a terminal, not a place for PNG "
                  "bytes; redirect it to a file or a program");
    return true;
  }
  if (IsStandardStream(output) || IsPngName(output)) {
    return false;
  }
  ReportFailure(Named(output),
                "not a .png name; devhost writes PNG files only (or - for "
                "standard output)");
  return true;
}

ExistingOutput LookAtOutput(const std::string& path) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  ExistingOutput file;
  // A missing file ends here too, with exists false.
  if (error || !fs::is_regular_file(status)) {
    return file;
  }
  constexpr fs::perms kWriteBits =
      fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
  file.exists = true;
  file.anyWriteBit = (status.permissions() & kWriteBits) != fs::perms::none;
  file.userMayWrite = UserMayWrite(path);
  return file;
}

bool IsProtectedOutput(const ExistingOutput& file, bool superuser) {
  if (!file.exists) {
    return false;
  }
  // With mode 0444 the superuser is refused; with 0644 the superuser is not, whoever owns the
  // file.
  return superuser ? !file.anyWriteBit : !file.userMayWrite;
}

// A namespace-scope const is local to its file unless declared extern.
extern const char kProtectedOutputText[];
#ifdef _WIN32
const char kProtectedOutputText[] =
    "read-only, so devhost does not replace it; to replace it, delete it or "
    "clear its read-only attribute (attrib -r) first";
#else
const char kProtectedOutputText[] =
    "write-protected, so devhost does not replace it; to replace it, remove "
    "it or make it writable (chmod u+w) first";
#endif

bool RefuseProtectedOutput(const std::string& output) {
  if (IsStandardStream(output) ||
      !IsProtectedOutput(LookAtOutput(output), IsSuperuser())) {
    return false;
  }
  ReportFailure(Named(output), kProtectedOutputText);
  return true;
}

bool RefuseOverInput(const std::string& input, const std::string& output) {
  if (!IsStandardStream(input) && !IsStandardStream(output) &&
      SameFile(input, output)) {
    ReportFailure(output, "is the input file; devhost never writes over it");
    return true;
  }
  return false;
}

bool MakeOutputFolder(const std::string& folder) {
  std::error_code error;
  if (fs::is_directory(folder, error)) {
    return true;
  }
  fs::create_directories(folder, error);
  if (error || !fs::is_directory(folder, error)) {
    ReportFailure(Named(folder), "the output folder cannot be made");
    return false;
  }
  return true;
}

}  // namespace devhost
