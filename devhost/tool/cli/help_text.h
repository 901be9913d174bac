// Help texts more than one command shows, and the plug-in's declared
// parameters, which the effect options' help lines quote.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "devhost/tool/effect/session.h"

namespace devhost {

// Where the layer lies in every output, and the notes each PNG carries.
extern const char kPlacementText[];

// The declared parameters, for the help text: loaded only when help is
// asked for, and quietly left out when the plug-in cannot be loaded (the
// help then points to devhost info).
class DeclaredForHelp {
 public:
  explicit DeclaredForHelp(const std::string& path);
  ~DeclaredForHelp();
  DeclaredForHelp(const DeclaredForHelp&) = delete;
  DeclaredForHelp& operator=(const DeclaredForHelp&) = delete;

  // Null when the plug-in could not be loaded.
  const std::vector<ParamRecord>* Declared() const { return declared_; }

 private:
  std::unique_ptr<EffectSession> session_;
  const std::vector<ParamRecord>* declared_ = nullptr;
};

}  // namespace devhost
