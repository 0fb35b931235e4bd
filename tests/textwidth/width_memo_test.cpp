// The width memo drops the least recently used entry, keeps mode pairs apart and holds at most its
// entries and bytes.
#include "textwidth/detail/width_memo.h"

#include <gtest/gtest.h>

#include <string>

namespace textwidth::detail {
namespace {

constexpr std::size_t kPlentyOfBytes = std::size_t{1} << 30;

TEST(WidthMemo, DropsTheLeastRecentlyUsedEntry) {
  WidthMemo memo(2, kPlentyOfBytes);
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
  WidthMemo memo(2, kPlentyOfBytes);
  memo.Store(0, "a", 1);
  memo.Store(0, "b", 2);
  memo.Store(0, "a", 1);
  memo.Store(0, "c", 3);
  EXPECT_EQ(memo.Size(), 2u);
  EXPECT_EQ(memo.Find(0, "a"), 1u);
  EXPECT_EQ(memo.Find(0, "b"), std::nullopt);
}

TEST(WidthMemo, KeysOnModesAndText) {
  WidthMemo memo(8, kPlentyOfBytes);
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
  WidthMemo memo(8192, kPlentyOfBytes);
  for (int i = 0; i < 10000; ++i) memo.Store(0, std::to_string(i), static_cast<std::size_t>(i));
  EXPECT_EQ(memo.Size(), 8192u);
  EXPECT_EQ(memo.Find(0, "1807"), std::nullopt);
  EXPECT_EQ(memo.Find(0, "1808"), 1808u);
}

TEST(WidthMemo, HoldsAtMostItsBytes) {
  constexpr std::size_t kBytes = 64 * 1024;
  WidthMemo memo(8192, kBytes);
  const std::string padding(1000, ' ');
  for (int i = 0; i < 1000; ++i) memo.Store(0, std::to_string(i) + padding, 1);
  EXPECT_LE(memo.Bytes(), kBytes);
  EXPECT_GT(memo.Size(), 40u);  // about 64 KiB / (1003 + 128) entries: the most recent ones
  EXPECT_EQ(memo.Find(0, "999" + padding), 1u);
  EXPECT_EQ(memo.Find(0, "0" + padding), std::nullopt);

  // A text longer than its fair share is not kept, and does not push the others out.
  memo.Store(0, std::string(kBytes / 2, 'x'), 1);
  EXPECT_EQ(memo.Find(0, std::string(kBytes / 2, 'x')), std::nullopt);
  EXPECT_EQ(memo.Find(0, "999" + padding), 1u);
  memo.Clear();
  EXPECT_EQ(memo.Bytes(), 0u);
}

}  // namespace
}  // namespace textwidth::detail
