/*
 * Parses JSON text with a recursive-descent Parser that walks one string by a single position and
 * builds a JsonValue tree, then uses that tree to spread range records over a table of all code
 * points. ReadJsonFile reads a file whole and hands its text to Parser::Document.
 * ReadRangeProperty finds the named array in that tree and fills one value per code point. A
 * syntax or shape error gives nullopt, never a partial result.
 */
#include "support/ucd_json.h"

#include <fstream>
#include <sstream>

namespace testsupport {
namespace {

class Parser {
 public:
  explicit Parser(std::string text) : text_(std::move(text)) {}

  // Succeeds only when one value spans the whole text, allowing trailing whitespace; anything
  // after it, such as a second value, fails the document.
  std::optional<JsonValue> Document() {
    JsonValue value;
    if (!Value(value, 0)) return std::nullopt;
    SkipSpace();
    if (pos_ != text_.size()) return std::nullopt;
    return value;
  }

 private:
  void SkipSpace() {
    while (pos_ < text_.size() &&
           (text_[pos_] == ' ' || text_[pos_] == '\n' || text_[pos_] == '\r' || text_[pos_] == '\t')) {
      ++pos_;
    }
  }
  // Skips leading whitespace first, so callers can match punctuation without trimming; on a
  // mismatch the whitespace stays consumed but nothing else moves.
  bool Eat(char c) {
    SkipSpace();
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }

  bool String(std::string& out) {
    if (!Eat('"')) return false;
    while (pos_ < text_.size() && text_[pos_] != '"') {
      char c = text_[pos_++];
      // After a backslash only n and t are translated; any other character is taken as itself, so
      // an escaped quote gives a quote and an escaped backslash gives a backslash.
      if (c == '\\') {
        if (pos_ >= text_.size()) return false;
        c = text_[pos_++];
        // A u escape reads four hex digits; a code unit below 0x80 becomes that byte, and every
        // other unit becomes one '?', so a non-ASCII name keeps one '?' per escaped unit.
        if (c == 'u') {
          if (pos_ + 4 > text_.size()) return false;
          const unsigned long unit = std::stoul(text_.substr(pos_, 4), nullptr, 16);
          pos_ += 4;
          out += unit < 0x80 ? static_cast<char>(unit) : '?';  // names only; not needed exactly
          continue;
        }
        if (c == 'n') c = '\n';
        if (c == 't') c = '\t';
      }
      out += c;
    }
    return Eat('"');
  }

  bool Value(JsonValue& value, int depth) {
    // The top value is depth 0, so at most 64 levels of arrays or objects can sit inside it before
    // parsing fails.
    if (depth > 64) return false;
    SkipSpace();
    if (pos_ >= text_.size()) return false;
    const char c = text_[pos_];
    if (c == '"') {
      value.kind = JsonValue::Kind::kString;
      return String(value.text);
    }
    if (c == '[') {
      ++pos_;
      value.kind = JsonValue::Kind::kArray;
      if (Eat(']')) return true;
      do {
        value.items.emplace_back();
        if (!Value(value.items.back(), depth + 1)) return false;
      } while (Eat(','));
      return Eat(']');
    }
    if (c == '{') {
      ++pos_;
      value.kind = JsonValue::Kind::kObject;
      if (Eat('}')) return true;
      do {
        std::string name;
        if (!String(name) || !Eat(':')) return false;
        if (!Value(value.members[name], depth + 1)) return false;
      } while (Eat(','));
      return Eat('}');
    }
    // Any other value is a run of characters from the set below, classified by its text: exactly
    // null, true or false get their kinds, and every other run is kept as kNumber with its text as
    // written, e.g. -1.5e3.
    const std::size_t start = pos_;
    while (pos_ < text_.size() &&
           std::string_view("+-.0123456789eEtrufalsn").find(text_[pos_]) != std::string_view::npos) {
      ++pos_;
    }
    if (pos_ == start) return false;
    value.text = text_.substr(start, pos_ - start);
    value.kind = value.text == "null"                              ? JsonValue::Kind::kNull
                 : (value.text == "true" || value.text == "false") ? JsonValue::Kind::kBool
                                                                   : JsonValue::Kind::kNumber;
    return true;
  }

  std::string text_;
  std::size_t pos_ = 0;
};

}  // namespace

std::optional<JsonValue> ReadJsonFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream content;
  content << in.rdbuf();
  return Parser(content.str()).Document();
}

std::optional<std::vector<std::string>> ReadRangeProperty(const std::filesystem::path& file,
                                                          const std::string& listName, const std::string& field,
                                                          const std::string& fallback) {
  const std::optional<JsonValue> document = ReadJsonFile(file);
  if (!document) return std::nullopt;
  const JsonValue* list = document->Member(listName);
  if (list == nullptr || list->kind != JsonValue::Kind::kArray) return std::nullopt;
  // One entry per code point, U+0000 through U+10FFFF, each starting as fallback.
  std::vector<std::string> values(0x110000, fallback);
  for (const JsonValue& record : list->items) {
    const JsonValue* range = record.Member("range");
    const JsonValue* value = record.Member(field);
    // A range holds one or two hex strings; with one, front and back are the same item, so
    // ["00AD"] covers a single code point.
    if (range == nullptr || value == nullptr || range->items.empty() || range->items.size() > 2) return std::nullopt;
    const unsigned long first = std::stoul(range->items.front().text, nullptr, 16);
    const unsigned long last = std::stoul(range->items.back().text, nullptr, 16);
    if (first > last || last >= values.size()) return std::nullopt;
    // Records apply in file order, so where ranges overlap the later record's value wins; range
    // ["0041", "005A"] writes 26 entries.
    for (unsigned long cp = first; cp <= last; ++cp) values[cp] = value->text;
  }
  return values;
}

}  // namespace testsupport
