#pragma once
// The author screen: six fixed lines with the maker's contact details.
#include <string_view>

#include "table/line_output.h"

namespace app {

struct AuthorDetails {
  std::string_view website;
  std::string_view im;
  std::string_view email;
};

void AuthorInformation(const AuthorDetails& details, table::LineOutput& out);

}  // namespace app
