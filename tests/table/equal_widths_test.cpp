// Whatever the cells hold, every line of a rendered table is equally wide in terminal columns.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/line_capture.h"
#include "table/table.h"
#include "textwidth/textwidth.h"

namespace table {
namespace {

// Pieces of cell text of different widths: ASCII, ideographs, emoji, combining marks, fullwidth
// forms, zero-width joiners, spaces, tabs, line feeds, an invalid byte and a complete escape sequence.
const std::vector<std::string> kPieces = {
    "a",  "USD", "712.34", " ",  "美",      "元",     "发布时间", "😀", "👍🏽",     "e\u0301", "\u0301",
    "Ａ", "：",  "\u200D", "\t", "\n",      "\u3000", "x\ny",     "_",  "Straße", "🇨🇳",     "é", "\xFF", "\x1b[1m",
};

// Joins 0 to 6 pieces chosen at random, so a cell may be empty.
std::string RandomCell(std::mt19937& random) {
  std::uniform_int_distribution<std::size_t> pieceCount(0, 6);
  std::uniform_int_distribution<std::size_t> piece(0, kPieces.size() - 1);
  std::string cell;
  for (std::size_t n = pieceCount(random); n > 0; --n) cell += kPieces[piece(random)];
  return cell;
}

// Rows have 0 to 6 cells, so the rows of one table differ in length from each other and from the
// header.
std::vector<std::string> RandomRow(std::mt19937& random) {
  std::uniform_int_distribution<std::size_t> cells(0, 6);
  std::vector<std::string> row;
  for (std::size_t n = cells(random); n > 0; --n) row.push_back(RandomCell(random));
  return row;
}

TEST(EqualWidths, RandomMixedTextKeepsTheFrameAligned) {
  // A fixed seed makes every run draw the same tables, so the round number in a failure message
  // points to a table that can be drawn again.
  std::mt19937 random(20240102);
  const std::vector<Alignment> alignments = {Alignment::kLeft, Alignment::kCenter, Alignment::kRight};
  const std::vector<Padding> paddings = {Padding{}, Padding{.left = " ", .right = " "},
                                         Padding{.explicitlySet = true}, Padding{.left = "中", .right = "·"}};
  for (int round = 0; round < 300; ++round) {
    lineout::testing::LineCapture out;
    TextTable grid(out);
    std::vector<std::string> titles;
    while (titles.empty()) titles = RandomRow(random);
    grid.SetHeader(titles);
    grid.ApplyStyle(TableStyle{.glyphs = GlyphSet::Ascii()});
    TableSettings settings;
    settings.body.alignment = alignments[random() % alignments.size()];
    settings.header.alignment = alignments[random() % alignments.size()];
    settings.body.padding = paddings[random() % paddings.size()];
    settings.switches.trimSpaces = random() % 2 ? Switch::kOn : Switch::kUnset;
    settings.switches.trimTabs = random() % 2 ? Switch::kOn : Switch::kUnset;
    settings.body.titleFormatting = random() % 4 == 0 ? Switch::kOn : Switch::kUnset;
    grid.ApplySettings(settings);
    for (int rows = static_cast<int>(random() % 8); rows > 0; --rows) grid.AppendRow(RandomRow(random));
    grid.Render();

    // At least the top rule, the title line and the bottom rule.
    ASSERT_GE(out.lines.size(), 3u);
    // Measures a line without its final line feed; the loop below checks that each line ends in
    // one.
    const auto columns = [](const std::string& line) {
      return textwidth::TextColumns(std::string_view(line).substr(0, line.size() - 1));
    };
    // The first line sets the width that every other line must match.
    const std::size_t width = columns(out.lines.front());
    for (const std::string& line : out.lines) {
      ASSERT_EQ(line.back(), '\n');
      EXPECT_EQ(columns(line), width) << "round " << round << ":\n" << out.Joined();
    }
  }
}

}  // namespace
}  // namespace table
