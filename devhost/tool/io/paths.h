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

// True after a report when the output is the input file itself.
bool RefuseOverInput(const std::string& input, const std::string& output);

// The folder, made with its parents if it is not there; false after a
// report when it cannot be made.
bool MakeOutputFolder(const std::string& folder);

}  // namespace devhost
