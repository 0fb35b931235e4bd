#pragma once
// report: the rate table and its three notes, written after a successful fetch.
#include <vector>

#include "reply/records.h"
#include "table/line_output.h"

namespace report {

// Writes the rates as a framed table, one row per record in reply order, then the notes.
void PrintTable(const std::vector<reply::GetLatestData>& records, table::LineOutput& out);

}  // namespace report
