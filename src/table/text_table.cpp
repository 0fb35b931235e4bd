/*
 * Builds a text table: header titles and rows are collected in a private State, and Render lays
 * them out, then writes the header, each row and the end through a TableWriter to the line output.
 * Settings and style are stored as given and read only later, except the header, which SetHeader
 * prepares at once with the switches current at that moment, so ApplySettings should come before
 * SetHeader.
 */
#include <vector>

#include "table/detail/defaults.h"
#include "table/detail/draw.h"
#include "table/detail/layout.h"
#include "table/detail/row_grid.h"
#include "table/detail/row_store.h"
#include "table/table.h"

namespace table {

struct TextTable::State {
  explicit State(lineout::LineOutput& out) : output(out) {}

  lineout::LineOutput& output;
  TableSettings settings = detail::CreationSettings();
  TableStyle style = detail::LayOverDefaultStyle(TableStyle{});
  detail::PreparedTitles header;
  detail::RowStore rows;
};

namespace {

// The views refer to the caller's strings; this lets the std::string overloads forward to the view
// overloads.
std::vector<std::string_view> Views(std::span<const std::string> texts) {
  return std::vector<std::string_view>(texts.begin(), texts.end());
}

}  // namespace

TextTable::TextTable(lineout::LineOutput& output) : state_(std::make_unique<State>(output)) {}

TextTable::~TextTable() = default;

void TextTable::SetHeader(std::span<const std::string> titles) { SetHeader(Views(titles)); }

void TextTable::SetHeader(std::span<const std::string_view> titles) {
  SectionSettings& header = state_->settings.header;
  // An unset title formatting is turned on for the header, while an explicit choice in the
  // settings is kept.
  if (header.titleFormatting == Switch::kUnset) header.titleFormatting = Switch::kOn;
  state_->header = detail::PrepareHeader(titles, state_->settings.switches, header);
}

void TextTable::ApplyStyle(const TableStyle& partial) { state_->style = detail::LayOverDefaultStyle(partial); }

void TextTable::ApplySettings(const TableSettings& record) {
  // Each call starts again from the creation settings, so fields set by an earlier call do not
  // carry over.
  state_->settings = detail::LayOverCreationSettings(record);
}

void TextTable::AppendRow(std::span<const std::string> cells) { AppendRow(Views(cells)); }

void TextTable::AppendRow(std::span<const std::string_view> cells) { state_->rows.Append(cells); }

void TextTable::Render() {
  const TableSettings& settings = state_->settings;
  detail::RowGrid header;
  header.Split(state_->header);
  const detail::PreparedTable prepared = detail::LayOut(header, state_->rows, settings);

  detail::TableWriter write(prepared, state_->style, state_->output);
  write.Header(header, state_->rows.RowCount());
  // Each row is prepared again here, as layout prepared it: keeping every row's lines from layout
  // would cost a view per line, more than the report guard's 128 MiB allows for the costliest reply.
  detail::RowGrid row;
  std::vector<std::string_view> cells;
  for (detail::RowStore::Reader reader(state_->rows); reader.Next(cells);) {
    row.Prepare(cells, settings.switches, settings.body);
    write.Row(row, settings.switches);
  }
  write.End();
}

}  // namespace table
