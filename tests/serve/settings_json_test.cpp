// The settings as JSON: each key lands in its option's place, as the option
// would be typed; what is not a setting is refused with a line naming it;
// and what is written reads back the same.
#include "devhost/tool/options/settings_json.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using devhost::SettingsOptionText;
using ::testing::HasSubstr;

// Every text slot of the settings by its key, in SettingsKeys' order; the
// keys named here one by one.
std::vector<std::pair<std::string, std::optional<std::string>>> Slots(
    const SettingsOptionText& s) {
  // Written out by hand, so the pairing of key and slot doesn't come from the parser under test.
  // The map holds copies of the slots and sorts by name, which is why the loop below walks
  // SettingsKeys for the order.
  const std::map<std::string, std::optional<std::string>> byName = {
      {"color", s.effect.values[devhost::kOptionColor]},
      {"angle", s.effect.values[devhost::kOptionAngle]},
      {"depth", s.effect.values[devhost::kOptionDepth]},
      {"blur", s.effect.values[devhost::kOptionBlur]},
      {"direction", s.effect.values[devhost::kOptionDirection]},
      {"style", s.effect.values[devhost::kOptionStyle]},
      {"show", s.effect.values[devhost::kOptionShow]},
      {"downsample", s.effect.downsample},
      {"downsample-x", s.effect.downsampleX},
      {"downsample-y", s.effect.downsampleY},
      {"scale", s.effect.scale},
      {"alpha-from", s.effect.alphaFrom},
      {"highlight-color", s.composite.highlightColor},
      {"shadow-color", s.composite.shadowColor},
      {"highlight-mode", s.composite.highlightMode},
      {"shadow-mode", s.composite.shadowMode},
      {"highlight-opacity", s.composite.highlightOpacity},
      {"shadow-opacity", s.composite.shadowOpacity},
      {"background", s.composite.background},
  };
  std::vector<std::pair<std::string, std::optional<std::string>>> slots;
  for (const std::string& key : devhost::SettingsKeys()) {
    // These two are plain bools without a text slot, so a test that compares Slots has to check
    // them on its own.
    if (key != "side-by-side" && key != "keep-size") {
      EXPECT_EQ(byName.count(key), 1u) << key;
      // The "?" keeps a key missing from the map from throwing in at(); the expectation above has
      // already failed for it.
      slots.emplace_back(key, byName.count(key) ? byName.at(key) : "?");
    }
  }
  // The check in the loop finds keys that the map lacks; this one finds names in the map that
  // SettingsKeys no longer lists. A new text setting therefore needs a line in the map as well.
  EXPECT_EQ(slots.size(), byName.size());
  return slots;
}

TEST(SettingsJson, PutsEachKeyInItsOptionsPlace) {
  const std::vector<std::string> keys = devhost::SettingsKeys();
  // The two that are true or false come last.
  ASSERT_EQ(keys[keys.size() - 2], "side-by-side");
  ASSERT_EQ(keys.back(), "keep-size");
  // Each key alone, given a value of its own: only its slot holds it.
  for (size_t i = 0; i + 2 < keys.size(); ++i) {
    // A text such as "v3" is no valid angle or blur, yet it is accepted: the parser stores a
    // string as it stands and doesn't judge its value.
    const std::string value = "v" + std::to_string(i);
    SettingsOptionText parsed;
    std::string why;
    ASSERT_TRUE(devhost::ParseSettingsJson(
        "{\"" + keys[i] + "\": \"" + value + "\"}", &parsed, &why))
        << keys[i] << ": " << why;
    for (const auto& [key, slot] : Slots(parsed)) {
      if (key == keys[i]) {
        EXPECT_EQ(slot, value) << key;
      } else {
        EXPECT_FALSE(slot.has_value()) << key << " set by " << keys[i];
      }
    }
    EXPECT_FALSE(parsed.composite.sideBySide);
    EXPECT_FALSE(parsed.effect.keepSize);
  }
  SettingsOptionText parsed;
  std::string why;
  ASSERT_TRUE(
      devhost::ParseSettingsJson(R"({"side-by-side": true})", &parsed, &why));
  EXPECT_TRUE(parsed.composite.sideBySide);
  EXPECT_FALSE(parsed.effect.keepSize);
  ASSERT_TRUE(
      devhost::ParseSettingsJson(R"({"keep-size": true})", &parsed, &why));
  EXPECT_TRUE(parsed.effect.keepSize);
  // The same struct held side-by-side from the parse before. That it is false now shows that a
  // successful parse replaces the old settings and doesn't add to them.
  EXPECT_FALSE(parsed.composite.sideBySide);
  EXPECT_FALSE(
      devhost::ParseSettingsJson(R"({"keep-size": "on"})", &parsed, &why));
  EXPECT_THAT(why, HasSubstr("\"keep-size\": give true or false"));
  // As a PNG's Settings words write it.
  ASSERT_TRUE(devhost::ParseSettingsWords("blur=3 keep-size=on", &parsed, &why))
      << why;
  EXPECT_TRUE(parsed.effect.keepSize);
  // The words gave both values as text, but JSON gets a bare 3 and a true: "on" belongs to the
  // words form and is refused in JSON, as just seen.
  EXPECT_EQ(devhost::SettingsJson(parsed),
            "{\n  \"blur\": 3,\n  \"keep-size\": true\n}\n");
}

TEST(SettingsJson, TakesNumbersAsTheyWouldBeTyped) {
  const struct {
    const char* json;
    const char* text;
  } cases[] = {
      {"8", "8"},
      {"2.5", "2.5"},
      {"-0.25", "-0.25"},
      {"0", "0"},
      {"\"8.50\"", "8.50"},
      {"120.0", "120.0"},
      {"1000000", "1000000"},
  };
  for (const auto& c : cases) {
    SettingsOptionText parsed;
    std::string why;
    ASSERT_TRUE(devhost::ParseSettingsJson(
        std::string("{\"blur\": ") + c.json + "}", &parsed, &why))
        << c.json << ": " << why;
    EXPECT_EQ(parsed.effect.values[devhost::kOptionBlur], c.text) << c.json;
  }
}

// The cases run from text that doesn't parse, through a wrong outermost value and unknown names,
// to values of the wrong kind. Names must match exactly: a capital letter or leading dashes are
// enough for a refusal.
TEST(SettingsJson, RefusesWhatIsNotASetting) {
  const struct {
    const char* json;
    const char* why;
  } cases[] = {
      {"", "not JSON"},
      {"{\"blur\": 1} x", "not JSON"},
      {"{\"blur\": }", "not JSON"},
      {"[1, 2]", "not a JSON object"},
      {"\"blur\"", "not a JSON object"},
      {R"({"colour": "red"})", "\"colour\": not an option's name"},
      {R"({"--blur": 2})", "\"--blur\": not an option's name"},
      {R"({"Blur": 2})", "\"Blur\": not an option's name"},
      {R"({"blur": [2]})", "\"blur\": give a number or a string"},
      {R"({"blur": null})", "\"blur\": give a number or a string"},
      {R"({"blur": true})", "\"blur\": give a number or a string"},
      // An object is keyframes, {"FRAME": VALUE}, for a number's option.
      {R"({"blur": {"v": 2}})", "\"blur\": give keyframes as {\"FRAME\""},
      {R"({"blur": {}})", "\"blur\": keyframes without a key"},
      {R"({"color": {"1": "red"}})", "\"color\": takes one value"},
      {R"({"blur": 1e-7})", "\"blur\": give the number in plain decimals"},
      {R"({"side-by-side": "yes"})", "\"side-by-side\": give true or false"},
  };
  for (const auto& c : cases) {
    SettingsOptionText parsed;
    // No case names angle, so this marker can change only if a failed parse writes to its output.
    // A caller may thus keep its settings after a refusal.
    parsed.effect.values[devhost::kOptionAngle] = "untouched";
    std::string why;
    EXPECT_FALSE(devhost::ParseSettingsJson(c.json, &parsed, &why)) << c.json;
    EXPECT_THAT(why, HasSubstr(c.why)) << c.json;
    // Each reason must begin with this prefix, not just contain it.
    EXPECT_EQ(why.rfind("settings: ", 0), 0u) << why;
    EXPECT_EQ(parsed.effect.values[devhost::kOptionAngle], "untouched")
        << "a refused file changed the settings: " << c.json;
  }
}

// The values cover both ways of writing a slot. "45" goes out as a bare number, while "2.50" and
// "007" are quoted so that their zeros survive; JSON allows no leading zeros in a number anyway.
TEST(SettingsJson, WritesWhatReadsBackTheSame) {
  SettingsOptionText given;
  given.effect.values[devhost::kOptionAngle] = "45";
  given.effect.values[devhost::kOptionBlur] = "2.50";  // not a number's text
  given.effect.values[devhost::kOptionDirection] = "up";
  given.effect.downsample = "1/2";
  given.composite.highlightColor = "#ffe0a0";
  given.composite.shadowOpacity = "007";
  given.composite.background = "say \"hi\"\n\x01";
  given.composite.sideBySide = true;
  const std::string json = devhost::SettingsJson(given);
  // Comparing the whole text also fixes the order of the keys, the indent and the final newline,
  // and shows that unset slots write nothing.
  EXPECT_EQ(json,
            "{\n  \"angle\": 45,\n  \"blur\": \"2.50\",\n  \"direction\": "
            "\"up\",\n  \"downsample\": \"1/2\",\n  \"highlight-color\": "
            "\"#ffe0a0\",\n  \"shadow-opacity\": \"007\",\n  \"background\": "
            "\"say \\\"hi\\\"\\n\\u0001\",\n  \"side-by-side\": true\n}\n");
  SettingsOptionText back;
  std::string why;
  ASSERT_TRUE(devhost::ParseSettingsJson(json, &back, &why)) << why;
  // Compares the unset slots too, so a key that appeared on the way would fail here. Slots leaves
  // out side-by-side, hence the separate check.
  EXPECT_EQ(Slots(back), Slots(given));
  EXPECT_TRUE(back.composite.sideBySide);
  // A switch that is false is left out like an unset slot, so default settings give an empty
  // object.
  EXPECT_EQ(devhost::SettingsJson(SettingsOptionText{}), "{}\n");
}

}  // namespace

namespace {

TEST(SettingsWords, ReadsWhatDevhostWritesIntoAPng) {
  SettingsOptionText parsed;
  std::string why;
  ASSERT_TRUE(devhost::ParseSettingsWords(
      "angle=120 depth=5 blur=2.5 direction=down style=emboss "
      "downsample-x=1/2 downsample-y=1/4 highlight-color=#ffe0a0 "
      "highlight-mode=screen highlight-opacity=75 shadow-color=#000000 "
      "shadow-mode=multiply shadow-opacity=60 background=checker",
      &parsed, &why))
      << why;
  const auto slots = Slots(parsed);
  // A map allows lookup by key; at() throws on a key that Slots doesn't return, so a misspelt name
  // can't pass as unset.
  const std::map<std::string, std::optional<std::string>> got(slots.begin(),
                                                              slots.end());
  EXPECT_EQ(got.at("angle"), "120");
  EXPECT_EQ(got.at("blur"), "2.5");
  EXPECT_EQ(got.at("downsample-x"), "1/2");
  EXPECT_EQ(got.at("downsample-y"), "1/4");
  EXPECT_EQ(got.at("shadow-opacity"), "60");
  EXPECT_EQ(got.at("background"), "checker");
  EXPECT_FALSE(got.at("color").has_value());
  // The factors for x and y stay in slots of their own and don't fill the common one.
  EXPECT_FALSE(got.at("downsample").has_value());
  // In turn: a word without a value, a good word followed by an unknown one, an empty name, and a
  // name in the wrong case. The second shows that one bad word refuses the whole text.
  for (const char* text : {"angle", "angle=1 bogus=2", "=3", "Angle=4"}) {
    EXPECT_FALSE(devhost::ParseSettingsWords(text, &parsed, &why)) << text;
    EXPECT_THAT(why, HasSubstr("not a setting devhost writes")) << text;
  }
}

// A sheet's text: what varies has no one value and stays unset, the rest
// is read as any other.
TEST(SettingsWords, ReadsASheetsSettingsWithoutWhatVaries) {
  // Shared by both cases on purpose of the check: the first leaves angle at 120, and the second
  // expects it unset, which holds only if each successful parse starts afresh.
  SettingsOptionText parsed;
  std::string why;
  const struct {
    const char* text;
    std::vector<std::string> unset;
  } cases[] = {
      {"varies blur=2,5; angle=120 depth=5 blur=2 direction=down "
       "downsample=1/1 background=checker",
       {"blur"}},
      {"varies angle=0,90 (rows) by blur=2,5 (columns); angle=0 depth=7 "
       "blur=2 direction=up downsample=1/1",
       {"angle", "blur"}},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(devhost::ParseSettingsWords(c.text, &parsed, &why))
        << c.text << ": " << why;
    const auto slots = Slots(parsed);
    const std::map<std::string, std::optional<std::string>> got(slots.begin(),
                                                                slots.end());
    for (const std::string& key : c.unset) {
      EXPECT_FALSE(got.at(key).has_value()) << c.text << ": " << key;
    }
    EXPECT_TRUE(got.at("depth").has_value()) << c.text;
    EXPECT_TRUE(got.at("direction").has_value()) << c.text;
    EXPECT_EQ(got.at("downsample"), "1/1") << c.text;
  }
  // Without a semicolon nothing tells where the varied list ends and the settings begin, so the
  // text is refused.
  EXPECT_FALSE(
      devhost::ParseSettingsWords("varies blur=2,5 angle=1", &parsed, &why));
  EXPECT_THAT(why, HasSubstr("\"varies\" without"));
}

// What a command takes from a file: only what its command line left unset,
// and only what it takes at all.
TEST(SettingsWords, TheCommandLineWins) {
  // The file sets something in each group, so whatever is missing from a result was held back by
  // FillUnsetSettings.
  SettingsOptionText file;
  file.effect.values[devhost::kOptionColor] = "red";
  file.effect.values[devhost::kOptionAngle] = "45";
  file.effect.values[devhost::kOptionBlur] = "8";
  file.effect.downsample = "1/1";
  file.composite.highlightColor = "#ffe0a0";
  file.composite.sideBySide = true;
  const struct {
    const char* name;
    // Decides here whether the file's color is taken. The side-by-side result doesn't follow this
    // flag but the next one: render has true and false and ends without it.
    bool colorAndSide;
    bool composite;
    // Names a key that the file may not fill. The sheet that varies blur passes "blur", and the
    // slot stays unset although the file says 8.
    const char* skip;
    const char* angle;  // given on the command line, or null
    const char* scale;
    // What results.
    const char* color;
    // From color on, a null means that the slot must end up unset.
    const char* blur;
    const char* downsample;
    const char* highlight;
    bool sideBySide;
  } cases[] = {
      {"render", true, false, "", nullptr, nullptr, "red", "8", "1/1", nullptr,
       false},
      {"composite", false, true, "", nullptr, nullptr, nullptr, "8", "1/1",
       "#ffe0a0", true},
      {"sheet varying blur", false, true, "blur", nullptr, nullptr, nullptr,
       nullptr, "1/1", "#ffe0a0", true},
      {"angle given", true, false, "", "10", nullptr, "red", "8", "1/1",
       nullptr, false},
      // --scale on the command line keeps the file's downsample out.
      {"scale given", true, false, "", nullptr, "1/2", "red", "8", nullptr,
       nullptr, false},
  };
  for (const auto& c : cases) {
    // Starts empty for each case; what is put in before the call plays the part of the command
    // line.
    SettingsOptionText into;
    if (c.angle != nullptr) {
      into.effect.values[devhost::kOptionAngle] = c.angle;
    }
    if (c.scale != nullptr) {
      into.effect.scale = c.scale;
    }
    devhost::FillUnsetSettings(file, c.colorAndSide, c.composite, c.skip,
                               &into);
    // Both sides become plain strings, so an unset slot equals a null expectation and a failure
    // prints readable text. The null test has to come first, since a std::string can't be built
    // from a null pointer.
    const auto text = [](const std::optional<std::string>& v) {
      return v.has_value() ? *v : std::string("(unset)");
    };
    const auto want = [](const char* v) {
      return v != nullptr ? std::string(v) : std::string("(unset)");
    };
    EXPECT_EQ(text(into.effect.values[devhost::kOptionColor]), want(c.color))
        << c.name;
    // Angle has no column for its result: a value given beforehand, such as 10, must survive, and
    // otherwise the file's 45 comes through.
    EXPECT_EQ(text(into.effect.values[devhost::kOptionAngle]),
              want(c.angle != nullptr ? c.angle : "45"))
        << c.name;
    EXPECT_EQ(text(into.effect.values[devhost::kOptionBlur]), want(c.blur))
        << c.name;
    EXPECT_EQ(text(into.effect.downsample), want(c.downsample)) << c.name;
    EXPECT_EQ(text(into.composite.highlightColor), want(c.highlight)) << c.name;
    EXPECT_EQ(into.composite.sideBySide, c.sideBySide) << c.name;
  }
}

}  // namespace
