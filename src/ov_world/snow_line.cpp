/*
 * Computes the snow height at a world point and decodes the file that supplies its height grid. A
 * decoded grid is moved into the line by set_grid; line_at then interpolates it, or takes the base
 * height when the side is below 2, and adds noise hashed from the seed and the position. Nothing
 * is cached between queries, so equal inputs give equal heights. The reader checks sizes before it
 * allocates, while line_at checks the grid's length again because the fields are public.
 */
#include "ov_world/snow_line.hpp"

#include "ov_base/bytes.hpp"
#include "ov_base/fatal.hpp"
#include "ov_base/numeric.hpp"
#include "ov_world/internal/grid_bytes.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace ov_world::snow {

namespace {

// 4 magic, 2 version, 2 cell, 4 + 4 origin and 4 side; the heights start right after.
constexpr std::size_t kHeaderBytes = 20;
constexpr double kNoiseCell = 70.0;  // metres between the noise's lattice points
constexpr double kNoiseSpan = 40.0;  // metres from the noise's lowest to its highest

// The second lattice hash's mix (one multiply; the first hash's has two).
constexpr std::uint32_t mix(std::uint32_t k) {
  k ^= k >> 13;
  k *= 0x4BF19F61u;
  k ^= k >> 16;
  return k;
}

// floor(v) as the noise lattice takes it: saturated to 64 bits (NaN gives 0), low 32 bits kept.
std::uint32_t lattice_index(double floored) {
  // Going through a signed integer makes negative cells wrap: -1 becomes 0xFFFFFFFF, whose
  // neighbour at + 1 is 0, so the lattice has no seam at the origin.
  return static_cast<std::uint32_t>(ov_base::saturating_cast<std::int64_t>(floored));
}

// The edge noise at (x, z), in [0, 1).
double edge_noise(double x, double z, std::uint32_t seed) {
  const double u = x / kNoiseCell;
  const double v = z / kNoiseCell;
  const double cu = std::floor(u);
  const double cv = std::floor(v);
  const std::uint32_t iu = lattice_index(cu);
  const std::uint32_t iv = lattice_index(cv);
  const double fu = u - cu;
  const double fv = v - cv;
  // Smoothstep weights have zero slope at 0 and 1, so the noise crosses cell borders without a
  // crease.
  const double su = fu * fu * (3.0 - 2.0 * fu);
  const double sv = fv * fv * (3.0 - 2.0 * fv);
  // The multiplier is odd, so different seeds always give different values of s.
  const std::uint32_t s = seed * 0x27D4EB2Du + 0xA809465Du;
  const auto corner = [s](std::uint32_t a, std::uint32_t b) {
    return static_cast<double>(mix(s ^ (a * 0x165667B1u) ^ (b * 0x27D4EB2Fu))) / 4294967296.0;
  };
  const double q00 = corner(iu, iv);
  const double q10 = corner(iu + 1, iv);
  const double q01 = corner(iu, iv + 1);
  const double q11 = corner(iu + 1, iv + 1);
  const double row0 = q00 + (q10 - q00) * su;
  const double row1 = q01 + (q11 - q01) * su;
  return (1.0 - sv) * row0 + sv * row1;
}

// A grid coordinate clamped onto [0, last]; NaN (a cell of 0 at the origin, or a NaN point) takes 0.
double onto_grid(double g, double last) { return std::min(ov_base::max_num(g, 0.0), last); }

}  // namespace

// Does not check the length of heights; line_at does so on use.
void SnowLine::set_grid(SnowGrid grid) {
  heights = std::move(grid.heights);
  origin_x = grid.origin_x;
  origin_z = grid.origin_z;
  cell = grid.cell;
  side = grid.side;
}

double SnowLine::line_at(double x, double z) const {
  double h = base;
  if (side >= 2) {
    // Dividing avoids the overflow that side * side could have: 8 heights at side 3 give 8 / 3 =
    // 2, which is below 3, and stop here. The side is at least 2, so the division is defined.
    if (heights.size() / side < side) ov_base::fatal("snow line of side {} with {} heights", side, heights.size());
    const double last = static_cast<double>(side - 1);
    const double fx = onto_grid((x - origin_x) / cell, last);
    const double fz = onto_grid((z - origin_z) / cell, last);
    // Capped at side - 2 so that ix + 1 is still a column. On the last point of a side of 2, fx is
    // 1, ix stays 0 and tx becomes 1, which selects the second column.
    const std::uint64_t ix = std::min(ov_base::saturating_cast<std::uint64_t>(std::floor(fx)), side - 2);
    const std::uint64_t iz = std::min(ov_base::saturating_cast<std::uint64_t>(std::floor(fz)), side - 2);
    const double tx = fx - static_cast<double>(ix);
    const double tz = fz - static_cast<double>(iz);
    const auto g = [this](std::uint64_t c, std::uint64_t r) {
      return static_cast<double>(heights[static_cast<std::size_t>(r * side + c)]);
    };
    const double h0 = g(ix, iz) + (g(ix + 1, iz) - g(ix, iz)) * tx;
    const double h1 = g(ix, iz + 1) + (g(ix + 1, iz + 1) - g(ix, iz + 1)) * tx;
    h = h0 + (h1 - h0) * tz;
  }
  // Noise in [0, 1) becomes an offset from -20 up to 20 m, with or without a grid.
  return h + (edge_noise(x, z, seed) - 0.5) * kNoiseSpan;
}

std::expected<SnowGrid, std::string> read_snow_line_file(std::span<const std::uint8_t> bytes) {
  // The length test comes first: it keeps memcmp and the fixed-offset loads below inside the span.
  if (bytes.size() < kHeaderBytes || std::memcmp(bytes.data(), "OVSN", 4) != 0) {
    return std::unexpected("not a snow line file (no OVSN)");
  }
  const std::uint16_t version = ov_base::load_u16le(bytes.data() + 4);
  if (version != 1) return std::unexpected(fmt::format("snow line file version {}; this reads 1", version));
  const std::uint64_t side = ov_base::load_u32le(bytes.data() + 16);
  const std::uint64_t body = bytes.size() - kHeaderBytes;
  // 2 × side² passes 64 bits for the largest sides; such a side matches no body.
  const std::optional<std::uint64_t> expected = internal::grid_bytes(side, 2);
  // An exact match bounds the resize below by the bytes really present. Side 0 with an empty body
  // passes and gives an empty grid.
  if (!expected || body != *expected) return std::unexpected(fmt::format("{} bytes for {} x {} points", body, side, side));

  SnowGrid grid;
  // A cell of 0 is accepted here; line_at clamps the infinite or NaN coordinates it leads to.
  grid.cell = ov_base::load_u16le(bytes.data() + 6);
  grid.origin_x = ov_base::load_le<float>(bytes.data() + 8);
  grid.origin_z = ov_base::load_le<float>(bytes.data() + 12);
  grid.side = side;
  grid.heights.resize(static_cast<std::size_t>(side * side));
  const std::uint8_t* at = bytes.data() + kHeaderBytes;
  for (float& h : grid.heights) {
    h = static_cast<float>(ov_base::load_le<std::int16_t>(at));
    at += 2;
  }
  return grid;
}

}  // namespace ov_world::snow
