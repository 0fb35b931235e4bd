#include "rates/detail/reply_reader.h"

#include <algorithm>

#include "rates/detail/failure_text.h"
#include "text/ascii.h"

namespace rates::detail {
namespace {

constexpr char kMalformedChunks[] = "malformed chunked encoding";
constexpr char kMalformedTrailerLine[] = "malformed HTTP trailer line";

// A chunk size has no use for more digits than this, even with leading zeros; its value is bounded
// by the body bound long before.
constexpr std::size_t kMaxSizeDigits = 16;
// A size line with its extensions: extensions are never used, so there is no reason for many of them.
constexpr std::size_t kMaxSizeLineBytes = 4096;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The last transfer coding of every Transfer-Encoding line, which decides the framing; none when
// there is no such line. Empty list items count for nothing.
std::optional<std::string_view> FinalTransferCoding(const ReplyHead::Fields& fields) {
  std::optional<std::string_view> last;
  for (const auto& [name, value] : fields) {
    if (name != "Transfer-Encoding") continue;
    if (!last) last = std::string_view();
    std::string_view rest = value;
    while (!rest.empty()) {
      const auto comma = rest.find(',');
      std::string_view item = rest.substr(0, comma);
      rest.remove_prefix(comma == std::string_view::npos ? rest.size() : comma + 1);
      while (!item.empty() && IsBlank(item.front())) item.remove_prefix(1);
      while (!item.empty() && IsBlank(item.back())) item.remove_suffix(1);
      if (!item.empty()) last = item;
    }
  }
  return last;
}

bool HasNoBody(int status) { return (status >= 100 && status < 200) || status == 204 || status == 304; }

}  // namespace

Cause ReplyReader::Fail(Cause cause) {
  failure_ = cause;
  return cause;
}

CauseOr<std::size_t> ReplyReader::Take(std::string_view bytes) {
  if (failure_) return *failure_;
  if (stage_ == Stage::kHead) return TakeHead(bytes);
  if (stage_ == Stage::kDone) return std::size_t{0};
  switch (framing_) {
    case Framing::kChunked: return TakeChunked(bytes);
    case Framing::kLength: {
      const std::size_t used = static_cast<std::size_t>(std::min<std::uint64_t>(remaining_, bytes.size()));
      CauseOr<Done> appended = body_.Append(bytes.substr(0, used));
      if (!appended.ok()) return Fail(std::move(appended).error());
      remaining_ -= used;
      if (remaining_ == 0) {
        CauseOr<Done> finished = Finish();
        if (!finished.ok()) return Fail(std::move(finished).error());
      }
      return used;
    }
    case Framing::kClose: {
      CauseOr<Done> appended = body_.Append(bytes);
      if (!appended.ok()) return Fail(std::move(appended).error());
      return bytes.size();
    }
    case Framing::kNone: break;
  }
  return std::size_t{0};
}

// Lines are collected up to their line feed; every byte counts against the head bound the moment it
// arrives, so that a line without end fails as soon as it passes the bound. A first line that is not
// HTTP fails once it is as long as a failure shows it. Each piece taken ends at the byte where a bound
// can be crossed, so the outcome never depends on how the bytes were cut into pieces.
CauseOr<std::size_t> ReplyReader::TakeHead(std::string_view bytes) {
  std::size_t used = 0;
  while (used < bytes.size() && !head_.complete()) {
    const std::string_view rest = bytes.substr(used);
    const auto newline = rest.find('\n');
    std::size_t piece = newline == std::string_view::npos ? rest.size() : newline + 1;
    piece = std::min(piece, kMaxHeadBytes - headBytes_ + 1);
    const bool firstLine = head_.expectsStatusLine() && line_.size() < kMaxFirstLine;
    if (firstLine) piece = std::min(piece, kMaxFirstLine - line_.size());
    headBytes_ += piece;
    used += piece;
    if (headBytes_ > kMaxHeadBytes) return Fail(HeadTooLargeCause(kMaxHeadBytes));
    const bool ended = rest[piece - 1] == '\n';
    line_.append(rest.substr(0, ended ? piece - 1 : piece));
    if (!ended) {
      if (firstLine && line_.size() == kMaxFirstLine && !line_.starts_with("HTTP/")) {
        auto refused = head_.TakeLine(line_);  // no status line: it says what is wrong with it
        return Fail(refused.ok() ? MalformedReplyCause(line_) : std::move(refused).error());
      }
      continue;
    }
    auto progress = head_.TakeLine(line_);
    line_.clear();
    if (!progress.ok()) return Fail(std::move(progress).error());
  }
  if (head_.complete()) line_.shrink_to_fit();
  return used;
}

CauseOr<Done> ReplyReader::StartBody() {
  if (failure_) return *failure_;
  if (stage_ != Stage::kHead || !head_.complete()) return Done{};
  stage_ = Stage::kBody;
  const std::string* coding = head_.Find("Content-Encoding");
  body_ = ReplyBody(coding != nullptr && text::EqualsIgnoringAsciiCase(*coding, "gzip"));
  if (HasNoBody(head_.status())) {
    framing_ = Framing::kNone;
  } else if (const auto transferCoding = FinalTransferCoding(head_.fields())) {
    // A transfer coding overrides any Content-Length; one that is not chunked leaves only the close
    // to end the body.
    framing_ = text::EqualsIgnoringAsciiCase(*transferCoding, "chunked") ? Framing::kChunked : Framing::kClose;
    return Done{};
  } else if (const auto length = head_.contentLength()) {
    CauseOr<Done> fits = body_.Expect(*length);
    if (!fits.ok()) return Fail(std::move(fits).error());
    framing_ = Framing::kLength;
    remaining_ = *length;
    if (remaining_ > 0) return Done{};
  } else {
    framing_ = Framing::kClose;
    return Done{};
  }
  CauseOr<Done> finished = Finish();
  if (!finished.ok()) return Fail(std::move(finished).error());
  return Done{};
}

CauseOr<Done> ReplyReader::TakeEnd() {
  if (failure_) return *failure_;
  if (stage_ == Stage::kDone) return Done{};
  if (stage_ == Stage::kBody && framing_ == Framing::kClose) {
    CauseOr<Done> finished = Finish();
    if (!finished.ok()) return Fail(std::move(finished).error());
    return Done{};
  }
  return Fail(EofCause(started()));
}

CauseOr<Done> ReplyReader::Finish() {
  CauseOr<Done> finished = body_.Finish();
  if (finished.ok()) stage_ = Stage::kDone;
  return finished;
}

// The framing bytes one at a time, the data of a chunk in one piece.
CauseOr<std::size_t> ReplyReader::TakeChunked(std::string_view bytes) {
  std::size_t used = 0;
  while (used < bytes.size() && stage_ == Stage::kBody) {
    if (chunk_ == Chunk::kData) {
      const std::size_t data = static_cast<std::size_t>(std::min<std::uint64_t>(remaining_, bytes.size() - used));
      CauseOr<Done> appended = body_.Append(bytes.substr(used, data));
      if (!appended.ok()) return Fail(std::move(appended).error());
      used += data;
      remaining_ -= data;
      if (remaining_ == 0) chunk_ = Chunk::kDataEnd;
      continue;
    }
    const char c = bytes[used++];
    CauseOr<Done> step = chunk_ >= Chunk::kTrailerStart ? TakeTrailerByte(c) : TakeChunkByte(c);
    if (!step.ok()) return Fail(std::move(step).error());
  }
  return used;
}

CauseOr<Done> ReplyReader::TakeChunkByte(char c) {
  if (chunk_ <= Chunk::kSizeLf && ++sizeLineBytes_ > kMaxSizeLineBytes) return Cause{kMalformedChunks};
  switch (chunk_) {
    case Chunk::kSize:
      if (const int digit = HexValue(c); digit >= 0) {
        if (++sizeDigits_ > kMaxSizeDigits) return Cause{kMalformedChunks};
        remaining_ = remaining_ * 16 + static_cast<std::uint64_t>(digit);
        return body_.Expect(remaining_);  // stays small: it fails past the body bound
      }
      if (sizeDigits_ == 0) return Cause{kMalformedChunks};
      chunk_ = Chunk::kAfterSize;
      return TakeChunkByte(c);
    case Chunk::kAfterSize:
      if (IsBlank(c)) return Done{};
      if (c == ';') {
        chunk_ = Chunk::kExtension;
        return Done{};
      }
      if (c == '\r') {
        chunk_ = Chunk::kSizeLf;
        return Done{};
      }
      if (c == '\n') return EndSizeLine();
      return Cause{kMalformedChunks};
    case Chunk::kExtension: return c == '\n' ? EndSizeLine() : CauseOr<Done>(Done{});
    case Chunk::kSizeLf: return c == '\n' ? EndSizeLine() : CauseOr<Done>(Cause{kMalformedChunks});
    case Chunk::kDataEnd:
      if (c == '\r') {
        chunk_ = Chunk::kDataLf;
        return Done{};
      }
      [[fallthrough]];
    case Chunk::kDataLf:
      if (c != '\n') return Cause{kMalformedChunks};
      chunk_ = Chunk::kSize;
      return Done{};
    default: break;
  }
  return Cause{kMalformedChunks};
}

CauseOr<Done> ReplyReader::EndSizeLine() {
  sizeDigits_ = 0;
  sizeLineBytes_ = 0;
  chunk_ = remaining_ == 0 ? Chunk::kTrailerStart : Chunk::kData;
  return Done{};
}

// Trailers are never used: only their bound and their shape are checked, so none is kept.
CauseOr<Done> ReplyReader::TakeTrailerByte(char c) {
  if (++trailerBytes_ > kMaxHeadBytes) return TrailersTooLargeCause(kMaxHeadBytes);
  switch (chunk_) {
    case Chunk::kTrailerStart:
      if (c == '\n') return Finish();
      if (c == '\r') {
        chunk_ = Chunk::kEndLf;
        return Done{};
      }
      // A line is a field, or the continuation of one.
      trailerFold_ = IsBlank(c);
      trailerColon_ = false;
      if (c == ':' || (trailerFold_ && !trailerSeen_)) return Cause{kMalformedTrailerLine};
      chunk_ = Chunk::kTrailerLine;
      return Done{};
    case Chunk::kTrailerLine:
      if (c == ':') trailerColon_ = true;
      if (c != '\n') return Done{};
      if (!trailerColon_ && !trailerFold_) return Cause{kMalformedTrailerLine};
      trailerSeen_ = true;
      chunk_ = Chunk::kTrailerStart;
      return Done{};
    case Chunk::kEndLf:
      if (c != '\n') return Cause{kMalformedTrailerLine};
      return Finish();
    default: break;
  }
  return Cause{kMalformedTrailerLine};
}

}  // namespace rates::detail
