#pragma once
// The author screen: six fixed lines with the maker's contact details.
#include <string_view>

#include "lineout/lineout.h"

namespace app {

struct AuthorDetails {
  std::string_view website;
  std::string_view im;
  std::string_view email;
};

void AuthorInformation(const AuthorDetails& details, lineout::LineOutput& out);

}  // namespace app
