#pragma once
// Table drawing: writes a PreparedTable as a framed grid, one whole line per write.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "lineout/lineout.h"
#include "table/detail/prepared_table.h"
#include "table/style.h"

namespace table::detail {

enum class RuleKind { kTop, kHeader, kBetweenRows, kBottom };

// Writes every line of the table: top rule, header lines, header rule (only above body rows), body
// lines, bottom rule, as the style's switches allow. Failed writes are not examined.
void DrawTable(const PreparedTable& table, const TableStyle& style, lineout::LineOutput& output);

// One rule line across columns of the given widths, ending in "\n".
void DrawRuleLine(RuleKind kind, std::span<const std::size_t> widths, const TableStyle& style,
                  lineout::LineOutput& output);

// One text line: each text placed in its column, between the frame and column glyphs, ending in "\n".
void DrawTextLine(std::span<const std::string_view> texts, std::span<const std::size_t> widths, const SectionLook& look,
                  const TableStyle& style, lineout::LineOutput& output);

// Appends `text` placed in a cell exactly `width` terminal columns wide (nothing when width is 0):
// padding, alignment fill, then a final fit that cuts or pads the result to the width.
void PlaceCell(std::string& out, std::string_view text, std::size_t width, Alignment alignment,
               std::string_view leftPadding, std::string_view rightPadding);

}  // namespace table::detail
