// What people type, turned into values: colours in every form (names,
// hexadecimal with and without the hash, rgb()), opacities as percentages
// and fractions, reductions as ratios, percentages and fractions, and the
// nearest command to a mistyped one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devhost/tool/cli/nearest_name.h"
#include "devhost/tool/cli/wrap_text.h"
#include "devhost/tool/options/amount_text.h"
#include "devhost/tool/options/color_names.h"

namespace {

// Feeds tables of typed text to the parsers and compares the answers with values worked out by
// hand. Colour rows share CheckColors, while opacities and reductions have loops of their own that
// also look at the reason given for a refusal. Those two loops start the output at a value no row
// expects, so a refusal that wrote to it would show. The last tests cover the guess at a mistyped
// command and the wrapping of text to a width. The tests share no state, and most failures print
// the typed text that caused them.
struct ColorCase {
  const char* text;
  bool accepted;
  uint8_t red, green, blue;
};

// For a refused row only the refusal is checked, so its three zeros are mere filling. A wrong
// answer ends the whole table, because the assertion returns from this helper.
void CheckColors(const std::vector<ColorCase>& cases) {
  for (const ColorCase& c : cases) {
    // The nines make an unwritten channel visible: a parser that accepted the text but left alpha
    // alone would give 9 where 0 is expected.
    Pixel8 color{9, 9, 9, 9};
    ASSERT_EQ(devhost::ParseColorText(c.text, &color), c.accepted) << c.text;
    if (c.accepted) {
      EXPECT_EQ(color.alpha, 0) << c.text;
      EXPECT_EQ(color.red, c.red) << c.text;
      EXPECT_EQ(color.green, c.green) << c.text;
      EXPECT_EQ(color.blue, c.blue) << c.text;
    }
  }
}

// A name must match whole: "gol" is too short and "goldish" too long for "gold". "aaliceblue"
// sorts before the first name and "zzz" after the last, so the search must also end properly when
// it runs off either end of the table.
TEST(ColorText, NamesOfTheWebInAnyCase) {
  CheckColors({
      {"gold", true, 255, 215, 0},
      {"Brown", true, 165, 42, 42},
      {"PINK", true, 255, 192, 203},
      // The table's ends and both spellings of grey.
      {"aliceblue", true, 240, 248, 255},
      {"yellowgreen", true, 154, 205, 50},
      {"darkslategrey", true, 47, 79, 79},
      {"darkslategray", true, 47, 79, 79},
      {"rebeccapurple", true, 102, 51, 153},
      // Where the web's names and the older X11 names differ.
      {"green", true, 0, 128, 0},
      {"grey", true, 128, 128, 128},
      {"maroon", true, 128, 0, 0},
      {"purple", true, 128, 0, 128},
      {"goldish", false, 0, 0, 0},
      {"gol", false, 0, 0, 0},
      {"dark slate grey", false, 0, 0, 0},
      {"aaliceblue", false, 0, 0, 0},
      {"zzz", false, 0, 0, 0},
      {"", false, 0, 0, 0},
  });
}

TEST(ColorText, EveryNameFoundInTheSortedTable) {
  // A name out of order would hide it, or others, from the binary search:
  // every name the web defines, each spelt as a user would, is found, and
  // the two spellings of each grey give one colour.
  const char* names[] = {"aliceblue",
                         "antiquewhite",
                         "aqua",
                         "aquamarine",
                         "azure",
                         "beige",
                         "bisque",
                         "black",
                         "blanchedalmond",
                         "blue",
                         "blueviolet",
                         "brown",
                         "burlywood",
                         "cadetblue",
                         "chartreuse",
                         "chocolate",
                         "coral",
                         "cornflowerblue",
                         "cornsilk",
                         "crimson",
                         "cyan",
                         "darkblue",
                         "darkcyan",
                         "darkgoldenrod",
                         "darkgray",
                         "darkgreen",
                         "darkgrey",
                         "darkkhaki",
                         "darkmagenta",
                         "darkolivegreen",
                         "darkorange",
                         "darkorchid",
                         "darkred",
                         "darksalmon",
                         "darkseagreen",
                         "darkslateblue",
                         "darkslategray",
                         "darkslategrey",
                         "darkturquoise",
                         "darkviolet",
                         "deeppink",
                         "deepskyblue",
                         "dimgray",
                         "dimgrey",
                         "dodgerblue",
                         "firebrick",
                         "floralwhite",
                         "forestgreen",
                         "fuchsia",
                         "gainsboro",
                         "ghostwhite",
                         "gold",
                         "goldenrod",
                         "gray",
                         "green",
                         "greenyellow",
                         "grey",
                         "honeydew",
                         "hotpink",
                         "indianred",
                         "indigo",
                         "ivory",
                         "khaki",
                         "lavender",
                         "lavenderblush",
                         "lawngreen",
                         "lemonchiffon",
                         "lightblue",
                         "lightcoral",
                         "lightcyan",
                         "lightgoldenrodyellow",
                         "lightgray",
                         "lightgreen",
                         "lightgrey",
                         "lightpink",
                         "lightsalmon",
                         "lightseagreen",
                         "lightskyblue",
                         "lightslategray",
                         "lightslategrey",
                         "lightsteelblue",
                         "lightyellow",
                         "lime",
                         "limegreen",
                         "linen",
                         "magenta",
                         "maroon",
                         "mediumaquamarine",
                         "mediumblue",
                         "mediumorchid",
                         "mediumpurple",
                         "mediumseagreen",
                         "mediumslateblue",
                         "mediumspringgreen",
                         "mediumturquoise",
                         "mediumvioletred",
                         "midnightblue",
                         "mintcream",
                         "mistyrose",
                         "moccasin",
                         "navajowhite",
                         "navy",
                         "oldlace",
                         "olive",
                         "olivedrab",
                         "orange",
                         "orangered",
                         "orchid",
                         "palegoldenrod",
                         "palegreen",
                         "paleturquoise",
                         "palevioletred",
                         "papayawhip",
                         "peachpuff",
                         "peru",
                         "pink",
                         "plum",
                         "powderblue",
                         "purple",
                         "rebeccapurple",
                         "red",
                         "rosybrown",
                         "royalblue",
                         "saddlebrown",
                         "salmon",
                         "sandybrown",
                         "seagreen",
                         "seashell",
                         "sienna",
                         "silver",
                         "skyblue",
                         "slateblue",
                         "slategray",
                         "slategrey",
                         "snow",
                         "springgreen",
                         "steelblue",
                         "tan",
                         "teal",
                         "thistle",
                         "tomato",
                         "turquoise",
                         "violet",
                         "wheat",
                         "white",
                         "whitesmoke",
                         "yellow",
                         "yellowgreen"};
  // Guards the list above: a name dropped from it by mistake would otherwise just go untested.
  EXPECT_EQ(std::size(names), 148u);
  for (const char* name : names) {
    std::string upper = name;
    for (char& c : upper) {
      // Shifts a letter to upper case, "g" to "G". This holds only for the letters a to z, so a
      // name with a digit or a space in this list would be garbled.
      c = char(c - 'a' + 'A');
    }
    Pixel8 lower{};
    Pixel8 shouted{};
    ASSERT_TRUE(devhost::LookUpColorName(name, &lower)) << name;
    ASSERT_TRUE(devhost::LookUpColorName(upper, &shouted)) << upper;
    EXPECT_EQ(lower.red, shouted.red) << name;
    std::string other = name;
    // Only the "gray" spelling leads to a comparison, so each pair is checked once. In
    // "darkslategray" the match is at 9, and replacing four letters by four gives "darkslategrey".
    // Names without "gray" in them skip this step.
    const size_t at = other.find("gray");
    if (at != std::string::npos) {
      other.replace(at, 4, "grey");
      Pixel8 grey{};
      ASSERT_TRUE(devhost::LookUpColorName(other, &grey)) << other;
      EXPECT_TRUE(grey.red == lower.red && grey.green == lower.green &&
                  grey.blue == lower.blue)
          << name;
    }
  }
}

// Three digits are each doubled: "F80" becomes FF, 88, 00, which is 255, 136, 0. Only three or six
// digits are accepted, after at most one hash, so lengths of two, four and five are refused, and
// so is a leading space.
TEST(ColorText, HexadecimalWithOrWithoutTheHash) {
  CheckColors({
      {"ff0", true, 255, 255, 0},
      {"#ff0", true, 255, 255, 0},
      {"F80", true, 255, 136, 0},
      {"#5AC81E", true, 0x5A, 0xC8, 0x1E},
      {"5ac81e", true, 0x5A, 0xC8, 0x1E},
      {"000", true, 0, 0, 0},
      // A name wins over the same letters read as digits; there is none
      // of three hexadecimal letters, so "add" is a colour.
      {"add", true, 0xAA, 0xDD, 0xDD},
      {"ff", false, 0, 0, 0},
      {"ffff", false, 0, 0, 0},
      {"fffff", false, 0, 0, 0},
      {"##ff0", false, 0, 0, 0},
      {"ffg", false, 0, 0, 0},
      {"#", false, 0, 0, 0},
      {" ff0", false, 0, 0, 0},
  });
}

// A percentage is taken of 255 and rounded to the nearest whole number, halves upwards: 50% is
// 127.5 and gives 128, 10% is 25.5 and gives 26, 1% is 2.55 and gives 3. Percentages and plain
// numbers may be mixed in one colour. Spaces around a number are allowed but can't stand in for
// the commas. "0010" is refused even though its value would be in range.
TEST(ColorText, RgbFunction) {
  CheckColors({
      {"rgb(255,0,0)", true, 255, 0, 0},
      {"RGB(1, 2, 3)", true, 1, 2, 3},
      {"rgb( 10 ,20, 30 )", true, 10, 20, 30},
      {"rgb(100%,50%,0%)", true, 255, 128, 0},
      {"rgb(10%,0,1%)", true, 26, 0, 3},
      {"rgb(256,0,0)", false, 0, 0, 0},
      {"rgb(101%,0,0)", false, 0, 0, 0},
      {"rgb(1,2)", false, 0, 0, 0},
      {"rgb(1,2,3,4)", false, 0, 0, 0},
      {"rgb(1,,3)", false, 0, 0, 0},
      {"rgb(-1,2,3)", false, 0, 0, 0},
      {"rgb(1.5,2,3)", false, 0, 0, 0},
      {"rgb(1 2 3)", false, 0, 0, 0},
      {"rgb(1,2,3", false, 0, 0, 0},
      {"rgb1,2,3)", false, 0, 0, 0},
      {"rgb()", false, 0, 0, 0},
      {"rgb(", false, 0, 0, 0},
      {"rgb(0010,2,3)", false, 0, 0, 0},
  });
}

TEST(Opacity, PercentagesAndFractions) {
  const struct {
    const char* text;
    int32_t percent;  // -1: refused
    // A piece of the expected reason, not the full message; accepted rows leave it empty and it
    // isn't looked at.
    const char* why;
  } cases[] = {
      {"75", 75, ""},         {"75%", 75, ""},        {"0", 0, ""},
      {"100%", 100, ""},      {"0.5", 50, ""},        {".5", 50, ""},
      {"0.75", 75, ""},       {"1.0", 100, ""},       {"0.05", 5, ""},
      {"0.", 0, ""},          {"0.500", 50, ""},      {"1", 1, ""},
      {"101", -1, "above"},   {"101%", -1, "above"},  {"1.5", -1, "above 1"},
      {"0.755", -1, "whole"}, {"50.5%", -1, "whole"}, {"50.5", -1, "above 1"},
      {"-5", -1, "not an"},   {"", -1, "not an"},     {"%", -1, "not an"},
      {"five", -1, "not an"}, {"5 %", -1, "not an"},  {"0..5", -1, "not an"},
  };
  for (const auto& c : cases) {
    // Lies outside 0 to 100 and differs from the table's -1, so it can only survive if the parser
    // wrote nothing.
    int32_t percent = -7;
    std::string why;
    const bool accepted = devhost::ParseOpacity(c.text, &percent, &why);
    // Zero counts as accepted here, since an opacity of 0 is valid; only -1 marks a refusal.
    ASSERT_EQ(accepted, c.percent >= 0) << c.text << ": " << why;
    if (accepted) {
      EXPECT_EQ(percent, c.percent) << c.text;
    } else {
      EXPECT_NE(why.find(c.why), std::string::npos) << c.text << ": " << why;
      EXPECT_EQ(percent, -7) << c.text;
    }
  }
}

// Percentages and fractions come out in lowest terms: "12.5%" is 125/1000, which gives 1/8, and
// 33/100 can't be reduced. Nothing above 1 and nothing equal to 0 is accepted, in whichever form
// it is typed. Nine decimals need a denominator of 1000000000, which fits in 32 bits; ten would
// need ten times that, which doesn't.
TEST(Reduction, RatiosPercentagesAndFractions) {
  const struct {
    const char* text;
    // Zero is free to mean refused because a reduction to nothing is never a valid result.
    int32_t numerator;  // 0: refused
    uint32_t denominator;
  } cases[] = {
      {"1/2", 1, 2},
      {"50%", 1, 2},
      {"0.5", 1, 2},
      {"12.5%", 1, 8},
      {"0.125", 1, 8},
      {"100%", 1, 1},
      {"1.0", 1, 1},
      {"1", 0, 0},
      {"33%", 33, 100},
      {"2/4", 2, 4},  // a ratio stays as typed
      {"0.333333333", 333333333, 1000000000},
      {"0.0000000001", 0, 0},  // finer than the digits counted
      {"0%", 0, 0},
      {"0.0", 0, 0},
      {"150%", 0, 0},
      {"1.5", 0, 0},
      {"3/2", 0, 0},
      {"-50%", 0, 0},
      {"50", 0, 0},  // a whole number alone is neither
      {"%", 0, 0},
      {"", 0, 0},
      {"half", 0, 0},
  };
  for (const auto& c : cases) {
    // No row expects a numerator of 7, so finding it after a refusal shows that it was left alone.
    devhost::Ratio ratio{7, 7};
    std::string why;
    const bool accepted = devhost::ParseReduction(c.text, &ratio, &why);
    ASSERT_EQ(accepted, c.numerator != 0) << c.text << ": " << why;
    if (accepted) {
      EXPECT_EQ(ratio.numerator, c.numerator) << c.text;
      EXPECT_EQ(ratio.denominator, c.denominator) << c.text;
    } else {
      // Any reason will do, as the wording isn't fixed here; an empty one would leave the user
      // without an explanation.
      EXPECT_FALSE(why.empty()) << c.text;
      EXPECT_EQ(ratio.numerator, 7) << c.text;
    }
  }
}

// A word can match in two ways: by being a few edits away, or by being the start of a name. "comp"
// is five letters short of "composite" and is found only as its beginning, while "renderer" is two
// edits from "render". The empty word begins every name and so picks none, and "frobnicate" is too
// far from them all.
TEST(NearestName, MistypedBegunOrNone) {
  const std::vector<std::string> commands = {"about",   "info",      "render",
                                             "preview", "composite", "sheet",
                                             "batch",   "demo"};
  const struct {
    const char* word;
    const char* nearest;
  } cases[] = {
      {"rendr", "render"},
      {"Render", "render"},
      {"compsite", "composite"},
      {"comp", "composite"},
      {"sheets", "sheet"},
      {"bach", "batch"},
      {"preveiw", "preview"},
      {"inof", "info"},
      {"de", "demo"},
      {"frobnicate", ""},
      {"x", ""},
      {"", ""},
      {"zzzzzz", ""},
      {"renderer", "render"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(devhost::NearestName(c.word, commands), c.nearest) << c.word;
  }
  // A beginning two names share picks neither.
  EXPECT_EQ(devhost::NearestName("comp", {"compare", "composite"}), "");
  // One more letter settles it: "compo" no longer begins "compare", which leaves a single
  // candidate.
  EXPECT_EQ(devhost::NearestName("compo", {"compare", "composite"}),
            "composite");
  // The three edits are k to s, e to i, and an added g.
  EXPECT_EQ(devhost::EditDistance("kitten", "sitting"), 3u);
  EXPECT_EQ(devhost::EditDistance("", "abc"), 3u);
  EXPECT_EQ(devhost::EditDistance("abc", "abc"), 0u);
  // Two swapped letters cost two edits, not one. That puts "preveiw" and "inof" above two edits
  // from their commands, and they must still be found.
  EXPECT_EQ(devhost::EditDistance("ab", "ba"), 2u);
}

// The indent goes before every line but the first and counts towards the width. With indent 2 and
// width 9, "  three" takes 7 columns and " four" would make it 12, so "four" moves down. A line
// may fill the width exactly: "one two three" is 13 long and fits in 13 but not in 12. Runs of
// spaces shrink to one, a line break in the text is kept, and a word longer than the width stays
// whole.
TEST(WrapText, WordsToTheWidthWithTheIndent) {
  const struct {
    const char* text;
    size_t indent, width;
    const char* wrapped;
  } cases[] = {
      {"one two three four", 2, 9, "one two\n  three\n  four"},
      {"one two three four", 0, 13, "one two three\nfour"},
      {"one two three four", 0, 12, "one two\nthree four"},
      {"a  b   c", 0, 80, "a b c"},
      {"unbreakableword x", 1, 5, "unbreakableword\n x"},
      {"first\nsecond line", 3, 40, "first\n   second line"},
      {"", 4, 10, ""},
      {"x", 4, 10, "x"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(devhost::WrapText(c.text, c.indent, c.width), c.wrapped)
        << c.text;
  }
  // No line of a long text passes the width.
  std::string words;
  // Word lengths run from 1 to 9 over and over, so line ends fall at varied places. The longest
  // word with the indent takes 15 columns, well under 40, so no line has the excuse of an
  // unbreakable word.
  for (int i = 0; i < 200; ++i) {
    words += std::string(size_t(i % 9 + 1), 'w') + " ";
  }
  const std::string wrapped = devhost::WrapText(words, 6, 40);
  size_t start = 0;
  while (start < wrapped.size()) {
    // The last line has no line break after it; find then gives npos, the largest size, and min
    // turns that into the end of the text. The next start lies past the end and stops the loop.
    const size_t end = std::min(wrapped.find('\n', start), wrapped.size());
    EXPECT_LE(end - start, 40u);
    start = end + 1;
  }
}

}  // namespace
