// The width memo drops the least recently used entry and keeps mode pairs apart.
#include "textwidth/detail/width_memo.h"

#include <gtest/gtest.h>

namespace textwidth::detail {
namespace {

TEST(WidthMemo, DropsTheLeastRecentlyUsedEntry) {
  WidthMemo memo(2);
  memo.Store(0, "a", 1);
  memo.Store(0, "b", 2);
  EXPECT_EQ(memo.Find(0, "a"), 1u);  // "a" is now the most recent
  memo.Store(0, "c", 3);
  EXPECT_EQ(memo.Size(), 2u);
  EXPECT_EQ(memo.Find(0, "b"), std::nullopt);
  EXPECT_EQ(memo.Find(0, "a"), 1u);
  EXPECT_EQ(memo.Find(0, "c"), 3u);
}

TEST(WidthMemo, StoringAgainRefreshesInsteadOfDuplicating) {
  WidthMemo memo(2);
  memo.Store(0, "a", 1);
  memo.Store(0, "b", 2);
  memo.Store(0, "a", 1);
  memo.Store(0, "c", 3);
  EXPECT_EQ(memo.Size(), 2u);
  EXPECT_EQ(memo.Find(0, "a"), 1u);
  EXPECT_EQ(memo.Find(0, "b"), std::nullopt);
}

TEST(WidthMemo, KeysOnModesAndText) {
  WidthMemo memo(8);
  memo.Store(0, "x", 1);
  memo.Store(1, "x", 2);
  EXPECT_EQ(memo.Find(0, "x"), 1u);
  EXPECT_EQ(memo.Find(1, "x"), 2u);
  EXPECT_EQ(memo.Find(3, "x"), std::nullopt);
  memo.Clear();
  EXPECT_EQ(memo.Size(), 0u);
  EXPECT_EQ(memo.Find(0, "x"), std::nullopt);
}

TEST(WidthMemo, HoldsAtMostItsCapacity) {
  WidthMemo memo(8192);
  for (int i = 0; i < 10000; ++i) memo.Store(0, std::to_string(i), static_cast<std::size_t>(i));
  EXPECT_EQ(memo.Size(), 8192u);
  EXPECT_EQ(memo.Find(0, "1807"), std::nullopt);
  EXPECT_EQ(memo.Find(0, "1808"), 1808u);
}

}  // namespace
}  // namespace textwidth::detail
