/*
 * Builds the author screen's six lines, each ending in "\n": a welcome naming the website, then
 * the labelled name, IM and email lines between two 40-dash rules.
 */
#include "app/author.h"

namespace app {

std::vector<std::string> AuthorInformation(const AuthorDetails& details) {
  const std::string rule(40, '-');
  // Each view is copied into the new strings, so the returned lines stay valid after `details`
  // goes away.
  return {
      "welcome to our website " + std::string(details.website) + "\n",
      rule + "\n",
      "软件名称：Tesqual\n",
      "腾讯扣扣：" + std::string(details.im) + "\n",
      "电子邮箱：" + std::string(details.email) + "\n",
      rule + "\n",
  };
}

}  // namespace app
