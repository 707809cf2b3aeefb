// Fuzzes the world lists: the input is up to three snapshots' list sections (each a run of tags 5 to 19 with
// their bodies, ended by the tag 0), every one read against the lists the one before left and written by
// `apply_world_lists` into a replica world (its own schedule, with three camps, a discovery grid, a realm with
// places, persons with and without looks; a waves game when the first byte is odd). Every list that decodes
// must be whole and ascending, the world must take each apply, and the replica's systems must then step three
// times over what the lists wrote, as the play flow steps them between snapshots.
// The seeds (make_world_lists_seeds) are the test writer's sections of a host with one record of each kind.
#include "ov_base/fatal.hpp"
#include "ov_base/try.hpp"
#include "ov_sim/belongings.hpp"
#include "ov_sim/boating.hpp"
#include "ov_sim/clock.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/net/replica/replica.hpp"
#include "ov_sim/net/replica_world/schedule.hpp"
#include "ov_sim/plain_world.hpp"
#include "ov_sim/records/trader.hpp"
#include "ov_sim/run.hpp"
#include "ov_sim/step.hpp"
#include "ov_sim/systems/barber.hpp"
#include "ov_sim/systems/foes/camps.hpp"
#include "ov_sim/systems/graves.hpp"
#include "ov_sim/world_data.hpp"

#include <array>
#include <set>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace {

namespace replica = ov_sim::net::replica;
namespace codec = ov_net::codec;

constexpr std::uint32_t kOwnId = 9;

// What the lists write, as a replica holds it before its first snapshot: three camps, a discovery grid, four
// persons (the even ones with looks), and the waves and run of a waves game. Set before every input.
void reset_lists(ov_ecs::World& world) {
  world.resource_mut<ov_sim::belongings::Loot>() = {};
  world.resource_mut<ov_sim::belongings::Chests>() = {};
  world.resource_mut<ov_sim::belongings::Picked>() = {};
  world.resource_mut<ov_sim::boating::Boats>() = {};
  world.resource_mut<ov_sim::fighting::Projectiles>() = {};
  world.resource_mut<ov_sim::systems::graves::Graves>() = {};
  world.resource_mut<ov_sim::systems::trader::Trader>() = {};
  world.resource_mut<ov_sim::ground::OpenDoors>() = {};
  auto& camps = world.resource_mut<ov_sim::systems::foes::camps::Camps>();
  camps = {};
  camps.camps.resize(3);
  ov_sim::world_data::Found& found = world.resource_mut<ov_sim::world_data::Found>();
  found = {};
  found.side = 8;
  found.cell = 10.0;
  found.origin = -40.0;
  found.explored.assign(8, 0);
  if (world.get_resource<ov_sim::WaveState>() != nullptr) {
    world.resource_mut<ov_sim::WaveState>() = {};
    world.resource_mut<ov_sim::run::Run>() = {};
  }
  const ov_sim::ids::Ids& ids = world.resource<ov_sim::ids::Ids>();
  for (std::uint32_t id = 1; id <= 4; ++id) {
    const ov_ecs::Entity entity = ids.map.at(id);
    if (id % 2 == 0) {
      world.insert(entity, ov_sim::systems::barber::Looks{});
    } else {
      world.remove<ov_sim::systems::barber::Looks>(entity);
    }
  }
  auto& r = world.resource_mut<replica::Replica>();
  for (std::set<std::uint32_t>& ids : r.found_ids) ids.clear();
  for (auto& new_ids : r.new_ids) new_ids.clear();
}

// A replica as the play flow builds it, with a realm of places. Building one costs far more than an input, so
// each game type's replica is built once and its lists reset before every input; its own knight and clock
// carry on from input to input, as in a long game.
ov_sim::Simulation replica_world(bool waves) {
  ov_sim::OptionsRecord record{.seed = 5, .options = {}};
  record.options.type = waves ? ov_sim::GameType::Waves : ov_sim::GameType::Exploration;
  ov_sim::Simulation sim = replica::build_schedule(record, kOwnId);
  ov_ecs::World& world = sim.world;
  ov_sim::ground::insert_ground(world, ov_sim::PlainWorld{});
  auto realm = std::make_shared<ov_realm::Realm>();
  realm->places.resize(4);
  realm->places[1].centre = {-40.0, -40.0};
  realm->places[2].centre = {35.0, 5.0};
  realm->places[3].centre = {1e300, -1e300};
  world.resource_mut<ov_sim::world_data::Realm>() = ov_sim::world_data::Realm{realm};
  ov_sim::ids::Ids& ids = world.resource_mut<ov_sim::ids::Ids>();
  for (std::uint32_t id = 1; id <= 4; ++id) ids.map.emplace(id, world.spawn(ov_sim::components::Id{id}));
  return sim;
}

codec::Decoded<void> read_sections(codec::Cursor& c, const replica::SnapshotState& base, replica::SnapshotState& state,
                                   replica::Replica& r) {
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
  replica::carry_absent_lists(seen, base, state, 3, r);
  return {};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // Kept for the life of the process: the framework's type table they point into goes at exit before any
  // static made ahead of it.
  static auto& replicas = *new std::array<std::unique_ptr<ov_sim::Simulation>, 2>;
  std::unique_ptr<ov_sim::Simulation>& held = replicas[data[0] & 1];
  // A long campaign would carry the knight and the clock far; start over now and then.
  if (held != nullptr && held->world.resource<ov_sim::SimClock>().ticks > 100000) held.reset();
  if (held == nullptr) held = std::make_unique<ov_sim::Simulation>(replica_world((data[0] & 1) != 0));
  ov_sim::Simulation& sim = *held;
  reset_lists(sim.world);
  // The two states the sections are read into, turn about; the replica's own ring is not used here.
  static std::array<replica::SnapshotState, 2> states;
  for (replica::SnapshotState& s : states) {
    for (replica::KeyedList& list : s.lists) list.clear();
  }
  codec::Cursor c(std::span(data + 1, size - 1));
  for (int step = 0; step < 3; ++step) {
    const replica::SnapshotState& base = states[step % 2];
    replica::SnapshotState& state = states[(step + 1) % 2];
    for (replica::KeyedList& list : state.lists) list.clear();
    replica::Replica& r = sim.world.resource_mut<replica::Replica>();
    for (auto& ids : r.new_ids) ids.clear();
    if (!read_sections(c, base, state, r)) return 0;
    for (std::size_t k = 0; k < replica::kWorldLists; ++k) {
      const replica::KeyedList& list = state.lists[k];
      if (list.width != replica::world_list_shape(k).width || list.fields.size() != list.ids.size() * list.width) {
        ov_base::fatal("a list of broken records");
      }
      for (std::size_t i = 1; i < list.ids.size(); ++i) {
        if (list.ids[i - 1] >= list.ids[i]) ov_base::fatal("a list out of id order");
      }
    }
    replica::apply_world_lists(sim.world, state.lists, r.new_ids, r.found_ids);
    if (sim.world.resource<ov_sim::boating::Boats>().list.size() > 65536) ov_base::fatal("more boats than allowed");
    for (int i = 0; i < 3; ++i) {
      ov_sim::step(sim, ov_sim::resources::PlayerInput{.player = kOwnId, .move_y = 1.0, .attack = i == 1});
    }
  }
  return 0;
}
