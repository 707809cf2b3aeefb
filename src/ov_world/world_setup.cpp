#include "ov_world/world_setup.hpp"

#include "ov_base/numeric.hpp"
#include "ov_world/play_state.hpp"

#include <cmath>

namespace ov_world::far {
namespace {

// x0 + 1024 × i in wrapping 32-bit arithmetic: an extreme tile index wraps as the baking tools' arithmetic
// does instead of overflowing.
double corner(std::int32_t origin, std::int32_t index) {
  const std::uint32_t wrapped =
      static_cast<std::uint32_t>(origin) + static_cast<std::uint32_t>(kFineTileSize) * static_cast<std::uint32_t>(index);
  return static_cast<double>(static_cast<std::int32_t>(wrapped));
}

// The gap from `p` to the span [low, low + 1024]; a NaN operand is passed over, so NaN gives 0.
double gap(double p, double low) {
  return ov_base::max_num(ov_base::max_num(low - p, p - (low + kFineTileSize)), 0.0);
}

}  // namespace

double fine_tile_distance(double x, double z, std::int32_t x0, std::int32_t z0, FineCoord tile) {
  const double gx = gap(x, corner(x0, tile.first));
  const double gz = gap(z, corner(z0, tile.second));
  return std::sqrt(gx * gx + gz * gz);
}

std::optional<TileState> FarMap::insert_fine(FineCoord tile, TileState state) {
  const auto [at, inserted] = fine.try_emplace(tile, std::move(state));
  if (inserted) return std::nullopt;
  return std::exchange(at->second, std::move(state));
}

bool FarMap::drop_far_fine(double x, double z, std::int32_t x0, std::int32_t z0, const FarConfig& config) {
  // Kept only when the drop distance is at least the distance, so a NaN distance drops the tile.
  return std::erase_if(fine, [&](const auto& entry) {
           return !(config.fine_drop_distance >= fine_tile_distance(x, z, x0, z0, entry.first));
         }) > 0;
}

void install_far_resources(ov_ecs::World& world, ov_platform::assets::Assets assets) {
  world.insert_resource(FarAssets{std::move(assets)});
  world.init_resource<FarConfig>();
  world.init_resource<FarMap>();
  world.init_resource<MenusOnly>();
}

}  // namespace ov_world::far
