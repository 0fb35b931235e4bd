#include "reply/detail/json_cursor.h"

#include <cstring>

namespace reply::detail {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

}  // namespace

JsonCursor::JsonCursor(std::string_view validatedBody)
    : p_(validatedBody.data()), end_(validatedBody.data() + validatedBody.size()) {
  SkipSpace();
}

JsonKind JsonCursor::Kind() const {
  switch (*p_) {
    case '"': return JsonKind::kString;
    case '{': return JsonKind::kObject;
    case '[': return JsonKind::kArray;
    case 't':
    case 'f': return JsonKind::kBool;
    case 'n': return JsonKind::kNull;
    default: return JsonKind::kNumber;
  }
}

bool JsonCursor::Enter() {
  ++p_;
  SkipSpace();
  if (*p_ == '}' || *p_ == ']') {
    ++p_;
    SkipSpace();
    return false;
  }
  return true;
}

bool JsonCursor::Next() {
  const bool more = *p_ == ',';
  ++p_;
  SkipSpace();
  return more;
}

std::string_view JsonCursor::Key() {
  const std::string_view key = RawString();
  ++p_;  // the colon; RawString already stepped over the space before it
  SkipSpace();
  return key;
}

std::string_view JsonCursor::RawString() {
  const char* start = p_ + 1;
  SkipString();
  const std::string_view content(start, static_cast<std::size_t>(p_ - 1 - start));
  SkipSpace();
  return content;
}

std::string_view JsonCursor::Scalar() {
  const char* start = p_;
  while (p_ != end_ && !IsSpace(*p_) && *p_ != ',' && *p_ != ']' && *p_ != '}') ++p_;
  const std::string_view text(start, static_cast<std::size_t>(p_ - start));
  SkipSpace();
  return text;
}

void JsonCursor::SkipValue() {
  if (*p_ == '"') {
    SkipString();
  } else if (*p_ == '{' || *p_ == '[') {
    // Brackets balance in a valid body once strings are stepped over, so a counter is enough.
    std::size_t depth = 0;
    do {
      const char c = *p_;
      if (c == '"') {
        SkipString();
        continue;
      }
      if (c == '{' || c == '[') {
        ++depth;
      } else if (c == '}' || c == ']') {
        --depth;
      }
      ++p_;
    } while (depth != 0);
  } else {
    Scalar();
    return;
  }
  SkipSpace();
}

void JsonCursor::SkipSpace() {
  while (p_ != end_ && IsSpace(*p_)) ++p_;
}

void JsonCursor::SkipString() {
  const char* quote = p_ + 1;
  for (;;) {
    quote = static_cast<const char*>(std::memchr(quote, '"', static_cast<std::size_t>(end_ - quote)));
    // The quote closes the string unless an odd number of backslashes escapes it. The count stops
    // at the opening quote at the latest.
    const char* run = quote;
    while (run[-1] == '\\') --run;
    if ((quote - run) % 2 == 0) break;
    ++quote;
  }
  p_ = quote + 1;
}

}  // namespace reply::detail
