// The parameter list as the host hands it back with frame setup and render:
// which entry holds which parameter, and the numbers of the popup choices.
#pragma once

#include <cstdint>

// Indices into the parameter list the host hands back.
enum : int32_t {
  kParamIndexLayer = 0,
  kParamIndexColor = 1,
  kParamIndexAngle = 2,
  kParamIndexDepth = 3,
  kParamIndexBlur = 4,
  kParamIndexDirection = 5,
  kParamIndexStyle = 6,
  kParamIndexShowBevel = 7,
};

// Popup choices, counted from 1.
enum : int32_t {
  kDirectionUp = 1,
  kDirectionDown = 2,
  kStyleEmboss = 1,
  kStylePillowEmboss = 2,
  kShowHighlight = 1,
  kShowShadow = 2,
};
