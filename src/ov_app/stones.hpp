// This file defines the stones presenter: `update_stones` keeps the focus chunk and its eight neighbours
// supplied with the stones of their streams (`ov_world::stream_stones::build_stream_stones`, on the job
// threads, nearest chunk first, at most 2 × workers at once), stores each result under its chunk while the
// chunk keeps the content it was built from, and asks the model registry once for the stone model
// ("rock/stream"). It draws nothing: the frame sync turns `StoneState::built` into model instances.
#pragma once

#include "ov_app/focus.hpp"
#include "ov_app/models.hpp"
#include "ov_ecs/ecs.hpp"
#include "ov_platform/job_lane.hpp"
#include "ov_world/chunk_content.hpp"
#include "ov_world/play_state.hpp"
#include "ov_world/region_map_set.hpp"
#include "ov_world/settle.hpp"
#include "ov_world/stream_stones.hpp"
#include "ov_world/streaming.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

namespace ov_app::stones {

using ov_world::stream_stones::BuiltStones;

// What one build job reads; `content` is the chunk's attachment, whose identity tells a reloaded chunk.
struct StoneJob {
  std::shared_ptr<const ov_platform::LaneAttachment> content;
  std::map<ov_world::ChunkCoord, std::shared_ptr<const ov_world::chunk_data::ChunkData>> neighbours;
  ov_world::ChunkCoord coord;
  std::shared_ptr<const ov_platform::LaneAttachment> regions;  // none without a region map
};

BuiltStones run_stone_job(const StoneJob& job);

struct InFlightStone {
  ov_world::ChunkCoord coord;
  std::uint64_t ticket = 0;
  std::shared_ptr<const ov_platform::LaneAttachment> content;  // the content it was built from
};

// Resource of the play world.
struct StoneState {
  std::optional<std::tuple<std::uint64_t, std::int32_t, std::int32_t>> wanted_key;  // index generation, focus chunk
  std::vector<InFlightStone> running;
  std::vector<ov_world::ChunkCoord> waiting;  // farthest first; jobs are taken from the end
  // The stored stones of each chunk, with the content they were built from (kept alive with them).
  std::map<ov_world::ChunkCoord, std::pair<BuiltStones, std::shared_ptr<const ov_platform::LaneAttachment>>> built;
  ov_platform::JobLane<StoneJob, BuiltStones> lane{"", nullptr, nullptr};
  bool dirty = false;
  bool model_requested = false;
  // Where jobs run and how many processors the machine has (asked each pass); tests set both.
  std::function<void(std::move_only_function<void()>)> start_job = ov_platform::jobs::spawn;
  std::function<unsigned()> processors;
};

// The stone model's name.
inline constexpr std::string_view kStoneModel = "rock/stream";

using StoneFocus = FocusQuery;
using StoneContents = ov_ecs::Query<ov_ecs::Entity, const ov_world::chunk_data::ChunkContent&>;
using StoneChanged = ov_ecs::Query<ov_ecs::Entity, ov_ecs::Changed<ov_world::chunk_data::ChunkContent>>;

void update_stones(ov_ecs::ResMut<StoneState> state, ov_ecs::Res<ov_world::settle::Pending> pending,
                   ov_ecs::Res<ov_world::regions::RegionMapSet> regions,
                   ov_ecs::Res<ov_world::streaming::ChunkIndex> index, StoneFocus focus, StoneContents contents,
                   StoneChanged changed, ov_ecs::Res<ov_world::MenusOnly> menus_only,
                   ov_ecs::ResMut<models::ModelRegistry> registry);

}  // namespace ov_app::stones
