/*
 * Reads a settings file, or the settings held in a PNG, and merges it into the options the command
 * line gave, which win over it. The merge is done on a copy and written back at the end, so a
 * failed read leaves the caller's options as they were.
 */
#include "devhost/tool/effect/settings_input.h"

#include "devhost/tool/io/settings_files.h"
#include "devhost/tool/report/report.h"

namespace devhost {

bool TakeSettingsFiles(EffectCommandArgs* args, CompositeOptionText* composite,
                       bool withColorAndSide, const std::string& skip) {
  if (!args->settingsFile.has_value() && !args->settingsFrom.has_value()) {
    return true;
  }
  // When both are set, settingsFile is read and settingsFrom is ignored.
  const bool json = args->settingsFile.has_value();
  const std::string& path = json ? *args->settingsFile : *args->settingsFrom;
  SettingsOptionText fromFile;
  std::string why;
  if (!(json ? ReadSettingsFile(path, &fromFile, &why)
             : ReadSettingsFromPng(path, &fromFile, &why))) {
    ReportFailure(Named(path), why);
    return false;
  }
  SettingsOptionText given;
  given.effect = args->options;
  if (composite != nullptr) {
    given.composite = *composite;
  }
  FillUnsetSettings(fromFile, withColorAndSide, composite != nullptr, skip,
                    &given);
  args->options = given.effect;
  if (composite != nullptr) {
    *composite = given.composite;
  }
  return true;
}

}  // namespace devhost
