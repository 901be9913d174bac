#include "devhost/tool/commands/batch_item.h"

#include <filesystem>
#include <new>
#include <system_error>
#include <utility>

#include "devhost/tool/effect/layer_input.h"
#include "devhost/tool/io/paths.h"
#include "devhost/tool/io/pending_file.h"
#include "devhost/tool/io/png_output.h"
#include "devhost/tool/report/exit_codes.h"
#include "devhost/tool/report/report.h"

namespace devhost {
namespace {

namespace fs = std::filesystem;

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

}  // namespace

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

}  // namespace devhost
