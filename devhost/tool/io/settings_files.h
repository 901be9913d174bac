// Settings kept in files: a JSON settings file (options/settings_json.h),
// and the "Settings" text of a PNG devhost wrote.
#pragma once

#include <string>

#include "devhost/tool/options/settings_json.h"

namespace devhost {

// The largest settings file read.
constexpr size_t kLargestSettingsFile = size_t{1} << 20;

// The JSON settings file at `path`. False with *why, a phrase naming the
// problem (with the key, for a setting that is not one).
bool ReadSettingsFile(const std::string& path, SettingsOptionText* settings,
                      std::string* why);

// The settings in the "Settings" text chunk of the PNG at `path`. False
// with *why: not a PNG, damaged, or no such chunk.
bool ReadSettingsFromPng(const std::string& path, SettingsOptionText* settings,
                         std::string* why);

// What an earlier run left at an output's path, for --skip-existing: the
// PNG read whole (the signature, every chunk with its checksum, the end
// chunk last) and the texts devhost writes into every output.
struct WrittenOutput {
  bool hasSettings = false;
  std::string settings;  // the "Settings" text
  std::string plugin;    // the "Plug-in" text: the plug-in's version
};

// The PNG at `path` read whole, without decoding its pixels. False with
// *why when it is not a PNG, is cut short (no end chunk) or damaged (a
// chunk's checksum is wrong).
bool ReadWrittenOutput(const std::string& path, WrittenOutput* output,
                       std::string* why);

}  // namespace devhost
