#pragma once
// Decoding a reply body into the envelope, with the exact error texts of a strict JSON decoder.
#include <string_view>

#include "reply/decode_error.h"
#include "reply/records.h"
#include "result/result.h"

namespace reply {

// Validates the whole body first, so a syntax error anywhere is the error. Otherwise fills the
// envelope by key; the first value in document order that does not fit its field is the error.
result::Result<GetLatestBody, DecodeError> Decode(std::string_view body);

}  // namespace reply
