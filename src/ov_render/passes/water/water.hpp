// This file defines the GPU form of the water surfaces the renderer draws: `WaterState` keeps each chunk's
// mesh (`water_mesh.hpp`, which `build_grid` makes) as buffers and a group, made or replaced by `set_chunk`.
// Near chunks also keep "fine cells": their quads sorted into 8 m cells, so the water pass draws the finely
// tessellated surface only where the eye is close.
#pragma once

#include "ov_gpu/device.hpp"
#include "ov_render/face/renderer/frame_input.hpp"
#include "ov_render/face/water/water_mesh.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <vector>

namespace ov_render::water {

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
