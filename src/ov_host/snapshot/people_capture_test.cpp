// The host's capture of the persons a member is sent (people_capture.hpp), through its snapshot writer into a
// replica of the member, whose people views must be the host's own.
#include "ov_host/snapshot/people_capture.hpp"

#include "ov_sim/clock.hpp"
#include "ov_sim/net/replica/replica.hpp"
#include "ov_sim/net/replica_world/schedule.hpp"
#include "ov_sim/plain_world.hpp"
#include "ov_sim/replica.hpp"
#include "ov_sim/spawn.hpp"
#include "ov_sim/step.hpp"
#include "ov_sim/testing/town_persons.hpp"
#include "ov_sim/view/people_views.hpp"
#include "ov_host/messages/server_encoder.hpp"
#include "ov_host/snapshot/snapshot_writer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <vector>

namespace ov_sim::view {
namespace people_capture_cases {

namespace path = systems::people::path;
using ov_sim::testing::give_entry;
using ov_sim::testing::walk_along;
using systems::people::Person;

// A host with people of its own and a replica of its knight's member: the people go from the host's records
// through section 20 into the replica, whose views must be the host's own.
struct HostToReplica : ::testing::Test {
  Simulation host = new_simulation(OptionsRecord{.seed = 3, .options = {}});
  std::uint32_t knight = 0;
  Simulation replica_sim;
  std::unique_ptr<ov_host::snapshot::SnapshotWriter> writer;
  std::uint32_t acked = 0;

  HostToReplica() {
    ground::insert_ground(host.world, PlainWorld{});
    knight = spawn_player(host.world, 0.0, 0.0, 0.0, 0.0);
    replica_sim = net::replica::build_schedule(OptionsRecord{.seed = 3, .options = {}}, knight);
    ground::insert_ground(replica_sim.world, PlainWorld{});
    writer = std::make_unique<ov_host::snapshot::SnapshotWriter>(knight);
    auto realm = std::make_shared<ov_realm::Realm>();
    realm->persons.resize(400);
    realm->persons[5].fiddler = true;
    people().views_realm = realm;
    people().persons.reserve(400);  // the cases hold on to the persons they add
  }

  systems::people::People& people() { return host.world.resource_mut<systems::people::People>(); }
  Person& add(std::uint32_t realm_index, double x, double z) {
    Person p;
    p.realm_index = realm_index;
    p.x = x;
    p.z = z;
    p.heading = 0.3 * realm_index - 1.0;
    people().persons.push_back(p);
    return people().persons.back();
  }
  // Puts a walker where the people system has it once the clock reads `tick`: the people move before the clock,
  // so where its walk had it a tick before.
  static void place(Person& p, std::uint64_t tick) {
    const systems::people::Walk& walk = *p.path;
    const std::span<const double> heights = path::heights_of(walk.path);
    const double walked = (static_cast<double>(tick) - 1.0 - walk.start_tick) / 30.0 * walk.speed;
    const path::PathPosition at = path::point_at(walk.path.points, path::length_from(walk.path.points, heights, walked));
    p.x = at.at.x;
    p.z = at.at.z;
    // A backwards walker faces back along its way.
    const double turn = p.backwards != 0 ? -1.0 : 1.0;
    p.heading = std::atan2(-turn * at.direction.x, -turn * at.direction.z);
    if (!heights.empty() && at.segment + 1 < heights.size() && !std::isnan(heights[at.segment]) &&
        !std::isnan(heights[at.segment + 1])) {
      p.ground_y = heights[at.segment] + (heights[at.segment + 1] - heights[at.segment]) * at.fraction;
    }
  }
  // The host at `tick` writes its snapshot against what the replica acknowledged, and the replica applies it.
  void send(std::uint64_t tick) {
    host.world.resource_mut<SimClock>().ticks = tick;
    const std::uint32_t base = writer->holds(acked) ? acked : 0;
    const ov_net::codec::Bytes bytes = writer->write(host.world, base);
    ASSERT_EQ(net::replica::apply_snapshot(replica_sim, writer->tick(), base, 0, bytes), net::replica::kApplied);
    acked = writer->tick();
  }
  std::vector<PersonView> local(std::uint64_t tick) {
    std::vector<PersonView> out;
    fill_people(host.world.resource<systems::people::People>(), *host.world.resource<ground::Ground>(), tick, out);
    return out;
  }
  std::vector<PersonView> online(std::uint64_t tick) {
    std::vector<PersonView> out;
    fill_replica_people(replica_sim.world.resource<net::replica::Replica>(), *replica_sim.world.resource<ground::Ground>(),
                        tick, out);
    return out;
  }
  // The replica's views against the host's: places to a centimetre, headings to 1/65536 of a turn, the rest
  // as they are (the revision is the record's own).
  static void expect_same(const std::vector<PersonView>& online, const std::vector<PersonView>& local) {
    constexpr double kTurn = 2.0 * std::numbers::pi / 65536.0;
    ASSERT_EQ(online.size(), local.size());
    for (std::size_t i = 0; i < local.size(); ++i) {
      const PersonView& a = online[i];
      const PersonView& b = local[i];
      SCOPED_TRACE(b.realm_index);
      EXPECT_EQ(a.realm_index, b.realm_index);
      EXPECT_NEAR(a.x, b.x, 0.01);
      EXPECT_NEAR(a.y, b.y, 0.01);
      EXPECT_NEAR(a.z, b.z, 0.01);
      EXPECT_NEAR(std::remainder(a.heading - b.heading, 2.0 * std::numbers::pi), 0.0, kTurn);
      EXPECT_NEAR(a.walk, b.walk, 0.001);
      EXPECT_EQ(a.busy_with, b.busy_with);
      EXPECT_EQ(a.look_at, b.look_at);
      EXPECT_EQ(a.talk_with, b.talk_with);
      EXPECT_EQ(a.alt_act, b.alt_act);
      EXPECT_EQ(a.has_height, b.has_height);
      EXPECT_EQ(a.settled, b.settled);
      EXPECT_EQ(a.act, b.act);
      ASSERT_EQ(a.step.has_value(), b.step.has_value());
      if (a.step) {
        EXPECT_NEAR(a.step->low, b.step->low, 0.01);
        EXPECT_NEAR(a.step->rise, b.step->rise, 0.01);
        EXPECT_EQ(a.step->down, b.step->down);
      }
    }
  }
};

TEST_F(HostToReplica, EachKindOfPersonComesOutAsTheHostShowsIt) {
  constexpr std::uint64_t kTick = 120;
  // A walker on a route with heights: a floor, a stair, a landing; halfway up the stair at the tick.
  Person& climber = add(0, 0.0, 0.0);
  climber.path = walk_along({{3.004, 1.0}, {4.0, 1.0}, {5.0, 1.0}, {6.0, 2.5}}, 1.0, std::vector<double>{0, 0, 1.5, 1.5});
  climber.path->start_tick = 75.0;
  place(climber, kTick);
  // A backwards walker, mid-way along an outdoor route that bends.
  Person& back = add(1, 0.0, 0.0);
  back.path = walk_along({{-10.0, 4.0}, {-2.0, 4.0}, {-2.0, 20.0}}, 1.35);
  back.path->start_tick = 10.5;
  back.backwards = 1;
  place(back, kTick);
  // A person standing on an upper floor.
  add(2, 7.25, -3.5).ground_y = 3.2;
  // A person at act 14 carrying what its spot holds.
  Person& carrier = add(3, 1.0, 1.0);
  carrier.act = 14;
  give_entry(carrier, 77);
  // A person whose talk ended before the tick, looking at another.
  Person& talker = add(4, -4.0, 2.0);
  talker.talk_with = 2;
  talker.talk_until = kTick - 5;
  talker.look_at = 3;
  // A fiddler playing: the act's other animation.
  add(5, 9.0, 9.0).act = 7;
  // A person whose talk still lasts.
  Person& listener = add(6, -6.0, -6.0);
  listener.talk_with = 4;
  listener.talk_until = kTick + 30;
  send(kTick);
  const std::vector<PersonView> host_views = local(kTick);
  ASSERT_EQ(host_views.size(), 7u);
  ASSERT_TRUE(host_views[0].step.has_value());  // the climber is on the stair
  EXPECT_EQ(host_views[1].walk, -1.35);
  expect_same(online(kTick), host_views);
  // Between snapshots the walkers walk on, the replica's as the host's.
  for (Person& p : people().persons) {
    if (p.path) place(p, kTick + 20);
  }
  expect_same(online(kTick + 20), local(kTick + 20));
}

TEST_F(HostToReplica, PersonsGoneHeldOrOutOfReachAreRemovedAndChangesFollowTheBase) {
  add(0, 1.0, 1.0);
  add(1, 2.0, 2.0);
  add(2, 3.0, 3.0);
  add(3, 100.0, 100.0);  // within reach, 141 m off
  add(4, 120.0, 120.0);  // beyond it, 170 m off
  send(30);
  std::vector<PersonView> within = local(30);
  within.pop_back();
  expect_same(online(30), within);
  people().persons[0].gone = 1;
  people().persons[1].held = 2;
  people().persons[2].act = 9;
  people().persons[3].x = 130.0;  // walked out of reach
  send(31);
  const std::vector<PersonView> now = online(31);
  ASSERT_EQ(now.size(), 1u);
  EXPECT_EQ(now[0].realm_index, 2u);
  EXPECT_EQ(now[0].act, 9);
  // Back in reach and no longer held.
  people().persons[1].held = 0;
  people().persons[3].x = 100.0;
  send(32);
  within = local(32);
  within.pop_back();
  expect_same(online(32), within);
}

TEST_F(HostToReplica, ABaseTheWriterNoLongerHoldsIsSentWhole) {
  Person& walker = add(0, 0.0, 0.0);
  walker.path = walk_along({{0.0, 0.0}, {30.0, 0.0}}, 1.35);
  add(1, 5.0, 5.0).ground_y = 2.0;
  send(10);
  const std::uint32_t old = acked;
  for (std::uint64_t tick = 11; tick < 90; ++tick) {
    const std::uint32_t base = writer->holds(old) ? old : 0;
    host.world.resource_mut<SimClock>().ticks = tick;
    (void)writer->write(host.world, base);
  }
  ASSERT_FALSE(writer->holds(old));
  people().persons[1].act = 4;
  place(walker, 90);
  // The replica still holds only its first snapshot, which the writer forgot: it writes everything anew.
  host.world.resource_mut<SimClock>().ticks = 90;
  const ov_net::codec::Bytes bytes = writer->write(host.world, old);
  ASSERT_EQ(net::replica::apply_snapshot(replica_sim, writer->tick(), 0, 0, bytes), net::replica::kApplied);
  expect_same(online(90), local(90));
}

TEST_F(HostToReplica, AJoinInACrowdOfWalkersFitsItsPartsAndTheRestFollowNearestFirst) {
  // 400 walkers round the knight, each on a winding route of 30 points: far more than one snapshot may carry.
  for (std::uint32_t i = 0; i < 400; ++i) {
    const double angle = 0.37 * i;
    const double r = 5.0 + 0.3 * i;
    Person& p = add(i, r * std::cos(angle), r * std::sin(angle));
    std::vector<path::Point> route;
    for (int k = 0; k < 30; ++k) route.push_back({p.x + 1.37 * k, p.z + ((k % 2) != 0 ? 1.13 : -0.71)});
    p.path = walk_along(std::move(route), 1.35);
    place(p, 0);
  }
  constexpr std::size_t kPartBytes = 1000;
  constexpr std::size_t kMaxParts = 32;
  std::size_t seen = 0;
  for (std::uint64_t tick = 1; tick <= 12; ++tick) {
    host.world.resource_mut<SimClock>().ticks = tick;
    const std::uint32_t base = writer->holds(acked) ? acked : 0;
    const ov_net::codec::Bytes bytes = writer->write(host.world, base);
    EXPECT_LE(ov_host::messages::split_into_parts(bytes, writer->tick(), base, 0, kPartBytes).size(), kMaxParts) << tick;
    ASSERT_EQ(net::replica::apply_snapshot(replica_sim, writer->tick(), base, 0, bytes), net::replica::kApplied);
    acked = writer->tick();
    const std::vector<PersonView> now = online(tick);
    if (tick == 1) {
      // The first takes the nearest it has room for: as many routes of 30 points as its points allow.
      const std::size_t room = std::min(kNewPeoplePerSnapshot, kNewRoutePointsPerSnapshot / 30);
      ASSERT_EQ(now.size(), room);
      EXPECT_EQ(now.back().realm_index, room - 1);
    }
    EXPECT_GE(now.size(), seen);
    seen = now.size();
  }
  for (Person& p : people().persons) place(p, 12);
  expect_same(online(12), local(12));
}

}  // namespace people_capture_cases
}  // namespace ov_sim::view
