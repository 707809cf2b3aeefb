/*
 * Blends per-region factors into one tint, colour, rock share and moor share for a world point.
 * One patch noise value is taken per point, then each region with weight there adds its part
 * through `contribute`, which accumulates into a zeroed result. The shares passed in must
 * therefore sum to 1 for the result to be a weighted mean. Without a map, no noise or blending is
 * involved.
 */
#include "ov_world/cover/region_tint.hpp"

#include "ov_base/numeric.hpp"
#include "ov_world/internal/value_noise.hpp"

#include <algorithm>
#include <cstddef>

namespace ov_world::cover {

namespace {

// A region's factor set: base factors t, their lean k with the patch noise, the fade f that sets where in
// the noise the lean happens, and the rock factor r.
struct TintFactors {
  // The final factor is t * (1 + k * lean), so k is relative to t: meadow red runs from 1.12 to
  // 1.12 * 1.35 = 1.512.
  std::array<double, 3> t;
  std::array<double, 3> k;
  // A larger fade lowers the noise level at which the lean sets in, so more of the region is
  // leaned.
  double fade;
  double rock;
};

struct TintRow {
  std::string_view name;
  TintFactors factors;
};

// With k at zero the noise has no effect, so a region without a row adds exactly its share to each
// tint channel.
constexpr TintFactors kDefault{{1, 1, 1}, {0, 0, 0}, 0, 0};
// Several leans are the double results of short differences (1.35 − 1 and the like) and are kept as such.
constexpr TintFactors kMeadow{{1.12, 1.06, 0.82}, {0.3500000000000001, 0.21999999999999997, -0.30000000000000004}, 0.3, 0};
constexpr TintFactors kFields{{1.1, 1.05, 0.82}, {0.30000000000000004, 0.17999999999999994, -0.30000000000000004}, 0.25, 0};
constexpr TintFactors kPines{{1.0, 1.1, 0.86}, {0.17999999999999994, 0.10000000000000009, -0.25}, 0.2, 0};
constexpr TintFactors kMoor{{1.0, 1.42, 1.0}, {0, -0.33999999999999997, -0.52}, 0.3, 0};
constexpr TintFactors kFen{{0.94, 1.5, 1.04}, {-0.48, -0.4, -0.44999999999999996}, 0.28, 0};
constexpr TintFactors kRock{{1.0, 1.0, 0.92}, {0.050000000000000044, -0.050000000000000044, -0.15000000000000002}, 0.3, 0};
constexpr TintFactors kSnow{{0.96, 1.02, 1.0}, {0, -0.050000000000000044, -0.09999999999999998}, 0.2, 0};
constexpr TintFactors kWater{{0.96, 1.3, 0.96}, {0.19999999999999996, 0.08000000000000007, -0.21999999999999997}, 0.2, 0};
constexpr TintFactors kDowns{{0.96, 1.52, 0.96}, {0.08000000000000007, 0.1200000000000001, -0.19999999999999996}, 0.22, 0};
constexpr TintFactors kRedrock{{1.08, 1.0, 0.78}, {0.5, -0.15000000000000002, -0.44999999999999996}, 0.35, 0.3};
constexpr TintFactors kGorge{{1.0, 1.45, 0.94}, {0.44999999999999996, -0.18000000000000005, -0.44999999999999996}, 0.3, 0.62};

// Names match exactly, including case, and several names may share one factor set.
constexpr std::array kTintRows = {
    TintRow{"meadow", kMeadow}, TintRow{"fields", kFields},   TintRow{"pines", kPines},
    TintRow{"moor", kMoor},     TintRow{"fen", kFen},         TintRow{"marsh", kFen},
    TintRow{"drowned", kFen},   TintRow{"rock", kRock},       TintRow{"mountains", kRock},
    TintRow{"snow", kSnow},     TintRow{"ice", kSnow},        TintRow{"water", kWater},
    TintRow{"shore", kWater},   TintRow{"lake", kWater},      TintRow{"downs", kDowns},
    TintRow{"redrock", kRedrock}, TintRow{"canyon", kRedrock}, TintRow{"gorgefloor", kGorge},
};

// This name switches on both the moor colour and the moor share. The "moor" row above is spelled
// separately, so the two must be changed together.
constexpr std::string_view kMoorName = "moor";
constexpr std::array<double, 3> kMoorColour{1.22, 1.0, 0.74};
constexpr std::array<double, 3> kPlainColour{1.0, 1.0, 1.0};

// Salts and cell sizes (metres) of the two patch noise layers.
constexpr std::uint32_t kBroadSalt = 0xC8687C6B;
constexpr std::uint32_t kFineSalt = 0x04D76FCD;
constexpr double kBroadCell = 23.0;
constexpr double kFineCell = 7.0;

const TintFactors& factors_of(std::string_view name) {
  // The loop variable must stay a reference: the function returns a reference into the row, which
  // would dangle if the row were a local copy.
  for (const TintRow& row : kTintRows) {
    if (row.name == name) return row.factors;
  }
  return kDefault;
}

// The two layer weights sum to 1, so the mix stays within the range of the layers. It depends on
// position alone, so regions blended at one point all lean by the same noise value.
double patch_noise(double x, double z) {
  return 0.65 * internal::first_value_noise(x / kBroadCell, z / kBroadCell, kBroadSalt) +
         0.35 * internal::first_value_noise(x / kFineCell, z / kFineCell, kFineSalt);
}

// Adds region `name` with weight `share` at patch noise `noise`.
void contribute(RegionTint& out, std::string_view name, double share, double noise) {
  const TintFactors& f = factors_of(name);
  // The lean rises over a band 0.16 wide centred on 1 - fade. For meadow, fade 0.3 gives 0.62 to
  // 0.78: noise below that leaves the plain tint, noise above it gives the full lean.
  const double a = 1.0 - f.fade;
  const double lo = a - 0.08;
  const double hi = a + 0.08;
  const double u = ov_base::clamp((noise - lo) / (hi - lo), 0.0, 1.0);
  const double lean = internal::smoothstep(u);
  const std::array<double, 3>& colour = name == kMoorName ? kMoorColour : kPlainColour;
  for (std::size_t i = 0; i < 3; ++i) {
    out.tint[i] += (f.k[i] * lean + 1.0) * (f.t[i] * share);
    out.colour[i] += colour[i] * share;
  }
  out.rock_share += f.rock * share;
  if (name == kMoorName) out.moor_share += share;
}

}  // namespace

RegionTint region_tint_at(const regions::RegionMap* map, std::string_view name, double x, double z) {
  RegionTint out;
  if (map == nullptr) {
    out.tint = {1.0, 1.0, 1.0};
    out.colour = kPlainColour;
    out.moor_share = name == kMoorName ? 1.0 : 0.0;
    return out;
  }
  const double noise = patch_noise(x, z);
  const regions::RegionWeights w = map->weights_at(x, z);
  if (w.sum > 0.0) {
    // Dividing by the sum makes the shares add up to 1, whatever the scale of the weights.
    for (std::size_t k = 0; k < regions::kCodes; ++k) {
      if (w.weights[k] > 0.0) contribute(out, map->name_of(k), w.weights[k] / w.sum, noise);
    }
  } else {
    // With no positive weight there is nothing to divide by, so the single region at the point
    // counts in full.
    contribute(out, map->name_of(map->code_at(x, z)), 1.0, noise);
  }
  // Rounding in the divided shares can carry the total slightly past 1, and the header promises at
  // most 1.
  out.moor_share = std::min(out.moor_share, 1.0);
  return out;
}

}  // namespace ov_world::cover
