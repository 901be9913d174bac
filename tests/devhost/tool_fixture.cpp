#include "tests/devhost/tool_fixture.h"

#include <algorithm>
#include <random>
#include <system_error>

#include "host/plugin_main.h"

namespace devhost_test {

namespace fs = std::filesystem;

void ToolFolder::SetUp() {
  CleanAccountsTest::SetUp();
  std::random_device seed;
  std::string name =
      ::testing::UnitTest::GetInstance()->current_test_info()->name();
  std::replace(name.begin(), name.end(), '/', '-');
  folder_ = fs::temp_directory_path() /
            ("devhost-tool-" + std::to_string(seed()) + "-" + name);
  fs::create_directories(folder_);
}

void ToolFolder::TearDown() {
  std::error_code error;
  fs::remove_all(folder_, error);
  CleanAccountsTest::TearDown();
}

void ToolFolder::Put(const std::string& name, const Bytes& bytes) {
  fs::create_directories(At(name).parent_path());
  ASSERT_TRUE(WriteFile(At(name), bytes)) << name;
}

void ToolFolder::PutLayer(const std::string& name,
                          const devhost::Image& layer) {
  Put(name, EncodeRgba8(layer));
}

std::set<std::string> ToolFolder::Files() const {
  std::set<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder_)) {
    if (!entry.is_directory()) {
      files.insert(fs::relative(entry.path(), folder_).string());
    }
  }
  return files;
}

std::set<std::string> ToolFolder::FilesIn(const std::string& folder) const {
  std::set<std::string> files;
  std::error_code error;
  for (fs::recursive_directory_iterator it(At(folder), error), end;
       !error && it != end; it.increment(error)) {
    if (!it->is_directory()) {
      files.insert(fs::relative(it->path(), At(folder)).string());
    }
  }
  return files;
}

::testing::AssertionResult ToolFolder::Decoded(const std::string& name,
                                               devhost::Image* image) {
  std::string why;
  if (!DecodePng(ReadFile(At(name)), image, &why)) {
    return ::testing::AssertionFailure() << name << ": " << why;
  }
  return ::testing::AssertionSuccess();
}

Outcome ToolFolder::Devhost(const std::string& arguments) {
  return RunDevhost(arguments, folder_);
}

const devhost::ParamValues kDefaults{
    {255, 255, 255, 255}, 0x780000, 0x50000, 0x50000, 2, 1, 2};

devhost::RenderResult InProcess(const devhost::Image& layer,
                                const devhost::ParamValues& values,
                                devhost::Ratio x, devhost::Ratio y) {
  devhost::RenderRequest request;
  request.input = layer;
  request.values = values;
  request.downsampleX = x;
  request.downsampleY = y;
  return devhost::RunRender(PluginMain, request);
}

devhost::ParamValues With(
    devhost::ParamValues values,
    const std::function<void(devhost::ParamValues*)>& change) {
  change(&values);
  return values;
}

devhost::Image ExpectedComposite(const devhost::Image& layer,
                                 const devhost::ParamValues& values,
                                 const devhost::CompositeSettings& settings,
                                 int32_t* originX) {
  const devhost::RenderResult highlight =
      InProcess(layer, With(values, [&](devhost::ParamValues* v) {
                  v->color = settings.highlightColor;
                  v->showBevel = 1;
                }));
  const devhost::RenderResult shadow =
      InProcess(layer, With(values, [&](devhost::ParamValues* v) {
                  v->color = settings.shadowColor;
                  v->showBevel = 2;
                }));
  if (originX != nullptr) {
    *originX = shadow.frameOriginX;
  }
  return devhost::ComposeBevel(layer, shadow.frameOriginX, shadow.frameOriginY,
                               highlight.output, shadow.output, settings);
}

}  // namespace devhost_test
