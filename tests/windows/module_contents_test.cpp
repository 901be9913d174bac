// What the shipped library carries beside the plug-in's own code: the C
// runtime's start-up and nothing else. Its thread-local machinery is measured
// against a one-function library built by the same toolchain, so no threads
// runtime or emulated thread-local storage comes in unseen; the file is
// stripped of debug information.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "tests/windows/module_under_test.h"

namespace {

std::string WindowsPath(std::string path) {
  for (char& c : path) {
    if (c == '/') {
      c = '\\';
    }
  }
  return "Z:" + path;
}

HMODULE ReferenceModule() {
  static const HMODULE module =
      LoadLibraryA(WindowsPath(BEVEL_REFERENCE_MODULE_PATH).c_str());
  return module;
}

const IMAGE_NT_HEADERS32* NtHeaders(HMODULE module) {
  const auto* base = reinterpret_cast<const uint8_t*>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  return reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
}

template <typename T>
const T* AtRva(HMODULE module, DWORD rva) {
  return reinterpret_cast<const T*>(reinterpret_cast<const uint8_t*>(module) +
                                    rva);
}

std::vector<std::string> SectionNames(HMODULE module) {
  const IMAGE_NT_HEADERS32* nt = NtHeaders(module);
  const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt);
  std::vector<std::string> names;
  for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i) {
    const char* name = reinterpret_cast<const char*>(section[i].Name);
    names.emplace_back(name, strnlen(name, IMAGE_SIZEOF_SHORT_NAME));
  }
  return names;
}

// The functions a module imports whose names begin with `prefix`, from any
// DLL ("KERNEL32.dll!TlsAlloc").
std::set<std::string> ImportsStartingWith(HMODULE module,
                                          const std::string& prefix) {
  std::set<std::string> found;
  const IMAGE_DATA_DIRECTORY& range =
      NtHeaders(module)
          ->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (range.VirtualAddress == 0) {
    return found;
  }
  for (const auto* entry =
           AtRva<IMAGE_IMPORT_DESCRIPTOR>(module, range.VirtualAddress);
       entry->Name != 0; ++entry) {
    const DWORD names = entry->OriginalFirstThunk != 0
                            ? entry->OriginalFirstThunk
                            : entry->FirstThunk;
    for (const auto* thunk = AtRva<IMAGE_THUNK_DATA32>(module, names);
         thunk->u1.AddressOfData != 0; ++thunk) {
      if (IMAGE_SNAP_BY_ORDINAL32(thunk->u1.Ordinal)) {
        continue;
      }
      const char* name =
          AtRva<IMAGE_IMPORT_BY_NAME>(module, thunk->u1.AddressOfData)->Name;
      if (std::string(name).rfind(prefix, 0) == 0) {
        found.insert(std::string(AtRva<char>(module, entry->Name)) + "!" +
                     name);
      }
    }
  }
  return found;
}

// The TLS callbacks a loaded module registers (0 without a TLS directory).
int TlsCallbackCount(HMODULE module) {
  const IMAGE_DATA_DIRECTORY& range =
      NtHeaders(module)
          ->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_TLS];
  if (range.VirtualAddress == 0) {
    return 0;
  }
  const auto* tls = AtRva<IMAGE_TLS_DIRECTORY32>(module, range.VirtualAddress);
  if (tls->AddressOfCallBacks == 0) {
    return 0;
  }
  int count = 0;
  // Loaded, the directory holds addresses, already relocated.
  for (const auto* callback =
           reinterpret_cast<const DWORD*>(uintptr_t(tls->AddressOfCallBacks));
       *callback != 0; ++callback) {
    ++count;
  }
  return count;
}

TEST(PluginModuleContents, HasNoDebugSections) {
  HMODULE module = ModuleUnderTest();
  ASSERT_NE(module, nullptr);
  for (const std::string& name : SectionNames(module)) {
    // Long section names ("/4", "/19") live in the COFF string table; only
    // debug information uses them in a linked image.
    EXPECT_NE(name.rfind(".debug", 0), 0u) << name;
    EXPECT_NE(name.rfind('/', 0), 0u) << name;
  }
  EXPECT_EQ(NtHeaders(module)->FileHeader.PointerToSymbolTable, 0u);
}

TEST(PluginModuleContents, ThreadLocalMachineryIsNoMoreThanTheRuntimes) {
  HMODULE module = ModuleUnderTest();
  HMODULE reference = ReferenceModule();
  ASSERT_NE(module, nullptr);
  ASSERT_NE(reference, nullptr) << BEVEL_REFERENCE_MODULE_PATH;
  EXPECT_LE(TlsCallbackCount(module), TlsCallbackCount(reference));
  const std::set<std::string> allowed = ImportsStartingWith(reference, "Tls");
  for (const std::string& name : ImportsStartingWith(module, "Tls")) {
    EXPECT_TRUE(allowed.count(name) == 1) << "imports " << name;
  }
  // Nothing of a threads runtime: no thread is started, no lock is taken.
  for (const char* prefix :
       {"CreateThread", "_beginthread", "CreateSemaphore", "CreateEvent",
        "InitializeCriticalSection", "EnterCriticalSection"}) {
    const std::set<std::string> ours = ImportsStartingWith(module, prefix);
    const std::set<std::string> runtime =
        ImportsStartingWith(reference, prefix);
    for (const std::string& name : ours) {
      EXPECT_TRUE(runtime.count(name) == 1) << "imports " << name;
    }
  }
}

TEST(PluginModuleContents, StatesItsSize) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  ASSERT_TRUE(
      GetFileAttributesExA(ModulePath().c_str(), GetFileExInfoStandard, &data));
  ASSERT_EQ(data.nFileSizeHigh, 0u);
  const DWORD size = data.nFileSizeLow;
  std::printf("%s: %lu bytes\n", ModulePath().c_str(),
              static_cast<unsigned long>(size));
  ::testing::Test::RecordProperty("module_bytes", std::to_string(size));
  // About 120 KB today (the AVX2 column pass alone is 30 KB); the debug
  // sections alone took it past 250 KB.
  EXPECT_LT(size, 128u * 1024u);
}

}  // namespace
