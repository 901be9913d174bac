// devhost batch IN... --out-dir DIR: PNG files, the PNG files in folders and
// the frames of frame sequences, rendered into DIR under their own names on
// several threads, each with its own session, and reported in input order.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "devhost/tool/cli/effect_flags.h"
#include "devhost/tool/cli/help_text.h"
#include "devhost/tool/cli/option_flags.h"
#include "devhost/tool/commands/batch_inputs.h"
#include "devhost/tool/commands/batch_memory.h"
#include "devhost/tool/commands/batch_progress.h"
#include "devhost/tool/commands/command.h"
#include "devhost/tool/effect/layer_input.h"
#include "devhost/tool/effect/open_effect.h"
#include "devhost/tool/effect/settings_input.h"
#include "devhost/tool/effect/sides.h"
#include "devhost/tool/io/paths.h"
#include "devhost/tool/io/png_output.h"
#include "devhost/tool/options/frame_sequence.h"
#include "devhost/tool/options/shard.h"
#include "devhost/tool/options/value_text.h"
#include "devhost/tool/platform/heap.h"

namespace devhost {
namespace {

namespace fs = std::filesystem;

struct BatchArgs {
  std::vector<std::string> inputs;
  std::string outDir;
  uint32_t jobs = 0;  // 0: one per core, as many as memory allows
  bool recursive = false;
  bool composite = false;
  std::string frames;  // empty: not given
  std::string shard;
  bool skipExisting = false;
  bool quiet = false;
};

// The first composite option given, as --name; empty when none is.
std::string FirstCompositeOption(const CompositeOptionText& text) {
  for (size_t i = 0; i < kCompositeOptionCount; ++i) {
    if ((text.*kCompositeOptions[i].text).has_value()) {
      return std::string("--") + kCompositeOptions[i].name;
    }
  }
  return {};
}

// What a batch does, its text turned into values.
struct BatchPlan {
  BatchInputs inputs;
  std::optional<Shard> shard;
  std::optional<CompositeSettings> composite;  // set: --composite
};

// The batch's own options read, before anything is loaded or read: false
// after a one-line report.
bool PlanBatch(const BatchArgs& batch, const EffectCommandArgs& args,
               const CompositeOptionText& compositeText, BatchPlan* plan) {
  std::string why;
  plan->inputs.inputs = batch.inputs;
  plan->inputs.outDir = batch.outDir;
  plan->inputs.recursive = batch.recursive;
  if (!batch.frames.empty()) {
    FrameRange range;
    if (!ParseFrameRange(batch.frames, &range, &why)) {
      ReportFailure("", why);
      return false;
    }
    plan->inputs.frames = range;
  }
  if (!batch.shard.empty()) {
    Shard shard;
    if (!ParseShard(batch.shard, &shard, &why)) {
      ReportFailure("", why);
      return false;
    }
    plan->shard = shard;
  }
  if (batch.composite) {
    for (const size_t option : {size_t{kOptionColor}, size_t{kOptionShow}}) {
      if (args.options.values[option].has_value()) {
        ReportFailure("", std::string("--") + kEffectOptions[option].name +
                              ": not with --composite, which renders both "
                              "sides; give --highlight-color and "
                              "--shadow-color");
        return false;
      }
    }
    CompositeSettings composite;
    if (!ParseCompositeOptions(compositeText, &composite, &why)) {
      ReportFailure("", why);
      return false;
    }
    plan->composite = composite;
  } else if (const std::string given = FirstCompositeOption(compositeText);
             !given.empty()) {
    ReportFailure("", given +
                          ": a composite's option; add --composite to write "
                          "the finished bevel");
    return false;
  }
  if (!CheckBatchInputs(plan->inputs, &why)) {
    ReportFailure("", why);
    return false;
  }
  return true;
}

// What became of one file of a batch.
struct BatchOutcome {
  bool finished = false;  // its work is over (done or not)
  bool written = false;
  std::vector<std::string> reports;  // its one-line reports, in order
};

// The bytes a file's work takes at its peak, from its header.
uint64_t EstimateFor(const PngSource& source, const EffectSettings& settings,
                     bool composite) {
  // The output grows by the blur on each side (scaled down for a draft,
  // which only makes it smaller).
  const uint64_t growth =
      2 * (uint64_t(settings.values.blur + 0xFFFF) >> 16) + 2;
  const uint64_t layer = uint64_t(source.width) * source.height;
  const uint64_t output = (source.width + growth) * (source.height + growth);
  return FileMemoryEstimate(source.chunks.size(), layer, output, composite);
}

// Memory taken from the gate for one file, given back however it ends.
class GateTicket {
 public:
  explicit GateTicket(MemoryGate* gate) : gate_(gate) {}
  ~GateTicket() {
    if (bytes_ != 0) {
      gate_->Give(bytes_);
    }
  }
  GateTicket(const GateTicket&) = delete;
  GateTicket& operator=(const GateTicket&) = delete;
  void Take(uint64_t bytes) {
    gate_->Take(bytes);
    bytes_ = bytes;
  }

 private:
  MemoryGate* gate_;
  uint64_t bytes_ = 0;
};

// One file in the worker's own session: read, rendered (or composed),
// written. A file whose memory runs out fails alone.
int RenderBatchItem(EffectSession& session, const ParsedEffectOptions& parsed,
                    const EffectSettings& settings, const BatchPlan& plan,
                    MemoryGate* gate, const BatchItem& item,
                    BatchOutcome* outcome) {
  ReportCapture capture(&outcome->reports);
  GateTicket ticket(gate);
  try {
    // Refused before its work, as the write would refuse it after.
    if (RefuseProtectedOutput(item.output)) {
      return kExitUsage;
    }
    PngSource source;
    std::string why;
    if (!OpenPng(item.input, &source, &why)) {
      ReportFailure(Named(item.input), why);
      return kExitUsage;
    }
    ticket.Take(kWorkerMemory +
                EstimateFor(source, settings, plan.composite.has_value()));
    Image layer;
    const int read = DecodeCheckedLayer(session, parsed, settings, item.input,
                                        &source, &layer);
    if (read != kExitDone) {
      return read;
    }
    Image image;
    PngNotes notes;
    if (plan.composite.has_value()) {
      CompositeParts parts;
      const int code = RenderComposite(session, layer, settings,
                                       *plan.composite, item.input, &parts);
      if (code != kExitDone) {
        return code;
      }
      image = std::move(parts.composite);
      notes = NotesFor(parts.layerX, parts.layerY,
                       SettingsText(session.Declared(), settings, false) + " " +
                           CompositeText(*plan.composite));
    } else {
      RenderResult result;
      const int code = session.Render(RequestFor(std::move(layer), settings),
                                      item.input, &result);
      if (code != kExitDone) {
        return code;
      }
      image = std::move(result.output);
      notes = NotesFor(result.frameOriginX, result.frameOriginY,
                       SettingsText(session.Declared(), settings, true));
    }
    std::error_code error;
    fs::create_directories(fs::path(item.output).parent_path(), error);
    const std::vector<unsigned char> file =
        EncodeForWriting(image, notes, &why);
    image = Image{};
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
// they finish. Files that failed for memory are tried again, with half as
// many workers each time, before they count as failed.
class BatchRun {
 public:
  BatchRun(const EffectCommandArgs& args, const ParsedEffectOptions& parsed,
           const BatchPlan& plan, const BatchArgs& batch,
           std::vector<BatchItem> items)
      : args_(args),
        parsed_(parsed),
        plan_(plan),
        batch_(batch),
        items_(std::move(items)),
        outcomes_(items_.size()),
        gate_(batch.jobs == 0 ? MemoryForWork() : std::nullopt),
        progress_(ProgressStyleFor(batch.quiet), items_.size(), ToRender()) {}

  int Run();

 private:
  size_t ToRender() const;
  size_t Workers() const;
  void Finished(size_t i);
  void Round(const std::vector<size_t>& order, size_t workers, bool last);
  void Work(const std::vector<size_t>& order, bool last);
  void PrintInOrder();
  void PrintFile(size_t i, std::vector<std::string> reports);
  int Summary() const;

  const EffectCommandArgs& args_;
  const ParsedEffectOptions& parsed_;
  const BatchPlan& plan_;
  const BatchArgs& batch_;
  const std::vector<BatchItem> items_;
  std::vector<BatchOutcome> outcomes_;
  MemoryGate gate_;
  std::mutex mutex_;
  std::condition_variable finished_;
  std::atomic<size_t> next_{0};
  std::atomic<bool> stopped_{false};
  std::vector<size_t> retry_;  // failed for memory in this round
  Progress progress_;
  std::vector<std::string> failed_;
  std::vector<std::string> skipped_;
  size_t written_ = 0;
  size_t kept_ = 0;
};

size_t BatchRun::ToRender() const {
  return size_t(std::count_if(
      items_.begin(), items_.end(),
      [](const BatchItem& item) { return item.kind == ItemKind::kRender; }));
}

size_t BatchRun::Workers() const {
  const uint32_t cores = std::max(1u, std::thread::hardware_concurrency());
  return std::max<size_t>(
      1, std::min<size_t>(batch_.jobs == 0 ? cores : batch_.jobs, ToRender()));
}

void BatchRun::Finished(size_t i) {
  std::lock_guard<std::mutex> lock(mutex_);
  outcomes_[i].finished = true;
  finished_.notify_all();
}

void BatchRun::Work(const std::vector<size_t>& order, bool last) {
  EffectSession session(args_.pluginPath);
  EffectSettings settings;
  std::vector<std::string> openReports;
  int code;
  {
    ReportCapture capture(&openReports);
    code = OpenEffect(args_, parsed_, &session, &settings);
  }
  for (size_t n = next_++; n < order.size(); n = next_++) {
    const size_t i = order[n];
    if (items_[i].kind != ItemKind::kRender) {
      Finished(i);
      continue;
    }
    // A plug-in that misbehaved is not called again.
    if (code != kExitDone || stopped_) {
      outcomes_[i].reports = std::move(openReports);
      openReports.clear();
      stopped_ = true;
      Finished(i);
      continue;
    }
    BatchOutcome& outcome = outcomes_[i];
    const int rendered = RenderBatchItem(session, parsed_, settings, plan_,
                                         &gate_, items_[i], &outcome);
    if (rendered == kExitPluginFault) {
      stopped_ = true;
    }
    if (!outcome.written && rendered != kExitPluginFault && !last &&
        SaysOutOfMemory(outcome.reports)) {
      std::lock_guard<std::mutex> lock(mutex_);
      outcome.reports.clear();
      retry_.push_back(i);
      continue;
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

void BatchRun::Round(const std::vector<size_t>& order, size_t workers,
                     bool last) {
  next_ = 0;
  std::vector<std::thread> threads;
  for (size_t i = 1; i < std::min(workers, order.size()); ++i) {
    threads.emplace_back([&] { Work(order, last); });
  }
  Work(order, last);
  for (std::thread& thread : threads) {
    thread.join();
  }
}

void BatchRun::PrintFile(size_t i, std::vector<std::string> reports) {
  const BatchItem& item = items_[i];
  std::string outcome;
  const bool worked = item.kind == ItemKind::kRender;
  if (item.kind == ItemKind::kSkipped) {
    skipped_.push_back(item.input);
    outcome = "skipped, " + item.problem;
  } else if (item.kind == ItemKind::kKept) {
    ++kept_;
    outcome = "kept, its output is newer";
  } else if (!outcomes_[i].written) {
    if (!item.problem.empty()) {
      // The walk's reason, in the form of every other report.
      std::vector<std::string> line;
      {
        ReportCapture capture(&line);
        ReportFailure(Named(item.input), item.problem);
      }
      reports.insert(reports.begin(), line.begin(), line.end());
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
  progress_.Step(i + 1, item, outcome.empty() ? nullptr : outcome.c_str(),
                 worked);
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
  std::printf("batch: %zu written to %s, %zu failed, %zu skipped", written_,
              Printable(batch_.outDir).c_str(), failed_.size(),
              skipped_.size());
  if (batch_.skipExisting) {
    std::printf(", %zu kept (outputs newer than their inputs)", kept_);
  }
  std::printf("%s\n", stopped_ ? "; stopped, the plug-in misbehaved" : "");
  for (const std::string& input : failed_) {
    std::printf("  failed: %s\n", Printable(input).c_str());
  }
  for (const std::string& input : skipped_) {
    std::printf("  skipped: %s\n", Printable(input).c_str());
  }
  std::fflush(stdout);
  if (stopped_) {
    return kExitPluginFault;
  }
  return failed_.empty() ? kExitDone : kExitPluginError;
}

int BatchRun::Run() {
  PrepareHeapForThreads(unsigned(Workers()) + 1);  // the printer's too
  std::thread printer([this] { PrintInOrder(); });
  std::vector<size_t> order(items_.size());
  for (size_t i = 0; i < order.size(); ++i) {
    order[i] = i;
  }
  for (size_t workers = Workers();; workers = FewerJobs(uint32_t(workers))) {
    const bool last = workers == 1;
    Round(order, workers, last);
    std::lock_guard<std::mutex> lock(mutex_);
    if (retry_.empty() || last) {
      break;
    }
    std::sort(retry_.begin(), retry_.end());
    order = std::exchange(retry_, {});
  }
  printer.join();
  progress_.End();
  return Summary();
}

int RunBatch(const EffectCommandArgs& args,
             const CompositeOptionText& compositeText, const BatchArgs& batch) {
  ParsedEffectOptions parsed;
  BatchPlan plan;
  if (!ParseEffectOptionsOrReport(args.options, &parsed) ||
      !PlanBatch(batch, args, compositeText, &plan)) {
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
  std::vector<BatchItem> items = WalkBatchInputs(plan.inputs);
  if (plan.shard.has_value()) {
    const ItemSpan span = ShardSpan(items.size(), *plan.shard);
    items = std::vector<BatchItem>(
        std::make_move_iterator(items.begin() + std::ptrdiff_t(span.begin)),
        std::make_move_iterator(items.begin() + std::ptrdiff_t(span.end)));
  }
  if (batch.skipExisting) {
    for (BatchItem& item : items) {
      if (item.kind == ItemKind::kRender && OutputIsCurrent(TimesOf(item))) {
        item.kind = ItemKind::kKept;
      }
    }
  }
  if (!MakeOutputFolder(batch.outDir)) {
    return kExitUsage;
  }
  BatchRun run(args, parsed, plan, batch, std::move(items));
  const int code = run.Run();
  // The outputs are the batch's work and the report only tells of them:
  // a report no one reads (a closed pipe) is said once, and the exit code
  // stays the work's.
  std::fflush(stdout);
  if (std::ferror(stdout)) {
    ReportFailure("standard output",
                  "could not be written; the batch went on without its report");
    std::clearerr(stdout);
  }
  return code;
}

struct BatchState {
  EffectCommandArgs args;
  CompositeOptionText composite;
  BatchArgs batch;
};

int RunBatchState(BatchState& state, const std::string& pluginPath) {
  state.args.pluginPath = pluginPath;
  // A settings file gives the composite's settings too with --composite,
  // and then not the one colour and side.
  const bool composite = state.batch.composite;
  if (!TakeSettingsFiles(&state.args, composite ? &state.composite : nullptr,
                         !composite)) {
    return kExitUsage;
  }
  return RunBatch(state.args, state.composite, state.batch);
}

RunCommandFn DeclareBatch(CLI::App* app,
                          const std::vector<ParamRecord>* declared) {
  auto state = std::make_shared<BatchState>();
  app->add_option("IN", state->batch.inputs,
                  "input files, folders and frame sequences (shot/f.####.png "
                  "or shot/f.%04d.png)")
      ->required()
      ->type_name("");
  app->add_option("--out-dir", state->batch.outDir,
                  "the folder the outputs go to (made when missing); "
                  "required. An output there is replaced, unless it is "
                  "write-protected (it then fails): remove it or make it "
                  "writable first to replace it")
      ->required()
      ->type_name("DIR");
  app->add_option("--jobs", state->batch.jobs,
                  "files rendered at once, each in its own session: 1 to "
                  "1024; default the number of cores, fewer when memory would "
                  "not hold that many files; the bytes are the same for any "
                  "number")
      ->type_name("N")
      ->check(CLI::Range(1u, 1024u));
  app->add_option("--frames", state->batch.frames,
                  "the frames of each sequence: A-B, or A-BxS for every S-th; "
                  "a frame that is missing is reported and the others go on "
                  "(default: the frames there are)")
      ->type_name("A-B[xS]");
  app->add_option("--shard", state->batch.shard,
                  "only the K-th of N equal parts of the batch's items, in "
                  "their order, for a farm's job array: parts 1/N to N/N "
                  "together are the whole batch")
      ->type_name("K/N");
  AddFlag(app, "--recursive", &state->batch.recursive);
  AddFlag(app, "--composite", &state->batch.composite);
  AddFlag(app, "--skip-existing", &state->batch.skipExisting);
  AddFlag(app, "--quiet", &state->batch.quiet);
  AddEffectOptions(app, &state->args, true, declared);
  AddCompositeOptions(app, &state->composite);
  return RunsOn(state, RunBatchState);
}

}  // namespace

extern const Command kBatchCommand;
const Command kBatchCommand{
    "batch",
    "render PNG files, the PNG files in folders and frame sequences into "
    "--out-dir under their own names, on several cores",
    kPlacementText, DeclareBatch,
    "devhost batch frames --out-dir bevelled --direction up\n"
    "devhost batch 'shot/f.####.png' --frames 1-48 --out-dir out --composite\n"
    "devhost batch a.png b.png --out-dir out --jobs 4 --show highlight"};

}  // namespace devhost
