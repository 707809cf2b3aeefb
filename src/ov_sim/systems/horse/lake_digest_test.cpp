// Pins the results of the riding benchmark's world: 100 ticks of 600 horses and 32 boats, hashed field by field
// (every event each tick, the bodies, horses and boats every ten ticks, every resource at the end). The
// constant was taken from the systems as they were before their speed work; a change that moves a single bit
// of a body, a draw or an event changes it.
#include "ov_net/codec/write.hpp"
#include "ov_sim/net/replica/event_writer.hpp"
#include "ov_sim/riding.hpp"
#include "ov_sim/testing/horse_lake.hpp"
#include "ov_sim/testing/resource_bytes.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

namespace ov_sim::systems::horse::lake_digest_cases {
namespace {

void mix(std::uint64_t& hash, std::uint64_t bits) {
  for (int i = 0; i < 8; ++i) {
    hash ^= (bits >> (8 * i)) & 0xff;
    hash *= 0x100000001b3ull;
  }
}
void mix(std::uint64_t& hash, double v) { mix(hash, std::bit_cast<std::uint64_t>(v)); }

void mix_bodies(std::uint64_t& hash, const ov_ecs::World& world) {
  for (const auto& [id, entity] : world.resource<ids::Ids>().map) {
    mix(hash, std::uint64_t{id});
    if (const auto* body = world.get<components::Body>(entity)) {
      for (const double v : {body->x, body->y, body->z, body->vx, body->vy, body->vz, body->heading}) mix(hash, v);
      mix(hash, std::uint64_t{body->on_ground});
    }
    if (const auto* rider = world.get<riding::Rider>(entity)) mix(hash, std::uint64_t{rider->horse});
    if (const auto* horse = world.get<riding::Horse>(entity)) {
      for (const double v : {horse->mode_time, horse->speed, horse->turn_rate, horse->target_x, horse->target_z}) {
        mix(hash, v);
      }
      mix(hash, std::uint64_t{horse->mode} | std::uint64_t{horse->rider} << 8 |
                    std::uint64_t{static_cast<std::uint8_t>(horse->shown_gait)} << 40);
    }
    if (const auto* health = world.get<components::Health>(entity)) mix(hash, health->current);
  }
  for (const boating::Boat& b : world.resource<boating::Boats>().list) {
    for (const double v : {b.x, b.y, b.z, b.heading, b.pitch, b.roll, b.vx, b.vz, b.turn_rate, b.vy, b.phase}) {
      mix(hash, v);
    }
  }
}

std::uint64_t lake_digest(int ticks) {
  testing::HorseLake lake(/*systems=*/true);
  std::uint64_t hash = 0xcbf29ce484222325ull;
  ov_net::codec::Bytes written;
  for (int tick = 0; tick < ticks; ++tick) {
    lake.run_systems();
    written.clear();
    for (const events::Event& event : lake.world.resource<events::Events>().log) {
      net::replica::write_event(written, event);
    }
    mix(hash, std::uint64_t{written.size()});
    for (const std::uint8_t byte : written) mix(hash, std::uint64_t{byte});
    if (tick % 10 == 9) mix_bodies(hash, lake.world);
    lake.end_tick();
  }
  for (const std::uint8_t byte : testing::resource_bytes(lake.world)) mix(hash, std::uint64_t{byte});
  return hash;
}

TEST(LakeDigest, HundredTicksOfTheBenchmarkLakeGiveThePinnedDigest) {
  EXPECT_EQ(lake_digest(100), 13604248259997580740ull);
}

}  // namespace
}  // namespace ov_sim::systems::horse::lake_digest_cases
