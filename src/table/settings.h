#pragma once
// table settings: the switches and per-section settings that decide how cells are laid out.
#include <optional>
#include <string>

namespace table {

// A three-valued setting. Wherever a switch is tested only kOn counts as on.
enum class Switch { kUnset, kOn, kOff };

enum class Alignment { kLeft, kCenter, kRight };

// The four padding texts of a section. A record "gives padding" when any text is non-empty or
// explicitlySet is true; only then are the four taken over together.
struct Padding {
  std::string left{};
  std::string right{};
  std::string top{};
  std::string bottom{};
  bool explicitlySet = false;
};

// Settings of one section (header, body or footer).
struct SectionSettings {
  std::optional<Alignment> alignment;  // unset: the section's default stays
  Switch titleFormatting = Switch::kUnset;
  Padding padding;
};

// Table-wide switches that concern layout.
struct TableSwitches {
  Switch trimSpaces = Switch::kUnset;      // strip White_Space other than tabs at both ends
  Switch trimTabs = Switch::kUnset;        // strip tabs at both ends
  Switch skipBlankLines = Switch::kUnset;  // leave out blank body lines after a row's first
  Switch hideEmptyColumns = Switch::kUnset;
};

// A settings record as given to TextTable::ApplySettings; every field may be left unset.
struct TableSettings {
  TableSwitches switches;
  SectionSettings header;
  SectionSettings body;
  SectionSettings footer;
};

}  // namespace table
