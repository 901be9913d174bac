// What a batch does, its options read into values before anything is
// loaded or read, and each frame's look (its settings) from them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "devhost/tool/cli/effect_flags.h"
#include "devhost/tool/commands/batch_inputs.h"
#include "devhost/tool/effect/sides.h"
#include "devhost/tool/options/keyframes.h"
#include "devhost/tool/options/shard.h"
#include "host/host_records.h"

namespace devhost {

// devhost batch's own options, as given.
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
            uint32_t frame, FrameLook* look, std::string* why);

// The batch's own options read, before anything is loaded or read: false
// after a one-line report.
bool PlanBatch(const BatchArgs& batch, const EffectCommandArgs& args,
               const CompositeOptionText& compositeText, BatchPlan* plan);

}  // namespace devhost
