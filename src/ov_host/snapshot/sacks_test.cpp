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
#include "ov_host/snapshot/event_section_writer.hpp"
#include "ov_host/snapshot/snapshot_writer.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace ov_sim::net::replica {
namespace {

namespace items = ov_rules::items;

constexpr OptionsRecord kRecord{.seed = 5, .options = {}};

// A host with two knights on the plain, Aude and Bertrand, Aude the replica's own player; one snapshot a tick.
struct Wire {
  Simulation host = new_simulation(kRecord);
  std::uint32_t own = spawn_player(host.world, 0.0, 0.0, 0.0, 0.0);
  std::uint32_t other = spawn_player(host.world, 8.0, 0.0, 0.0, 0.0);
  Simulation replica = build_schedule(kRecord, own);
  ov_host::snapshot::SnapshotWriter writer{own};

  Wire() {
    ground::insert_ground(host.world, PlainWorld{});
    ground::insert_ground(replica.world, PlainWorld{});
    ov_host::snapshot::keep_host_events(host.world);
    host.world.insert(host.world.resource<ids::Ids>().map.at(own), belongings::Knight{"Aude"});
    host.world.insert(host.world.resource<ids::Ids>().map.at(other), belongings::Knight{"Bertrand"});
  }

  template <class T>
  T& on_host(std::uint32_t id) {
    T* part = find_entity_mut(host.world, id)->get_mut<T>();
    EXPECT_NE(part, nullptr);
    return *part;
  }
  template <class T>
  const T* in_replica(std::uint32_t id) {
    const auto entity = find_entity(replica.world, id);
    return entity ? entity->get<T>() : nullptr;
  }
  const std::vector<belongings::Sack>& host_sacks() { return host.world.resource<belongings::Sacks>().list; }
  const std::vector<belongings::Sack>& replica_sacks() { return replica.world.resource<belongings::Sacks>().list; }

  // Knight `id` fallen on the host, waiting to give up, with 21 gold, two small meats and a loaf.
  void fell(std::uint32_t id) {
    fighting::Gear& gear = on_host<fighting::Gear>(id);
    gear.gold = 21;
    gear.bag[0] = items::ItemStack{.state = items::StackState::Loose, .owner = 0, .count = 2, .kind = items::kMeatSmall};
    gear.bag[3] = items::ItemStack{.state = items::StackState::Loose, .owner = 0, .count = 1, .kind = items::kBread};
    on_host<fighting::Combat>(id).state = fighting::kCombatFallen;
    on_host<components::Health>(id).current = 0.0;
  }

  // One host tick with these inputs, its snapshot written against the replica's last tick and applied there.
  void tick(std::vector<resources::PlayerInput> inputs = {}) {
    const std::uint32_t held = replica.world.resource<Replica>().last_tick;
    if (inputs.empty()) inputs.push_back(resources::PlayerInput{.player = own});
    const StepOutput out = step(host, std::span<const resources::PlayerInput>(inputs));
    auto& kept = host.world.resource_mut<ov_host::snapshot::HostEvents>();
    const auto now = static_cast<std::uint32_t>(out.tick);
    kept.record(now, out.events);
    kept.forget_through(held);
    const ov_net::codec::Bytes bytes = writer.write(host.world, held);
    ASSERT_EQ(apply_snapshot(replica, now, held, 0, bytes), kApplied);
  }
  // Ticks until `done`, 21 s of play at most (a knight wakes after 20 s where the ground never loads);
  // whether it came.
  bool tick_until(const std::function<bool()>& done) {
    for (int t = 0; t < 630 && !done(); ++t) tick();
    return done();
  }
};

std::uint32_t things(const std::vector<items::ItemStack>& stacks) {
  std::uint32_t n = 0;
  for (const items::ItemStack& stack : stacks) n += stack.is_empty() ? 0 : stack.count;
  return n;
}

TEST(ReplicaSacks, AKnightWhoGivesUpFindsHisSackWhereHeFellAndTakesItBackOnTheHost) {
  Wire w;
  w.fell(w.own);
  for (int t = 0; t < 3; ++t) w.tick();
  ASSERT_NE(w.in_replica<fighting::Gear>(w.own), nullptr);
  EXPECT_EQ(w.in_replica<fighting::Gear>(w.own)->gold, 21U);
  EXPECT_TRUE(w.replica_sacks().empty());

  // He gives up: the host empties his pack into a sack where he lies.
  w.tick({resources::PlayerInput{.player = w.own, .confirm = true}});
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

  // Once he wakes he walks back to it, and E there empties it into his pack on the host.
  ASSERT_TRUE(w.tick_until([&] { return w.in_replica<fighting::Combat>(w.own)->state == 0; }));
  components::Body& body = w.on_host<components::Body>(w.own);
  body.x = dropped.x + 0.5;
  body.y = dropped.y;
  body.z = dropped.z;
  body.vx = body.vy = body.vz = 0.0;
  w.tick({resources::PlayerInput{.player = w.own, .interact = true, .interact_pressed = true}});
  EXPECT_TRUE(w.host_sacks().empty()) << "the host did not give him back his sack";
  EXPECT_TRUE(w.replica_sacks().empty());
  EXPECT_TRUE(death::death_report(w.replica.world, w.own).sacks.empty());
  const fighting::Gear* gear = w.in_replica<fighting::Gear>(w.own);
  EXPECT_EQ(gear->gold, 21U);
  EXPECT_EQ(things(gear->bag), 3U);
}

TEST(ReplicaSacks, AnotherKnightsSackIsHisNotTheOwnPlayersAndTakenUpItIsHeldByTheOwnPlayer) {
  Wire w;
  w.fell(w.other);
  w.tick();
  w.tick({resources::PlayerInput{.player = w.own}, resources::PlayerInput{.player = w.other, .confirm = true}});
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
  components::Body& body = w.on_host<components::Body>(w.own);
  body.x = dropped.x + 0.5;
  body.z = dropped.z;
  w.tick({resources::PlayerInput{.player = w.own, .interact = true, .interact_pressed = true},
          resources::PlayerInput{.player = w.other}});
  ASSERT_EQ(w.host_sacks().front().holder, w.own) << "the host did not let her take it up";
  ASSERT_EQ(w.replica_sacks().size(), 1U);
  EXPECT_EQ(w.replica_sacks().front().holder, w.own);
  EXPECT_EQ(w.replica_sacks().front().loot_id, 0U);
  EXPECT_EQ(death::death_report(w.replica.world, w.own).held_owners.size(), 1U);
}

}  // namespace
}  // namespace ov_sim::net::replica
