#pragma once
// Cell layout: the column count, the columns shown and their widths, found over every kept line.
#include "table/detail/prepared_table.h"
#include "table/detail/row_grid.h"
#include "table/detail/row_store.h"
#include "table/settings.h"

namespace table::detail {

// Prepares each stored row under the body settings and measures every kept line of it and of the
// header (prepared when it was set) once.
PreparedTable LayOut(const RowGrid& header, const RowStore& rows, const TableSettings& settings);

}  // namespace table::detail
