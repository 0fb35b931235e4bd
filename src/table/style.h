#pragma once
// table style: the glyphs a table is drawn with and which frame and rule lines are drawn.
#include <optional>
#include <string>

#include "table/settings.h"

namespace table {

// The eleven glyphs of a table frame, each a UTF-8 text.
struct GlyphSet {
  std::string horizontal;  // repeated along rule lines
  std::string vertical;    // frame ends and column separators of text lines
  std::string topLeft, topJunction, topRight;
  std::string leftTee, cross, rightTee;
  std::string bottomLeft, bottomJunction, bottomRight;

  // "-" for runs, "|" for strokes and "+" at every corner and junction; the set used when a style
  // gives none.
  static GlyphSet Ascii();
  // Light box-drawing lines. They take two columns each where ambiguous-width characters are wide
  // and box drawing is not narrow, so only styles that know the modes should pick them.
  static GlyphSet BoxDrawing();
};

// A drawing style. As given to TextTable::ApplyStyle it is partial: an absent glyph set and unset
// switches take the defaults (ASCII glyphs; every switch on except rowRules).
struct TableStyle {
  std::optional<GlyphSet> glyphs;
  Switch frameLeft = Switch::kUnset;
  Switch frameRight = Switch::kUnset;
  Switch frameTop = Switch::kUnset;
  Switch topRule = Switch::kUnset;
  Switch headerRule = Switch::kUnset;
  Switch rowRules = Switch::kUnset;
  Switch columnRules = Switch::kUnset;
  Switch frameBottom = Switch::kUnset;
  Switch bottomRule = Switch::kUnset;
};

}  // namespace table
