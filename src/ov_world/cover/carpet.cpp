// The carpet stage of a tile: berry, heather, crowberry and moss clumps on a half-metre lattice over
// ground classes 5 and 6, steered by the calm weights of the heath, berry, moss and grass kinds
// (declared in scatter.hpp).
#include "ov_base/numeric.hpp"
#include "ov_world/cover/noise.hpp"
#include "ov_world/cover/tile.hpp"

#include <algorithm>
#include <cmath>

namespace ov_world::cover {
namespace {

// The width bounds are doubled when a plant is made: 0.28 to 0.44 gives 0.56 to 0.88 before the
// final scaling.
struct CarpetVariant {
  float width_min, width_max, height_min, height_max;
};

// Variants 0 to 4: lingonberry, heather, crowberry, moss, lichen (the scatter grows 0 to 3).
constexpr std::array<CarpetVariant, 5> kCarpetVariants{{
    {0.28f, 0.44f, 0.24f, 0.42f},
    {0.22f, 0.35f, 0.08f, 0.15f},
    {0.22f, 0.35f, 0.18f, 0.34f},
    {0.3f, 0.5f, 0.05f, 0.1f},
    {0.24f, 0.46f, 0.05f, 0.12f},
}};

// The bound below which every double converts to a single-precision coordinate below 64: 64 − 2^-19.
constexpr double kBelowChunkEdge = 63.99999809265137;

// A kind missing from the entry weighs 0, so its term drops out of the sums.
double calm_weight(const std::vector<CalmWeight>& entry, std::uint16_t kind) {
  for (const CalmWeight& p : entry) {
    if (p.kind == kind) return p.weight;
  }
  return 0.0;
}

}  // namespace

// Walks 32 × 32 half-metre points from the tile's corner and appends at most one plant for each.
// Random values are hashes of the world lattice point, not a running sequence, so a skipped point
// does not change the others.
void scatter_carpet(CoverGrowState& state, int x0, int z0) {
  // The calm weights must have been filled for all points before this stage; otherwise it adds
  // nothing, as the lookup below indexes them unchecked.
  if (state.calm.size() != kCalmPoints) return;
  const GroundLayers& layers = state.layers;
  const chunk_data::ChunkData& terrain = *layers.chunk;
  const std::uint32_t s = layers.seed;
  const std::uint32_t b = feature_key(s, 0x6CA7E7);
  const std::uint32_t region_a = s * kPhi + 1988978337u, region_b = s * kPhi + 348446802u;
  for (int zi = 0; zi < 32; ++zi) {
    for (int xi = 0; xi < 32; ++xi) {
      const double x = x0 + 0.5 * xi, z = z0 + 0.5 * zi;
      const tile::Vertex g = tile::nearest_vertex(x, z);
      const std::optional<std::uint8_t> cls = tile::at(terrain.ground_a, g.index());
      // An empty optional differs from both numbers, so a vertex without a class is skipped as
      // well.
      if (cls != 5 && cls != 6) continue;
      // Index on the world's half-metre lattice: origin 64 and x = 1.5 give 131, which the jitter
      // below places between 65.55 and 65.95.
      const std::uint32_t gx = lattice_i32(round_away(2.0 * (layers.origin_x + x)));
      const std::uint32_t gz = lattice_i32(round_away(2.0 * (layers.origin_z + z)));
      const std::uint32_t c = lattice_key(gx, gz);
      // Nearest calm point, two metres apart: x = 0.5 gives 0, 1.0 gives 1 and 3.5 gives 2.
      const auto col = static_cast<std::size_t>(std::min((static_cast<int>(std::floor(x)) + 1) / 2, 32));
      const auto row = static_cast<std::size_t>(std::min((static_cast<int>(std::floor(z)) + 1) / 2, 32));
      const std::vector<CalmWeight>& entry = state.calm[col + kCalmSide * row];
      const double X = (static_cast<std::int32_t>(gx) + 0.1 + 0.8 * unit(c ^ b)) * 0.5;
      const double Z = (static_cast<std::int32_t>(gz) + 0.1 + 0.8 * unit(c ^ (b - 1640531535u))) * 0.5;
      const auto w = [&](std::uint16_t kind) { return calm_weight(entry, kind); };
      double moss = 2.0 * w(kind_of("mossCushion")) + 1.2 * w(kind_of("mossMound")) + 0.4 * w(kind_of("woodSorrel"));
      double berry = w(kind_of("bilberry")) + 0.8 * w(kind_of("lingonberry")) +
                     0.3 * (w(kind_of("mayLily")) + w(kind_of("cloudberry")) + w(kind_of("bogMyrtle")));
      double heath = w(kind_of("reindeerLichen")) + 0.8 * (w(kind_of("heather")) + w(kind_of("heatherFlower"))) +
                     w(kind_of("crowberry"));
      const double grass =
          w(kind_of("tallGrass")) + w(kind_of("seedGrass")) + w(kind_of("moorGrass")) + w(kind_of("lushGrass"));
      const double r =
          0.7 * scatter_noise(region_a, X / 170.0, Z / 170.0) + 0.3 * scatter_noise(region_b, X / 47.0, Z / 47.0);
      // One broad noise trades heath against berry: r = 0 scales moss, heath and berry by 0.75,
      // 0.2 and 1.45; r = 1 by 1.25, 1.5 and 0.55.
      moss *= 0.5 * r + 0.75;
      heath *= 1.3 * r + 0.2;
      berry *= 1.45 - 0.9 * r;
      // The 0.15 keeps the total above zero for the division below and leaves some ground bare.
      const double total = heath + berry + moss + grass + 0.15;
      // Stretches the noise about its middle, so 0.6 becomes 0.74 and the extremes clamp to 0 or
      // 1.
      const double a = ov_base::clamp((0.62 * scatter_noise(b, 0.32 * X + 11.3, 0.32 * Z) +
                                       0.38 * scatter_noise(b - 1640531535u, 1.15 * X + 4.7, 1.15 * Z) - 0.5) *
                                              2.4 +
                                          0.5,
                                      0.0, 1.0);
      // The kinds are stacked as bands. With moss 0.5, berry 1, heath 1 and grass 0.35 the total
      // is 3, and a = 0.4 picks 1.2, inside berry. The moss and grass bands place nothing.
      const double pick = a * total;
      std::size_t variant = 0;
      double upper = 0.0;
      double k = 0.0;
      if (pick < moss) {
        continue;
      } else if (pick < moss + berry) {
        upper = moss + berry;
        variant =
            heath / (moss + heath + 0.08) * 0.55 + 0.25 > scatter_noise(b + 1401181143u, X / 3.2, Z / 3.2) ? 1 : 0;
        k = 0.78;
      } else if (pick < moss + berry + heath) {
        upper = moss + berry + heath;
        const double v = layers.slope[g.index()];
        // The limit is 0.66 on flat ground and rises to 0.96 on steep ground, so fewer points are
        // rejected there.
        const double limit = (1.0 - smooth_clamped((1.0 / std::sqrt(v * v + 1.0) - 0.66) / 0.2)) * 0.3 + 0.66;
        if (0.75 * scatter_noise(b - 626627309u, 3.6 * X + 1.3, 3.6 * Z) +
                0.25 * scatter_noise(b + 387276917u, 10.0 * X + 6.1, 10.0 * Z) >
            limit) {
          continue;
        }
        variant = scatter_noise(b - 1879881927u, X / 2.6, Z / 2.6) < 0.6 ? 2 : 3;
        k = 0.68;
      } else {
        continue;
      }
      // Falls to 0 at the band's upper end and is full from 9 % of the total below it.
      const double e = smooth_clamped((upper - pick) / total / 0.09);
      // Thins the plants towards that end: the berry band keeps between 0.273 and 0.78 of its
      // points.
      if (unit(c ^ (b + 1013904226u)) > (0.65 * e + 0.35) * k) continue;
      const double xl = X - layers.origin_x, zl = Z - layers.origin_z;
      // Tested in double before the casts to float, so no stored coordinate can round up to 64.
      if (!(xl >= 0.0 && xl < kBelowChunkEdge && zl >= 0.0 && zl < kBelowChunkEdge)) continue;
      const WaterTest water = under_water(terrain, static_cast<float>(xl), static_cast<float>(zl));
      if (water.under) continue;
      const double m = 0.4 * e + 0.6;
      const double l = unit(c ^ (b - 1253254618u));
      const CarpetVariant& size = kCarpetVariants[variant];
      CoverPlant item;
      item.x = static_cast<float>(xl);
      // Sinks the base 0.02 below the height returned with the water test.
      item.y = static_cast<float>(static_cast<double>(water.height) - 0.02);
      item.z = static_cast<float>(zl);
      item.yaw = static_cast<float>(unit(c ^ (b + 387276917u)) * kTwoPi);
      item.width = static_cast<float>(
          2.0 * (unit(c ^ (b - 626627309u)) * (size.width_max - size.width_min) + size.width_min) * m);
      item.height =
          static_cast<float>((unit(c ^ (b + 2027808452u)) * (size.height_max - size.height_min) + size.height_min) * m);
      item.shade = static_cast<float>(0.28 * l + 0.86);
      // Shade, tilt and variant all come from the one draw `l`; the fractions of its multiples
      // spread them apart. l = 0.5 gives shade 1.0, tilt 0.012 and variant 2.
      const double spin = 7.3 * l;
      item.tilt = static_cast<float>(0.08 * (spin - std::floor(spin)) - 0.04);
      item.draw_kind = static_cast<std::uint16_t>(kFirstCarpet + variant);
      const double v = 97.31 * l;
      // The fraction is below 1, so the variant stays within 0 to 3.
      item.variant = static_cast<std::uint8_t>((v - std::floor(v)) * 4.0);
      state.output.push_back(item);
    }
  }
}

}  // namespace ov_world::cover
