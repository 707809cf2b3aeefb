// This file defines the land's light: the shadow that hills and mountains of the far terrain cast for the
// key light (`shadow_heights`, one shadow height per far map point: a point is lit when its terrain lies
// above it), the land fill light that the sunlit distant land and the haze in front of it throw back onto
// the near scene (`land_fill`, four RGB spherical-harmonic coefficients), `sunward_haze` (the processor
// twin of the shader's sunward haze), `LandLightBlock` (what the frame hands the renderer) and the job
// lane's result codec.
//
//   const std::vector<float> s = terrain_light::shadow_heights(grid, air.tail.sun_dir);
//   const auto fill = terrain_light::land_fill(grid, s, focus, air);
#pragma once

#include "ov_ecs/world.hpp"
#include "ov_render/face/shadow.hpp"
#include "ov_render/face/sky.hpp"
#include "ov_world/far.hpp"

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace ov_app::terrain_light {

// The shadow height of a point nothing shades.
inline constexpr float kUnshaded = -1e6f;
// The largest far map side the land-shadow texture holds.
inline constexpr std::uint32_t kMostSide = 1024;
inline constexpr float kSoftness = 6.0f;
inline constexpr float kBias = 4.0f;

// The far terrain grid the land light reads: nx × nz points `cell` metres apart, row by row (index
// z × nx + x), point (0, 0) at world (origin_x, origin_z); three sRGB bytes and one byte of the per-point
// layer per point (the layer's share lowers the albedo towards 0.04, as wet or watery ground).
struct LandGrid {
  std::uint32_t nx = 0, nz = 0;
  double origin_x = 0.0, origin_z = 0.0;
  float cell = 1.0f;
  std::span<const float> heights;
  std::span<const std::array<std::uint8_t, 3>> colours;  // empty: mid grey
  std::span<const std::uint8_t> layer;                   // empty: all 0

  // The bilinear height at world (x, z), clamped onto the grid; 0 for a grid without points.
  float height_at(double x, double z) const;
};

// The sweep: one shadow height per point for key-light direction `d` (unit, towards the light), each
// the highest light ray from upstream points minus the fall to the point; `kUnshaded` for the first line
// on the light side, for points whose ray leaves the grid sideways, and everywhere when the light is at or
// below the horizon or straight overhead.
std::vector<float> shadow_heights(const LandGrid& grid, const std::array<float, 3>& d);

// The renderer's constants of the land light, copied whole into the frame input.
struct LandLightBlock {
  double origin_x = 0.0, origin_z = 0.0;
  std::array<float, 12> fill{};  // c0, c1, c2, c3, each r, g, b
  std::uint32_t nx = 1, nz = 1;
  float cell = 1.0f;
  float strength = 0.0f;
  float softness = kSoftness;
  float bias = kBias;
  friend bool operator==(const LandLightBlock&, const LandLightBlock&) = default;
};

// The shadow strength a far map of nx × nz points may have: 0 when a side is above `kMostSide` (the texture
// cannot hold its rows) or empty, else `strength`.
float usable_strength(std::uint32_t nx, std::uint32_t nz, float strength);

// The texel pairs of the land-shadow texture: (S, max(S, H)) per point, a height H that is not a number
// giving S; none unless both lists hold the grid's a × b points (a, b the sides clamped to `kMostSide`).
std::vector<std::array<float, 2>> texel_pairs(std::span<const float> heights, std::span<const float> shadow,
                                              std::uint32_t nx, std::uint32_t nz);

// The colour of the haze towards unit direction `dir` under the air's sun glow and twilight.
std::array<float, 3> sunward_haze(const ov_render::sky::Air& air, const std::array<float, 3>& dir);

// The land fill light at world point `p` from 128 rays over the grid, with the accepted `shadow` heights
// (nx × nz of them).
std::array<float, 12> land_fill(const LandGrid& grid, std::span<const float> shadow, const std::array<double, 3>& p,
                                const ov_render::sky::Air& air);

// The lane's result codec: a u64 count, then that many f32 heights.
std::vector<std::uint8_t> encode_land_shadow_heights(std::span<const float> heights);
std::expected<std::vector<float>, std::string> decode_land_shadow_heights(std::span<const std::uint8_t> bytes);

// The grid of a far terrain map (its planes borrowed).
LandGrid grid_of(const ov_world::far::FarTerrain& map);

// What the shadow jobs hand back, guarded by its own lock: (job id, heights) in the order they finished.
struct LandShadowResults {
  std::mutex lock;
  std::vector<std::pair<std::uint64_t, std::vector<float>>> finished;
};

// Resource of the play world: the accepted shadow heights of the present far map, the job in flight and
// the renderer's block.
struct LandLight {
  std::uint64_t job_state = 0;  // 1 while a job is in flight
  std::uint64_t pending_id = 0;
  std::array<float, 3> pending_sun{};
  std::vector<float> heights;
  bool has_result = false;
  std::array<float, 3> result_sun{};
  std::shared_ptr<LandShadowResults> results = std::make_shared<LandShadowResults>();
  std::uint64_t next_id = 0;
  std::uint64_t in_flight = 0;
  std::shared_ptr<const ov_world::far::FarTerrain> far_map;
  LandLightBlock block;
  bool upload_pending = false;
  bool warned_large = false;  // the one warning of a far map too large for the texture was logged
};

// A new job is due when the light turned past this dot product from the reference direction.
inline constexpr float kTurn = 0.999992f;

// One frame: takes the finished results (accepting only the pending job's), submits a job when the key light
// turned or the far map is new, computes the fill light at the focus and writes the block. Needs `LandLight`,
// `ov_world::far::FarMap` and `ov_app::air::Air`.
void update_land_light(ov_ecs::World& play_world);
// While a loaded far map has no shadow yet, raises the settle counter.
void settle_land_light(ov_ecs::World& play_world);
// Hands newly accepted heights in the record, for the renderer's prepare step to write into its land-shadow
// texture.
void sync_land_light(ov_ecs::World& play_world, ov_render::shadow::LandHandOver& land_hand);

}  // namespace ov_app::terrain_light
