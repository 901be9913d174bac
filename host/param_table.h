// The effect's parameters as it declares them. The render reads the values
// by these indices; devhost learns everything else from the declared records.
#pragma once

#include "host/host_records.h"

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

constexpr int32_t kDeclaredParamCount = 7;

struct ParamDeclaration {
  int32_t kind;
  StringId name;
  Fixed defaultValue;  // angle and sliders: Fixed; popups: the choice
  Fixed minimum;       // sliders: accepted and shown range
  Fixed maximum;
  StringId choices;  // popups: the '|'-separated names; else -1
};

// Parameters 1 to 7, in order.
extern const ParamDeclaration kParamDeclarations[kDeclaredParamCount];
