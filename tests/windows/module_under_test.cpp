/*
 * Turns the build's slash path into a Windows path on drive Z:, loads the library from it, and
 * copies resource bytes out of a loaded module.
 */
#include "tests/windows/module_under_test.h"

std::string ModulePath() {
  std::string path = "Z:" BEVEL_MODULE_PATH;
  for (char& c : path) {
    if (c == '/') {
      c = '\\';
    }
  }
  return path;
}

HMODULE ModuleUnderTest() {
  // The static is set once, so a failed load stays null and is not tried again.
  static const HMODULE module = LoadLibraryA(ModulePath().c_str());
  return module;
}

std::vector<uint8_t> ResourceBytes(HMODULE module, const char* type,
                                   const char* name, WORD language) {
  HRSRC found = FindResourceExA(module, type, name, language);
  if (found == nullptr) {
    return {};
  }
  HGLOBAL loaded = LoadResource(module, found);
  const auto* bytes = static_cast<const uint8_t*>(LockResource(loaded));
  if (bytes == nullptr) {
    return {};
  }
  return std::vector<uint8_t>(bytes, bytes + SizeofResource(module, found));
}
