// libFuzzer target for the reply decoder. Whatever the bytes, Decode must finish without a crash
// and give either success or one error whose text has one of the forms a user may be shown.
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "reply/decode.h"

namespace {

// Prints with an explicit length because a string_view need not end in NUL, then aborts so
// libFuzzer keeps the input as a crash.
void Require(bool holds, const char* what, std::string_view text) {
  if (holds) return;
  std::fprintf(stderr, "property violated: %s\nerror text: %.*s\n", what, static_cast<int>(text.size()), text.data());
  std::abort();
}

// Reads lowercase hex only: an uppercase digit or any other character gives none, so "7F" fails
// while "7f" gives 127.
std::optional<unsigned> LowerHex(std::string_view digits) {
  unsigned value = 0;
  for (const char c : digits) {
    if (c >= '0' && c <= '9') {
      value = value * 16 + static_cast<unsigned>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      value = value * 16 + static_cast<unsigned>(c - 'a' + 10);
    } else {
      return std::nullopt;
    }
  }
  return value;
}

// The byte that a display between the quotes stands for, if the display has an allowed form.
std::optional<unsigned char> ShownByte(std::string_view shown) {
  // Letters and bytes pair by position: 'n' is at index 3, so \n stands for 0x0A.
  static constexpr std::string_view kNamed = "abfnrtv";
  static constexpr unsigned char kNamedBytes[] = {0x07, 0x08, 0x0C, 0x0A, 0x0D, 0x09, 0x0B};
  if (shown.size() == 1) {
    const auto c = static_cast<unsigned char>(shown[0]);
    // A bare character must be printable ASCII; a quote or a backslash is only accepted in escaped
    // form.
    if (c >= 0x20 && c < 0x7F && c != '\'' && c != '\\') return c;
    return std::nullopt;
  }
  if (shown == "\\'") return '\'';
  if (shown == "\\\\") return '\\';
  if (shown.size() == 2 && shown[0] == '\\' && kNamed.find(shown[1]) != std::string_view::npos) {
    return kNamedBytes[kNamed.find(shown[1])];
  }
  // A \x form is allowed only for a control byte that has no named escape: "\x1b" gives 0x1B,
  // while "\x0a" is refused because \n is its form.
  if (shown.size() == 4 && shown.starts_with("\\x")) {
    const auto value = LowerHex(shown.substr(2));
    if (!value) return std::nullopt;
    for (const unsigned char named : kNamedBytes) {
      if (*value == named) return std::nullopt;
    }
    if (*value < 0x20 || *value == 0x7F) return static_cast<unsigned char>(*value);
    return std::nullopt;
  }
  if (shown.size() == 6 && shown.starts_with("\\u00")) {
    const auto value = LowerHex(shown.substr(4));
    if (value && ((*value >= 0x80 && *value <= 0xA0) || *value == 0xAD)) return static_cast<unsigned char>(*value);
    return std::nullopt;
  }
  // Any other two-byte display must be the literal UTF-8 for U+00A1 to U+00FF, excluding U+00AD.
  // For example, C3 A9 gives (0x03 << 6) | 0x29 = 0xE9, and that value is returned as the byte.
  if (shown.size() == 2) {
    const auto lead = static_cast<unsigned char>(shown[0]);
    const auto trail = static_cast<unsigned char>(shown[1]);
    if ((lead == 0xC2 || lead == 0xC3) && trail >= 0x80 && trail <= 0xBF) {
      const unsigned cp = ((lead & 0x1Fu) << 6) | (trail & 0x3Fu);
      if (cp >= 0xA1 && cp != 0xAD) return static_cast<unsigned char>(cp);
    }
  }
  return std::nullopt;
}

// Built once on first use; IsSyntaxError accepts a context only if it is in this set.
const std::set<std::string>& SyntaxContexts() {
  static const std::set<std::string> contexts = [] {
    std::set<std::string> all = {"looking for beginning of value",
                                 "after top-level value",
                                 "looking for beginning of object key string",
                                 "after object key",
                                 "after object key:value pair",
                                 "after array element",
                                 "in string literal",
                                 "in string escape code",
                                 "in \\u hexadecimal character escape",
                                 "in numeric literal",
                                 "after decimal point in numeric literal",
                                 "in exponent of numeric literal",
                                 "exceeded max depth"};
    // One context per letter after the first: "true" adds expecting 'r', 'u' and 'e', so the three
    // words add ten entries.
    for (const std::string word : {"true", "false", "null"}) {
      for (std::size_t i = 1; i < word.size(); ++i) {
        all.insert("in literal " + word + " (expecting '" + word[i] + "')");
      }
    }
    return all;
  }();
  return contexts;
}

// Accepts the end-of-input text, or "invalid character '<shown>' <context>" with a known context
// and a display that ShownByte accepts. Each context is tried as the suffix in turn, since the
// display between the quotes can itself contain a quote.
bool IsSyntaxError(std::string_view text, std::string_view body) {
  if (text == "unexpected end of JSON input") return true;
  constexpr std::string_view kPrefix = "invalid character '";
  if (!text.starts_with(kPrefix)) return false;
  for (const std::string& context : SyntaxContexts()) {
    const std::string suffix = "' " + context;
    // The length test keeps the prefix and suffix from overlapping, so the display's computed
    // length is never negative.
    if (text.size() < kPrefix.size() + suffix.size() || !text.ends_with(suffix)) continue;
    const auto byte = ShownByte(text.substr(kPrefix.size(), text.size() - kPrefix.size() - suffix.size()));
    // The byte shown must be one of the body's bytes.
    if (byte && body.find(static_cast<char>(*byte)) != std::string_view::npos) return true;
  }
  return false;
}

// Each field gets the four JSON kinds it does not take, 60 texts in all. A number into the int64
// code is left to the literal case in IsTypeError.
const std::set<std::string>& FixedTypeErrors() {
  static const std::set<std::string> texts = [] {
    std::set<std::string> all;
    const auto add = [&all](std::initializer_list<const char*> kinds, const std::string& field,
                            const std::string& type) {
      for (const char* kind : kinds) {
        all.insert(std::string("json: cannot unmarshal ") + kind + " into field " + field + " of type " + type);
      }
    };
    add({"string", "bool", "object", "array"}, "GetLatestBody.code", "int64");
    add({"number", "bool", "object", "array"}, "GetLatestBody.message", "string");
    add({"string", "number", "bool", "object"}, "GetLatestBody.data", "[]GetLatestData");
    add({"string", "number", "bool", "array"}, "GetLatestBody.data", "GetLatestData");
    for (const char* key : {"currencyType", "currencyCHName", "currencyENName", "reference", "foreignBuy",
                            "foreignSell", "cashBuy", "cashSell", "publishDate", "publishTime"}) {
      add({"number", "bool", "object", "array"}, std::string("GetLatestData.data.") + key, "string");
    }
    for (const char* kind : {"string", "number", "bool", "array"}) {
      all.insert(std::string("json: cannot unmarshal ") + kind + " into value of type GetLatestBody");
    }
    return all;
  }();
  return texts;
}

// Checks the JSON number grammar over the whole string: "-0.5e+3" passes, "01" fails because only
// the '0' is consumed, and "" and "+1" fail at the first digits check.
bool IsJsonNumber(std::string_view s) {
  std::size_t i = 0;
  const auto digits = [&] {
    const std::size_t start = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    return i > start;
  };
  if (i < s.size() && s[i] == '-') ++i;
  if (i < s.size() && s[i] == '0') {
    ++i;
  } else if (!digits()) {
    return false;
  }
  if (i < s.size() && s[i] == '.') {
    ++i;
    if (!digits()) return false;
  }
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    if (!digits()) return false;
  }
  return i == s.size();
}

bool IsTypeError(std::string_view text, std::string_view body) {
  if (FixedTypeErrors().count(std::string(text)) != 0) return true;
  // A code that is a number but no int64: the literal as written, which must not fit an int64.
  constexpr std::string_view kPrefix = "json: cannot unmarshal number ";
  constexpr std::string_view kSuffix = " into field GetLatestBody.code of type int64";
  // The size test requires a non-empty literal between the prefix and the suffix.
  if (!text.starts_with(kPrefix) || !text.ends_with(kSuffix) || text.size() <= kPrefix.size() + kSuffix.size()) {
    return false;
  }
  const std::string_view literal = text.substr(kPrefix.size(), text.size() - kPrefix.size() - kSuffix.size());
  std::int64_t value = 0;
  const auto [stop, failure] = std::from_chars(literal.data(), literal.data() + literal.size(), value);
  // The literal fits only when from_chars reads every byte without error: "9223372036854775808" is
  // out of range and "1.5" stops at the dot, so both count as not fitting.
  const bool fitsInt64 = failure == std::errc{} && stop == literal.data() + literal.size();
  // Besides not fitting, the literal must be a JSON number and must occur verbatim in the body.
  return IsJsonNumber(literal) && !fitsInt64 && body.find(literal) != std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  // Successes are not checked further; every failure's text must match either a syntax form or a
  // type form.
  const auto decoded = reply::Decode(body);
  if (decoded.ok()) return 0;
  const std::string_view text = decoded.error().text;
  Require(IsSyntaxError(text, body) || IsTypeError(text, body), "the error text has none of the allowed forms", text);
  return 0;
}
