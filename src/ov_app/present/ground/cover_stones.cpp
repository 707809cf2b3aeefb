/*
 * Turns the stone plants of grown chunks into groups of rock model instances, one group a chunk.
 * The frame step asks for the rock models, waits until the bounds of all of them are known, then
 * walks the chunks and makes a scaled, leaned and sunk instance of each stone plant from its
 * kind's variants. A chunk's cover serial and the origin's move count are remembered between
 * passes, and a chunk whose pair is unchanged is skipped. Remembered chunks not met in the walk
 * lose their group, so the removal has to follow the whole walk.
 */
#include "ov_app/present/ground/cover_stones.hpp"

#include "ov_app/frame/frame_sync.hpp"
#include "ov_app/frame/sync_scratch.hpp"
#include "ov_app/present/ground/cover_grow.hpp"
#include "ov_app/present/ground/cover_pack.hpp"
#include "ov_assets/paths.hpp"
#include "ov_world/play_state.hpp"
#include "ov_world/streaming.hpp"

#include <optional>
#include <string>

#include <algorithm>
#include <cmath>

namespace ov_app::cover_stones {
namespace {

struct Quat {
  double x = 0.0, y = 0.0, z = 0.0, w = 1.0;
};

// The Hamilton product: `a * b` turns by b first and then by a, so the factors cannot be swapped.
Quat operator*(const Quat& a, const Quat& b) {
  return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
          a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// The rotation by `angle` radians about a unit axis.
Quat about(double ax, double ay, double az, double angle) {
  const double s = std::sin(angle * 0.5);
  return {ax * s, ay * s, az * s, std::cos(angle * 0.5)};
}

// The matrix columns of a unit quaternion.
std::array<std::array<double, 3>, 3> columns_of(const Quat& q) {
  const double x = q.x, y = q.y, z = q.z, w = q.w;
  // Each inner array is where one model axis lands: a quarter turn about y (y = w = √0.5) gives
  // the first column (0, 0, -1), so x turns to -z.
  return {{{1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w)},
           {2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w)},
           {2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y)}}};
}

}  // namespace

StoneVariant stone_variant(const models::PartBounds& box, std::uint32_t slot, std::uint16_t part) {
  const float ex = box.max_x - box.min_x, ey = box.max_y - box.min_y, ez = box.max_z - box.min_z;
  // `ez != ez` holds for NaN alone; such a box takes its width from x. One width serves x and z,
  // so the rock's own proportions across are kept here.
  const float w = ez != ez ? ex : std::max(ex, ez);
  // The floor of 0.001 keeps a flat box from dividing by zero; its inverse becomes 1000.
  const auto inv = [](float v) { return 1.0f / std::max(v, 0.001f); };
  return {slot, {inv(w), inv(ey), inv(w)}, part, box.min_y};
}

ov_render::models::ModelInstance stone_instance(const ov_world::cover::CoverPlant& plant, const StoneVariant& v) {
  const float third = plant.width / 3.0f;
  // A stone is at least a third as high as it is wide: width 3 and height 0.5 give 1. A NaN width
  // leaves the plant's height.
  const float h = third != third ? plant.height : std::max(plant.height, third);
  const double sx = static_cast<double>(plant.width) * v.inv_size[0];
  const double sy = static_cast<double>(h) * v.inv_size[1];
  const double sz = 0.85 * static_cast<double>(plant.width) * v.inv_size[2];
  // Read from the right: yaw first, then the two leans. The minus sign makes a positive lean[0]
  // tip the stone towards +x, as a positive lean[1] tips it towards +z.
  const Quat r = about(1, 0, 0, plant.lean[1]) * about(0, 0, 1, -static_cast<double>(plant.lean[0])) *
                 about(0, 1, 0, plant.yaw);
  const auto axes = columns_of(r);
  const double scale[3] = {sx, sy, sz};
  ov_render::models::ModelInstance inst;
  for (std::size_t c = 0; c < 3; ++c) {
    inst.transform[c] = {static_cast<float>(axes[c][0] * scale[c]), static_cast<float>(axes[c][1] * scale[c]),
                         static_cast<float>(axes[c][2] * scale[c]), 0.0f};
  }
  // The sink goes straight down in world y, while `lift` takes out the box's base along the tilted
  // up axis. Upright, with base 0.2, sy 2 and h 1, a plant at y 5 gets its model origin at 5 -
  // 0.312 - 0.4 = 4.288 and its box bottom at 4.688.
  const double sink = static_cast<double>(stone_sink(h));
  const double lift = static_cast<double>(v.base) * sy;  // base × (R·S)·(0, 1, 0)
  inst.transform[3] = {static_cast<float>(plant.x - lift * axes[1][0]),
                       static_cast<float>(plant.y - sink - lift * axes[1][1]),
                       static_cast<float>(plant.z - lift * axes[1][2]), 1.0f};
  inst.outdoor_share = 1.0f;
  inst.cave_glow = 0.0f;
  inst.model_slot = v.slot;
  inst.seed = plant.variant;
  inst.tint = {1.0f, 1.0f, 1.0f};
  inst.flicker_amount = 0.0f;
  inst.part = v.part;
  inst.kit_surface = 0;
  return inst;
}

std::uint64_t stone_group_key(std::int32_t i, std::int32_t j) {
  // Widened to 64 bits before the offset is added, so no int32 overflows.
  const auto low16 = [](std::int32_t v) { return static_cast<std::uint64_t>((static_cast<std::int64_t>(v) + 32768) & 0xFFFF); };
  return (std::uint64_t{0xF5} << 56) | (low16(j) << 16) | low16(i);
}

namespace {

std::string stone_model_path(const StoneKind& row) { return ov_assets::baked_model_path(row.model).path; }

// The three rows' variants, or none while a rock model is not loaded.
std::optional<std::vector<std::vector<StoneVariant>>> stone_variants_of(const models::ModelRegistry& registry) {
  std::vector<std::vector<StoneVariant>> out;
  for (const StoneKind& row : kStoneKinds) {
    const std::string path = stone_model_path(row);
    const std::optional<models::ModelBounds> whole = models::model_bounds(registry, path, 0);
    if (!whole) return std::nullopt;
    std::vector<StoneVariant> list;
    for (const std::uint64_t v : row.variants) {
      if (v >= whole->variant_count) continue;
      const std::optional<models::ModelBounds> box = models::model_bounds(registry, path, v);
      const std::optional<models::PartRef> part = models::model_variant(registry.entries, path, v);
      if (box && part) list.push_back(stone_variant(box->bounds, part->slot, part->part));
    }
    // A row without a usable variant is still pushed, as an empty list, because rows are found by
    // the index of their stone kind.
    out.push_back(std::move(list));
  }
  return out;
}

}  // namespace

void sync_cover_stones(ov_ecs::World& play_world, ov_render::models::GroupEdits* groups) {
  if (play_world.resource<ov_world::MenusOnly>().value) return;
  CoverStones& stones = play_world.resource_mut<CoverStones>();
  if (!stones.requested) {
    auto& registry = play_world.resource_mut<models::ModelRegistry>();
    for (const StoneKind& row : kStoneKinds) models::request_model(registry, stone_model_path(row));
    stones.requested = true;
  }
  if (stones.variants.empty()) {
    auto built = stone_variants_of(play_world.resource<models::ModelRegistry>());
    if (!built) return;
    stones.variants = std::move(*built);
  }
  // Without group edits the models are still requested and the variants built, but `placed` stays
  // untouched, so the chunks are queued once edits are handed in.
  if (groups == nullptr) return;
  const ov_world::origin::RenderOrigin origin = game::resource_render_origin(play_world);
  const std::array<std::uint16_t, 3>& kinds = cover::stone_kind_ids();
  ov_render::models::GroupEdits& state = *groups;
  stones.seen.clear();
  std::vector<ov_render::models::ModelInstance> instances;
  sync_scratch::with_held<const ov_world::streaming::Chunk&, const cover::CoverChunk&>(
      play_world, [&](const auto& chunks, ov_ecs::World&) {
        chunks.each([&](const ov_world::streaming::Chunk& chunk, const cover::CoverChunk& grown) {
          // Marked before the unchanged check below; otherwise a skipped chunk would lose its
          // group at the end of the pass.
          stones.seen.insert(chunk.coord);
          const auto placed = stones.placed.find(chunk.coord);
          if (placed != stones.placed.end() && placed->second == std::pair{grown.serial, origin.moves}) return;
          instances.clear();
          if (grown.instances) {
            for (const cover::CoverPlant& plant : *grown.instances) {
              const auto k = static_cast<std::size_t>(std::find(kinds.begin(), kinds.end(), plant.draw_kind) - kinds.begin());
              // A plant that is no stone gives k = 3, which must be tested before `variants[k]` is
              // read. The empty test also keeps the modulo below from dividing by zero.
              if (k >= kinds.size() || stones.variants[k].empty()) continue;
              const std::vector<StoneVariant>& vs = stones.variants[k];
              instances.push_back(stone_instance(plant, vs[plant.variant % vs.size()]));
            }
          }
          // The origin is subtracted in double and the small difference narrowed, which keeps
          // precision far out. Plants carry their world height, so y holds the origin's part
          // alone.
          const ov_render::Vec3 place{
              static_cast<float>(static_cast<double>(chunk.coord.i) * 64.0 - origin.origin[0]),
              static_cast<float>(-origin.origin[1]),
              static_cast<float>(static_cast<double>(chunk.coord.j) * 64.0 - origin.origin[2])};
          ov_render::models::queue_set(state, stone_group_key(chunk.coord.i, chunk.coord.j), place, instances, 0);
          stones.placed[chunk.coord] = {grown.serial, origin.moves};
        });
      });
  std::erase_if(stones.placed, [&](const auto& entry) {
    if (stones.seen.contains(entry.first)) return false;
    ov_render::models::queue_remove(state, stone_group_key(entry.first.i, entry.first.j));
    return true;
  });
}

}  // namespace ov_app::cover_stones
