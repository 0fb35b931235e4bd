#include <vector>

#include "table/detail/defaults.h"
#include "table/detail/draw.h"
#include "table/detail/layout.h"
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

std::vector<std::string_view> Views(std::span<const std::string> texts) {
  return std::vector<std::string_view>(texts.begin(), texts.end());
}

}  // namespace

TextTable::TextTable(lineout::LineOutput& output) : state_(std::make_unique<State>(output)) {}

TextTable::~TextTable() = default;

void TextTable::SetHeader(std::span<const std::string> titles) { SetHeader(Views(titles)); }

void TextTable::SetHeader(std::span<const std::string_view> titles) {
  SectionSettings& header = state_->settings.header;
  if (header.titleFormatting == Switch::kUnset) header.titleFormatting = Switch::kOn;
  state_->header = detail::PrepareHeader(titles, state_->settings.switches, header);
}

void TextTable::ApplyStyle(const TableStyle& partial) { state_->style = detail::LayOverDefaultStyle(partial); }

void TextTable::ApplySettings(const TableSettings& record) {
  state_->settings = detail::LayOverCreationSettings(record);
}

void TextTable::AppendRow(std::span<const std::string> cells) { AppendRow(Views(cells)); }

void TextTable::AppendRow(std::span<const std::string_view> cells) { state_->rows.Append(cells); }

void TextTable::Render() {
  detail::TableLayout layout(state_->header, state_->rows, state_->settings);
  const detail::PreparedTable prepared = layout.Prepare();
  detail::DrawTable(prepared, state_->style, state_->output);
}

}  // namespace table
