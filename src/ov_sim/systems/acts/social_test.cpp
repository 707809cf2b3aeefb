/*
 * Drives the two social-act systems through a small world with one knight and checks `Social`, the
 * events sent and what is left of the input record. `Stage::tick` is the path nearly all checks
 * take: it writes one input, runs the hold and then the acts, and moves the clock on by one. The
 * `SocialActs` tests look at starting, stopping and the limiter, the `SocialActHold` tests at
 * which movement gets through. The expected tick counts rest on 30 ticks to the second.
 */
#include "ov_sim/systems/acts/social.hpp"

#include "ov_sim/testing/acts_world.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace ov_sim::systems::acts {
namespace {

using testing::ActsWorld;

// One player with `Social`, ticking both systems as the tick does: the hold first, then the acts.
struct Stage {
  // Declared before the schedules, because members are built in this order and both schedules are
  // made from it.
  ActsWorld w;
  std::uint32_t knight = 0;
  ov_ecs::Schedule hold;
  ov_ecs::Schedule acts;

  // `Social` is inserted by hand, as the systems' query matches only players who have it.
  Stage() : hold(w.schedule<&hold_for_social_acts>()), acts(w.schedule<&social_acts_system>()) {
    knight = w.add_player(0.0, 0.0);
    w.world.insert(w.entity(knight), belongings::Social{});
  }
  // Runs one tick with the input `in` (the player id is filled in), then advances the clock.
  resources::PlayerInput tick(resources::PlayerInput in = {}) {
    // Each tick starts from an empty record, so a press lasts for one tick only.
    w.clear_inputs();
    in.player = knight;
    w.input(knight) = in;
    hold.run(w.world);
    acts.run(w.world);
    // Read after both systems ran, so the caller sees which movement the hold wiped.
    const resources::PlayerInput seen = w.input(knight);
    ++w.world.resource_mut<SimClock>().ticks;
    return seen;
  }
  // A choice is a whole tick: the first one in a test falls on the stage's starting tick, and the
  // next `tick` is one later.
  resources::PlayerInput choose(std::uint8_t act) { return tick({.emote = act}); }
  belongings::Social& social() { return *w.get<belongings::Social>(knight); }
  std::size_t started() { return w.sent<SocialActStarted>().size(); }
};

TEST(SocialActs, TimedActsEndAfterTheirTimeAndSeatsAndDancesLast) {
  struct Case {
    Act act;
    int ends_after;  // ticks after the start; 0: never within 600
  };
  // The counts are the table's seconds times 30: 2.4 s gives 72, 2.2 s gives 66 and 2.8 s gives
  // 84.
  const Case cases[] = {{Act::Wave, 72}, {Act::Salute, 66}, {Act::Laugh, 84}, {Act::Sit, 0}, {Act::Dance, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(kActs[static_cast<int>(c.act)].name);
    Stage s;
    s.choose(static_cast<std::uint8_t>(c.act));
    ASSERT_EQ(s.social().act, static_cast<std::uint8_t>(c.act));
    int ended = 0;
    for (int k = 1; k <= 600 && ended == 0; ++k) {
      s.tick();
      if (s.social().act == belongings::kNoAct) ended = k;
    }
    EXPECT_EQ(ended, c.ends_after);
  }
}

TEST(SocialActs, InTheSaddleOnlyTheActsAllowedOnHorsebackStart) {
  for (std::uint8_t act = 0; act < 8; ++act) {
    SCOPED_TRACE(kActs[act].name);
    Stage s;
    s.w.get<riding::Rider>(s.knight)->horse = 40;
    // A rider is off the ground here, which would refuse any act on foot.
    s.w.get<components::Body>(s.knight)->on_ground = 0;
    s.choose(act);
    EXPECT_EQ(s.started(), kActs[act].in_saddle ? 1u : 0u);
    if (kActs[act].in_saddle) {
      s.tick({.move_y = 1.0});
      EXPECT_EQ(s.social().act, act) << "the horse may move";
    }
  }
}

TEST(SocialActs, ChoosingTheRunningActStopsItAndAgainStartsItAnew) {
  Stage s;
  s.choose(0);
  // The 20 idle ticks also carry the test past the limiter: the stop falls on tick 21 and the new
  // start on tick 22, more than 15 after the first.
  for (int k = 0; k < 20; ++k) s.tick();
  s.choose(0);
  EXPECT_EQ(s.social().act, belongings::kNoAct);
  EXPECT_EQ(s.started(), 1u) << "stopping raises nothing";
  s.choose(0);
  EXPECT_EQ(s.social().act, 0);
  // The stop in between did not count, so the second start has number 2.
  EXPECT_EQ(s.social().act_seq, 2);
}

TEST(SocialActs, TheLimiterAllowsFourActsFifteenTicksApartThenOneEveryThreeSeconds) {
  Stage s;
  std::vector<int> starts;
  std::vector<double> tokens;
  for (int tick = 0; tick < 200; ++tick) {
    const std::size_t before = s.started();
    // An act is chosen on every tick. The choice two ticks after a start names the running act and
    // stops it, which leaves the limiter untouched, so the starts recorded here follow the limiter
    // alone.
    s.choose(static_cast<std::uint8_t>(tick % 2 == 0 ? Act::Cheer : Act::Point));
    if (s.started() > before) {
      starts.push_back(tick);
      tokens.push_back(s.social().limit->tokens);
    }
  }
  ASSERT_GE(starts.size(), 6u);
  // The fourth start leaves 0.4999999999999998 tokens, so the fifth comes one tick after the 1.5 s of regrowth
  // and the sixth 3 s after that.
  EXPECT_EQ(std::vector(starts.begin(), starts.begin() + 6), (std::vector{0, 15, 30, 45, 91, 181}));
  EXPECT_EQ(tokens[0], 3.0);
  // 15 ticks are 0.5 s and give back a sixth of a token: 3 + 0.1667 - 1 = 2.1667.
  EXPECT_NEAR(tokens[1], 2.1667, 1e-4);
  EXPECT_NEAR(tokens[2], 1.3333, 1e-4);
  EXPECT_NEAR(tokens[3], 0.5, 1e-9);
}

TEST(SocialActs, AnActEndsWhenThePlayerIsHurtMovesOrIsDown) {
  struct Case {
    const char* name;
    Act act;
    resources::PlayerInput in;
    double health_change;
    std::uint8_t state;
    bool runs;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {"a healed sitter sits on", Act::Sit, {}, +5.0, 0, true},
      {"a hurt waver stops", Act::Wave, {}, -0.01, 0, false},
      {"a dancer moving the stick a little stops", Act::Dance, {.move_x = 0.001}, 0.0, 0, false},
      {"a dancer with a stick that is not a number stops", Act::Dance, {.move_y = nan}, 0.0, 0, false},
      {"a bow broken by an attack press", Act::Bow, {.attack_pressed = true}, 0.0, 0, false},
      {"a travel request ends a seat", Act::Sit, {.travel_to = 2}, 0.0, 0, false},
      {"a downed player's act ends", Act::Sit, {}, 0.0, 11, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Stage s;
    s.choose(static_cast<std::uint8_t>(c.act));
    // The change comes between the start and the next tick, so that tick compares it with the
    // health noted at the start. The drop of 0.01 is far above the margin of 1e-6.
    s.w.get<components::Health>(s.knight)->current += c.health_change;
    s.w.get<fighting::Combat>(s.knight)->state = c.state;
    s.tick(c.in);
    EXPECT_EQ(s.social().act != belongings::kNoAct, c.runs);
  }
}

TEST(SocialActs, HealingRaisesTheMarkSoThatADropBackEndsTheAct) {
  Stage s;
  s.choose(static_cast<std::uint8_t>(Act::Sit));
  s.w.get<components::Health>(s.knight)->current = 120.0;
  // This tick lifts the mark to 120; without it the fall to 100 would be measured from the health
  // at the start.
  s.tick();
  s.w.get<components::Health>(s.knight)->current = 100.0;
  s.tick();
  EXPECT_EQ(s.social().act, belongings::kNoAct);
}

TEST(SocialActs, ADownedPlayerCannotStartAnAct) {
  Stage s;
  s.w.get<fighting::Combat>(s.knight)->state = 11;
  s.choose(0);
  EXPECT_EQ(s.started(), 0u);
}

TEST(SocialActHold, AWaverIsHeldUntilTheWaveRunsOut) {
  Stage s;
  s.choose(static_cast<std::uint8_t>(Act::Wave));
  // Ticks 1 to 68 pass here, so the push below falls on tick 69, still held. Two more ticks
  // follow, and the last push falls on tick 72, when the wave is over.
  for (int k = 1; k < 69; ++k) s.tick();
  EXPECT_EQ(s.tick({.move_y = 1.0, .sprint = true}).move_y, 0.0) << "2.3 s";
  s.tick();
  s.tick();
  EXPECT_EQ(s.tick({.move_y = 1.0}).move_y, 1.0) << "2.4 s";
}

TEST(SocialActHold, ASitterPushingTheStickRisesForThirtyTicks) {
  Stage s;
  s.choose(static_cast<std::uint8_t>(Act::Sit));
  // The first push, on tick 1, ends the seat and sets the rise to last until tick 31. Ticks 1 to
  // 30 are wiped and tick 31 lets the stick through; the bound of 100 keeps a failing hold from
  // looping forever.
  int held = 0;
  while (s.tick({.move_x = 1.0}).move_x == 0.0 && held < 100) ++held;
  EXPECT_EQ(held, 30);
  EXPECT_FALSE(s.social().rising.has_value());
}

TEST(SocialActHold, SomePlayersAreNeverHeld) {
  struct Case {
    const char* name;
    Act act;
    std::uint32_t horse;
    double hurt;
  };
  // Each case leaves the hold by another way: the dance passes movement through, the rider is not
  // on foot, and the blow breaks the hold before the push can turn the seat into a rise.
  const Case cases[] = {
      {"a dancer", Act::Dance, 0, 0.0},
      {"a rider's wave", Act::Wave, 40, 0.0},
      {"a sitter hit on this tick", Act::Sit, 0, 3.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Stage s;
    s.w.get<riding::Rider>(s.knight)->horse = c.horse;
    s.choose(static_cast<std::uint8_t>(c.act));
    s.w.get<components::Health>(s.knight)->current -= c.hurt;
    EXPECT_EQ(s.tick({.move_y = 1.0}).move_y, 1.0);
  }
}

TEST(SocialActHold, OtherPlayersInputsAreUntouched) {
  Stage s;
  const std::uint32_t other = s.w.add_player(5.0, 0.0);
  // With `Social` the other player is met by the hold too, and is passed over only because he has
  // no act and no rise.
  s.w.world.insert(s.w.entity(other), belongings::Social{});
  s.choose(static_cast<std::uint8_t>(Act::Wave));
  // The records are filled by hand and the hold is run alone, since `tick` writes an input for the
  // knight only.
  s.w.clear_inputs();
  s.w.input(s.knight).move_y = 1.0;
  s.w.input(other).move_y = 1.0;
  s.hold.run(s.w.world);
  EXPECT_EQ(s.w.input(s.knight).move_y, 0.0);
  EXPECT_EQ(s.w.input(other).move_y, 1.0);
}

}  // namespace
}  // namespace ov_sim::systems::acts
