// This file defines the colour tables of the ground presenter that are keyed by world data names: each
// region's ground colour terms, which the presenter sums per ground point with the region weights
// (`region_ground_tint`), and the flower colour of flowering plants (`flower_colour`). Names are compared
// exactly; a name without a row gets the neutral row, or the default flower colour.
#pragma once

#include <array>
#include <string_view>

namespace ov_world::ground {

// The four sums a ground point gathers over its regions, and the point's shading value that the region
// terms lean on.
struct GroundTintSums {
  std::array<float, 3> tint_a{};  // weighted tint A, leaning toward its target factors as v rises
  std::array<float, 3> tint_b{};  // weighted tint B
  std::array<float, 3> grass{};   // weighted grass colour
  float red = 0.0f;               // weighted red amount
  double v = 0.0;                 // the point's shading value, read only
};

// Adds the terms of region `name`, weighted by `weight`, to the sums.
void region_ground_tint(GroundTintSums& sums, std::string_view name, float weight);

// The colour of the flowers of a plant, linear r, g, b.
std::array<float, 3> flower_colour(std::string_view plant);

}  // namespace ov_world::ground
