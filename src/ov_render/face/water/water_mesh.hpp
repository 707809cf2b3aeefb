// This file defines the water surfaces as plain meshes: `build_grid` (with `fill_holes` and `slopes`) turns a
// chunk's or a middle-distance tile's square grid of water heights into a `WaterMesh` (unit quads over every
// square that touches water, dry corners pulled under the bank, 8 × 8-square block centres and spray points).
// The presenters build them; the water pass keeps their GPU form (`water.hpp`). Nothing here touches the GPU.
#pragma once

#include "ov_render/face/renderer/frame_input.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace ov_render::water {

inline constexpr std::uint64_t kMaxVertices = 65531;

// A chunk's water as the presenters describe it: D × D points, rows along z, columns along x.
struct WaterGridInput {
  std::vector<float> surface;  // D²: water height, NaN where dry
  std::vector<float> ground;   // D²: bed height
  std::vector<float> filled;   // empty or D²: heights one step past the water's edge (`fill_holes`)
  std::vector<std::array<float, 2>> slopes;  // empty or D²: surface gradient (`slopes`)
  std::vector<std::array<float, 2>> flows;   // per point; missing entries are (0, 0)
  std::vector<float> along;                  // per point; missing 0
  std::vector<std::uint8_t> beds;            // per point; 2 is a peat bed
  std::uint64_t side = 0;                    // D
  float step = 1.0f;                         // metres between neighbouring points
};

// The water shader's vertex (`pos`, `depth`, `flow`, `along`, `peat`, `slope`).
struct WaterVertex {
  Vec3 position{};  // column × step, surface height, row × step
  float depth = 0.0f;
  std::array<float, 2> flow{};
  float along = 0.0f;
  float peat = 0.0f;
  std::array<float, 2> slope{};
};
static_assert(sizeof(WaterVertex) == 40);

// Where fast water runs down a steep slope (`vs_spray`: `place`, `flow`).
struct SprayPoint {
  Vec3 position{};
  float strength = 0.0f;
  std::array<float, 2> flow{};
};
static_assert(sizeof(SprayPoint) == 24);

struct WaterMesh {
  std::vector<WaterVertex> vertices;
  std::vector<std::uint16_t> indices;  // six a quad: k0, k3, k2, k0, k2, k1
  std::vector<Vec3> block_centres;     // mean x, mean z, mean surface height of a block's wet squares
  std::vector<SprayPoint> spray;
  float lowest = 0.0f;
  float highest = 0.0f;
  float block_size = 0.0f;  // step × 8
};

// Heights one step past the water's edge: for each dry point, the mean over its wet neighbours K of
// K + clamp(K − K2, −step, step), K2 the next point further along (K alone without one); NaN elsewhere. A
// negative step stops the program.
std::vector<float> fill_holes(std::uint64_t side, float step, std::span<const float> surface);

// The surface gradient at each point from the surface (or `filled` where dry): central differences, one-sided
// at the edges of the water, (0, 0) where neither has a value.
std::vector<std::array<float, 2>> slopes(std::uint64_t side, float step, std::span<const float> surface,
                                         std::span<const float> filled);

// The mesh of a grid; none when the input is malformed (a side below 2 or whose square overflows, lists of
// the wrong length, a step that is negative or not finite), has no water, gives no quad or more than 65,531
// vertices.
std::optional<WaterMesh> build_grid(const WaterGridInput& input);

}  // namespace ov_render::water
