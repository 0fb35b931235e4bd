#pragma once
// The head of an HTTP/1.x reply as libcurl hands it over, line by line: the status line, interim
// replies, header lines (folded ones joined), the bound on its size, and the trailers that follow a
// chunked body.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rates/detail/failure.h"

namespace rates::detail {

// A real reply head is well under 2 KB. libcurl refuses a header line over 100 KB and a head over
// 300 KB by itself, but names neither (its codes read as "out of memory" and a broken connection),
// and every line kept costs far more than its bytes; this bound comes first and says what happened.
// Trailers have a bound of the same size: libcurl keeps every line of them as well.
inline constexpr std::size_t kMaxHeadBytes = 64u << 10;

class ReplyHead {
 public:
  enum class Progress { kMore, kComplete };

  // One line of the head, line end included. kComplete once the empty line has ended the final head
  // (interim 1xx heads are skipped, but count against the bound). A failure is a fault of the head:
  // a malformed status line, a head over the bound, Content-Length lines that disagree.
  CauseOr<Progress> TakeLine(std::string_view line);

  // Bytes of a reply that libcurl did not take for HTTP and hands over as body. Done while the first
  // line is still incomplete; then the failure says what that line is.
  CauseOr<Done> TakeUnframedBytes(std::string_view bytes);

  // One trailer line after a chunked body: never used, only counted against the bound. The failure
  // is a read error.
  CauseOr<Done> TakeTrailerLine(std::string_view line);

  // Anything of the reply (its status line, or any first bytes) has arrived.
  bool started() const { return statusLineSeen_ || !firstLine_.empty(); }
  bool complete() const { return complete_; }
  int status() const { return status_; }
  // The first value of the header `name` (canonical spelling), or null.
  const std::string* Find(std::string_view name) const;
  // The length all Content-Length lines agree on (saturated at the largest value); none without one.
  std::optional<std::uint64_t> contentLength() const;

 private:
  CauseOr<Done> CheckContentLengths() const;

  bool expectStatusLine_ = true;
  bool statusLineSeen_ = false;
  bool complete_ = false;
  int status_ = 0;
  std::vector<std::pair<std::string, std::string>> headers_;  // canonical names, in order
  std::size_t headBytes_ = 0;                                 // of every head so far, interim ones included
  std::size_t trailerBytes_ = 0;
  std::string firstLine_;  // the start of a reply that is not HTTP
};

}  // namespace rates::detail
