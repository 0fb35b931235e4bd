#pragma once
// The creation defaults of settings and style, and how a partial record is laid over them.
#include "table/settings.h"
#include "table/style.h"

namespace table::detail {

// Trims and skip blank lines on, hiding off; header centred with title formatting on, body left,
// footer right; " " as left and right padding everywhere.
TableSettings CreationSettings();

// The creation defaults overlaid by `record`: the trims, hide empty columns and every section's
// title formatting are taken whatever their value; skip blank lines never; an alignment only when
// named; the four padding texts together, only when the record gives padding.
TableSettings LayOverCreationSettings(const TableSettings& record);

// The default style overlaid by `partial`: a given glyph set replaces the default one, and every
// switch left unset takes its default, so the result has no unset switch.
TableStyle LayOverDefaultStyle(const TableStyle& partial);

}  // namespace table::detail
