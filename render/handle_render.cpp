#include "render/handle_render.h"

#include <cstdint>

#include "host/param_layout.h"
#include "render/bevel_job.h"
#include "render/downsample_factor.h"

// The content rectangle moved by the input origin and fitted into a w x h
// output, each cut taken off the source on the same side, then shifted one
// pixel right and down: the copy never touches row 0 or column 0. All edges
// in 16-bit arithmetic, as the host's rectangles are; the output's last
// column and row are compared as 32-bit numbers (wrapping for a width or
// height no host sends), and only their low 16 bits reach an edge.
static void PlaceLayerCopy(const Rect16& content, int16_t originX,
                           int16_t originY, int32_t w, int32_t h,
                           Rect16* source, Rect16* destination) {
  const int32_t lastColumn =
      static_cast<int32_t>(static_cast<uint32_t>(w) - 1u);
  const int32_t lastRow = static_cast<int32_t>(static_cast<uint32_t>(h) - 1u);
  const int16_t lastColumn16 = static_cast<int16_t>(lastColumn);
  const int16_t lastRow16 = static_cast<int16_t>(lastRow);
  *source = content;
  Rect16 to = {static_cast<int16_t>(content.top + originY),
               static_cast<int16_t>(content.left + originX),
               static_cast<int16_t>(content.bottom + originY),
               static_cast<int16_t>(content.right + originX)};
  if (to.right > lastColumn) {
    source->right =
        static_cast<int16_t>(source->right - (to.right - lastColumn16));
    to.right = lastColumn16;
  }
  if (to.bottom > lastRow) {
    source->bottom =
        static_cast<int16_t>(source->bottom - (to.bottom - lastRow16));
    to.bottom = lastRow16;
  }
  if (to.top < 0) {
    source->top = static_cast<int16_t>(source->top - to.top);
    to.top = 0;
  }
  if (to.left < 0) {
    source->left = static_cast<int16_t>(source->left - to.left);
    to.left = 0;
  }
  // A left or top edge at 32767 lies past any output the host makes (its
  // rectangle is empty), and the shift would wrap it to -32768, turning it
  // into a rectangle outside the output: it is passed on unshifted.
  if (to.left == INT16_MAX || to.top == INT16_MAX) {
    *destination = to;
    return;
  }
  destination->top = static_cast<int16_t>(to.top + 1);
  destination->left = static_cast<int16_t>(to.left + 1);
  destination->bottom = static_cast<int16_t>(to.bottom + 1);
  destination->right = static_cast<int16_t>(to.right + 1);
}

// Blur in output pixels as Fixed, rounded half away from zero.
static Fixed ScaledBlurRadius(Fixed blur, double s) {
  const double b = (blur / 65536.0) * s;
  return b < 0.0 ? TruncateToInt32(b * 65536.0 - 0.5)
                 : TruncateToInt32(b * 65536.0 + 0.5);
}

HostError HandleRender(HostCallRecord* call, PluginReplyRecord* reply,
                       ParamList params, LayerImage* output) {
  UtilityServices* services = call->utilities;
  HostError error = services->fillImage(call->effect, nullptr, nullptr, output);
  if (error != kHostOk) {
    return error;
  }

  const LayerImage* input = &params[kParamIndexLayer]->value.layer;
  Rect16 source;
  Rect16 destination;
  PlaceLayerCopy(input->content, static_cast<int16_t>(call->inputOriginX),
                 static_cast<int16_t>(call->inputOriginY), output->width,
                 output->height, &source, &destination);
  error =
      services->copyImage(call->effect, input, output, &source, &destination);
  if (error != kHostOk) {
    return error;
  }

  const double s = AverageDownsampleFactor(call);
  const bool pillow =
      params[kParamIndexStyle]->value.popup.value == kStylePillowEmboss;
  const bool down =
      params[kParamIndexDirection]->value.popup.value == kDirectionDown;
  // Down lights from the opposite side, and so does pillow emboss; both
  // together cancel out. The angle is not brought back into 0 to 360.
  double angle = params[kParamIndexAngle]->value.angle.value / 65536.0;
  if (pillow != down) {
    angle += 180.0;
  }

  BevelJob job;
  job.reply = reply;
  job.blurRadius =
      ScaledBlurRadius(params[kParamIndexBlur]->value.slider.value, s);
  job.lightAngle = angle;
  job.depth = (params[kParamIndexDepth]->value.slider.value / 65536.0) * s;
  job.showHighlight =
      params[kParamIndexShowBevel]->value.popup.value == kShowHighlight;
  job.color = &params[kParamIndexColor]->value.color.value;
  job.output = output;
  job.kernelForm = KernelForm::kBest;
  job.bandRows = 0;
  return RenderBevelJob(call, &job);
}
