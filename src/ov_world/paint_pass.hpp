// This file defines the ground paint pass, the first per-vertex pass of the ground mesh job: for each of a
// chunk's 4,225 vertices a `GroundPaint`, how the terrain shader paints the ground there (tint and sown
// share, bare ground, trail, litter, floor cover, paving or furrows, the four low materials, canopy). The
// base colour comes from the colour pass (colour_pass.hpp); the renderer's packer turns a paint record into
// the vertex bytes, reading its fields in this order.
#pragma once

#include "ov_world/ground_inputs.hpp"

#include <array>
#include <vector>

namespace ov_world::ground_paint {

// The paint of one vertex; every field 0 unless a rule sets it.
struct GroundPaint {
  std::array<float, 4> floor{};   // moss, shrub, heath, floor mode (above 1 a wood floor, above 1.5 a mound)
  std::array<float, 4> cobble{};  // paving (1 + wear, moss, stone × x, 0), furrows (0, row x, row z, 2 or 3),
                                  // or a pattern code in w alone (4 ice, 5 for kind 12)
  std::array<float, 4> mats{};    // shares of the four low ground materials
  std::array<float, 2> litter{};  // leaf litter, needle litter
  std::array<float, 3> tint{};    // multipliers of the ground colour, 0 to 8
  float sown = 0.0f;              // share of sown field ground
  float bare = 0.0f;              // share of bare ground
  float trail = 0.0f;             // share of trail
  float canopy = 0.0f;            // canopy shade over the vertex
  friend bool operator==(const GroundPaint&, const GroundPaint&) = default;
};

// The fields in packing order (floor, cobble, mats, litter, tint, sown, bare, trail, canopy).
std::array<float, 21> paint_attributes(const GroundPaint& paint);

// The kind a vertex is painted as: its own, or for kind 10 the first neighbour's kind that is not 10, in the
// order right, left, below, above, and the four diagonals (r+1, c+1), (r−1, c−1), (r−1, c+1), (r+1, c−1).
std::uint8_t painted_kind(std::span<const std::uint8_t> kinds, std::size_t r, std::size_t c);

// Fills `out` with the 4,225 paint records of the chunk, in grid order (`out` is resized, not reallocated
// when it already holds that many).
void paint_ground(const ground::GroundInputs& in, std::vector<GroundPaint>& out);

}  // namespace ov_world::ground_paint
