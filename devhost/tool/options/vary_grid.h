// A sheet's --vary options: one option's values across a row of tiles, or
// two options' values as rows by columns (angle by blur). Text to values
// only: no I/O.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "devhost/tool/options/composite_options.h"
#include "devhost/tool/options/effect_options.h"

namespace devhost {

// One option that varies, and its values as typed: an option of the
// effect's, or (option kEffectOptionCount) one of the composite's.
struct VaryAxis {
  size_t option = kEffectOptionCount;          // an EffectOptionIndex
  const CompositeOption* composite = nullptr;  // of kCompositeOptions
  std::vector<std::string> values;
  // The option's name, as --NAME takes it.
  std::string Name() const;
};

// The most tiles a sheet holds.
constexpr size_t kMostSheetTiles = 64;

// Each text is NAME=V1,V2,... (or "angle" alone, eight angles 45 degrees
// apart) for an option of the effect other than the colour and the side,
// or of the composite's other than the background (the sheet's frame is
// drawn for one background); a second text names another option, whose
// values make the columns (the first one's the rows). Refused: an unknown
// name, an empty value, a name given twice, an option also given on its
// own in `given` or `givenComposite`, more than two texts, and more than
// kMostSheetTiles tiles in all. False with *why, one line naming the
// --vary.
bool ParseVaryAxes(const std::vector<std::string>& texts,
                   const EffectOptionText& given,
                   const CompositeOptionText& givenComposite,
                   std::vector<VaryAxis>* axes, std::string* why);
// The same with no composite option given.
bool ParseVaryAxes(const std::vector<std::string>& texts,
                   const EffectOptionText& given, std::vector<VaryAxis>* axes,
                   std::string* why);

// One tile of the grid: the value of each axis (row first), by index.
struct VaryTile {
  size_t row = 0;
  size_t column = 0;
  // The option text of this tile: `given` with each axis's value put in,
  // and the composite's.
  EffectOptionText text;
  CompositeOptionText composite;
  // "angle=45 blur=2": each axis's name and value, as typed.
  std::string caption;
};

// Every tile, row by row: with one axis, the values in rows of at most
// `rowLength`; with two, the first axis down and the second across.
// *columns is the grid's.
std::vector<VaryTile> VaryTiles(const std::vector<VaryAxis>& axes,
                                const EffectOptionText& given,
                                const CompositeOptionText& givenComposite,
                                size_t rowLength, size_t* columns);
std::vector<VaryTile> VaryTiles(const std::vector<VaryAxis>& axes,
                                const EffectOptionText& given, size_t rowLength,
                                size_t* columns);

// What varies, for a sheet's "Settings" text: "angle=0,45,90 (rows) by
// blur=2,5 (columns)", or "blur=2,5,10" for one axis.
std::string VaryText(const std::vector<VaryAxis>& axes);

}  // namespace devhost
