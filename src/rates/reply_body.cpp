#include "rates/detail/reply_body.h"

#include "rates/detail/failure_text.h"

namespace rates::detail {

ReplyBody::ReplyBody(bool gunzip, std::size_t limit) : limit_(limit) {
  if (gunzip) gzip_ = std::make_unique<GzipStream>(limit, DecompressedBodyTooLargeCause(limit));
}

CauseOr<Done> ReplyBody::Expect(std::uint64_t more) const {
  if (rawBytes_ > limit_ || more > limit_ - rawBytes_) return Cause{BodyTooLargeCause(limit_)};
  return Done{};
}

CauseOr<Done> ReplyBody::Append(std::string_view raw) {
  rawBytes_ += raw.size();
  if (rawBytes_ > limit_) return Cause{BodyTooLargeCause(limit_)};
  if (gzip_) return gzip_->Feed(raw, bytes_);
  bytes_.append(raw);
  return Done{};
}

CauseOr<Done> ReplyBody::Finish() {
  if (gzip_) return gzip_->Finish();
  return Done{};
}

}  // namespace rates::detail
