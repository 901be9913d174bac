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

}  // namespace devhost
