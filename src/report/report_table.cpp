/*
 * Configures the report table by three calls on the grid; the settings change a
 * default-constructed object only in body alignment.
 */
#include "report/report_table.h"

namespace report {

void SetUpReportTable(table::TextTable& grid, std::span<const std::string_view> titles) {
  grid.SetHeader(titles);
  grid.ApplyStyle(table::TableStyle{.glyphs = table::GlyphSet::Ascii()});
  table::TableSettings settings;
  settings.body.alignment = table::Alignment::kLeft;
  grid.ApplySettings(settings);
}

}  // namespace report
