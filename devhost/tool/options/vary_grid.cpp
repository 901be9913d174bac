/*
 * Turns the --vary texts into one or two axes of values and expands those axes into the tiles of a
 * sheet. ParseVaryAxes comes first: VaryTiles and VaryText read axes[0] without a check and rely
 * on its one or two axes, each with at least one value. Values stay text throughout, so whether a
 * value suits its option is not decided here.
 */
#include "devhost/tool/options/vary_grid.h"

#include <algorithm>

namespace devhost {
namespace {

std::string Joined(const std::vector<std::string>& values) {
  std::string text;
  for (size_t i = 0; i < values.size(); ++i) {
    if (i != 0) {
      text += ',';
    }
    text += values[i];
  }
  return text;
}

// The composite's options that vary: all but the background, for which
// the sheet's frame is drawn.
const CompositeOption* VariedCompositeOption(const std::string& name) {
  for (size_t i = 0; i < kCompositeOptionCount; ++i) {
    // The cast to std::string makes the second test compare characters; two bare char pointers
    // would compare addresses.
    if (name == kCompositeOptions[i].name &&
        std::string(kCompositeOptions[i].name) != "background") {
      return &kCompositeOptions[i];
    }
  }
  return nullptr;
}

bool ParseOneAxis(const std::string& text, VaryAxis* axis, std::string* why) {
  const size_t equals = text.find('=');
  // Without an '=' the position is npos and substr takes the whole text, so a lone "angle" still
  // yields its name.
  const std::string name = text.substr(0, equals);
  // kEffectOptionCount doubles as "no effect option found", and it stays in the axis when the name
  // is a composite option. Code that uses an axis therefore tests `composite` before it indexes by
  // `option`.
  size_t index = kEffectOptionCount;
  for (size_t i = 0; i < kEffectOptionCount; ++i) {
    if (name == kEffectOptions[i].name && i != kOptionColor &&
        i != kOptionShow) {
      index = i;
    }
  }
  const CompositeOption* composite = VariedCompositeOption(name);
  if (index == kEffectOptionCount && composite == nullptr) {
    *why = "--vary " + text +
           ": not an option to vary; give angle, depth, blur, direction, "
           "style, or the composite's colours, modes and opacities "
           "(highlight-color, shadow-mode, ...), as blur=2,5,10";
    return false;
  }
  axis->option = index;
  axis->composite = composite;
  axis->values.clear();
  if (equals == std::string::npos) {
    if (index != kOptionAngle) {
      *why = "--vary " + text + ": give the values, as " + name +
             "=V1,V2,...; only angle has a list of its own";
      return false;
    }
    // Yields 0, 45, ... 315; 360 is left out because it is the same direction as 0.
    for (int angle = 0; angle < 360; angle += 45) {
      axis->values.push_back(std::to_string(angle));
    }
    return true;
  }
  const std::string list = text.substr(equals + 1);
  size_t start = 0;
  for (;;) {
    const size_t comma = list.find(',', start);
    // For the last value `comma` is npos, and substr cuts the oversized count at the end of the
    // list. "2,5,10" is read from 0, 2 and 4; "2," gives "2" and then an empty value, which the
    // check after the loop refuses.
    axis->values.push_back(list.substr(start, comma - start));
    if (comma == std::string::npos) {
      break;
    }
    start = comma + 1;
  }
  if (std::any_of(axis->values.begin(), axis->values.end(),
                  [](const std::string& v) { return v.empty(); })) {
    *why = "--vary " + text +
           ": an empty value; give NAME=V1,V2,... without spaces";
    return false;
  }
  return true;
}

}  // namespace

std::string VaryAxis::Name() const {
  return composite != nullptr ? composite->name : kEffectOptions[option].name;
}

bool ParseVaryAxes(const std::vector<std::string>& texts,
                   const EffectOptionText& given, std::vector<VaryAxis>* axes,
                   std::string* why) {
  // The empty composite text means that no composite axis can clash with an option given on its
  // own.
  return ParseVaryAxes(texts, given, CompositeOptionText{}, axes, why);
}

bool ParseVaryAxes(const std::vector<std::string>& texts,
                   const EffectOptionText& given,
                   const CompositeOptionText& givenComposite,
                   std::vector<VaryAxis>* axes, std::string* why) {
  if (texts.empty() || texts.size() > 2) {
    *why = "--vary: give it once (a row of tiles) or twice (rows by columns)";
    return false;
  }
  // Filled locally and moved out at the end, so a refusal leaves the caller's *axes as it was.
  std::vector<VaryAxis> result(texts.size());
  size_t tiles = 1;
  for (size_t i = 0; i < texts.size(); ++i) {
    if (!ParseOneAxis(texts[i], &result[i], why)) {
      return false;
    }
    const std::string name = result[i].Name();
    if (i == 1 && result[1].Name() == result[0].Name()) {
      *why = "--vary " + texts[i] + ": " + name +
             " is varied twice; vary two different options";
      return false;
    }
    // `text` is a pointer to member: it selects the field of CompositeOptionText that belongs to
    // this option.
    const bool alsoGiven =
        result[i].composite != nullptr
            ? (givenComposite.*(result[i].composite->text)).has_value()
            : given.values[result[i].option].has_value();
    if (alsoGiven) {
      *why = "--vary " + name + " and --" + name +
             " both given; give the values in --vary only";
      return false;
    }
    // A running product: 8 values by 8 make 64 and pass, 8 by 9 make 72 and are refused at the
    // second axis.
    tiles *= result[i].values.size();
    if (result[i].values.size() > kMostSheetTiles || tiles > kMostSheetTiles) {
      *why = "--vary " + texts[i] + ": more than " +
             std::to_string(kMostSheetTiles) + " tiles" +
             (i == 1 ? " in all (rows times columns)" : "");
      return false;
    }
  }
  *axes = std::move(result);
  return true;
}

std::vector<VaryTile> VaryTiles(const std::vector<VaryAxis>& axes,
                                const EffectOptionText& given, size_t rowLength,
                                size_t* columns) {
  return VaryTiles(axes, given, CompositeOptionText{}, rowLength, columns);
}

std::vector<VaryTile> VaryTiles(const std::vector<VaryAxis>& axes,
                                const EffectOptionText& given,
                                const CompositeOptionText& givenComposite,
                                size_t rowLength, size_t* columns) {
  std::vector<VaryTile> tiles;
  const bool grid = axes.size() == 2;
  const size_t across = grid ? axes[1].values.size() : 0;
  const size_t count =
      grid ? axes[0].values.size() * across : axes[0].values.size();
  *columns = grid ? across : std::min(count, rowLength);
  for (size_t i = 0; i < count; ++i) {
    VaryTile tile;
    // Row-major order. Ten values with a rowLength of 4 give 4 columns, and tile 9 lands in row 2,
    // column 1. *columns is the divisor, so with one axis rowLength must be at least 1.
    tile.row = i / *columns;
    tile.column = i % *columns;
    // Each tile starts from the options given, and only the varied ones are then overwritten.
    tile.text = given;
    tile.composite = givenComposite;
    // With one axis the tiles simply follow its values; with two, the
    // row picks the first axis's value and the column the second's.
    const size_t picks[2] = {grid ? tile.row : i, tile.column};
    for (size_t a = 0; a < axes.size(); ++a) {
      const std::string& value = axes[a].values[picks[a]];
      if (axes[a].composite != nullptr) {
        tile.composite.*(axes[a].composite->text) = value;
      } else {
        tile.text.values[axes[a].option] = value;
      }
      if (a != 0) {
        tile.caption += ' ';
      }
      tile.caption += axes[a].Name();
      tile.caption += '=';
      tile.caption += value;
    }
    tiles.push_back(std::move(tile));
  }
  return tiles;
}

std::string VaryText(const std::vector<VaryAxis>& axes) {
  const auto axis = [](const VaryAxis& a) {
    return a.Name() + "=" + Joined(a.values);
  };
  if (axes.size() == 1) {
    return axis(axes[0]);
  }
  // The order matches VaryTiles: the first axis runs down, the second across.
  return axis(axes[0]) + " (rows) by " + axis(axes[1]) + " (columns)";
}

}  // namespace devhost
