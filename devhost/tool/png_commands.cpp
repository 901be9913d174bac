#include "devhost/tool/png_commands.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <new>
#include <set>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "devhost/tool/demo_layer.h"
#include "devhost/tool/effect_host.h"
#include "devhost/tool/platform.h"
#include "devhost/tool/png_file.h"
#include "devhost/tool/preview.h"

namespace devhost {
namespace {

namespace fs = std::filesystem;

// A path as a report's subject: an empty one is shown as "" rather than
// leaving the report without a subject.
std::string Named(const std::string& path) {
  return path.empty() ? "\"\"" : path;
}

// The options' form, checked before anything is read or loaded.
bool ParseOptions(const EffectCommandArgs& args, ParsedEffectOptions* parsed) {
  std::string why;
  if (!ParseEffectOptions(args.options, parsed, &why)) {
    ReportFailure("", why);
    return false;
  }
  return true;
}

// The plug-in loaded and set up, its parameters declared and matched, and
// the values of the renders. Returns kExitDone or an exit code after its
// report; the host is to be closed either way.
int OpenEffect(const EffectCommandArgs& args, const ParsedEffectOptions& parsed,
               EffectHost* host, EffectSettings* settings) {
  if (const int code = host->Open(); code != kExitDone) {
    return code;
  }
  if (const int code = host->DeclareParams(true); code != kExitDone) {
    return code;
  }
  std::string why;
  if (!ApplyEffectOptions(host->Declared(), parsed, settings, &why)) {
    ReportFailure("", why);
    return kExitUsage;
  }
  if (args.refuseHandlesOver.has_value()) {
    RefuseHandleRequestsOver(*args.refuseHandlesOver);
  }
  return kExitDone;
}

// Closes the host; the first failure's code stands.
int Finish(EffectHost* host, int code) {
  const int closed = host->Close();
  return code != kExitDone ? code : closed;
}

RenderRequest RequestFor(Image layer, const EffectSettings& settings) {
  RenderRequest request;
  request.input = std::move(layer);
  request.values = settings.values;
  request.downsampleX = settings.downsampleX;
  request.downsampleY = settings.downsampleY;
  return request;
}

// The path as a key that two names of one file share.
std::string FileKey(const std::string& path) {
  std::error_code error;
  const fs::path canonical = fs::weakly_canonical(path, error);
  return error ? fs::absolute(path, error).lexically_normal().string()
               : canonical.string();
}

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code error;
  if (fs::exists(a, error) && fs::exists(b, error)) {
    return fs::equivalent(a, b, error);
  }
  return FileKey(a) == FileKey(b);
}

std::string SizeText(const Image& image) {
  return std::to_string(image.width) + " x " + std::to_string(image.height);
}

int WriteOutput(const std::string& path, const Image& image) {
  std::string why;
  if (!WritePng(path, image, &why)) {
    ReportFailure(Named(path), why);
    return kExitUsage;
  }
  std::printf("wrote %s (%s)\n", Printable(path).c_str(),
              SizeText(image).c_str());
  return kExitDone;
}

bool RefuseOverInput(const std::string& input, const std::string& output) {
  if (SameFile(input, output)) {
    ReportFailure(output, "is the input file; devhost never writes over it");
    return true;
  }
  return false;
}

// One file of a batch: where it is written, or why it is not.
struct BatchItem {
  std::string input;
  std::string output;
  std::string problem;  // empty: to be rendered
};

bool IsPngName(const fs::path& path) {
  std::string extension = path.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  return extension == ".png";
}

// The inputs as files: a folder gives its PNG files (not its sub-folders),
// in name order.
std::vector<BatchItem> BatchItems(const std::vector<std::string>& inputs,
                                  const std::string& outDir) {
  std::vector<BatchItem> items;
  for (const std::string& input : inputs) {
    std::error_code error;
    if (!fs::is_directory(input, error)) {
      items.push_back({input, {}, {}});
      continue;
    }
    std::vector<std::string> files;
    for (const fs::directory_entry& entry :
         fs::directory_iterator(input, error)) {
      if (entry.is_regular_file(error) && IsPngName(entry.path())) {
        files.push_back(entry.path().string());
      }
    }
    if (error) {
      items.push_back({input, {}, "the folder cannot be read"});
      continue;
    }
    if (files.empty()) {
      items.push_back({input, {}, "a folder with no PNG files"});
      continue;
    }
    std::sort(files.begin(), files.end());
    for (std::string& file : files) {
      items.push_back({std::move(file), {}, {}});
    }
  }
  // One file named twice (on its own and in its folder, or twice over) is
  // one input: rendered once, and no failure.
  std::set<std::string> inputKeys;
  std::vector<BatchItem> unique;
  for (BatchItem& item : items) {
    if (!item.problem.empty() || inputKeys.insert(FileKey(item.input)).second) {
      unique.push_back(std::move(item));
    }
  }
  items = std::move(unique);
  // Never over an input, and never two inputs into one file.
  std::set<std::string> outputKeys;
  for (BatchItem& item : items) {
    if (!item.problem.empty()) {
      continue;
    }
    item.output = (fs::path(outDir) / fs::path(item.input).filename()).string();
    const std::string key = FileKey(item.output);
    if (inputKeys.count(key) != 0) {
      item.problem = "its output " + item.output + " would replace an input";
    } else if (!outputKeys.insert(key).second) {
      item.problem = "another input is also written to " + item.output;
    }
  }
  return items;
}

// A bar redrawn in place on a terminal; plain lines otherwise.
class Progress {
 public:
  explicit Progress(size_t total) : total_(total), bar_(IsTerminal(stdout)) {}

  // Called before a failure's report, so that it starts a line of its own.
  void Interrupt() {
    if (bar_ && drawn_) {
      std::printf("\r\x1b[K");
      std::fflush(stdout);
      drawn_ = false;
    }
  }

  void Step(size_t done, const BatchItem& item, bool written) {
    if (!bar_) {
      std::printf("[%zu/%zu] %s", done, total_, item.input.c_str());
      if (written) {
        std::printf(" -> %s\n", item.output.c_str());
      } else {
        std::printf(": failed\n");
      }
      std::fflush(stdout);
      return;
    }
    constexpr size_t kWidth = 30;
    const size_t filled = total_ == 0 ? kWidth : done * kWidth / total_;
    std::string bar(filled, '#');
    bar.append(kWidth - filled, '.');
    std::printf("\r\x1b[K[%s] %zu/%zu %s", bar.c_str(), done, total_,
                fs::path(item.input).filename().string().c_str());
    std::fflush(stdout);
    drawn_ = true;
  }

  void End() {
    if (bar_ && drawn_) {
      std::printf("\n");
      drawn_ = false;
    }
  }

 private:
  size_t total_;
  bool bar_;
  bool drawn_ = false;
};

}  // namespace

// Reads one layer, opens the effect, writes what `produce` makes of the
// layer in that session, and closes the effect. The layer is refused from
// its header when frame setup would ask for an output devhost does not
// render, before any of it is decoded; `produce` may take the layer over.
template <typename Produce>
static int RunOneLayer(const EffectCommandArgs& args, const std::string& input,
                       const std::string& output, const Produce& produce) {
  ParsedEffectOptions parsed;
  if (!ParseOptions(args, &parsed) || RefuseOverInput(input, output)) {
    return kExitUsage;
  }
  PngSource source;
  std::string why;
  if (!OpenPng(input, &source, &why)) {
    ReportFailure(Named(input), why);
    return kExitUsage;
  }
  EffectHost host(args.pluginPath);
  EffectSettings settings;
  int code = OpenEffect(args, parsed, &host, &settings);
  if (code == kExitDone) {
    code =
        host.CheckFrame(static_cast<int32_t>(source.width),
                        static_cast<int32_t>(source.height), settings, input);
  }
  Image layer;
  if (code == kExitDone && !DecodePng(source, &layer, &why)) {
    ReportFailure(Named(input), why);
    code = kExitUsage;
  }
  source = PngSource{};  // the file's bytes are done with
  Image produced;
  if (code == kExitDone) {
    code = produce(host, layer, settings, &produced);
  }
  code = Finish(&host, code);
  return code != kExitDone ? code : WriteOutput(output, produced);
}

// RunOneLayer, with an allocation that fails anyway (a buffer of the
// preview, a row of the encoder) reported as one line, not as a crash.
template <typename Produce>
static int RunOneLayerOrReport(const EffectCommandArgs& args,
                               const std::string& input,
                               const std::string& output, const char* what,
                               const Produce& produce) {
  try {
    return RunOneLayer(args, input, output, produce);
  } catch (const std::bad_alloc&) {
    ReportFailure(Named(input), std::string("not enough memory for ") + what);
    return kExitUsage;
  }
}

int RunRenderCommand(const EffectCommandArgs& args, const std::string& input,
                     const std::string& output) {
  return RunOneLayerOrReport(
      args, input, output, "the render",
      [&input](EffectHost& host, Image& layer, const EffectSettings& settings,
               Image* out) {
        RenderResult result;
        // The layer moves into the request: one copy of it during the
        // render, gone once the render is over.
        const int code =
            host.Render(RequestFor(std::move(layer), settings), input, &result);
        *out = std::move(result.output);
        return code;
      });
}

int RunPreviewCommand(const EffectCommandArgs& args, const std::string& input,
                      const std::string& output) {
  return RunOneLayerOrReport(
      args, input, output, "the preview",
      [&input](EffectHost& host, Image& layer, const EffectSettings& settings,
               Image* out) {
        return RenderPreview(host, layer, settings, input, out);
      });
}

int RunBatchCommand(const EffectCommandArgs& args,
                    const std::vector<std::string>& inputs,
                    const std::string& outDir) {
  ParsedEffectOptions parsed;
  if (!ParseOptions(args, &parsed)) {
    return kExitUsage;
  }
  EffectHost host(args.pluginPath);
  EffectSettings settings;
  int code = OpenEffect(args, parsed, &host, &settings);
  std::error_code error;
  if (code == kExitDone && !fs::is_directory(outDir, error)) {
    fs::create_directories(outDir, error);
    if (error || !fs::is_directory(outDir, error)) {
      ReportFailure(Named(outDir), "the output folder cannot be made");
      code = kExitUsage;
    }
  }
  if (code != kExitDone) {
    return Finish(&host, code);
  }

  const std::vector<BatchItem> items = BatchItems(inputs, outDir);
  Progress progress(items.size());
  std::vector<std::string> failed;
  size_t written = 0;
  bool stopped = false;
  for (size_t i = 0; i < items.size() && !stopped; ++i) {
    const BatchItem& item = items[i];
    bool done = false;
    Image layer;
    std::string why = item.problem;
    const bool readable = why.empty() && ReadPngLayer(item.input, &layer, &why);
    if (!readable) {
      progress.Interrupt();
      ReportFailure(Named(item.input), why);
    } else {
      progress.Interrupt();  // the render reports its own failure
      RenderResult result;
      const int rendered =
          host.Render(RequestFor(layer, settings), item.input, &result);
      stopped = rendered == kExitPluginFault;
      if (rendered == kExitDone) {
        done = WritePng(item.output, result.output, &why);
        if (!done) {
          ReportFailure(Named(item.output), why);
        }
      }
    }
    if (done) {
      ++written;
    } else {
      failed.push_back(item.input);
    }
    progress.Step(i + 1, item, done);
  }
  progress.End();
  code = Finish(&host, stopped ? kExitPluginFault : kExitDone);

  std::printf("batch: %zu written to %s, %zu failed%s\n", written,
              outDir.c_str(), failed.size(),
              stopped ? "; stopped, the plug-in misbehaved" : "");
  for (const std::string& input : failed) {
    std::printf("  failed: %s\n", input.c_str());
  }
  if (code != kExitDone) {
    return code;
  }
  return failed.empty() ? kExitDone : kExitPluginError;
}

int RunDemoCommand(const EffectCommandArgs& args, const std::string& dir) {
  EffectHost host(args.pluginPath);
  EffectSettings settings;
  int code = OpenEffect(args, ParsedEffectOptions{}, &host, &settings);
  const Image layer = MakeDemoLayer();
  RenderResult result;
  Image preview;
  if (code == kExitDone) {
    code = host.Render(RequestFor(layer, settings), "demo layer", &result);
  }
  if (code == kExitDone) {
    code = RenderPreview(host, layer, settings, "demo layer", &preview);
  }
  code = Finish(&host, code);
  if (code != kExitDone) {
    return code;
  }
  std::error_code error;
  if (!fs::is_directory(dir, error)) {
    fs::create_directories(dir, error);
    if (error || !fs::is_directory(dir, error)) {
      ReportFailure(Named(dir), "the output folder cannot be made");
      return kExitUsage;
    }
  }
  const std::string renderPath = (fs::path(dir) / "demo.png").string();
  const std::string previewPath = (fs::path(dir) / "demo-preview.png").string();
  // Both files are written before either is put in place.
  PendingPng renderFile;
  PendingPng previewFile;
  std::string why;
  if (!renderFile.Prepare(renderPath, result.output, &why)) {
    ReportFailure(renderPath, why);
    return kExitUsage;
  }
  if (!previewFile.Prepare(previewPath, preview, &why)) {
    ReportFailure(previewPath, why);
    return kExitUsage;
  }
  if (!renderFile.Commit(&why)) {
    ReportFailure(renderPath, why);
    return kExitUsage;
  }
  if (!previewFile.Commit(&why)) {
    ReportFailure(previewPath, why);
    fs::remove(renderPath, error);
    return kExitUsage;
  }
  std::printf("wrote %s (%s), the layer rendered with the defaults\n",
              renderPath.c_str(), SizeText(result.output).c_str());
  std::printf("wrote %s (%s), its preview\n", previewPath.c_str(),
              SizeText(preview).c_str());
  return kExitDone;
}

}  // namespace devhost
