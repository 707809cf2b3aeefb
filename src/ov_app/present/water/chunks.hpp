// This file defines the water presenter's play-world side: the resource `WaterJobs` (the rivers file's
// read and its published list, the "water" lane with the chunks whose job is in flight, the mesh versions,
// the middle-distance water of the far tiles and the reflection map), the chunk component `WaterBuilt`, and
// the five systems that keep every streamed chunk's and far tile's water surface and the map current:
//
//   load_rivers            reads "chunks/rivers.txt" once; no chunk water job starts before it is answered
//   drop_changed_water     forgets a chunk's water (and its job in flight) when its content changes
//   update_chunk_water     takes finished jobs back as `WaterBuilt`, then starts jobs for the chunks whose
//                          water is missing or was built with other neighbours, nearest the focus first, at
//                          most twice the job threads in flight
//   update_middle_water    one mesh per loaded fine far tile (middle.hpp), built once while loaded
//   update_reflection_map  a new map (map.hpp) when the focus comes within 400 m of built water, moves
//                          more than 128 m from the map's centre or the chunks or models around it change
//
// While a chunk waits for its water, or the rivers file for its answer, the systems hold the settle counter
// up. The frame sync hands the meshes to the renderer (sync.hpp).
#pragma once

#include "ov_app/frame/focus.hpp"
#include "ov_app/present/models/models.hpp"
#include "ov_app/present/water/water.hpp"
#include "ov_app/present/water/codec.hpp"
#include "ov_app/present/water/map.hpp"
#include "ov_app/present/water/middle.hpp"
#include "ov_ecs/ecs.hpp"
#include "ov_platform/assets.hpp"
#include "ov_platform/job_lane.hpp"
#include "ov_world/chunk_content.hpp"
#include "ov_world/play_state.hpp"
#include "ov_world/settle.hpp"
#include "ov_world/streaming.hpp"
#include "ov_world/world_setup.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace ov_app::water {

// Component of a chunk entity: its water surface, or none when the chunk has no water.
struct WaterBuilt {
  std::shared_ptr<const ov_render::water::WaterMesh> mesh;  // shared read-only with the frame sync
  std::uint32_t version = 0;                                // `WaterJobs::mesh_version` when it was made
  std::int16_t neighbours = 0;  // the neighbour mask it was built with; -1: no water at all, never rebuilt
};

using WaterLane = ov_platform::JobLane<WaterJob, std::optional<ov_render::water::WaterMesh>>;

// A chunk whose job is in flight: the job's ticket and the neighbour mask it was started with.
struct PendingWater {
  std::uint64_t ticket = 0;
  std::int16_t neighbours = 0;
};

// The reflection map asked for and not yet in: its centre, the counts it was asked with and its ticket.
struct MapRequest {
  double centre_x = 0.0;
  double centre_z = 0.0;
  std::uint64_t chunks = 0;
  std::uint64_t models = 0;
  std::uint64_t ticket = 0;
};

// The reflection map held: its centre and the counts it was asked with.
struct MapRound {
  double centre_x = 0.0;
  double centre_z = 0.0;
  std::uint64_t chunks = 0;
  std::uint64_t models = 0;
};

// Resource: the water presenter's work.
struct WaterJobs {
  // The rivers file.
  std::optional<std::uint64_t> rivers_request;
  std::optional<ov_platform::assets::Assets> assets;  // none in a world without a data folder
  std::shared_ptr<const ov_platform::LaneAttachment> rivers =
      ov_platform::LaneAttachment::make(std::make_shared<const RiverList>());
  bool rivers_loaded = false;
  // The chunk water.
  WaterLane water_lane{kWaterLane, &encode_water_job, &decode_water_mesh};
  std::unordered_map<ov_ecs::Entity, PendingWater> water_pending;
  std::uint32_t mesh_version = 0;  // the last version given out (chunks and far tiles); wraps
  // The middle-distance water.
  MiddleLane middle_lane{kMiddleLane, &encode_middle_job, &decode_water_mesh};
  MiddleBuiltMap middle_built;
  MiddlePendingMap middle_pending;
  // The reflection map.
  MapLane map_lane{kMapLane, &encode_map_job, &decode_reflection_map};
  std::optional<MapRequest> map_request;
  std::optional<MapRound> map_round;
  std::shared_ptr<const ReflectionMap> map;
  std::uint64_t map_version = 0;  // raised each time `map` is replaced
  std::shared_ptr<const ov_platform::LaneAttachment> tree_models =
      ov_platform::LaneAttachment::make(std::make_shared<const TreeModelTable>());
  std::uint64_t tree_models_count = 0;  // the registry's count of models with bounds it was built from
  // Where jobs run and how many may be in flight: the job pool and twice its threads; tests set their own.
  std::function<void(std::move_only_function<void()>)> start_job = ov_platform::jobs::spawn;
  std::uint64_t most_in_flight = 2 * std::uint64_t{ov_platform::jobs::workers()};
};

// Resource: the reflection map's version last handed to the renderer.
struct MapSent {
  std::uint64_t value = 0;
};

// The neighbour mask's bits: bit k for chunk (i - 1 + k mod 3, j - 1 + k / 3); bit 4 is the chunk itself.
inline constexpr std::int16_t kNoWater = -1;

// Computes one job's mesh; any thread.
std::optional<ov_render::water::WaterMesh> run_water_job(const WaterJob& job);

// Asks for the rivers file once (not while the world only backs the menus), publishes its list (a failed
// read is one warning and no river) and sets `rivers_loaded`; adds 1 to the settle counter until then.
void load_rivers(ov_ecs::ResMut<WaterJobs> jobs, ov_ecs::Res<ov_world::settle::Pending> pending,
                 ov_ecs::Res<ov_world::MenusOnly> menus_only);

using ChangedWater = ov_ecs::Query<ov_ecs::Entity, ov_ecs::Changed<ov_world::chunk_data::ChunkContent>,
                                   ov_ecs::With<ov_world::streaming::Chunk>>;
using WaterChunks = ov_ecs::Query<ov_ecs::Entity, const ov_world::streaming::Chunk&,
                                  const ov_world::chunk_data::ChunkContent&, ov_ecs::Option<const WaterBuilt&>>;

// Queues the removal of `WaterBuilt` from every chunk whose content was added or replaced, and forgets its
// job in flight.
void drop_changed_water(ov_ecs::ResMut<WaterJobs> jobs, ChangedWater changed, ov_ecs::Commands commands);

void update_chunk_water(ov_ecs::ResMut<WaterJobs> jobs, ov_ecs::Res<ov_world::settle::Pending> pending,
                        ov_ecs::Res<ov_world::streaming::ChunkIndex> index, WaterChunks chunks, FocusQuery focus,
                        ov_ecs::Commands commands);

// Prunes built and asked-for tiles no longer loaded, takes finished meshes back (a result without its
// request is dropped), then starts a job for every loaded tile neither built nor in flight, in tile order;
// holds the settle counter up by one for each loaded tile not yet built.
void update_middle_water(ov_ecs::ResMut<WaterJobs> jobs, ov_ecs::Res<ov_world::settle::Pending> pending,
                         ov_ecs::Res<ov_world::far::FarMap> far);

// Takes the map asked for back, then asks for a new one when the focus is within 400 m of a chunk with water
// and the map held is absent, more than 128 m off along an axis, or was made over other counts of chunks
// (within 320 m along both axes) or of models with bounds; holds the settle counter up while one is asked
// for. Away from water it forgets the map asked for but keeps the one held.
void update_reflection_map(ov_ecs::ResMut<WaterJobs> jobs, ov_ecs::Res<ov_world::settle::Pending> pending,
                           ov_ecs::Res<models::ModelRegistry> registry, WaterChunks chunks, FocusQuery focus);

// Puts `WaterJobs` (over `assets`, when given) and `MapSent` into the world, and the five systems into the
// schedule after the chunk loading: the rivers, the clean-up, the chunk water, the middle water, then the
// reflection map.
void install(ov_ecs::World& world, ov_ecs::Schedule& schedule, std::optional<ov_platform::assets::Assets> assets);

}  // namespace ov_app::water
