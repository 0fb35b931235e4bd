#pragma once
// report: the rate table and its three notes, written after a successful fetch.
#include <vector>

#include "rates/records.h"
#include "lineout/lineout.h"

namespace report {

// Writes the rates as a framed table, one row per record in reply order, then the notes.
void PrintTable(const std::vector<rates::GetLatestData>& records, lineout::LineOutput& out);

}  // namespace report
