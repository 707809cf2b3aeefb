// This file defines the water presenter's play-world side: the resource `WaterJobs` (the rivers file's
// read and its published list, the "water" lane with the chunks whose job is in flight, and the mesh
// versions), the chunk component `WaterBuilt`, and the three systems that keep every streamed chunk's water
// surface current:
//
//   load_rivers          reads "chunks/rivers.txt" once; no chunk water job starts before it is answered
//   drop_changed_water   forgets a chunk's water (and its job in flight) when its content changes
//   update_chunk_water   takes finished jobs back as `WaterBuilt`, then starts jobs for the chunks whose
//                        water is missing or was built with other neighbours, nearest the focus first, at
//                        most twice the job threads in flight
//
// While a chunk waits for its water, or the rivers file for its answer, the systems hold the settle counter
// up. The frame sync hands the meshes to the renderer (water_sync.hpp).
#pragma once

#include "ov_app/focus.hpp"
#include "ov_app/water.hpp"
#include "ov_app/water_codec.hpp"
#include "ov_ecs/ecs.hpp"
#include "ov_platform/assets.hpp"
#include "ov_platform/job_lane.hpp"
#include "ov_world/chunk_content.hpp"
#include "ov_world/play_state.hpp"
#include "ov_world/settle.hpp"
#include "ov_world/streaming.hpp"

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
  std::uint32_t mesh_version = 0;  // the last version given out; wraps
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

// Puts `WaterJobs` (over `assets`, when given) and `MapSent` into the world, and the three systems into the
// schedule after the chunk loading: the rivers, the clean-up, then the chunk water.
void install(ov_ecs::World& world, ov_ecs::Schedule& schedule, std::optional<ov_platform::assets::Assets> assets);

}  // namespace ov_app::water
