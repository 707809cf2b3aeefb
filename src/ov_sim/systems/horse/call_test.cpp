/*
 * Runs the call system in a small riding world and reads the result from the event log and the
 * horse's own mode and owner.
 */
#include "ov_sim/systems/horse/call.hpp"

#include "ov_sim/records/horse_events.hpp"
#include "ov_sim/testing/riding_world.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace ov_sim::systems::horse {
namespace {

using ::ov_sim::riding::HorseStall;

// `press` queues the call for the given players and runs the system once; `called` then gives the
// raised events in log order.
struct Calling {
  testing::RidingWorld w;
  std::vector<HorseCalled> called() {
    std::vector<HorseCalled> out;
    for (const events::Event& e : w.events().log) {
      if (const HorseCalled* c = e.get<HorseCalled>()) out.push_back(*c);
    }
    return out;
  }
  void press(std::vector<std::uint32_t> players) {
    auto& list = w.world.resource_mut<resources::Inputs>().list;
    for (const std::uint32_t p : players) list.push_back({.player = p, .call_horse = true});
    w.run<&horse_call_system>();
  }
};

TEST(HorseCall, AHorseAnswersFromItsRadiusPlusTwoAndAHalfMetresOrFromAnywhereAtAStall) {
  struct Case {
    const char* name;
    double distance;
    bool stalled;
    bool answers;
  };
  // With a radius of 0.7 the limit is 3.2 m from centre to centre and is inclusive: 3.2 answers,
  // while 1e-9 more does not.
  const Case cases[] = {
      {"r + 2.5 m", 0.7 + 2.5, false, true},
      {"a hair farther", 0.7 + 2.5 + 1e-9, false, false},
      {"a stall horse 500 m away", 500.0, true, true},
  };
  for (const Case& c : cases) {
    Calling k;
    k.w.player(1, {});
    const auto horse = k.w.horse(2, {.x = c.distance});
    if (c.stalled) k.w.horse_of(horse).stall = HorseStall{};
    k.press({1});
    EXPECT_EQ(k.called().size(), c.answers ? 1u : 0u) << c.name;
    EXPECT_EQ(k.w.horse_of(horse).mode, c.answers ? ::ov_sim::riding::kModeCome : ::ov_sim::riding::kModeStand)
        << c.name;
    EXPECT_EQ(k.w.horse_of(horse).owner, c.answers ? 1u : 0u) << c.name;
  }
}

TEST(HorseCall, OnlyAnAbleCallerOnFootCalls) {
  struct Case {
    const char* name;
    std::uint8_t state;
    bool riding;
  };
  const Case cases[] = {{"state 10", 10, false}, {"holding reins", 0, true}};
  for (const Case& c : cases) {
    Calling k;
    const auto knight = k.w.player(1, {}, fighting::Combat{.state = c.state});
    // Horse 2 is free and only 1 m away, so it would answer an able caller; the silence must come
    // from the caller's state or from the reins already held.
    const auto mine = k.w.horse(3, {.x = 50.0});
    k.w.horse(2, {.x = 1.0});
    if (c.riding) k.w.mount(knight, mine);
    k.press({1});
    EXPECT_TRUE(k.called().empty()) << c.name;
  }
}

TEST(HorseCall, TheNearestHorseIsCalledEvenWhenHeldAndTiesGoToTheLowerId) {
  Calling k;
  k.w.player(1, {});
  const auto rider = k.w.player(5, {.x = 1.0});
  const auto held = k.w.horse(6, {.x = 1.0});
  // Free and within range, yet it must not step in for the held horse that stands nearer.
  k.w.horse(7, {.x = 2.0});
  k.w.mount(rider, held);
  k.press({1});
  EXPECT_TRUE(k.called().empty()) << "the nearest is held, so the call fails";

  Calling tie;
  tie.w.player(1, {});
  // Horse 3 is added first, so a win for 2 shows that ids settle the tie, not the order of
  // creation.
  tie.w.horse(3, {.x = 1.0});
  tie.w.horse(2, {.x = -1.0});
  tie.press({1});
  EXPECT_EQ(tie.called(), (std::vector<HorseCalled>{{1, 2}}));
}

TEST(HorseCall, TwoCallersOfOneHorseLeaveItWithTheHigherId) {
  Calling k;
  k.w.player(1, {});
  k.w.player(4, {.x = 2.0});
  const auto horse = k.w.horse(2, {.x = 1.0});
  k.press({1, 4});
  // Both calls succeed and raise events, 1 first and then 4; the later one simply overwrites the
  // owner.
  EXPECT_EQ(k.called(), (std::vector<HorseCalled>{{1, 2}, {4, 2}}));
  EXPECT_EQ(k.w.horse_of(horse).owner, 4u);
}

}  // namespace
}  // namespace ov_sim::systems::horse
