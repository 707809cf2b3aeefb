/*
 * Checks the choices of act, gesture, dress and lift by calling the functions directly with
 * literal codes. Since they keep no state, each case stands alone; a sequence such as the
 * drinker's is played by passing the previous code or lift in by hand. The tables favour values
 * beside a limit and pairs that differ in a single input.
 */
#include "ov_app/present/people/acts.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace ov_app::people::acts {
namespace {

TEST(PeopleActs, StationsSetTheActAndWhatIsHeld) {
  // Follows one station through the chain: "saw" sets dress code 10, that code gives item 12 in
  // place of the class item 1, and the station's act plays although doing code 2 with item 12
  // would idle.
  const std::optional<StationAct> saw = station_act("saw");
  ASSERT_TRUE(saw);
  EXPECT_EQ(*saw, (StationAct{kSaw, 10}));
  EXPECT_EQ(holding(*saw->dress_code, 1, 0).held, 12);
  EXPECT_EQ(choose_act(2, true, false, saw->act, 12, false, 0), (ActChoice{kSaw, kNoGesture}));
  EXPECT_EQ(station_act("hammer"), (StationAct{kHammer, std::nullopt}));
  EXPECT_FALSE(station_act("dig"));
  // Away from the station the doing code decides: a hammer held hammers.
  EXPECT_EQ(choose_act(2, true, false, std::nullopt, 1, false, 0).act, kHammer);
  EXPECT_EQ(choose_act(2, true, false, std::nullopt, 0, false, 0).act, kIdle);
}

TEST(PeopleActs, DoingCodesWithTheirItems) {
  struct Case {
    std::uint8_t doing;
    bool standing;
    std::uint8_t held;
    bool in_bed;
    ActChoice choice;
  };
  // Most rows come in pairs where the held item, or lying in bed, changes the act. Codes 13 and 14
  // keep their choice without standing, while 7 falls back to idle; 46 has no case of its own.
  const Case cases[] = {
      {3, true, 2, false, {kScythe, kNoGesture}}, {3, true, 0, false, {kWeed, kNoGesture}},
      {7, true, 6, false, {kFiddle, kNoGesture}}, {7, false, 0, false, {kIdle, kNoGesture}},
      {6, true, 5, false, {kDrink, kNoGesture}},  {6, true, 0, false, {kSit, kNoGesture}},
      {19, true, 0, true, {kAbed, kNoGesture}},   {19, true, 0, false, {kSleep, kNoGesture}},
      {18, true, 3, false, {kThreaten, kNoGesture}}, {18, true, 6, false, {kCower, kNoGesture}},
      {14, false, 0, false, {kIdle, kCarry}},     {13, false, 0, false, {kCower, kNoGesture}},
      {5, true, 0, false, {kIdle, kTalk}},        {15, true, 0, false, {kSit, kTalk}},
      {45, true, 0, false, {kThrow, kNoGesture}}, {46, true, 0, false, {kIdle, kNoGesture}},
      {0, true, 0, false, {kIdle, kNoGesture}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(choose_act(c.doing, c.standing, false, std::nullopt, c.held, c.in_bed, 0), c.choice) << int{c.doing};
  }
  // The scythe is in hand and the person stands, yet climbing wins.
  EXPECT_EQ(choose_act(3, true, true, std::nullopt, 2, false, 0).act, kClimb);
  // Ground work picks its act by the seed's bits above 512.
  EXPECT_EQ(choose_act(kGroundWork, true, false, std::nullopt, 0, false, 0).act, 35);
  EXPECT_EQ(choose_act(kGroundWork, true, false, std::nullopt, 0, false, 512).act, 36);
  // 1535 / 512 is 2 in whole numbers, so this is the last seed of the third act; seed 1536 would
  // start again at 35.
  EXPECT_EQ(choose_act(kGroundWork, true, false, std::nullopt, 0, false, 1024 + 511).act, 37);
}

TEST(PeopleActs, DressCodesAndWhatTheyHold) {
  // The fiddler holds the fiddle standing and carries it walking.
  EXPECT_EQ(dress_code(7, true, true, 0, 0, 0.0), 3);
  EXPECT_EQ(holding(3, 0, 0), (Holding{6, 1, {}, {}}));
  // Walking gives 4 even though the current code is 3 and the fiddle is still held.
  EXPECT_EQ(dress_code(7, false, false, 6, 3, 0.0), 4);
  EXPECT_EQ(holding(4, 0, 0), (Holding{0, 2, {}, {}}));
  // The drinker is given its cup, and keeps it on the move for 3 m.
  EXPECT_EQ(dress_code(6, true, true, 0, 0, 0.0), 1);
  EXPECT_EQ(holding(1, 0, 0).held, 5);
  EXPECT_EQ(dress_code(0, false, false, 5, 1, 2.9), 1);
  EXPECT_EQ(dress_code(0, false, false, 5, 1, 3.1), 0);
  // Doing code 5 gives the cup up at once, although the person has not moved.
  EXPECT_EQ(dress_code(5, true, true, 5, 1, 0.0), 0);
  EXPECT_EQ(dress_code(18, true, true, 0, 0, 0.0), 2);
  EXPECT_EQ(holding(2, 0, 1).held, 3);
  EXPECT_EQ(holding(0, 7, 0).held, 7);
  // The last 0 is a side option that is set, so it differs from an empty one in this comparison.
  EXPECT_EQ(holding(5, 0, 0), (Holding{0, {}, 1, 0}));
}

TEST(PeopleActs, ShopsByTradeName) {
  struct Case {
    std::string_view trade, activity;
  };
  // The last two trades are not in the table, and the empty one must also end in "idle" instead of
  // matching something.
  const Case cases[] = {{"general store", "keep:general"}, {"inn", "keep:inn"},   {"bakehouse", "keep:bread"},
                        {"weaponsmith", "keep:arms"},      {"candlemaker", "idle"}, {"", "idle"}};
  for (const Case& c : cases) EXPECT_EQ(shop_activity(c.trade), c.activity) << c.trade;
}

TEST(PeopleActs, FleeingRainAndTalkCorrections) {
  struct Case {
    std::uint8_t doing, role;
    double speed;
    float rain;
    std::int32_t seed;
    std::uint8_t gesture;
  };
  // At rain 0.2 a speed of 1.5 is too slow for a rain gesture and 2.0 is enough; at exactly 0.45 a
  // speed of 1.0 will do. Role kinds 9 and 10 get neither rain gesture nor flight, and doing code
  // 11 does not flee at 4.0.
  const Case cases[] = {
      {0, 0, 1.5, 0.2f, 3, kNoGesture}, {0, 0, 2.0, 0.2f, 3, kRainHand}, {0, 0, 2.0, 0.2f, 4, kRainHunch},
      {0, 0, 1.0, 0.45f, 3, kRainHand}, {0, 9, 2.0, 0.5f, 3, kNoGesture}, {14, 0, 2.0, 0.5f, 3, kNoGesture},
      {0, 10, 4.0, 0.0f, 3, kNoGesture}, {0, 0, 4.0, 0.0f, 3, kFlee},    {11, 0, 4.0, 0.0f, 3, kNoGesture},
      {0, 0, 0.0, 0.9f, 3, kNoGesture},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(corrected_gesture(kNoGesture, c.doing, c.role, c.speed, false, c.rain, c.seed, 0.0, 0.0), c.gesture)
        << int{c.doing} << " " << int{c.role} << " " << c.speed << " " << c.rain;
  }
  // A drinker talks while sin((clock + phase) × 0.31) > 0.35.
  const double talking = std::asin(0.36) / 0.31, quiet = std::asin(0.34) / 0.31;
  // The clock is 1 short and the phase makes it up, which shows that the two are added before
  // scaling. The sines 0.36 and 0.34 lie just either side of the limit.
  EXPECT_EQ(corrected_gesture(kNoGesture, 6, 0, 0.0, true, 0.0f, 0, talking - 1.0, 1.0), kTalk);
  EXPECT_EQ(corrected_gesture(kNoGesture, 6, 0, 0.0, true, 0.0f, 0, quiet, 0.0), kNoGesture);
}

TEST(PeopleActs, SeatedLiftReachesHalfInAboutASixthOfASecond) {
  const float target = 0.95f - 0.46f;
  float lift = 0.0f;
  int frames = 0;
  // Each frame leaves 14/15 of the gap. After 10 frames 0.502 of it remains, just over half, so
  // the loop needs an eleventh.
  while (lift < target / 2.0f) {
    lift = lift_step(lift, 31, true, 1.72f, 1.0f / 60.0f);
    ++frames;
  }
  EXPECT_EQ(frames, 11);  // 0.18 s
  // 4 × 1 s is capped at 1, so a single long frame brings the figure all the way down.
  EXPECT_NEAR(lift_step(0.3f, 31, false, 1.72f, 1.0f), 0.0f, 1e-6f);
  EXPECT_EQ(reaction_gesture(0), kWave);
  EXPECT_EQ(reaction_gesture(4), kShout);
  EXPECT_FALSE(reaction_gesture(3));
}

}  // namespace
}  // namespace ov_app::people::acts
