#pragma once
// A failed fetch, carrying the text the user is shown.
#include <string>

namespace rates {

struct Error {
  std::string text;
};

}  // namespace rates
