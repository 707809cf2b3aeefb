// Fuzzes the world lists: the input is up to three snapshots' list sections (each a run of tags 5 to 19 with
// their bodies, ended by the tag 0), every one read against the lists the one before left and written by
// `apply_world_lists` into a world that holds the resources a replica holds (three camps, a discovery grid, a
// realm with places, persons with and without looks, and the waves and run when the first byte is odd). Every
// list that decodes must be whole and ascending, and the world must take each apply.
// The seeds (make_world_lists_seeds) are the test writer's sections of a host with one record of each kind.
#include "ov_base/fatal.hpp"
#include "ov_base/try.hpp"
#include "ov_sim/belongings.hpp"
#include "ov_sim/boating.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/net/replica/replica.hpp"
#include "ov_sim/run.hpp"
#include "ov_sim/systems/barber.hpp"
#include "ov_sim/systems/foes/camps.hpp"
#include "ov_sim/systems/graves.hpp"
#include "ov_sim/systems/trader/trader.hpp"
#include "ov_sim/world_data.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace {

namespace replica = ov_sim::net::replica;
namespace codec = ov_net::codec;
using Lists = std::array<replica::KeyedList, replica::kWorldLists>;

std::unique_ptr<ov_ecs::World> replica_like_world(bool waves) {
  auto world = std::make_unique<ov_ecs::World>();
  world->insert_resource(ov_sim::belongings::Loot{});
  world->insert_resource(ov_sim::belongings::Chests{});
  world->insert_resource(ov_sim::belongings::Picked{});
  world->insert_resource(ov_sim::boating::Boats{});
  world->insert_resource(ov_sim::fighting::Projectiles{});
  world->insert_resource(ov_sim::systems::graves::Graves{});
  world->insert_resource(ov_sim::systems::trader::Trader{});
  ov_sim::systems::foes::camps::Camps camps;
  camps.camps.resize(3);
  world->insert_resource(std::move(camps));
  world->insert_resource(ov_sim::ground::OpenDoors{});
  ov_sim::world_data::Found found;
  found.side = 8;
  found.cell = 10.0;
  found.origin = -40.0;
  found.explored.assign(8, 0);
  world->insert_resource(std::move(found));
  auto realm = std::make_shared<ov_realm::Realm>();
  realm->places.resize(4);
  realm->places[1].centre = {-40.0, -40.0};
  realm->places[2].centre = {35.0, 5.0};
  realm->places[3].centre = {1e300, -1e300};
  world->insert_resource(ov_sim::world_data::Realm{realm});
  if (waves) {
    world->insert_resource(ov_sim::WaveState{});
    world->insert_resource(ov_sim::run::Run{});
  }
  ov_sim::ids::Ids ids;
  for (std::uint32_t id = 1; id <= 4; ++id) {
    const ov_ecs::Entity entity = world->spawn(ov_sim::components::Id{id});
    if (id % 2 == 0) world->insert(entity, ov_sim::systems::barber::Looks{});
    ids.map.emplace(id, entity);
  }
  world->insert_resource(std::move(ids));
  return world;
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
  static std::unique_ptr<replica::Replica> r = std::make_unique<replica::Replica>();
  static std::array<replica::SnapshotState, 2> states;
  std::unique_ptr<ov_ecs::World> world = replica_like_world((data[0] & 1) != 0);
  for (replica::SnapshotState& s : states) {
    for (replica::KeyedList& list : s.lists) list.clear();
  }
  r->found_ids.clear();
  codec::Cursor c(std::span(data + 1, size - 1));
  for (int step = 0; step < 3; ++step) {
    const replica::SnapshotState& base = states[step % 2];
    replica::SnapshotState& state = states[(step + 1) % 2];
    for (replica::KeyedList& list : state.lists) list.clear();
    for (auto& ids : r->new_ids) ids.clear();
    if (!read_sections(c, base, state, *r)) return 0;
    for (std::size_t k = 0; k < replica::kWorldLists; ++k) {
      const replica::KeyedList& list = state.lists[k];
      if (list.width != replica::world_list_shape(k).width || list.fields.size() != list.ids.size() * list.width) {
        ov_base::fatal("a list of broken records");
      }
      for (std::size_t i = 1; i < list.ids.size(); ++i) {
        if (list.ids[i - 1] >= list.ids[i]) ov_base::fatal("a list out of id order");
      }
    }
    replica::apply_world_lists(*world, state.lists, r->new_ids, r->found_ids);
    if (world->resource<ov_sim::boating::Boats>().list.size() > 65536) ov_base::fatal("more boats than allowed");
  }
  return 0;
}
