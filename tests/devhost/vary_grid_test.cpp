// A sheet's --vary: one option in rows of four, two as rows by columns, and
// what is refused before anything is read.
#include "devhost/tool/options/vary_grid.h"

#include <gtest/gtest.h>

namespace {

using devhost::VaryAxis;

std::vector<VaryAxis> Axes(const std::vector<std::string>& texts,
                           const devhost::EffectOptionText& given = {}) {
  // This helper returns a value, so it can't use ASSERT_TRUE, which needs a void function. A
  // refused text is recorded with its reason and the test goes on with whatever axes came back, so
  // callers check the tile count before indexing.
  std::vector<VaryAxis> axes;
  std::string why;
  EXPECT_TRUE(devhost::ParseVaryAxes(texts, given, &axes, &why)) << why;
  return axes;
}

TEST(VaryGrid, OneOptionInRowsOfFour) {
  devhost::EffectOptionText given;
  // An option that is given but not varied must reach every tile unchanged, while one neither
  // given nor varied, such as angle here, must stay unset rather than receive a default.
  given.values[devhost::kOptionDepth] = "7";
  const std::vector<VaryAxis> axes = Axes({"blur=2,5,10,20,40"}, given);
  size_t columns = 0;
  const std::vector<devhost::VaryTile> tiles =
      devhost::VaryTiles(axes, given, 4, &columns);
  // The count has to stop the test when wrong, because the loop indexes a five-entry array by
  // tile.
  ASSERT_EQ(tiles.size(), 5u);
  EXPECT_EQ(columns, 4u);
  const char* values[] = {"2", "5", "10", "20", "40"};
  for (size_t i = 0; i < tiles.size(); ++i) {
    // Tiles run left to right, then down: with four across, tile 4 (blur 40) starts row 1 at
    // column 0.
    EXPECT_EQ(tiles[i].row, i / 4);
    EXPECT_EQ(tiles[i].column, i % 4);
    EXPECT_EQ(*tiles[i].text.values[devhost::kOptionBlur], values[i]);
    EXPECT_EQ(*tiles[i].text.values[devhost::kOptionDepth], "7");
    EXPECT_FALSE(tiles[i].text.values[devhost::kOptionAngle].has_value());
    EXPECT_EQ(tiles[i].caption, std::string("blur=") + values[i]);
  }
  EXPECT_EQ(devhost::VaryText(axes), "blur=2,5,10,20,40");

  // Angle alone: eight angles, 45 degrees apart, in two rows.
  const std::vector<devhost::VaryTile> angles =
      devhost::VaryTiles(Axes({"angle"}), {}, 4, &columns);
  ASSERT_EQ(angles.size(), 8u);
  EXPECT_EQ(columns, 4u);
  // The last of the eight is 7 x 45 = 315, and 7 / 4 puts it in row 1.
  EXPECT_EQ(angles[7].caption, "angle=315");
  EXPECT_EQ(angles[7].row, 1u);
}

// The composite's colours, modes and opacities vary as the effect's do,
// each tile's value in its composite text, the rest as given.
TEST(VaryGrid, TheCompositesOptionsVaryToo) {
  devhost::CompositeOptionText given;
  given.shadowColor = "navy";
  std::vector<VaryAxis> axes;
  std::string why;
  ASSERT_TRUE(devhost::ParseVaryAxes({"highlight-color=white,gold", "blur=2,5"},
                                     {}, given, &axes, &why))
      << why;
  EXPECT_EQ(axes[0].Name(), "highlight-color");
  EXPECT_EQ(axes[1].Name(), "blur");
  size_t columns = 0;
  const std::vector<devhost::VaryTile> tiles =
      devhost::VaryTiles(axes, {}, given, 4, &columns);
  ASSERT_EQ(tiles.size(), 4u);
  EXPECT_EQ(columns, 2u);
  EXPECT_EQ(tiles[3].caption, "highlight-color=gold blur=5");
  EXPECT_EQ(*tiles[3].composite.highlightColor, "gold");
  EXPECT_EQ(*tiles[3].composite.shadowColor, "navy");
  EXPECT_EQ(*tiles[3].text.values[devhost::kOptionBlur], "5");
  EXPECT_EQ(*tiles[0].composite.highlightColor, "white");
  EXPECT_EQ(devhost::VaryText(axes),
            "highlight-color=white,gold (rows) by blur=2,5 (columns)");
  // Given on its own as well: refused, as for the effect's options.
  EXPECT_FALSE(devhost::ParseVaryAxes({"shadow-color=red,blue"}, {}, given,
                                      &axes, &why));
  EXPECT_NE(why.find("--vary shadow-color and --shadow-color both given"),
            std::string::npos)
      << why;
}

TEST(VaryGrid, TwoOptionsRowsByColumns) {
  const std::vector<VaryAxis> axes =
      Axes({"angle=0,90,180", "blur=2,5,10,20,30"});
  size_t columns = 0;
  const std::vector<devhost::VaryTile> tiles =
      devhost::VaryTiles(axes, {}, 4, &columns);
  ASSERT_EQ(tiles.size(), 15u);
  EXPECT_EQ(columns, 5u);  // every value of the second across, not four
  const char* angles[] = {"0", "90", "180"};
  const char* blurs[] = {"2", "5", "10", "20", "30"};
  // The second option changes fastest. Tile 7 is row 7 / 5 = 1 and column 7 % 5 = 2, so its
  // caption is "angle=90 blur=10".
  for (size_t i = 0; i < tiles.size(); ++i) {
    const size_t row = i / 5;
    const size_t column = i % 5;
    EXPECT_EQ(tiles[i].row, row);
    EXPECT_EQ(tiles[i].column, column);
    EXPECT_EQ(*tiles[i].text.values[devhost::kOptionAngle], angles[row]) << i;
    EXPECT_EQ(*tiles[i].text.values[devhost::kOptionBlur], blurs[column]) << i;
    EXPECT_EQ(tiles[i].caption,
              std::string("angle=") + angles[row] + " blur=" + blurs[column]);
  }
  EXPECT_EQ(devhost::VaryText(axes),
            "angle=0,90,180 (rows) by blur=2,5,10,20,30 (columns)");
}

TEST(VaryGrid, RefusedBeforeAnythingIsRead) {
  devhost::EffectOptionText given;
  given.values[devhost::kOptionBlur] = "4";
  std::string list65 = "depth=1";
  for (int i = 0; i < 64; ++i) {
    list65 += ",1";
  }
  const struct {
    std::vector<std::string> texts;
    const char* why;
  } cases[] = {
      {{"size=1,2"}, "--vary size=1,2: not an option to vary"},
      {{"color=red,blue"}, "not an option to vary"},
      {{"show=highlight"}, "not an option to vary"},
      // The sheet's frame is drawn for one background.
      {{"background=white,black"}, "not an option to vary"},
      {{"shadow-mode=normal", "shadow-mode=screen"},
       "shadow-mode is varied twice"},
      {{"depth"}, "--vary depth: give the values, as depth=V1,V2"},
      {{"depth=1,,3"}, "an empty value"},
      {{"depth="}, "an empty value"},
      {{"blur=1,2"}, "--vary blur and --blur both given"},
      {{"angle=0,90", "angle=45"}, "angle is varied twice"},
      {{list65}, "more than 64 tiles"},
      {{"angle=1,2,3,4,5,6,7,8,9", "depth=1,2,3,4,5,6,7,8"},
       "more than 64 tiles in all (rows times columns)"},
      {{"angle", "depth=1", "style=emboss"}, "give it once"},
      {{}, "give it once"},
  };
  for (const auto& c : cases) {
    std::vector<VaryAxis> axes;
    std::string why;
    EXPECT_FALSE(devhost::ParseVaryAxes(c.texts, given, &axes, &why)) << c.why;
    EXPECT_NE(why.find(c.why), std::string::npos) << why;
    EXPECT_TRUE(axes.empty());
  }
  // Exactly 64 in all is a sheet.
  std::vector<VaryAxis> axes;
  std::string why;
  EXPECT_TRUE(devhost::ParseVaryAxes(
      {"angle=1,2,3,4,5,6,7,8", "depth=1,2,3,4,5,6,7,8"}, {}, &axes, &why))
      << why;
}

}  // namespace
