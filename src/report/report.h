#pragma once
// report: the rate table and its three notes, written after a successful fetch.
#include <vector>

#include "lineout/lineout.h"
#include "reply/records.h"

namespace report {

// Writes the rates as a framed table, one row per record in reply order, then the notes.
void PrintTable(const std::vector<reply::GetLatestData>& records, lineout::LineOutput& out);

}  // namespace report
