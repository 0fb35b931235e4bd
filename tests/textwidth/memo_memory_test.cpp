// Measuring many long texts keeps only a bounded amount of memory behind: the width memo is bounded
// in bytes, not only in entries. The heap counter counts every allocation, so this runs on its own.
#include <gtest/gtest.h>

#include <string>

#include "support/heap_counter.h"
#include "textwidth/textwidth.h"

namespace textwidth {
namespace {

TEST(WidthMemoMemory, LongTextsLeaveLittleBehind) {
  constexpr int kTexts = 2000;
  std::string text = "美" + std::string(40000, ' ');  // padded like a wide cell, not plain ASCII
  const long long before = heap_counter::LiveBytes();
  for (int i = 0; i < kTexts; ++i) {
    text.replace(3, 6, std::to_string(100000 + i));  // a different text each time
    EXPECT_EQ(TextColumns(text), 40002u);
  }
  // 2,000 texts of 40 KB: 80 MB if each were kept.
  EXPECT_LT(heap_counter::LiveBytes() - before, 4LL << 20);
}

}  // namespace
}  // namespace textwidth
