// Who is indoors, as the host's people hold them and as a member's game can tell from its snapshots: the host's
// persons in and before the houses of the law town go through section 20 to a replica over the same realm,
// where each view stands in the room the host holds its person in.
#include "ov_sim/view/indoor_people.hpp"

#include "ov_sim/clock.hpp"
#include "ov_sim/net/replica/replica.hpp"
#include "ov_sim/net/replica_world/schedule.hpp"
#include "ov_sim/realm_world.hpp"
#include "ov_sim/replica.hpp"
#include "ov_sim/spawn.hpp"
#include "ov_sim/testing/indoor_town.hpp"
#include "ov_sim/testing/recorded_snapshots.hpp"
#include "ov_sim/world_data.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace ov_sim::view {
namespace indoor_people_cases {

constexpr std::uint32_t kHouse = ov_sim::testing::kIndoorHouse;
constexpr std::uint32_t kOtherHouse = ov_sim::testing::kIndoorOtherHouse;

// The law town hosted, its knight before the house, and the replica of his member over the same realm.
struct TownToReplica : ::testing::Test {
  ov_sim::testing::IndoorTown town;
  Simulation& host = town.host;
  Simulation replica_sim = net::replica::build_schedule(town.record, town.knight);
  std::vector<PersonView> views;

  TownToReplica() {
    replica_sim.world.insert_resource(ground::Ground{std::make_unique<RealmWorld>(town.realm)});
    replica_sim.world.insert_resource(world_data::Realm{town.realm});
  }

  // Lays the next step of case `case_name` (ov_sim/testing/indoor_town.cpp) into the host's people, and the
  // replica applies the snapshot the host's writer wrote of it then; `views` are then the replica's.
  void step_and_send(std::string_view case_name) {
    const auto found = std::ranges::find(ov_sim::testing::indoor_cases(), case_name, &ov_sim::testing::IndoorCase::name);
    ASSERT_NE(found, ov_sim::testing::indoor_cases().end()) << case_name;
    ASSERT_LT(next_step, found->steps.size()) << case_name;
    const ov_sim::testing::IndoorStep& step = found->steps[next_step++];
    step.lay(town);
    host.world.resource_mut<SimClock>().ticks = step.tick;
    const ov_net::codec::Bytes bytes =
        ov_sim::testing::recorded_snapshot(ov_sim::testing::indoor_step_name(case_name, step.name));
    ASSERT_EQ(net::replica::apply_snapshot(replica_sim, static_cast<std::uint32_t>(step.tick), 0, 0, bytes),
              net::replica::kApplied);
    fill_replica_people(replica_sim.world.resource<net::replica::Replica>(),
                        *replica_sim.world.resource<ground::Ground>(), step.tick, views);
  }
  std::size_t next_step = 0;
};

TEST_F(TownToReplica, EachShownPersonIsInTheRoomTheHostHoldsHimIn) {
  // Two of household 0 in the hall and walking across the bedroom, one before the door, one at home next
  // door, and a guard come in who lives elsewhere.
  step_and_send("five persons");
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
  step_and_send("five persons");
  EXPECT_EQ(persons_in_building(host.world, {}, kHouse), 0u);
  EXPECT_EQ(persons_in_building(replica_sim.world, views, kHouse), 0u);
  EXPECT_EQ(persons_in_building(replica_sim.world, views, kOtherHouse), 1u);
}

TEST_F(TownToReplica, AHouseholderIdleAtHisSpotIsShownToNoMemberAndIsUnseenUntilHeComesOut) {
  // Person 2 idle at his spot in his hall, his housemate and a neighbour out of doors.
  step_and_send("an idle householder");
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
  step_and_send("an idle householder");
  EXPECT_EQ(persons_in_building(replica_sim.world, views, kHouse), 0u);
  EXPECT_EQ(unseen_householders(replica_sim.world, views, kHouse), 0u);
}

}  // namespace indoor_people_cases
}  // namespace ov_sim::view
