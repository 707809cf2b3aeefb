// This file defines the horizon: a CPU-side occlusion field around the eye. For 256 directions and 128
// distance rings it holds the steepest slope from the eye up to the ground seen so far along the direction,
// and `rect_beyond` (a box standing on the ground) and `sphere_hidden` (a bounding sphere) test against it.
//
//   tables      `Horizon` is made with its tables (ring bounds T, sample distances S, query half sides R,
//               pyramid levels L, sector directions) and never changes them
//   heights     two min-pyramids: the near grid (256² cells of 8 m around the eye, from the terrain chunks'
//               block heights) and the far grid (32 m cells over the far tiles' samples); `ground_min`
//   per frame   `update` rebuilds what its inputs changed; the rows run on the job pool (`march_rows`)
//
// Every height used is the lowest ground over an area at least as large as what it stands for, so a box is
// only declared hidden when ground certainly rises above the line of sight to its top.
#pragma once

#include "ov_render/face/renderer/frame_input.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace ov_render::horizon {

inline constexpr std::size_t kDirections = 256;
inline constexpr std::size_t kRings = 128;
inline constexpr float kFieldReach = 6000.0f;  // metres: the outer edge of the last ring
inline constexpr std::size_t kNearCells = 256;  // near grid cells a side at level 0
inline constexpr float kNearCell = 8.0f;
inline constexpr std::size_t kNearLevels = 4;
inline constexpr float kFarCell = 32.0f;
inline constexpr std::size_t kFarLevels = 5;
inline constexpr std::uint64_t kFarCellsCap = 4096;  // far grid cells a side at most (131 km)

// One direction's slopes: ring i holds the steepest rise (height over distance) of rings 0..i.
struct Row {
  std::array<float, kRings> slopes{};
  std::uint16_t sector = 0;
};

// One far tile's height samples as the horizon's far grid reads them.
struct FarHeights {
  std::vector<float> samples;  // count_x × count_z, rows along z
  std::uint32_t count_x = 0;
  std::uint32_t count_z = 0;
  float spacing = 0.0f;
  float origin_x = 0.0f;
  float origin_z = 0.0f;
  float base_y = 0.0f;
};

// One level of the far pyramid.
struct FarLevel {
  std::vector<float> cells;
  std::uint64_t count_x = 0;
  std::uint64_t count_z = 0;
};

struct Horizon {
  Horizon();

  bool computed = false;  // a field was computed (false when never or after the near grid was abandoned)
  bool ready = false;     // the field may be used; nothing is culled otherwise
  bool near_valid = false;
  Vec3 eye{};  // the eye of the current field (render space)
  // The stamps the current field was computed with.
  std::uint64_t field_near_stamp = 0;
  Vec3 field_eye{};
  std::uint64_t field_far_stamp = 0;
  std::uint64_t field_counter = 0;  // raised by every field computation

  // Near pyramid: levels 0..3 of 256², 128², 64², 32² cells of 8, 16, 32, 64 m, row-major with rows along z.
  std::array<std::vector<float>, kNearLevels> near;
  std::array<float, 2> near_origin{};
  std::uint64_t near_stamp = 0;
  bool near_built = false;  // a near grid was built once (the stamp is then meaningful)
  // Far pyramid: levels 0..4 of 32 … 512 m cells; empty when there are no far tiles.
  std::array<FarLevel, kFarLevels> far;
  std::array<float, 2> far_origin{};
  std::uint64_t far_stamp = 0;
  bool far_built = false;
  bool far_capped_warned = false;

  std::vector<Row> rows = std::vector<Row>(kDirections);
  std::array<std::array<float, 2>, kDirections> directions{};
  // Ring boundaries T[k] = 6000 × (k / 128)², k = 0..128; ring i lies between T[i] and T[i + 1].
  std::array<float, kRings + 1> boundaries{};
  std::array<float, kRings> sample_distance{};  // S
  std::array<float, kRings> query_half{};       // R
  std::array<std::uint8_t, kRings> query_level{};  // L
};

// The pseudo-angle of a horizontal offset in [0, 4): 0 towards +x, 1 towards +z, 2 towards −x, 3 towards −z.
float pseudo_angle(float dx, float dz);

// The unit direction of pseudo-angle `p` in [0, 4).
std::array<float, 2> pseudo_direction(float p);

// The lowest known ground height over [x − r, x + r] × [z − r, z + r] at pyramid level `level`: +∞ when
// nothing is known there, −∞ when the square reaches outside the far grid.
float ground_min(const Horizon& horizon, float x, float z, float r, std::uint32_t level);

// What `update` reads of the height sources. The visitors are called only when their version changed.
struct Sources {
  std::uint64_t near_version = 0;
  // Calls its argument with every terrain chunk's offset and 8 × 8 block heights (rows along z).
  std::function<void(const std::function<void(Vec3, const std::array<float, 64>&)>&)> each_chunk;
  std::uint64_t far_version = 0;
  std::function<void(const std::function<void(const FarHeights&)>&)> each_tile;
};

// Brings the pyramids and the field up to date for `eye`; the rows run on the job pool, split for
// `workers` job threads (the pool's own count by default).
void update(Horizon& horizon, Vec3 eye, const Sources& sources);
void update(Horizon& horizon, Vec3 eye, const Sources& sources, unsigned workers);

// Fills rows [first, end) of the field for the record's eye; reads only the tables and pyramids.
void march_rows(const Horizon& horizon, std::size_t first, std::size_t end, std::span<Row> rows);

// True when the box from (x0, z0) to (x1, top y1, z1) lies wholly below the horizon; false when not ready.
bool rect_beyond(const Horizon& horizon, float x0, float z0, Vec3 far_corner);

// True when the sphere lies wholly below the horizon; false when not ready.
bool sphere_hidden(const Horizon& horizon, float x, float y, float z, float radius);

}  // namespace ov_render::horizon
