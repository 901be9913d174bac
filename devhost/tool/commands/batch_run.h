// The workers of a batch, the printing of its files in input order and its
// summary.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "devhost/tool/commands/batch_inputs.h"
#include "devhost/tool/commands/batch_item.h"
#include "devhost/tool/commands/batch_memory.h"
#include "devhost/tool/commands/batch_plan.h"
#include "devhost/tool/commands/batch_progress.h"
#include "devhost/tool/effect/open_effect.h"
#include "devhost/tool/platform/memory.h"

namespace devhost {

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

}  // namespace devhost
