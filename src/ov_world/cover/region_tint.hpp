// This file defines `region_tint_at`, the soft per-region colour factors of ground cover and the terrain's
// ground colour at a world point: each region's small factor set, weighted by the region map's own weights
// (`RegionMap::weights_at`) and broken into patches inside a region by a fixed value noise. The ground
// layers keep the first three values per chunk point; the terrain presenter asks per terrain point.
#pragma once

#include "ov_world/regions.hpp"

#include <array>
#include <string_view>

namespace ov_world::cover {

// The blended region factors at a point.
struct RegionTint {
  std::array<double, 3> tint{};    // per-region factors, each leaning with the patch noise
  std::array<double, 3> colour{};  // per-region colour triple: (1.22, 1, 0.74) for moor, else 1s
  double rock_share = 0.0;         // weighted rock factor
  double moor_share = 0.0;         // summed weight of "moor", at most 1
};

// The region tint at world point (x, z). Without a map, `name` says the region (only "moor" differs from
// neutral there); with one, the name is not used. Pure.
RegionTint region_tint_at(const regions::RegionMap* map, std::string_view name, double x, double z);

}  // namespace ov_world::cover
