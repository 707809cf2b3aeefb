// The replica keeps some values of the player's own record as the server sent them (the combo step, the
// horse's gait, the boat and seat, the quick slot, the revive slot). The systems of the replica schedule that
// use such a value as an index check it first: a hostile or broken server can make the prediction wrong, but
// it cannot stop the client.
#include "ov_sim/net/replica/replica.hpp"

#include "ov_sim/belongings.hpp"
#include "ov_sim/boating.hpp"
#include "ov_sim/clock.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/net/replica_world/schedule.hpp"
#include "ov_sim/plain_world.hpp"
#include "ov_sim/riding.hpp"
#include "ov_sim/step.hpp"
#include "ov_sim/testing/mounted_host.hpp"
#include "ov_sim/testing/recorded_snapshots.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <iterator>
#include <string_view>

namespace ov_sim::net::replica {
namespace range_check_cases {

// A host with a knight on its horse and the knight's replica, the snapshot not yet sent.
struct Pair {
  ov_sim::testing::MountedHost mounted;
  std::uint32_t own = mounted.own;
  std::uint32_t horse = mounted.horse;
  Simulation sim = build_schedule(mounted.record, own);

  Pair() { ground::insert_ground(sim.world, PlainWorld{}); }

  // Sends the snapshot the host writes of itself spoiled by `spoiled` (ov_sim/testing/mounted_host.hpp) and
  // steps the replica `ticks` times with the knight attacking on the move.
  void send_and_predict(std::string_view spoiled, int ticks) {
    const ov_net::codec::Bytes bytes = ov_sim::testing::recorded_snapshot(ov_sim::testing::spoiled_name(spoiled));
    const auto tick = static_cast<std::uint32_t>(mounted.host.world.resource<SimClock>().ticks);
    ASSERT_EQ(apply_snapshot(sim, tick, 0, 0, bytes), kApplied);
    for (int t = 0; t < ticks; ++t) {
      step(sim, resources::PlayerInput{.player = own, .move_y = 1.0, .sprint = true, .attack = t % 7 < 4,
                                       .attack_pressed = t % 7 == 0});
    }
  }
  template <class C>
  C& own_part() {
    return *sim.world.get_mut<C>(sim.world.resource<ids::Ids>().map.at(own));
  }
  template <class C>
  C& horse_part() {
    return *sim.world.get_mut<C>(sim.world.resource<ids::Ids>().map.at(horse));
  }
};

TEST(ReplicaRangeChecks, ValuesAsSentAreCheckedBeforeTheyIndex) {
  // Each spoiled value (written into the host before it is sent) with what the replica holds after predicting
  // with it.
  struct Case {
    std::string_view spoiled;
    std::function<void(Pair&)> check;
  };
  const Case cases[] = {
      {"combo step 200 winding up", [](Pair& p) { EXPECT_LE(p.own_part<fighting::Combat>().combo, 3); }},
      {"combo step 4 recovering with a swing queued",
       [](Pair& p) { EXPECT_LE(p.own_part<fighting::Combat>().combo, 3); }},
      {"combo step 255 charging", [](Pair& p) { EXPECT_LE(p.own_part<fighting::Combat>().combo, 3); }},
      {"gait 9 while a gait change waits",
       [](Pair& p) {
         EXPECT_GE(p.horse_part<riding::Horse>().gait, -1);
         EXPECT_LE(p.horse_part<riding::Horse>().gait, 4);
       }},
      {"gait -128", [](Pair& p) { EXPECT_GE(p.horse_part<riding::Horse>().gait, -1); }},
      {"seat 7 of boat 99", [](Pair& p) { EXPECT_EQ(p.own_part<boating::Aboard>().seat, 7); }},
      {"quick slot 200", [](Pair& p) { EXPECT_EQ(p.own_part<fighting::Gear>().quick_item, 200); }},
      {"revive slot 200", [](Pair& p) { EXPECT_TRUE(p.own_part<belongings::Mortal>().mark.has_value()); }},
  };
  ASSERT_EQ(std::size(cases), ov_sim::testing::spoiled_values().size())
      << "every spoiled value the host sends is checked";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spoiled);
    Pair p;
    p.send_and_predict(c.spoiled, 40);
    c.check(p);
  }
}

}  // namespace range_check_cases
}  // namespace ov_sim::net::replica
