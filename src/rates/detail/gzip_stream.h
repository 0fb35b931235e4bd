#pragma once
// Streaming gzip decompression of a reply body: any number of members, bounded output.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "rates/detail/failure.h"
#include "rates/detail/failure_text.h"

namespace rates::detail {

// Takes the compressed bytes in pieces as they arrive. Faults (texts by GzipFaultCause): a header that
// is not gzip, also after a complete member; a CRC-32 or length of a member that does not match;
// corrupt deflate data; input that ends inside a member; and output beyond `outputLimit` (the
// `limitError` text). An empty input is an empty body. After an error every later call returns it.
class GzipStream {
 public:
  // `limitError` is returned once the output would grow beyond `outputLimit` bytes.
  GzipStream(std::size_t outputLimit, Cause limitError);
  ~GzipStream();
  GzipStream(const GzipStream&) = delete;
  GzipStream& operator=(const GzipStream&) = delete;

  // Decompresses `input`, appending to `out`.
  CauseOr<Done> Feed(std::string_view input, std::string& out);
  // The input has ended.
  CauseOr<Done> Finish();

 private:
  enum class State { kHeader, kDeflate, kTrailer, kFailed };
  Cause Fail(Cause cause);
  CauseOr<Done> Inflate(std::string& out, std::size_t& used);

  std::size_t outputLimit_;
  Cause limitError_;
  State state_ = State::kHeader;
  std::string pending_;  // input not yet consumed
  Cause error_;          // the fault once failed; every later call returns it
  struct Zlib;
  std::unique_ptr<Zlib> zlib_;
  std::uint32_t crc_ = 0;
  std::uint32_t size_ = 0;         // member length modulo 2^32, as the trailer stores it
  std::uint64_t memberInput_ = 0;  // deflate bytes consumed in the current member
};

}  // namespace rates::detail
