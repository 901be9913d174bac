// The library's entry point called through its export, as a host calls it:
// C calling convention, the host's records, services from the host side of
// the module boundary.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/host_records.h"
#include "tests/windows/module_under_test.h"

namespace {

PluginEntryFn Entry() {
  HMODULE module = ModuleUnderTest();
  return module == nullptr
             ? nullptr
             : reinterpret_cast<PluginEntryFn>(
                   reinterpret_cast<void*>(GetProcAddress(module, "main")));
}

TEST(PluginModuleEntry, CommandsWithoutHandlerReturnZeroAndTouchNothing) {
  PluginEntryFn entry = Entry();
  ASSERT_NE(entry, nullptr);
  // No services at all: a command that used one would crash.
  HostCallRecord call{};
  for (int32_t command : {2, 5, 6, 7, 8, 9, 12, -1, INT32_MIN}) {
    PluginReplyRecord reply;
    std::memset(&reply, 0xA5, sizeof reply);
    PluginReplyRecord before = reply;
    EXPECT_EQ(entry(command, &call, &reply, nullptr, nullptr), kHostOk)
        << command;
    EXPECT_EQ(std::memcmp(&reply, &before, sizeof reply), 0) << command;
  }
}

// A host just big enough for about, global setup and global setdown. The
// services carry no context, so the host is one object for the program.
constexpr uint32_t kStringObject = 0x5A17;

struct SmallHost {
  const StringTable* table = nullptr;
  std::string name;
  int32_t tableId = 0;
  int32_t tableVersion = 0;
  int releases = 0;
  uint32_t releasedObject = 0;
  int disposals = 0;
  HostHandle disposed = nullptr;
  uint32_t handleSize = 0;
  struct {
    void* memory;
    uint32_t words[4];
  } handle{};
};

SmallHost host;

HostError CreateStringTable(const StringTable* table, int32_t tableId,
                            const char* name, int32_t version,
                            uint32_t* object) {
  host.table = table;
  host.tableId = tableId;
  host.name = name;
  host.tableVersion = version;
  *object = kStringObject;
  return kHostOk;
}

const char* GetString(uint32_t object, StringId id) {
  return object == kStringObject ? host.table->text[id] : "(bad object)";
}

void ReleaseStringTable(uint32_t object) {
  ++host.releases;
  host.releasedObject = object;
}

HostHandle NewHandle(uint32_t size) {
  host.handleSize = size;
  host.handle.memory = host.handle.words;
  return &host.handle.memory;
}

void Dispose(HostHandle handle) {
  ++host.disposals;
  host.disposed = handle;
}

// Each "%ld" takes a 32-bit number, which is what long is on Windows.
void Format(char* destination, const char* format, ...) {
  va_list numbers;
  va_start(numbers, format);
  std::vsnprintf(destination, kReplyMessageBytes, format, numbers);
  va_end(numbers);
}

void CopyString(char* destination, const char* source) {
  std::snprintf(destination, kReplyMessageBytes, "%s", source);
}

// The 32-bit number a property of the registration resource holds.
uint32_t RegistrationNumber(const char (&key)[5]) {
  const std::vector<uint8_t> bytes = ResourceBytes(
      ModuleUnderTest(), "KVLS", MAKEINTRESOURCEA(16000), kLanguageUsEnglish);
  auto u32 = [&](size_t at) {
    return at + 4 > bytes.size()
               ? 0u
               : uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 |
                     uint32_t(bytes[at + 2]) << 16 |
                     uint32_t(bytes[at + 3]) << 24;
  };
  const uint8_t stored[4] = {uint8_t(key[3]), uint8_t(key[2]), uint8_t(key[1]),
                             uint8_t(key[0])};
  size_t at = 10;  // after the version, the 0 and the count
  for (uint32_t i = 0; i < u32(6) && at + 16 <= bytes.size(); ++i) {
    const uint32_t length = u32(at + 12);
    if (std::memcmp(&bytes[at + 4], stored, 4) == 0 && length == 4) {
      return u32(at + 16);
    }
    at += 16 + (length + 3) / 4 * 4;
  }
  ADD_FAILURE() << "no 4-byte property " << key;
  return 0;
}

TEST(PluginModuleEntry, GlobalSetupAboutAndSetdownThroughTheExport) {
  PluginEntryFn entry = Entry();
  ASSERT_NE(entry, nullptr);
  UtilityServices utilities{};
  utilities.newHandle = NewHandle;
  utilities.dispose = Dispose;
  utilities.format = Format;
  utilities.copyString = CopyString;
  HostCallRecord call{};
  call.createStringTable = CreateStringTable;
  call.getString = GetString;
  call.releaseStringTable = ReleaseStringTable;
  call.utilities = &utilities;
  PluginReplyRecord reply{};
  reply.flags = 0x80000000u;  // a bit neither setup nor the resource uses

  ASSERT_EQ(entry(kCommandGlobalSetup, &call, &reply, nullptr, nullptr),
            kHostOk);
  EXPECT_EQ(host.name, "Pixvale Bevel And Emboss");
  EXPECT_EQ(host.tableId, 4136);
  EXPECT_EQ(host.tableVersion, 1);
  EXPECT_EQ(host.handleSize, 4u);
  ASSERT_EQ(reply.globalState, &host.handle.memory);
  EXPECT_EQ(host.handle.words[0], kStringObject);
  // The registration resource tells the host the same version and flags.
  EXPECT_EQ(reply.pluginVersion, RegistrationNumber("eVER"));
  EXPECT_EQ(reply.flags, 0x80000000u | RegistrationNumber("eGLO"));

  call.globalState = reply.globalState;
  ASSERT_EQ(entry(kCommandAbout, &call, &reply, nullptr, nullptr), kHostOk);
  const std::string about = reply.message;
  EXPECT_EQ(about.rfind("Pixvale Bevel And Emboss, v1.2\r\r", 0), 0u) << about;

  ASSERT_EQ(entry(kCommandGlobalSetdown, &call, &reply, nullptr, nullptr),
            kHostOk);
  EXPECT_EQ(host.releases, 1);
  EXPECT_EQ(host.releasedObject, kStringObject);
  EXPECT_EQ(host.disposals, 1);
  EXPECT_EQ(host.disposed, &host.handle.memory);
  EXPECT_EQ(reply.globalState, nullptr);
}

}  // namespace
