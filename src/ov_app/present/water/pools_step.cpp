#include "ov_app/present/water/pools_step.hpp"

#include "ov_app/frame/frame_sync.hpp"
#include "ov_app/frame/sync_scratch.hpp"
#include "ov_app/present/air/air.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace ov_app::water {

std::vector<ov_render::pools::PoolInstance> pool_records(const places::Places& places, const ov_world::WorldPos& focus,
                                                          const ov_world::origin::RenderOrigin& origin) {
  std::vector<ov_render::pools::PoolInstance> records;
  const double fi = std::floor(focus.x / 64.0), fj = std::floor(focus.z / 64.0);
  // A focus beyond the chunk coordinates finds no chunk.
  if (!(std::abs(fi) < 2.0e9 && std::abs(fj) < 2.0e9)) return records;
  const auto ci = static_cast<std::int32_t>(fi), cj = static_cast<std::int32_t>(fj);
  for (std::int32_t j = cj - 1; j <= cj + 1; ++j) {
    for (std::int32_t i = ci - 1; i <= ci + 1; ++i) {
      const std::vector<places::GroveGlowSpot>* spots = places.spots_in({i, j});
      if (spots == nullptr) continue;
      for (const places::GroveGlowSpot& s : *spots) {
        if (!(std::hypot(s.x - focus.x, s.z - focus.z) <= kPoolReach)) continue;
        records.push_back({.at = {static_cast<float>(s.x - origin.origin[0]),
                                  static_cast<float>(double{s.y + kPoolLift} - origin.origin[1]),
                                  static_cast<float>(s.z - origin.origin[2]), s.glow[3]},
                           .normal = {s.glow[0], s.glow[1], s.glow[2], 0.0f}});
      }
    }
  }
  return records;
}

namespace {

// Whether the focus stands within `kPoolRebuild` of where the pools were gathered, asked every frame. The sum of
// squares answers as the three-way root does everywhere but within a hair of the distance (its rounding errs by
// a few parts in 10^16), where the root is taken: the root's scaling divides three times. A sum that overflows
// or is not a number takes the root too.
bool within_rebuild(const ov_world::WorldPos& focus, const ov_world::WorldPos& gathered) {
  const double dx = focus.x - gathered.x, dy = focus.y - gathered.y, dz = focus.z - gathered.z;
  if (dx * dx + dy * dy + dz * dz < kPoolRebuild * kPoolRebuild * (1.0 - 1e-9)) return true;
  return std::hypot(dx, dy, dz) < kPoolRebuild;
}

}  // namespace

float pool_glow(const ov_render::sky::Air& air) { return std::clamp(1.0f - air.tail.day, 0.0f, 1.0f); }

void sync_pools(ov_ecs::World& play_world, ov_render::pools::HandOver& pools) {
  // World passes built without their pools part draw none.
  if (!pools.drawn) return;
  const auto* air = play_world.get_resource<air::Air>();
  const auto* places = play_world.get_resource<places::Places>();
  if (air == nullptr || places == nullptr) return;
  ov_render::pools::PoolsRecord record{.glow = pool_glow(*air)};
  const std::optional<ov_world::WorldPos> focus = sync_scratch::focus_position(play_world);
  const ov_world::origin::RenderOrigin* origin = focus ? &game::resource_render_origin(play_world) : nullptr;
  if (origin == nullptr || !places->loaded()) {
    pools.record = std::move(record);
    return;
  }
  PoolsCache& cache = play_world.init_resource<PoolsCache>();
  if (cache.focus && cache.origin_moves == origin->moves && within_rebuild(*focus, *cache.focus)) {
    pools.record = std::move(record);
    return;
  }
  record.gathered = true;
  record.pools = pool_records(*places, *focus, *origin);
  pools.record = std::move(record);
  cache = {*focus, origin->moves};
}

}  // namespace ov_app::water
