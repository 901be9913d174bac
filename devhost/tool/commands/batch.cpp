// devhost batch IN... --out-dir DIR: PNG files, the PNG files in folders and
// the frames of frame sequences, rendered into DIR under their own names on
// several threads, each with its own session, and reported in input order.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "devhost/tool/cli/command.h"
#include "devhost/tool/cli/effect_flags.h"
#include "devhost/tool/cli/help_text.h"
#include "devhost/tool/cli/option_flags.h"
#include "devhost/tool/commands/batch_inputs.h"
#include "devhost/tool/commands/batch_plan.h"
#include "devhost/tool/commands/batch_resume.h"
#include "devhost/tool/commands/batch_run.h"
#include "devhost/tool/effect/open_effect.h"
#include "devhost/tool/effect/settings_input.h"
#include "devhost/tool/io/paths.h"
#include "devhost/tool/report/exit_codes.h"
#include "devhost/tool/report/report.h"

namespace devhost {
namespace {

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

// What the parser fills in. The options hold references into it, so it must stay at one address
// from declaration to run.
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
  // A null composite or a false last argument tells the reader which settings this run does not
  // want from the file.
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
