#pragma once
// One HTTP/1.1 reply read from the bytes a connection delivers, in pieces of any size: its head, then
// its body framed as the head says (none, a length, chunks, or the close), bounded and gzip-decoded.
// It does no I/O: the caller reads, hands over what came, and stops when the reader says so.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "rates/detail/failure.h"
#include "rates/detail/reply_body.h"
#include "rates/detail/reply_head.h"

namespace rates::detail {

class ReplyReader {
 public:
  enum class Stage { kHead, kBody, kDone };

  // Takes the next bytes the connection delivered and gives how many it used. In kHead it stops right
  // after the final head (interim 1xx heads are skipped; a 101 head is final too), so that the caller
  // can look at head() and either stop (a redirect, a 101) or call StartBody() and hand over the rest
  // again; until then it uses no more. In kBody it uses bytes until the body ends (then kDone); bytes
  // after the end are not used. A failure is the cause in words: in kHead a failure to send, in kBody
  // one to read (the caller places it). After a failure every call gives it again.
  CauseOr<std::size_t> Take(std::string_view bytes);

  // The peer closed the connection in an orderly way: ends a body framed by the close, otherwise a
  // failure ("EOF" before any byte of the reply, "unexpected EOF" inside it).
  CauseOr<Done> TakeEnd();

  // After the final head: frames the body by the head, sets up gzip decoding when Content-Encoding is
  // gzip, and fails at once when a Content-Length passes the body bound. A reply without a body (1xx,
  // 204, 304, a length of 0) is done at once. Does nothing before the head is complete.
  CauseOr<Done> StartBody();

  Stage stage() const { return stage_; }
  const ReplyHead& head() const { return head_; }
  // Any byte of the reply has arrived.
  bool started() const { return headBytes_ > 0; }
  // The decoded body, complete in kDone.
  std::string& body() { return body_.bytes(); }

 private:
  enum class Framing { kNone, kLength, kChunked, kClose };
  // Where the chunked framing stands.
  enum class Chunk {
    kSize,          // in the hex digits of a chunk size
    kAfterSize,     // after them: blanks, an extension, or the line end
    kExtension,     // in an extension, ignored up to the line end
    kSizeLf,        // after the CR of a size line
    kData,          // in a chunk's data
    kDataEnd,       // right after it: CR LF or LF
    kDataLf,        // after the CR that follows the data
    kTrailerStart,  // at the start of a trailer line, or of the empty line that ends the body
    kTrailerLine,   // inside a trailer line
    kEndLf,         // after the CR of the empty line
  };

  CauseOr<std::size_t> TakeHead(std::string_view bytes);
  CauseOr<std::size_t> TakeChunked(std::string_view bytes);
  CauseOr<Done> TakeChunkByte(char c);
  CauseOr<Done> TakeTrailerByte(char c);
  CauseOr<Done> EndSizeLine();
  CauseOr<Done> Finish();
  Cause Fail(Cause cause);

  Stage stage_ = Stage::kHead;
  std::optional<Cause> failure_;
  ReplyHead head_;
  std::string line_;           // the head line being read, without its line feed
  std::size_t headBytes_ = 0;  // every head byte so far, interim heads included
  Framing framing_ = Framing::kNone;
  std::uint64_t remaining_ = 0;  // kLength: of the body; kChunked: of the chunk's data
  Chunk chunk_ = Chunk::kSize;
  std::size_t sizeDigits_ = 0;
  std::size_t sizeLineBytes_ = 0;
  std::size_t trailerBytes_ = 0;
  bool trailerColon_ = false;  // the trailer line being read has its colon
  bool trailerFold_ = false;   // it continues the one before
  bool trailerSeen_ = false;   // a trailer line came before
  ReplyBody body_{false};
};

}  // namespace rates::detail
