/*
 * Renders a batch on several threads and prints its files in input order. Run starts a printer
 * thread, then hands item numbers to Round, whose workers take them through the shared counter
 * next_, fill outcomes_ and call Finished, which wakes the printer. An item that failed for memory
 * goes to retry_ instead, for a later round with fewer workers. mutex_ guards the finished flags,
 * retry_ and closing_; the counts and the lists of names belong to the printer until Run has
 * joined it.
 */
#include "devhost/tool/commands/batch_run.h"

#include <algorithm>
#include <cstdio>
#include <thread>
#include <utility>

#include "devhost/tool/effect/layer_input.h"
#include "devhost/tool/io/paths.h"
#include "devhost/tool/platform/heap.h"
#include "devhost/tool/report/exit_codes.h"
#include "devhost/tool/report/report.h"

namespace devhost {
namespace {

// The frames asked for: those to render and those that failed before (a
// missing frame), each counted as it is reached.
bool Asked(const BatchItem& item) {
  return item.kind == ItemKind::kRender || item.kind == ItemKind::kFailed;
}

// Leaves out the items that had failed already, which Asked counts: they need no worker.
size_t RenderedItems(const std::vector<BatchItem>& items) {
  return size_t(std::count_if(
      items.begin(), items.end(),
      [](const BatchItem& item) { return item.kind == ItemKind::kRender; }));
}

}  // namespace

// The constructor calls this to set up progress_, so it may read only members declared before
// progress_, as items_ is.
size_t BatchRun::ToRender() const {
  return size_t(std::count_if(items_.begin(), items_.end(), Asked));
}

size_t BatchRun::Workers() const {
  // hardware_concurrency may return 0, hence the floor of 1. With jobs 0, 8 cores and 3 items to
  // render the result is 3; with none to render it is 1, so that a round still runs and finishes
  // the other items.
  const uint32_t cores = std::max(1u, std::thread::hardware_concurrency());
  return std::max<size_t>(
      1, std::min<size_t>(batch_.jobs == 0 ? cores : batch_.jobs,
                          RenderedItems(items_)));
}

// The lock also makes the worker's earlier writes to the outcome visible to the printer once it
// sees the flag. The caller must not hold mutex_, which is not recursive.
void BatchRun::Finished(size_t i) {
  std::lock_guard<std::mutex> lock(mutex_);
  outcomes_[i].finished = true;
  finished_.notify_all();
}

// Each item taken must end in Finished or in retry_: with neither, the printer would wait for it
// for good.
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
  // The atomic increment gives each position to one worker. next_ ends beyond order.size(), so
  // Round sets it back to 0.
  for (size_t n = next_++; n < order.size(); n = next_++) {
    const size_t i = order[n];
    if (items_[i].kind != ItemKind::kRender) {
      Finished(i);
      continue;
    }
    // A plug-in that misbehaved is not called again.
    if (code != kExitDone || stopped_) {
      // What opening the session reported goes out with the first item this worker gives up. The
      // clear keeps later items from repeating it, since a moved-from vector has no certain
      // contents.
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
    // The item is not marked finished, so the printer waits at it until a later round settles it,
    // and its reports are dropped so that only the final try is heard. In the last round the
    // failure stands.
    if (!outcome.written && rendered != kExitPluginFault && !last &&
        SaysOutOfMemory(outcome.reports)) {
      std::lock_guard<std::mutex> lock(mutex_);
      outcome.reports.clear();
      retry_.push_back(i);
      continue;
    }
    Finished(i);
  }
  // Closing may report too, when this worker has no item left to carry the lines. openReports can
  // still hold those of the opening, if no item took them.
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
  // The calling thread is a worker too: 4 workers and 2 items start one thread. The threads borrow
  // order and last, which is sound because they are joined before the return.
  for (size_t i = 1; i < std::min(workers, order.size()); ++i) {
    threads.emplace_back([&] { Work(order, last); });
  }
  Work(order, last);
  for (std::thread& thread : threads) {
    thread.join();
  }
}

// Runs on the printer thread alone, which is why the counts and lists change without the lock.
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
  // Files come here in input order, so the name kept is the first in the input, not the first
  // rendered.
  if (outcomes_[i].opaque && opaque_++ == 0) {
    firstOpaque_ = item.input;
  }
  if (!reports.empty()) {
    // The progress goes to stdout and the reports to stderr: the flushes on either side keep the
    // two in order where both show on one terminal.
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
      // The predicate is tested before waiting, so an item that finished before the printer
      // reached it is not missed. If item 3 is over before item 1, it stays unprinted until 1 and
      // 2 are out.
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
  // A plug-in fault outranks failed files in the exit code; skipped files alone still give
  // kExitDone.
  if (stopped_) {
    return kExitPluginFault;
  }
  return failed_.empty() ? kExitDone : kExitPluginError;
}

int BatchRun::Run() {
  PrepareHeapForThreads(unsigned(Workers()) + 1);  // the printer's too
  // Started before the first round, so that files are printed while others render.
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
    // Workers add items in the order they fail. Sorting brings back input order, so the item the
    // printer waits for is taken first; the exchange leaves retry_ empty for the next round.
    std::sort(retry_.begin(), retry_.end());
    order = std::exchange(retry_, {});
  }
  // By now every item is finished, so the printer comes to its end. The join must precede the
  // reading of its counts below.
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

}  // namespace devhost
