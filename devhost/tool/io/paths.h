// Output paths: what devhost refuses to write to, telling two names of one
// file apart, and the folders outputs go to. Refusals are reported as one
// line.
#pragma once

#include <filesystem>
#include <string>

namespace devhost {

// The path as a key that two names of one file share.
std::string FileKey(const std::string& path);

// Whether two paths name one file (existing or not).
bool SameFile(const std::string& a, const std::string& b);

// Whether the name ends in ".png", in any case.
bool IsPngName(const std::filesystem::path& path);

// devhost writes PNG files only, so an output named otherwise is a mistake
// (out.jpg would hold PNG bytes); nor does it write PNG bytes to a
// terminal. True after a report when the output is refused.
bool RefuseOutputName(const std::string& output);

// What the file an output would replace allows, as far as replacing it
// goes.
struct ExistingOutput {
  bool exists = false;       // a regular file is there
  bool anyWriteBit = true;   // its mode lets someone write it
  bool userMayWrite = true;  // this user may write it (UserMayWrite)
};

// The file at `path` as ExistingOutput describes it.
ExistingOutput LookAtOutput(const std::string& path);

// Whether devhost refuses to replace an existing output. It writes a
// temporary file and renames it into place, which the folder's permissions
// allow whatever the file's own, so the file's are asked first: a file
// this user may not write is refused, as cp and a shell's redirection
// refuse it. The superuser, whom the system lets write anything, is
// refused a file that no one may write (no write bit in its mode), as it
// was protected on purpose; cp would replace it.
bool IsProtectedOutput(const ExistingOutput& file, bool superuser);

// The reason given for a protected output, with how to replace it on
// purpose.
extern const char kProtectedOutputText[];

// True after a report when the output exists and is protected.
bool RefuseProtectedOutput(const std::string& output);

// True after a report when the output is the input file itself.
bool RefuseOverInput(const std::string& input, const std::string& output);

// The folder, made with its parents if it is not there; false after a
// report when it cannot be made.
bool MakeOutputFolder(const std::string& folder);

}  // namespace devhost
