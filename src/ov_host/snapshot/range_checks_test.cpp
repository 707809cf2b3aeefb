// The replica keeps some values of the player's own record as the server sent them (the combo step, the
// horse's gait, the boat and seat, the quick slot, the revive slot). The systems of the replica schedule that
// use such a value as an index check it first: a hostile or broken server can make the prediction wrong, but
// it cannot stop the client.
#include "ov_sim/net/replica/replica.hpp"

#include "ov_sim/belongings.hpp"
#include "ov_sim/boating.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/net/replica_world/schedule.hpp"
#include "ov_sim/plain_world.hpp"
#include "ov_sim/riding.hpp"
#include "ov_sim/spawn.hpp"
#include "ov_sim/step.hpp"
#include "ov_sim/systems/horse/acts.hpp"
#include "ov_sim/systems/player/spells.hpp"
#include "ov_host/snapshot/snapshot_writer.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

namespace ov_sim::net::replica {
namespace range_check_cases {

using systems::player::ActState;
using systems::player::code;

// A host with a knight on its horse and the knight's replica, the snapshot not yet sent.
struct Pair {
  OptionsRecord record{.seed = 5, .options = {}};
  Simulation host = new_simulation(record);
  std::uint32_t own = 0;
  std::uint32_t horse = 0;
  ov_ecs::Entity knight{};
  ov_ecs::Entity mount{};
  Simulation sim;

  Pair() : sim(make()) {}

  Simulation make() {
    ground::insert_ground(host.world, PlainWorld{});
    own = spawn_player(host.world, 0.0, 3.0, 0.0, 0.0);
    horse = spawn_horse(host.world, 1.0, 3.0, 0.0);
    knight = host.world.resource<ids::Ids>().map.at(own);
    mount = host.world.resource<ids::Ids>().map.at(horse);
    systems::horse::take_reins(
        host.world.resource_mut<events::Events>(),
        {own, host.world.get_mut<components::Body>(knight), host.world.get_mut<riding::Rider>(knight),
         host.world.get_mut<fighting::Combat>(knight), host.world.get_mut<systems::climb::Climber>(knight)},
        {horse, host.world.get_mut<components::Body>(mount), host.world.get_mut<riding::Horse>(mount)});
    step(host, resources::PlayerInput{.player = own});
    Simulation replica = build_schedule(record, own);
    ground::insert_ground(replica.world, PlainWorld{});
    return replica;
  }

  // Sends the host as it stands and steps the replica `ticks` times with the knight attacking on the move.
  void send_and_predict(int ticks) {
    ov_host::snapshot::SnapshotWriter writer(own);
    const ov_net::codec::Bytes bytes = writer.write(host.world, 0);
    ASSERT_EQ(apply_snapshot(sim, writer.tick(), 0, 0, bytes), kApplied);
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
  struct Case {
    std::string name;
    std::function<void(Pair&)> spoil;  // writes the bad value into the host before it is sent
    std::function<void(Pair&)> check;  // what the replica holds after predicting with it
  };
  const auto combat = [](Pair& p) -> fighting::Combat& { return *p.host.world.get_mut<fighting::Combat>(p.knight); };
  const auto host_horse = [](Pair& p) -> riding::Horse& { return *p.host.world.get_mut<riding::Horse>(p.mount); };
  const Case cases[] = {
      {"combo step 200 winding up",
       [&](Pair& p) {
         combat(p).combo = 200;
         combat(p).state = code(ActState::WindUp);
         combat(p).state_duration = 0.01;
       },
       [](Pair& p) { EXPECT_LE(p.own_part<fighting::Combat>().combo, 3); }},
      {"combo step 4 recovering with a swing queued",
       [&](Pair& p) {
         combat(p).combo = 4;
         combat(p).state = code(ActState::Recover);
         combat(p).state_duration = 0.01;
         combat(p).queued = true;
       },
       [](Pair& p) { EXPECT_LE(p.own_part<fighting::Combat>().combo, 3); }},
      {"combo step 255 charging",
       [&](Pair& p) {
         combat(p).combo = 255;
         combat(p).state = code(ActState::Charge);
       },
       [](Pair& p) { EXPECT_LE(p.own_part<fighting::Combat>().combo, 3); }},
      {"gait 9 while a gait change waits",
       [&](Pair& p) {
         host_horse(p).gait = 9;
         host_horse(p).gait_timer = 5.0;
       },
       [](Pair& p) {
         EXPECT_GE(p.horse_part<riding::Horse>().gait, -1);
         EXPECT_LE(p.horse_part<riding::Horse>().gait, 4);
       }},
      {"gait -128",
       [&](Pair& p) {
         host_horse(p).gait = -128;
         host_horse(p).gait_timer = 5.0;
       },
       [](Pair& p) { EXPECT_GE(p.horse_part<riding::Horse>().gait, -1); }},
      {"seat 7 of boat 99",
       [](Pair& p) { p.host.world.insert(p.knight, boating::Aboard{.boat = 99, .aboard = 1, .seat = 7}); },
       [](Pair& p) { EXPECT_EQ(p.own_part<boating::Aboard>().seat, 7); }},
      {"quick slot 200",
       [](Pair& p) { p.host.world.get_mut<fighting::Gear>(p.knight)->quick_item = 200; },
       [](Pair& p) { EXPECT_EQ(p.own_part<fighting::Gear>().quick_item, 200); }},
      {"revive slot 200",
       [](Pair& p) {
         p.host.world.get_mut<belongings::Mortal>(p.knight)->mark = belongings::MortalMark{.id = 3, .kind = 200};
       },
       [](Pair& p) { EXPECT_TRUE(p.own_part<belongings::Mortal>().mark.has_value()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pair p;
    c.spoil(p);
    p.send_and_predict(40);
    c.check(p);
  }
}

}  // namespace range_check_cases
}  // namespace ov_sim::net::replica
