// libFuzzer target for the reply head parser, fed as libcurl hands a reply over.
//
// Input: a mode byte, then the reply's bytes. Line mode (even mode byte): the bytes are cut after
// every line feed, and each complete line goes to TakeLine until the head fails or is complete, the
// lines after it to TakeTrailerLine; a line with a NUL byte ends the reply, as libcurl refuses it.
// Unframed mode (odd): the bytes go to TakeUnframedBytes in pieces of a size the mode byte chooses.
// Properties:
// - Every failure text shows plainly (peer text escaped).
// - Nothing beyond the bound is taken: once the head's lines (or the trailers) pass kMaxHeadBytes,
//   that line fails.
// - The status is the code of the last status line: the first line, and the first after the empty
//   line of an interim (1xx other than 101) head. An accepted status line reads "HTTP/d.d", spaces,
//   three digits. Every other line before the empty line leaves the head incomplete; the empty line of
//   a final head completes it, and a complete head never has an interim status.
// - In a complete head every header named by a token since the last status line can be found under
//   its canonical name, and no value found holds a CR, LF or NUL; the Content-Length found is the
//   one contentLength() gives.
// - Unframed bytes fail exactly when a line feed or 4096 bytes have come, with a malformed-reply text.
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "rates/detail/reply_head.h"
#include "rates/detail/wire_headers.h"

namespace {

using fuzz::Require;
using rates::detail::Cause;
using rates::detail::CauseOr;
using rates::detail::Done;
using rates::detail::kMaxHeadBytes;
using rates::detail::ReplyHead;

constexpr std::size_t kMaxFirstLine = 4096;

std::string_view TrimmedLine(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsToken(std::string_view name) {
  if (name.empty()) return false;
  for (const char c : name) {
    const auto b = static_cast<unsigned char>(c);
    const bool alnum = IsDigit(c) || ((b | 0x20) >= 'a' && (b | 0x20) <= 'z');
    if (!alnum && std::string_view("!#$%&'*+-.^_`|~").find(c) == std::string_view::npos) return false;
  }
  return true;
}

bool IsInterim(int status) { return status >= 100 && status < 200 && status != 101; }

// The code an accepted status line must carry, by reading the line independently.
int StatusCodeOf(std::string_view line) {
  const std::string_view t = TrimmedLine(line);
  Require(t.size() >= 12 && t.substr(0, 5) == "HTTP/" && IsDigit(t[5]) && t[6] == '.' && IsDigit(t[7]) && t[8] == ' ',
          "an accepted status line does not start with HTTP/d.d and a space", line);
  std::string_view rest = t.substr(9);
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  Require(rest.size() >= 3 && IsDigit(rest[0]) && IsDigit(rest[1]) && IsDigit(rest[2]) &&
              (rest.size() == 3 || rest[3] == ' '),
          "an accepted status line has no three-digit code", line);
  return (rest[0] - '0') * 100 + (rest[1] - '0') * 10 + (rest[2] - '0');
}

void RequirePlainFailure(const Cause& error, std::string_view line) {
  Require(fuzz::ShowsPlainly(error.text), "a failure text does not show plainly", error.text);
  Require(!error.text.empty(), "a failure without text", line);
}

void CheckCompleteHead(const ReplyHead& head, const std::vector<std::string_view>& names) {
  Require(!IsInterim(head.status()), "a head completed with an interim status", std::to_string(head.status()));
  for (const std::string_view name : names) {
    const std::string canonical = rates::detail::CanonicalHeaderName(name);
    const std::string* value = head.Find(canonical);
    Require(value != nullptr, "a header of the head cannot be found", canonical);
    Require(value->find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos,
            "a header value holds a CR, LF or NUL", *value);
  }
  if (const std::string* length = head.Find("Content-Length")) {
    const auto agreed = head.contentLength();
    Require(agreed.has_value(), "a complete head with Content-Length has no length", *length);
    const std::string_view first = TrimmedLine(std::string_view(*length).substr(0, length->find(',')));
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(first.data(), first.data() + first.size(), value);
    if (ec != std::errc()) value = std::numeric_limits<std::uint64_t>::max();
    Require(end == first.data() + first.size() && *agreed == value, "contentLength differs from the header", *length);
  }
}

void CheckLines(std::string_view bytes) {
  ReplyHead head;
  std::size_t headBytes = 0;
  std::size_t trailerBytes = 0;
  bool expectStatusLine = true;
  std::vector<std::string_view> names;  // header names (tokens) since the last status line
  while (!bytes.empty()) {
    const std::size_t newline = bytes.find('\n');
    if (newline == std::string_view::npos) return;  // libcurl hands over complete lines only
    const std::string_view line = bytes.substr(0, newline + 1);
    bytes.remove_prefix(newline + 1);
    if (line.find('\0') != std::string_view::npos) return;

    if (head.complete()) {
      trailerBytes += line.size();
      const CauseOr<Done> taken = head.TakeTrailerLine(line);
      if (!taken.ok()) {
        RequirePlainFailure(taken.error(), line);
        return;
      }
      Require(trailerBytes <= kMaxHeadBytes, "trailers beyond the bound were taken", line);
      continue;
    }

    headBytes += line.size();
    const CauseOr<ReplyHead::Progress> taken = head.TakeLine(line);
    if (!taken.ok()) {
      RequirePlainFailure(taken.error(), line);
      Require(!head.complete(), "a failing line completed the head", line);
      return;
    }
    Require(headBytes <= kMaxHeadBytes, "head lines beyond the bound were taken", line);
    const ReplyHead::Progress progress = taken.value();

    if (expectStatusLine) {
      Require(head.status() == StatusCodeOf(line), "the status is not the code of the status line", line);
      Require(progress == ReplyHead::Progress::kMore, "a status line completed the head", line);
      expectStatusLine = false;
      names.clear();
      continue;
    }
    if (line == "\r\n" || line == "\n") {
      if (IsInterim(head.status())) {
        Require(progress == ReplyHead::Progress::kMore, "an interim head completed", line);
        expectStatusLine = true;
      } else {
        Require(progress == ReplyHead::Progress::kComplete && head.complete(), "a final head did not complete", line);
        CheckCompleteHead(head, names);
      }
      continue;
    }
    Require(progress == ReplyHead::Progress::kMore && !head.complete(), "a header line completed the head", line);
    const std::size_t colon = line.find(':');
    if (line.front() != ' ' && line.front() != '\t' && colon != std::string_view::npos) {
      const std::string_view name = TrimmedLine(line.substr(0, colon));
      if (IsToken(name)) names.push_back(name);
    }
  }
}

void CheckUnframed(std::string_view bytes, std::size_t piece) {
  ReplyHead head;
  std::size_t fed = 0;
  bool newlineFed = false;
  while (!bytes.empty()) {
    const std::string_view part = bytes.substr(0, piece);
    bytes.remove_prefix(part.size());
    fed += part.size();
    newlineFed = newlineFed || part.find('\n') != std::string_view::npos;
    const CauseOr<Done> taken = head.TakeUnframedBytes(part);
    const Cause* error = taken.ok() ? nullptr : &taken.error();
    Require((error != nullptr) == (newlineFed || fed >= kMaxFirstLine),
            "unframed bytes failed before a whole first line, or not after it", part);
    Require(head.started(), "unframed bytes did not start the reply", part);
    if (error) {
      RequirePlainFailure(*error, part);
      Require(error->text.rfind("malformed HTTP ", 0) == 0, "an unframed reply failed with another text", error->text);
      Require(error->text.size() <= 64 + 10 * kMaxFirstLine, "a failure text beyond its bound", error->text);
      return;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::InputReader input(data, size);
  const std::uint8_t mode = input.Byte();
  if (mode & 1) {
    CheckUnframed(input.Rest(), 1 + (static_cast<std::size_t>(mode >> 1) * 37) % 5000);
  } else {
    CheckLines(input.Rest());
  }
  return 0;
}
