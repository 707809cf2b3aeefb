// This file defines what the stages of one tile share: the tile's rectangle, its allowed kinds and edge
// grid, the readers of the chunk grids that treat a short grid as "no value", and the placement tests
// common to several stages. Only the scatter's own files include it.
#pragma once

#include "ov_world/cover/plant_kinds.hpp"
#include "ov_world/cover/scatter.hpp"

#include <array>
#include <bitset>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

namespace ov_world::cover::tile {

// A nearest vertex, each coordinate 0 to 64.
struct Vertex {
  int x = 0;
  int z = 0;
  std::size_t index() const { return static_cast<std::size_t>(x + 65 * z); }
};

// The tile being grown.
struct Tile {
  int x0 = 0;  // chunk-local corner
  int z0 = 0;
  std::bitset<kPlantKindCount> allowed;
  std::optional<EdgeGrid> edges;
  bool near_edge = false;
};

// A chunk grid value at a vertex, none past a short grid's end.
template <class T>
std::optional<T> at(const std::vector<T>& grid, std::size_t index) {
  return index < grid.size() ? std::optional<T>(grid[index]) : std::nullopt;
}

// (clamp(R(x), 0, 64), clamp(R(z), 0, 64)).
Vertex nearest_vertex(double x, double z);

// The distance in metres from the edge grid at chunk point (x, z), and its gradient per metre.
struct EdgeSample {
  double distance = 0.0;
  double grad_x = 0.0;
  double grad_z = 0.0;
};
EdgeSample sample_edges(const EdgeGrid& grid, int x0, int z0, double x, double z);

// The lean of a kind that follows the slope: (-dx, -dz) / sqrt(dx² + dz² + 1) of the heights half a metre
// either way.
std::array<float, 2> ground_normal(const chunk_data::ChunkData& terrain, float x, float z);

// The base offset of a plant kind: 0.012 m for shape class 7, 0.04 m for flat kinds, else -0.03 m.
double base_offset(std::size_t kind);

// floor(expected) candidates, plus one when the fraction beats the rounding value.
inline bool kept(std::uint32_t i, double expected, double rounding) {
  const double whole = std::floor(expected);
  return static_cast<double>(i) < whole + (expected - whole > rounding ? 1.0 : 0.0);
}

// clamp(u × 256, 0, 255) truncated.
std::uint8_t variant_byte(double u);

// The stages of a tile, in the tile step's order.
Tile kind_budget(const CoverGrowState& state, int x0, int z0);
void place_plants(CoverGrowState& state, const Tile& tile);
void place_edge_plants(CoverGrowState& state, const Tile& tile);
void plant_crops(CoverGrowState& state, const Tile& tile);
void grow_grass(CoverGrowState& state, const Tile& tile);
void place_props(CoverGrowState& state, const Tile& tile);

}  // namespace ov_world::cover::tile
