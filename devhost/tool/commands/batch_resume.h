// The checks a batch makes once, before its workers: the plug-in, the
// options at every key, and with --skip-existing which outputs are current.
#pragma once

#include <vector>

#include "devhost/tool/commands/batch_inputs.h"
#include "devhost/tool/commands/batch_plan.h"
#include "devhost/tool/effect/open_effect.h"

namespace devhost {

// The checks made once, in a session of their own, before the workers open
// theirs: the plug-in and the options (at every key of keyframes), and,
// with --skip-existing, which outputs are current. kExitDone, or an exit
// code after its one report.
int CheckBatch(const EffectCommandArgs& args, const ParsedEffectOptions& parsed,
               const BatchPlan& plan, bool skipExisting,
               std::vector<BatchItem>* items);

}  // namespace devhost
