#pragma once
// How the rate report sets its TextTable up, for the report itself and for anything that has to lay
// a table out exactly as the report does.
#include <span>
#include <string_view>

#include "table/table.h"

namespace report {

// Gives a fresh table, in this order, the titles (prepared at once under the creation defaults:
// trimmed and title-formatted), the ASCII glyphs with every switch left at its default, and cell
// settings that name only the body alignment, left, so that body cells are kept as they are given.
// The order matters: settings applied before the titles would change how the titles are prepared.
void SetUpReportTable(table::TextTable& grid, std::span<const std::string_view> titles);

}  // namespace report
