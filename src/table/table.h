#pragma once
// table: TextTable, a text table measured in terminal columns and written as a framed grid.
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "lineout/lineout.h"
#include "table/settings.h"
#include "table/style.h"

namespace table {

// Collects a header and rows of cell texts and writes them once as a framed grid, one line per
// LineOutput::WriteLine. Settings and style must be given in the order in which they should take
// effect: the header is prepared when it is set, the body rows only when the table is rendered.
class TextTable {
 public:
  // The table starts with the creation defaults, no header and no rows.
  explicit TextTable(lineout::LineOutput& output);
  ~TextTable();
  TextTable(const TextTable&) = delete;
  TextTable& operator=(const TextTable&) = delete;

  // Turns the header's title formatting on when it is unset, then prepares the titles at once
  // under the settings in force now. Later settings do not change the prepared titles.
  void SetHeader(std::span<const std::string> titles);
  void SetHeader(std::span<const std::string_view> titles);

  // The style becomes the defaults overlaid by `partial`, never the previous style.
  void ApplyStyle(const TableStyle& partial);

  // The settings become the creation defaults overlaid by `record`, never the previous settings.
  void ApplySettings(const TableSettings& record);

  // Stores the cell texts unchanged; rows may have any number of cells.
  void AppendRow(std::span<const std::string> cells);
  void AppendRow(std::span<const std::string_view> cells);

  // Lays out the body rows and writes the whole table. Nothing here fails: a line whose write
  // fails is lost and the following lines are still written.
  void Render();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace table
