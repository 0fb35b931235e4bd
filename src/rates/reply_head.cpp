#include "rates/detail/reply_head.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "rates/detail/failure_text.h"
#include "rates/detail/status_line.h"
#include "rates/detail/wire_headers.h"

namespace rates::detail {
namespace {

constexpr std::size_t kMaxFirstLine = 4096;

// HTTP's optional white space around a value, and the line end.
std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

// libcurl splits a head at line feeds only, so a CR can stand inside a line; HTTP reads such a bare
// CR as a space, which keeps it out of the values that are compared and parsed.
std::string BareCrAsSpace(std::string_view line) {
  std::string out(line);
  const std::size_t end = out.size() - (out.ends_with("\r\n") ? 2 : 0);
  std::replace(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(end), '\r', ' ');
  return out;
}

bool IsDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The items of every Content-Length line: one each, or a comma-separated list.
template <class Visit>
CauseOr<Done> ForEachContentLength(const std::vector<std::pair<std::string, std::string>>& headers, Visit visit) {
  for (const auto& [name, value] : headers) {
    if (name != "Content-Length") continue;
    std::string_view rest = value;
    for (;;) {
      const auto comma = rest.find(',');
      const std::string_view item = Trimmed(rest.substr(0, comma));
      if (!IsDigits(item)) return Cause{MalformedContentLengthCause(item)};
      CauseOr<Done> visited = visit(item);
      if (!visited.ok()) return std::move(visited).error();
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
  }
  return Done{};
}

}  // namespace

CauseOr<ReplyHead::Progress> ReplyHead::TakeLine(std::string_view line) {
  headBytes_ += line.size();
  if (headBytes_ > kMaxHeadBytes) return Cause{HeadTooLargeCause(kMaxHeadBytes)};
  if (expectStatusLine_) {
    expectStatusLine_ = false;
    statusLineSeen_ = true;
    headers_.clear();
    auto parsed = ParseStatusLine(Trimmed(line));
    if (!parsed.ok()) return std::move(parsed).error();
    status_ = parsed.value();
    return Progress::kMore;
  }
  if (line == "\r\n" || line == "\n") {
    if (status_ >= 100 && status_ < 200 && status_ != 101) {  // an interim reply: the real one follows
      expectStatusLine_ = true;
      return Progress::kMore;
    }
    CauseOr<Done> lengths = CheckContentLengths();
    if (!lengths.ok()) return std::move(lengths).error();
    complete_ = true;
    return Progress::kComplete;
  }
  const std::string field = BareCrAsSpace(line);
  line = field;
  if ((line.front() == ' ' || line.front() == '\t') && !headers_.empty()) {  // folded continuation
    // The fold stands for one space, and the joined value is trimmed like any other: an empty first
    // line leaves no space in front.
    std::string& value = headers_.back().second;
    const std::string joined = value + " " + std::string(Trimmed(line));
    value = std::string(Trimmed(joined));
    return Progress::kMore;
  }
  const auto colon = line.find(':');
  if (colon == std::string_view::npos) return Progress::kMore;
  headers_.emplace_back(CanonicalHeaderName(Trimmed(line.substr(0, colon))),
                        std::string(Trimmed(line.substr(colon + 1))));
  return Progress::kMore;
}

CauseOr<Done> ReplyHead::TakeUnframedBytes(std::string_view bytes) {
  firstLine_.append(bytes.substr(0, kMaxFirstLine));
  const auto newline = firstLine_.find('\n');
  if (newline == std::string::npos && firstLine_.size() < kMaxFirstLine) return Done{};
  // The bytes stay as they came: they have started the reply, even when the first line is empty.
  std::string_view line = std::string_view(firstLine_).substr(0, std::min(newline, kMaxFirstLine));
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  auto parsed = ParseStatusLine(line);
  if (!parsed.ok()) return std::move(parsed).error();
  return Cause{MalformedReplyCause(line)};  // a status line that libcurl did not take for one
}

CauseOr<Done> ReplyHead::TakeTrailerLine(std::string_view line) {
  trailerBytes_ += line.size();
  if (trailerBytes_ > kMaxHeadBytes) return Cause{TrailersTooLargeCause(kMaxHeadBytes)};
  return Done{};
}

const std::string* ReplyHead::Find(std::string_view name) const {
  for (const auto& [key, value] : headers_) {
    if (key == name) return &value;
  }
  return nullptr;
}

// Every Content-Length line, and every item of a list in one, must be the same unsigned decimal
// number: a body cut to one of two lengths would pass for a whole reply.
CauseOr<Done> ReplyHead::CheckContentLengths() const {
  std::optional<std::string_view> agreed;
  return ForEachContentLength(headers_, [&](std::string_view item) -> CauseOr<Done> {
    const std::string_view number = item.substr(std::min(item.find_first_not_of('0'), item.size() - 1));
    if (!agreed) agreed = number;
    if (number != *agreed) return Cause{ConflictingContentLengthCause(*agreed, number)};
    return Done{};
  });
}

std::optional<std::uint64_t> ReplyHead::contentLength() const {
  std::optional<std::uint64_t> length;
  // Only the numbers matter here: a malformed item is for CheckContentLengths to report.
  static_cast<void>(ForEachContentLength(headers_, [&](std::string_view item) -> CauseOr<Done> {
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(item.data(), item.data() + item.size(), value);
    length = ec == std::errc() ? value : std::numeric_limits<std::uint64_t>::max();
    return Done{};
  }));
  return length;
}

}  // namespace rates::detail
