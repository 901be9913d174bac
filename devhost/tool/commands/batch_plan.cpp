/*
 * Reads a batch's options into a BatchPlan, and later gives each frame its look from that plan.
 * PlanBatch runs first and stops at the first problem, after reporting it. It keeps the options as
 * text in `given`, because a keyframed option has a different value at each frame. LookAt parses
 * that text for one frame, relying on the `animated` and `composite` flags that PlanBatch set.
 */
#include "devhost/tool/commands/batch_plan.h"

#include "devhost/tool/options/frame_sequence.h"
#include "devhost/tool/options/value_text.h"
#include "devhost/tool/report/report.h"

namespace devhost {
namespace {

// The first composite option given, as --name; empty when none is.
std::string FirstCompositeOption(const CompositeOptionText& text) {
  // Each table entry holds a pointer to a member of the text, so the table's order decides which
  // of several given options is named.
  for (size_t i = 0; i < kCompositeOptionCount; ++i) {
    if ((text.*kCompositeOptions[i].text).has_value()) {
      return std::string("--") + kCompositeOptions[i].name;
    }
  }
  return {};
}

}  // namespace

// The settings of frame number `frame`, from the declared parameters.
// False with *why, one line naming the option.
bool LookAt(const std::vector<ParamRecord>& declared, const BatchPlan& plan,
            uint32_t frame, FrameLook* look, std::string* why) {
  // Keyframes are resolved while still text, so the parsers below see one plain value for each
  // option.
  const SettingsOptionText at =
      plan.animated ? SettingsAtFrame(plan.given, frame) : plan.given;
  ParsedEffectOptions parsed;
  // When a later step fails, *look may already be partly filled; it is to be used only after true.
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
    // The given text is tested, not the parsed value, which cannot tell a default background from
    // one that was asked for.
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
    // These two options are refused if given at all, whatever their value.
    for (const size_t option : {size_t{kOptionColor}, size_t{kOptionShow}}) {
      if (args.options.values[option].has_value()) {
        ReportFailure("", std::string("--") + kEffectOptions[option].name +
                              ": not with --composite, which renders both "
                              "sides; give --highlight-color and "
                              "--shadow-color");
        return false;
      }
    }
    // Parsed only to find mistakes before any file is rendered; the result is dropped, and LookAt
    // parses again for each frame.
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
  // Left to the end because it looks at the file system: a mistake in the options is reported
  // before that.
  if (!CheckBatchInputs(plan->inputs, &why)) {
    ReportFailure("", why);
    return false;
  }
  return true;
}

}  // namespace devhost
