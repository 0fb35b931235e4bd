#include "app/failure_line.h"

#include <cstdio>

namespace app {

std::string FailureLine(std::string_view errorText, const std::tm& when) {
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%04d/%02d/%02d %02d:%02d:%02d ", when.tm_year + 1900, when.tm_mon + 1,
                when.tm_mday, when.tm_hour, when.tm_min, when.tm_sec);
  // Always "\r\n" at the end, whatever the text itself ends in (a line feed of its own stays).
  return std::string(stamp) + "获取工商银行牌价错误：" + std::string(errorText) + "\r\n";
}

std::string FailureLineNow(std::string_view errorText) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return FailureLine(errorText, local);
}

}  // namespace app
