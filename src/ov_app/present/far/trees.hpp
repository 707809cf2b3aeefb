// This file defines the far trees presenter: `FarTrees`, the play world's record of the far trees file and
// of the tree groups shown on the far terrain tiles, with its two systems and the planning job's body.
//
//   load_far_trees          once: reads "chunks/fartrees.bin" (not behind the menus), asks for every tree model
//   plan_far_trees          every frame: takes a finished plan in; plans again when the focus moved over 48 m,
//                           the render origin moved, the chunks or the loaded models changed, or the far tiles
//                           drawn at the tile levels are others
//   build_far_tree_groups   the job: one group per planned tile the file holds, thinned with distance
//
// A tree inside a streamed chunk is left out: the near presenters draw it. The kept trees grow to make up for
// the thinned ones. The frame sync ("sync far") takes `pending` and hands one instance group per tile to the
// renderer (`far_tree_group_key`). Logs under "ov_app::far_trees". The systems run on the main thread; the plan
// is built on the job pool, its input moved into the job and the file's trees shared read-only.
#pragma once

#include "ov_app/present/far/far.hpp"
#include "ov_app/present/models/models.hpp"
#include "ov_ecs/ecs.hpp"
#include "ov_platform/assets.hpp"
#include "ov_platform/jobs.hpp"
#include "ov_render/face/models.hpp"
#include "ov_world/chunk_index.hpp"
#include "ov_world/far_trees.hpp"
#include "ov_world/origin.hpp"
#include "ov_world/play_state.hpp"
#include "ov_world/settle.hpp"
#include "ov_world/streaming.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace ov_app::far_trees {

using FarTreesData = ov_world::far_trees::FarTrees;
using TileKey = std::pair<std::int32_t, std::int32_t>;  // (i, j): world x in [1024 i, 1024 (i + 1))

inline constexpr std::string_view kFarTreesPath = "chunks/fartrees.bin";

// The shown trees of one far tile. The corner is (1024 i, 0, 1024 j) less the render origin; instance
// positions are from that corner, heights absolute.
struct FarTreeGroup {
  std::int32_t i = 0;
  std::int32_t j = 0;
  std::array<float, 3> corner{};
  std::vector<ov_render::models::ModelInstance> instances;
};

// The renderer's group key of tile (i, j): top byte 0xF9, bits 16-31 j + 32768, bits 0-15 i + 32768 (16 bits
// each, wrapping).
std::uint64_t far_tree_group_key(std::int32_t i, std::int32_t j);

// What a plan was made for; a plan is kept while these hold (the focus within 48 m).
struct PlanInputs {
  std::vector<TileKey> tiles;  // sorted by i, then j
  double focus_x = 0;
  double focus_z = 0;
  std::uint32_t origin_moves = 0;
  std::uint64_t chunk_generation = 0;
  std::uint64_t ready_models = 0;  // tree models whose part "v0" the registry finds
};

// The part each variant number 0 … 255 of one model shows; none while it has no such part (or is not loaded).
using PartTable = std::array<std::optional<models::PartRef>, 256>;

// One planning job.
struct PlanJob {
  std::vector<TileKey> tiles;
  std::shared_ptr<const FarTreesData> data;
  std::vector<PartTable> parts;  // by model index
  ov_world::streaming::ChunkSet chunks;  // the streamed chunks
  double focus_x = 0;
  double focus_z = 0;
  std::array<double, 3> origin{};
};

// The job's body: the groups of the tiles of `job.tiles` that the file holds, in that order.
std::vector<FarTreeGroup> build_far_tree_groups(const PlanJob& job);

// Finished plans, pushed by the jobs and taken by `plan_far_trees`.
struct PlanOutputs {
  std::mutex mutex;
  std::vector<std::pair<std::uint64_t, std::vector<FarTreeGroup>>> done;  // (job id, groups)
};

struct Unrequested {};
struct Requested {
  std::uint64_t number = 0;
};
struct Loaded {
  std::shared_ptr<const FarTreesData> data;
};
struct Failed {};
using LoadState = std::variant<Unrequested, Requested, Loaded, Failed>;

// Resource of the play world.
struct FarTrees {
  std::optional<ov_platform::assets::Assets> reader;  // none: the file is never read (tests without files)
  LoadState state;
  std::vector<std::string> model_paths;  // the baked path of every model name, in model-index order
  std::optional<PlanInputs> plan;        // the plan the pending or taken groups were made for
  std::optional<std::pair<std::uint64_t, PlanInputs>> in_flight;  // job id and inputs
  std::uint64_t next_job = 1;
  std::uint64_t jobs_in_flight = 0;
  std::shared_ptr<PlanOutputs> outputs = std::make_shared<PlanOutputs>();
  std::optional<std::vector<FarTreeGroup>> pending;  // the newest plan's groups until the frame sync takes them
  std::set<std::uint64_t> held;                      // group keys the renderer holds (kept by the frame sync)
  // Where jobs run: the job pool; tests put a starter of their own here.
  std::function<void(std::move_only_function<void()>)> start_job = ov_platform::jobs::spawn;
};

// Every frame: asks for the file once (not while only the menus are backed), takes its reply; on success asks
// the registry for every tree model, on failure logs one warning and stays without far trees. Counts one in
// the settle counter while the file is asked for.
void load_far_trees(ov_ecs::ResMut<FarTrees> trees, ov_ecs::ResMut<models::ModelRegistry> registry,
                    ov_ecs::Res<ov_world::settle::Pending> pending, ov_ecs::Res<ov_world::MenusOnly> menus_only);

// Every frame: the planning steps under this file's comment. Once the file is loaded the far meshes leave the
// canopy out, the trees standing in for it.
void plan_far_trees(ov_ecs::ResMut<FarTrees> trees, ov_ecs::ResMut<far::FarMeshes> meshes,
                    ov_ecs::Res<ov_world::streaming::ChunkIndex> index, ov_ecs::Res<models::ModelRegistry> registry,
                    ov_ecs::Res<ov_world::origin::RenderOrigin> origin, ov_ecs::Res<ov_world::settle::Pending> pending,
                    ov_world::settle::FocusPositions focus);

}  // namespace ov_app::far_trees
