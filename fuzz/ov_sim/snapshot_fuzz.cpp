// Fuzzes the snapshot application over arbitrary bytes on a replica world that holds a good base: the input
// is applied as the snapshot after the newest one (coded against it, or against nothing when the first byte
// is odd), then the replica is stepped three times as the play flow would. A refused snapshot must give one
// of the codec's codes and change nothing the next snapshot relies on; an applied one must leave a world the
// replica's systems can step. The base is written by the test writer from a small host with a walking
// knight, a second player and a horse, so the inputs the fuzzer starts from (make_snapshot_seeds) decode.
#include "ov_base/fatal.hpp"
#include "ov_sim/builder.hpp"
#include "ov_sim/clock.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/net/replica/replica.hpp"
#include "ov_sim/net/replica_world/schedule.hpp"
#include "ov_sim/plain_world.hpp"
#include "ov_sim/spawn.hpp"
#include "ov_sim/step.hpp"
#include "ov_sim/testing/snapshot_writer.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace {

namespace replica = ov_sim::net::replica;

struct Pair {
  ov_sim::Simulation host = ov_sim::new_simulation(ov_sim::OptionsRecord{.seed = 5, .options = {}});
  // Before `sim`: `make` sets it, and the writer reads it.
  std::uint32_t own = 0;
  ov_sim::Simulation sim;
  ov_sim::testing::SnapshotWriter writer;

  Pair() : sim(make(host)), writer(own) {}

  ov_sim::Simulation make(ov_sim::Simulation& h) {
    ov_sim::ground::insert_ground(h.world, ov_sim::PlainWorld{});
    own = ov_sim::spawn_player(h.world, 0.0, 3.0, 0.0, 0.0);
    ov_sim::spawn_player(h.world, 4.0, 3.0, 1.0, 0.5);
    ov_sim::spawn_horse(h.world, -3.0, 2.0, 0.0);
    ov_sim::Simulation r = replica::build_schedule(ov_sim::OptionsRecord{.seed = 5, .options = {}}, own);
    ov_sim::ground::insert_ground(r.world, ov_sim::PlainWorld{});
    return r;
  }

  // Steps the host once and applies its snapshot, so the replica holds a fresh good base.
  std::uint32_t good_base() {
    ov_sim::step(host, ov_sim::resources::PlayerInput{.player = own, .move_y = 1.0});
    const std::uint32_t last = sim.world.resource<replica::Replica>().last_tick;
    const auto bytes = writer.write(host.world, last);
    const std::uint32_t tick = writer.tick();
    if (replica::apply_snapshot(sim, tick, last, tick, bytes) != replica::kApplied) {
      ov_base::fatal("the writer's snapshot does not apply");
    }
    return tick;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static std::unique_ptr<Pair> pair = std::make_unique<Pair>();
  // A long campaign would carry the host far; start over now and then.
  if (pair->sim.world.resource<replica::Replica>().last_tick > 100000) pair = std::make_unique<Pair>();
  const std::uint32_t base = pair->good_base();
  if (size == 0) return 0;
  const std::uint32_t used_base = (data[0] & 1) != 0 ? 0 : base;
  const std::span<const std::uint8_t> bytes(data + 1, size - 1);
  const std::uint8_t result = replica::apply_snapshot(pair->sim, base + 1, used_base, base, bytes);
  if (result != replica::kApplied && result > 6) ov_base::fatal("a snapshot is refused with {}", result);
  const std::uint32_t last = pair->sim.world.resource<replica::Replica>().last_tick;
  if ((result == replica::kApplied) != (last == base + 1)) ov_base::fatal("last_tick does not follow the result");
  for (int i = 0; i < 3; ++i) {
    ov_sim::step(pair->sim, ov_sim::resources::PlayerInput{.player = pair->own, .move_y = 1.0, .attack = i == 1});
  }
  // The host's next tick must be newer than whatever the input applied.
  while (pair->host.world.resource<ov_sim::SimClock>().ticks <= last) {
    ov_sim::step(pair->host, ov_sim::resources::PlayerInput{.player = pair->own});
  }
  return 0;
}
