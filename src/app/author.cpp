#include "app/author.h"

#include <string>

namespace app {

void AuthorInformation(const AuthorDetails& details, lineout::LineOutput& out) {
  const std::string rule(40, '-');
  out.WriteLine("welcome to our website " + std::string(details.website) + "\n");
  out.WriteLine(rule + "\n");
  out.WriteLine("软件名称：Tesqual\n");
  out.WriteLine("腾讯扣扣：" + std::string(details.im) + "\n");
  out.WriteLine("电子邮箱：" + std::string(details.email) + "\n");
  out.WriteLine(rule + "\n");
}

}  // namespace app
