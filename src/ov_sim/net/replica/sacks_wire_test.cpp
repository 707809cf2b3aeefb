// The fallen knights' sacks from the wire: a host runs the whole game's rules, writes each tick's snapshot
// against the tick its replica holds, and the replica keeps the sacks the snapshots' events tell of
// (ov_sim/net/replica/sacks.hpp), bound to their markers in the loot list, as the local game holds them.
#include "ov_sim/net/replica/sacks.hpp"

#include "ov_rules/items.hpp"
#include "ov_sim/belongings.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/lookups.hpp"
#include "ov_sim/net/replica/replica.hpp"
#include "ov_sim/net/replica_world/schedule.hpp"
#include "ov_sim/plain_world.hpp"
#include "ov_sim/spawn.hpp"
#include "ov_sim/step.hpp"
#include "ov_sim/view/death.hpp"
#include "ov_sim/testing/recorded_snapshots.hpp"
#include "ov_sim/testing/sacks_host.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace ov_sim::net::replica {
namespace sacks_wire_cases {

namespace items = ov_rules::items;

// A host with two knights on the plain, Aude and Bertrand, Aude the replica's own player; one snapshot a tick,
// as the host's writer wrote them of the script it plays (ov_sim/testing/sacks_host.hpp).
struct Wire {
  const ov_sim::testing::SacksScript& script;
  ov_sim::testing::SacksHost made;
  Simulation& host = made.sim;
  std::uint32_t own = made.own;
  std::uint32_t other = made.other;
  Simulation replica = build_schedule(made.record, own);
  std::size_t next_step = 0;

  explicit Wire(std::string_view name) : script(ov_sim::testing::sacks_script(name)) {
    ground::insert_ground(replica.world, PlainWorld{});
  }

  template <class T>
  const T* in_replica(std::uint32_t id) {
    const auto entity = find_entity(replica.world, id);
    return entity ? entity->get<T>() : nullptr;
  }
  const std::vector<belongings::Sack>& host_sacks() { return host.world.resource<belongings::Sacks>().list; }
  const std::vector<belongings::Sack>& replica_sacks() { return replica.world.resource<belongings::Sacks>().list; }

  // One host tick with these inputs, its snapshot written against the replica's last tick and applied there.
  void tick(const std::vector<resources::PlayerInput>& inputs) {
    const std::uint32_t held = replica.world.resource<Replica>().last_tick;
    const StepOutput out = step(host, std::span<const resources::PlayerInput>(inputs));
    const auto now = static_cast<std::uint32_t>(out.tick);
    const ov_net::codec::Bytes bytes =
        ov_sim::testing::recorded_snapshot(ov_sim::testing::sacks_snapshot_name(script.name, now, held));
    ASSERT_EQ(apply_snapshot(replica, now, held, 0, bytes), kApplied);
  }
  // Plays the script's next step; false when its ticks ran out before what it waits for came, or one failed.
  bool play() {
    if (next_step >= script.steps.size()) {
      ADD_FAILURE() << "the script \"" << script.name << "\" has no step " << next_step;
      return false;
    }
    const ov_sim::testing::SacksStep& step = script.steps[next_step++];
    if (step.change != nullptr) step.change(made);
    for (int t = 0; t < step.ticks; ++t) {
      if (step.until != nullptr && step.until(made)) return true;
      tick(step.inputs(made));
      if (::testing::Test::HasFatalFailure()) return false;
    }
    return step.until == nullptr || step.until(made);
  }
};

std::uint32_t things(const std::vector<items::ItemStack>& stacks) {
  std::uint32_t n = 0;
  for (const items::ItemStack& stack : stacks) n += stack.is_empty() ? 0 : stack.count;
  return n;
}

TEST(ReplicaSacks, AKnightWhoGivesUpFindsHisSackWhereHeFellAndTakesItBackOnTheHost) {
  Wire w("her own sack");
  ASSERT_TRUE(w.play());  // she falls; three ticks
  ASSERT_NE(w.in_replica<fighting::Gear>(w.own), nullptr);
  EXPECT_EQ(w.in_replica<fighting::Gear>(w.own)->gold, 21U);
  EXPECT_TRUE(w.replica_sacks().empty());

  // He gives up: the host empties his pack into a sack where he lies.
  ASSERT_TRUE(w.play());
  ASSERT_EQ(w.host_sacks().size(), 1U);
  const belongings::Sack dropped = w.host_sacks().front();
  EXPECT_EQ(w.in_replica<fighting::Gear>(w.own)->gold, 0U);
  ASSERT_EQ(w.replica_sacks().size(), 1U);
  const belongings::Sack& kept = w.replica_sacks().front();
  EXPECT_EQ(kept.id, dropped.id);
  EXPECT_EQ(kept.loot_id, dropped.loot_id) << "the sack is not bound to its marker in the loot list";
  EXPECT_EQ(kept.items, dropped.items) << "his sack holds what his pack held";
  EXPECT_EQ(kept.coins, 21U);
  EXPECT_EQ(kept.holder, 0U);
  EXPECT_EQ(kept.owner, std::nullopt);
  EXPECT_NEAR(kept.x, dropped.x, 1e-3);
  EXPECT_NEAR(kept.y, dropped.y, 1e-3);
  EXPECT_NEAR(kept.z, dropped.z, 1e-3);
  // What the fallen screen and the map read of it is what the host's own report says.
  namespace death = systems::items::death;
  const death::DeathReport seen = death::death_report(w.replica.world, w.own);
  ASSERT_EQ(seen.sacks.size(), 1U);
  EXPECT_EQ(seen.sacks, death::death_report(w.host.world, w.own).sacks);
  EXPECT_EQ(seen.sacks.front().coins, 21U);
  EXPECT_EQ(seen.sacks.front().items, 2U);

  // Once he wakes (within 21 s of play) he walks back to it, and E there empties it into his pack on the host.
  ASSERT_TRUE(w.play());
  ASSERT_EQ(w.in_replica<fighting::Combat>(w.own)->state, 0);
  ASSERT_TRUE(w.play());  // half a metre from it, E
  EXPECT_TRUE(w.host_sacks().empty()) << "the host did not give him back his sack";
  EXPECT_TRUE(w.replica_sacks().empty());
  EXPECT_TRUE(death::death_report(w.replica.world, w.own).sacks.empty());
  const fighting::Gear* gear = w.in_replica<fighting::Gear>(w.own);
  EXPECT_EQ(gear->gold, 21U);
  EXPECT_EQ(things(gear->bag), 3U);
}

TEST(ReplicaSacks, AnotherKnightsSackIsHisNotTheOwnPlayersAndTakenUpItIsHeldByTheOwnPlayer) {
  Wire w("his sack");
  ASSERT_TRUE(w.play());  // he falls; a tick
  ASSERT_TRUE(w.play());  // he gives up
  ASSERT_EQ(w.host_sacks().size(), 1U);
  const belongings::Sack dropped = w.host_sacks().front();
  ASSERT_EQ(w.replica_sacks().size(), 1U);
  const belongings::Sack& kept = w.replica_sacks().front();
  EXPECT_EQ(kept.loot_id, dropped.loot_id);
  EXPECT_EQ(kept.coins, 21U);
  EXPECT_NE(kept.owner, std::nullopt) << "another's sack passes for the own player's";
  // Of another's pack the replica knew nothing: it knows how many places his sack fills.
  EXPECT_EQ(kept.items.size(), 2U);
  namespace death = systems::items::death;
  EXPECT_TRUE(death::death_report(w.replica.world, w.own).sacks.empty());

  // Aude takes it up to carry it to him: it lies nowhere then, and the replica has her hold it.
  ASSERT_TRUE(w.play());  // half a metre from it, E
  ASSERT_EQ(w.host_sacks().front().holder, w.own) << "the host did not let her take it up";
  ASSERT_EQ(w.replica_sacks().size(), 1U);
  EXPECT_EQ(w.replica_sacks().front().holder, w.own);
  EXPECT_EQ(w.replica_sacks().front().loot_id, 0U);
  EXPECT_EQ(death::death_report(w.replica.world, w.own).held_owners.size(), 1U);
}

}  // namespace sacks_wire_cases
}  // namespace ov_sim::net::replica
