#pragma once
// Streaming gzip decompression of a reply body: any number of members, bounded output.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace rates::detail {

// Takes the compressed bytes in pieces as they arrive. Errors: "gzip: invalid header" (a header that
// is not gzip, also after a complete member), "gzip: invalid checksum" (CRC-32 or length of a member),
// "flate: corrupt input before offset N" (N counted from the start of the member's deflate data),
// "unexpected EOF" (the input ends inside a member) and the `limit` error. An empty input is an empty
// body. After an error every later call returns the same error.
class GzipStream {
 public:
  // `limitError` is returned once the output would grow beyond `outputLimit` bytes.
  GzipStream(std::size_t outputLimit, std::string limitError);
  ~GzipStream();
  GzipStream(const GzipStream&) = delete;
  GzipStream& operator=(const GzipStream&) = delete;

  // Decompresses `input`, appending to `out`.
  std::optional<std::string> Feed(std::string_view input, std::string& out);
  // The input has ended.
  std::optional<std::string> Finish();

 private:
  enum class State { Header, Deflate, Trailer, Failed };
  std::optional<std::string> Fail(std::string text);
  std::optional<std::string> Inflate(std::string& out, std::size_t& used);

  std::size_t outputLimit_;
  std::string limitError_;
  State state_ = State::Header;
  std::string pending_;  // input not yet consumed
  std::string error_;
  struct Zlib;
  std::unique_ptr<Zlib> zlib_;
  std::uint32_t crc_ = 0;
  std::uint32_t size_ = 0;         // member length modulo 2^32, as the trailer stores it
  std::uint64_t memberInput_ = 0;  // deflate bytes consumed in the current member
};

}  // namespace rates::detail
