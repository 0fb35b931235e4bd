// libFuzzer target for the gzip decoder of reply bodies.
//
// Input: a mode byte (bit 0: build the stream; bits 1-3: the output bound), a byte that chooses how the
// stream is cut into pieces, then either the stream itself, or (built) an options byte, two bytes
// that place and give a damaged byte, and the plain bytes, which the target compresses with zlib into
// one to three members with the header fields the options name.
// Properties:
// - The output never grows beyond the bound, also on the way to a failure; after a failure every
//   later call gives the same failure; every failure text is one the decoder names.
// - The outcome (the output, or the failure text) is the same whether the stream comes whole or in
//   pieces.
// - Wherever zlib's own gzip decoder takes the whole stream and its output fits the bound, the
//   decoder succeeds with the same output.
// - A stream that zlib made gives exactly its plain bytes, or the bound's failure when they are
//   longer. With a byte of its deflate data or trailers damaged it fails or still gives exactly those
//   bytes; with a header byte damaged (a length or flag can turn it into another valid stream) it
//   may give what zlib gives.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz_support.h"
#include "rates/detail/failure_text.h"
#include "rates/detail/gzip_stream.h"

namespace {

using fuzz::Require;
using rates::detail::GzipFault;
using rates::detail::GzipFaultCause;
using rates::detail::GzipStream;

constexpr std::size_t kBounds[] = {0, 1, 10, 100, 4096, 65536, 300000, std::size_t{1} << 20};
constexpr std::string_view kLimitText = "over the bound";

struct Outcome {
  std::string out;
  std::optional<std::string> error;
};

bool IsKnownFailure(const std::string& text) {
  if (text == kLimitText) return true;
  for (const GzipFault fault :
       {GzipFault::kInvalidHeader, GzipFault::kInvalidChecksum, GzipFault::kTruncated, GzipFault::kOutOfMemory}) {
    if (text == GzipFaultCause(fault).text) return true;
  }
  constexpr std::string_view kCorrupt = "flate: corrupt input before offset ";
  if (text.rfind(kCorrupt, 0) != 0 || text.size() == kCorrupt.size()) return false;
  return text.find_first_not_of("0123456789", kCorrupt.size()) == std::string::npos;
}

// Feeds `stream` in pieces whose sizes follow from `cut` (0: whole), then ends it.
Outcome Decode(std::string_view stream, std::size_t bound, std::uint8_t cut) {
  GzipStream gzip(bound, {std::string(kLimitText)});
  Outcome o;
  std::uint32_t state = cut;
  do {
    std::size_t piece = stream.size();
    if (cut != 0) {
      state = state * 1103515245u + 12345u;
      piece = (state >> 16) % (std::size_t{1} << (1 + cut % 12));  // 0 now and then: an empty piece
    }
    const std::string_view part = stream.substr(0, piece);
    stream.remove_prefix(part.size());
    const auto fed = gzip.Feed(part, o.out);
    Require(o.out.size() <= bound, "the output grew beyond the bound", std::to_string(o.out.size()));
    if (!fed.ok()) {
      o.error = fed.error().text;
      break;
    }
  } while (!stream.empty());
  if (!o.error) {
    const auto finished = gzip.Finish();
    if (!finished.ok()) o.error = finished.error().text;
  }
  if (o.error) {
    Require(IsKnownFailure(*o.error), "an unknown failure text", *o.error);
    std::string more;
    const auto again = gzip.Feed("\x1f\x8b", more);
    Require(!again.ok() && again.error().text == *o.error && more.empty(),
            "a call after a failure did not give the same failure", *o.error);
    const auto finish = gzip.Finish();
    Require(!finish.ok() && finish.error().text == *o.error, "Finish after a failure did not fail alike", *o.error);
  }
  return o;
}

// zlib's own decoding of a stream of gzip members, up to `bound` + 1 bytes; none when it fails.
std::optional<std::string> ZlibDecode(std::string_view stream, std::size_t bound) {
  std::string out;
  if (stream.empty()) return out;
  z_stream zs{};
  if (inflateInit2(&zs, 16 + MAX_WBITS) != Z_OK) return std::nullopt;
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
  zs.avail_in = static_cast<uInt>(stream.size());
  unsigned char buffer[16384];
  std::optional<std::string> result;
  for (;;) {
    zs.next_out = buffer;
    zs.avail_out = sizeof buffer;
    const int rc = inflate(&zs, Z_NO_FLUSH);
    out.append(reinterpret_cast<const char*>(buffer), sizeof buffer - zs.avail_out);
    if (out.size() > bound) {
      result = out;
      break;
    }
    if (rc == Z_STREAM_END) {
      if (zs.avail_in == 0) {
        result = out;
        break;
      }
      inflateReset(&zs);  // the next member
      continue;
    }
    if (rc != Z_OK) break;  // damaged or cut short
  }
  inflateEnd(&zs);
  return result;
}

// The length of the header that Member writes with these options.
std::size_t HeaderBytes(std::uint8_t options) {
  return 10 + (options & 0x20 ? 9 : 0) + (options & 0x40 ? 11 : 0) + (options & 0x80 ? 10 : 0) +
         ((options / 20) % 2 ? 2 : 0);
}

// One gzip member of `plain` as zlib writes it, with the header fields `options` names.
std::string Member(std::string_view plain, std::uint8_t options) {
  z_stream zs{};
  const int level = options % 10;
  const int strategy = (options / 10) % 2 == 0 ? Z_DEFAULT_STRATEGY : Z_HUFFMAN_ONLY;
  if (deflateInit2(&zs, level, Z_DEFLATED, 16 + MAX_WBITS, 8, strategy) != Z_OK) return {};
  gz_header header{};
  unsigned char extra[] = {'T', 'q', 3, 0, 'a', 'b', 'c'};
  unsigned char name[] = "rates.json";
  unsigned char comment[] = "a comment";
  if (options & 0x20) {
    header.extra = extra;
    header.extra_len = sizeof extra;
  }
  if (options & 0x40) header.name = name;
  if (options & 0x80) header.comment = comment;
  header.hcrc = (options / 20) % 2;
  header.os = 3;
  deflateSetHeader(&zs, &header);
  std::string out(deflateBound(&zs, plain.size()) + 64, '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
  zs.avail_in = static_cast<uInt>(plain.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&zs, Z_FINISH);
  Require(rc == Z_STREAM_END, "zlib could not compress", plain);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

void CheckAlike(const Outcome& whole, const Outcome& cut) {
  Require(whole.error == cut.error, "the outcome depends on how the stream is cut",
          whole.error.value_or("(none)") + " / " + cut.error.value_or("(none)"));
  if (!whole.error) Require(whole.out == cut.out, "the output depends on how the stream is cut", whole.out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::InputReader input(data, size);
  const std::uint8_t mode = input.Byte();
  const std::uint8_t cut = input.Byte();
  const std::size_t bound = kBounds[(mode >> 1) % 8];

  if ((mode & 1) == 0) {
    const std::string_view stream = input.Rest();
    const Outcome whole = Decode(stream, bound, 0);
    CheckAlike(whole, Decode(stream, bound, cut == 0 ? 1 : cut));
    const std::optional<std::string> reference = ZlibDecode(stream, bound);
    if (reference && reference->size() <= bound) {
      Require(!whole.error && whole.out == *reference, "zlib decodes the stream, the decoder does not alike",
              whole.error.value_or(whole.out));
    }
    return 0;
  }

  const std::uint8_t options = input.Byte();
  const std::uint8_t damageAt = input.Byte();
  const std::uint8_t damage = input.Byte();
  const std::string_view plain = input.Rest();
  std::string stream;
  const std::size_t members = 1 + options % 3;
  std::vector<std::pair<std::size_t, std::size_t>> headers;  // where each member header starts and ends
  for (std::size_t m = 0; m < members; ++m) {
    const std::size_t from = plain.size() * m / members;
    const std::size_t to = plain.size() * (m + 1) / members;
    const auto memberOptions = static_cast<std::uint8_t>(options + m * 37);
    headers.emplace_back(stream.size(), stream.size() + HeaderBytes(memberOptions));
    stream += Member(plain.substr(from, to - from), memberOptions);
  }
  const bool damaged = damage != 0;
  const std::size_t damagedAt = (static_cast<std::size_t>(damageAt) * 7919) % stream.size();
  bool headerDamaged = false;  // the damage struck a member header, which no checksum covers
  for (const auto& [start, end] : headers)
    headerDamaged = headerDamaged || (damaged && damagedAt >= start && damagedAt < end);
  if (damaged) stream[damagedAt] ^= static_cast<char>(damage);

  const Outcome whole = Decode(stream, bound, 0);
  CheckAlike(whole, Decode(stream, bound, cut == 0 ? 1 : cut));
  if (!damaged && plain.size() <= bound) {
    Require(!whole.error && whole.out == plain, "a stream that zlib made does not give its plain bytes",
            whole.error.value_or(whole.out));
  } else if (!damaged) {
    Require(whole.error == kLimitText, "a stream beyond the bound did not fail with the bound's text",
            whole.error.value_or(whole.out));
  } else if (!whole.error && !headerDamaged) {
    Require(whole.out == plain && plain.size() <= bound, "damaged deflate data or trailer gave other bytes", whole.out);
  } else if (!whole.error) {  // a damaged length or flag can make another valid stream
    const std::optional<std::string> reference = ZlibDecode(stream, bound);
    Require(whole.out == plain || !reference || *reference == whole.out, "a damaged header gave other bytes than zlib",
            whole.out);
  }
  return 0;
}
