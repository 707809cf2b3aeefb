// This file defines the stones that lie in the shallow, flowing water of streams: `build_stream_stones`
// scatters candidates on a jittered 1.1 m lattice over one chunk and keeps those in water 0.04 to 0.9 m deep
// that flows (a surface slope of 0.004 or more), has a bank within 5 m across the flow, and that a slow
// 5.5 m noise and a seeded draw let through; slow water also needs low ground cover around the stone
// (`ground_cover_share`: mosses, berries, heath and litter against grasses and tall herbs). A second pass
// gives each stone a tree weight from the region blend and the trees standing around it.
//
// Pure: the same chunk, neighbours and region map give the same stones, bit for bit, on any thread.
#pragma once

#include "ov_world/chunk_coord.hpp"
#include "ov_world/chunk_data.hpp"
#include "ov_world/cover/ground_layers.hpp"
#include "ov_world/cover/plant_kinds.hpp"
#include "ov_world/regions.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace ov_world::stream_stones {

// One stone, world metres.
struct StoneRecord {
  double x = 0.0;
  double z = 0.0;
  double water = 0.0;   // the water surface level at the stone
  double size = 0.0;    // (0.16 + 0.38 r^1.5) (1 + 0.6 F)
  double height = 0.0;  // at most 0.9 size
  double ground = 0.0;  // ground height at the stone
  double yaw = 0.0;     // radians, down the water surface
  double flow = 0.0;    // min(40 slope, 1.5)
  double pick = 0.0;    // [0, 1), chooses among the stone's variants
  friend bool operator==(const StoneRecord&, const StoneRecord&) = default;
};

// The stones of one chunk, per 16 m block (index row × 4 + column, rows along z), in the order found,
// with one tree weight per stone.
struct BuiltStones {
  std::array<std::vector<StoneRecord>, 16> blocks;
  std::array<std::vector<float>, 16> tree_weights;
  friend bool operator==(const BuiltStones&, const BuiltStones&) = default;
};

using ChunkRef = std::shared_ptr<const chunk_data::ChunkData>;

// Whether a placed model's name is a tree (the presenters' tree test; handed in, the world layers sit below
// them).
using TreeTest = bool (*)(std::string_view name);

// What one build reads: the chunk, the loaded contents of it and its eight neighbours, its coordinate and
// the region map (none without one).
struct StoneInputs {
  ChunkRef chunk;
  std::map<ChunkCoord, ChunkRef> neighbours;
  ChunkCoord coord;
  std::shared_ptr<const regions::RegionMap> regions;
  TreeTest is_tree = nullptr;  // none: no placed model is a tree
};

BuiltStones build_stream_stones(const StoneInputs& in);

// The flow factor of a water surface slope: smoothstep(0.025, 0.08, slope).
double flow_factor(double slope);

// The share of candidates kept at a noise value n and flow factor F.
double stone_acceptance(double n, double flow);

// A stone's tree weight from the region's tree value w and the number of trees in the 24 m square around
// its cell (all in f32): 0 when w ≤ 0.002, else min(w (0.35 + 0.65 smooth(min(min(n / 12, 1) / 0.45, 1))), 1).
float tree_weight(float w, float trees);

// The ground cover of one build, evaluated on the 8 m lattice (lattice point (a, b) is world (8a, 8b)) and
// cached for the build.
class CoverShare {
 public:
  // `layers` may be none (then every share is asked of nobody: `has_layers` is false).
  CoverShare(ChunkCoord coord, std::optional<cover::GroundLayers> layers, std::uint32_t seed);

  bool has_layers() const { return layers_.has_value(); }
  // How many shares were computed rather than taken from the cache.
  std::size_t computed() const { return computed_; }

  // The share in [0, 1] of low ground cover (moss, berries, heath, litter) in all cover at lattice point
  // (a, b); the ground layers are read at the nearest grid point, clamped onto the chunk. Needs layers.
  double ground_cover_share(std::int32_t a, std::int32_t b);

 private:
  std::map<std::pair<std::int32_t, std::int32_t>, double> cache_;
  double origin_x_ = 0.0, origin_z_ = 0.0;
  std::optional<cover::GroundLayers> layers_;
  std::uint32_t seed_ = 0;
  std::size_t computed_ = 0;
};

// The weighted group sum of cover weights: the low-cover share of (moss, berries, heath, litter, tall) kind
// weights for a noise value c; 0 when the total is 0.001 or less.
double cover_share_of(const std::array<double, cover::kPlantKindCount>& weights, double c);

}  // namespace ov_world::stream_stones
