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

#include "devhost/tool/cli/command.h"
#include "devhost/tool/cli/effect_flags.h"
#include "devhost/tool/cli/help_text.h"
#include "devhost/tool/cli/option_flags.h"
#include "devhost/tool/commands/batch_inputs.h"
#include "devhost/tool/commands/batch_memory.h"
#include "devhost/tool/commands/batch_progress.h"
#include "devhost/tool/effect/layer_input.h"
#include "devhost/tool/effect/open_effect.h"
#include "devhost/tool/effect/settings_input.h"
#include "devhost/tool/effect/sides.h"
#include "devhost/tool/image/tiles.h"
#include "devhost/tool/io/paths.h"
#include "devhost/tool/io/png_output.h"
#include "devhost/tool/io/settings_files.h"
#include "devhost/tool/options/frame_sequence.h"
#include "devhost/tool/options/keyframes.h"
#include "devhost/tool/options/shard.h"
#include "devhost/tool/options/value_text.h"
#include "devhost/tool/platform/heap.h"
#include "devhost/tool/platform/memory.h"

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
  bool composite = false;  // --composite
  // The options as given, keyframes and all, and their values before the
  // first key (what checks the plug-in and the options once).
  SettingsOptionText given;
  SettingsOptionText first;
  bool animated = false;  // some option is given as keyframes
};

// One frame's look: its settings, the composite's (with --composite) and
// the Settings text its output records.
struct FrameLook {
  EffectSettings settings;
  CompositeSettings composite;
  std::string text;
};

// The settings of frame number `frame`, from the declared parameters.
// False with *why, one line naming the option.
bool LookAt(const std::vector<ParamRecord>& declared, const BatchPlan& plan,
            uint32_t frame, FrameLook* look, std::string* why) {
  const SettingsOptionText at =
      plan.animated ? SettingsAtFrame(plan.given, frame) : plan.given;
  ParsedEffectOptions parsed;
  if (!ParseEffectOptions(at.effect, &parsed, why) ||
      !ApplyEffectOptions(declared, parsed, &look->settings, why)) {
    return false;
  }
  if (!plan.composite) {
    look->text = SettingsText(declared, look->settings, true);
    return true;
  }
  if (!ParseCompositeOptions(at.composite, &look->composite, why)) {
    return false;
  }
  // Frames go back onto their plate: no background unless one is asked.
  if (!at.composite.background.has_value()) {
    look->composite.background.kind = Background::kNone;
  }
  look->text = SettingsText(declared, look->settings, false) + " " +
               CompositeText(look->composite);
  return true;
}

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
  plan->given.effect = args.options;
  plan->given.composite = compositeText;
  if (!CheckKeyframes(plan->given, &why)) {
    ReportFailure("", why);
    return false;
  }
  plan->animated = HasKeyframes(plan->given);
  plan->first = SettingsAtFrame(plan->given, 0);
  plan->composite = batch.composite;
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
    if (!ParseCompositeOptions(plan->first.composite, &composite, &why)) {
      ReportFailure("", why);
      return false;
    }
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
  bool opaque = false;               // its layer has no transparency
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
  void Give() {
    if (bytes_ != 0) {
      gate_->Give(bytes_);
      bytes_ = 0;
    }
  }
  uint64_t Bytes() const { return bytes_; }

 private:
  MemoryGate* gate_;
  uint64_t bytes_ = 0;
};

// What a worker keeps from file to file, so that the frames of a sequence
// (one size) are decoded, rendered, composed and cut in the same memory,
// and the kernel zeroes no fresh pages for each: the gate's bytes for it
// (held while it is kept), the layer and every image made of it.
struct WorkerImages {
  explicit WorkerImages(MemoryGate* gate) : ticket(gate) {}

  // The memory given back: after a file that failed (it may have failed
  // for memory), and before a file of another size.
  void Drop() {
    layer = Image{};
    render = RenderRequest{};
    result = RenderResult{};
    composite = CompositeWork{};
    cut = Image{};
    ticket.Give();
  }

  GateTicket ticket;
  Image layer;
  RenderRequest render;  // the layer lent to it while the side renders
  RenderResult result;
  CompositeWork composite;
  Image cut;  // --keep-size
};

// One file in the worker's own session: read, rendered (or composed),
// written. A file whose memory runs out fails alone.
int RenderBatchItem(EffectSession& session, const ParsedEffectOptions& parsed,
                    const FrameLook& look, const BatchPlan& plan,
                    WorkerImages* work, const BatchItem& item,
                    BatchOutcome* outcome) {
  ReportCapture capture(&outcome->reports);
  const EffectSettings& settings = look.settings;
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
    // The kept images serve a file of the same estimate; for another, they
    // go back before its memory is taken.
    const uint64_t needed =
        kWorkerMemory + EstimateFor(source, settings, plan.composite);
    if (work->ticket.Bytes() != needed) {
      work->Drop();
      work->ticket.Take(needed);
    }
    const int read =
        DecodeCheckedLayer(session, parsed, settings, item.input, &source,
                           &work->layer, &outcome->opaque);
    if (read != kExitDone) {
      return read;
    }
    const int32_t width = work->layer.width;
    const int32_t height = work->layer.height;
    const Image* image = nullptr;
    int32_t layerX = 0;
    int32_t layerY = 0;
    if (plan.composite) {
      const int code =
          RenderCompositeInto(session, &work->layer, settings, look.composite,
                              item.input, &work->composite);
      if (code != kExitDone) {
        return code;
      }
      image = &work->composite.composite;
      layerX = work->composite.layerX;
      layerY = work->composite.layerY;
    } else {
      work->render.input = std::move(work->layer);
      work->render.values = settings.values;
      work->render.downsampleX = settings.downsampleX;
      work->render.downsampleY = settings.downsampleY;
      const int code = session.Render(work->render, item.input, &work->result);
      work->layer = std::move(work->render.input);
      if (code != kExitDone) {
        return code;
      }
      image = &work->result.output;
      layerX = work->result.frameOriginX;
      layerY = work->result.frameOriginY;
    }
    if (settings.keepSize) {
      CutToLayerInto(*image, layerX, layerY, width, height, &work->cut);
      image = &work->cut;
      layerX = 0;
      layerY = 0;
    }
    const PngNotes notes =
        NotesFor(layerX, layerY, look.text, session.PluginVersion());
    std::error_code error;
    fs::create_directories(fs::path(item.output).parent_path(), error);
    const std::vector<unsigned char> file =
        EncodeForWriting(*image, notes, &why);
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
  std::vector<std::string> closing_;  // said after the progress
  size_t written_ = 0;
  size_t kept_ = 0;
  size_t againForSettings_ = 0;
  size_t againUnfinished_ = 0;
  size_t opaque_ = 0;
  std::string firstOpaque_;
};

// The frames asked for: those to render and those that failed before (a
// missing frame), each counted as it is reached.
bool Asked(const BatchItem& item) {
  return item.kind == ItemKind::kRender || item.kind == ItemKind::kFailed;
}

size_t BatchRun::ToRender() const {
  return size_t(std::count_if(items_.begin(), items_.end(), Asked));
}

size_t RenderedItems(const std::vector<BatchItem>& items) {
  return size_t(std::count_if(
      items.begin(), items.end(),
      [](const BatchItem& item) { return item.kind == ItemKind::kRender; }));
}

size_t BatchRun::Workers() const {
  const uint32_t cores = std::max(1u, std::thread::hardware_concurrency());
  return std::max<size_t>(
      1, std::min<size_t>(batch_.jobs == 0 ? cores : batch_.jobs,
                          RenderedItems(items_)));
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
  FrameLook look;
  WorkerImages work(&gate_);
  {
    ReportCapture capture(&openReports);
    code = OpenEffect(args_, parsed_, &session, &settings);
    // Without keyframes every frame has the same look.
    std::string why;
    if (code == kExitDone && !plan_.animated &&
        !LookAt(session.Declared(), plan_, 0, &look, &why)) {
      ReportFailure("", why);
      code = kExitUsage;
    }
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
    if (plan_.animated) {
      // The values were checked at every key, and the frames between lie
      // between them.
      std::string why;
      if (!LookAt(session.Declared(), plan_, items_[i].frame.value_or(0), &look,
                  &why)) {
        ReportCapture capture(&outcome.reports);
        ReportFailure(Named(items_[i].input), why);
        Finished(i);
        continue;
      }
    }
    const int rendered = RenderBatchItem(session, parsed_, look, plan_, &work,
                                         items_[i], &outcome);
    if (!outcome.written) {
      work.Drop();  // a file that failed may have failed for memory
    }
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
    closing_.insert(closing_.end(), openReports.begin(), openReports.end());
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
  const bool worked = Asked(item);
  if (item.kind == ItemKind::kSkipped) {
    skipped_.push_back(item.input);
    outcome = "skipped, " + item.problem;
  } else if (item.kind == ItemKind::kKept) {
    ++kept_;
    outcome = "kept, its output is current";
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
    againForSettings_ += item.againForSettings ? 1 : 0;
    againUnfinished_ += item.againUnfinished ? 1 : 0;
  }
  if (outcomes_[i].opaque && opaque_++ == 0) {
    firstOpaque_ = item.input;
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
    std::printf(
        ", %zu kept (whole, newer than their inputs, of these settings), %zu "
        "rendered again for other settings",
        kept_, againForSettings_);
    if (againUnfinished_ != 0) {
      std::printf(", %zu rendered again as cut short or damaged",
                  againUnfinished_);
    }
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
  for (const std::string& line : closing_) {
    std::fprintf(stderr, "%s\n", line.c_str());
  }
  if (opaque_ == 1) {
    std::fprintf(stderr, "warning: %s: %s\n", Printable(firstOpaque_).c_str(),
                 kOpaqueLayerWarning);
  } else if (opaque_ > 1) {
    std::fprintf(stderr,
                 "warning: %zu layers have no transparency (every pixel "
                 "opaque; the first %s), and the bevel follows the layer's "
                 "alpha: only the frame's edge will show; --alpha-from "
                 "luminance makes the alpha from its brightness\n",
                 opaque_, Printable(firstOpaque_).c_str());
  }
  std::fflush(stderr);
  return Summary();
}

// With --skip-existing: whether an earlier run's output is this run's, or
// why it is rendered again.
void ResumeItem(const std::vector<ParamRecord>& declared, uint32_t version,
                const BatchPlan& plan, BatchItem* item) {
  if (!OutputIsCurrent(TimesOf(*item))) {
    return;  // none, or older than its input
  }
  WrittenOutput written;
  std::string why;
  if (!ReadWrittenOutput(item->output, &written, &why)) {
    item->againUnfinished = true;
    return;
  }
  FrameLook look;
  if (!LookAt(declared, plan, item->frame.value_or(0), &look, &why)) {
    return;  // the worker reports it
  }
  if (written.hasSettings && written.settings == look.text &&
      written.plugin == PluginVersionText(version)) {
    item->kind = ItemKind::kKept;
  } else {
    item->againForSettings = true;
  }
}

// The checks made once, in a session of their own, before the workers open
// theirs: the plug-in and the options (at every key of keyframes), and,
// with --skip-existing, which outputs are current. kExitDone, or an exit
// code after its one report.
int CheckBatch(const EffectCommandArgs& args, const ParsedEffectOptions& parsed,
               const BatchPlan& plan, bool skipExisting,
               std::vector<BatchItem>* items) {
  EffectSession session(args.pluginPath);
  EffectSettings settings;
  int code = OpenEffect(args, parsed, &session, &settings);
  if (code == kExitDone && plan.animated) {
    for (const uint32_t frame : KeyframeNumbers(plan.given)) {
      FrameLook look;
      std::string why;
      if (!LookAt(session.Declared(), plan, frame, &look, &why)) {
        ReportFailure("", "at frame " + std::to_string(frame) + ": " + why);
        code = kExitUsage;
        break;
      }
    }
  }
  if (code == kExitDone && skipExisting) {
    for (BatchItem& item : *items) {
      if (item.kind == ItemKind::kRender) {
        ResumeItem(session.Declared(), session.PluginVersion(), plan, &item);
      }
    }
  }
  return CloseSession(&session, code);
}

int RunBatch(EffectCommandArgs args, const CompositeOptionText& compositeText,
             const BatchArgs& batch) {
  ParsedEffectOptions parsed;
  BatchPlan plan;
  if (!PlanBatch(batch, args, compositeText, &plan)) {
    return kExitUsage;
  }
  // The sessions open with the values before the first key; each frame's
  // own are worked out as it is reached.
  args.options = plan.first.effect;
  if (!ParseEffectOptionsOrReport(args.options, &parsed)) {
    return kExitUsage;
  }
  std::vector<BatchItem> items = WalkBatchInputs(plan.inputs);
  // A file that is no sequence's frame is animated by its place in the
  // batch, counted before the batch is cut into parts.
  for (size_t i = 0; i < items.size(); ++i) {
    if (!items[i].frame.has_value()) {
      items[i].frame = uint32_t(std::min<size_t>(i + 1, UINT32_MAX));
    }
  }
  if (plan.shard.has_value()) {
    const ItemSpan span = ShardSpan(items.size(), *plan.shard);
    items = std::vector<BatchItem>(
        std::make_move_iterator(items.begin() + std::ptrdiff_t(span.begin)),
        std::make_move_iterator(items.begin() + std::ptrdiff_t(span.end)));
  }
  if (const int code =
          CheckBatch(args, parsed, plan, batch.skipExisting, &items);
      code != kExitDone) {
    return code;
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
  AddFlag(app, "--keep-size", &state->args.options.keepSize);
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
    "devhost batch a.png b.png --out-dir out --jobs 4 --show highlight\n"
    "devhost batch 'plate/f.####.png' --out-dir bevel --composite "
    "--keep-size --angle 1:0,24:360"};

}  // namespace devhost
