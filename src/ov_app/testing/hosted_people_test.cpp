// The sample town's people as a host sends them to a member joining in the thick of the town: the first
// snapshot, written against no base, fits the parts a snapshot may be cut into, and the persons it could not
// take follow in the next ones.
#include "ov_app/present/people/sync_figures.hpp"
#include "ov_app/testing/sample_town_game.hpp"
#include "ov_host/messages/server_encoder.hpp"
#include "ov_host/snapshot/snapshot_writer.hpp"
#include "ov_platform/testing/job_workers.hpp"
#include "ov_sim/clock.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/net/replica/replica.hpp"
#include "ov_sim/net/replica_world/schedule.hpp"
#include "ov_sim/plain_world.hpp"
#include "ov_sim/step.hpp"
#include "ov_sim/view/people_views.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace ov_app::testing {
namespace {

// The parts a snapshot may be cut into and their payload, as the stand-in host cuts them.
constexpr std::size_t kPartBytes = 1000;
constexpr std::size_t kMaxParts = 32;

static_assert(people::kFigureReach == ov_sim::view::kPeopleSendReach);

std::size_t within(const std::vector<ov_sim::view::PersonView>& views, double x, double z) {
  std::size_t n = 0;
  for (const auto& v : views) {
    if (std::hypot(v.x - x, v.z - z) <= ov_sim::view::kPeopleSendReach) ++n;
  }
  return n;
}

void step_ticks(play::sim_host::SimHost& host, int ticks) {
  ov_sim::resources::PlayerInput input;
  input.player = host.player;
  for (int t = 0; t < ticks; ++t) ov_sim::step(host.sim, input);
}

TEST(HostedPeople, AFirstFullSnapshotAtTheTownsBusiestSpotFitsThePartsAndTheRestFollow) {
  ov_platform::testing::ScopedJobWorkers pool(2);
  ov_sim::WorldOptions options;
  options.timeOfDay = ov_sim::TimeOfDay::Cycle;
  play::sim_host::SimHost host = sample_town_start(options);
  ov_ecs::World& world = host.sim.world;
  // Noon: the market is at its fullest.
  const double hour = 12.0;
  const double phase = (hour - 24.0) / 24.0 + 0.73;  // the clock's phase of the people's hour
  world.resource_mut<ov_sim::SimClock>().day_phase = phase - std::floor(phase);
  step_ticks(host, 90);

  // The busiest spot: the listed person with the most others within reach.
  const ov_sim::ground::WorldAccess& ground = *world.resource<ov_sim::ground::Ground>();
  std::vector<ov_sim::view::PersonView> views;
  ov_sim::view::fill_people(world.resource<ov_sim::systems::people::People>(), ground,
                            world.resource<ov_sim::SimClock>().ticks, views);
  ASSERT_FALSE(views.empty());
  double best_x = 0.0;
  double best_z = 0.0;
  std::size_t best = 0;
  for (const auto& v : views) {
    if (const std::size_t n = within(views, v.x, v.z); n > best) {
      best = n;
      best_x = v.x;
      best_z = v.z;
    }
  }
  ov_ecs::Entity knight = world.resource<ov_sim::ids::Ids>().map.at(host.player);
  auto* body = world.get_mut<ov_sim::components::Body>(knight);
  body->x = best_x;
  body->z = best_z;
  body->y = ground.floor_height(best_x, best_z, std::nullopt);
  step_ticks(host, 30);
  ov_sim::view::fill_people(world.resource<ov_sim::systems::people::People>(), ground,
                            world.resource<ov_sim::SimClock>().ticks, views);
  const std::size_t in_reach = within(views, best_x, best_z);
  ASSERT_GE(in_reach, 20u) << "the town is out";
  ov_sim::Simulation replica = ov_sim::net::replica::build_schedule(
      ov_sim::OptionsRecord{.seed = 1, .options = options}, host.player);
  ov_sim::ground::insert_ground(replica.world, ov_sim::PlainWorld{});
  ov_host::snapshot::SnapshotWriter writer(host.player);
  std::uint32_t acked = 0;
  std::vector<ov_sim::view::PersonView> online;
  const ov_sim::ground::WorldAccess& replica_ground = *replica.world.resource<ov_sim::ground::Ground>();
  for (int snapshot = 0; snapshot < 4; ++snapshot) {
    const ov_net::codec::Bytes bytes = writer.write(world, acked);
    const auto parts = ov_host::messages::split_into_parts(bytes, writer.tick(), acked, 0, kPartBytes);
    EXPECT_LE(parts.size(), kMaxParts) << "snapshot " << snapshot;
    ASSERT_EQ(ov_sim::net::replica::apply_snapshot(replica, writer.tick(), acked, 0, bytes),
              ov_sim::net::replica::kApplied);
    acked = writer.tick();
    ov_sim::view::fill_replica_people(replica.world.resource<ov_sim::net::replica::Replica>(), replica_ground, acked, online);
    if (snapshot == 0) {
      EXPECT_EQ(online.size(), std::min(in_reach, ov_sim::view::kNewPeoplePerSnapshot));
    }
    step_ticks(host, 1);
  }
  ov_sim::view::fill_people(world.resource<ov_sim::systems::people::People>(), ground,
                            world.resource<ov_sim::SimClock>().ticks - 1, views);
  EXPECT_EQ(online.size(), within(views, best_x, best_z));
}

}  // namespace
}  // namespace ov_app::testing
