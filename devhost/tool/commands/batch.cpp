// devhost batch IN... --out-dir DIR: PNG files, and the PNG files in
// folders, rendered into DIR under their own names on several threads, each
// with its own session, and reported in input order.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "devhost/tool/cli/effect_flags.h"
#include "devhost/tool/cli/help_text.h"
#include "devhost/tool/cli/option_flags.h"
#include "devhost/tool/commands/batch_inputs.h"
#include "devhost/tool/commands/batch_progress.h"
#include "devhost/tool/commands/command.h"
#include "devhost/tool/effect/layer_input.h"
#include "devhost/tool/effect/open_effect.h"
#include "devhost/tool/effect/sides.h"
#include "devhost/tool/io/paths.h"
#include "devhost/tool/io/png_output.h"

namespace devhost {
namespace {

namespace fs = std::filesystem;

// What became of one file of a batch.
struct BatchOutcome {
  bool finished = false;  // its work is over (done or not)
  bool written = false;
  std::vector<std::string> reports;  // its one-line reports, in order
};

// One file in the worker's own session: read, rendered, written. A file
// whose memory runs out fails alone.
int RenderBatchItem(EffectSession& session, const ParsedEffectOptions& parsed,
                    const EffectSettings& settings, const BatchItem& item,
                    BatchOutcome* outcome) {
  ReportCapture capture(&outcome->reports);
  try {
    PngSource source;
    std::string why;
    if (!OpenPng(item.input, &source, &why)) {
      ReportFailure(Named(item.input), why);
      return kExitUsage;
    }
    Image layer;
    const int read = DecodeCheckedLayer(session, parsed, settings, item.input,
                                        &source, &layer);
    if (read != kExitDone) {
      return read;
    }
    RenderResult result;
    const int code = session.Render(RequestFor(std::move(layer), settings),
                                    item.input, &result);
    if (code != kExitDone) {
      return code;
    }
    const PngNotes notes =
        NotesFor(result.frameOriginX, result.frameOriginY,
                 SettingsText(session.Declared(), settings, true));
    std::error_code error;
    fs::create_directories(fs::path(item.output).parent_path(), error);
    const std::vector<unsigned char> file =
        EncodeForWriting(result.output, notes, &why);
    PendingFile pending;
    if (file.empty() || !pending.Prepare(item.output, file, &why) ||
        !pending.Commit(&why)) {
      ReportFailure(Named(item.output), why);
      return kExitUsage;
    }
    outcome->written = true;
    return kExitDone;
  } catch (const std::bad_alloc&) {
    ReportFailure(Named(item.input), "not enough memory for this file");
    return kExitPluginError;
  }
}

// The files of one batch, rendered by workers that each open a session and
// take the next file, while one thread prints the files in input order as
// they finish.
class BatchRun {
 public:
  BatchRun(const EffectCommandArgs& args, const ParsedEffectOptions& parsed,
           const BatchArgs& batch)
      : args_(args),
        parsed_(parsed),
        batch_(batch),
        items_(BatchItems(batch)),
        outcomes_(items_.size()),
        progress_(items_.size()) {}

  int Run();

 private:
  size_t Workers() const;
  void Finished(size_t i);
  void Work();
  void PrintInOrder();
  void PrintFile(size_t i, std::vector<std::string> reports);
  int Summary() const;

  const EffectCommandArgs& args_;
  const ParsedEffectOptions& parsed_;
  const BatchArgs& batch_;
  const std::vector<BatchItem> items_;
  std::vector<BatchOutcome> outcomes_;
  std::mutex mutex_;
  std::condition_variable finished_;
  std::atomic<size_t> next_{0};
  std::atomic<bool> stopped_{false};
  Progress progress_;
  std::vector<std::string> failed_;
  std::vector<std::string> skipped_;
  size_t written_ = 0;
};

size_t BatchRun::Workers() const {
  const size_t toRender = size_t(std::count_if(
      items_.begin(), items_.end(),
      [](const BatchItem& item) { return item.problem.empty(); }));
  const uint32_t cores = std::max(1u, std::thread::hardware_concurrency());
  return std::max<size_t>(
      1, std::min<size_t>(batch_.jobs == 0 ? cores : batch_.jobs, toRender));
}

void BatchRun::Finished(size_t i) {
  std::lock_guard<std::mutex> lock(mutex_);
  outcomes_[i].finished = true;
  finished_.notify_all();
}

void BatchRun::Work() {
  EffectSession session(args_.pluginPath);
  EffectSettings settings;
  std::vector<std::string> openReports;
  int code;
  {
    ReportCapture capture(&openReports);
    code = OpenEffect(args_, parsed_, &session, &settings);
  }
  for (size_t i = next_++; i < items_.size(); i = next_++) {
    if (!items_[i].problem.empty()) {
      Finished(i);
      continue;
    }
    if (code != kExitDone || stopped_) {
      outcomes_[i].reports = std::move(openReports);
      openReports.clear();
      stopped_ = true;
      Finished(i);
      continue;
    }
    if (RenderBatchItem(session, parsed_, settings, items_[i], &outcomes_[i]) ==
        kExitPluginFault) {
      stopped_ = true;
    }
    Finished(i);
  }
  ReportCapture capture(&openReports);
  if (CloseSession(&session, code) == kExitPluginFault) {
    stopped_ = true;
  }
  if (!openReports.empty()) {
    // Printed once the progress is over (what setdown found).
    std::lock_guard<std::mutex> lock(mutex_);
    for (const std::string& line : openReports) {
      std::fprintf(stderr, "%s\n", line.c_str());
    }
  }
}

void BatchRun::PrintFile(size_t i, std::vector<std::string> reports) {
  const BatchItem& item = items_[i];
  const char* outcome = nullptr;
  if (item.skipped) {
    skipped_.push_back(item.input);
    outcome = "skipped, not a .png file";
  } else if (!outcomes_[i].written) {
    if (!item.problem.empty()) {
      reports.insert(reports.begin(),
                     "devhost: " + Named(item.input) + ": " + item.problem);
    }
    failed_.push_back(item.input);
    outcome = "failed";
  } else {
    ++written_;
  }
  if (!reports.empty()) {
    progress_.Interrupt();
    std::fflush(stdout);
    for (const std::string& line : reports) {
      std::fprintf(stderr, "%s\n", line.c_str());
    }
    std::fflush(stderr);
  }
  progress_.Step(i + 1, item, outcome);
}

void BatchRun::PrintInOrder() {
  for (size_t i = 0; i < items_.size(); ++i) {
    std::vector<std::string> reports;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      finished_.wait(lock, [&] { return outcomes_[i].finished; });
      reports = outcomes_[i].reports;
    }
    PrintFile(i, std::move(reports));
  }
}

int BatchRun::Summary() const {
  std::printf("batch: %zu written to %s, %zu failed, %zu skipped%s\n", written_,
              batch_.outDir.c_str(), failed_.size(), skipped_.size(),
              stopped_ ? "; stopped, the plug-in misbehaved" : "");
  for (const std::string& input : failed_) {
    std::printf("  failed: %s\n", input.c_str());
  }
  for (const std::string& input : skipped_) {
    std::printf("  skipped: %s\n", input.c_str());
  }
  if (stopped_) {
    return kExitPluginFault;
  }
  return failed_.empty() ? kExitDone : kExitPluginError;
}

int BatchRun::Run() {
  std::vector<std::thread> threads;
  const size_t workers = Workers();
  for (size_t i = 1; i < workers; ++i) {
    threads.emplace_back([this] { Work(); });
  }
  // This thread works too; another prints.
  std::thread printer([this] { PrintInOrder(); });
  Work();
  for (std::thread& thread : threads) {
    thread.join();
  }
  printer.join();
  progress_.End();
  return Summary();
}

int RunBatch(const EffectCommandArgs& args, const BatchArgs& batch) {
  ParsedEffectOptions parsed;
  if (!ParseEffectOptionsOrReport(args.options, &parsed)) {
    return kExitUsage;
  }
  // One session opened here checks the plug-in and the options once, with
  // one report, before the workers open their own.
  {
    EffectSession session(args.pluginPath);
    EffectSettings settings;
    const int code =
        CloseSession(&session, OpenEffect(args, parsed, &session, &settings));
    if (code != kExitDone) {
      return code;
    }
  }
  if (!MakeOutputFolder(batch.outDir)) {
    return kExitUsage;
  }
  BatchRun run(args, parsed, batch);
  return run.Run();
}

struct BatchState {
  EffectCommandArgs args;
  BatchArgs batch;
};

int RunBatchState(BatchState& state, const std::string& pluginPath) {
  state.args.pluginPath = pluginPath;
  return RunBatch(state.args, state.batch);
}

RunCommandFn DeclareBatch(CLI::App* app,
                          const std::vector<ParamRecord>* declared) {
  auto state = std::make_shared<BatchState>();
  app->add_option("IN", state->batch.inputs, "input files and folders")
      ->required()
      ->type_name("");
  app->add_option("--out-dir", state->batch.outDir,
                  "the folder the outputs go to")
      ->required()
      ->type_name("DIR");
  app->add_option("--jobs", state->batch.jobs,
                  "files rendered at once, each in its own session; default "
                  "the number of cores; the bytes are the same for any number")
      ->type_name("N")
      ->check(CLI::Range(1u, 1024u));
  AddFlag(app, "--recursive", &state->batch.recursive);
  AddEffectOptions(app, &state->args, true, declared);
  return RunsOn(state, RunBatchState);
}

}  // namespace

extern const Command kBatchCommand;
const Command kBatchCommand{
    "batch",
    "render PNG files, and the PNG files in folders, into --out-dir under "
    "their own names, on several cores",
    kPlacementText, DeclareBatch};

}  // namespace devhost
