// Notes on the plug-in's defaults where they surprise: a composite or sheet
// at the default Direction, down, looks sunken; a render in the default
// white looks blank over white. The defaults stay (they are what the host
// shows); the notes say what they do and how to get the other look.
#pragma once

#include <vector>

#include "devhost/tool/options/effect_options.h"
#include "devhost/tool/options/vary_grid.h"

namespace devhost {

// The line for a composite or sheet when Direction is down, the default,
// and was neither given nor varied; "" otherwise.
std::string DirectionNote(const std::vector<ParamRecord>& declared,
                          const EffectSettings& settings, bool given);

// The line for a render in the default colour, white, when --color was not
// given; "" otherwise.
std::string WhiteNote(const std::vector<ParamRecord>& declared,
                      const EffectSettings& settings, bool given);

// Prints a note on standard error ("note: ..."), unless it is empty: beside
// the wrote line on a terminal, and never into a picture on standard output.
void PrintNote(const std::string& note);

}  // namespace devhost
