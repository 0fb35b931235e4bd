/*
 * Builds the table's creation defaults and merges partial settings and styles onto them. Each
 * section starts from DefaultSection with one space as left and right padding. LayOver copies a
 * record's section fields selectively; the top-level functions apply this to each section and fall
 * back switch by switch. Both merge functions return fresh values and leave their inputs
 * unchanged.
 */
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

// A record with explicitlySet and all four texts empty still counts as giving padding, so it
// replaces the default single spaces with none.
bool GivesPadding(const Padding& padding) {
  return padding.explicitlySet || !padding.left.empty() || !padding.right.empty() || !padding.top.empty() ||
         !padding.bottom.empty();
}

SectionSettings LayOver(SectionSettings section, const SectionSettings& record) {
  // Copied whatever its value, so an unset switch in the record replaces the header's default kOn.
  section.titleFormatting = record.titleFormatting;
  if (record.alignment) section.alignment = record.alignment;
  if (GivesPadding(record.padding)) section.padding = record.padding;
  return section;
}

Switch Or(Switch given, Switch fallback) { return given == Switch::kUnset ? fallback : given; }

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
  // skipBlankLines is not copied, so it stays on whatever the record says.
  settings.switches.trimSpaces = record.switches.trimSpaces;
  settings.switches.trimTabs = record.switches.trimTabs;
  settings.switches.hideEmptyColumns = record.switches.hideEmptyColumns;
  settings.header = LayOver(settings.header, record.header);
  settings.body = LayOver(settings.body, record.body);
  settings.footer = LayOver(settings.footer, record.footer);
  return settings;
}

TableStyle LayOverDefaultStyle(const TableStyle& partial) {
  TableStyle style;
  // ASCII glyphs are one column wide in every width mode; box drawing is two wherever ambiguous
  // characters are wide and box drawing is not kept narrow, which would widen every rule line.
  style.glyphs = partial.glyphs ? *partial.glyphs : GlyphSet::Ascii();
  style.frameLeft = Or(partial.frameLeft, Switch::kOn);
  style.frameRight = Or(partial.frameRight, Switch::kOn);
  style.frameTop = Or(partial.frameTop, Switch::kOn);
  style.topRule = Or(partial.topRule, Switch::kOn);
  style.headerRule = Or(partial.headerRule, Switch::kOn);
  style.rowRules = Or(partial.rowRules, Switch::kOff);
  style.columnRules = Or(partial.columnRules, Switch::kOn);
  style.frameBottom = Or(partial.frameBottom, Switch::kOn);
  style.bottomRule = Or(partial.bottomRule, Switch::kOn);
  return style;
}

}  // namespace table::detail
