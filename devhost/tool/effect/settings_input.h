// An effect command's settings files (--settings FILE.json, --settings-from
// FILE.png) read into its options: what the command line does not give.
#pragma once

#include <string>

#include "devhost/tool/effect/open_effect.h"
#include "devhost/tool/options/composite_options.h"

namespace devhost {

// Fills the options of `args` (and of `composite`, for the commands that
// take the composite's; null otherwise) that the command line left unset
// from the settings file, if one was given. The colour and the side are
// taken only `withColorAndSide`; `skip` names an option left alone (the
// one a sheet varies). False after a one-line report naming the file.
bool TakeSettingsFiles(EffectCommandArgs* args, CompositeOptionText* composite,
                       bool withColorAndSide, const std::string& skip = "");

}  // namespace devhost
