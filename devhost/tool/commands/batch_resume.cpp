#include "devhost/tool/commands/batch_resume.h"

#include <string>

#include "devhost/tool/io/png_output.h"
#include "devhost/tool/io/settings_files.h"
#include "devhost/tool/options/keyframes.h"
#include "devhost/tool/report/exit_codes.h"
#include "devhost/tool/report/report.h"

namespace devhost {
namespace {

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

}  // namespace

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

}  // namespace devhost
