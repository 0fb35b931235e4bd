#include "app/failure_line.h"

#include <gtest/gtest.h>

#include <regex>

namespace app {
namespace {

TEST(FailureLineTest, StampsLocalTimeAndEndsInCarriageReturnLineFeed) {
  std::tm when{};
  when.tm_year = 2024 - 1900;
  when.tm_mon = 0;
  when.tm_mday = 2;
  when.tm_hour = 9;
  when.tm_min = 5;
  when.tm_sec = 7;
  EXPECT_EQ(FailureLine("boom", when), "2024/01/02 09:05:07 获取工商银行牌价错误：boom\r\n");
}

TEST(FailureLineTest, PadsEarlyYearsToFourDigitsAndEndsInCrLfAfterTheTextsOwnLineFeed) {
  std::tm when{};
  when.tm_year = 987 - 1900;
  when.tm_mon = 11;
  when.tm_mday = 31;
  when.tm_hour = 23;
  when.tm_min = 59;
  when.tm_sec = 59;
  EXPECT_EQ(FailureLine("ends in a line feed\n", when),
            "0987/12/31 23:59:59 获取工商银行牌价错误：ends in a line feed\n\r\n");
}

TEST(FailureLineTest, NowHasTheStampShape) {
  const std::string line = FailureLineNow("x");
  EXPECT_TRUE(std::regex_match(line, std::regex(R"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d 获取工商银行牌价错误：x\r\n)")))
      << line;
}

}  // namespace
}  // namespace app
