// What the process tests of devhost's commands share: a fresh temporary
// folder for each test, which devhost runs in and its files are put in and
// read from (PNG bytes through png_fixture.h), and the plug-in's own
// renders made in-process, in a session after global setup, to compare
// devhost's outputs with.
#pragma once

#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "devhost/core/dev_host.h"
#include "devhost/tool/image/composite.h"
#include "tests/devhost/clean_accounts.h"
#include "tests/devhost/png_fixture.h"

namespace devhost_test {

// A test in a folder of its own under the system's temporary folder, made
// before it and removed after it, with the process-wide books checked.
class ToolFolder : public CleanAccountsTest {
 public:
  void SetUp() override;
  void TearDown() override;

  std::filesystem::path At(const std::string& name) const {
    return folder_ / name;
  }

  // Writes a file (and the folders above it) into the folder.
  void Put(const std::string& name, const Bytes& bytes);
  // Writes `layer` as an 8-bit RGBA PNG.
  void PutLayer(const std::string& name, const devhost::Image& layer);
  Bytes Read(const std::string& name) const { return ReadFile(At(name)); }

  // Every file under the folder, by its path from the folder.
  std::set<std::string> Files() const;
  // The files under `folder` (in the test's folder), by their paths from
  // it; none when it is missing.
  std::set<std::string> FilesIn(const std::string& folder) const;

  // The PNG file `name` decoded to 8-bit RGBA.
  ::testing::AssertionResult Decoded(const std::string& name,
                                     devhost::Image* image);

  // devhost run with `arguments` in the folder.
  Outcome Devhost(const std::string& arguments);

  std::filesystem::path folder_;
};

// The declared defaults, worked out from the parameter table: opaque white,
// 120 degrees, Depth 5.0, Blur 5.0, Down, Emboss, Shadow.
extern const devhost::ParamValues kDefaults;

// The plug-in's own render of a layer, in-process.
devhost::RenderResult InProcess(const devhost::Image& layer,
                                const devhost::ParamValues& values,
                                devhost::Ratio x = {}, devhost::Ratio y = {});

// `values` with `change` made to them.
devhost::ParamValues With(
    devhost::ParamValues values,
    const std::function<void(devhost::ParamValues*)>& change);

// The plug-in's two renders in-process, laid together by the composite's
// own code (its blending is checked on its own in composite_test.cpp).
devhost::Image ExpectedComposite(const devhost::Image& layer,
                                 const devhost::ParamValues& values,
                                 const devhost::CompositeSettings& settings,
                                 int32_t* originX = nullptr);

}  // namespace devhost_test
