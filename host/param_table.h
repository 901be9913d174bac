// The effect's parameters as it declares them at parameter setup; devhost
// learns everything about them from the declared records.
#pragma once

#include "host/host_records.h"
#include "host/param_layout.h"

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
