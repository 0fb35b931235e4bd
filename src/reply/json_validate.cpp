/*
 * Checks a whole body for strict JSON in one forward pass without recursion. A Validator walks a
 * byte pointer, keeps the open containers on a heap vector and stops at the first bad byte or
 * premature end, storing that error text. ValueThenCloseContainers reads one value, or opens a
 * container and returns. AfterValue then closes finished containers and consumes separators.
 * Document repeats this until no container is open, and a compile-time byte table answers the
 * class questions.
 */
#include "reply/detail/json_validate.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "reply/detail/json_syntax_error.h"

namespace reply::detail {
namespace {

enum ByteClass : std::uint8_t {
  kSpace = 1,        // may stand between tokens
  kDigit = 2,        // 0-9
  kHex = 4,          // 0-9, a-f, A-F
  kStringPlain = 8,  // may stand unescaped inside a string and needs no attention
};

constexpr std::array<std::uint8_t, 256> MakeByteClasses() {
  std::array<std::uint8_t, 256> classes{};
  for (int b = 0; b < 256; ++b) {
    std::uint8_t c = 0;
    if (b == ' ' || b == '\t' || b == '\r' || b == '\n') c |= kSpace;
    if (b >= '0' && b <= '9') c |= kDigit | kHex;
    if ((b >= 'a' && b <= 'f') || (b >= 'A' && b <= 'F')) c |= kHex;
    // Every byte from 0x20 up, including 0x80 and above, counts as plain, so UTF-8 inside strings
    // is not checked here; only control bytes, the quote and the backslash stop the fast scan.
    if (b >= 0x20 && b != '"' && b != '\\') c |= kStringPlain;
    classes[static_cast<std::size_t>(b)] = c;
  }
  return classes;
}

constexpr std::array<std::uint8_t, 256> kByteClasses = MakeByteClasses();

bool Is(unsigned char byte, ByteClass cls) { return (kByteClasses[byte] & cls) != 0; }

enum class Container : std::uint8_t { kObject, kArray };

// One pass over the body. Every method returns false once error_ holds the result.
class Validator {
 public:
  explicit Validator(std::string_view body)
      : p_(reinterpret_cast<const unsigned char*>(body.data())), end_(p_ + body.size()) {}

  result::Result<result::Done, DecodeError> Run() {
    // Every method that returns false has set error_ first, so it holds the failure here.
    if (!Document()) return std::move(error_);
    return result::Done{};
  }

 private:
  bool Document() {
    for (;;) {
      if (!ValueThenCloseContainers()) return false;
      // A value inside an open container leaves the cursor where the next value starts: for
      // "[1,2]" the first call opens the array, the second reads 1 and its comma, and the third
      // reads 2 and closes the array.
      if (open_.empty()) return true;
    }
  }

  // Reads one value where a value must start, then consumes the closing brackets and separators
  // that follow it, up to the start of the next value (or the end of the body).
  bool ValueThenCloseContainers() {
    // A missing value is an unexpected end, which covers an empty or blank body too.
    if (!SkipSpace()) return End();
    const unsigned char c = *p_;
    switch (c) {
      case '{':
        if (!Open(Container::kObject)) return false;
        if (!SkipSpace()) return End();
        // An empty object is a complete value, so the break lets AfterValue judge what follows it.
        if (*p_ == '}') {
          ++p_;
          open_.pop_back();
          break;
        }
        // Key stops after the colon and returns true, so the loop in Document reads the member's
        // value next.
        return Key();
      case '[':
        if (!Open(Container::kArray)) return false;
        if (!SkipSpace()) return End();
        if (*p_ == ']') {
          ++p_;
          open_.pop_back();
          break;
        }
        // The array stays open; the next call reads its first element.
        return true;
      case '"':
        if (!String()) return false;
        break;
      case 't':
        if (!Literal("true")) return false;
        break;
      case 'f':
        if (!Literal("false")) return false;
        break;
      case 'n':
        if (!Literal("null")) return false;
        break;
      default:
        if (c == '-' || Is(c, kDigit)) {
          if (!Number()) return false;
          break;
        }
        // A closing bracket where a value must start lands here, e.g. "[1,]" fails at ']'.
        return Fail(c, "looking for beginning of value");
    }
    return AfterValue();
  }

  // A value just ended: close finished containers and move to the next value.
  bool AfterValue() {
    for (;;) {
      // At top level only whitespace may follow, so "1 2" fails at '2' with "after top-level
      // value".
      if (open_.empty()) {
        SkipSpace();
        if (p_ != end_) return Fail(*p_, "after top-level value");
        return true;
      }
      if (!SkipSpace()) return End();
      const unsigned char c = *p_;
      if (open_.back() == Container::kObject) {
        if (c == ',') {
          ++p_;
          if (!SkipSpace()) return End();
          // A comma in an object must be followed by a key, so "{\"a\":1,}" fails at '}'.
          return Key();
        }
        if (c != '}') return Fail(c, "after object key:value pair");
      } else {
        if (c == ',') {
          ++p_;
          return true;
        }
        if (c != ']') return Fail(c, "after array element");
      }
      // The bracket closes the innermost container; the loop goes on because that may finish the
      // enclosing value too. A mismatch such as "[1}" fails at '}' as "after array element".
      ++p_;
      open_.pop_back();
    }
  }

  bool Open(Container kind) {
    // The depth is checked before pushing, so with kMaxJsonDepth containers open the next bracket
    // itself is the reported byte.
    if (open_.size() == kMaxJsonDepth) return Fail(*p_, "exceeded max depth");
    open_.push_back(kind);
    ++p_;
    return true;
  }

  // At the first byte of a member: its key string and the colon.
  bool Key() {
    if (*p_ != '"') return Fail(*p_, "looking for beginning of object key string");
    if (!String()) return false;
    if (!SkipSpace()) return End();
    if (*p_ != ':') return Fail(*p_, "after object key");
    ++p_;
    return true;
  }

  bool String() {
    ++p_;  // opening quote
    for (;;) {
      while (p_ != end_ && Is(*p_, kStringPlain)) ++p_;
      if (p_ == end_) return End();
      const unsigned char c = *p_++;
      if (c == '"') return true;
      if (c != '\\') return Fail(c, "in string literal");
      if (p_ == end_) return End();
      switch (*p_) {
        case '"':
        case '\\':
        case '/':
        case 'b':
        case 'f':
        case 'n':
        case 'r':
        case 't': ++p_; break;
        case 'u':
          ++p_;
          for (int i = 0; i < 4; ++i, ++p_) {
            if (p_ == end_) return End();
            if (!Is(*p_, kHex)) return Fail(*p_, "in \\u hexadecimal character escape");
          }
          break;
        default: return Fail(*p_, "in string escape code");
      }
    }
  }

  // A number ends at the first byte that cannot continue it; that byte is judged by the caller.
  bool Number() {
    if (*p_ == '-') {
      ++p_;
      if (p_ == end_) return End();
      if (!Is(*p_, kDigit)) return Fail(*p_, "in numeric literal");
    }
    // A leading zero takes no more digits, so in "01" the number ends after '0' and the '1' fails
    // in the caller, e.g. "after top-level value".
    if (*p_ == '0') {
      ++p_;
    } else {
      SkipDigits();
    }
    if (p_ != end_ && *p_ == '.') {
      ++p_;
      if (p_ == end_) return End();
      if (!Is(*p_, kDigit)) return Fail(*p_, "after decimal point in numeric literal");
      SkipDigits();
    }
    if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
      ++p_;
      // The sign is optional; "1e" ends unexpectedly and "1e+x" fails at 'x'.
      if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (p_ == end_) return End();
      if (!Is(*p_, kDigit)) return Fail(*p_, "in exponent of numeric literal");
      SkipDigits();
    }
    return true;
  }

  // "trux" fails at 'x' with "in literal true (expecting 'e')"; "tru" at the end of the body is an
  // unexpected end.
  bool Literal(std::string_view word) {
    ++p_;  // first letter, already matched
    for (std::size_t i = 1; i < word.size(); ++i, ++p_) {
      if (p_ == end_) return End();
      if (*p_ != static_cast<unsigned char>(word[i])) {
        std::string context = "in literal ";
        context += word;
        context += " (expecting '";
        context += word[i];
        context += "')";
        return Fail(*p_, context);
      }
    }
    return true;
  }

  void SkipDigits() {
    while (p_ != end_ && Is(*p_, kDigit)) ++p_;
  }

  // Returns whether a byte remains.
  bool SkipSpace() {
    while (p_ != end_ && Is(*p_, kSpace)) ++p_;
    return p_ != end_;
  }

  bool Fail(unsigned char byte, std::string_view context) {
    error_ = InvalidCharacter(byte, context);
    return false;
  }

  bool End() {
    error_ = UnexpectedEnd();
    return false;
  }

  const unsigned char* p_;
  const unsigned char* const end_;
  // The stack of open containers, innermost last; its size is the current depth.
  std::vector<Container> open_;
  DecodeError error_;
};

}  // namespace

result::Result<result::Done, DecodeError> ValidateJson(std::string_view body) { return Validator(body).Run(); }

}  // namespace reply::detail
