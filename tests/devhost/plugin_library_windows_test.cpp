// devhost's Windows loader on the built plug-in and on stand-in libraries
// that break its registration one way each: what is refused, with which
// reason, and that a refused library's code never runs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <latch>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "devhost/core/dev_host.h"
#include "devhost/tool/platform/platform.h"
#include "tests/devhost/fake_plugin_windows_modes.h"

namespace {

using ::testing::HasSubstr;

bool FakeCodeRan() {
  return GetEnvironmentVariableA(kFakeAttachedVariable, nullptr, 0) != 0;
}

struct LoadCase {
  const char* name;
  const char* path;    // in the build folder, seen through wine's Z: drive
  const char* reason;  // a part of the reason; null when it loads
  bool runs = false;   // its code runs: its registration let it be loaded
};

// Failures name the case, not its bytes.
void PrintTo(const LoadCase& c, std::ostream* out) { *out << c.name; }

class PluginLibraryWindows : public ::testing::TestWithParam<LoadCase> {};

TEST_P(PluginLibraryWindows, LoadsOrRefusesWithTheReason) {
  SetEnvironmentVariableA(kFakeAttachedVariable, nullptr);
  std::string why;
  const devhost::PluginLibrary plugin =
      devhost::LoadPluginLibrary(GetParam().path, &why);
  if (GetParam().reason == nullptr) {
    ASSERT_NE(plugin.entry, nullptr) << why;
    EXPECT_TRUE(FakeCodeRan());
    // The function the registration names, not another export.
    EXPECT_EQ(plugin.entry(3, nullptr, nullptr, nullptr, nullptr),
              3 + kFakeEntryAnswer);
    return;
  }
  EXPECT_EQ(plugin.entry, nullptr);
  EXPECT_EQ(plugin.library, nullptr);
  EXPECT_THAT(why, HasSubstr(GetParam().reason));
  // The registration is read without running the library: only a library
  // that passed it has run.
  EXPECT_EQ(FakeCodeRan(), GetParam().runs);
}

INSTANTIATE_TEST_SUITE_P(
    Libraries, PluginLibraryWindows,
    ::testing::Values(
        LoadCase{"Effect", FAKE_EFFECT_PATH, nullptr, true},
        LoadCase{"NoRegistration", FAKE_NO_REGISTRATION_PATH,
                 "no registration resource (type \"KVLS\", id 16000, "
                 "language 1033)"},
        LoadCase{"NotAnEffect", FAKE_NOT_AN_EFFECT_PATH,
                 "registration resource refused: kind \"eFLT\" is not an "
                 "effect (\"eFKT\")"},
        LoadCase{"NoEntryNamed", FAKE_NO_ENTRY_NAMED_PATH,
                 "registration resource refused: no \"wx86\" property"},
        LoadCase{"EntryMissing", FAKE_ENTRY_MISSING_PATH,
                 "no entry point \"NoSuchEntry\", the name its registration "
                 "gives",
                 true},
        LoadCase{"BadVersion", FAKE_BAD_VERSION_PATH,
                 "registration resource refused: property list version 2"},
        LoadCase{"InitFails", FAKE_INIT_FAILS_PATH, "cannot load: ", true},
        LoadCase{"NotALibrary", NOT_A_LIBRARY_PATH,
                 "cannot open as a library: "},
        LoadCase{"Missing", MISSING_PATH, "no such file"},
        LoadCase{"Folder", FOLDER_PATH, "no such file"}),
    [](const ::testing::TestParamInfo<LoadCase>& param) {
      return param.param.name;
    });

// The reasons that come from the system carry its own words and code.
TEST(PluginLibraryWindowsReasons, QuoteTheSystem) {
  std::string why;
  devhost::LoadPluginLibrary(FAKE_INIT_FAILS_PATH, &why);
  EXPECT_THAT(why, HasSubstr("(error 1114)"));  // ERROR_DLL_INIT_FAILED
  why.clear();
  devhost::LoadPluginLibrary(NOT_A_LIBRARY_PATH, &why);
  EXPECT_THAT(why, HasSubstr("(error 193)"));  // ERROR_BAD_EXE_FORMAT
}

TEST(PluginLibraryWindowsPlugin, TheBuiltLibraryRunsItsSession) {
  std::string why;
  const devhost::PluginLibrary plugin =
      devhost::LoadPluginLibrary(PLUGIN_PATH, &why);
  ASSERT_NE(plugin.entry, nullptr) << why;
  devhost::Session session(plugin.entry);
  ASSERT_EQ(session.GlobalSetup(), kHostOk) << session.Message();
  std::string about;
  EXPECT_EQ(session.About(&about), kHostOk);
  EXPECT_THAT(about, HasSubstr("Pixvale Bevel And Emboss, v1.2"));
  EXPECT_EQ(session.GlobalSetdown(), kHostOk);
}

// A layer with varied alpha, so a render that borrowed another thread's
// scratch state would show it.
devhost::Image NoisyLayer(int32_t width, int32_t height, uint32_t seed) {
  devhost::Image image = devhost::Image::Blank(width, height);
  uint32_t state = seed;
  for (Pixel8& pixel : image.pixels) {
    state = state * 1664525u + 1013904223u;
    pixel.alpha = static_cast<uint8_t>(state >> 24);
    pixel.red = static_cast<uint8_t>(state >> 16);
  }
  return image;
}

// Renders on several threads at once through the shipped library, each in
// its own session: each gives exactly the bytes it gives alone.
TEST(PluginLibraryWindowsPlugin, ConcurrentRendersGiveTheirSoloBytes) {
  std::string why;
  const devhost::PluginLibrary plugin =
      devhost::LoadPluginLibrary(PLUGIN_PATH, &why);
  ASSERT_NE(plugin.entry, nullptr) << why;

  std::vector<devhost::RenderRequest> requests(6);
  for (size_t i = 0; i < requests.size(); ++i) {
    const int32_t size = 20 + 7 * static_cast<int32_t>(i);
    requests[i].input =
        NoisyLayer(size, size + 3, 17u + static_cast<uint32_t>(i));
    requests[i].values.blur = (2 + 3 * static_cast<int32_t>(i)) << 16;
    requests[i].values.angle = (45 * static_cast<int32_t>(i)) << 16;
    requests[i].values.showBevel = 1 + static_cast<int32_t>(i % 2);
  }
  std::vector<std::vector<Pixel8>> alone;
  for (const devhost::RenderRequest& request : requests) {
    const devhost::RenderResult result =
        devhost::RunRender(plugin.entry, request);
    ASSERT_EQ(result.error, kHostOk) << result.message;
    alone.push_back(result.output.pixels);
  }

  constexpr int kRounds = 4;
  std::vector<int> differing(requests.size(), 0);
  std::latch start(static_cast<std::ptrdiff_t>(requests.size()));
  std::vector<std::thread> threads;
  for (size_t i = 0; i < requests.size(); ++i) {
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      for (int round = 0; round < kRounds; ++round) {
        const devhost::RenderResult result =
            devhost::RunRender(plugin.entry, requests[i]);
        const std::vector<Pixel8>& mine = result.output.pixels;
        differing[i] += result.error != kHostOk ||
                        mine.size() != alone[i].size() ||
                        std::memcmp(mine.data(), alone[i].data(),
                                    mine.size() * sizeof(Pixel8)) != 0;
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  for (size_t i = 0; i < requests.size(); ++i) {
    EXPECT_EQ(differing[i], 0) << "render " << i;
  }
  EXPECT_EQ(devhost::AliveHandleCount(), 0);
  EXPECT_THAT(devhost::TakeMisuseReports(), ::testing::IsEmpty());
}

TEST(PluginLibraryWindowsPlugin, IsLookedForBesideTheRunningProgram) {
  char self[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, self, MAX_PATH);
  ASSERT_GT(length, 0u);
  std::string folder(self, length);
  folder.resize(folder.find_last_of('\\') + 1);
  EXPECT_EQ(devhost::DefaultPluginPath(), folder + "VXE_Bevel_Emboss.CDX");
}

}  // namespace
