#pragma once
// A reply body read whole into memory: gzip decoded when asked, and bounded in size before and after.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "rates/detail/failure.h"
#include "rates/detail/gzip_stream.h"

namespace rates::detail {

// A real reply is about 6 KB for 27 currencies. The bound holds for the bytes on the wire and again
// after decompression; a larger body ends the read at once. It also bounds what decoding and the
// table may cost: every list element becomes a record of a few hundred bytes.
inline constexpr std::size_t kMaxBodyBytes = 1u << 20;

class ReplyBody {
 public:
  ReplyBody(bool gunzip, std::size_t limit = kMaxBodyBytes);

  // `more` bytes are announced to come off the wire: fails at once when they would pass the bound.
  CauseOr<Done> Expect(std::uint64_t more) const;
  // Takes the next bytes as they came off the wire. The failure is the read error these bytes cause.
  CauseOr<Done> Append(std::string_view raw);
  // The body has ended on the wire.
  CauseOr<Done> Finish();

  std::string& bytes() { return bytes_; }

 private:
  std::size_t limit_;
  std::size_t rawBytes_ = 0;
  std::unique_ptr<GzipStream> gzip_;
  std::string bytes_;
};

}  // namespace rates::detail
