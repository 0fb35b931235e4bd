#pragma once
// A reply body read whole into memory: gzip decoded when asked, and bounded in size before and after.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "rates/gzip_stream.h"

namespace rates::detail {

// No real rate reply comes near this; a larger one ends the read at once, compressed or not.
inline constexpr std::size_t kMaxBodyBytes = 32u << 20;

std::string BodyTooLargeText(std::size_t limit);

class ReplyBody {
 public:
  ReplyBody(bool gunzip, std::size_t limit = kMaxBodyBytes);

  // Takes the next bytes as they came off the wire. Returns the read error, if these bytes end it.
  std::optional<std::string> Append(std::string_view raw);
  // The body has ended on the wire.
  std::optional<std::string> Finish();

  std::string& bytes() { return bytes_; }

 private:
  std::size_t limit_;
  std::size_t rawBytes_ = 0;
  std::unique_ptr<GzipStream> gzip_;
  std::string bytes_;
};

}  // namespace rates::detail
