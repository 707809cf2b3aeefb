// Fuzzes the world lists: the input is a run of list sections (a tag 5 to 19 and its body, ended by the tag 0
// or the end of the input) read against the newest state of a replica whose host has loot, chests, boats, a
// shot, a grave, the trader, doors, looks, an animal and discoveries. Lists that decode are written into the
// replica world by `apply_world_lists`, and the replica is stepped three times as the play flow would.
// The base is written by the test writer, so the seeds (make_world_lists_seeds) decode.
#include "ov_base/fatal.hpp"
#include "ov_base/try.hpp"
#include "ov_sim/builder.hpp"
#include "ov_sim/clock.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/net/replica/replica.hpp"
#include "ov_sim/net/replica/schedule.hpp"
#include "ov_sim/plain_world.hpp"
#include "ov_sim/spawn.hpp"
#include "ov_sim/step.hpp"
#include "ov_sim/testing/snapshot_writer.hpp"
#include "world_lists_host.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace {

namespace replica = ov_sim::net::replica;
namespace codec = ov_net::codec;

struct ListsPair {
  ov_sim::Simulation host = ov_sim::new_simulation(ov_sim::OptionsRecord{.seed = 5, .options = {}});
  ov_sim::Simulation sim;
  ov_sim::testing::SnapshotWriter writer;
  std::uint32_t own = 0;
  replica::SnapshotState state;

  ListsPair() : sim(make(host)), writer(own) {}

  ov_sim::Simulation make(ov_sim::Simulation& h) {
    ov_sim::ground::insert_ground(h.world, ov_sim::PlainWorld{});
    own = ov_sim::spawn_player(h.world, 0.0, 3.0, 0.0, 0.0);
    const std::uint32_t other = ov_sim::spawn_player(h.world, 4.0, 3.0, 1.0, 0.5);
    ov_sim::fuzzing::fill_world_lists(h.world, own, other);
    ov_sim::Simulation r = replica::build_schedule(ov_sim::OptionsRecord{.seed = 5, .options = {}}, own);
    ov_sim::ground::insert_ground(r.world, ov_sim::PlainWorld{});
    ov_sim::fuzzing::lay_out_grid(r.world);
    return r;
  }

  void good_base() {
    ov_sim::step(host, ov_sim::resources::PlayerInput{.player = own, .move_y = 1.0});
    const std::uint32_t last = sim.world.resource<replica::Replica>().last_tick;
    const auto bytes = writer.write(host.world, last);
    if (replica::apply_snapshot(sim, writer.tick(), last, writer.tick(), bytes) != replica::kApplied) {
      ov_base::fatal("the writer's snapshot does not apply");
    }
  }
};

codec::Decoded<std::uint32_t> read_list_sections(codec::Cursor& c, const replica::SnapshotState& base,
                                                 replica::SnapshotState& state, replica::Replica& r) {
  std::uint32_t seen = 0;
  while (!c.empty()) {
    OV_TRY(const std::uint8_t tag, codec::read_u8(c));
    if (tag == 0) break;
    if (tag < replica::kSectionLoot || tag > replica::kSectionFound || (seen & (1U << tag)) != 0) {
      return std::unexpected(codec::DecodeError::BadTag);
    }
    seen |= 1U << tag;
    if (tag == replica::kSectionFound) {
      OV_CHECK(replica::decode_found_ranges(c, state, r));
    } else {
      OV_CHECK(replica::decode_world_list(c, tag, base, state, 3, r));
    }
  }
  return seen;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static std::unique_ptr<ListsPair> pair = std::make_unique<ListsPair>();
  if (pair->sim.world.resource<replica::Replica>().last_tick > 100000) pair = std::make_unique<ListsPair>();
  pair->good_base();
  replica::Replica& r = pair->sim.world.resource_mut<replica::Replica>();
  const replica::SnapshotState& base = r.ring[r.last_tick % replica::kRingSize];
  replica::SnapshotState& state = pair->state;
  state.clear();
  for (auto& ids : r.new_ids) ids.clear();
  codec::Cursor c(std::span(data, size));
  const auto seen = read_list_sections(c, base, state, r);
  if (seen) {
    replica::carry_absent_lists(*seen, base, state, 3, r);
    for (std::size_t k = 0; k < replica::kWorldLists; ++k) {
      const auto& list = state.lists[k];
      if (list.fields.size() != list.ids.size() * replica::world_list_shape(k).width) ov_base::fatal("broken records");
    }
    replica::apply_world_lists(pair->sim.world, state.lists, r.new_ids, r.found_ids);
  }
  for (int i = 0; i < 3; ++i) {
    ov_sim::step(pair->sim, ov_sim::resources::PlayerInput{.player = pair->own, .move_y = 1.0, .attack = i == 1});
  }
  while (pair->host.world.resource<ov_sim::SimClock>().ticks <= pair->sim.world.resource<replica::Replica>().last_tick) {
    ov_sim::step(pair->host, ov_sim::resources::PlayerInput{.player = pair->own});
  }
  return 0;
}
