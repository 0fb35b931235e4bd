#pragma once
// The head of an HTTP/1.x reply, taken line by line: the status line, interim replies, header lines
// (folded ones joined), and the checks of its Content-Length lines. Splitting the bytes into lines
// and bounding them is the reader's (reply_reader.h).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rates/detail/failure.h"

namespace rates::detail {

// "sec-ch-ua" -> "Sec-Ch-Ua", "DNT" -> "Dnt": the first letter and each letter after a hyphen in upper
// case, the others in lower case, as the reply's header names are kept. A name with a byte that may not
// stand in a header name is kept as it is.
std::string CanonicalHeaderName(std::string_view name);

// A real reply head is well under 2 KB, and every line kept costs far more than its bytes. The bound
// covers every byte of the head, interim heads included. Trailers have a bound of the same size.
inline constexpr std::size_t kMaxHeadBytes = 64u << 10;

// A first line that is no HTTP status line is shown in the failure; this much of it is enough.
inline constexpr std::size_t kMaxFirstLine = 4096;

class ReplyHead {
 public:
  enum class Progress { kMore, kComplete };
  using Fields = std::vector<std::pair<std::string, std::string>>;

  // One line of the head without its line feed; a CR before it is dropped, and a CR inside the line
  // reads as a space. kComplete once the empty line has ended the final head (interim 1xx heads are
  // skipped; 101 is final). A failure is a fault of the head: a malformed status or header line, or
  // Content-Length lines that are malformed or disagree.
  CauseOr<Progress> TakeLine(std::string_view line);

  // The next line is to be a status line: the first, or the one after an interim head.
  bool expectsStatusLine() const { return expectStatusLine_; }
  bool complete() const { return complete_; }
  int status() const { return status_; }
  // The header lines of the final head: canonical names, values trimmed, in order.
  const Fields& fields() const { return fields_; }
  // The first value of the header `name` (canonical spelling), or null.
  const std::string* Find(std::string_view name) const;
  // The length all Content-Length lines agree on (saturated at the largest value); none without one.
  std::optional<std::uint64_t> contentLength() const;

 private:
  CauseOr<Done> TakeFieldLine(std::string_view line);
  CauseOr<Done> CheckContentLengths() const;

  bool expectStatusLine_ = true;
  bool complete_ = false;
  int status_ = 0;
  Fields fields_;
};

}  // namespace rates::detail
