#pragma once
// The texts of a malformed reply: the offending byte as the user sees it, and the error wording.
#include <string>
#include <string_view>

#include "reply/decode_error.h"

namespace reply::detail {

// The byte between single quotes as it appears in an error text: printable ASCII as itself (the
// apostrophe and the backslash escaped), control bytes as escapes, and a byte of 0x80 or more as
// the character with that code point, or as a \u escape when that character is not printable.
std::string QuotedByte(unsigned char byte);

// "invalid character 'x' " followed by the context, e.g. "looking for beginning of value".
DecodeError InvalidCharacter(unsigned char byte, std::string_view context);

// The body is empty, blank or ends inside a value.
DecodeError UnexpectedEnd();

}  // namespace reply::detail
