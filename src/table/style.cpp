/*
 * Builds the two fixed glyph sets, given in GlyphSet's field order.
 */
#include "table/style.h"

namespace table {

GlyphSet GlyphSet::Ascii() { return GlyphSet{"-", "|", "+", "+", "+", "+", "+", "+", "+", "+", "+"}; }

GlyphSet GlyphSet::BoxDrawing() { return GlyphSet{"─", "│", "┌", "┬", "┐", "├", "┼", "┤", "└", "┴", "┘"}; }

}  // namespace table
