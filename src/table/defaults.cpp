#include "table/detail/defaults.h"

namespace table::detail {

namespace {

SectionSettings DefaultSection(Alignment alignment, Switch titleFormatting) {
  SectionSettings section;
  section.alignment = alignment;
  section.titleFormatting = titleFormatting;
  section.padding.left.push_back(' ');
  section.padding.right.push_back(' ');
  return section;
}

bool GivesPadding(const Padding& padding) {
  return padding.explicitlySet || !padding.left.empty() || !padding.right.empty() || !padding.top.empty() ||
         !padding.bottom.empty();
}

SectionSettings LayOver(SectionSettings section, const SectionSettings& record) {
  section.titleFormatting = record.titleFormatting;
  if (record.alignment) section.alignment = record.alignment;
  if (GivesPadding(record.padding)) section.padding = record.padding;
  return section;
}

}  // namespace

TableSettings CreationSettings() {
  TableSettings settings;
  settings.switches.trimSpaces = Switch::kOn;
  settings.switches.trimTabs = Switch::kOn;
  settings.switches.skipBlankLines = Switch::kOn;
  settings.switches.hideEmptyColumns = Switch::kOff;
  settings.header = DefaultSection(Alignment::kCenter, Switch::kOn);
  settings.body = DefaultSection(Alignment::kLeft, Switch::kOff);
  settings.footer = DefaultSection(Alignment::kRight, Switch::kOff);
  return settings;
}

TableSettings LayOverCreationSettings(const TableSettings& record) {
  TableSettings settings = CreationSettings();
  settings.switches.trimSpaces = record.switches.trimSpaces;
  settings.switches.trimTabs = record.switches.trimTabs;
  settings.switches.hideEmptyColumns = record.switches.hideEmptyColumns;
  settings.header = LayOver(settings.header, record.header);
  settings.body = LayOver(settings.body, record.body);
  settings.footer = LayOver(settings.footer, record.footer);
  return settings;
}

}  // namespace table::detail
