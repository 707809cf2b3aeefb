/*
 * Looks at the chunk that holds a point and its eight neighbours, and totals what those within 40
 * m still wait for. The chunk index turns a coordinate into an entity, and that entity leads on to
 * the model registry, the walls and the cover. A chunk that cannot be found or has no content adds
 * to `unknown` and to no other count. Nothing is kept between calls, so each call counts afresh
 * from the world's resources.
 */
#include "ov_app/present/ground/near.hpp"

#include "ov_app/present/ground/cover_grow.hpp"
#include "ov_app/present/models/models.hpp"
#include "ov_app/textures/loader.hpp"
#include "ov_app/present/walls/building_walls.hpp"
#include "ov_app/present/walls/kit.hpp"
#include "ov_world/chunk_content.hpp"
#include "ov_world/streaming.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <variant>

namespace ov_app::near {
namespace {

// The distance from (x, z) to chunk c's square.
double square_distance(double x, double z, ov_world::ChunkCoord c) {
  // At most one of the two differences is positive, and 0 wins between the edges: with low = 64, p
  // = 50 gives 14, p = 100 gives 0 and p = 130 gives 2.
  const auto gap = [](double low, double p) { return std::max({low - p, p - (low + 64.0), 0.0}); };
  const double dx = gap(c.origin_x(), x), dz = gap(c.origin_z(), z);
  return std::sqrt(dx * dx + dz * dz);
}

std::uint32_t pending_kinds(const cover::CoverState& state, const cover::CoverChunk& grown) {
  std::uint32_t n = 0;
  if (grown.kinds == nullptr) return 0;
  // A kind listed twice counts twice, so this is a number of list entries and not of distinct
  // models.
  for (const std::uint16_t k : *grown.kinds) {
    if (cover::cover_kind_model(state, k)) ++n;
  }
  return n;
}

// A neighbour's coordinate, held at the ends of the i32 range.
std::int32_t step(std::int32_t v, std::int32_t d) {
  // The sum is made in 64 bits because a signed 32-bit sum past the range is undefined behaviour.
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{v} + d, INT32_MIN, INT32_MAX));
}

}  // namespace

// The names are indexed by the enum's value, so both lists must keep the same order; `at` throws
// for a value past the ninth.
std::string_view stage_name(LoadStage stage) { return kLoadStageNames.at(static_cast<std::size_t>(stage)); }

NearLeft near_left(const ov_ecs::World& world, double x, double z) {
  return near_left_with(world, x, z, textures::texture_format_index().has_value());
}

NearLeft near_left_with(const ov_ecs::World& world, double x, double z, bool format_known) {
  const auto& index = world.resource<ov_world::streaming::ChunkIndex>();
  const auto& registry = world.resource<models::ModelRegistry>();
  const auto& cover_state = world.resource<cover::CoverState>();
  const auto& ground = world.resource<textures::TextureSet>();
  const auto& kit = world.resource<walls::WallKit>();
  NearLeft left;
  if (!ground.handed_over && ground.loader.waiting(format_known)) left.surfaces += 1;
  if (walls::kit_pending(kit, format_known)) left.surfaces += 1;

  const ov_world::ChunkCoord centre = ov_world::ChunkCoord::containing(x, z);
  for (std::int32_t dj = -1; dj <= 1; ++dj) {
    for (std::int32_t di = -1; di <= 1; ++di) {
      const ov_world::ChunkCoord c{step(centre.i, di), step(centre.j, dj)};
      const double dx = std::max({c.origin_x() - x, x - (c.origin_x() + 64.0), 0.0});
      const double dz = std::max({c.origin_z() - z, z - (c.origin_z() + 64.0), 0.0});
      // Squares are compared, 1600 being 40 m squared. Written as a negated "less than", the test
      // also skips a chunk whose distance is NaN.
      if (!(dx * dx + dz * dz < 1600.0)) continue;
      const auto found = index.chunks.find(c);
      if (found == index.chunks.end()) {
        ++left.unknown;
        continue;
      }
      const ov_ecs::Entity e = found->second;
      if (!world.has<ov_world::chunk_data::ChunkContent>(e) || !world.has<ov_world::streaming::Chunk>(e)) {
        ++left.unknown;
        continue;
      }
      const auto uses = registry.chunk_uses.find(e.to_bits());
      // Without a uses record there is no file list to walk, so the chunk counts as one model.
      if (uses == registry.chunk_uses.end()) {
        ++left.models;
      } else {
        for (const std::string& path : uses->second.paths) {
          const auto entry = registry.entries.find(path);
          if (entry == registry.entries.end()) continue;
          if (std::holds_alternative<models::Requested>(entry->second.load)) ++left.models;
          // A file waiting for its textures counts only once the texture format is known.
          if (std::holds_alternative<models::AwaitingTextures>(entry->second.load) && format_known) ++left.models;
        }
      }
      if (world.has<walls::BuildingWalls>(e)) ++left.walls;
      const cover::CoverChunk* grown = world.get<cover::CoverChunk>(e);
      if (!cover_state.focus) {
        ++left.cover;
        continue;
      }
      // Cover is judged by the distance from the cover's own focus, which may differ from the (x,
      // z) asked about.
      const double d = square_distance(cover_state.focus->x, cover_state.focus->z, c);
      if (d < cover_state.inner_reach) {
        // Within the inner reach, cover grown with `near` at 0 counts as missing, just like no
        // cover at all.
        left.cover += grown == nullptr || grown->near == 0 ? 1 : pending_kinds(cover_state, *grown);
      } else if (grown != nullptr) {
        left.cover += pending_kinds(cover_state, *grown);
      } else if (d < cover_state.outer_reach) {
        // Past the inner reach, cover of either sort will do, and past the outer reach a chunk
        // without cover adds nothing.
        ++left.cover;
      }
    }
  }
  return left;
}

}  // namespace ov_app::near
