// The library these tests check: the one this build made, loaded once per
// test program the way a host loads it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

// The library's Windows path (the build's file, seen through wine's Z:
// drive).
std::string ModulePath();

// The library, loaded on first use and kept until the program ends; null if
// it did not load.
HMODULE ModuleUnderTest();

// The bytes of a resource of the library, or nothing if it has none of that
// type, name and language.
std::vector<uint8_t> ResourceBytes(HMODULE module, const char* type,
                                   const char* name, WORD language);

// U.S. English, the language of both resources.
constexpr WORD kLanguageUsEnglish = 1033;
