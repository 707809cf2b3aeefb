// Who is indoors, as the host's people hold them and as a member's game can tell from its snapshots: the host's
// persons in and before the houses of the law town go through section 20 to a replica over the same realm,
// where each view stands in the room the host holds its person in.
#include "ov_sim/view/indoor_people.hpp"

#include "ov_host/snapshot/snapshot_writer.hpp"
#include "ov_sim/clock.hpp"
#include "ov_sim/net/replica/replica.hpp"
#include "ov_sim/net/replica_world/schedule.hpp"
#include "ov_sim/realm_world.hpp"
#include "ov_sim/replica.hpp"
#include "ov_sim/spawn.hpp"
#include "ov_sim/testing/law_town.hpp"
#include "ov_sim/world_data.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace ov_sim::view {
namespace indoor_people_cases {

using systems::people::Person;

// Buildings 2 and 3 of the law town's only place: the houses of households 0 (persons 2 and 3) and 1 (persons
// 4 and 5), each a hall (u −5..0) and a bedroom (u 0..5) on the ground.
constexpr std::uint32_t kHouse = 2;
constexpr std::uint32_t kOtherHouse = 3;
constexpr std::uint64_t kTick = 300;

// The law town hosted, its knight before the house, and the replica of his member over the same realm.
struct TownToReplica : ::testing::Test {
  std::shared_ptr<const ov_realm::Realm> realm = ov_sim::testing::law_town();
  Simulation host = new_simulation(OptionsRecord{.seed = 3, .options = {}});
  std::uint32_t knight = 0;
  Simulation replica_sim;
  std::unique_ptr<ov_host::snapshot::SnapshotWriter> writer;
  std::vector<PersonView> views;

  TownToReplica() {
    host.world.insert_resource(ground::Ground{std::make_unique<RealmWorld>(realm)});
    const ov_realm::Point door = at(kHouse, -2.5, 7.0);
    knight = spawn_player(host.world, door.x, 0.0, door.z, 0.0);
    replica_sim = net::replica::build_schedule(OptionsRecord{.seed = 3, .options = {}}, knight);
    replica_sim.world.insert_resource(ground::Ground{std::make_unique<RealmWorld>(realm)});
    replica_sim.world.insert_resource(world_data::Realm{realm});
    writer = std::make_unique<ov_host::snapshot::SnapshotWriter>(knight);
    people().views_realm = realm;
    people().persons.reserve(20);  // the cases hold on to the persons they add
  }

  // The world point of (u, v) in building `building`'s own frame.
  ov_realm::Point at(std::uint32_t building, double u, double v) const {
    return realm->buildings[building].to_world({u, v});
  }
  systems::people::People& people() { return host.world.resource_mut<systems::people::People>(); }
  Person& add(std::uint32_t realm_index, ov_realm::Point where) {
    Person p;
    p.realm_index = realm_index;
    p.x = where.x;
    p.z = where.z;
    people().persons.push_back(p);
    return people().persons.back();
  }
  // A person standing on the ground floor of `building`, in its room as the people system puts him there.
  Person& add_inside(std::uint32_t realm_index, std::uint32_t building, double u, double v) {
    Person& p = add(realm_index, at(building, u, v));
    p.indoors = 1;
    p.room = static_cast<std::int32_t>(building);
    p.ground_y = 0.0;
    return p;
  }
  // The host writes its snapshot at `tick` and the replica applies it; `views` are then the replica's.
  void send(std::uint64_t tick = kTick) {
    host.world.resource_mut<SimClock>().ticks = tick;
    const ov_net::codec::Bytes bytes = writer->write(host.world, 0);
    ASSERT_EQ(net::replica::apply_snapshot(replica_sim, writer->tick(), 0, 0, bytes), net::replica::kApplied);
    fill_replica_people(replica_sim.world.resource<net::replica::Replica>(),
                        *replica_sim.world.resource<ground::Ground>(), tick, views);
  }
};

TEST_F(TownToReplica, EachShownPersonIsInTheRoomTheHostHoldsHimIn) {
  add_inside(2, kHouse, -2.5, 0.0);  // in the hall
  // Walking across the bedroom on a path with its floor's heights.
  Person& walker = add_inside(3, kHouse, 1.0, -2.0);
  systems::people::Walk walk;
  const ov_realm::Point from = at(kHouse, 1.0, -2.0);
  const ov_realm::Point to = at(kHouse, 4.0, 2.0);
  walk.path.points = {{from.x, from.z}, {to.x, to.z}};
  walk.path.heights = std::vector<double>{0.0, 0.0};
  walk.start_tick = static_cast<double>(kTick) - 60.0;
  walk.speed = 1.0;
  walker.path = walk;
  add(4, at(kHouse, -2.5, 7.0));          // before the door, out of doors
  add_inside(5, kOtherHouse, -2.5, 0.0);  // at home next door
  add_inside(6, kHouse, 3.0, 1.0);        // a guard come in, who lives elsewhere
  send();
  ASSERT_EQ(views.size(), 5u);

  struct Case {
    std::uint32_t person;
    std::optional<std::uint32_t> building;
  };
  for (const Case& c : {Case{2, kHouse}, Case{3, kHouse}, Case{4, std::nullopt}, Case{5, kOtherHouse}}) {
    SCOPED_TRACE(c.person);
    EXPECT_EQ(person_building(host.world, {}, c.person), c.building);
    EXPECT_EQ(person_building(replica_sim.world, views, c.person), c.building);
    const std::optional<std::array<double, 2>> here = person_position(host.world, {}, c.person);
    const std::optional<std::array<double, 2>> there = person_position(replica_sim.world, views, c.person);
    ASSERT_TRUE(here && there);
    // One who stands is where the host has him, to the centimetre the records carry (the walker's record is
    // left at his path's start here, while his view walks the path).
    if (c.person == 3) continue;
    EXPECT_NEAR((*there)[0], (*here)[0], 0.01);
    EXPECT_NEAR((*there)[1], (*here)[1], 0.01);
  }
  EXPECT_EQ(persons_in_building(host.world, {}, kHouse), 3u);
  EXPECT_EQ(persons_in_building(replica_sim.world, views, kHouse), 3u);
  EXPECT_EQ(persons_in_building(replica_sim.world, views, kOtherHouse), 1u);
  // Every householder is shown: none is unaccounted for.
  EXPECT_EQ(unseen_householders(replica_sim.world, views, kHouse), 0u);
  EXPECT_EQ(unseen_householders(replica_sim.world, views, kOtherHouse), 0u);

  // Once they are out, the next snapshot leaves the house empty on the member's game too.
  for (Person& p : people().persons) {
    if (p.realm_index == 5) continue;
    const ov_realm::Point out = at(kHouse, -2.5, 8.0 + p.realm_index);
    p.x = out.x;
    p.z = out.z;
    p.path.reset();
    p.ground_y.reset();
    p.indoors = 0;
  }
  send(kTick + 30);
  EXPECT_EQ(persons_in_building(host.world, {}, kHouse), 0u);
  EXPECT_EQ(persons_in_building(replica_sim.world, views, kHouse), 0u);
  EXPECT_EQ(persons_in_building(replica_sim.world, views, kOtherHouse), 1u);
}

TEST_F(TownToReplica, AHouseholderIdleAtHisSpotIsShownToNoMemberAndIsUnseenUntilHeComesOut) {
  Person& idle = add_inside(2, kHouse, -2.5, 0.0);
  idle.at_spot = 1;
  add(3, at(kHouse, -2.5, 20.0));  // his housemate, out of doors
  add(4, at(kOtherHouse, -2.5, 20.0));
  send();
  ASSERT_EQ(views.size(), 2u);
  EXPECT_EQ(persons_in_building(host.world, {}, kHouse), 1u);
  EXPECT_EQ(persons_in_building(replica_sim.world, views, kHouse), 0u);
  // The member's game cannot place him: he may be at home. Person 5 of next door is sent to it nowhere either.
  EXPECT_EQ(unseen_householders(replica_sim.world, views, kHouse), 1u);
  EXPECT_EQ(unseen_householders(replica_sim.world, views, kOtherHouse), 1u);
  // The host's people place everyone; the member's game knows no place for the one it is not shown.
  EXPECT_EQ(unseen_householders(host.world, {}, kHouse), 0u);
  EXPECT_TRUE(person_position(host.world, {}, 2).has_value());
  EXPECT_FALSE(person_position(replica_sim.world, views, 2).has_value());

  // He gets up and walks out: now he is shown, and out of doors.
  idle.at_spot = 0;
  idle.indoors = 0;
  idle.ground_y.reset();
  const ov_realm::Point out = at(kHouse, -2.5, 9.0);
  idle.x = out.x;
  idle.z = out.z;
  send(kTick + 30);
  EXPECT_EQ(persons_in_building(replica_sim.world, views, kHouse), 0u);
  EXPECT_EQ(unseen_householders(replica_sim.world, views, kHouse), 0u);
}

}  // namespace indoor_people_cases
}  // namespace ov_sim::view
