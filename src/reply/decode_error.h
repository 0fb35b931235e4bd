#pragma once
// The error of decoding a reply body, apart from the decoder so that its parts can name it.
#include <string>

namespace reply {

// Why a body is not a well-formed reply, in the words the user is shown.
struct DecodeError {
  std::string text;
};

}  // namespace reply
