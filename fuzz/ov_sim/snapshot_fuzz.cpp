// Fuzzes the snapshot application over two snapshots the input holds: a base, applied to a replica world as
// the play flow builds one before its first snapshot, then a delta coded against it (or against nothing when
// the first byte is odd), each followed by three steps of the replica as the play flow steps it between
// snapshots. A refused snapshot must give one of the codec's codes and change nothing the next snapshot relies
// on; an applied one must leave a world the replica's systems can step. The input: the flag byte, the base's
// tick less one, the ticks from the base to the delta less one, the base's length (two bytes, low first), the
// base's bytes, then the delta's. The replica is built anew for every input (its schedules once a process), so
// what an input finds it finds alone. The seeds (make_snapshot_seeds) are the test writer's snapshots of a
// host with a walking knight, a second player, a horse, people (a carter's cart among them) and the world's
// lists.
#include "ov_base/fatal.hpp"
#include "ov_sim/builder.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/net/replica/replica.hpp"
#include "ov_sim/net/replica_world/schedule.hpp"
#include "ov_sim/plain_world.hpp"
#include "ov_sim/step.hpp"
#include "ov_host/testing/restart_world.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

namespace {

namespace replica = ov_sim::net::replica;

// The knight the seeds' host made first.
constexpr std::uint32_t kOwn = 1;
const ov_sim::OptionsRecord kRecord{.seed = 5, .options = {}};

// The replica as it stands before its first snapshot. Building its schedules takes far longer than an input
// runs, so the replica is built once a process and its world restarted before every input; never destroyed:
// the framework's type table it points into may be gone before a static would be at exit.
ov_sim::Simulation& fresh_replica() {
  static ov_sim::Simulation* sim = nullptr;
  if (sim == nullptr) {
    sim = new ov_sim::Simulation(replica::build_schedule(kRecord, kOwn));
  } else {
    ov_host::testing::restart_simulation(*sim, kRecord);
    replica::start_replica(sim->world, kOwn);
  }
  ov_sim::ground::insert_ground(sim->world, ov_sim::PlainWorld{});
  return *sim;
}

// Applies `bytes` as the snapshot of `tick` against `base` (0: none) and steps the replica three times.
std::uint8_t apply_and_step(ov_sim::Simulation& sim, std::uint32_t tick, std::uint32_t base, std::uint32_t acked,
                            std::span<const std::uint8_t> bytes) {
  const std::uint32_t before = sim.world.resource<replica::Replica>().last_tick;
  const std::uint8_t result = replica::apply_snapshot(sim, tick, base, acked, bytes);
  const std::uint32_t last = sim.world.resource<replica::Replica>().last_tick;
  if ((result == replica::kApplied) != (last == tick) || (result != replica::kApplied && last != before)) {
    ov_base::fatal("last_tick does not follow the result {}", result);
  }
  for (int i = 0; i < 3; ++i) {
    ov_sim::step(sim, ov_sim::resources::PlayerInput{.player = kOwn, .move_y = 1.0, .attack = i == 1});
  }
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 5) return 0;
  const bool delta_alone = (data[0] & 1) != 0;
  const std::uint32_t base_tick = 1u + data[1];
  const std::uint32_t tick = base_tick + 1u + data[2];
  const std::span<const std::uint8_t> rest(data + 5, size - 5);
  const std::size_t base_size = std::min<std::size_t>(data[3] | std::size_t{data[4]} << 8, rest.size());
  ov_sim::Simulation& sim = fresh_replica();
  const std::uint8_t base = apply_and_step(sim, base_tick, 0, base_tick, rest.first(base_size));
  if (base != replica::kApplied && base > 6) ov_base::fatal("a base is refused with {}", base);
  const std::uint8_t delta = apply_and_step(sim, tick, delta_alone ? 0 : base_tick, base_tick, rest.subspan(base_size));
  // Against a base the replica never took, the delta has no baseline; else it decodes or fails in the codec.
  const bool no_base = !delta_alone && base != replica::kApplied;
  if (delta != replica::kApplied && delta > 6 && !(no_base && delta == replica::kNoBaseline)) {
    ov_base::fatal("a snapshot is refused with {}", delta);
  }
  return 0;
}
