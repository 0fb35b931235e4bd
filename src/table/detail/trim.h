#pragma once
// Trimming of cell texts by the table's trim switches.
#include <string_view>

#include "table/settings.h"

namespace table::detail {

// Both trims on: strips White_Space at both ends. Trim spaces alone: strips White_Space other than
// tabs, stopping at a tab. Trim tabs alone: strips tabs only. Neither: the text as it is.
std::string_view TrimCell(std::string_view text, const TableSwitches& switches);

}  // namespace table::detail
