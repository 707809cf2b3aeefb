// This file defines the per-region value tables that the region blend mixes: `RegionAir` (the air and tint
// values of a region) and `RegionLook` (the 88 look values the sky presenter reads), each looked up by the
// region's name. A name is compared exactly and case-sensitively; a name without a row (the empty name
// among them) gets the table's default. The lookups neither allocate nor fail.
//
// How the region map weights and blends these per point is `regions.hpp`; the ground colour terms of the
// same names are `ground_colours.hpp`, the region tint factors `cover/region_tint.hpp`.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace ov_world::regions {

// The air values of a region: a0..a3 and b0..b3 (blended linearly, faded by the altitude and snow
// overlays), then a tint amount and its colour (blended by amount).
struct RegionAir {
  float a0 = 0.0f, a1 = 1.0f, a2 = 0.0f, a3 = 1.0f;
  float b0 = 0.0f, b1 = 0.0f, b2 = 1.0f, b3 = 1.2f;
  float tint_amount = 0.0f;
  std::array<float, 3> tint_colour{};  // r, g, b

  friend bool operator==(const RegionAir&, const RegionAir&) = default;
};

// The look of a region: 22 groups of four values, blended linearly. Value k is group k / 4 + 1 (counted
// from 1), place k % 4 + 1 in it.
struct RegionLook {
  static constexpr std::size_t kValues = 88;
  std::array<float, kValues> values{};

  friend bool operator==(const RegionLook&, const RegionLook&) = default;
};

// The look every region without a look of its own has, and the blend of no looks at all.
const RegionLook& default_look();

// The air row of a region; the neutral row (a0..a3 = 0, 1, 0, 1; b0..b3 = 0, 0, 1, 1.2; no tint) when the
// name has none.
RegionAir region_air(std::string_view name);

// The look of a region; the default look when the name has none.
RegionLook region_look(std::string_view name);

// The same look, borrowed from the built table (valid for the whole run), for blends that would otherwise
// copy 88 values per region.
const RegionLook& region_look_ref(std::string_view name);

}  // namespace ov_world::regions
