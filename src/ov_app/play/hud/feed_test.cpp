/*
 * Drives the feed through `push` and reads the stored lines back, covering repeats, the cap of
 * four and the cleaning of outside text.
 */
#include "ov_app/play/hud/feed.hpp"

#include <gtest/gtest.h>

namespace ov_app::play::hud::feed {
namespace {

std::vector<std::string> texts(const Feed& f) {
  std::vector<std::string> out;
  for (const FeedLine& l : f.lines) out.push_back(l.text);
  return out;
}

TEST(HudFeedTest, ARepeatMovesToTheBottomCounted) {
  Feed f;
  f.push("A", 1);
  f.lines[0].age = 2.5f;
  f.push("B", 0);
  f.push("A", 4);
  EXPECT_EQ(texts(f), (std::vector<std::string>{"B", "A"}));
  EXPECT_EQ(f.lines[1].count, 2u);
  EXPECT_EQ(f.lines[1].age, 0.0f);
  // The style bits merge: 1 | 4 is 5.
  EXPECT_EQ(f.lines[1].flags, 5);
  EXPECT_EQ(f.lines[0].count, 1u);
}

TEST(HudFeedTest, KeepsTheLastFourDistinctLines) {
  Feed f;
  for (const char* t : {"1", "2", "3", "4", "5"}) f.push(t, 0);
  EXPECT_EQ(texts(f), (std::vector<std::string>{"2", "3", "4", "5"}));
}

TEST(HudFeedTest, OutsideTextIsCleaned) {
  Feed f;
  // 0xC3 opens a two-byte UTF-8 sequence that the string never finishes, so U+FFFD (EF BF BD)
  // takes its place.
  f.push("bad \xC3", 0);
  EXPECT_EQ(f.lines[0].text, "bad \xEF\xBF\xBD");
  f.push(std::string(5000, 'x'), 0);
  EXPECT_LE(f.lines[1].text.size(), 4096u);
}

}  // namespace
}  // namespace ov_app::play::hud::feed
