#include "table/detail/title_format.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "table/detail/letter_case.h"
#include "text/utf8.h"
#include "text/white_space.h"

namespace table::detail {

namespace {

using Run = std::u32string;
using text::IsWhiteSpace;

std::u32string Decode(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const text::Decoded decoded = text::DecodeAt(text, pos);
    out += decoded.codePoint;
    pos += decoded.length;
  }
  return out;
}

// Longest runs of characters of one letter class.
std::vector<Run> CutIntoRuns(const std::u32string& chars) {
  std::vector<Run> runs;
  for (std::size_t i = 0; i < chars.size();) {
    const LetterClass kind = ClassOf(chars[i]);
    std::size_t end = i + 1;
    while (end < chars.size() && ClassOf(chars[end]) == kind) ++end;
    runs.emplace_back(chars, i, end - i);
    i = end;
  }
  return runs;
}

bool StartsWith(const Run& run, LetterClass kind) { return !run.empty() && ClassOf(run.front()) == kind; }

// An upper-case run followed by a lower-case one hands its last letter over, so that "PDFLoader"
// splits as "PDF" "Loader" and not "PDFL" "oader".
void HandOverCapitals(std::vector<Run>& runs) {
  for (std::size_t i = 0; i + 1 < runs.size(); ++i) {
    if (StartsWith(runs[i], LetterClass::kUpper) && StartsWith(runs[i + 1], LetterClass::kLower)) {
      runs[i + 1].insert(runs[i + 1].begin(), runs[i].back());
      runs[i].pop_back();
    }
  }
}

bool IsDroppable(const Run& run) {
  if (run == U"_") return true;
  return std::all_of(run.begin(), run.end(), [](char32_t c) { return IsWhiteSpace(c); });
}

bool KeepsFullStopBeside(const char32_t* neighbour) {
  return neighbour == nullptr || *neighbour == U' ' || (*neighbour >= U'0' && *neighbour <= U'9');
}

// Underscores become spaces; a full stop survives only between digits, spaces or the text's ends.
// The left neighbour is seen as already changed, the right one as it was.
std::u32string ReplaceSeparators(const std::u32string& joined) {
  std::u32string out;
  out.reserve(joined.size());
  for (std::size_t i = 0; i < joined.size(); ++i) {
    char32_t c = joined[i];
    if (c == U'_') {
      c = U' ';
    } else if (c == U'.') {
      const char32_t* left = out.empty() ? nullptr : &out.back();
      const char32_t* right = i + 1 < joined.size() ? &joined[i + 1] : nullptr;
      if (!KeepsFullStopBeside(left) || !KeepsFullStopBeside(right)) c = U' ';
    }
    out += c;
  }
  return out;
}

std::u32string StripWhiteSpace(const std::u32string& text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && IsWhiteSpace(text[begin])) ++begin;
  while (end > begin && IsWhiteSpace(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

}  // namespace

std::string FormatTitle(std::string_view text) {
  std::vector<Run> runs;
  if (text::IsValidUtf8(text)) {
    runs = CutIntoRuns(Decode(text));
    HandOverCapitals(runs);
    std::erase_if(runs, [](const Run& run) { return run.empty() || IsDroppable(run); });
  } else {
    runs.push_back(Decode(text));
  }

  std::u32string joined;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    if (i > 0) joined += U' ';
    joined += runs[i];
  }

  std::u32string result = StripWhiteSpace(ReplaceSeparators(joined));
  if (result.empty() && !joined.empty()) result.push_back(U' ');

  std::string out;
  out.reserve(text.size() + runs.size());
  for (const char32_t c : result) text::AppendUtf8(out, SimpleUpper(c));
  return out;
}

}  // namespace table::detail
