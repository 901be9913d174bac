// The library as a host finds it: one export, imports from system DLLs only,
// the registration resource byte for byte, and the version resource.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "tests/windows/module_under_test.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A loaded module's handle is the address its image is mapped at, so the DOS header sits there and
// e_lfanew gives the offset of the NT headers. Null is not checked here; the tests assert the
// handle first.
const IMAGE_NT_HEADERS32* NtHeaders(HMODULE module) {
  const auto* base = reinterpret_cast<const uint8_t*>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  return reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
}

// The reference points into the mapped image. A directory the image lacks has a VirtualAddress of
// 0, which the tests rule out before they follow it.
const IMAGE_DATA_DIRECTORY& Directory(HMODULE module, int entry) {
  return NtHeaders(module)->OptionalHeader.DataDirectory[entry];
}

// Loaded, the image's relative addresses are offsets from its base.
template <typename T>
const T* AtRva(HMODULE module, DWORD rva) {
  return reinterpret_cast<const T*>(reinterpret_cast<const uint8_t*>(module) +
                                    rva);
}

std::string Lowercase(std::string text) {
  for (char& c : text) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return text;
}

TEST(PluginModuleImage, IsThe32BitLibraryUnderItsOwnName) {
  const std::string path = ModulePath();
  EXPECT_EQ(path.substr(path.find_last_of('\\') + 1), "VXE_Bevel_Emboss.CDX");
  HMODULE module = ModuleUnderTest();
  ASSERT_NE(module, nullptr) << path << ": error " << GetLastError();
  // FileHeader lies at the same place in 32-bit and 64-bit images, so Machine can be read before
  // anything relies on the 32-bit optional header.
  EXPECT_EQ(NtHeaders(module)->FileHeader.Machine, IMAGE_FILE_MACHINE_I386);
  EXPECT_TRUE(NtHeaders(module)->FileHeader.Characteristics & IMAGE_FILE_DLL);
}

TEST(PluginModuleImage, ExportsMainAlone) {
  HMODULE module = ModuleUnderTest();
  ASSERT_NE(module, nullptr);
  const IMAGE_DATA_DIRECTORY& range =
      Directory(module, IMAGE_DIRECTORY_ENTRY_EXPORT);
  ASSERT_NE(range.VirtualAddress, 0u);
  const auto* exports =
      AtRva<IMAGE_EXPORT_DIRECTORY>(module, range.VirtualAddress);
  // Both counts are needed: a second function exported by ordinal alone would raise
  // NumberOfFunctions and leave NumberOfNames at 1.
  ASSERT_EQ(exports->NumberOfFunctions, 1u);
  ASSERT_EQ(exports->NumberOfNames, 1u);
  const DWORD nameRva = AtRva<DWORD>(module, exports->AddressOfNames)[0];
  EXPECT_STREQ(AtRva<char>(module, nameRva), "main");
  // The entry in AddressOfNameOrdinals is a zero-based index into AddressOfFunctions, without the
  // ordinal base added.
  const WORD index = AtRva<WORD>(module, exports->AddressOfNameOrdinals)[0];
  const DWORD functionRva =
      AtRva<DWORD>(module, exports->AddressOfFunctions)[index];
  // Code, not a forwarder into another DLL.
  EXPECT_FALSE(functionRva >= range.VirtualAddress &&
               functionRva < range.VirtualAddress + range.Size);
  EXPECT_EQ(static_cast<const void*>(AtRva<uint8_t>(module, functionRva)),
            reinterpret_cast<const void*>(GetProcAddress(module, "main")));
}

TEST(PluginModuleImage, ImportsFromSystemDllsOnly) {
  HMODULE module = ModuleUnderTest();
  ASSERT_NE(module, nullptr);
  const IMAGE_DATA_DIRECTORY& range =
      Directory(module, IMAGE_DIRECTORY_ENTRY_IMPORT);
  ASSERT_NE(range.VirtualAddress, 0u);
  std::vector<std::string> names;
  // The descriptor array carries no count; an entry with a zero Name ends it.
  for (const auto* entry =
           AtRva<IMAGE_IMPORT_DESCRIPTOR>(module, range.VirtualAddress);
       entry->Name != 0; ++entry) {
    names.push_back(Lowercase(AtRva<char>(module, entry->Name)));
  }
  EXPECT_NE(std::find(names.begin(), names.end(), "kernel32.dll"), names.end());
  for (const std::string& name : names) {
    EXPECT_TRUE(name == "kernel32.dll" || name == "msvcrt.dll")
        << "imports from " << name;
  }
  // Delay-loaded DLLs are listed in a directory of their own, which the loop above does not see.
  EXPECT_EQ(Directory(module, IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT).Size, 0u);
}

// The registration resource, written out from its table of properties: a
// 16-bit version 1, a 32-bit 0, the 32-bit count, then per property the
// vendor code and key (characters reversed), a 32-bit id 0, the 32-bit
// length, the data and uncounted zeros up to a multiple of 4.

Bytes U16(uint16_t value) { return {uint8_t(value), uint8_t(value >> 8)}; }

// Lowest byte first: 0x00200200 becomes 00 02 20 00.
Bytes U32(uint32_t value) {
  return {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16),
          uint8_t(value >> 24)};
}

// The array type takes exactly four characters and the terminator, so a literal of another length
// does not compile. "kind" comes out as the bytes of "dnik".
Bytes Reversed(const char (&code)[5]) {
  return {uint8_t(code[3]), uint8_t(code[2]), uint8_t(code[1]),
          uint8_t(code[0])};
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) {
    for (uint8_t byte : part) {
      all.push_back(byte);
    }
  }
  return all;
}

// One length byte, the characters, then the given number of zero bytes.
Bytes StringProperty(size_t characters, const char* text, size_t zeros) {
  // A count that disagrees with the text fails here, showing the text, instead of only as a wrong
  // byte later.
  EXPECT_EQ(std::strlen(text), characters) << text;
  Bytes data{uint8_t(characters)};
  for (const char* c = text; *c != 0; ++c) {
    data.push_back(uint8_t(*c));
  }
  // These zeros belong to the data and count in its length: name has 1 + 24 + 3 = 28 bytes.
  data.resize(data.size() + zeros, 0);
  return data;
}

// No length byte goes first: "main" in 8 bytes is 4 characters and 4 zeros. Text longer than size
// would be cut.
Bytes ZeroFilled(const char* text, size_t size) {
  Bytes data(text, text + std::strlen(text));
  data.resize(size, 0);
  return data;
}

// The length is written by hand beside the data, not derived from it, so that
// ExpectedRegistration() can check one against the other.
struct Property {
  char key[5];
  uint32_t length;
  Bytes data;
};

const std::vector<Property>& RegistrationProperties() {
  static const std::vector<Property> properties = {
      {"kind", 4, Reversed("eFKT")},
      {"name", 28, StringProperty(24, "Pixvale Bevel And Emboss", 3)},
      {"catg", 24, StringProperty(21, "Pixvale Layer Effects", 2)},
      {"wx86", 8, ZeroFilled("main", 8)},
      {"ePVR", 4, U32(2)},
      {"eSVR", 4, Cat({U16(12), U16(10)})},
      {"eVER", 4, U32(591361)},
      {"eINF", 2, U16(0)},
      {"eGLO", 4, U32(0x00200200)},
      {"eMNA", 24, StringProperty(21, "ORVN VXE Bevel Emboss", 2)},
      {"cdFL", 4, U32(0)},
  };
  return properties;
}

Bytes ExpectedRegistration() {
  const std::vector<Property>& properties = RegistrationProperties();
  Bytes all = Cat({U16(1), U32(0), U32(uint32_t(properties.size()))});
  for (const Property& p : properties) {
    EXPECT_EQ(p.data.size(), p.length) << p.key;
    // The outer % 4 keeps a length that is already a multiple of 4 from gaining 4 zeros. For eINF,
    // 2 bytes give (4 - 2) % 4 = 2; for name, 28 bytes give (4 - 0) % 4 = 0.
    const Bytes padding((4 - p.length % 4) % 4, 0);
    all = Cat({all, Reversed("5ZQW"), Reversed(p.key), U32(0), U32(p.length),
               p.data, padding});
  }
  return all;
}

// For a numbered resource the name argument is the number itself, not a pointer, so it is kept as
// an integer and never read through. Returning FALSE would end the enumeration and hide a second
// resource.
BOOL CALLBACK CollectName(HMODULE, LPCSTR, LPSTR name, LONG_PTR names) {
  reinterpret_cast<std::vector<uintptr_t>*>(names)->push_back(
      reinterpret_cast<uintptr_t>(name));
  return TRUE;
}

BOOL CALLBACK CollectLanguage(HMODULE, LPCSTR, LPCSTR, WORD language,
                              LONG_PTR languages) {
  reinterpret_cast<std::vector<WORD>*>(languages)->push_back(language);
  return TRUE;
}

TEST(PluginModuleImage, HoldsOneRegistrationResource) {
  HMODULE module = ModuleUnderTest();
  ASSERT_NE(module, nullptr);
  std::vector<uintptr_t> names;
  // The result is not checked: with no such resource the vector stays empty and the comparison
  // below fails.
  EnumResourceNamesA(module, "KVLS", CollectName,
                     reinterpret_cast<LONG_PTR>(&names));
  EXPECT_EQ(names, std::vector<uintptr_t>{16000});
  std::vector<WORD> languages;
  EnumResourceLanguagesA(module, "KVLS", MAKEINTRESOURCEA(16000),
                         CollectLanguage,
                         reinterpret_cast<LONG_PTR>(&languages));
  EXPECT_EQ(languages, std::vector<WORD>{kLanguageUsEnglish});
}

TEST(PluginModuleImage, RegistrationResourceHoldsThePropertyList) {
  HMODULE module = ModuleUnderTest();
  ASSERT_NE(module, nullptr);
  const Bytes expected = ExpectedRegistration();
  // 10 bytes before the properties, 11 property heads of 16 bytes, 110
  // bytes of data and the 2 uncounted zeros after eINF.
  ASSERT_EQ(expected.size(), 10u + 11u * 16u + 110u + 2u);
  const Bytes actual = ResourceBytes(module, "KVLS", MAKEINTRESOURCEA(16000),
                                     kLanguageUsEnglish);
  // Equal sizes are required before the loop, which indexes both vectors up to expected.size().
  ASSERT_EQ(actual.size(), expected.size());
  int mismatches = 0;
  // Eight differing bytes end the loop, since one shifted field can make many of the bytes after
  // it differ.
  for (size_t i = 0; i < expected.size() && mismatches < 8; ++i) {
    if (actual[i] != expected[i]) {
      ++mismatches;
      ADD_FAILURE() << "byte " << i << ": " << int(actual[i]) << ", expected "
                    << int(expected[i]);
    }
  }
}

// 040904B0 is the string table's language and code page in hex: 0x0409 is 1033, U.S. English, and
// 0x04B0 is 1200, Unicode. The value found points into info and is copied into the returned
// string.
std::string VersionString(const Bytes& info, const char* key) {
  const std::string path = std::string("\\StringFileInfo\\040904B0\\") + key;
  char* value = nullptr;
  UINT size = 0;
  if (!VerQueryValueA(info.data(), path.c_str(),
                      reinterpret_cast<void**>(&value), &size) ||
      size == 0) {
    return "(none)";
  }
  return value;
}

TEST(PluginModuleImage, VersionResourceGivesBothVersions) {
  HMODULE module = ModuleUnderTest();
  ASSERT_NE(module, nullptr);
  std::vector<WORD> languages;
  // Type 16 is RT_VERSION, and 1 is the usual id of a version resource.
  EnumResourceLanguagesA(module, MAKEINTRESOURCEA(16), MAKEINTRESOURCEA(1),
                         CollectLanguage,
                         reinterpret_cast<LONG_PTR>(&languages));
  EXPECT_EQ(languages, std::vector<WORD>{kLanguageUsEnglish});

  const std::string path = ModulePath();
  // The version functions read the file by its path, not the loaded module. The size comes first
  // because it sets the buffer to fill; 0 means failure.
  const DWORD size = GetFileVersionInfoSizeA(path.c_str(), nullptr);
  ASSERT_NE(size, 0u);
  Bytes info(size);
  ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, size, info.data()));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT fixedSize = 0;
  // The root block "\" is the fixed part, with the versions as numbers. The pointer returned leads
  // into info, so info has to outlive it.
  ASSERT_TRUE(VerQueryValueA(info.data(), "\\",
                             reinterpret_cast<void**>(&fixed), &fixedSize));
  ASSERT_GE(fixedSize, sizeof(VS_FIXEDFILEINFO));
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  // 1.2.96.0 and 5.0.96.0, each as two 32-bit halves of 16-bit parts.
  EXPECT_EQ(fixed->dwFileVersionMS, (1u << 16) | 2u);
  EXPECT_EQ(fixed->dwFileVersionLS, 96u << 16);
  EXPECT_EQ(fixed->dwProductVersionMS, 5u << 16);
  EXPECT_EQ(fixed->dwProductVersionLS, 96u << 16);
  EXPECT_EQ(fixed->dwFileType, DWORD{VFT_DLL});
  EXPECT_EQ(VersionString(info, "FileVersion"), "1.2.96.0");
  EXPECT_EQ(VersionString(info, "ProductVersion"), "5.0.96.0");
  EXPECT_EQ(VersionString(info, "OriginalFilename"), "VXE_Bevel_Emboss.CDX");
}

}  // namespace
