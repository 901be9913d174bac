/*
 * Holds the placement text and opens a session whose declared parameters the help can quote.
 * Reports from opening and closing go into a local list that is dropped, so help stays quiet. The
 * pointer handed out comes from the session and is good only while the object lives.
 */
#include "devhost/tool/cli/help_text.h"

namespace devhost {

extern const char kPlacementText[];
// With Blur 10 at full resolution the output is 22 pixels wider and the layer starts at 11.
const char kPlacementText[] =
    "The output is larger than the layer: the relief reaches past the "
    "layer's edges, so frame setup asks for 2 x Blur + 2 more pixels across "
    "and down (Blur scaled by the downsample), and the layer lies Blur + 1 "
    "pixels in from the left and the top. Each PNG devhost writes says so: "
    "its oFFs chunk holds the output's position against the layer (the "
    "negated offset), its tEXt chunk \"Settings\" the settings, and the "
    "wrote line the size and the layer's place.";

DeclaredForHelp::DeclaredForHelp(const std::string& path) {
  std::vector<std::string> quiet;
  ReportCapture capture(&quiet);
  session_ = std::make_unique<EffectSession>(path);
  if (session_->Open() == kExitDone &&
      session_->DeclareParams(true) == kExitDone) {
    declared_ = &session_->Declared();
  }
}

DeclaredForHelp::~DeclaredForHelp() {
  std::vector<std::string> quiet;
  ReportCapture capture(&quiet);
  session_->Close();
}

}  // namespace devhost
