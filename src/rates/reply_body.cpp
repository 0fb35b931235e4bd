#include "rates/detail/reply_body.h"

namespace rates::detail {

std::string BodyTooLargeText(std::size_t limit) {
  return "reply body exceeds " + std::to_string(limit) + " bytes";
}

ReplyBody::ReplyBody(bool gunzip, std::size_t limit) : limit_(limit) {
  if (gunzip) gzip_ = std::make_unique<GzipStream>(limit, BodyTooLargeText(limit) + " after decompression");
}

std::optional<std::string> ReplyBody::Append(std::string_view raw) {
  rawBytes_ += raw.size();
  if (rawBytes_ > limit_) return BodyTooLargeText(limit_);
  if (gzip_) return gzip_->Feed(raw, bytes_);
  bytes_.append(raw);
  return std::nullopt;
}

std::optional<std::string> ReplyBody::Finish() {
  if (gzip_) return gzip_->Finish();
  return std::nullopt;
}

}  // namespace rates::detail
