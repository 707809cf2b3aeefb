/*
 * Computes the sky's life map and the mip chain of its cloud noise on the processor. Each cell's
 * state is a pure function of its indices, the seed and the clock, so nothing is kept between
 * frames and a map can be rebuilt at any moment. Hashes give the cell its timing and the strength
 * of its current cycle, and smooth ramps turn these into two bytes.
 */
#include "ov_render/passes/sky/sky_life.hpp"

#include "ov_base/numeric.hpp"
#include "ov_base/random.hpp"

#include <algorithm>
#include <cmath>

namespace ov_render::sky {
namespace {

constexpr double kLifeCellSize = 2300.0;

double life_unit(std::uint32_t v) { return ov_base::fmix32_unit(v); }

// The clamp holds the ramp at 0 before its start and at 1 after its end, so ramps can be
// multiplied without testing which part of the cycle applies.
double life_smooth(double x) {
  const double s = std::clamp(x, 0.0, 1.0);
  return s * s * (3.0 - 2.0 * s);
}

std::uint8_t life_byte(double v) {
  return static_cast<std::uint8_t>(std::clamp(std::floor(v + 0.5), 0.0, 255.0));
}

// The non-negative remainder of a cell index by the map's size.
std::uint32_t life_wrap(std::int64_t v) {
  // The remainder takes the sign of `v`: -1 gives -1, which becomes 63.
  const std::int64_t m = v % kLifeMapSize;
  return static_cast<std::uint32_t>(m < 0 ? m + kLifeMapSize : m);
}

}  // namespace

std::uint32_t life_map_seed(float y, float z) {
  // The shift binds before the or. A `y` above 65535 reaches into the upper half, and bits of `z`
  // above its low 16 are shifted out.
  return ov_base::saturating_cast<std::uint32_t>(z) << 16 | ov_base::saturating_cast<std::uint32_t>(y);
}

namespace {

// The three stream seeds of a map seed, the same for every cell.
struct LifeSeeds {
  std::uint32_t s1, s2, s3;
};

LifeSeeds life_seeds(std::uint32_t seed) {
  return {(seed ^ 0x51F1u) * 0x9E3779B1u, (seed ^ 0x51F2u) * 0x9E3779B1u, (seed ^ 0x51F3u) * 0x9E3779B1u};
}

// A cell's cycle at a finite clock.
LifeCycle cycle_of(std::uint32_t ux, std::uint32_t uz, const LifeSeeds& seeds, double clock) {
  const std::uint32_t base = (ux * 0x27D4EB2Du) ^ (uz * 0x165667B1u);
  LifeCycle out;
  out.period = 300.0 + 360.0 * life_unit(base ^ seeds.s1);
  out.offset = life_unit(base ^ seeds.s2);
  // With a period of 400, an offset of 0.25 and a clock of 500, the phase is 1.5: cycle 1, half
  // passed. Rounding down also serves negative clocks, where a phase of -0.25 is cycle -1 with f =
  // 0.75.
  const double phase = out.offset + clock / out.period;
  out.cycle = std::floor(phase);
  out.f = phase - out.cycle;
  // The cycle wraps as the shader's integer does.
  const auto k = static_cast<std::uint32_t>(ov_base::saturating_cast<std::int64_t>(out.cycle));
  // Only the amplitude draws on the cycle number; period and offset must stay fixed for a cell, or
  // its phase would jump.
  const double r = life_unit(((uz - 104729u * k) * 0x165667B1u) ^ ((ux * 0x27D4EB2Du + 592893187u * k) ^ seeds.s3));
  // The remaining three quarters of the range are stretched over 0.45 to 1: r = 0.625 gives 0.725.
  out.amplitude = r < 0.25 ? 0.0 : 0.45 + (r - 0.25) * 0.55 / 0.75;
  return out;
}

std::array<std::uint8_t, 2> texel_of(const LifeCycle& c) {
  const double a = c.amplitude;
  const double f = c.f;
  // Life rises until 0.38, holds until 0.62 and is back at 0 when the cycle ends, which hides the
  // change of amplitude there. Growth still stands at a quarter at that point.
  const double life = 255.0 * a * life_smooth(f / 0.38) * (1.0 - life_smooth((f - 0.62) / 0.38));
  const double growth = 255.0 * a * life_smooth((f - 0.08) / 0.42) * (1.0 - 0.75 * life_smooth((f - 0.6) / 0.35));
  return {life_byte(life), life_byte(growth)};
}

double finite_clock(double clock) { return std::isfinite(clock) ? clock : 0.0; }

}  // namespace

LifeCycle life_cycle(std::int32_t x, std::int32_t z, std::uint32_t seed, double clock) {
  return cycle_of(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(z), life_seeds(seed), finite_clock(clock));
}

std::array<std::uint8_t, 2> life_texel(std::int32_t x, std::int32_t z, std::uint32_t seed, double clock) {
  return texel_of(life_cycle(x, z, seed, clock));
}

std::int32_t life_centre(double q) { return ov_base::saturating_cast<std::int32_t>(std::floor(q / kLifeCellSize)); }

void life_map(const Vec4& drift, const Vec4& life, double eye_x, double eye_z, LifeMap& map) {
  const std::int32_t x0 = life_centre(eye_x + static_cast<double>(drift[0]) - static_cast<double>(drift[2]));
  const std::int32_t z0 = life_centre(eye_z + static_cast<double>(drift[1]) - static_cast<double>(drift[3]));
  const LifeSeeds seeds = life_seeds(life_map_seed(life[1], life[2]));
  const double clock = finite_clock(life[0]);
  // The 64-bit counter keeps the bounds from overflowing when the centre is at the end of the
  // 32-bit range. Sixty-four consecutive cells have distinct remainders, so every row is written
  // exactly once.
  for (std::int64_t z = std::int64_t{z0} - 32; z < std::int64_t{z0} + 32; ++z) {
    // Cells past the 32-bit range wrap as the shader's integers do.
    const auto uz = static_cast<std::uint32_t>(z);
    std::uint8_t* row = map.data() + 4 * std::size_t{life_wrap(z)} * kLifeMapSize;
    for (std::int64_t x = std::int64_t{x0} - 32; x < std::int64_t{x0} + 32; ++x) {
      const auto texel = texel_of(cycle_of(static_cast<std::uint32_t>(x), uz, seeds, clock));
      std::uint8_t* at = row + 4 * std::size_t{life_wrap(x)};
      at[0] = texel[0];
      at[1] = texel[1];
      at[2] = 0;
      at[3] = 0;
    }
  }
}

// The input must hold 128 x 128 texels of four bytes, because the first step reads it with that
// width.
std::vector<std::vector<std::uint8_t>> noise_levels(const std::vector<std::uint8_t>& noise) {
  std::vector<std::vector<std::uint8_t>> levels;
  levels.reserve(kNoiseLevels);
  levels.push_back(noise);
  for (std::uint32_t size = 64; size >= 1; size /= 2) {
    const auto& above = levels.back();
    const std::uint32_t wide = size * 2;
    std::vector<std::uint8_t> level(std::size_t{size} * size * 4);
    for (std::uint32_t r = 0; r < size; ++r) {
      for (std::uint32_t c = 0; c < size; ++c) {
        for (std::uint32_t ch = 0; ch < 4; ++ch) {
          const auto at = [&](std::uint32_t rr, std::uint32_t cc) -> unsigned { return above[4 * (rr * wide + cc) + ch]; };
          // The sum is at most 1020, so with the rounding term the quotient is at most 255 and
          // fits a byte.
          const unsigned sum = at(2 * r, 2 * c) + at(2 * r, 2 * c + 1) + at(2 * r + 1, 2 * c) + at(2 * r + 1, 2 * c + 1);
          level[4 * (r * size + c) + ch] = static_cast<std::uint8_t>((sum + 2) / 4);
        }
      }
    }
    levels.push_back(std::move(level));
  }
  return levels;
}

bool cloud_mask_needed(const Vec4& cloud_form, float cloud_shadow_strength) {
  return cloud_form[0] <= 1.5f && cloud_shadow_strength > 0.0f;
}

bool life_map_needed(bool mask_needed, const Vec4& cloud_slab) { return mask_needed || cloud_slab[3] > 0.0f; }

}  // namespace ov_render::sky
