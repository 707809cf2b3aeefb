// This file defines `Interiors`, the play world's state of the building interiors near the viewer, and the game
// step's per-frame part of it: doors fade open and shut after the simulation's open doors (0.6 s a swing), a
// short list of the nearest interiors is kept (recomputed once the viewer has moved 0.75 m or the set of
// interiors in range changed), whether the viewer stands inside one of their rooms is noted, and an indoor
// light gain and weight ease toward their targets.
//
// Which interiors are in range, their meshes and door instances belong to the interiors presenter, which also
// reads what is written here.
#pragma once

#include "ov_ecs/world.hpp"
#include "ov_realm/realm.hpp"
#include "ov_render/face/models.hpp"
#include "ov_render/face/renderer.hpp"
#include "ov_world/chunk_coord.hpp"
#include "ov_world/play_state.hpp"
#include "ov_world/sky.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace ov_app::interiors {

// The most interiors in the near list, and how far an interior may be to make it, metres.
inline constexpr std::size_t kMostNear = 8;
inline constexpr double kNearReach = 38.0;
// The viewer's movement after which the near list is computed again, metres.
inline constexpr double kNearMove = 0.75;

// An interior key: place index << 11 | building number within the place.
constexpr std::uint32_t interior_key(std::uint32_t place, std::uint32_t building) { return place << 11 | building; }

// The index entry of one loaded chunk whose content holds at least one inside (index.hpp): an
// inside is a building record whose one interior shares its key, so a record's index in the chunk's list is
// the position of its id in either list.
struct InteriorEntry {
  std::vector<std::uint32_t> building_ids;  // the insides' keys, in list order
  std::vector<std::uint32_t> interior_ids;  // the same, interior by interior
  ov_world::ChunkCoord coord;
};

// One rain shelter as the view constants hold it: centre x, z (relative to the render origin), cos, sin of
// the building's turn; half extents along the building's x and z, bottom, top.
using ShelterBox = std::array<ov_render::Vec4, 2>;

// Where and at which version of the interior set the near list was last computed.
struct NearAnchor {
  ov_world::WorldPos pos;
  std::uint64_t version = 0;
};

// The indoor block's day light (`day`, `dim`) as last found, with the time of day and the weather it was found
// for.
struct IndoorDayAt {
  double time_of_day = 0.0;
  ov_world::sky::Weather weather;
  std::array<float, 4> day{};
  std::array<float, 4> dim{};
};

// Resource of the play world, inserted by the build; taken out of the world for the update.
struct Interiors {
  std::optional<NearAnchor> anchor;
  std::vector<std::uint32_t> open_doors;  // ascending: the simulation's open doors as last seen
  std::vector<std::uint32_t> near;        // interior keys, nearest first, at most `kMostNear`
  std::vector<std::pair<double, std::uint32_t>> candidates;  // (distance, key), scratch
  // Kept by the interiors presenter: the interiors in range (their own records land with it) and each
  // door's instance key.
  std::unordered_map<std::uint32_t, std::uint8_t> in_range;
  std::vector<std::uint32_t> in_range_scratch;  // the ids found in range this frame, sorted, before the compare
  // The focus chunk and interior-set version `in_range` was last found at: the set follows from the index
  // (`version` rises with its every change) and the focus chunk alone, so under the same two it stands.
  std::optional<std::pair<std::optional<ov_world::ChunkCoord>, std::uint64_t>> in_range_at;
  std::unordered_map<std::uint32_t, std::uint64_t> door_instances;
  std::unordered_map<std::uint32_t, float> door_openness;  // door id → 0 shut .. 1 open
  std::unordered_set<std::uint64_t> changed_doors;          // instance keys of doors that moved
  // The index over the loaded chunks (index.hpp): each chunk's entry, where each building and
  // interior is, and the chunks whose entry is new and not yet built by the presenter.
  std::unordered_map<ov_ecs::Entity, InteriorEntry> chunks;
  std::unordered_map<std::uint32_t, std::pair<ov_ecs::Entity, std::uint32_t>> by_building;  // (chunk, position)
  std::unordered_map<std::uint32_t, ov_ecs::Entity> by_interior;
  std::unordered_set<ov_ecs::Entity> fresh;
  std::uint64_t version = 0;  // the interior set's version, raised on every change of the index
  double clock = 0.0;         // seconds
  float light_gain = 1.0f;    // 1 outdoors, up to 1.3 indoors by day
  float indoor_weight = 0.0f;  // 0 outdoors, 1 indoors
  bool inside_room = false;
  // Kept by the interiors presenter (present.hpp): the render-origin move count at which each
  // chunk's door group and each shown interior's fitting group went to the renderer, the interiors whose
  // fitting group waits for a model, its reused lists, the indoor light block and the rain shelters of this
  // frame, and the last block written to the GPU.
  std::unordered_map<ov_ecs::Entity, std::uint32_t> door_groups;
  std::unordered_map<std::uint32_t, std::uint32_t> fitting_groups;
  std::unordered_set<std::uint32_t> dirty_interiors;
  std::vector<ov_render::models::ModelInstance> scratch_instances;
  std::vector<std::uint32_t> handed_shown;
  std::vector<ShelterBox> shelters;
  // Rows past its counts stay zero: `build_indoor_block` clears only the rows it counted last, and the block
  // is compared with `last_indoors` by its counted rows alone. Written by `build_indoor_block` only.
  ov_render::Indoors indoor_block{};
  std::optional<ov_render::Indoors> last_indoors;
  std::optional<IndoorDayAt> indoor_day_at;  // none before the first build
};

// The building of an interior key in the realm, or null when its place or number is not there.
const ov_realm::RealmBuilding* building_of(const ov_realm::Realm& realm, std::uint32_t key);

// Doors: the stored list follows `open`, and every door's openness moves `dt / 0.6` toward its target; the
// chunk of a door that moved (`by_interior` of its interior, the door id / 64) is marked `fresh`.
void fade_doors(Interiors& state, const std::set<std::uint32_t>* open, double dt);

// The near list and the inside flag at `viewer` over `realm` (none: an empty list).
void find_near(Interiors& state, const ov_realm::Realm* realm, const ov_world::WorldPos& viewer);

// The day factor of time of day fraction `f`: 1 by day, 0 by night, smooth between.
double day_factor(double f);

// The light gain and indoor weight eased over `dt` toward the targets at time of day `time_of_day`.
void ease_light(Interiors& state, double time_of_day, double dt);

// The game step's update: nothing without a stream focus. `Interiors`, `TimeOfDay` and, with a host, its
// `OpenDoors` must exist.
void update_interiors_near(ov_ecs::World& play_world, double dt);

}  // namespace ov_app::interiors
