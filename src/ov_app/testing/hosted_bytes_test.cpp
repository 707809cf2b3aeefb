// The bytes the stand-in host sends of a hosted game, pinned: each member's snapshot parts, framed as the
// host's server messages, over a fixed run of the sample town (the hosted game benchmark's game: members
// circling_members the houses at noon, each acknowledging every snapshot) and of the plain ground the host lays
// under a game that has no world. A change to the writer, the encoder, the part splitter or the way a game
// is built shows here as a changed digest.
#include "ov_app/sample/sample_people.hpp"
#include "ov_app/testing/sample_town_game.hpp"
#include "ov_base/testing/digest.hpp"
#include "ov_host/messages/server_encoder.hpp"
#include "ov_host/snapshot/snapshot_writer.hpp"
#include "ov_platform/testing/job_workers.hpp"
#include "ov_sim/builder.hpp"
#include "ov_sim/chunks.hpp"
#include "ov_sim/clock.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/plain_world.hpp"
#include "ov_sim/spawn.hpp"
#include "ov_sim/step.hpp"
#include "ov_sim/testing/town_sim.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace ov_app::testing {
namespace {

// The parts a snapshot is cut into, as the host cuts them.
constexpr std::size_t kHostedPartBytes = 1000;

// Steps `sim` `ticks` times with the members circling_members; from tick `from` on, writes each member's snapshot
// against the one before (the first against none) and digests its parts as server messages, one digest a
// member.
std::vector<std::uint64_t> member_digests(ov_sim::Simulation& sim, const std::vector<std::uint32_t>& members,
                                          int from, int ticks) {
  std::vector<std::unique_ptr<ov_host::snapshot::SnapshotWriter>> writers;
  std::vector<ov_base::testing::Digest> digests(members.size());
  std::vector<std::uint32_t> acked(members.size(), 0);
  for (const std::uint32_t id : members) writers.push_back(std::make_unique<ov_host::snapshot::SnapshotWriter>(id));
  for (int t = 0; t < ticks; ++t) {
    ov_sim::step(sim, circling_members(members, static_cast<std::uint64_t>(t)));
    if (t < from) continue;
    for (std::size_t i = 0; i < members.size(); ++i) {
      const std::uint32_t base = writers[i]->holds(acked[i]) ? acked[i] : 0;
      const ov_net::codec::Bytes bytes = writers[i]->write(sim.world, base);
      for (const auto& part : ov_host::messages::split_into_parts(bytes, writers[i]->tick(), base, 0, kHostedPartBytes)) {
        digests[i].bytes(ov_host::messages::server_bytes(ov_net::codec::ServerMessage{part}));
      }
      acked[i] = writers[i]->tick();
    }
  }
  std::vector<std::uint64_t> out;
  for (const auto& d : digests) out.push_back(d.value());
  return out;
}

TEST(HostedBytes, EachMembersSnapshotPartsOfTheSampleTownAtNoonKeepTheirBytes) {
  ov_platform::testing::ScopedJobWorkers pool(2);
  ov_sim::WorldOptions options;
  options.timeOfDay = ov_sim::TimeOfDay::Cycle;
  play::sim_host::SimHost host = sample_town_start(options);
  host.sim.world.resource_mut<ov_sim::SimClock>().day_phase = 0.73 - 0.5;
  std::vector<std::uint32_t> members{host.player};
  for (int i = 1; i < 8; ++i) {
    const double angle = 0.785 * i;
    members.push_back(ov_sim::spawn_player(host.sim.world, sample::kPeopleStartX + 4.0 * std::cos(angle), 3.0,
                                           sample::kPeopleStartZ + 4.0 * std::sin(angle), 0.0));
  }
  const std::vector<std::uint64_t> expected{
      0xea0d01e4a2b1fa0eull, 0xd93d37c8d4fad5f8ull, 0xdd413d13ce84a631ull, 0xe639c24ff1f63527ull,
      0x9de75508575054bbull, 0xcc6e1004cf31ddd9ull, 0x8e33e4eb43c45c0eull, 0xc514b89f3be44374ull,
  };
  const std::vector<std::uint64_t> got = member_digests(host.sim, members, 100, 130);
  EXPECT_EQ(got, expected);
}

TEST(HostedBytes, EachMembersSnapshotPartsOfThePlainGroundKeepTheirBytes) {
  ov_platform::testing::ScopedJobWorkers pool(2);
  ov_sim::Simulation sim = ov_sim::new_simulation({.seed = 11, .options = {}});
  ov_sim::ground::insert_ground(sim.world, ov_sim::PlainWorld{});
  for (std::int32_t i = -2; i < 2; ++i) {
    for (std::int32_t j = -2; j < 2; ++j) ov_sim::add_chunk(sim.world, ov_sim::testing::town_sim_internal::flat_chunk({i, j}));
  }
  std::vector<std::uint32_t> members;
  for (int k = 1; k <= 3; ++k) {
    const double angle = 2.0944 * k;
    members.push_back(ov_sim::spawn_player(sim.world, 3.0 * std::cos(angle), 3.0, 3.0 * std::sin(angle), 0.0));
  }
  const std::vector<std::uint64_t> expected{0x7355efdfb99555b7ull, 0x0723390a9ef1c3e3ull, 0x949e6de362509020ull};
  const std::vector<std::uint64_t> got = member_digests(sim, members, 0, 40);
  EXPECT_EQ(got, expected);
}

}  // namespace
}  // namespace ov_app::testing
