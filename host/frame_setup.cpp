// Frame setup: the relief reaches about the blur radius beyond the layer on
// every side, so the output is grown by the blur and the input placed inside.
#include "host/param_layout.h"
#include "host/plugin_main.h"
#include "render/downsample_factor.h"

// The host refuses outputs past this many pixels across or down.
constexpr uint32_t kOutputSizeLimit = 30000;

// The whole-number sum n + 2 in 32-bit arithmetic (wrapping, as the host's
// own arithmetic does), then as a double.
static double PlusTwo(int32_t n) {
  return static_cast<double>(
      static_cast<int32_t>(static_cast<uint32_t>(n) + 2u));
}

HostError HandleFrameSetup(HostCallRecord* call, PluginReplyRecord* reply,
                           ParamList params, LayerImage*) {
  const LayerImage& input = params[kParamIndexLayer]->value.layer;
  const Fixed blur = params[kParamIndexBlur]->value.slider.value;

  const double s = AverageDownsampleFactor(call);
  const double growth = 2.0 * (blur / 65536.0) * s;
  int32_t width = TruncateToInt32(PlusTwo(input.width) + growth);
  int32_t height = TruncateToInt32(PlusTwo(input.height) + growth);

  // The limit compares the size in full-resolution pixels, kept to 32 bits,
  // and sets the limit itself, not the limit divided by the denominator.
  if (call->downsampleXDenominator * static_cast<uint32_t>(width) >
      kOutputSizeLimit) {
    width = static_cast<int32_t>(kOutputSizeLimit);
  }
  if (call->downsampleYDenominator * static_cast<uint32_t>(height) >
      kOutputSizeLimit) {
    height = static_cast<int32_t>(kOutputSizeLimit);
  }
  reply->outputWidth = width;
  reply->outputHeight = height;

  const int16_t origin =
      static_cast<int16_t>(TruncateToInt32(growth / 2.0 + 1.0));
  reply->outputOriginX = origin;
  reply->outputOriginY = origin;
  return kHostOk;
}
