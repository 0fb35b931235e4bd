#pragma once
// The author screen: six fixed lines with the maker's contact details.
#include <string>
#include <string_view>
#include <vector>

namespace app {

struct AuthorDetails {
  std::string_view website;
  std::string_view im;
  std::string_view email;
};

// The author screen's lines, each ending in "\n", for the flow to write.
std::vector<std::string> AuthorInformation(const AuthorDetails& details);

}  // namespace app
