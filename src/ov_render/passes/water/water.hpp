// This file defines the water surfaces the renderer draws: `build_grid` (with `fill_holes` and `slopes`)
// turns a chunk's or a middle-distance tile's square grid of water heights into a `WaterMesh` (unit quads
// over every square that touches water, dry corners pulled under the bank, 8 × 8-square block centres and
// spray points), and `WaterState` keeps the GPU form of each chunk's mesh, made or replaced by `set_chunk`.
// Near chunks also keep "fine cells": their quads sorted into 8 m cells, so the water pass draws the finely
// tessellated surface only where the eye is close.
#pragma once

#include "ov_gpu/device.hpp"
#include "ov_render/core/frame_input.hpp"

#include <array>
#include <cstdint>
#include <map>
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

// One quad of a near chunk as `vs_fine` reads it ("water fine cells").
struct FineQuad {
  std::array<float, 2> origin{};  // x, z of corner k0
  std::array<Vec4, 4> a{};        // k0..k3: height, depth, flow x, flow z
  std::array<Vec4, 4> b{};        // k0..k3: along, peat, slope x, slope z
};
static_assert(sizeof(FineQuad) == 136);

// The quads of one 8 m cell of a near chunk.
struct FineRun {
  float x0 = 0.0f, z0 = 0.0f, x1 = 0.0f, z1 = 0.0f;  // chunk-local metres
  std::uint32_t first = 0;                           // quads [first, end)
  std::uint32_t end = 0;
  friend bool operator==(const FineRun&, const FineRun&) = default;
};

struct WaterChunk {
  std::int32_t version = 0;
  ov_gpu::Buffer vertices;  // "water chunk"
  ov_gpu::Buffer indices;   // "water chunk indices", u16
  std::uint32_t index_count = 0;
  ov_gpu::Buffer place;     // "water chunk place"
  ov_gpu::BindGroup group;  // "water chunk"
  ov_gpu::Buffer fine;      // "water fine cells"; none for middle-distance tiles
  std::vector<FineRun> runs;
  std::vector<std::uint16_t> sorted_indices;  // the index list as uploaded
  ov_gpu::Buffer spray;                       // "water spray"; none without spray points
  std::uint32_t spray_count = 0;
  std::vector<Vec3> block_centres;
  float lowest = 0.0f;
  float highest = 0.0f;
  float block_size = 0.0f;
  Vec3 offset{};
  float size = 64.0f;  // 64 near, 1024 for middle-distance tiles
  bool middle = false;
};

struct WaterState {
  ov_gpu::BindGroupLayout chunk_layout;  // "water chunk": binding 0, the place uniform, vertex stage
  std::map<std::uint64_t, WaterChunk> chunks;
};

WaterState water_state(const ov_gpu::Device& device);

// The quads of a near chunk's index list sorted by the 8 m cell of their first corner (z, then x; stable),
// with their runs and fine records.
struct FineCells {
  std::vector<std::uint16_t> indices;
  std::vector<FineRun> runs;
  std::vector<FineQuad> quads;
};
FineCells fine_cells(const WaterMesh& mesh);

// Makes or replaces the chunk of `key`; with no mesh, or one without indices, removes it.
void set_chunk(WaterState& state, const ov_gpu::Device& device, std::uint64_t key, std::int32_t version,
               const WaterMesh* mesh, Vec3 offset, float size, bool middle);

}  // namespace ov_render::water
