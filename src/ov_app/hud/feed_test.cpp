#include "ov_app/hud/feed.hpp"

#include <gtest/gtest.h>

#include <tuple>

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
  f.push("bad \xC3", 0);
  EXPECT_EQ(f.lines[0].text, "bad \xEF\xBF\xBD");
  f.push(std::string(5000, 'x'), 0);
  EXPECT_LE(f.lines[1].text.size(), 4096u);
}

TEST(HudFeedTest, LinesLiveThreeSecondsHighlightedOnesFourAndAHalf) {
  Feed f;
  f.clock = 10.0;
  f.push("plain", 0);
  f.push("loud", kHighlighted);
  for (int k = 0; k < 5; ++k) age_feed(f, 0.5f);
  EXPECT_EQ(texts(f), (std::vector<std::string>{"plain", "loud"}));  // 2.5 s
  age_feed(f, 0.5f);                                                 // 3.0 s: the plain line's life is reached
  EXPECT_EQ(texts(f), (std::vector<std::string>{"loud"}));
  age_feed(f, 1.4f);
  EXPECT_EQ(f.lines.size(), 1u);
  age_feed(f, 0.1f);
  EXPECT_TRUE(f.lines.empty());
  EXPECT_NEAR(f.clock, 10.0 + 3.0 + 1.5, 1e-6);
}

TEST(HudFeedTest, ANewBannerReplacesTheOldAndStartsItsLifeAgain) {
  Feed f;
  f.show_banner("One", "a");
  age_feed(f, 2.0f);
  f.show_banner("Two", "b");
  age_feed(f, 2.0f);
  ASSERT_TRUE(f.banner);
  EXPECT_EQ(f.banner->title, "Two");
  age_feed(f, 0.6f);
  EXPECT_FALSE(f.banner);
}

// The danger notice along a walk: each step is (skill, country level, seconds of clock first), then whether a
// notice comes and its word.
struct DangerStep {
  std::uint32_t skill;
  std::uint32_t level;
  float wait;
  std::string_view word;  // empty: no notice this step
};

TEST(HudFeedTest, DangerWordsComeOnEnteringAndOnANewWord) {
  const std::vector<std::pair<const char*, std::vector<DangerStep>>> walks = {
      {"level 8 into 15 is perilous", {{8, 3, 0, ""}, {8, 15, 0, "perilous"}}},
      {"level 11 into 15 is not dangerous", {{11, 3, 0, ""}, {11, 15, 0, ""}}},
      // Level plus margin is the first dangerous level.
      {"level 8 into 13 is perilous", {{8, 3, 0, ""}, {8, 13, 0, "perilous"}}},
      {"13 to 20 keeps the word; 20 to 21 is deadly", {{8, 13, 0, "perilous"}, {8, 20, 0, ""}, {8, 21, 0, "deadly"}}},
      // From level 12 (just short of dangerous) a step to 13 is an entry; from 13 (dangerous) to 21 is a rise.
      {"from the last safe level one step in is an entry", {{8, 12, 0, ""}, {8, 13, 0, "perilous"}}},
      {"from the first dangerous level a rise to a new word is told", {{8, 13, 0, "perilous"}, {8, 21, 0, "deadly"}}},
      // Standing at the boundary (14 for level 9) past the repeat guard's minute, a rise within the same word
      // is no entry: the place left was dangerous already.
      {"a rise from the boundary keeps the word", {{9, 3, 0, ""}, {9, 14, 0, "perilous"}, {9, 17, 61, ""}}},
      {"standing still tells once", {{8, 15, 0, "perilous"}, {8, 15, 1, ""}}},
      {"re-entering within 60 s tells nothing; after 60 s again",
       {{8, 15, 0, "perilous"}, {8, 3, 10, ""}, {8, 15, 10, ""}, {8, 3, 45, ""}, {8, 15, 1, "perilous"}}},
      {"a rising skill silences it", {{8, 3, 0, ""}, {11, 15, 0, ""}}},
  };
  for (const auto& [name, steps] : walks) {
    Feed f;
    for (std::size_t k = 0; k < steps.size(); ++k) {
      age_feed(f, steps[k].wait);
      f.danger_shown = false;
      danger_words(f, steps[k].skill, steps[k].level);
      EXPECT_EQ(f.danger_shown, !steps[k].word.empty()) << name << ", step " << k;
      if (f.danger_shown) {
        EXPECT_EQ(f.danger_word, steps[k].word) << name << ", step " << k;
      }
    }
  }
}

TEST(HudFeedTest, DangerColourFollowsTheGapAndTheNoticeLastsFourAndAHalfSeconds) {
  const std::vector<std::tuple<std::uint32_t, std::uint32_t, Colour>> rows = {
      {8, 15, {255, 90, 72, 255}}, {9, 15, {255, 90, 72, 255}}, {10, 15, {255, 216, 74, 255}},
      {12, 15, {255, 216, 74, 255}}, {13, 15, {244, 240, 230, 255}}};
  for (const auto& [skill, level, colour] : rows) {
    Feed f;
    danger_words(f, skill, level, {.margin = 0.0});
    ASSERT_TRUE(f.danger_shown);
    EXPECT_EQ(f.danger_colour, colour) << skill;
    EXPECT_EQ(f.danger_level, level);
  }
  // With no margin, country of the player's own level is dangerous already.
  Feed same;
  danger_words(same, 6, 6, {.margin = 0.0});
  ASSERT_TRUE(same.danger_shown);
  EXPECT_EQ(same.danger_word, "wild");
  EXPECT_EQ(same.danger_colour, (Colour{244, 240, 230, 255}));
  // Walking from level 3 into 13 at the default margin: 13 = 8 + 5, so "perilous" at a gap of 5.
  Feed edge;
  danger_words(edge, 8, 3);
  danger_words(edge, 8, 13);
  ASSERT_TRUE(edge.danger_shown);
  EXPECT_EQ(edge.danger_word, "perilous");
  EXPECT_EQ(edge.danger_colour, (Colour{255, 216, 74, 255}));
  Feed g;
  danger_words(g, 10, 13, {.margin = 0.0});
  age_feed(g, 4.4f);
  EXPECT_TRUE(g.danger_shown);
  age_feed(g, 0.1f);
  EXPECT_FALSE(g.danger_shown);
}

TEST(HudFeedTest, AnEndingCaptionGoesAfterReadyFramesAndFadesOut) {
  Caption c;
  c.set("Travelling to Ashford\u2026");
  c.ending = true;
  for (int k = 0; k < 10; ++k) step_caption(c, 0.1, false, false);  // never ready: stays
  EXPECT_TRUE(c.shown);
  EXPECT_DOUBLE_EQ(c.fade, 1.0);
  for (int k = 0; k < 3; ++k) step_caption(c, 0.1, true, false);
  EXPECT_TRUE(c.shown);  // 0.3 s of ready frames
  step_caption(c, 0.1, true, false);
  EXPECT_FALSE(c.shown);  // past 0.35 s, and the fade already falls on that frame
  EXPECT_NEAR(c.fade, 1.0 - 0.1 / 0.45, 1e-12);
  for (int k = 0; k < 4; ++k) step_caption(c, 0.1, true, false);
  EXPECT_EQ(c.fade, 0.0);
  // A caption without an ending mark goes after 30 s, but not the start caption while it waits.
  Caption start;
  start.set("Loading\u2026");
  step_caption(start, 31.0, true, true);
  EXPECT_TRUE(start.shown);
  step_caption(start, 0.1, true, false);
  EXPECT_FALSE(start.shown);
}

TEST(HudFeedTest, TheWaystoneHintWantsTwoFoundWaystonesAndComesOncePerWaystone) {
  const std::vector<WaystoneAt> stones = {{0.0, 0.0}, {10.0, 0.0}, {500.0, 0.0}};
  Feed f;
  const std::vector<std::uint32_t> one = {0};
  waystone_hint(f, 0.0, 1.0, 1.0, one, stones, "M");
  EXPECT_TRUE(f.lines.empty());  // nowhere else to travel
  const std::vector<std::uint32_t> three = {0, 1, 2};
  waystone_hint(f, 0.5, 1.0, 1.0, three, stones, "M");
  EXPECT_TRUE(f.lines.empty());  // the caption still shows
  waystone_hint(f, 0.0, 1.0, 1.0, three, stones, "M");
  ASSERT_EQ(f.lines.size(), 1u);
  EXPECT_EQ(f.lines[0].text, "Waystone \u00b7 M to travel");
  waystone_hint(f, 0.0, 1.0, 1.0, three, stones, "M");
  EXPECT_EQ(f.lines[0].count, 1u);  // standing by it tells once
  waystone_hint(f, 0.0, 5.0, 0.0, three, stones, "M");  // both at 5 m: the later one wins
  EXPECT_EQ(f.near_index, 1u);
  EXPECT_EQ(f.lines[0].count, 2u);
  waystone_hint(f, 0.0, 5.0, 8.1, three, stones, "M");  // beyond 8 m of both
  EXPECT_FALSE(f.near_waystone);
}

}  // namespace
}  // namespace ov_app::play::hud::feed
