// What the page asks the server to draw: the settings (as a settings file
// gives them), the view, and whether a draft will do. Text to values only.
#pragma once

#include <string>
#include <string_view>

#include "devhost/tool/options/composite_options.h"
#include "devhost/tool/options/settings_json.h"

namespace devhost {

using View = CompositeView;

struct PictureRequest {
  SettingsOptionText settings;
  View view = View::kComposite;
  bool draft = false;
};

// Reads {"settings": {...}, "view": V, "draft": bool}, every key optional.
// A body nested deeper than a settings file can be is refused before it is
// parsed. False with *why, one line naming what is wrong.
bool ParsePictureRequest(std::string_view body, PictureRequest* request,
                         std::string* why);

}  // namespace devhost
