#include "rates/detail/reply_head.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>

#include "rates/detail/failure_text.h"
#include "rates/detail/status_line.h"
#include "text/ascii.h"

namespace rates::detail {
namespace {

// The bytes allowed in a header name (an HTTP token).
bool IsTokenByte(unsigned char c) {
  if (c >= '0' && c <= '9') return true;
  if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return true;
  return c != 0 && std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

// A header line that is no field: no colon, no name, a NUL, or a continuation with nothing before it.
constexpr char kMalformedHeaderLine[] = "malformed HTTP header line";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// HTTP's optional white space around a value.
std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// The line without the CR of its line end; a bare CR inside it reads as a space, which keeps it out of
// the values that are compared and parsed.
std::string BareCrAsSpace(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  std::string out(line);
  std::replace(out.begin(), out.end(), '\r', ' ');
  return out;
}

bool IsDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The items of every Content-Length line: one each, or a comma-separated list.
template <class Visit>
CauseOr<Done> ForEachContentLength(const ReplyHead::Fields& fields, Visit visit) {
  for (const auto& [name, value] : fields) {
    if (name != "Content-Length") continue;
    std::string_view rest = value;
    for (;;) {
      const auto comma = rest.find(',');
      const std::string_view item = Trimmed(rest.substr(0, comma));
      if (!IsDigits(item)) return MalformedContentLengthCause(item);
      CauseOr<Done> visited = visit(item);
      if (!visited.ok()) return std::move(visited).error();
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
  }
  return Done{};
}

}  // namespace

std::string CanonicalHeaderName(std::string_view name) {
  for (char c : name) {
    if (!IsTokenByte(static_cast<unsigned char>(c))) return std::string(name);
  }
  std::string out(name);
  bool upper = true;
  for (char& c : out) {
    c = upper ? text::AsciiUpper(c) : text::AsciiLower(c);
    upper = c == '-';
  }
  return out;
}

CauseOr<ReplyHead::Progress> ReplyHead::TakeLine(std::string_view line) {
  if (complete_) return Progress::kComplete;
  const std::string text = BareCrAsSpace(line);
  if (expectStatusLine_) {
    expectStatusLine_ = false;
    fields_.clear();
    auto parsed = ParseStatusLine(Trimmed(text));
    if (!parsed.ok()) return std::move(parsed).error();
    status_ = parsed.value();
    return Progress::kMore;
  }
  if (text.empty()) {
    if (status_ >= 100 && status_ < 200 && status_ != 101) {  // an interim reply: the real one follows
      expectStatusLine_ = true;
      return Progress::kMore;
    }
    CauseOr<Done> lengths = CheckContentLengths();
    if (!lengths.ok()) return std::move(lengths).error();
    complete_ = true;
    return Progress::kComplete;
  }
  CauseOr<Done> taken = TakeFieldLine(text);
  if (!taken.ok()) return std::move(taken).error();
  return Progress::kMore;
}

CauseOr<Done> ReplyHead::TakeFieldLine(std::string_view line) {
  // A value holding a NUL is one no recipient may use as it stands.
  if (line.find('\0') != std::string_view::npos) return Cause{kMalformedHeaderLine};
  if (IsBlank(line.front())) {
    // A folded continuation: the fold stands for one space, and the joined value is trimmed like any
    // other, so an empty first line leaves no space in front. Folding is refused before any field:
    // there is nothing to continue.
    if (fields_.empty()) return Cause{kMalformedHeaderLine};
    std::string& value = fields_.back().second;
    const std::string_view more = Trimmed(line);
    if (!more.empty()) value.append(value.empty() ? "" : " ").append(more);
    return Done{};
  }
  const auto colon = line.find(':');
  if (colon == std::string_view::npos) return Cause{kMalformedHeaderLine};
  const std::string_view name = Trimmed(line.substr(0, colon));
  if (name.empty()) return Cause{kMalformedHeaderLine};
  fields_.emplace_back(CanonicalHeaderName(name), std::string(Trimmed(line.substr(colon + 1))));
  return Done{};
}

const std::string* ReplyHead::Find(std::string_view name) const {
  for (const auto& [key, value] : fields_) {
    if (key == name) return &value;
  }
  return nullptr;
}

// Every Content-Length line, and every item of a list in one, must be the same unsigned decimal
// number: a body cut to one of two lengths would pass for a whole reply.
CauseOr<Done> ReplyHead::CheckContentLengths() const {
  std::optional<std::string_view> agreed;
  return ForEachContentLength(fields_, [&](std::string_view item) -> CauseOr<Done> {
    const std::string_view number = item.substr(std::min(item.find_first_not_of('0'), item.size() - 1));
    if (!agreed) agreed = number;
    if (number != *agreed) return ConflictingContentLengthCause(*agreed, number);
    return Done{};
  });
}

std::optional<std::uint64_t> ReplyHead::contentLength() const {
  std::optional<std::uint64_t> length;
  // Only the numbers matter here: a malformed item is for CheckContentLengths to report.
  static_cast<void>(ForEachContentLength(fields_, [&](std::string_view item) -> CauseOr<Done> {
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(item.data(), item.data() + item.size(), value);
    length = ec == std::errc() ? value : std::numeric_limits<std::uint64_t>::max();
    return Done{};
  }));
  return length;
}

}  // namespace rates::detail
