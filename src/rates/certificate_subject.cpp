/*
 * Walks a certificate's DER just far enough to reach the subject. The outer SEQUENCE must cover
 * every byte, and then the to-be-signed fields are taken in order, each checked only by its tag.
 * The subject's full encoding comes back as a view into `der`.
 */
#include "rates/detail/certificate_subject.h"

#include <cstddef>

namespace rates::detail {
namespace {

constexpr unsigned char kSequence = 0x30;
constexpr unsigned char kInteger = 0x02;
constexpr unsigned char kVersionTag = 0xa0;  // [0] EXPLICIT

struct Element {
  unsigned char tag = 0;
  std::string_view whole;  // tag, length and content
  std::string_view contents;
};

// The DER element at the start of `in`: one tag byte, a definite length of at most four bytes.
std::optional<Element> Next(std::string_view in) {
  if (in.size() < 2) return std::nullopt;
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(in[i]); };
  std::size_t pos = 2;
  // Long form example: 82 01 2C gives count 2 and length 0x012C = 300, with the contents from pos
  // 4; a first length byte below 0x80 is the length itself.
  std::size_t length = byte(1);
  if (length & 0x80) {
    const std::size_t count = length & 0x7f;
    if (count == 0 || count > 4 || in.size() < 2 + count) return std::nullopt;
    length = 0;
    for (std::size_t i = 0; i < count; ++i) length = (length << 8) | byte(2 + i);
    pos += count;
  }
  // pos is at most in.size() here, so the subtraction cannot wrap.
  if (in.size() - pos < length) return std::nullopt;
  return Element{byte(0), in.substr(0, pos + length), in.substr(pos, length)};
}

}  // namespace

std::optional<std::string_view> CertificateSubject(std::string_view der) {
  const auto certificate = Next(der);
  if (!certificate || certificate->tag != kSequence || certificate->whole.size() != der.size()) return std::nullopt;
  const auto tbs = Next(certificate->contents);
  if (!tbs || tbs->tag != kSequence) return std::nullopt;

  std::string_view rest = tbs->contents;
  const auto take = [&](unsigned char tag) -> std::optional<Element> {
    auto element = Next(rest);
    if (!element || element->tag != tag) return std::nullopt;
    rest.remove_prefix(element->whole.size());
    return element;
  };
  // The version is optional, so it is skipped only when present rather than required like the
  // fields after it.
  if (const auto first = Next(rest); first && first->tag == kVersionTag) rest.remove_prefix(first->whole.size());
  if (!take(kInteger) || !take(kSequence) || !take(kSequence) || !take(kSequence)) return std::nullopt;
  const auto subject = take(kSequence);
  if (!subject) return std::nullopt;
  return subject->whole;
}

}  // namespace rates::detail
