// This file defines the stones presenter: `update_stones` keeps the focus chunk and its eight neighbours
// supplied with the stones of their streams (`ov_world::stream_stones::build_stream_stones`, on the job
// threads, nearest chunk first, at most 2 × workers at once), stores each result under its chunk while the
// chunk keeps the content it was built from, and asks the model registry once for the stone model
// ("rock/stream"). It draws nothing: the frame sync's water step (`sync_stones`) turns `StoneState::built`
// into model instances, one group per chunk of the 16 m cells within 48 m of the focus, and a foam collar
// where each shown stone cuts the water (`sync_stone_foam`, drawn by the falls pass after the water).
#pragma once

#include "ov_app/frame/focus.hpp"
#include "ov_app/present/models/models.hpp"
#include "ov_ecs/ecs.hpp"
#include "ov_platform/job_lane.hpp"
#include "ov_render/face/models.hpp"
#include "ov_render/face/water.hpp"
#include "ov_world/chunk_content.hpp"
#include "ov_world/play_state.hpp"
#include "ov_world/region_map_set.hpp"
#include "ov_world/settle.hpp"
#include "ov_world/stream_stones.hpp"
#include "ov_world/streaming.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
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

// A part of the stone model as the stones take it: found or not, its slot and part index, the scales that
// bring its box to a unit radius across and a unit half height, and the middle height of its box.
struct StonePart {
  bool found = false;
  std::uint32_t slot = 0;
  std::array<float, 3> scale{1.0f, 1.0f, 1.0f};
  std::uint16_t part = 0;
  float centre = 0.0f;
  friend bool operator==(const StonePart&, const StonePart&) = default;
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
  // The frame sync's side: the stone model's parts (built once it loads), the chunks met this frame, and per
  // chunk shown the cell mask and render origin move count its group was set with.
  std::vector<StonePart> parts;
  std::set<ov_world::ChunkCoord> seen;
  std::map<ov_world::ChunkCoord, std::pair<std::uint32_t, std::uint32_t>> shown;
  bool foam_due = false;  // a group was set or removed since the foam collars were last built
  // Where jobs run and how many processors the machine has (asked each pass); tests set both.
  std::function<void(std::move_only_function<void()>)> start_job = ov_platform::jobs::spawn;
  std::function<unsigned()> processors;
};

// The stone model's name.
inline constexpr std::string_view kStoneModel = "rock/stream";

using StoneFocus = FocusQuery;
using StoneContents = ov_ecs::Query<ov_ecs::Entity, const ov_world::chunk_data::ChunkContent&>;
using StoneChanged = ov_ecs::Query<ov_ecs::Entity, ov_ecs::Changed<ov_world::chunk_data::ChunkContent>>;

// The parts of the loaded stone model, none while the registry does not have it loaded.
std::optional<std::vector<StonePart>> stone_parts(const models::ModelRegistry& registry);

// The instance group key of chunk (i, j)'s stream stones: top byte 0xF7, then j + 32768 and i + 32768, each
// modulo 65536, in bits 16 to 31 and 0 to 15.
std::uint64_t stream_stone_key(std::int32_t i, std::int32_t j);

// The cells of chunk (i, j) (bit 4 row + column) that hold stones and whose nearest point lies at most 48 m
// from the focus (fx, fz).
std::uint32_t near_stone_cells(const BuiltStones& built, std::int32_t i, std::int32_t j, double fx, double fz);

// Stone `n` of its cell as an instance of chunk (i, j)'s group: its part by its pick, tilted and turned by
// randoms of n and the pick, standing from 0.15 m under the bed to its top; none when the part is not found.
// Tint: red the water line over the instance's middle, green the pick, blue `extra` (its tree weight).
std::optional<ov_render::models::ModelInstance> stream_stone_instance(const ov_world::stream_stones::StoneRecord& stone,
                                                                      float extra, std::uint32_t n, std::int32_t i,
                                                                      std::int32_t j, std::span<const StonePart> parts);

// The frame sync's stream stones (in its water step): the parts table once the model has loaded, then each
// chunk's near cells as one group, set again when its cells or the render origin change, removed once it has
// none near. Nothing without the focus or the renderer's group edits.
void sync_stones(ov_ecs::World& play_world, ov_render::models::GroupEdits* groups);

// The foam collars of the shown stones (chunks in key order, cells of their masks in bit order, stones in list
// order), relative to `origin`: per stone a quad of half size 2.6 size on the water 12 mm over its surface,
// reaching from one half size upstream to two downstream (`fall` = corner (a, b), the stone's radius where the
// water cuts it in quad units, kind 3; `wide` = flow speed and pick; `mid` = the water point), indices
// (0, 1, 2) and (0, 2, 3) of each.
struct StoneFoam {
  std::vector<ov_render::falls::FallVertex> vertices;
  std::vector<std::uint32_t> indices;
};
StoneFoam stone_foam_mesh(const StoneState& state, const std::array<double, 3>& origin);

// A stone's collar radius in quad units: 1.05 size √max(1 − ((water − middle) / half height)², 0.05) over the
// quad's half size 2.6 size; a water line at or beyond the stone's top or bottom gives 1.05 √0.05 / 2.6.
float stone_collar_radius(const ov_world::stream_stones::StoneRecord& stone);

// After `sync_stones`, in the same water step: the falls block's foam colour from the water's look (the one the
// water step wrote last frame), and, when a stone group was set or removed, the collars handed in as the falls
// pass's foam mesh (empty when no stone is shown), into the hand-over's record for the renderer's prepare step.
// Nothing without `StoneState`; the hand-over exists only once the world passes do.
void sync_stone_foam(ov_ecs::World& play_world, ov_render::falls::FoamHandOver& foam_hand);

void update_stones(ov_ecs::ResMut<StoneState> state, ov_ecs::Res<ov_world::settle::Pending> pending,
                   ov_ecs::Res<ov_world::regions::RegionMapSet> regions,
                   ov_ecs::Res<ov_world::streaming::ChunkIndex> index, StoneFocus focus, StoneContents contents,
                   StoneChanged changed, ov_ecs::Res<ov_world::MenusOnly> menus_only,
                   ov_ecs::ResMut<models::ModelRegistry> registry);

}  // namespace ov_app::stones
