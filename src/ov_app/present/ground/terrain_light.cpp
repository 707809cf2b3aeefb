/*
 * Turns the far terrain into shadow heights and a fill light for the near scene. Each frame
 * `update_land_light` picks up the loaded coarse map, collects finished jobs, starts a new sweep
 * when the map or light direction calls for one, and rebuilds the renderer's block. The sweep runs
 * on a job thread and returns through a locked results list, matched by job id; the rest of the
 * state lives in the `LandLight` resource. Accepted heights feed `land_fill` at once and wait
 * behind `upload_pending` until `sync_land_light` packs them as texels. `settle_land_light`
 * reports work that is still outstanding.
 */
#include "ov_app/present/ground/terrain_light.hpp"

#include "ov_app/frame/sync_scratch.hpp"
#include "ov_app/present/air/air.hpp"
#include "ov_base/log.hpp"
#include "ov_base/math.hpp"
#include "ov_platform/jobs.hpp"
#include "ov_platform/wire/reader.hpp"
#include "ov_platform/wire/writer.hpp"
#include "ov_world/settle.hpp"
#include "ov_world/world_setup.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <limits>
#include <utility>
#include <variant>

namespace ov_app::terrain_light {
namespace {

using ov_render::View;
using ov_render::sky::row;
using F3 = std::array<float, 3>;

float dot3(const F3& a, const F3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The negated test also catches a NaN length. A zero vector makes later dot products 0, so a
// missing direction gives no light instead of spreading NaN.
F3 unit_or_zero(const F3& v) {
  const float l = std::sqrt(dot3(v, v));
  if (!(l > 0.0f) || !std::isfinite(l)) return {0.0f, 0.0f, 0.0f};
  return {v[0] / l, v[1] / l, v[2] / l};
}

// Byte 10 is 0.0392, on the linear branch, and gives about 0.0030; byte 128 is 0.502, on the power
// branch, and gives about 0.216.
float srgb_to_linear(std::uint8_t byte) {
  const float x = static_cast<float>(byte) / 255.0f;
  return x <= 0.04045f ? x / 12.92f : static_cast<float>(ov_base::pow((x + 0.055) / 1.055, 2.4));
}

float fexp(float x) { return static_cast<float>(ov_base::exp(x)); }

}  // namespace

float LandGrid::height_at(double x, double z) const {
  if (nx == 0 || nz == 0 || heights.size() < std::size_t{nx} * nz) return 0.0f;
  const double u = std::clamp((x - origin_x) / cell, 0.0, static_cast<double>(nx - 1));
  const double w = std::clamp((z - origin_z) / cell, 0.0, static_cast<double>(nz - 1));
  // `std::clamp` passes NaN through, and converting NaN to an integer is undefined, so a NaN
  // coordinate reads the first column or row.
  const double fu = std::isnan(u) ? 0.0 : u;
  const double fw = std::isnan(w) ? 0.0 : w;
  // Stopping at the second-to-last point keeps a right-hand neighbour: with nx = 3 and fu = 2.0,
  // ix is 1 and tx is 1.0, which yields the last column exactly. A grid one point wide uses index
  // 0 for both ends.
  const auto ix = std::min(static_cast<std::uint32_t>(fu), nx > 1 ? nx - 2 : 0u);
  const auto iz = std::min(static_cast<std::uint32_t>(fw), nz > 1 ? nz - 2 : 0u);
  const std::uint32_t ix1 = std::min(ix + 1, nx - 1), iz1 = std::min(iz + 1, nz - 1);
  const auto tx = static_cast<float>(fu - ix), tz = static_cast<float>(fw - iz);
  const auto at = [&](std::uint32_t i, std::uint32_t k) { return heights[std::size_t{k} * nx + i]; };
  const float a = at(ix, iz) + (at(ix1, iz) - at(ix, iz)) * tx;
  const float b = at(ix, iz1) + (at(ix1, iz1) - at(ix, iz1)) * tx;
  return a + (b - a) * tz;
}

namespace {

// One line of the shadow sweep: each point from the bilinear mix of its two neighbours on the line upstream
// (`up_heights`, `up_shadow`), `Stride` points apart in the lists (0: `stride`).
template <std::size_t Stride>
void sweep_line(const float* __restrict up_heights, const float* __restrict up_shadow, float* __restrict line,
                std::size_t stride, std::size_t small, float s, float w) {
  // A stride known at compile time becomes a constant step for the row sweep; the column sweep
  // passes 0 and supplies its stride at run time.
  const std::size_t step = Stride == 0 ? stride : Stride;
  const std::size_t last = small >= 2 ? small - 2 : 0;
  const auto top = static_cast<float>(small - 1);
  for (std::size_t j = 0; j < small; ++j) {
    const float b = static_cast<float>(j) + s;
    // The ray came in past the side of the grid, so the point keeps the `kUnshaded` it was filled
    // with.
    if (!(b >= 0.0f) || b > top) continue;
    // At b == top the cap gives lo = small - 2 and f = 1, so the last point is still mixed from a
    // valid pair.
    const std::size_t lo = std::min(static_cast<std::size_t>(b), last);  // b is not negative: truncation floors
    const std::size_t hi = std::min(lo + 1, small - 1);
    const float f = b - static_cast<float>(lo);
    const float h0 = up_heights[lo * step], h1 = up_heights[hi * step];
    const float t0 = up_shadow[lo * step], t1 = up_shadow[hi * step];
    const float h = h0 + (h1 - h0) * f;
    const float t = t0 + (t1 - t0) * f;
    // The ray leaves from the upstream terrain or its shadow, whichever is higher, then falls by
    // w. With w = 5, height 100 and no shadow give 95; on the next line, height 80 under shadow 95
    // gives 90. A NaN shadow is dropped in favour of the terrain height, so a hole in the heights
    // does not run down the whole sweep.
    line[j * step] = (std::isnan(t) ? h : std::max(h, t)) - w;
  }
}

}  // namespace

std::vector<float> shadow_heights(const LandGrid& grid, const std::array<float, 3>& d) {
  const std::size_t nx = grid.nx, nz = grid.nz;
  // This fill is also the result for the first line and for the early returns below.
  std::vector<float> out(nx * nz, kUnshaded);
  if (grid.heights.size() < nx * nz) return out;
  // Sweeping along the larger horizontal component keeps the sideways shift s within one cell per
  // line.
  const bool along_x = std::fabs(d[0]) >= std::fabs(d[2]);
  const std::size_t big = along_x ? nx : nz;   // points along the dominant axis
  const std::size_t small = along_x ? nz : nx;  // along the minor one
  const float a = along_x ? d[0] : d[2];
  const float m = along_x ? d[2] : d[0];
  // Both values below divide by |a|, which vanishes for a light overhead; a light at or below the
  // horizon has no falling ray to follow.
  if (!(std::fabs(a) >= 1e-6f) || !(d[1] > 0.0f)) return out;
  // s is the sideways shift in cells and w the ray's fall in height, both per line. For d = (-0.8,
  // 0.36, 0.48) and cell 20, the sweep runs along x with s = 0.6 and w = 9.
  const float s = m / std::fabs(a);
  const float w = grid.cell * d[1] / std::fabs(a);
  const float* heights = grid.heights.data();
  float* shadow = out.data();
  // The first line on the light side has nothing upstream. A line is a column of the grid when sweeping along
  // x (its points nx apart), a row when sweeping along z.
  for (std::size_t i = 1; i < big; ++i) {
    const std::size_t line = a > 0.0f ? big - 1 - i : i;
    const std::size_t up = a > 0.0f ? line + 1 : line - 1;
    if (along_x) {
      sweep_line<0>(heights + up, shadow + up, shadow + line, nx, small, s, w);
    } else {
      sweep_line<1>(heights + up * nx, shadow + up * nx, shadow + line * nx, 1, small, s, w);
    }
  }
  return out;
}

float usable_strength(std::uint32_t nx, std::uint32_t nz, float strength) {
  // A side of exactly `kMostSide` still passes. `update_land_light` recognises an oversized map by
  // a positive strength coming back as 0.
  if (nx == 0 || nz == 0 || nx > kMostSide || nz > kMostSide) return 0.0f;
  return strength;
}

std::vector<std::array<float, 2>> texel_pairs(std::span<const float> heights, std::span<const float> shadow,
                                              std::uint32_t nx, std::uint32_t nz) {
  const std::size_t a = std::min(nx, kMostSide), b = std::min(nz, kMostSide);
  const std::size_t n = std::min(heights.size(), shadow.size());
  if (nx == 0 || nz == 0 || n < a * b) return {};
  std::vector<std::array<float, 2>> out;
  out.reserve(a * b);
  // Row by row of the texture: a texels of grid row r (nx points apart in the lists).
  for (std::size_t r = 0; r < b; ++r) {
    for (std::size_t c = 0; c < a; ++c) {
      const std::size_t i = r * nx + c;
      const float s = shadow[i];
      const float h = heights[i];
      // Shadow 95 over terrain 80 gives (95, 95); over terrain 110 it gives (95, 110).
      out.push_back({s, std::isnan(h) ? s : std::max(s, h)});
    }
  }
  return out;
}

std::array<float, 3> sunward_haze(const ov_render::sky::Air& air, const std::array<float, 3>& dir) {
  const auto& sun = air.sky[row(offsetof(View, sky_sun))];
  const auto& sunward = air.sky[row(offsetof(View, sunward))];
  const auto& twilight = air.sky[row(offsetof(View, sky_twilight))];
  const auto& shape = air.sky[row(offsetof(View, sky_shape))];
  F3 out{};
  if (sun[3] > 0.0f) {
    // Directions facing away from the sun clamp to 0, since a negative base with a fractional
    // exponent would give NaN.
    const float c = std::max(dot3(dir, {sun[0], sun[1], sun[2]}), 0.0f);
    const auto k = static_cast<float>(sun[3] * ov_base::pow(c, sunward[3]));
    out = {sunward[0] * k, sunward[1] * k, sunward[2] * k};
  }
  if (twilight[0] * twilight[0] + twilight[1] * twilight[1] + twilight[2] * twilight[2] > 0.0f) {
    const float hgt = std::max(dir[1], 0.0f);
    // The small nudge gives a straight-up direction a horizontal part that can be normalised.
    const F3 flat = unit_or_zero({dir[0] + 1e-5f, 0.0f, dir[2]});
    const float m = std::max(flat[0] * shape[0] + flat[2] * shape[1], 0.0f);
    // Two lobes around the twilight direction, the tighter one fading faster with height. At the
    // horizon, m = 1 gives 1.25 and m = 0.5 gives 0.0625 + 0.0625 = 0.125.
    const float k = m * m * m * m * fexp(-5.0f * hgt) + 0.25f * m * m * fexp(-2.0f * hgt);
    for (std::size_t c = 0; c < 3; ++c) out[c] += twilight[c] * k;
  }
  return out;
}

// Marches 128 rays spread over the sphere to their first terrain hit, shades that hit, and sums
// the light into one constant and three directional coefficients per colour. Rays that hit nothing
// add nothing; the haze glow around the sun's horizontal direction is added at the end.
std::array<float, 12> land_fill(const LandGrid& grid, std::span<const float> shadow, const std::array<double, 3>& p,
                                const ov_render::sky::Air& air) {
  std::array<float, 12> c{};
  const auto& tail = air.tail;
  const F3 s = unit_or_zero(tail.sun_dir);
  const auto& haze = air.sky[row(offsetof(View, haze))];
  const float grade = air.sky[row(offsetof(View, mood_grade2))][2];
  // Rays start at least 2 above the terrain, so a focus at or under the surface does not hit its
  // own ground at once.
  const float ground = grid.height_at(p[0], p[2]) + 2.0f;
  const double y0 = std::isnan(ground) ? p[1] : std::max(p[1], static_cast<double>(ground));
  // Upper bound for the early exit of upward rays; NaN heights lose the comparison and are
  // ignored.
  float top = -std::numeric_limits<float>::max();
  for (const float h : grid.heights) top = std::max(top, h + 1.0f);
  // With the sun at or below the horizon the land reflects nothing, but hits still contribute
  // haze.
  const F3 sc = s[1] > 0.0f ? tail.sun_colour : F3{};
  const std::size_t nx = grid.nx, nz = grid.nz;
  const bool shaded = shadow.size() >= nx * nz && nx >= 2 && nz >= 2;
  constexpr float kPi = 3.14159265f;
  for (int g = 0; g < 128; ++g) {
    // Even steps in v give each ray an equal share of the sphere: g = 0 is 0.992 and g = 127 is
    // -0.992.
    const float v = 1.0f - (2.0f * static_cast<float>(g) + 1.0f) / 128.0f;
    const float r = std::sqrt(std::max(1.0f - v * v, 0.0f));
    const double phi = 2.3999631 * g;
    const F3 d{r * static_cast<float>(ov_base::cos(phi)), v, r * static_cast<float>(ov_base::sin(phi))};
    F3 light{};
    // Steps stay at 6 up to t = 120 and then grow to 5% of the distance, for example 50 at t =
    // 1000, so far land is sampled more coarsely.
    for (double t = 6.0; t < 9000.0; t += std::max(0.05 * t, 6.0)) {
      const double y = v * t + y0;
      // A rising ray above the highest land can no longer hit; a falling one still can, so it
      // marches on.
      if (v >= 0.0f && y > top) break;
      const double qx = p[0] + t * d[0], qz = p[2] + t * d[2];
      const double u = (qx - grid.origin_x) / grid.cell, w = (qz - grid.origin_z) / grid.cell;
      // The negated comparisons also end the ray on NaN coordinates. Leaving the grid ends it with
      // no light.
      if (!(std::floor(u) >= 0.0) || !(std::floor(w) >= 0.0) || std::floor(u) >= static_cast<double>(nx) ||
          std::floor(w) >= static_cast<double>(nz)) {
        break;
      }
      const float gq = grid.height_at(qx, qz);
      if (!(y < gq)) continue;
      // A hit: the albedo, the slope's lambert, the land shadow and the haze over the distance.
      const std::size_t i = static_cast<std::size_t>(std::floor(w)) * nx + static_cast<std::size_t>(std::floor(u));
      const float e = i < grid.layer.size() ? static_cast<float>(grid.layer[i]) / 255.0f : 0.0f;
      F3 albedo{0.18f, 0.18f, 0.18f};
      if (i < grid.colours.size()) {
        for (std::size_t k = 0; k < 3; ++k) albedo[k] = srgb_to_linear(grid.colours[i][k]);
      }
      // A layer byte of 51 is e = 0.2, which turns the default 0.18 into 0.144 + 0.008 = 0.152.
      for (float& a : albedo) a = a * (1.0f - e) + 0.04f * e;
      const float cell = grid.cell;
      const float dx = grid.height_at(qx + cell, qz) - grid.height_at(qx - cell, qz);
      const float dz = grid.height_at(qx, qz + cell) - grid.height_at(qx, qz - cell);
      // Normal from height differences across two cells: with cell 10 and a rise of 20 along x it
      // is (-20, 20, 0) before scaling, leaning back from the climb.
      const F3 n = unit_or_zero({-dx, 2.0f * cell, -dz});
      float lambert = std::max(dot3(n, s), 0.0f);
      // Positions beyond the last grid point have no four shadow values to mix, so they stay
      // unshadowed even though the hit itself counts.
      if (shaded && u >= 0.0 && u <= static_cast<double>(nx - 1) && w >= 0.0 && w <= static_cast<double>(nz - 1)) {
        const std::size_t ix = std::min(static_cast<std::size_t>(std::floor(u)), nx - 2);
        const std::size_t iz = std::min(static_cast<std::size_t>(std::floor(w)), nz - 2);
        const auto fx = static_cast<float>(u - static_cast<double>(ix));
        const auto fz = static_cast<float>(w - static_cast<double>(iz));
        const auto at = [&](std::size_t a, std::size_t b) { return shadow[b * nx + a]; };
        const float s0 = at(ix, iz) + (at(ix + 1, iz) - at(ix, iz)) * fx;
        const float s1 = at(ix, iz + 1) + (at(ix + 1, iz + 1) - at(ix, iz + 1)) * fx;
        const float sh = s0 + (s1 - s0) * fz;
        // Smooth step over a band of 12, twice `kSoftness`: terrain 10 below the shadow height
        // gets 0, level with it about 0.93, and 2 or more above it full light.
        const float x = std::clamp((gq - sh + kBias + kSoftness) / 12.0f, 0.0f, 1.0f);
        lambert *= x * x * (3.0f - 2.0f * x);
      }
      const auto tf = static_cast<float>(t);
      const float fd = tail.fog_density * tf;
      const float a1 = haze[0] * (1.0f - fexp(-(fd * fd)));
      const float a2 = grade * (1.0f - fexp(-std::max(tf - 150.0f, 0.0f) / 1200.0f));
      // f is the haze share of the ray. The shares that pass through the separate haze terms are
      // multiplied, so f does not exceed 1 while each term stays between 0 and 1.
      const float f = 1.0f - (1.0f - a2) * fexp(-tf * haze[1]) * (1.0f - a1);
      const F3 hz = sunward_haze(air, d);
      for (std::size_t k = 0; k < 3; ++k) {
        light[k] = tail.land_bounce * albedo[k] * sc[k] * lambert / kPi * (1.0f - f) + tail.land_haze * hz[k] * f;
      }
      break;
    }
    for (std::size_t k = 0; k < 3; ++k) {
      c[k] += 0.282095f * light[k];
      c[3 + k] += 0.488603f * d[0] * light[k];
      c[6 + k] += 0.488603f * d[1] * light[k];
      c[9 + k] += 0.488603f * d[2] * light[k];
    }
  }
  const auto hl = unit_or_zero({s[0], 0.0f, s[2]});
  const F3 h{hl[0], 0.0f, hl[2]};
  // The glow is sampled just above the horizon under the sun; with no horizontal sun part h is
  // zero and this points straight up.
  const F3 e = unit_or_zero({h[0], 0.05f, h[2]});
  const F3 glow = sunward_haze(air, e);
  for (std::size_t k = 0; k < 3; ++k) {
    const float kk = glow[k] * kPi * 0.35f * tail.land_haze;
    // The scales include the 4π/128 solid angle of one ray: 4π/128 × π × 0.282095 = 0.0870052 and
    // 4π/128 × 2π/3 × 0.488603 = 0.100465. Changing the ray count means changing both.
    c[k] = 0.0870052f * c[k] + 0.5f * kk;
    c[3 + k] = 0.100465f * c[3 + k] + 0.4f * h[0] * kk;
    c[6 + k] = 0.100465f * c[6 + k];
    c[9 + k] = 0.100465f * c[9 + k] + 0.4f * h[2] * kk;
  }
  return c;
}

std::vector<std::uint8_t> encode_land_shadow_heights(std::span<const float> heights) {
  ov_platform::wire::Writer w;
  w.write_u64(heights.size());
  for (const float h : heights) w.write_f32(h);
  return w.take();
}

std::expected<std::vector<float>, std::string> decode_land_shadow_heights(std::span<const std::uint8_t> bytes) {
  ov_platform::wire::Reader r(bytes);
  auto heights = r.read_counted_records<float>();
  if (!heights) return std::unexpected(std::move(heights.error()));
  // Trailing bytes are an error, so a payload longer than its own count is refused rather than cut
  // short.
  if (!r.at_end()) return std::unexpected(fmt::format("{} bytes left over", r.remaining()));
  return heights;
}

// The spans point into `map`, so it must outlive the returned grid. Sides are capped before
// narrowing to 32 bits, so a huge count cannot wrap to a small one.
LandGrid grid_of(const ov_world::far::FarTerrain& map) {
  LandGrid g;
  g.nx = static_cast<std::uint32_t>(std::min<std::uint64_t>(map.columns, UINT32_MAX));
  g.nz = static_cast<std::uint32_t>(std::min<std::uint64_t>(map.rows, UINT32_MAX));
  g.origin_x = map.origin[0];
  g.origin_z = map.origin[1];
  g.cell = static_cast<float>(map.spacing);
  g.heights = map.heights;
  g.colours = map.colours;
  g.layer = map.water;
  return g;
}

namespace {

// Null when there is no far map, when its coarse tile is not in the loaded state, or when the
// loaded pointer is empty.
const ov_world::far::SharedTile* loaded_coarse(const ov_ecs::World& world) {
  const auto* far = world.get_resource<ov_world::far::FarMap>();
  if (far == nullptr) return nullptr;
  const auto* loaded = std::get_if<ov_world::far::TileState::Loaded>(&far->coarse.state);
  return loaded != nullptr && loaded->value != nullptr ? &loaded->value : nullptr;
}

// Replaces whatever job was pending: its id no longer matches, so its result is dropped on
// arrival.
void submit(LandLight& land, const F3& direction) {
  const std::uint64_t id = land.next_id++;
  ++land.in_flight;
  land.job_state = 1;
  land.pending_id = id;
  land.pending_sun = direction;
  // The job owns shared references to the map and the results list, so neither disappears if the
  // resource changes while it runs. The sweep is done before the lock is taken, which keeps the
  // hold short.
  ov_platform::jobs::spawn([map = land.far_map, results = land.results, direction, id] {
    std::vector<float> heights = shadow_heights(grid_of(*map), direction);
    const std::lock_guard hold(results->lock);
    results->finished.emplace_back(id, std::move(heights));
  });
}

}  // namespace

void update_land_light(ov_ecs::World& world) {
  LandLight& land = world.resource_mut<LandLight>();
  const ov_world::far::SharedTile* coarse = loaded_coarse(world);
  if (coarse == nullptr) {
    land.block = LandLightBlock{};
    return;
  }
  // Compared by pointer: another tile object counts as a new map. Resetting `job_state` makes a
  // late result for the old map fail the test below, and with no reference left a new job is
  // submitted this frame.
  if (land.far_map != *coarse) {
    land.far_map = *coarse;
    land.has_result = false;
    land.heights.clear();
    land.job_state = 0;
  }
  std::vector<std::pair<std::uint64_t, std::vector<float>>> finished;
  {
    const std::lock_guard hold(land.results->lock);
    finished.swap(land.results->finished);
  }
  // Counts dropped results too; the minimum keeps the unsigned count from wrapping below zero.
  land.in_flight -= std::min<std::uint64_t>(land.in_flight, finished.size());
  for (auto& [id, heights] : finished) {
    if (land.job_state != 1 || id != land.pending_id) continue;
    land.job_state = 0;
    land.has_result = true;
    land.result_sun = land.pending_sun;
    land.heights = std::move(heights);
    land.upload_pending = true;
  }
  const air::Air& air = world.resource<air::Air>();
  const F3 direction = unit_or_zero(air.tail.sun_dir);
  // A pending job's direction takes precedence over the accepted one, otherwise a turned light
  // would submit again every frame until the job finished.
  const F3* reference = land.job_state == 1 ? &land.pending_sun : land.has_result ? &land.result_sun : nullptr;
  // `kTurn` corresponds to about 0.004 radians, or 0.23 degrees.
  if (reference == nullptr || dot3(direction, *reference) < kTurn) submit(land, direction);

  const ov_world::far::FarTerrain& map = *land.far_map;
  const LandGrid grid = grid_of(map);
  const bool usable = land.has_result && land.heights.size() == std::size_t{grid.nx} * grid.nz;
  LandLightBlock block;
  block.origin_x = map.origin[0];
  block.origin_z = map.origin[1];
  // Without a focus or a matching result the fill stays zero.
  if (const auto focus = sync_scratch::focus_position(world); usable && focus) {
    block.fill = land_fill(grid, land.heights, {focus->x, focus->y, focus->z}, air);
  }
  block.nx = grid.nx;
  block.nz = grid.nz;
  block.cell = grid.cell;
  // Tests the direction the heights were swept for, not the present one, because a sweep for a
  // light at or below the horizon holds no shadows.
  const float strength = usable && land.result_sun[1] > 0.0f ? air.tail.land_shadow_strength : 0.0f;
  block.strength = usable_strength(grid.nx, grid.nz, strength);
  if (strength > 0.0f && block.strength == 0.0f && !land.warned_large) {
    land.warned_large = true;
    ov_base::log(ov_base::LogLevel::Warn, "ov_app", "land shadow: a far map of {} × {} points exceeds the texture",
                 grid.nx, grid.nz);
  }
  land.block = block;
}

void settle_land_light(ov_ecs::World& world) {
  const LandLight& land = world.resource<LandLight>();
  // Also counts a re-sweep after the light turned, even though older heights are still in use.
  if (loaded_coarse(world) != nullptr && (land.job_state == 1 || !land.has_result)) {
    world.resource<ov_world::settle::Pending>().add_one();
  }
}

void sync_land_light(ov_ecs::World& world, ov_render::shadow::LandHandOver& land_hand) {
  LandLight& land = world.resource_mut<LandLight>();
  if (!land.upload_pending) return;
  // Cleared before the checks below, so heights that cannot be handed over are not tried again
  // each frame.
  land.upload_pending = false;
  if (land.far_map == nullptr) return;
  const LandGrid grid = grid_of(*land.far_map);
  std::vector<std::array<float, 2>> pairs = texel_pairs(grid.heights, land.heights, grid.nx, grid.nz);
  if (pairs.empty()) return;
  // Same clamp as in `texel_pairs`, so width × height equals the number of texels.
  const std::uint32_t a = std::min(grid.nx, kMostSide), b = std::min(grid.nz, kMostSide);
  land_hand.heights = ov_render::shadow::LandHeights{.texels = std::move(pairs), .width = a, .height = b};
}

}  // namespace ov_app::terrain_light
