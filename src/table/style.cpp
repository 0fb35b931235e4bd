#include "table/style.h"

#include "table/detail/defaults.h"

namespace table {

GlyphSet GlyphSet::Ascii() { return GlyphSet{"-", "|", "+", "+", "+", "+", "+", "+", "+", "+", "+"}; }

GlyphSet GlyphSet::BoxDrawing() { return GlyphSet{"─", "│", "┌", "┬", "┐", "├", "┼", "┤", "└", "┴", "┘"}; }

namespace detail {

namespace {

Switch Or(Switch given, Switch fallback) { return given == Switch::kUnset ? fallback : given; }

}  // namespace

TableStyle LayOverDefaultStyle(const TableStyle& partial) {
  TableStyle style;
  // ASCII glyphs are one column wide in every width mode; box drawing is two wherever ambiguous
  // characters are wide and box drawing is not kept narrow, which would widen every rule line.
  style.glyphs = partial.glyphs ? *partial.glyphs : GlyphSet::Ascii();
  style.frameLeft = Or(partial.frameLeft, Switch::kOn);
  style.frameRight = Or(partial.frameRight, Switch::kOn);
  style.frameTop = Or(partial.frameTop, Switch::kOn);
  style.topRule = Or(partial.topRule, Switch::kOn);
  style.headerRule = Or(partial.headerRule, Switch::kOn);
  style.rowRules = Or(partial.rowRules, Switch::kOff);
  style.columnRules = Or(partial.columnRules, Switch::kOn);
  style.frameBottom = Or(partial.frameBottom, Switch::kOn);
  style.bottomRule = Or(partial.bottomRule, Switch::kOn);
  return style;
}

}  // namespace detail

}  // namespace table
