/*
 * Walks the chunk's vertices row by row and settles each one's paint in a fixed order. The painted
 * kind gives a first tint and bare share, nearby falls darken the tint, the kind's own rule and
 * the sampled cover fill in more fields, and snow is laid over the result. Later steps scale or
 * replace what earlier ones wrote, so their order is part of the outcome. Tint and bare stay in
 * doubles until the record is closed with trail, canopy and the fading of sown ground.
 */
#include "ov_world/paint_pass.hpp"

#include "ov_base/numeric.hpp"
#include "ov_world/cover/region_tint.hpp"
#include "ov_world/ground.hpp"
#include "ov_world/ground_grid.hpp"
#include "ov_world/ground_paint.hpp"

#include <algorithm>
#include <cmath>

namespace ov_world::ground_paint {
namespace {

using ground::kSide;
using ground::smooth;
using Triple = std::array<double, 3>;

// The neighbours a kind 10 vertex looks at, (row, column) steps in order.
constexpr std::array<std::array<int, 2>, 8> kShoreLook{
    {{0, 1}, {0, -1}, {1, 0}, {-1, 0}, {1, 1}, {-1, -1}, {-1, 1}, {1, -1}}};

// An index past the end reads as kind 0, so a chunk whose kind bytes are empty is painted as kind
// 0 throughout.
std::uint8_t kind_at(std::span<const std::uint8_t> kinds, std::size_t k) { return k < kinds.size() ? kinds[k] : 0; }

bool is_number(float v) { return v == v; }

// The distance in grid steps to the nearest trail vertex within four steps, or 5.
double trail_distance(std::span<const std::uint8_t> kinds, std::size_t r, std::size_t c) {
  double best = 5.0;
  for (int i = -4; i <= 4; ++i) {
    for (int j = -4; j <= 4; ++j) {
      const long rr = static_cast<long>(r) + i, cc = static_cast<long>(c) + j;
      // Signed indices let the window hang over the grid's edge. Vertices outside this chunk are
      // skipped, so a trail there does not count.
      if (rr < 0 || cc < 0 || rr >= static_cast<long>(kSide) || cc >= static_cast<long>(kSide)) continue;
      if (kind_at(kinds, static_cast<std::size_t>(rr) * kSide + static_cast<std::size_t>(cc)) != 7) continue;
      // Only offsets shorter than 5 lower the result: a trail at (4, 4) lies 5.66 away and leaves
      // it at 5, one at (3, 2) gives 3.61.
      best = std::min(best, std::sqrt(static_cast<double>(i * i + j * j)));
    }
  }
  return best;
}

// The tint of a kind before its own rules (step 5 of the pass).
Triple kind_tint(std::uint8_t kind, bool underwater, bool bank, double b, double m, const Triple& a,
                 const Triple& trail_tint, const ground::Tint& t, double x, double z) {
  const Triple rock{0.78 * b * t[0] * 0.56, 0.8 * b * t[1] * 0.5, 0.86 * b * t[2] * 0.55};
  const auto scaled = [b](double r, double g, double bl, double q) { return Triple{r * b * q, g * b * q, bl * b * q}; };
  switch (kind) {
    case 0:
      // Water wins over shore: a vertex under water takes this tint even where the shore flag is
      // set.
      if (underwater) return {0.45 * b, 0.42 * b, 0.36 * b};
      if (bank) return {0.62 * b, 0.5 * b, 0.36 * b};
      return {ground::lerp(a[0] * b, rock[0], m), ground::lerp(a[1] * b, rock[1], m), ground::lerp(a[2] * b, rock[2], m)};
    case 1: return {a[0] * b, a[1] * b, a[2] * b};
    case 2: return {0.62 * b, 0.5 * b, 0.36 * b};
    case 3: return {1.25 * b, 1.05 * b, 0.62 * b};
    case 4:
    case 10: return rock;
    case 7: return {trail_tint[0] * b, trail_tint[1] * b, trail_tint[2] * b};
    case 8: return {1.15 * b, 1.18 * b, 1.25 * b};
    case 9: return {0.95 * b, 0.5 * b, 0.34 * b};
    case 11: return {0.86 * b * t[0] * 0.56, 0.82 * b * t[1] * 0.5, 0.76 * b * t[2] * 0.55};
    case 12: {
      // Here b is a small part of the factor and does not multiply the whole tint: with b = 1 and
      // noise 0, n is 1.0 and the tint is (3.0, 4.2, 5.4).
      const double n = 0.86 + 0.14 * b + 0.12 * ground::ground_noise(x / 9.0, z / 23.0, 0x9b0947f1u);
      return {3.0 * n, 4.2 * n, 5.4 * n};
    }
    case 13: return scaled(0.56, 0.4, 0.28, 0.9 + 0.2 * ground::ground_noise(x / 1.3, z / 1.3, 0x39be83bbu));
    case 14: return scaled(1.28, 1.08, 0.52, 0.88 + 0.22 * ground::ground_noise(x / 6.0, z / 6.0, 0xd7f5fd6cu));
    case 15: return scaled(0.78, 0.66, 0.5, 0.9 + 0.2 * ground::ground_noise(x / 3.0, z / 3.0, 0x1464f0ceu));
    case 16: return scaled(0.8, 0.77, 0.72, 0.84 + 0.3 * ground::ground_noise(x / 0.9, z / 0.9, 0xb29c6a7fu));
    case 17: return scaled(1.36, 1.34, 0.5, 0.92 + 0.16 * ground::ground_noise(x / 5.0, z / 5.0, 0x762d771du));
    default: return {b, b, b};  // 5 and 6 (set by their own rule) and kinds above 17
  }
}

float f32(double v) { return static_cast<float>(v); }

}  // namespace

std::array<float, 21> paint_attributes(const GroundPaint& p) {
  return {p.floor[0],  p.floor[1],  p.floor[2], p.floor[3], p.cobble[0], p.cobble[1], p.cobble[2],
          p.cobble[3], p.mats[0],   p.mats[1],  p.mats[2],  p.mats[3],   p.litter[0], p.litter[1],
          p.tint[0],   p.tint[1],   p.tint[2],  p.sown,     p.bare,      p.trail,     p.canopy};
}

std::uint8_t painted_kind(std::span<const std::uint8_t> kinds, std::size_t r, std::size_t c) {
  const std::uint8_t own = kind_at(kinds, r * kSide + c);
  if (own != 10) return own;
  // Looks one step out only, so a vertex whose neighbours are all kind 10 stays 10. Steps off the
  // grid are skipped.
  for (const auto& [dr, dc] : kShoreLook) {
    const long rr = static_cast<long>(r) + dr, cc = static_cast<long>(c) + dc;
    if (rr < 0 || cc < 0 || rr >= static_cast<long>(kSide) || cc >= static_cast<long>(kSide)) continue;
    const std::uint8_t k = kind_at(kinds, static_cast<std::size_t>(rr) * kSide + static_cast<std::size_t>(cc));
    if (k != 10) return k;
  }
  return 10;
}

void paint_ground(const ground::GroundInputs& in, std::vector<GroundPaint>& out) {
  const chunk_data::ChunkData& chunk = in.chunk;
  const cover::GroundLayers& layers = in.layers;
  const std::span<const std::uint8_t> kinds = chunk.ground_a;
  const double half_world = in.regions != nullptr ? in.regions->size / 2.0 : 0.0;
  // The paint lattice is computed lazily with the height of the vertex that first asks for a cell.
  double sample_height = 0.0;
  PaintGrid grid([&](std::uint32_t a, std::uint32_t b) { return paint_point(layers, sample_height, a, b); });
  // The grid's lambda reads sample_height by reference, so it has to be set before sample_paint
  // runs. Since the first asker's height decides a cell, changing the scan order or which kinds
  // sample can change the paint of other vertices.
  const auto sample = [&](std::size_t c, std::size_t r, double h) {
    sample_height = h;
    return sample_paint(grid, static_cast<std::uint32_t>(c), static_cast<std::uint32_t>(r));
  };

  // Every record starts from zeros again, so nothing painted into this buffer earlier survives.
  out.assign(ground::kVertices, GroundPaint{});
  for (std::size_t r = 0; r < kSide; ++r) {
    for (std::size_t c = 0; c < kSide; ++c) {
      const std::size_t k = r * kSide + c;
      GroundPaint& p = out[k];
      const double x = in.x0 + static_cast<double>(c);
      const double z = in.z0 + static_cast<double>(r);
      const double h = chunk.heights[k];
      const double slope = layers.slope[k];
      const std::string_view region = cover::ground_kind_name(layers.ground_kind[k]);
      const cover::CropCell& plant = layers.crops[k];
      const bool planted = plant.planted == 1;

      const double b = ground::ripple(x, z);
      const cover::RegionTint paint = cover::region_tint_at(in.regions, region, x, z);
      const Triple& a = paint.tint;
      const std::uint8_t kind = painted_kind(kinds, r, c);
      // Water level with the ground counts as dry, and so does a vertex with NaN or no water
      // value.
      const bool underwater = k < chunk.water.size() && is_number(chunk.water[k]) && chunk.water[k] > chunk.heights[k];
      const ground::Tint edge = ground::compass_tint(half_world, x, z);
      // The argument goes from 0 at slope 0.4 to 1 at slope 0.7; a slope of 0.55 gives 0.5.
      const double m = smooth((slope - 0.4) / 0.3);
      Triple tint = kind_tint(kind, underwater, layers.shore[k] != 0, b, m, a, paint.colour, edge, x, z);

      if (in.falls_near) {
        const double f = segment_influence_at(in.falls, x, h, z);
        if (f > 0.0) {
          // An influence of 0.5 leaves 0.775 of the tint, and 1 or more leaves 0.55.
          for (double& v : tint) v *= 1.0 - 0.45 * std::min(f, 1.0);
        }
      }

      double bare = (kind == 0 || kind == 1 || kind == 7) ? 0.0 : 1.0;
      if ((kind == 4 || kind == 9 || kind == 11) && paint.rock_share > 0.0) {
        const double reach = 1.0 - smooth((slope - 0.18) / 0.22);
        if (reach > 0.0) {
          const double n = 0.6 * ground::ground_noise(x / 9.0, z / 9.0, 0xf6933d55u) +
                           0.4 * ground::ground_noise(x / 3.1, z / 3.1, 0x330230b7u);
          // A larger rock_share lowers the noise threshold: at 0.3, e is 0.7 and the argument
          // climbs from 0 to 1 as n goes from 0.6 to 0.8. The share then moves the vertex from its
          // kind's tint towards the region's, and bare drops by the same share.
          const double e = 1.0 - paint.rock_share;
          const double share = reach * smooth((n - (e - 0.1)) / 0.2);
          if (share > 0.0) {
            bare = 1.0 - share;
            for (std::size_t i = 0; i < 3; ++i) tint[i] += (a[i] * b - tint[i]) * share;
          }
        }
      }

      const bool fields = region == "fields";
      switch (kind) {
        case 0:
          p.floor[2] = f32(paint.moor_share);
          if (fields && !underwater) p.sown = 1.0f;
          break;
        case 1: p.floor[2] = f32(paint.moor_share); break;
        case 5:
        case 6: {
          const PaintCell s = sample(c, r, h);
          p.litter[kind == 5 ? 0 : 1] = f32(s.litter);
          p.floor = {f32(s.moss), f32(s.berries), f32(s.heath), f32(1.5 + 0.5 * s.mound)};
          p.mats = {f32(s.juniper), f32(s.campion), f32(s.heath_cover), f32(s.sphagnum)};
          bare = 0.0;
          // Replaces the tint worked out above, the darkening by falls included, with the plain
          // ripple.
          tint = {b, b, b};
          break;
        }
        case 11: {
          const PaintCell s = sample(c, r, h);
          if (s.moss + s.berries + s.heath + s.litter >= 0.25) {
            p.floor[0] = f32(std::min(0.6 * (s.moss + s.berries) + 0.25, 0.62));
            p.floor[3] = 1.5f;
          }
          break;
        }
        case 13:
        case 14:
        case 17:
          if (planted) p.cobble = {0.0f, f32(plant.rows[0]), f32(plant.rows[1]), kind == 13 ? 2.0f : 3.0f};
          break;
        case 16: {
          const auto cell = in.paving != nullptr ? in.paving->at(ov_base::saturating_cast<std::int32_t>(x),
                                                                 ov_base::saturating_cast<std::int32_t>(z))
                                                 : std::nullopt;
          if (cell) {
            // A wear of 51 gives 51 / 255 = 0.2 and so a factor of 1.2, which multiplies the stone
            // value as well.
            const double worn = 1.0 + cell->wear / 255.0;
            p.cobble = {f32(worn), f32(cell->moss / 255.0), f32(cell->stone * worn), 0.0f};
          } else {
            p.cobble = {1.35f, 0.15f, 0.0f, 0.0f};
          }
          break;
        }
        default: break;
      }

      const bool sampled_kind = kind == 0 || kind == 1 || kind == 2 || kind == 9 || kind == 10;
      // Leaves floor[2] alone, as the switch may have put the moor share there. Kind 0 in fields
      // is not sampled and carries sown ground instead.
      if (sampled_kind && !underwater && !(kind == 0 && fields)) {
        const PaintCell s = sample(c, r, h);
        p.floor[0] = f32(std::min(2.0 * s.moss, 1.0));
        p.floor[1] = f32(s.mound);
        p.mats = {f32(s.juniper), f32(s.campion), f32(s.heath_cover), f32(s.sphagnum)};
      }

      if (!underwater) {
        if (kind == 12) {
          p.cobble[3] = 5.0f;
        } else {
          // Snow has to follow the rules above, because it scales the cover they wrote. At e =
          // 0.25, litter, floor shares and mats keep three quarters and a red tint of 1.0 becomes
          // 2.0; the mode in floor[3] is not scaled. Kind 8 is full snow, so its earlier tint is
          // replaced entirely.
          const double e = kind == 8 ? 1.0 : static_cast<double>(layers.snow[k]);
          if (e > 0.0) {
            const float g = f32(1.0 - e);
            for (float& v : p.litter) v *= g;
            for (std::size_t i = 0; i < 3; ++i) p.floor[i] *= g;
            for (float& v : p.mats) v *= g;
            bare = ov_base::max_num(bare, e);
            tint = {tint[0] + (5.0 - tint[0]) * e, tint[1] + (5.2 - tint[1]) * e, tint[2] + (5.7 - tint[2]) * e};
          }
          if (kind == 8 && region == "ice") {
            p.cobble[3] = 4.0f;
            tint = {4.4, 5.2, 6.2};
          }
        }
      }

      p.tint = {f32(tint[0]), f32(tint[1]), f32(tint[2])};
      p.bare = f32(bare);
      p.trail = f32(ground::trail_share(kinds, r, c));
      // Sown ground fades out towards a trail over a band that noise makes uneven. With n = 0.5
      // the band runs from 1.4 to 3.4 steps, so d = 2.4 gives an argument of 0.5. For n up to 1 it
      // ends by 4.6, below the 5 that means no trail is near.
      if (p.sown > 0.0f) {
        const double d = trail_distance(kinds, r, c);
        const double n = 0.7 * ground::ground_noise(x / 3.5, z / 3.5, 0x39be83bbu) +
                         0.3 * ground::ground_noise(x / 1.3, z / 1.3, 0x762d771du);
        const double lo = 1.4 * n + 0.7;
        const double hi = 2.4 * n + 2.2;
        p.sown = f32(p.sown * smooth((d - lo) / (hi - lo)));
      }
      p.canopy = layers.shade[k];
    }
  }
}

}  // namespace ov_world::ground_paint
