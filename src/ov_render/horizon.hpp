// This file defines the horizon record as model and tile culling read it: for 256 directions around the eye
// and 128 distance rings, the steepest slope from the eye to the ground seen so far, and the two tests on it,
// `rect_beyond` (a box standing on the ground) and `sphere_hidden` (a bounding sphere). Building the field
// from the ground heights is the horizon pass's; until it lands the record is filled by its callers.
#pragma once

#include "ov_render/frame_input.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace ov_render::horizon {

inline constexpr std::size_t kDirections = 256;
inline constexpr std::size_t kRings = 128;
inline constexpr float kFieldReach = 6000.0f;  // metres: the outer edge of the last ring

// One direction's slopes: ring i holds the steepest rise (height over distance) of rings 0..i.
struct Row {
  std::array<float, kRings> slopes{};
  std::uint16_t sector = 0;
};

struct Horizon {
  bool ready = false;  // the field may be used; nothing is culled otherwise
  Vec3 eye{};          // the eye of the current field (render space)
  std::vector<Row> rows = std::vector<Row>(kDirections);
  // Ring boundaries T[k] = 6000 × (k / 128)², k = 0..128; ring i lies between T[i] and T[i + 1].
  std::array<float, kRings + 1> boundaries = ring_boundaries();

  static std::array<float, kRings + 1> ring_boundaries();
};

// The pseudo-angle of a horizontal offset in [0, 4): 0 towards +x, 1 towards +z, 2 towards −x, 3 towards −z.
float pseudo_angle(float dx, float dz);

// True when the box from (x0, z0) to (x1, top y1, z1) lies wholly below the horizon; false when not ready.
bool rect_beyond(const Horizon& horizon, float x0, float z0, Vec3 far_corner);

// True when the sphere lies wholly below the horizon; false when not ready.
bool sphere_hidden(const Horizon& horizon, float x, float y, float z, float radius);

}  // namespace ov_render::horizon
