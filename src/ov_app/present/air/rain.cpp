/*
 * Turns the sky, weather, clock and focus into draw records for distant rain shafts, a lightning
 * bolt and the near rain or snow. `sync_rain` packs its inputs into a key and stops if nothing
 * changed; otherwise `hand_rain` completes a shaft scene and runs the fill functions in turn. The
 * records live in the `RainHanding` resource, to which the passes get pointers, and the working
 * buffers in `RainScratch`. Shaft, bolt and grid positions have the render origin subtracted as
 * doubles before they become floats, which keeps them precise far from the world's zero.
 */
#include "ov_app/present/air/rain.hpp"

#include "ov_base/numeric.hpp"
#include "ov_world/chunk_queries.hpp"
#include "ov_world/origin.hpp"
#include "ov_world/region_map_set.hpp"
#include "ov_world/regions.hpp"
#include "ov_world/sky.hpp"
#include "ov_world/streaming.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>

namespace ov_app::rain {
namespace {

using ov_render::Vec4;

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
// Smoothstep with flat ends: 0.25 gives 0.0625 * 2.5 = 0.156, and inputs outside 0 to 1 give 0 or
// 1.
float smooth01(float v) {
  const float a = clamp01(v);
  return a * a * (3.0f - 2.0f * a);
}

const Vec4& row(const ov_render::sky::Air& air, std::size_t offset) { return air.sky[ov_render::sky::row(offset)]; }

// Rounds down rather than towards zero, so cells left of zero keep their full width; values beyond
// the 32-bit range stop at its ends.
std::int32_t floor_cell(double v) { return ov_base::saturating_cast<std::int32_t>(std::floor(v)); }

}  // namespace

// Hashes a cell and a salt to a repeatable number from 0 up to but not including 1. The arithmetic
// is unsigned, so negative cells and overflow wrap in a defined way. Different salts give one cell
// separate values for presence, place, width and so on.
double cell_unit(std::int32_t i, std::int32_t j, std::uint32_t salt) {
  std::uint32_t x = (static_cast<std::uint32_t>(i) * 0x27d4eb2du) ^ (static_cast<std::uint32_t>(j) * 0x165667b1u) ^ salt;
  x ^= x >> 15;
  x *= 0x85ebca6bu;
  x ^= x >> 13;
  x *= 0xc2b2ae35u;
  x ^= x >> 16;
  return static_cast<double>(x) / 4294967296.0;
}

// `w` holds clouds, rain, storm and mist in that order. The stronger of the rain term and the
// cloud term counts, and mist above 0.45 hides it unless a storm is on. For clouds 1, rain 1 and
// no storm or mist: k2 = 0.45, k3 = 0.2, k1 = 0, so the strength is 0.45 and the darkness 0.9.
ShaftStrength shaft_strength(const std::array<float, 4>& w) {
  const float a = clamp01((w[3] - 0.45f) * 2.0f);
  const float k1 = a * a * (3.0f - 2.0f * a) * (1.0f - w[2]);
  const float k2 = w[1] > 0.02f ? 0.33f * w[1] + 0.12f : 0.0f;
  const float m = clamp01((w[0] - 0.6f) / 0.3f);
  const float k3 = m * m * (3.0f - 2.0f * m) * 0.2f * (1.0f - w[3]);
  return {clamp01(std::max(k3, k2) * (1.0f - k1)), 0.6f + 0.3f * w[1] + 0.2f * w[2]};
}

// Fills only what the atmosphere record holds. The weather, focus, origin and time keep their
// defaults, so the caller must set them before `fill_shafts` or `fill_bolt` reads the scene.
ShaftScene from_air(const ov_render::sky::Air& air) {
  using ov_render::View;
  ShaftScene scene;
  scene.covered = air.under_water.has_value();
  const Vec4& slab = row(air, offsetof(View, cloud_slab));
  scene.cloud_base = slab[0];
  scene.gate = slab[3];
  const Vec4& drift = row(air, offsetof(View, cloud_drift));
  scene.drift = {drift[2], drift[3]};
  const Vec4& form = row(air, offsetof(View, cloud_form));
  const Vec4& life = row(air, offsetof(View, cloud_life));
  scene.sky.threshold = form[0];
  // The edge the sky pass draws its clouds with: a shaft then hangs under a cloud the player sees.
  scene.sky.softness = form[1];
  scene.sky.weather = form[2];
  scene.sky.drift = scene.drift;
  scene.sky.life_clock = life[0];
  scene.sky.life_seed = {life[1], life[2]};
  const Vec4& storm = row(air, offsetof(View, storm));
  scene.storm_centre = {storm[0], storm[1]};
  scene.storm_size = storm[2];
  scene.storm_strength = storm[3];
  scene.storm_base = row(air, offsetof(View, storm_h))[0];
  const Vec4& weather = row(air, offsetof(View, cloud_weather));
  scene.lean = {weather[2], weather[3]};
  const Vec4& lit = row(air, offsetof(View, cloud_amb_base));
  scene.lit = {lit[0], lit[1], lit[2]};
  const Vec4& dark = row(air, offsetof(View, storm_dark));
  scene.dark = {dark[0], dark[1], dark[2]};
  scene.fog = air.tail.fog_colour;
  return scene;
}

// Writes the distant shafts first, then up to three for the storm, and sets the count last.
// `scratch` only lends its room; what it held before is dropped.
void fill_shafts(const ShaftScene& scene, ov_render::rain_shafts::ShaftsState& out, std::vector<ShaftCandidate>& scratch) {
  ov_render::rain_shafts::ShaftsBlock& block = out.block;
  // Under water or with the gate shut the block is still written, with a count of zero, so shafts
  // from an earlier frame do not linger. The negated test also takes a NaN gate as shut.
  if (scene.covered || !(scene.gate > 0.0f)) {
    block.color = {};
    block.dark = {0.0f, 0.0f, 0.0f, 0.8f};
    block.haze = {};
    block.lean = {};
    ov_render::rain_shafts::set_count(out, 0);
    return;
  }
  scratch.clear();
  const ShaftStrength strength = shaft_strength(scene.weather);
  const float s = strength.strength;
  const double fx = scene.focus.x;
  const double fz = scene.focus.z;
  const double dx = scene.drift[0];
  const double dz = scene.drift[1];
  // The shafts' foot lies at world height -50, given relative to the render origin.
  const float bottom = static_cast<float>(-50.0 - scene.origin[1]);
  if (s > 0.001f) {
    // The cells belong to a grid that moves with the drift: the drift is taken off to find the
    // cells in reach and added back for each position. A shaft thus travels with the clouds while
    // its cell, and with it all its hashed values, stays the same.
    const std::int32_t i0 = floor_cell((fx - dx - kShaftReach) / kShaftCell);
    const std::int32_t i1 = floor_cell((fx - dx + kShaftReach) / kShaftCell);
    const std::int32_t j0 = floor_cell((fz - dz - kShaftReach) / kShaftCell);
    const std::int32_t j1 = floor_cell((fz - dz + kShaftReach) / kShaftCell);
    // The counters are 64-bit because a bound may be saturated at the largest 32-bit value, where
    // a 32-bit counter would overflow instead of ending the loop.
    for (std::int64_t j = j0; j <= j1; ++j) {
      for (std::int64_t i = i0; i <= i1; ++i) {
        const auto ci = static_cast<std::int32_t>(i);
        const auto cj = static_cast<std::int32_t>(j);
        const double r = cell_unit(ci, cj, kSaltPresence);
        // A cell has a shaft once the strength reaches its hashed value, so rising strength adds
        // shafts without moving those already there.
        if (r > s) continue;
        // Keeps the shaft within 0.1 to 0.9 of its cell, so shafts in cells side by side stay at
        // least a fifth of a cell apart.
        const double x = (static_cast<double>(i) + 0.1 + 0.8 * cell_unit(ci, cj, kSaltX)) * kShaftCell + dx;
        const double z = (static_cast<double>(j) + 0.1 + 0.8 * cell_unit(ci, cj, kSaltZ)) * kShaftCell + dz;
        const double d = std::hypot(x - fx, z - fz);
        if (!(d >= kShaftNear && d <= kShaftReach)) continue;
        const float c = ov_render::sky::update(scene.sky, x, z);
        if (c < 0.35f) continue;
        // Fades the shaft in with the cloud value above it: nothing at 0.35, half at 0.525, full
        // from 0.7.
        const float g = smooth01((c - 0.35f) / 0.35f);
        // The first factor fades a shaft in as the strength passes its cell's value, so it does
        // not pop up: with s = 0.45 and r = 0.41 it is 0.04 / 0.08 = 0.5.
        const float alpha = std::min(static_cast<float>((s - r) / 0.08), 1.0f) * strength.darkness * g *
                            static_cast<float>(0.55 + 0.45 * cell_unit(ci, cj, kSaltAlpha));
        ShaftCandidate candidate;
        candidate.distance = d;
        // Holds x and z from the render origin, a width of 400 to 1300, and the alpha.
        candidate.a = {static_cast<float>(x - scene.origin[0]), static_cast<float>(z - scene.origin[2]),
                       static_cast<float>(400.0 + 900.0 * cell_unit(ci, cj, kSaltWidth)), alpha};
        candidate.b = {scene.cloud_base + 250.0f, bottom,
                       static_cast<float>(0.15 + 0.35 * strength.darkness * cell_unit(ci, cj, kSaltDark)),
                       static_cast<float>(cell_unit(ci, cj, kSaltSeed))};
        scratch.push_back(candidate);
      }
    }
    // The sort must come before the cut, so that distance and not cell order decides which shafts
    // are dropped. The storm's shafts are added after both and carry no distance.
    neighbours::sort_ranked(scratch, [](const ShaftCandidate& c) { return c.distance; });
    if (scratch.size() > kDistantShafts) scratch.resize(kDistantShafts);
  }
  const float p0 = scene.storm_size;
  const float p1 = scene.storm_strength;
  if (p1 > 0.05f) {
    const double sx = scene.storm_centre[0];
    const double sz = scene.storm_centre[1];
    // The storm's centre is already relative to the render origin, so the origin is taken off the
    // focus before the two are compared.
    const double ex = fx - scene.origin[0] - sx;
    const double ez = fz - scene.origin[2] - sz;
    // The floor of 1 avoids a division by zero. With the focus right on the centre the side vector
    // is zero and all three shafts stand at the centre.
    const double len = std::max(std::hypot(ex, ez), 1.0);
    const double nx = ex / len;
    const double nz = ez / len;
    const double side_x = -nz;
    const double side_z = nx;
    const float top = scene.storm_base + 150.0f + 250.0f;
    // Three shafts stand in a row across the line from the storm to the focus, the middle one
    // widest and strongest. For a size of 1000, centre (0, 0) and the focus at (2000, 0), they
    // stand at z = 450, 0 and -450 with widths 450, 650 and 450.
    const struct {
      double along;
      float width, alpha, seed;
    } storm_rows[3] = {{0.45, 0.45f, 0.7f, 0.1f}, {0.0, 0.65f, 0.9f, 0.3f}, {-0.45, 0.45f, 0.7f, 0.5f}};
    for (const auto& r : storm_rows) {
      ShaftCandidate candidate;
      candidate.a = {static_cast<float>(sx + r.along * p0 * side_x), static_cast<float>(sz + r.along * p0 * side_z),
                     r.width * p0, r.alpha * p1};
      candidate.b = {top, bottom, 0.85f, r.seed};
      scratch.push_back(candidate);
    }
  }
  // The block's arrays have fixed room, so candidates beyond it are left out; the storm's, being
  // last, go first.
  const std::size_t n = std::min<std::size_t>(scratch.size(), ov_render::rain_shafts::kShafts);
  for (std::size_t k = 0; k < n; ++k) {
    block.a[k] = scratch[k].a;
    block.b[k] = scratch[k].b;
  }
  // The time wraps at 100000 s because it becomes a float, whose steps just below that are still
  // under 0.01 s.
  block.color = {scene.lit[0] * 0.45f, scene.lit[1] * 0.45f, scene.lit[2] * 0.45f,
                 static_cast<float>(std::fmod(scene.time, 100000.0))};
  block.dark = {scene.dark[0], scene.dark[1], scene.dark[2], 0.8f};
  block.haze = {scene.fog[0], scene.fog[1], scene.fog[2], 0.0f};
  // The lean grows with the storm, from 0.1 in calm to 0.35 at full storm.
  const float lean = scene.weather[2] * 0.25f + 0.1f;
  block.lean = {scene.lean[0] * lean, scene.lean[1] * lean, 0.0f, 0.0f};
  ov_render::rain_shafts::set_count(out, static_cast<std::uint32_t>(n));
}

// Appends the bolt's segments as pairs of vertices and does not clear `vertices`; `fill_bolt` does
// that first. `segments` is only working room.
void strike_bolt(const ShaftScene& scene, const ov_world::sky::Strike& strike,
                 std::vector<ov_world::sky::BoltSegment>& segments, std::vector<Vec4>& vertices) {
  const double age = scene.time - strike.time;
  const double q = std::max(std::hypot(strike.dx, strike.dz), 1.0);
  // A strike beyond 300 m is drawn nearer in the same direction and made smaller. One 1200 m away
  // gives s = 0.25 and a drop of 80, so the path starts 300 m away and 70 m above the focus, with
  // steps of 80 / 14 = 5.7 m.
  const double s = std::min(300.0 / q, 1.0);
  const double drop = 160.0 * s + 40.0;
  std::array<double, 3> point{scene.focus.x + strike.dx * s, scene.focus.y - 10.0 + drop, scene.focus.z + strike.dz * s};
  const std::array<double, 3> side{-strike.dz / q, 0.0, strike.dx / q};
  // The seed comes from the strike's own time in milliseconds, not from the frame's, so the bolt
  // keeps one shape over all the frames that show it.
  auto rng = static_cast<std::uint32_t>(ov_base::saturating_cast<std::int32_t>(std::floor(strike.time * 1000.0)));
  segments.clear();
  ov_world::sky::bolt_path(point, 14, drop / 14.0, side, rng, segments);
  const float alpha = bolt_alpha(age);
  const std::size_t n = std::min(segments.size(), ov_world::sky::kMaxBoltSegments);
  const auto local = [&](const std::array<double, 3>& p) {
    return Vec4{static_cast<float>(p[0] - scene.origin[0]), static_cast<float>(p[1] - scene.origin[1]),
                static_cast<float>(p[2] - scene.origin[2]), alpha};
  };
  for (std::size_t k = 0; k < n; ++k) {
    vertices.push_back(local(segments[k].from));
    vertices.push_back(local(segments[k].to));
  }
}

// Brightness of a flash by its age in seconds: full, a dip, a second weaker flash, then a straight
// fade from 0.45 at 0.24 s to 0 at 0.6 s. At 0.42 s it gives 0.225. The 0.6 s is also the age
// limit in `fresh_strike`, so the two must change together.
float flash_envelope(double age) {
  if (age < 0.08) return 1.0f;
  if (age < 0.16) return 0.25f;
  if (age < 0.24) return 0.7f;
  return static_cast<float>(std::max(0.0, 0.45 * (1.0 - (age - 0.24) / 0.36)));
}

// The bolt flickers once, between 0.12 and 0.18 s. It has no fade of its own; `fill_bolt` ends it
// after 0.28 s.
float bolt_alpha(double age) {
  if (age < 0.12) return 1.0f;
  if (age <= 0.18) return 0.2f;
  return 1.0f;
}

namespace {

// Returns the strike that looks brightest at `t`, or none, which need not be the latest one. On
// equal brightness the earlier slot wins.
std::optional<ov_world::sky::Strike> fresh_strike(std::uint32_t seed, float storm, double t) {
  // Slots are 10 s long and a flash lasts 0.6 s, so one from the slot before may still be alight.
  // At t = 20.3 slots 1 and 2 are asked; at t = 25 only slot 2.
  const std::int64_t first = ov_base::saturating_cast<std::int64_t>(std::floor((t - 0.6) / 10.0));
  const std::int64_t last = ov_base::saturating_cast<std::int64_t>(std::floor(t / 10.0));
  std::optional<ov_world::sky::Strike> best;
  float best_flash = 0.0f;
  for (std::int64_t k = first; k <= last; ++k) {
    const auto slot = static_cast<std::int32_t>(std::clamp<std::int64_t>(k, INT32_MIN, INT32_MAX));
    const std::optional<ov_world::sky::Strike> strike = ov_world::sky::strike_in_slot(seed, storm, slot);
    if (!strike || !(strike->time < t)) continue;
    const double age = t - strike->time;
    if (!(age >= 0.0 && age < 0.6)) continue;
    // Distance dims a strike from 150 m on, down to 40 percent at 1550 m and beyond: at 850 m
    // `far` is 0.5 and the factor 0.7.
    const double far = std::min(1.0, std::max(0.0, (strike->distance - 150.0) / 1400.0));
    const float f = flash_envelope(age) * static_cast<float>(1.0 - 0.6 * far);
    if (f > best_flash) {
      best_flash = f;
      best = strike;
    }
  }
  return best;
}

}  // namespace

std::optional<ov_world::sky::Strike> freshest_strike(std::uint32_t seed, float storm, double t) {
  // Asked once a frame with the frame's clock, which stands still while the game is paused or loading: the last
  // answer is kept on each thread and given again for the same bits (a hashed strike a slot otherwise).
  struct Asked {
    std::uint64_t t_bits = 0;
    std::uint32_t storm_bits = 0;
    std::uint32_t seed = 0;
    // Tells a kept answer from the zeros a thread starts with; without it a first call with
    // all-zero arguments would get an empty answer without asking.
    bool held = false;
    std::optional<ov_world::sky::Strike> answer;
  };
  thread_local Asked last;
  // Comparing bits makes even a NaN equal to itself, so it is not worked out again at each call.
  const auto t_bits = std::bit_cast<std::uint64_t>(t);
  const auto storm_bits = std::bit_cast<std::uint32_t>(storm);
  if (!last.held || last.t_bits != t_bits || last.storm_bits != storm_bits || last.seed != seed) {
    last.answer = fresh_strike(seed, storm, t);
    last.t_bits = t_bits;
    last.storm_bits = storm_bits;
    last.seed = seed;
    last.held = true;
  }
  return last.answer;
}

void fill_bolt(const ShaftScene& scene, std::uint32_t seed, std::vector<Vec4>& vertices,
               std::vector<ov_world::sky::BoltSegment>& segments) {
  // Cleared before any return, so a frame without a strike leaves an empty list and the last bolt
  // goes away.
  vertices.clear();
  if (scene.covered) return;
  const std::optional<ov_world::sky::Strike> strike = freshest_strike(seed, scene.weather[2], scene.time);
  if (!strike) return;
  const double age = scene.time - strike->time;
  if (!(age >= 0.0 && age <= 0.28)) return;
  strike_bolt(scene, *strike, segments, vertices);
}

// Gives the wind's direction scaled by a strength that gusts and storm raise. With steady 0.5, a
// gust of 0.5 and storm 1 the total is 1 and the strength (2 + 2.5) * 1 + 2.5 = 7; in steady wind
// of 0.4 with neither it is 1.
std::array<float, 2> rain_slant(const ov_world::wind::Gusts& gusts, double x, double z, float storm) {
  // Places further downwind meet a gust later, by one second for each 12 m along a direction of
  // length 1.
  const double p = static_cast<double>(gusts.time) - (x * gusts.direction[0] + z * gusts.direction[1]) / 12.0;
  double g = 0.0;
  for (const ov_world::wind::GustBand& band : gusts.bands) {
    if (!(band.duration > 0.0f)) continue;
    const double u = (p - band.start) / band.duration;
    // Each band is a smooth bump with its peak at `start`, falling to zero one `duration` before
    // and after: halfway, u = 0.5 gives 0.5625 of the strength. Overlapping bands do not add up;
    // the strongest counts.
    if (std::abs(u) < 1.0) g = std::max(g, (1.0 - u * u) * (1.0 - u * u) * band.strength);
  }
  const double total = gusts.steady + g;
  const double strength = std::min(total, 1.0) * ((g * 4.0 + 2.5) * storm + 2.5);
  return {static_cast<float>(gusts.direction[0] * strength), static_cast<float>(gusts.direction[1] * strength)};
}

// Fills a grid of pairs, the ground height and the top of any tree crown over it, both relative to
// the render origin. `around` must be centred on the focus's chunk, since its 3 by 3 chunks are
// all that is looked at.
void fill_heights(const NearScene& scene, const neighbours::ChunkNeighbours& around,
                  std::vector<std::array<float, 2>>& heights) {
  const auto chunk_of = [&](double x, double z) -> const ov_world::chunk_data::ChunkData* {
    const std::int64_t ci = ov_base::saturating_cast<std::int64_t>(std::floor(x / 64.0)) - around.i;
    const std::int64_t cj = ov_base::saturating_cast<std::int64_t>(std::floor(z / 64.0)) - around.j;
    if (ci < -1 || ci > 1 || cj < -1 || cj > 1) return nullptr;
    // Rows run along z: the chunk one to the right and one before the middle has index 2 + 3 * 0 =
    // 2. A null entry counts as no ground, like a place outside the nine.
    return around.contents[static_cast<std::size_t>((ci + 1) + 3 * (cj + 1))];
  };
  const auto ground_at = [&](double x, double z) -> std::optional<float> {
    const ov_world::chunk_data::ChunkData* data = chunk_of(x, z);
    if (data == nullptr) return std::nullopt;
    return ov_world::chunk_data::sample_grid(data->heights, static_cast<float>(x - 64.0 * std::floor(x / 64.0)),
                                             static_cast<float>(z - 64.0 * std::floor(z / 64.0)));
  };
  const double fx = scene.focus.x;
  const double fz = scene.focus.z;
  // Stands in for cells without chunk data; if the focus's own chunk has none either, the ground
  // is taken 1.7 m below the focus.
  const float focus_ground = ground_at(fx, fz).value_or(static_cast<float>(scene.focus.y - 1.7));
  // The grid's corner in whole metres. `near_weather` works out the same corner for the slant
  // record, so both must change together.
  const double x0 = std::floor(fx) - 24.0;
  const double z0 = std::floor(fz) - 24.0;
  const auto oy = static_cast<float>(scene.origin[1]);
  // Every cell is reset, so crowns from an earlier frame do not stay, and a cell no tree covers
  // keeps the no-height mark.
  heights.assign(ov_render::rain::kHeights, {0.0f, ov_render::rain::kNoHeight});
  for (std::uint32_t r = 0; r < ov_render::rain::kGrid; ++r) {
    for (std::uint32_t c = 0; c < ov_render::rain::kGrid; ++c) {
      const float ground = ground_at(x0 + c, z0 + r).value_or(focus_ground);
      heights[r * ov_render::rain::kGrid + c][0] = ground - oy;
    }
  }
  // The crowns of standing trees within 30 m of the focus.
  for (std::size_t k = 0; k < around.contents.size(); ++k) {
    const ov_world::chunk_data::ChunkData* data = around.contents[k];
    if (data == nullptr) continue;
    // Undoes the index made in `chunk_of`: k = 5 is column 2, row 1, the chunk just right of the
    // middle one.
    const double cx = 64.0 * static_cast<double>(around.i - 1 + static_cast<std::int32_t>(k % 3));
    const double cz = 64.0 * static_cast<double>(around.j - 1 + static_cast<std::int32_t>(k / 3));
    std::vector<std::uint8_t> tree(data->model_names.size());
    // The names are tested once per model, so the loop over the placements only looks up a flag.
    for (std::size_t m = 0; m < tree.size(); ++m) tree[m] = neighbours::is_tree_kind(data->model_names[m]) ? 1 : 0;
    for (const ov_world::chunk_data::Placement& p : data->placements) {
      if (p.model >= tree.size() || tree[p.model] == 0) continue;
      const double x = cx + p.position[0];
      const double z = cz + p.position[2];
      // A square of 30 m each way, wider than the 24 m the grid reaches before the focus, so a
      // tree just outside can still shelter the edge. The negated form also drops NaN positions
      // before they are turned into cells.
      if (!(std::abs(x - fx) <= 30.0 && std::abs(z - fz) <= 30.0)) continue;
      const auto top = static_cast<float>(p.position[1] + 8.0 * p.scale[1] - scene.origin[1]);
      // Absolute values, since a mirrored placement with a negative scale would otherwise have a
      // negative radius.
      const double radius = kCrownPerScale * std::max(std::abs(p.scale[0]), std::abs(p.scale[2]));
      const auto cell_x = static_cast<std::int64_t>(ov_base::round_half_away(x - x0));
      const auto cell_z = static_cast<std::int64_t>(ov_base::round_half_away(z - z0));
      const auto reach = static_cast<std::int64_t>(std::ceil(radius));
      for (std::int64_t dz = -reach; dz <= reach; ++dz) {
        for (std::int64_t dx = -reach; dx <= reach; ++dx) {
          // Cuts the square of cells to a disc: with a radius of 2.5 the offset (2, 1) is in, as 5
          // <= 6.25, and (2, 2) is out.
          if (static_cast<double>(dx * dx + dz * dz) > radius * radius) continue;
          const std::int64_t gx = cell_x + dx;
          const std::int64_t gz = cell_z + dz;
          if (gx < 0 || gz < 0 || gx >= ov_render::rain::kGrid || gz >= ov_render::rain::kGrid) continue;
          float& shelter = heights[static_cast<std::size_t>(gz * ov_render::rain::kGrid + gx)][1];
          // Where crowns overlap the highest wins, whatever the order of the placements.
          shelter = std::max(shelter, top);
        }
      }
    }
  }
}

// Makes the near rain's record, or none when the amount is 0.005 or less. `heights` must be the
// grid filled for the same focus and origin.
std::optional<ov_render::rain::Weather> near_weather(const NearScene& scene,
                                                     const std::vector<std::array<float, 2>>& heights) {
  if (!(scene.amount > 0.005f)) return std::nullopt;
  const auto wrap = [](double v) {
    // `fmod` keeps the sign, so negative places are shifted up: -10 becomes 4082 and the pattern
    // runs on across zero.
    double w = std::fmod(v, 4092.0);
    if (w < 0.0) w += 4092.0;
    return w;
  };
  ov_render::rain::Weather w;
  w.strength = scene.amount;
  w.time = scene.time;
  w.world = {wrap(scene.focus.x), wrap(scene.focus.z)};
  w.eye = {static_cast<float>(scene.focus.x - scene.origin[0]), static_cast<float>(scene.focus.y - scene.origin[1]),
           static_cast<float>(scene.focus.z - scene.origin[2])};
  w.sheet = scene.storm * 0.75f;
  // The first two values are the slant, the last two the height grid's corner from the render
  // origin.
  w.slant = {scene.slant[0], scene.slant[1], static_cast<float>(std::floor(scene.focus.x) - 24.0 - scene.origin[0]),
             static_cast<float>(std::floor(scene.focus.z) - 24.0 - scene.origin[2])};
  for (std::size_t k = 0; k < 3; ++k) {
    const float c = scene.sky[k];
    // Rain follows the sky's colour more closely than snow does, and both brighten with the light:
    // for c = 0.5 and light 1, rain gets 0.56 * 1.1 = 0.616 and flakes 0.8 * 1.05 = 0.84.
    w.rain_color[k] = (c * 0.88f + 0.12f) * (0.85f + 0.25f * scene.light);
    w.flake_color[k] = (0.6f + 0.4f * c) * (0.55f + 0.5f * scene.light);
  }
  w.snow = scene.snow;
  w.heights = heights;
  return w;
}

namespace {

// The step's work, once its inputs are known: the shafts, the bolt and the near rain into `records`.
// `around`, the chunks about the focus, is made only while it rains near it (the same test as the near
// amount's here).
void hand_rain(ov_ecs::World& play_world, RainHanding& records, const ov_render::sky::Air& air,
               const std::array<double, 3>& origin, double t, const ov_world::sky::Weather& weather, std::uint32_t seed,
               const ov_world::WorldPos& focus, const neighbours::ChunkNeighbours* around) {
  using ov_render::View;
  // Made on the first run and kept, so the vectors' room is used again.
  if (!play_world.contains_resource<RainScratch>()) play_world.insert_resource(RainScratch{});
  RainScratch& scratch = play_world.resource_mut<RainScratch>();

  ShaftScene scene = from_air(air);
  // The order matters: the shaft functions read these by index, and `fill_bolt` takes the storm
  // from index 2.
  scene.weather = {weather.clouds, weather.rain, weather.storm, weather.mist};
  scene.focus = focus;
  scene.origin = origin;
  scene.time = t;
  fill_shafts(scene, records.shafts_state, scratch.shafts);
  fill_bolt(scene, seed, scratch.bolt, scratch.segments);
  // Handed over even when empty, which is what removes a bolt that has ended.
  ov_render::rain::set_bolts(records.rain_state, scratch.bolt);

  NearScene near;
  const Vec4& fall = air.sky[ov_render::sky::row(offsetof(View, weather))];
  near.amount = fall[0];
  near.snow = fall[3];
  near.sky = air.tail.fog_colour;
  near.light = clamp01(air.tail.key_strength);
  near.storm = weather.storm;
  near.focus = focus;
  near.origin = origin;
  near.time = t;
  // Dry frames still update the near rain, with null, so that drops from earlier rain stop. The
  // return also spares the gusts and the height grid.
  if (!(near.amount > 0.005f) || around == nullptr) {
    ov_render::rain::update(records.rain_state, nullptr);
    return;
  }
  near.slant =
      rain_slant(ov_world::wind::gusts_at(seed, t, focus.x, focus.z, weather.storm), focus.x, focus.z, weather.storm);
  fill_heights(near, *around, scratch.heights);
  const std::optional<ov_render::rain::Weather> record = near_weather(near, scratch.heights);
  ov_render::rain::update(records.rain_state, record ? &*record : nullptr);
}

}  // namespace

void sync_rain(ov_ecs::World& play_world, ov_render::weather::HandOver& weather) {
  sync_rain(play_world, weather, near_frame(play_world));
}

void sync_rain(ov_ecs::World& play_world, ov_render::weather::HandOver& weather_passes, const NearFrame& frame) {
  using ov_render::View;
  const ov_render::sky::Air& air = frame.air;
  const std::array<double, 3>& origin = frame.origin;
  const double t = frame.seconds;
  const ov_world::sky::Weather& weather = frame.weather;
  const std::optional<ov_world::WorldPos>& focus = frame.focus;
  // Without a focus nothing is touched: neither the hand-over nor the marks.
  if (!focus) return;
  // The chunks under the rain are read only while it rains near the focus (the near amount, as `hand_rain`
  // tests it).
  const bool falling = row(air, offsetof(View, weather))[0] > 0.005f;
  RainKey key;
  key.time = std::bit_cast<std::uint64_t>(t);
  key.focus = {std::bit_cast<std::uint64_t>(focus->x), std::bit_cast<std::uint64_t>(focus->y),
               std::bit_cast<std::uint64_t>(focus->z)};
  // Part of the key so that passes made anew are filled at once, even if the weather and clock
  // stand still.
  key.passes_made = weather_passes.made;
  key.density = std::bit_cast<std::uint32_t>(weather_passes.rain_density);
  key.falling = falling;
  const auto run = [&](const ov_world::streaming::ChunkIndex* index, const neighbours::ChunkNeighbours* around) {
    // The ground must be read into the key before the comparison below, or a change in the chunks
    // would go unnoticed while it rains.
    if (around != nullptr) key.ground.read(index, *around);
    RainMarks& marks = play_world.init_resource<RainMarks>();
    // On an unchanged frame the hand-over's rain and shaft pointers are not set here; the passes
    // keep what they were given before.
    if (marks.unchanged(play_world, key)) return;
    // The seed is read once the step runs: a change of the region maps reaches it through their mark.
    const auto* regions = play_world.get_resource<ov_world::regions::RegionMapSet>();
    const ov_world::regions::RegionMap* map = regions != nullptr ? regions->map() : nullptr;
    // The records start afresh for passes other than those they were last handed to, as their own did.
    RainHanding& handing = play_world.init_resource<RainHanding>();
    if (handing.made != weather_passes.made) [[unlikely]] {
      handing = {};
      handing.made = weather_passes.made;
    }
    handing.rain_state.density = weather_passes.rain_density;
    hand_rain(play_world, handing, air, origin, t, weather, map != nullptr ? map->seed : 0, *focus, around);
    // These point into the world's resource, not at copies, so `RainHanding` must stay in place
    // until the passes have read them.
    weather_passes.rain = &handing.rain_state;
    weather_passes.shafts = &handing.shafts_state;
    marks.ran(play_world, key);
  };
  // The neighbourhood, the focus's chunk and the chunk index are found only on the falling path: kept in an
  // optional for both paths, the neighbourhood's room was cleared every frame, rain or none.
  if (!falling) return run(nullptr, nullptr);
  // Rounding down puts x = -1 in chunk -1; cutting towards zero would put it in chunk 0 and centre
  // the neighbourhood on the wrong chunk.
  const auto ci = ov_base::saturating_cast<std::int32_t>(std::floor(focus->x / 64.0));
  const auto cj = ov_base::saturating_cast<std::int32_t>(std::floor(focus->z / 64.0));
  const auto* index = play_world.get_resource<ov_world::streaming::ChunkIndex>();
  // Without a chunk index (a world that streams no chunks) the ground is the focus's.
  const neighbours::ChunkNeighbours around =
      index != nullptr ? neighbours::chunk_neighbours(play_world, ci, cj) : neighbours::ChunkNeighbours{ci, cj, {}};
  // `around` lives only in this call, which is enough, as the heights are worked out before `run`
  // returns.
  run(index, &around);
}

}  // namespace ov_app::rain
