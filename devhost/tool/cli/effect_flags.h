// The command-line options the effect commands declare: the effect's own
// (named after the declared parameters), the composite's, and IN and OUT.
#pragma once

#include <string>
#include <vector>

#include "devhost/tool/effect/open_effect.h"
#include "devhost/tool/options/composite_options.h"

namespace CLI {
class App;
}

namespace devhost {

// The effect options; with `colourAndSide` false (the preview, the
// composite, the sheet) --color and --show are not offered. `declared`
// gives the help lines their defaults and ranges (null: see devhost info).
void AddEffectOptions(CLI::App* command, EffectCommandArgs* args,
                      bool colourAndSide,
                      const std::vector<ParamRecord>* declared);

// The composite's colours, modes, opacities and background.
void AddCompositeOptions(CLI::App* command, CompositeOptionText* composite);

// The input layer and the output file, both required; `what` names the
// output in its help ("the render").
void AddInAndOut(CLI::App* command, std::string* input, std::string* output,
                 const char* what);

}  // namespace devhost
