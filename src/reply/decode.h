#pragma once
// Decoding a reply body into the envelope, with the exact error texts of a strict JSON decoder.
#include <optional>
#include <string>
#include <string_view>

#include "reply/records.h"

namespace reply {

// Why a body is not a well-formed reply, in the words the user is shown.
struct DecodeError {
  std::string text;
};

// Validates the whole body first; on a syntax error the envelope is left untouched. Otherwise fills
// the envelope by key and returns the first type error in document order, if any. After a type error
// the envelope is only partly filled: a "data" list with an element of the wrong kind stores nothing.
std::optional<DecodeError> Decode(std::string_view body, GetLatestBody& envelope);

}  // namespace reply
