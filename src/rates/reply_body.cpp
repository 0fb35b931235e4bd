#include "rates/detail/reply_body.h"

#include "rates/detail/failure_text.h"

namespace rates::detail {

ReplyBody::ReplyBody(bool gunzip, std::size_t limit) : limit_(limit) {
  if (gunzip) gzip_ = std::make_unique<GzipStream>(limit, DecompressedBodyTooLargeCause(limit));
}

CauseOr<Done> ReplyBody::Expect(std::uint64_t more) const {
  if (rawBytes_ > limit_ || more > limit_ - rawBytes_) return BodyTooLargeCause(limit_);
  return Done{};
}

// The bytes within the bound are taken first, so that a fault in them is the one reported whatever
// pieces the body arrives in.
CauseOr<Done> ReplyBody::Append(std::string_view raw) {
  const std::size_t room = rawBytes_ < limit_ ? limit_ - rawBytes_ : 0;
  const std::string_view within = raw.substr(0, room);
  rawBytes_ += within.size();
  if (gzip_) {
    CauseOr<Done> fed = gzip_->Feed(within, bytes_);
    if (!fed.ok()) return fed;
  } else {
    bytes_.append(within);
  }
  if (raw.size() > within.size()) return BodyTooLargeCause(limit_);
  return Done{};
}

CauseOr<Done> ReplyBody::Finish() {
  if (gzip_) return gzip_->Finish();
  return Done{};
}

}  // namespace rates::detail
