#include "ov_app/present/figures/bubbles.hpp"

#include "ov_render/face/overlay.hpp"

#include <gtest/gtest.h>

#include <string>

namespace ov_app::bubbles {
namespace {

float width_of(std::string_view t) { return ov_render::overlay::text_width(0, kTextSize, t).first; }

TEST(BubblesTest, LifetimeGrowsWithTheTextUpToEightSeconds) {
  const struct {
    std::size_t chars;
    bool gold;
    float lifetime;
  } cases[] = {{10, false, 2.2f}, {10, true, 2.7f}, {200, false, 8.0f}};
  for (const auto& c : cases) {
    Bubbles b;
    b.push(kPersonSpeaker, 7, std::string(c.chars, 'a'), c.gold);
    EXPECT_NEAR(b.slots[0].lifetime, c.lifetime, 1e-5) << c.chars << " " << c.gold;
    EXPECT_EQ(b.slots[0].speaker_kind, kPersonSpeaker);
    EXPECT_EQ(b.slots[0].speaker, 7u);
  }
  // Characters, not bytes: ten two-byte letters live as long as ten ASCII ones.
  Bubbles b;
  std::string wide;
  for (int i = 0; i < 10; ++i) wide += "é";
  b.push(kPlayerSpeaker, 1, wide, false);
  EXPECT_NEAR(b.slots[0].lifetime, 2.2f, 1e-5);
}

TEST(BubblesTest, RefreshStartsAtTwoTenthsExpiredStartsAtZero) {
  Bubbles b;
  b.push(kPlayerSpeaker, 3, "hello", false);
  b.slots[0].age = 1.0f;
  b.slots[0].visibility = 0.4f;
  b.push(kPlayerSpeaker, 3, "again", false);
  EXPECT_FLOAT_EQ(b.slots[0].age, 0.2f);
  EXPECT_FLOAT_EQ(b.slots[0].visibility, 0.4f);
  EXPECT_EQ(b.slots[0].text, "again");
  b.slots[0].age = b.slots[0].lifetime;  // expired but not yet freed
  b.push(kPlayerSpeaker, 3, "late", false);
  EXPECT_EQ(b.slots[0].age, 0.0f);
  EXPECT_EQ(b.slots[0].visibility, 0.0f);  // a new bubble fades in once its speaker is seen
}

TEST(BubblesTest, BlankTextsChangeNothingAndAgeingFrees) {
  Bubbles b;
  b.push(kPlayerSpeaker, 3, "   \t ", false);
  EXPECT_FALSE(b.slots[0].in_use());
  b.push(kPlayerSpeaker, 3, "  hi \xE2\x80\x83", false);  // an em space is trimmed too
  EXPECT_EQ(b.slots[0].text, "hi");
  b.age(b.slots[0].lifetime - 0.01f);
  EXPECT_TRUE(b.slots[0].in_use());
  b.age(0.01f);
  EXPECT_FALSE(b.slots[0].in_use());
}

TEST(BubblesTest, AFourthSpeakerTakesTheOldestBubble) {
  Bubbles b;
  b.push(kPersonSpeaker, 1, "one", false);
  b.push(kPersonSpeaker, 2, "two", false);
  b.push(kPlayerSpeaker, 1, "three", false);  // a player 1 is not person 1
  b.slots[0].age = 0.5f;
  b.slots[1].age = 0.9f;
  b.slots[2].age = 0.9f;
  b.push(kPersonSpeaker, 4, "four", false);
  EXPECT_EQ(b.slots[1].speaker, 4u);
  EXPECT_EQ(b.slots[1].text, "four");
  EXPECT_EQ(b.slots[2].speaker_kind, kPlayerSpeaker);
}

TEST(BubblesTest, LongTextsBreakIntoFourLinesEndingInAnEllipsis) {
  Bubbles b;
  std::string text;
  for (int i = 0; i < 40; ++i) text += "word ";
  b.push(kPersonSpeaker, 1, text, false);
  const Bubble& bubble = b.slots[0];
  ASSERT_EQ(bubble.line_count, 4u);
  EXPECT_TRUE(bubble.truncated);
  const float e = width_of("…");
  for (std::size_t i = 0; i < 4; ++i) {
    const BubbleLine& l = bubble.lines[i];
    EXPECT_LE(l.width, kLineLimit) << i;
    const std::string_view shown = std::string_view(bubble.text).substr(l.start, l.end - l.start);
    // The stored width is the measured words with one space between, plus the ellipsis on the last line.
    EXPECT_NEAR(l.width, width_of(shown) + (i == 3 ? e : 0.0f), 1e-3) << i;
    if (i > 0) {
      EXPECT_EQ(bubble.lines[i].start, bubble.lines[i - 1].end + 1);
    }
  }

  Bubbles short_one;
  short_one.push(kPersonSpeaker, 1, "two words", false);
  EXPECT_EQ(short_one.slots[0].line_count, 1u);
  EXPECT_FALSE(short_one.slots[0].truncated);
  EXPECT_EQ(short_one.slots[0].lines[0].end, 9u);

  // A word wider than the line takes a line of its own.
  Bubbles wide;
  wide.push(kPersonSpeaker, 1, "a " + std::string(60, 'm') + " b", false);
  EXPECT_EQ(wide.slots[0].line_count, 3u);
  EXPECT_GT(wide.slots[0].lines[1].width, kLineLimit);
}

// Spoken lines near the camera: the speaker stands at the origin facing -z (heading 0).
TEST(SpokenLinesTest, WhichLinesGetABubble) {
  struct Row {
    const char* name;
    std::uint8_t kind;
    std::uint32_t addressee;
    double dx, dz;
    bool shown;
  };
  constexpr std::uint32_t me = 8;
  const std::vector<Row> rows = {
      {"to nobody, 13.9 m, back turned", 3, 0, 0.0, 13.9, false},
      {"to nobody, 13.9 m, facing", 3, 0, 0.0, -13.9, true},
      {"to nobody, 14 m, facing", 3, 0, 0.0, -14.0, false},
      {"to another, close", 3, 99, 0.0, -2.0, false},
      {"to the player, back turned", 3, me, 0.0, 5.0, true},
      {"aloud at 35.99 m", 4, 99, 35.99, 0.0, true},
      {"aloud at 36 m", 4, 0, 0.0, 36.0, false},
  };
  for (const Row& r : rows) EXPECT_EQ(shows_line(r.kind, r.addressee, me, r.dx, r.dz, 0.0), r.shown) << r.name;
}

TEST(SpokenLinesTest, TwoFramesOfOneTickPushEachLineOnce) {
  Bubbles b;
  std::vector<ov_sim::view::PersonView> people(1);
  people[0].realm_index = 3;
  const std::vector<ov_sim::events::Event> events = {
      ov_sim::events::Event(ov_sim::events::PersonCall{.text = "Hark!", .speaker = 3, .body = 0, .kind = 4}),
      ov_sim::events::Event(ov_sim::events::PersonCall{.text = "Lost", .speaker = 4, .body = 0, .kind = 4})};
  show_spoken_lines(b, events, people, 8, 0.0, -5.0, 10, 0.1f);
  ASSERT_TRUE(b.slots[0].in_use());
  EXPECT_TRUE(b.slots[0].gold);
  EXPECT_FALSE(b.slots[1].in_use());  // the second speaker is not among the people
  b.slots[0].age = 1.0f;
  show_spoken_lines(b, events, people, 8, 0.0, -5.0, 10, 0.1f);
  EXPECT_FLOAT_EQ(b.slots[0].age, 1.1f);  // not pushed again: only aged
  EXPECT_FLOAT_EQ(b.dt, 0.1f);
}

}  // namespace

}  // namespace ov_app::bubbles
