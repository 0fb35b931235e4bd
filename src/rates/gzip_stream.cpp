#include "rates/detail/gzip_stream.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <new>

namespace rates::detail {
namespace {

constexpr unsigned char kFlagHeaderCrc = 0x02;
constexpr unsigned char kFlagExtra = 0x04;
constexpr unsigned char kFlagName = 0x08;
constexpr unsigned char kFlagComment = 0x10;

// Length of the complete member header at the start of `in`; 0 when more bytes are needed, -1 when it
// is no gzip header. The fixed part is judged only once all of its ten bytes are there.
long HeaderLength(std::string_view in) {
  if (in.size() < 10) return 0;
  const auto* p = reinterpret_cast<const unsigned char*>(in.data());
  if (p[0] != 0x1f || p[1] != 0x8b || p[2] != 8) return -1;
  const unsigned char flags = p[3];
  std::size_t pos = 10;
  if (flags & kFlagExtra) {
    if (in.size() < pos + 2) return 0;
    pos += 2 + (static_cast<std::size_t>(p[pos]) | static_cast<std::size_t>(p[pos + 1]) << 8);
    if (in.size() < pos) return 0;
  }
  for (unsigned char field : {kFlagName, kFlagComment}) {
    if (flags & field) {
      const auto end = in.find('\0', pos);
      if (end == std::string_view::npos) return 0;
      pos = end + 1;
    }
  }
  if (flags & kFlagHeaderCrc) {
    if (in.size() < pos + 2) return 0;
    const uLong crc = crc32(0L, p, static_cast<uInt>(pos));
    if ((crc & 0xffff) != (static_cast<uLong>(p[pos]) | static_cast<uLong>(p[pos + 1]) << 8)) return -1;
    pos += 2;
  }
  return static_cast<long>(pos);
}

std::uint32_t Le32(const char* s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s);
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

}  // namespace

// Output is inflated in pieces of this size before it is checked against the limit and appended.
constexpr std::size_t kOutputPiece = std::size_t{64} << 10;

struct GzipStream::Zlib {
  z_stream zs{};
  bool ready = false;
  // On the heap, not the stack: a frame this large has every page probed on entry (stack-clash
  // protection), while here only the pages that output is written to are ever touched.
  std::unique_ptr<unsigned char[]> piece;
};

GzipStream::GzipStream(std::size_t outputLimit, Cause limitError)
    : outputLimit_(outputLimit), limitError_(std::move(limitError)), zlib_(std::make_unique<Zlib>()) {}

GzipStream::~GzipStream() {
  if (zlib_->ready) inflateEnd(&zlib_->zs);
}

Cause GzipStream::Fail(Cause cause) {
  state_ = State::kFailed;
  error_ = std::move(cause);
  pending_.clear();
  return error_;
}

CauseOr<Done> GzipStream::Feed(std::string_view input, std::string& out) {
  if (state_ == State::kFailed) return error_;
  pending_.append(input);
  std::size_t used = 0;
  for (;;) {
    const std::string_view rest = std::string_view(pending_).substr(used);
    if (state_ == State::kHeader) {
      const long length = HeaderLength(rest);
      if (length < 0) return Fail(GzipFaultCause(GzipFault::kInvalidHeader));
      if (length == 0) break;
      used += static_cast<std::size_t>(length);
      z_stream& zs = zlib_->zs;
      if (!zlib_->ready) {
        // Raw deflate: the member header and trailer are read here, not by zlib's gzip mode, so that a
        // bad header and a wrong checksum or length each get their own text, and members may follow
        // one another.
        if (inflateInit2(&zs, -MAX_WBITS) != Z_OK) return Fail(GzipFaultCause(GzipFault::kOutOfMemory));
        zlib_->ready = true;
        zlib_->piece.reset(new (std::nothrow) unsigned char[kOutputPiece]);
        if (!zlib_->piece) return Fail(GzipFaultCause(GzipFault::kOutOfMemory));
      } else {
        inflateReset(&zs);
      }
      crc_ = static_cast<std::uint32_t>(crc32(0L, Z_NULL, 0));
      size_ = 0;
      memberInput_ = 0;
      state_ = State::kDeflate;
    } else if (state_ == State::kDeflate) {
      if (rest.empty()) break;
      const CauseOr<Done> inflated = Inflate(out, used);
      if (!inflated.ok()) return inflated.error();
      if (state_ == State::kDeflate) break;  // all input taken, the member goes on
    } else {                                 // Trailer
      if (rest.size() < 8) break;
      if (Le32(rest.data()) != crc_ || Le32(rest.data() + 4) != size_)
        return Fail(GzipFaultCause(GzipFault::kInvalidChecksum));
      used += 8;
      state_ = State::kHeader;
    }
  }
  pending_.erase(0, used);
  return Done{};
}

// Inflates from pending_[used..] until the input is used up or the member's deflate data ends.
CauseOr<Done> GzipStream::Inflate(std::string& out, std::size_t& used) {
  z_stream& zs = zlib_->zs;
  unsigned char* const buffer = zlib_->piece.get();
  const std::size_t available = std::min<std::size_t>(pending_.size() - used, UINT_MAX);
  zs.next_in = reinterpret_cast<Bytef*>(pending_.data() + used);
  zs.avail_in = static_cast<uInt>(available);
  for (;;) {
    zs.next_out = buffer;
    zs.avail_out = kOutputPiece;
    const int rc = inflate(&zs, Z_NO_FLUSH);
    const std::size_t produced = kOutputPiece - zs.avail_out;
    const std::size_t consumed = available - zs.avail_in;
    if (produced > 0) {
      if (out.size() + produced > outputLimit_) return Fail(limitError_);
      out.append(reinterpret_cast<const char*>(buffer), produced);
      crc_ = static_cast<std::uint32_t>(crc32(crc_, buffer, static_cast<uInt>(produced)));
      size_ += static_cast<std::uint32_t>(produced);
    }
    if (rc == Z_DATA_ERROR || rc == Z_NEED_DICT) {
      return Fail(GzipFaultCause(GzipFault::kCorruptInput, memberInput_ + consumed));
    }
    if (rc == Z_MEM_ERROR) return Fail(GzipFaultCause(GzipFault::kOutOfMemory));
    if (rc == Z_STREAM_END) {
      used += consumed;
      memberInput_ += consumed;
      state_ = State::kTrailer;
      return Done{};
    }
    // Z_OK or Z_BUF_ERROR: go on while output space ran out, else all input has been taken.
    if (zs.avail_out != 0 && zs.avail_in == 0) {
      used += consumed;
      memberInput_ += consumed;
      return Done{};
    }
    if (rc == Z_BUF_ERROR && produced == 0) {  // no progress possible: cannot happen with input left
      return Fail(GzipFaultCause(GzipFault::kCorruptInput, memberInput_ + consumed));
    }
  }
}

CauseOr<Done> GzipStream::Finish() {
  if (state_ == State::kFailed) return error_;
  if (state_ == State::kHeader && pending_.empty()) return Done{};
  return Fail(GzipFaultCause(GzipFault::kTruncated));
}

}  // namespace rates::detail
