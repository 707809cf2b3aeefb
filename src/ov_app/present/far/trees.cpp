/*
 * Turns a baked list of trees into groups of model instances, one for each far tile drawn. Loading
 * asks for the file once and ends as loaded or failed. Planning then compares the focus, origin,
 * chunks, ready models and tiles with those of the last plan, and if they differ copies what is
 * needed into a job. One job is out at a time; it leaves its groups in outputs shared under a
 * mutex, and a later planning call picks them up. Both steps add to the pending count while they
 * wait.
 */
#include "ov_app/present/far/trees.hpp"

#include "ov_assets/paths.hpp"
#include "ov_base/log.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <expected>
#include <string>
#include <utility>

namespace ov_app::far_trees {
namespace {

using ov_base::LogLevel;

constexpr std::string_view kTarget = "ov_app::far_trees";
constexpr std::string_view kHint = "(the far trees come from the offline tools: bake the far scenery)";
constexpr double kReplanDistance = 48.0;  // metres the focus may move before the trees are planned again
constexpr double kTile = 1024.0;

// The tile that holds a position, rounding down, so -1 m is in tile -1 and 1024 m in tile 1. NaN
// gives tile 0, and the clamp keeps the value within what the cast to 32 bits can take.
std::int32_t floor_tile(double metres) {
  const double t = std::floor(metres / kTile);
  if (!(t == t)) return 0;
  return static_cast<std::int32_t>(std::clamp(t, -2147483648.0, 2147483647.0));
}

// Mixes the bits of the tree's position within its tile. The result depends on nothing else, so a
// tree gets the same value in each plan.
std::uint32_t tree_hash(float x, float z) {
  std::uint32_t h = std::bit_cast<std::uint32_t>(z) ^ ((std::bit_cast<std::uint32_t>(x) ^ 0x9E3779B9u) * 0x85EBCA6Bu);
  h = ((h >> 15) ^ h) * 0xC2B2AE35u;
  return h ^ (h >> 16);
}

// Planning compares this count, so a model that finishes loading brings a new plan with its trees
// in it.
std::uint64_t ready_models(const FarTrees& trees, const models::ModelRegistry& registry) {
  return static_cast<std::uint64_t>(std::ranges::count_if(
      trees.model_paths, [&](const std::string& path) { return models::model_part(registry.entries, path, "v0", 0).has_value(); }));
}

// The first list must be sorted for the search, the second may be in another order. With equal
// sizes and no duplicates, finding each tile means the sets are the same.
bool same_tiles(const std::vector<TileKey>& sorted, const std::vector<TileKey>& tiles) {
  if (sorted.size() != tiles.size()) return false;
  return std::ranges::all_of(tiles, [&](const TileKey& t) { return std::ranges::binary_search(sorted, t); });
}

void take_outputs(FarTrees& trees, std::uint32_t origin_moves) {
  std::vector<std::pair<std::uint64_t, std::vector<FarTreeGroup>>> done;
  {
    // Only the swap happens under the lock, so a job that is finishing hardly waits.
    const std::scoped_lock lock(trees.outputs->mutex);
    done.swap(trees.outputs->done);
  }
  trees.jobs_in_flight -= std::min<std::uint64_t>(trees.jobs_in_flight, done.size());
  for (auto& [job, groups] : done) {
    if (!trees.in_flight || trees.in_flight->first != job) continue;
    PlanInputs inputs = std::move(trees.in_flight->second);
    // Cleared before the origin is checked, so that a result thrown away still makes room for a
    // new job in the same planning call.
    trees.in_flight.reset();
    if (inputs.origin_moves != origin_moves) continue;  // made for another origin: planned again
    // The inputs become the plan only together with their groups, so later comparisons are made
    // with what was really built.
    trees.plan = std::move(inputs);
    trees.pending = std::move(groups);
  }
}

}  // namespace

std::uint64_t far_tree_group_key(std::int32_t i, std::int32_t j) {
  // Flipping bit 15 maps tiles -32768 to 32767 onto 0 to 65535 in order: -1 becomes 0x7FFF and 0
  // becomes 0x8000. Tile (0, -1) gives 0xF90000007FFF8000. Tiles 65536 apart would share a key.
  const std::uint64_t fi = (static_cast<std::uint32_t>(i) ^ 0x8000u) & 0xFFFFu;
  const std::uint64_t fj = (static_cast<std::uint32_t>(j) ^ 0x8000u) & 0xFFFFu;
  return (std::uint64_t{0xF9} << 56) | (fj << 16) | fi;
}

// Reads nothing but the job, so it can run away from the world's systems. Tiles without data are
// passed over, while a tile whose trees are all left out still gives an empty group.
std::vector<FarTreeGroup> build_far_tree_groups(const PlanJob& job) {
  std::vector<FarTreeGroup> out;
  if (!job.data) return out;
  for (const TileKey& key : job.tiles) {
    const auto at = job.data->tiles.find(key);
    if (at == job.data->tiles.end()) continue;
    const auto [i, j] = key;
    // The origin is subtracted in double and only the small rest becomes float, which keeps far
    // tiles exact. The instances stay relative to the tile's corner.
    FarTreeGroup group{i, j,
                       {static_cast<float>(kTile * i - job.origin[0]), static_cast<float>(-job.origin[1]),
                        static_cast<float>(kTile * j - job.origin[2])},
                       {}};
    for (const ov_world::far_trees::FarTree& tree : at->second) {
      const double wx = kTile * i + tree.x, wz = kTile * j + tree.z;
      if (!job.chunks.empty() && job.chunks.contains(ov_world::ChunkCoord::containing(wx, wz))) continue;
      if (tree.model >= job.parts.size()) continue;
      const std::optional<models::PartRef>& part = job.parts[tree.model][tree.variant];
      // A model that is not ready leaves its trees out for now.
      if (!part) continue;
      const double d = std::hypot(wx - job.focus_x, wz - job.focus_z);
      // The share of trees kept falls with distance: all up to 320 m, half at 640 m, and never
      // under 0.09, reached near 3556 m.
      const double keep = std::clamp(320.0 / std::max(d, 1.0), 0.09, 1.0);
      const std::uint32_t h = tree_hash(tree.x, tree.z);
      // The hash's upper 24 bits as a number from 0 to just under 1. It is fixed for a tree, so
      // growing distance only removes trees and never swaps one for another.
      const double u = static_cast<double>(h >> 8) / 16777216.0;
      if (u >= keep) continue;
      // Within 320 m nothing is thinned and nothing grows (the same values as the general case, without its
      // square root and power).
      const float sh = keep >= 1.0 ? tree.width_scale
                                   : tree.width_scale * static_cast<float>(std::min(1.0 / std::sqrt(keep), 3.2));
      const float sv = keep >= 1.0 ? tree.height_scale : tree.height_scale * static_cast<float>(std::pow(keep, -0.2));
      const float half_sin = std::sin(tree.yaw * 0.5f), half_cos = std::cos(tree.yaw * 0.5f);
      const float cos_yaw = 1.0f - 2.0f * half_sin * half_sin, sin_yaw = 2.0f * half_sin * half_cos;
      ov_render::models::ModelInstance instance;
      // Four columns: a turn about the y axis with the scales worked in, then the position within
      // the tile.
      instance.transform = {{{sh * cos_yaw, 0, -sh * sin_yaw, 0},
                             {0, sv, 0, 0},
                             {sh * sin_yaw, 0, sh * cos_yaw, 0},
                             {tree.x, tree.y, tree.z, 1}}};
      instance.outdoor_share = 1.0f;
      instance.cave_glow = 0.0f;
      instance.model_slot = part->slot;
      instance.seed = h;
      instance.part = part->part;
      group.instances.push_back(instance);
    }
    out.push_back(std::move(group));
  }
  return out;
}

void load_far_trees(ov_ecs::ResMut<FarTrees> trees_param, ov_ecs::ResMut<models::ModelRegistry> registry,
                    ov_ecs::Res<ov_world::settle::Pending> pending, ov_ecs::Res<ov_world::MenusOnly> menus_only) {
  FarTrees& trees = *trees_param;
  if (std::holds_alternative<Unrequested>(trees.state)) {
    // Nothing is added to the pending count here, so a world with only menus does not wait for
    // trees.
    if (menus_only->value || !trees.reader) return;
    trees.state = Requested{trees.reader->request(kFarTreesPath)};
  }
  const auto* asked = std::get_if<Requested>(&trees.state);
  if (asked == nullptr) return;
  for (ov_platform::assets::AssetReply& reply : trees.reader->collect()) {
    if (reply.number != asked->number) continue;
    std::expected<FarTreesData, std::string> data = std::unexpected(std::string("not found"));
    if (reply.result) {
      data = ov_world::far_trees::read_far_trees(*reply.result);
    } else if (reply.result.error().kind != ov_platform::assets::AssetError::Kind::NotFound) {
      data = std::unexpected(ov_platform::assets::to_string(reply.result.error()));
    }
    if (!data) {
      ov_base::log(LogLevel::Warn, kTarget, "{}: {}; no far trees {}", kFarTreesPath, data.error(), kHint);
      trees.state = Failed{};
      return;
    }
    std::uint64_t count = 0;
    for (const auto& [key, list] : data->tiles) count += list.size();
    ov_base::log(LogLevel::Info, kTarget, "far trees: {} in {} tiles", count, data->tiles.size());
    // The paths keep the order of the names, because a tree refers to its model by index.
    trees.model_paths.clear();
    for (const std::string& name : data->model_names) {
      trees.model_paths.push_back(ov_assets::baked_model_path(name).path);
      models::request_model(*registry, trees.model_paths.back());
    }
    trees.state = Loaded{std::make_shared<const FarTreesData>(std::move(*data))};
    return;
  }
  // Reached only while the reply is still to come.
  pending->add_one();
}

void plan_far_trees(ov_ecs::ResMut<FarTrees> trees_param, ov_ecs::ResMut<far::FarMeshes> meshes,
                    ov_ecs::Res<ov_world::streaming::ChunkIndex> index, ov_ecs::Res<models::ModelRegistry> registry,
                    ov_ecs::Res<ov_world::origin::RenderOrigin> origin, ov_ecs::Res<ov_world::settle::Pending> pending,
                    ov_world::settle::FocusPositions focus) {
  FarTrees& trees = *trees_param;
  // Results are taken first, since this may free the slot that the next check looks at.
  take_outputs(trees, origin->moves);
  if (trees.in_flight) {
    pending->add_one();
    return;
  }
  const auto one = focus.single();
  if (!one) return;
  const auto* loaded = std::get_if<Loaded>(&trees.state);
  if (loaded == nullptr) return;
  meshes->canopy = 0;
  const ov_world::WorldPos& pos = std::get<0>(*one);

  PlanInputs inputs;
  inputs.focus_x = pos.x;
  inputs.focus_z = pos.z;
  inputs.origin_moves = origin->moves;
  inputs.chunk_generation = index->generation;
  inputs.ready_models = ready_models(trees, *registry);
  // The tiles drawn at the tile levels, in world tiles: the grid's tiles sit on its origin.
  const double shift_x = meshes->grid ? meshes->grid->origin_x : 0, shift_z = meshes->grid ? meshes->grid->origin_z : 0;
  for (const auto& [c, r] : meshes->drawn_tiles) {
    inputs.tiles.emplace_back(floor_tile(shift_x + kTile * c), floor_tile(shift_z + kTile * r));
  }
  // The next comparison searches this list by halves once it belongs to the plan.
  std::ranges::sort(inputs.tiles);

  if (const std::optional<PlanInputs>& plan = trees.plan) {
    // Measured from where the last plan was made, so slow walking adds up and still leads to a new
    // plan.
    const bool near = std::hypot(pos.x - plan->focus_x, pos.z - plan->focus_z) <= kReplanDistance;
    if (near && plan->origin_moves == inputs.origin_moves && plan->chunk_generation == inputs.chunk_generation &&
        plan->ready_models == inputs.ready_models && same_tiles(plan->tiles, inputs.tiles)) {
      return;
    }
  }

  PlanJob job;
  job.tiles = inputs.tiles;
  job.data = loaded->data;
  job.parts.resize(trees.model_paths.size());
  for (std::size_t m = 0; m < trees.model_paths.size(); ++m) {
    // All 256 variants are looked up now, as the job has no access to the registry.
    for (std::uint64_t n = 0; n < 256; ++n) job.parts[m][n] = models::model_variant(registry->entries, trees.model_paths[m], n);
  }
  for (const auto& [coord, entity] : index->chunks) job.chunks.insert(coord);
  job.focus_x = pos.x;
  job.focus_z = pos.z;
  job.origin = origin->origin;

  const std::uint64_t id = trees.next_job++;
  // The job is noted before it starts, so its result finds a matching number however soon it
  // comes.
  trees.in_flight.emplace(id, std::move(inputs));
  ++trees.jobs_in_flight;
  pending->add_one();
  // The job owns its data and its own handle to the outputs, and it builds the groups before
  // taking the lock.
  trees.start_job([job = std::move(job), id, outputs = trees.outputs]() mutable {
    std::vector<FarTreeGroup> groups = build_far_tree_groups(job);
    const std::scoped_lock lock(outputs->mutex);
    outputs->done.emplace_back(id, std::move(groups));
  });
}

}  // namespace ov_app::far_trees
