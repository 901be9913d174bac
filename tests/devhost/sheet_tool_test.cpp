// devhost sheet run as a process: one composite per value, captioned
// tiles, rows by columns, and the checks made before the layer is decoded.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "devhost/tool/image/sheet_plan.h"
#include "devhost/tool/image/tiles.h"
#include "tests/devhost/fixture_layers.h"
#include "tests/devhost/tool_fixture.h"

namespace {

namespace fs = std::filesystem;
using devhost::Image;
using devhost::ParamValues;
using devhost_test::Bytes;
using devhost_test::ExpectedComposite;
using devhost_test::InProcess;
using devhost_test::kDefaults;
using devhost_test::Outcome;
using devhost_test::SameImage;
using devhost_test::With;
using ::testing::HasSubstr;
using ::testing::Not;

class SheetTool : public devhost_test::ToolFolder {};

TEST_F(SheetTool, SheetHasOneCompositePerValue) {
  const Image layer = devhost_test::FixtureLayer("blobs");
  PutLayer("layer.png", layer);
  const Outcome run = Devhost("sheet layer.png sheet.png --vary blur=2,6,4.5");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("tile 1 (row 1, column 1): blur=2\n"
                                 "tile 2 (row 1, column 2): blur=6\n"
                                 "tile 3 (row 1, column 3): blur=4.5\n"));
  Image sheet;
  ASSERT_TRUE(Decoded("sheet.png", &sheet));
  // The tiles hold the layer at one place, as far in as the widest blur
  // puts it, each tile the composite of its renders at the tile's size.
  const Fixed blurs[3] = {0x20000, 0x60000, 0x48000};
  devhost::RenderResult highlights[3];
  devhost::RenderResult shadows[3];
  for (int i = 0; i < 3; ++i) {
    const ParamValues values =
        With(kDefaults, [&](ParamValues* v) { v->blur = blurs[i]; });
    highlights[i] = InProcess(
        layer, With(values, [](ParamValues* v) { v->showBevel = 1; }));
    shadows[i] = InProcess(layer, With(values, [](ParamValues* v) {
                             v->color = {255, 0, 0, 0};
                           }));
  }
  const int32_t origin = shadows[1].frameOriginX;   // Blur 6, the furthest in
  const int32_t tileWidth = shadows[1].frameWidth;  // and the widest
  const int32_t tileHeight = shadows[1].frameHeight;
  // Gaps between the tiles and round them, a caption band under each, and
  // the title band (as tall as a caption's) above them.
  const int32_t gap = devhost::kTileGap;
  const int32_t band = devhost::CaptionBandHeight(tileHeight);
  const int32_t top = gap + band + gap;
  ASSERT_EQ(sheet.width, 3 * tileWidth + 4 * gap);
  ASSERT_EQ(sheet.height, tileHeight + 2 * band + 3 * gap);
  for (int i = 0; i < 3; ++i) {
    const int32_t shift = origin - shadows[i].frameOriginX;
    const Image tile = devhost::ComposeBevelAt(
        layer, origin, origin, highlights[i].output, shadows[i].output, shift,
        shift, tileWidth, tileHeight, {});
    const int32_t left = gap + i * (tileWidth + gap);
    for (int32_t y = 0; y < tileHeight; ++y) {
      for (int32_t x = 0; x < tileWidth; ++x) {
        ASSERT_EQ(sheet.at(left + x, top + y).green, tile.at(x, y).green)
            << i << ": " << x << "," << y;
        ASSERT_EQ(sheet.at(left + x, top + y).alpha, tile.at(x, y).alpha)
            << i << ": " << x << "," << y;
      }
    }
    // Within the tile, where the renders lie, the same as the composite on
    // its own, but for the checker, which starts at the tile's corner.
    EXPECT_EQ(tile.at(shift + origin + 10, shift + origin + 10).red,
              devhost::ComposeBevel(layer, shadows[i].frameOriginX,
                                    shadows[i].frameOriginY,
                                    highlights[i].output, shadows[i].output, {})
                  .at(origin + 10, origin + 10)
                  .red);
  }
  const Bytes file = devhost_test::ReadFile(At("sheet.png"));
  const std::string text(file.begin(), file.end());
  EXPECT_THAT(text, HasSubstr(std::string("Tiles") + '\0'));
  EXPECT_THAT(text, HasSubstr("tile 3 (row 1, column 3): blur=4.5 (angle=120 "
                              "depth=5 blur=4.5"));
}

TEST_F(SheetTool, SheetOfAnglesAloneIsEightTiles) {
  PutLayer("layer.png", devhost_test::FixtureLayer("dot"));
  const Outcome run = Devhost("sheet layer.png sheet.png --vary angle");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("tile 1 (row 1, column 1): angle=0\n"));
  EXPECT_THAT(run.out, HasSubstr("tile 8 (row 2, column 4): angle=315\n"));
}

// A PNG whose header says `width` x `height` and whose image data cannot be
// decoded: what devhost refuses from the header alone never reaches the
// decoder, and what it decodes fails.
Bytes UndecodablePng(uint32_t width, uint32_t height) {
  Bytes file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  const auto chunk = [&](const char* type, const Bytes& data) {
    const uint32_t size = uint32_t(data.size());
    for (int shift = 24; shift >= 0; shift -= 8) {
      file.push_back(uint8_t(size >> shift));
    }
    Bytes body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    file.insert(file.end(), body.begin(), body.end());
    const uint32_t crc = uint32_t(crc32(0, body.data(), uInt(body.size())));
    for (int shift = 24; shift >= 0; shift -= 8) {
      file.push_back(uint8_t(crc >> shift));
    }
  };
  Bytes header;
  for (const uint32_t side : {width, height}) {
    for (int shift = 24; shift >= 0; shift -= 8) {
      header.push_back(uint8_t(side >> shift));
    }
  }
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA
  chunk("IHDR", header);
  chunk("IDAT", Bytes{0x78, 0x9C, 0xFF, 0xFF, 0xFF, 0xFF});
  chunk("IEND", {});
  return file;
}

// The tile at `index` of a sheet of `tileWidth` x `tileHeight` tiles in
// rows of `columns`, as the sheet holds it.
Image TileOf(const Image& sheet, size_t index, size_t columns,
             int32_t tileWidth, int32_t tileHeight) {
  const int32_t gap = devhost::kTileGap;
  const int32_t band = devhost::CaptionBandHeight(tileHeight);
  const int32_t left = gap + int32_t(index % columns) * (tileWidth + gap);
  // Under the title band.
  const int32_t top =
      gap + band + gap + int32_t(index / columns) * (tileHeight + band + gap);
  Image tile = Image::Blank(tileWidth, tileHeight);
  for (int32_t y = 0; y < tileHeight; ++y) {
    for (int32_t x = 0; x < tileWidth; ++x) {
      tile.at(x, y) = sheet.at(left + x, top + y);
    }
  }
  return tile;
}

// The composite of `values` at the size of every tile of a sheet whose
// tiles all render at one size (the same Blur).
Image ExpectedTile(const Image& layer, const ParamValues& values,
                   const devhost::CompositeSettings& settings = {}) {
  return ExpectedComposite(layer, values, settings);
}

TEST_F(SheetTool, SheetTilesAreCaptionedOnAFrameWithTheDefaultsMarked) {
  const Image layer = devhost_test::FixtureLayer("blobs");
  PutLayer("layer.png", layer);
  const Outcome run = Devhost(
      "sheet layer.png sheet.png --vary style=emboss,pillow-emboss "
      "--background white");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("tile 1 (row 1, column 1): style=emboss "
                                 "(the defaults)\n"
                                 "tile 2 (row 1, column 2): "
                                 "style=pillow-emboss\n"));
  // With another option given, the tile holds the default of what varies
  // only.
  const Outcome deeper = Devhost(
      "sheet layer.png deeper.png --vary style=emboss,pillow-emboss "
      "--depth 8");
  ASSERT_EQ(deeper.status, 0) << deeper.err;
  EXPECT_THAT(deeper.out,
              HasSubstr("tile 1 (row 1, column 1): style=emboss (default)\n"));
  Image sheet;
  ASSERT_TRUE(Decoded("sheet.png", &sheet));
  devhost::CompositeSettings white;
  white.background = {devhost::Background::kColor, {255, 255, 255, 255}};
  const Image first = ExpectedTile(layer, kDefaults, white);
  const int32_t band = devhost::CaptionBandHeight(first.height);
  const int32_t gap = devhost::kTileGap;
  ASSERT_EQ(sheet.width, 2 * first.width + 3 * gap);
  ASSERT_EQ(sheet.height, first.height + 2 * band + 3 * gap);
  EXPECT_TRUE(SameImage(TileOf(sheet, 0, 2, first.width, first.height), first));
  // The gaps differ from the white background; the band of the defaults'
  // tile from the other's; each band carries its caption.
  const devhost::FrameColors colors = devhost::FrameColorsFor(white.background);
  EXPECT_EQ(sheet.at(0, 0).red, colors.gap.red);
  EXPECT_NE(sheet.at(0, 0).red, 255);
  const int32_t top = gap + band + gap;  // under the title band
  EXPECT_EQ(sheet.at(gap + first.width + gap / 2, top + 3).red, colors.gap.red);
  const int32_t bandY = top + first.height;
  EXPECT_EQ(sheet.at(gap, bandY).blue, colors.markedBand.blue);
  EXPECT_EQ(sheet.at(2 * gap + first.width, bandY).blue, colors.band.blue);
  for (int32_t tile = 0; tile < 2; ++tile) {
    int32_t ink = 0;
    const int32_t left = gap + tile * (first.width + gap);
    for (int32_t y = bandY; y < bandY + band; ++y) {
      for (int32_t x = left; x < left + first.width; ++x) {
        ink += sheet.at(x, y).red > 160 ? 1 : 0;  // white ink
      }
    }
    EXPECT_GT(ink, 20) << tile;
  }
  // The title band says what the tiles share, in the caption's colours.
  EXPECT_EQ(sheet.at(gap, gap).blue, colors.band.blue);
  int32_t titleInk = 0;
  for (int32_t y = gap; y < gap + band; ++y) {
    for (int32_t x = gap; x < sheet.width - gap; ++x) {
      titleInk += sheet.at(x, y).red > 160 ? 1 : 0;
    }
  }
  EXPECT_GT(titleInk, 40);
  // A grid has no one place against the layer: no oFFs; and the
  // "Settings" chunk says what varies.
  const Bytes file = devhost_test::ReadFile(At("sheet.png"));
  EXPECT_EQ(devhost_test::ChunkData(file, "oFFs"), 0u);
  EXPECT_THAT(std::string(file.begin(), file.end()),
              HasSubstr(std::string("Settings") + '\0' +
                        "varies style=emboss,pillow-emboss; "));
  EXPECT_THAT(run.out,
              HasSubstr("wrote sheet.png (" + std::to_string(sheet.width) +
                        " x " + std::to_string(sheet.height) + ")\n"));
}

TEST_F(SheetTool, SheetVariedTwiceIsRowsByColumns) {
  const Image layer = devhost_test::FixtureLayer("dot");
  PutLayer("layer.png", layer);
  const Outcome run = Devhost(
      "sheet layer.png sheet.png --vary angle=0,90,200 --vary "
      "depth=2,9 --direction up");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out,
              HasSubstr("tile 1 (row 1, column 1): angle=0 depth=2\n"
                        "tile 2 (row 1, column 2): angle=0 depth=9\n"
                        "tile 3 (row 2, column 1): angle=90 depth=2\n"));
  EXPECT_THAT(run.out,
              HasSubstr("tile 6 (row 3, column 2): angle=200 depth=9\n"));
  Image sheet;
  ASSERT_TRUE(Decoded("sheet.png", &sheet));
  const Fixed angles[] = {0, 90 << 16, 200 << 16};
  const Fixed depths[] = {2 << 16, 9 << 16};
  for (size_t i = 0; i < 6; ++i) {
    const ParamValues values = With(kDefaults, [&](ParamValues* v) {
      v->angle = angles[i / 2];
      v->depth = depths[i % 2];
      v->direction = 1;
    });
    const Image expected = ExpectedTile(layer, values);
    EXPECT_TRUE(SameImage(TileOf(sheet, i, 2, expected.width, expected.height),
                          expected))
        << i;
  }
  const Bytes file = devhost_test::ReadFile(At("sheet.png"));
  EXPECT_THAT(std::string(file.begin(), file.end()),
              HasSubstr("varies angle=0,90,200 (rows) by depth=2,9 "
                        "(columns); "));
}

// The composite's own options vary too, as rows by columns; the tile of
// their defaults is marked, and the title says what the tiles share.
TEST_F(SheetTool, SheetVariesTheCompositesOptions) {
  const Image layer = devhost_test::FixtureLayer("dot");
  PutLayer("layer.png", layer);
  const Outcome run = Devhost(
      "sheet layer.png sheet.png --vary highlight-color=white,gold --vary "
      "shadow-mode=normal,multiply --direction up --highlight-opacity 60");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out,
              HasSubstr("tile 1 (row 1, column 1): highlight-color=white "
                        "shadow-mode=normal\n"
                        "tile 2 (row 1, column 2): highlight-color=white "
                        "shadow-mode=multiply (default)\n"
                        "tile 3 (row 2, column 1): highlight-color=gold "
                        "shadow-mode=normal\n"));
  Image sheet;
  ASSERT_TRUE(Decoded("sheet.png", &sheet));
  const ParamValues values =
      With(kDefaults, [](ParamValues* v) { v->direction = 1; });
  for (size_t i = 0; i < 4; ++i) {
    devhost::CompositeSettings composite;
    composite.highlightOpacity = 60;
    composite.highlightColor =
        i < 2 ? Pixel8{255, 255, 255, 255} : Pixel8{255, 255, 215, 0};
    composite.shadowMode = i % 2 == 0 ? devhost::BlendMode::kNormal
                                      : devhost::BlendMode::kMultiply;
    const Image expected = ExpectedTile(layer, values, composite);
    EXPECT_TRUE(SameImage(TileOf(sheet, i, 2, expected.width, expected.height),
                          expected))
        << i;
  }
  const Bytes file = devhost_test::ReadFile(At("sheet.png"));
  EXPECT_THAT(std::string(file.begin(), file.end()),
              HasSubstr("varies highlight-color=white,gold (rows) by "
                        "shadow-mode=normal,multiply (columns); "));
  // --settings-from the sheet takes what the tiles share, not what varies.
  const Outcome again =
      Devhost("composite layer.png again.png --settings-from sheet.png");
  ASSERT_EQ(again.status, 0) << again.err;
  const Outcome alone = Devhost(
      "composite layer.png alone.png --direction up "
      "--highlight-opacity 60");
  ASSERT_EQ(alone.status, 0) << alone.err;
  EXPECT_EQ(devhost_test::ReadFile(At("again.png")),
            devhost_test::ReadFile(At("alone.png")));
  const struct {
    const char* arguments;
    const char* why;
  } refused[] = {
      {"--vary background=white,black", "not an option to vary"},
      {"--vary highlight-opacity=10,20 --highlight-opacity 5",
       "--vary highlight-opacity and --highlight-opacity both given"},
      {"--vary shadow-mode=normal,darken", "--vary shadow-mode=normal,darken"},
  };
  for (const auto& c : refused) {
    const Outcome bad =
        Devhost(std::string("sheet layer.png bad.png ") + c.arguments);
    EXPECT_EQ(bad.status, 2) << c.arguments;
    EXPECT_THAT(bad.err, HasSubstr(c.why)) << c.arguments;
  }
}

TEST_F(SheetTool, SheetKeepsAPartlyFilledLastRow) {
  const Image layer = devhost_test::FixtureLayer("dot");
  PutLayer("layer.png", layer);
  const Outcome run =
      Devhost("sheet layer.png sheet.png --vary depth=1,3,5,7,9,11");
  ASSERT_EQ(run.status, 0) << run.err;
  Image sheet;
  ASSERT_TRUE(Decoded("sheet.png", &sheet));
  for (const size_t i : {size_t{3}, size_t{4}, size_t{5}}) {
    const ParamValues values = With(
        kDefaults, [&](ParamValues* v) { v->depth = Fixed(2 * i + 1) << 16; });
    const Image expected = ExpectedTile(layer, values);
    const int32_t band = devhost::CaptionBandHeight(expected.height);
    ASSERT_EQ(sheet.height,
              2 * (expected.height + band) + band + 4 * devhost::kTileGap);
    EXPECT_TRUE(SameImage(TileOf(sheet, i, 4, expected.width, expected.height),
                          expected))
        << i;
  }
  EXPECT_THAT(run.out, HasSubstr("tile 6 (row 2, column 2): depth=11\n"));
}

TEST_F(SheetTool, SheetChecksItsValuesAndSizeBeforeDecodingTheLayer) {
  // Each refusal comes from the header and the values alone: the layer's
  // data, which cannot be decoded, is never reached, and nothing is
  // rendered or written.
  Put("small.png", UndecodablePng(40, 30));
  Put("large.png", UndecodablePng(4000, 4000));
  Put("wide.png", UndecodablePng(7600, 10));
  const struct {
    const char* arguments;
    const char* why;
  } cases[] = {
      {"sheet small.png out.png --vary depth=5,21",
       "--vary depth=5,21: --depth 21: out of range"},
      {"sheet small.png out.png --vary blur=1,2 --vary direction=up,sideways",
       "--vary direction=up,sideways: --direction sideways: not a choice"},
      {"sheet large.png out.png --vary blur=1,2,3,4,5,6,7,8,9",
       "out.png: a sheet of 16120 x 12284 pixels (3 x 4 tiles of 4020 x "
       "4020), more than devhost writes"},
      {"composite wide.png out.png --side-by-side --blur 1",
       "out.png: a side-by-side row of 30456 x 46 pixels (1 x 4 tiles of "
       "7604 x 14), more than devhost writes"},
  };
  for (const auto& c : cases) {
    const Outcome run = Devhost(c.arguments);
    EXPECT_EQ(run.status, 2) << c.arguments;
    EXPECT_THAT(run.err, HasSubstr(c.why)) << c.arguments;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_FALSE(fs::exists(At("out.png"))) << c.arguments;
  }
  // What the header allows is decoded, and refused as it is.
  const Outcome decoded = Devhost("sheet small.png out.png --vary depth=5,9");
  EXPECT_EQ(decoded.status, 2);
  EXPECT_THAT(decoded.err, HasSubstr("small.png: "));
  EXPECT_THAT(decoded.err, Not(HasSubstr("--vary")));
}

}  // namespace
