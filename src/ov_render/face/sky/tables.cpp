/*
 * Builds a tiling four-channel noise texture and sorted lists of cloud values from it, then
 * evaluates cloud cover at a world position from that texture and a hashed grid of slowly changing
 * cells. Building goes in one direction: raw noise per texel, rank equalisation into bytes, then
 * coverage values sampled from the finished bytes. At run time `update` reads the shared table
 * through `sample_noise`, blends the life of four neighbouring cells into the result and shapes it
 * with a smooth step. Apart from the table, which is built once and then only read, everything is
 * computed from the arguments, so equal inputs give equal cover.
 */
#include "ov_render/face/sky/tables.hpp"

#include "ov_base/numeric.hpp"
#include "ov_base/random.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace ov_render::sky {

namespace {

constexpr std::uint32_t kTexels = kNoiseSize * kNoiseSize;

double unit(std::uint32_t v) { return ov_base::fmix32_unit(v); }

double fade(double t) { return t * t * t * (t * (t * 6.0 - 15.0) + 10.0); }

// The remainder of a negative number is negative or zero in C++, so n is added back: −1 with n =
// 128 gives 127. n must not be zero.
std::uint32_t wrap(std::int64_t v, std::uint32_t n) {
  const std::int64_t m = v % static_cast<std::int64_t>(n);
  return static_cast<std::uint32_t>(m < 0 ? m + n : m);
}

std::uint32_t lattice(std::uint32_t r, std::uint32_t c) { return r * 0x165667B1u ^ c * 0x27D4EB2Du; }

// Tileable value noise with `period` cells across the texture.
double value_noise(double u, double v, std::uint32_t period, std::uint32_t seed) {
  const double y = v * period;
  const double x = u * period;
  const auto r = static_cast<std::int64_t>(std::floor(y));
  const auto c = static_cast<std::int64_t>(std::floor(x));
  // The fade curve is flat at 0 and 1, so neighbouring cells join without a crease.
  const double fy = fade(y - static_cast<double>(r));
  const double fx = fade(x - static_cast<double>(c));
  // Wrapping before hashing is what makes the noise tile: with period 4, the right corner of cell
  // 3 is column 4, which hashes as column 0.
  const auto at = [&](std::int64_t rr, std::int64_t cc) { return unit(lattice(wrap(rr, period), wrap(cc, period)) ^ seed); };
  const double top = at(r, c) + (at(r, c + 1) - at(r, c)) * fx;
  const double bottom = at(r + 1, c) + (at(r + 1, c + 1) - at(r + 1, c)) * fx;
  return top + (bottom - top) * fy;
}

// Tileable cellular noise with `cells` cells across the texture: 1 − the distance to the nearest feature.
double cellular(double u, double v, std::uint32_t cells, std::uint32_t seed) {
  const std::uint32_t x = seed * 0x9E3779B1u;
  const double py = v * cells;
  const double px = u * cells;
  const auto r = static_cast<std::int64_t>(std::floor(py));
  const auto c = static_cast<std::int64_t>(std::floor(px));
  double nearest = 9.0;
  // Three by three cells are enough: a feature two cells away is at least 1.15 away, and any
  // distance above 1 ends as 0.
  for (std::int64_t dr = -1; dr <= 1; ++dr) {
    for (std::int64_t dc = -1; dc <= 1; ++dc) {
      const std::uint32_t l = lattice(wrap(r + dr, cells), wrap(c + dc, cells));
      // The hash takes the wrapped cell but the position keeps the unwrapped one, so distances
      // stay right across the texture's edge. Features lie 0.15 to 0.85 into their cell.
      const double fx = static_cast<double>(c + dc) + 0.15 + 0.7 * unit(l ^ x);
      const double fy = static_cast<double>(r + dr) + 0.15 + 0.7 * unit(l ^ (x + 0x6BE302D5u));
      nearest = std::min(nearest, (fx - px) * (fx - px) + (fy - py) * (fy - py));
    }
  }
  return std::max(0.0, 1.0 - std::sqrt(nearest));
}

// Replaces each value by its rank / 16383 (ties by index), then by that share of 255, rounded.
void equalise(const std::vector<double>& values, std::size_t channel, std::vector<std::uint8_t>& noise) {
  std::vector<std::uint32_t> order(values.size());
  std::iota(order.begin(), order.end(), 0u);
  // Breaking ties by index leaves no two elements equivalent, so the unstable sort has just one
  // possible result.
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    return values[a] < values[b] || (values[a] == values[b] && a < b);
  });
  for (std::uint32_t rank = 0; rank < order.size(); ++rank) {
    // `values` must hold kTexels entries for the last rank to reach 255. Ranks 0 to 32 round to
    // byte 0, ranks 33 to 96 to byte 1.
    const double share = static_cast<double>(rank) / static_cast<double>(kTexels - 1);
    const double byte = std::clamp(std::floor(share * 255.0 + 0.5), 0.0, 255.0);
    noise[4 * order[rank] + channel] = static_cast<std::uint8_t>(byte);
  }
}

double smoothstep(double e0, double e1, double x) {
  const double s = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
  return s * s * (3.0 - 2.0 * s);
}

}  // namespace

std::array<float, 4> sample_table(const std::vector<std::uint8_t>& noise, double u, double v) {
  // The half-texel shift puts texel centres on whole numbers: u = 5.5 / 128 gives x = 5 and
  // fraction 0, while u = 0 gives −0.5, an even blend of columns 127 and 0.
  const double x = u * kNoiseSize - 0.5;
  const double y = v * kNoiseSize - 0.5;
  const double i = std::floor(x);
  const double j = std::floor(y);
  const double fu = x - i;
  const double fv = y - j;
  const auto column = [](double k) { return wrap(ov_base::saturating_cast<std::int64_t>(k), kNoiseSize); };
  const std::uint32_t c0 = column(i), c1 = column(i + 1), r0 = column(j), r1 = column(j + 1);
  std::array<float, 4> out{};
  for (std::size_t ch = 0; ch < 4; ++ch) {
    const auto texel = [&](std::uint32_t r, std::uint32_t c) { return noise[4 * (r * kNoiseSize + c) + ch] / 255.0; };
    const double top = texel(r0, c0) + (texel(r0, c1) - texel(r0, c0)) * fu;
    const double bottom = texel(r1, c0) + (texel(r1, c1) - texel(r1, c0)) * fu;
    out[ch] = static_cast<float>(top + (bottom - top) * fv);
  }
  return out;
}

SkyTables build_tables() {
  std::array<std::vector<double>, 4> raw;
  for (auto& channel : raw) channel.resize(kTexels);
  for (std::uint32_t i = 0; i < kNoiseSize; ++i) {
    for (std::uint32_t j = 0; j < kNoiseSize; ++j) {
      // Noise is evaluated at texel centres, matching the half-texel shift in `sample_table`.
      const double v = (i + 0.5) / kNoiseSize;
      const double u = (j + 0.5) / kNoiseSize;
      const std::uint32_t t = i * kNoiseSize + j;
      raw[0][t] = (value_noise(u, v, 4, 0x538453D7u) + 0.5 * value_noise(u, v, 8, 0xD5336898u) +
                   0.25 * value_noise(u, v, 16, 0x56E27D59u) + 0.125 * value_noise(u, v, 32, 0xD891921Au) +
                   0.0625 * value_noise(u, v, 64, 0x5A40A6DBu)) /
                  1.9375;
      raw[1][t] = 0.8 * (cellular(u, v, 5, 307) + 0.5 * cellular(u, v, 10, 324) + 0.25 * cellular(u, v, 20, 341)) / 1.75 +
                  0.2 * value_noise(u, v, 16, 0xA35CB3D5u);
      raw[2][t] = (value_noise(u, v, 8, 0x25898AAFu) + 0.5 * value_noise(u, v, 16, 0xA7389F70u) +
                   0.25 * value_noise(u, v, 32, 0x28E7B431u) + 0.125 * value_noise(u, v, 64, 0xAA96C8F2u)) /
                  1.875;
      raw[3][t] = (cellular(u, v, 12, 907) + 0.5 * cellular(u, v, 24, 924) + 0.25 * cellular(u, v, 48, 941)) / 1.75;
    }
  }
  SkyTables tables;
  tables.noise.resize(4 * kTexels);
  for (std::size_t ch = 0; ch < 4; ++ch) equalise(raw[ch], ch, tables.noise);

  // The fixed start value makes every build draw the same points; the product wraps modulo 2^32,
  // so each draw lies in [0, 1).
  std::uint32_t lcg = 12345;
  const auto next = [&] {
    lcg = 1664525u * lcg + 1013904223u;
    return lcg / 4294967296.0;
  };
  std::array<std::array<float, 4>, 3> s{};
  for (auto& list : tables.coverage) list.reserve(kCoverageSamples);
  for (std::size_t n = 0; n < kCoverageSamples; ++n) {
    for (auto& point : s) {
      const double u = next();
      const double v = next();
      point = sample_table(tables.noise, u, v);
    }
    for (std::size_t k = 0; k < 5; ++k) {
      const float f = static_cast<float>(k) / 4.0f;
      // The 0.22 and 0.78 weights and the red-to-green blend by f mirror `base` in `update`, so
      // change them together. For k = 2, f is 0.5 and the alpha term is scaled by 0.17.
      tables.coverage[k].push_back(0.22f * s[0][0] + 0.78f * (s[1][0] + (s[1][1] - s[1][0]) * f) +
                                   (s[2][3] - 0.5f) * (0.1f + 0.14f * f));
    }
  }
  for (auto& list : tables.coverage) std::sort(list.begin(), list.end(), ov_base::TotalLess{});
  return tables;
}

const SkyTables& tables() {
  // Concurrent first callers wait for the one build. `build_tables` must not call `tables` or
  // `sample_noise`, which would re-enter this initialisation; it passes its own noise to
  // `sample_table` instead.
  static const SkyTables built = build_tables();
  return built;
}

std::array<float, 4> sample_noise(double x, double z, double scale) {
  const auto fract = [](double a) {
    const double f = a - std::floor(a);
    // A tiny negative such as −1e-20 rounds to exactly 1 here and becomes 0; NaN, also the outcome
    // for an infinite input, fails the comparison and becomes 0 too.
    return f < 1.0 ? f : 0.0;
  };
  return sample_table(tables().noise, fract(x / scale), fract(z / scale));
}

std::int32_t life_cell(double q) { return ov_base::saturating_cast<std::int32_t>(std::floor(q / kLifeCell - 0.5)); }

std::uint32_t life_seed(const SkyParameters& parameters) {
  // The shift binds tighter than the OR: a = 3, b = 2 gives 131075. An a above 65535 would overlap
  // the bits of b.
  return ov_base::saturating_cast<std::uint32_t>(parameters.life_seed[0]) |
         ov_base::saturating_cast<std::uint32_t>(parameters.life_seed[1]) << 16;
}

namespace {

std::uint32_t cell_hash(std::uint32_t cx, std::uint32_t cz, std::uint32_t k) {
  return ov_base::fmix32((cx * 0x27D4EB2Du ^ cz * 0x165667B1u) ^ k);
}

// Different salts give a cell separate hashes for its period, phase offset and cycle strength.
std::uint32_t life_key(std::uint32_t seed, std::uint32_t salt) { return (seed ^ salt) * 0x9E3779B1u; }

}  // namespace

double life_period(std::uint32_t cx, std::uint32_t cz, std::uint32_t seed) {
  return 300.0 + 360.0 * (cell_hash(cx, cz, life_key(seed, 0x51F1)) / 4294967296.0);
}

double cell_life(std::uint32_t cx, std::uint32_t cz, std::uint32_t seed, double clock) {
  const double period = life_period(cx, cz, seed);
  // The hashed offset keeps cells out of step. With period 400, clock 1000 and offset 0.3, the
  // phase is 2.8: cycle 2, 0.8 of the way through.
  const double phase = clock / period + cell_hash(cx, cz, life_key(seed, 0x51F2)) / 4294967296.0;
  const std::int32_t n = ov_base::saturating_cast<std::int32_t>(std::floor(phase));
  const double f = phase - static_cast<double>(n);
  const auto cycle = static_cast<std::uint32_t>(n);
  // Shifting the hashed cell by the cycle number draws a new strength for each cycle; unsigned
  // arithmetic wraps, so negative cycles work as well.
  const double v =
      cell_hash(cx + 7919u * cycle, cz - 104729u * cycle, life_key(seed, 0x51F3)) / 4294967296.0;
  const double strength = v < 0.25 ? 0.0 : 0.45 + 0.55 * (v - 0.25) / 0.75;
  // Life is 0 at both ends of a cycle, which hides the change of strength between cycles; it holds
  // its peak from 0.38 to 0.62.
  return strength * smoothstep(0.0, 0.38, f) * (1.0 - smoothstep(0.62, 1.0, f));
}

float update(const SkyParameters& p, double x, double z) {
  if (p.threshold > 1.5f) return 0.0f;
  const double qx = x - p.drift[0];
  const double qz = z - p.drift[1];
  // Adding back a fifth of the drift moves the wide layer at 0.8 of the body's speed.
  const float wide = sample_noise(qx + 0.2 * p.drift[0], qz + 0.2 * p.drift[1], kScaleWide)[0];
  const auto body = sample_noise(qx, qz, kScaleBody);
  const float base = 0.22f * wide + 0.78f * (body[0] + (body[1] - body[0]) * p.weather);

  const double cu = qx / kLifeCell - 0.5;
  const double cv = qz / kLifeCell - 0.5;
  // As unsigned, cell −1 plus 1 wraps to 0, and a saturated index can be incremented without
  // signed overflow.
  const auto i = static_cast<std::uint32_t>(life_cell(qx));
  const auto j = static_cast<std::uint32_t>(life_cell(qz));
  const double fu = std::isfinite(cu) ? cu - std::floor(cu) : 0.0;
  const double fv = std::isfinite(cv) ? cv - std::floor(cv) : 0.0;
  const double su = fu * fu * (3.0 - 2.0 * fu);
  const double sv = fv * fv * (3.0 - 2.0 * fv);
  const std::uint32_t seed = life_seed(p);
  const double clock = p.life_clock;
  const double l00 = cell_life(i, j, seed, clock);
  const double l10 = cell_life(i + 1, j, seed, clock);
  const double l01 = cell_life(i, j + 1, seed, clock);
  const double l11 = cell_life(i + 1, j + 1, seed, clock);
  const double top = l00 + (l10 - l00) * su;
  const double bottom = l01 + (l11 - l01) * su;
  const auto life = static_cast<float>(top + (bottom - top) * sv);

  // Life above kLifeMean thickens the cloud and life below thins it, in proportion to the weather:
  // at weather 1, life 1 adds 0.396 and life 0 takes away 0.204.
  const float n = base + (life - kLifeMean) * kLifeShape * p.weather;
  // This is the distance between the two edges as rounded floats, which can differ from `softness`
  // in the last bits.
  const float width = (p.threshold + p.softness) - p.threshold;
  const float s = ov_base::clamp((n - p.threshold) / width, 0.0f, 1.0f);
  return s * s * (3.0f - 2.0f * s);
}

}  // namespace ov_render::sky
