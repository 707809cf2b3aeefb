// This file defines the world upkeep that runs first in `WorldState`: `chests_system`, which each tick gives
// health back to players wearing a mending item (trimming their wounds to match), ages the loot lying about
// and clears what lay 120 s (sacks never age), forgets forage spots that have grown back, and places the chests
// of every chunk whose eight neighbours are all present, once per chunk. It also defines `ChestChunks`, the
// chunks whose chests have been placed, and `place_chest`, the one operation that puts a chest into
// `belongings::Chests` (camps and waves call it too).
//
// Opening a chest and picking a forage spot are the use system's acts (systems/items/taking.hpp).
//
// Which chunk props are chest spots: the chunk reader keeps world chest spots as chest props of source 1 and
// household containers as chest props of source 0; of a source-1 prop, `a` is the spot's kind (0 to 4) and
// `flag` its mark. docs/names.md ("Chests and taking") records this reading.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_sim/belongings.hpp"
#include "ov_sim/clock.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/tuning.hpp"
#include "ov_sim/world_data.hpp"
#include "ov_world/chunk_coord.hpp"
#include "ov_world/chunk_solids.hpp"

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

namespace ov_sim::systems::items {

// The chunks whose chests have been placed, ordered by i, then j. It only grows: a chunk that leaves and comes
// back does not get its chests again (they are still in `Chests`).
struct ChestChunks {
  std::set<ov_world::ChunkCoord> placed{};
  friend bool operator==(const ChestChunks&, const ChestChunks&) = default;
};

// What `place_chest` writes and reads. The realm may be absent (every chest then has level 1).
struct ChestPlacing {
  ids::Ids& ids;
  belongings::Chests& chests;
  events::Events& events;
  const ground::WorldAccess& ground;
  const world_data::Realm& realm;
};

// One chest to place.
struct ChestRequest {
  double x = 0.0;  // the wanted spot, world metres; a free spot nearby may replace it
  double z = 0.0;
  std::uint8_t tier = 0;
  std::uint8_t source = belongings::kChestFromChunk;
  double heading = 0.0;                      // radians; also the first direction the free-spot search tries
  std::optional<std::uint32_t> level{};      // a fixed level; none reads the realm's level at the spot
  std::optional<double> reference_height{};  // stand on the surface nearest this height; none: the plain ground
  std::optional<double> page_chance{};       // kept only when above 0
};

// Puts a chest into the world and returns its id: moves the spot to the first free point around it
// (`rules::free_spot::find_free_spot`, its rings starting at the heading) unless the spot itself is free; takes
// a fresh id; marks a chunk chest taken when its whole-metre spot (halves up) is in `Chests::opened`; sets its
// height and level; appends it and sends `ChestPlaced`.
// `solids` is a scratch list the search fills and reuses.
std::uint32_t place_chest(ChestPlacing& placing, const ChestRequest& request, std::vector<ground::Solid>& solids);

// The chest a chunk's chest spot stands for, or none when the spot places no chest (kind 3, a kind 0 spot that
// is marked, a kind 4 spot that is not, a kind above 4, or a household container).
std::optional<ChestRequest> chest_of_spot(const ov_world::chunk_data::ChestProp& spot, const Tuning& tuning);

// The chunks a run tests for chest placement, kept between runs so that a run allocates nothing once grown.
struct ChestScratch {
  std::vector<ov_world::ChunkCoord> candidates{};
  std::vector<ground::Solid> solids{};
};

// The world upkeep described above: gear regeneration, loot ageing, forage regrowth, chest placement.
void chests_system(
    ov_ecs::Res<Tuning> tuning, ov_ecs::Res<SimClock> clock, ov_ecs::Res<world_data::Realm> realm,
    ov_ecs::Res<ground::Ground> ground, ov_ecs::ResMut<world_data::Props> props, ov_ecs::ResMut<ids::Ids> ids,
    ov_ecs::ResMut<events::Events> events, ov_ecs::ResMut<belongings::Loot> loot,
    ov_ecs::ResMut<belongings::Chests> chests, ov_ecs::ResMut<ChestChunks> chest_chunks,
    ov_ecs::ResMut<belongings::Picked> picked, ov_ecs::Local<ChestScratch> scratch,
    ov_ecs::Query<ov_ecs::Mut<components::Health>, const fighting::Vitals&, const fighting::Combat&,
                  const fighting::Gear&, ov_ecs::Mut<belongings::Wounds>, ov_ecs::With<components::Player>>
        players);

}  // namespace ov_sim::systems::items
