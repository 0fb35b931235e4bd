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

// Writes every line of the table: top rule, header lines, header rule (only above body rows), body
// lines, bottom rule, as the style's switches allow. Failed writes are not examined.
void DrawTable(const PreparedTable& table, const TableStyle& style, lineout::LineOutput& output);

// Appends `text` placed in a cell exactly `width` terminal columns wide (nothing when width is 0):
// padding, alignment fill, then a final fit that cuts or pads the result to the width.
void PlaceCell(std::string& out, std::string_view text, std::size_t width, const SectionLook& look);

}  // namespace table::detail
