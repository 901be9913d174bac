/*
 * Expands one --vary text into a plan with a full set of parsed effect options for each value.
 * ParseVary finds the option, splits or supplies its values, checks their number and that the
 * option is not also given on its own, then runs ParseEffectOptions once a value. The plan is
 * filled as the steps go, so after a refusal it may be partly written.
 */
#include "devhost/tool/options/vary.h"

#include <algorithm>

namespace devhost {
namespace {

// The option `name` names, among those a sheet may vary (not the colour or
// the side, which the composite sets); kEffectOptionCount when none.
size_t VariedOption(const std::string& name) {
  for (size_t i = 0; i < kEffectOptionCount; ++i) {
    if (name == kEffectOptions[i].name && i != kOptionColor &&
        i != kOptionShow) {
      return i;
    }
  }
  return kEffectOptionCount;
}

std::vector<std::string> SplitAtCommas(const std::string& list) {
  std::vector<std::string> values;
  size_t start = 0;
  for (;;) {
    const size_t comma = list.find(',', start);
    // At the last value comma is npos, and substr cuts the huge length to what is left. An empty
    // list still gives one empty value, which VaryValues refuses.
    values.push_back(list.substr(start, comma - start));
    if (comma == std::string::npos) {
      return values;
    }
    start = comma + 1;
  }
}

// The values of the plan's option, or false with *why.
bool VaryValues(const std::string& vary, size_t equals, VaryPlan* plan,
                std::string* why) {
  if (equals == std::string::npos) {
    if (plan->index != kOptionAngle) {
      *why = "--vary " + vary + ": give the values, as " + plan->name +
             "=V1,V2,...; only angle has a list of its own";
      return false;
    }
    // Appended to what plan->values holds, so the plan has to come in without values.
    for (int angle = 0; angle < 360; angle += 45) {
      plan->values.push_back(std::to_string(angle));
    }
    return true;
  }
  plan->values = SplitAtCommas(vary.substr(equals + 1));
  if (std::any_of(plan->values.begin(), plan->values.end(),
                  [](const std::string& v) { return v.empty(); })) {
    *why = "--vary " + vary +
           ": an empty value; give NAME=V1,V2,... without spaces";
    return false;
  }
  return true;
}

}  // namespace

bool ParseVary(const std::string& vary, const EffectOptionText& options,
               VaryPlan* plan, std::string* why) {
  const size_t equals = vary.find('=');
  plan->name = vary.substr(0, equals);
  plan->index = VariedOption(plan->name);
  if (plan->index == kEffectOptionCount) {
    *why = "--vary " + vary +
           ": not an option to vary; give angle, depth, blur, direction or "
           "style, as blur=2,5,10";
    return false;
  }
  if (!VaryValues(vary, equals, plan, why)) {
    return false;
  }
  // Checked before plan->parsed is sized, so at most kMostVaryValues sets are ever built.
  if (plan->values.size() > kMostVaryValues) {
    *why = "--vary " + vary + ": more than " + std::to_string(kMostVaryValues) +
           " values";
    return false;
  }
  if (options.values[plan->index].has_value()) {
    *why = "--vary " + plan->name + " and --" + plan->name +
           " both given; give the values in --vary only";
    return false;
  }
  // Every value's form is checked before anything is read.
  plan->parsed.resize(plan->values.size());
  for (size_t i = 0; i < plan->values.size(); ++i) {
    // Each value goes into a fresh copy of the other options: blur=2,5 gives parsed[0] with blur 2
    // and parsed[1] with blur 5. Only the form is checked; a number outside the slider's range or
    // an unknown direction word passes here and is refused by ApplyEffectOptions.
    EffectOptionText text = options;
    text.values[plan->index] = plan->values[i];
    std::string problem;
    if (!ParseEffectOptions(text, &plan->parsed[i], &problem)) {
      *why = "--vary " + vary + ": " + problem;
      return false;
    }
  }
  return true;
}

}  // namespace devhost
