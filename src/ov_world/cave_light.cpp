#include "ov_world/cave_light.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ov_world::cave_light {
namespace {

using chunk_data::kGridCells;
using chunk_data::kGridSide;

constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr int kSide = static_cast<int>(kGridSide);

// t² (3 − 2t) of t clamped to [0, 1].
float light_smoothstep(float t) {
  const float c = ov_base::clamp(t, 0.0f, 1.0f);
  return c * c * (3.0f - 2.0f * c);
}

bool is_cave(PointClass c) { return c != PointClass::None; }

// The steps of a walk between grid points, in the order the distance sweeps take them.
struct Step {
  int dc, dr;
  float cost;
};
constexpr Step kSteps[] = {{1, 0, 1.0f},       {-1, 0, 1.0f},       {0, 1, 1.0f},        {0, -1, 1.0f},
                           {1, 1, 1.4142135f}, {-1, 1, 1.4142135f}, {1, -1, 1.4142135f}, {-1, -1, 1.4142135f}};

// A glowing spot moved into chunk-local metres (x and z; y stays a world height).
struct NearGlow {
  float x, y, z, strength;
};

// The glows that can reach the chunk: a glow reaches no farther than 7.5 m, and points up to 3 m outside
// the grid borrow from the grid, so anything beyond 11.5 m outside is dropped before the per-point loops.
std::vector<NearGlow> glows_near(std::span<const Glow> glows, double corner_x, double corner_z) {
  std::vector<NearGlow> near;
  for (const Glow& g : glows) {
    const auto dx = static_cast<float>(static_cast<double>(g.x) - corner_x);
    const auto dz = static_cast<float>(static_cast<double>(g.z) - corner_z);
    if (dx >= -11.5f && dx < 76.5f && dz >= -11.5f && dz < 76.5f) near.push_back({dx, g.y, dz, g.strength});
  }
  return near;
}

struct GlowValue {
  float glow;
  float height;
};

// The summed glow at grid point (c, r) at height h, and the height where it is strongest: the contribution
// -weighted mean of the glows' heights, or h when next to nothing reaches the point.
GlowValue glow_at(std::span<const NearGlow> glows, int c, int r, float h) {
  float total = 0;
  float weighted = 0;
  for (const NearGlow& g : glows) {
    const float dx = static_cast<float>(c) - g.x;
    const float dy = h - g.y;
    const float dz = static_cast<float>(r) - g.z;
    const float l = std::sqrt(dx * dx + dy * dy + dz * dz);
    const float reach = 1.0f - light_smoothstep((l - 4.125f) / 3.375f);
    if (reach <= 0) continue;  // 7.5 m or more away
    const double strength = ov_base::pow(static_cast<double>(std::min(g.strength, 1.6f)), 1.5);
    const double spread = ov_base::pow(static_cast<double>((l / 2.0f) * (l / 2.0f) + 1.0f), 1.6);
    const float contribution = reach * static_cast<float>(strength / spread);
    total += contribution;
    weighted += contribution * g.y;
  }
  return {total * 0.2f, total > 1e-6f ? weighted / total : h};
}

// How high a cave point's inside reaches: 6 m over its floor or roof, but never within 0.6 m of the ground.
float inside_top(float ground, float floor, float roof) {
  return ov_base::min_num(ov_base::max_num(floor, roof) + 6.0f, ground - 0.6f);
}

bool whole(const std::vector<float>& grid) { return grid.size() == kGridCells; }

}  // namespace

float light_from_distance(float d) {
  if (std::isinf(d)) return 0.0f;
  const float reach = 1.0f - light_smoothstep((d - 20.4f) / 13.6f);
  // Past the fade's end (34 m and more, where the near glow is long gone too) both terms are +0: the
  // exponential need not be taken.
  if (reach == 0.0f) return 0.0f;
  const float fade = static_cast<float>(ov_base::exp(static_cast<double>(-d / 10.0f))) * reach;
  return std::max(fade, 1.0f - light_smoothstep(d / 5.0f));
}

PointClass classify(float ground, float floor, float roof) {
  if (!(floor < ground)) return PointClass::None;  // NaN floor: no cave here
  // Open where the floor comes within 1 cm of the ground or the roof reaches it; every other cave point is
  // closed (a roof with no value cannot let daylight in).
  if (ground - 0.01f <= floor || roof >= ground) return PointClass::Open;
  return PointClass::Closed;
}

std::vector<float> distance_to_open(std::span<const PointClass> classes, std::size_t side) {
  std::vector<float> distance(classes.size(), kInfinity);
  if (side == 0 || classes.size() != side * side) return distance;
  for (std::size_t k = 0; k < classes.size(); ++k) {
    if (classes[k] == PointClass::Open) distance[k] = 0;
  }
  const auto n = static_cast<std::ptrdiff_t>(side);
  const auto count = static_cast<std::ptrdiff_t>(classes.size());
  auto visit = [&](std::ptrdiff_t k) {
    if (classes[static_cast<std::size_t>(k)] != PointClass::Closed) return false;
    bool changed = false;
    const std::ptrdiff_t c = k % n;
    const std::ptrdiff_t r = k / n;
    for (const Step& s : kSteps) {
      const std::ptrdiff_t nc = c + s.dc;
      const std::ptrdiff_t nr = r + s.dr;
      if (nc < 0 || nc >= n || nr < 0 || nr >= n) continue;
      const auto other = static_cast<std::size_t>(nc + n * nr);
      if (!is_cave(classes[other])) continue;
      // Taken at once, so later points of the same sweep build on it.
      if (const float through = distance[other] + s.cost; through < distance[static_cast<std::size_t>(k)]) {
        distance[static_cast<std::size_t>(k)] = through;
        changed = true;
      }
    }
    return changed;
  };
  for (int pass = 0; pass < 8; ++pass) {
    bool changed = false;
    if (pass % 2 == 0) {
      for (std::ptrdiff_t k = 0; k < count; ++k) changed |= visit(k);
    } else {
      for (std::ptrdiff_t k = count - 1; k >= 0; --k) changed |= visit(k);
    }
    if (!changed) break;
  }
  return distance;
}

void distance_to_open_in_spans(std::span<const PointClass> classes, std::size_t side,
                               std::span<const std::int32_t> first, std::span<const std::int32_t> end,
                               std::span<float> distance) {
  if (classes.size() != side * side || distance.size() != classes.size() || first.size() != side ||
      end.size() != side) {
    ov_base::fatal("cave distance: {} classes, {} distances and {} and {} spans for a side of {}", classes.size(),
                   distance.size(), first.size(), end.size(), side);
  }
  const auto n = static_cast<std::ptrdiff_t>(side);
  // Row r's span, clipped to the grid (lo >= hi: nothing to sweep).
  const auto lo = [&](std::ptrdiff_t r) {
    return std::clamp<std::ptrdiff_t>(first[static_cast<std::size_t>(r)], 0, n);
  };
  const auto hi = [&](std::ptrdiff_t r) { return std::clamp<std::ptrdiff_t>(end[static_cast<std::size_t>(r)], 0, n); };
  for (std::ptrdiff_t r = 0; r < n; ++r) {
    for (std::ptrdiff_t c = lo(r); c < hi(r); ++c) {
      const auto k = static_cast<std::size_t>(c + n * r);
      distance[k] = classes[k] == PointClass::Open ? 0.0f : kInfinity;
    }
  }
  // Only closed points change, each from its neighbours: visiting the closed points of the spans in the
  // order `distance_to_open` visits the whole grid (rows, then columns; both reversed on the way back)
  // takes the same steps in the same order, gives the same sums and stops after the same sweep.
  auto visit = [&](std::ptrdiff_t c, std::ptrdiff_t r) {
    const auto k = static_cast<std::size_t>(c + n * r);
    if (classes[k] != PointClass::Closed) return false;
    bool changed = false;
    for (const Step& s : kSteps) {
      const std::ptrdiff_t nc = c + s.dc;
      const std::ptrdiff_t nr = r + s.dr;
      if (nc < 0 || nc >= n || nr < 0 || nr >= n) continue;
      const auto other = static_cast<std::size_t>(nc + n * nr);
      if (!is_cave(classes[other])) continue;
      if (const float through = distance[other] + s.cost; through < distance[k]) {
        distance[k] = through;
        changed = true;
      }
    }
    return changed;
  };
  for (int pass = 0; pass < 8; ++pass) {
    bool changed = false;
    if (pass % 2 == 0) {
      for (std::ptrdiff_t r = 0; r < n; ++r) {
        for (std::ptrdiff_t c = lo(r); c < hi(r); ++c) changed |= visit(c, r);
      }
    } else {
      for (std::ptrdiff_t r = n - 1; r >= 0; --r) {
        for (std::ptrdiff_t c = hi(r) - 1; c >= lo(r); --c) changed |= visit(c, r);
      }
    }
    if (!changed) break;
  }
}

std::optional<CaveLight> CaveLight::build(const chunk_data::ChunkData& chunk, std::span<const Glow> glows,
                                          double corner_x, double corner_z) {
  if (!chunk.cave || !whole(chunk.heights) || !whole(chunk.cave->floor) || !whole(chunk.cave->roof)) return std::nullopt;
  const std::vector<float>& ground = chunk.heights;
  const std::vector<float>& floor = chunk.cave->floor;
  const std::vector<float>& roof_grid = chunk.cave->roof;

  std::vector<PointClass> classes(kGridCells);
  bool any_closed = false;
  for (std::size_t k = 0; k < kGridCells; ++k) {
    classes[k] = classify(ground[k], floor[k], roof_grid[k]);
    any_closed |= classes[k] == PointClass::Closed;
  }
  if (!any_closed) return std::nullopt;

  const std::vector<float> distance = distance_to_open(classes, kGridSide);
  const std::vector<NearGlow> near = glows_near(glows, corner_x, corner_z);
  CaveLight out;
  out.light.assign(kGridCells, 1.0f);
  out.glow.assign(kGridCells, 0.0f);
  out.glow_height.assign(kGridCells, 0.0f);
  out.roof.assign(kGridCells, -kInfinity);

  for (int r = 0; r < kSide; ++r) {
    for (int c = 0; c < kSide; ++c) {
      const auto k = static_cast<std::size_t>(c + kSide * r);
      if (is_cave(classes[k])) {
        out.light[k] = light_from_distance(distance[k]);
        out.roof[k] = inside_top(ground[k], floor[k], roof_grid[k]);
        const GlowValue g = glow_at(near, c, r, floor[k] + 1.0f);
        out.glow[k] = g.glow;
        out.glow_height[k] = g.height;
        continue;
      }
      // Just outside a cave: borrow from the cave points of the 7 × 7 neighbourhood, rows outer.
      bool found = false;
      float nearest = kInfinity;
      float top = -kInfinity;
      GlowValue best{0.0f, 0.0f};
      for (int dr = -3; dr <= 3; ++dr) {
        for (int dc = -3; dc <= 3; ++dc) {
          const int nc = c + dc;
          const int nr = r + dr;
          if (nc < 0 || nc >= kSide || nr < 0 || nr >= kSide) continue;
          const auto o = static_cast<std::size_t>(nc + kSide * nr);
          if (!is_cave(classes[o])) continue;
          found = true;
          const float through = 0.5f * std::sqrt(static_cast<float>(dc * dc + dr * dr)) + distance[o];
          nearest = std::min(nearest, through);
          top = std::max(top, inside_top(ground[o], floor[o], roof_grid[o]));
          const GlowValue g = glow_at(near, c, r, floor[o] + 1.0f);
          if (g.glow > best.glow) best = g;
        }
      }
      if (!found) continue;
      out.light[k] = light_from_distance(nearest);
      // Never within 0.6 m of this point's own ground either: on a slope a cave point higher up would
      // otherwise reach over the open ground below it, and what stands there would be lit as deep inside.
      out.roof[k] = ov_base::min_num(top, ground[k] - 0.6f);
      out.glow[k] = best.glow;
      out.glow_height[k] = best.height;
    }
  }
  return out;
}

std::pair<float, float> CaveLight::light_at(float x, float y, float z) const {
  const auto column = std::clamp(ov_base::saturating_cast<int>(ov_base::round_half_away(x)), 0, kSide - 1);
  const auto row = std::clamp(ov_base::saturating_cast<int>(ov_base::round_half_away(z)), 0, kSide - 1);
  const auto k = static_cast<std::size_t>(column + kSide * row);
  if (!(roof[k] > y)) return {1.0f, 0.0f};
  const float off = std::max(std::fabs(y - glow_height[k] - 0.4f) - 0.7f, 0.0f);
  return {light[k], glow[k] * static_cast<float>(ov_base::exp(static_cast<double>(-0.55f * off)))};
}

}  // namespace ov_world::cave_light
