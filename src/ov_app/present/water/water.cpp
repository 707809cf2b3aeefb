/*
 * Turns river text into polylines with distances, and one chunk's water heights into a mesh. The
 * mesh job gathers a working grid of levels from the chunk and its neighbours, derives the flow
 * from it, gives that flow to the river distance step, and crops the results to the chunk's own
 * points for the grid builder. NaN marks a dry point, and a flow of exactly zero marks still
 * water, which the river step tests for. Grids are row-major, z the row and x the column, one
 * metre apart. Nothing is kept between calls.
 */
#include "ov_app/present/water/water.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/float_text.hpp"
#include "ov_base/utf8.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

namespace ov_app::water {

namespace {

// Speed per unit of smoothed slope: the floor below is reached at a slope of 0.001875 and the cap
// at 0.125.
constexpr float kGain = 16.0f;
constexpr float kSpeedFloor = 0.03f;
constexpr float kSpeedCap = 2.0f;
// Half the side of a square around the chunk's centre. The chunk reaches 32 from its centre, so
// river points up to 92 past its edges still count.
constexpr double kRiverWindow = 124.0;

// A count from a number: fractions cut toward zero, negative and NaN 0, 2^64 and more the largest.
std::uint64_t count_of(double v) {
  if (!(v > 0.0)) return 0;
  // Tested before the cast, since converting an out-of-range double to an integer is undefined.
  if (v >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(v);
}

// Index into the working grid only, with no bounds check; chunk-local coordinates need kBorder
// added first.
std::size_t at(int r, int c) { return static_cast<std::size_t>(r) * kWork + static_cast<std::size_t>(c); }

}  // namespace

std::vector<River> parse_rivers(std::string_view text) {
  std::vector<River> rivers;
  for (const std::string_view raw : ov_base::split_lines(text)) {
    const std::string_view line = ov_base::trim(raw);
    // Only a leading '#' makes a comment. Further along it is a dropped word, and the numbers
    // after it still count.
    if (line.starts_with('#')) continue;
    std::vector<double> v;
    for (const std::string_view piece : ov_base::split_whitespace(line)) {
      if (const std::optional<double> number = ov_base::parse_f64(piece)) v.push_back(*number);
    }
    if (v.empty()) continue;
    const std::uint64_t n = count_of(v[0]);
    // The count is checked against the numbers before 4n + 1 is formed, which a huge n would wrap.
    if (n < 2 || n > (v.size() - 1) / 4 || v.size() != 4 * n + 1) continue;
    River river;
    // Needed only to find the lower end; the River does not keep the levels.
    std::vector<double> levels;
    for (std::uint64_t k = 0; k < n; ++k) {
      river.x.push_back(v[1 + 4 * k]);
      river.z.push_back(v[2 + 4 * k]);
      levels.push_back(v[3 + 4 * k]);
      river.half_width.push_back(v[4 + 4 * k]);
    }
    std::vector<double> s(n, 0.0);
    for (std::uint64_t k = 1; k < n; ++k) {
      s[k] = s[k - 1] + std::hypot(river.x[k] - river.x[k - 1], river.z[k] - river.z[k - 1]);
    }
    const double length = s[n - 1];
    // Only the two end levels decide the direction, whatever lies between. Points (0, 0) and (30,
    // 40) with levels 5 and 1 have running lengths 0 and 50, which are turned round to 50 and 0.
    const bool last_lower = levels.front() >= levels.back();
    for (std::uint64_t k = 0; k < n; ++k) river.distance.push_back(last_lower ? length - s[k] : s[k]);
    rivers.push_back(std::move(river));
  }
  return rivers;
}

// Expects kWork × kWork levels. A result depends on levels at most four cells away, one for the
// difference and one for each smoothing pass. That equals kBorder, so the cut-off at the grid's
// rim does not reach the chunk's own points.
std::vector<std::array<float, 2>> flow_field(const std::vector<float>& levels) {
  // Wet points on a grid with a dry frame one point wide, so that neighbours need no bounds tests.
  constexpr int kFramed = kWork + 2;
  std::array<std::uint8_t, static_cast<std::size_t>(kFramed) * kFramed> wet{};
  for (int r = 0; r < kWork; ++r) {
    for (int c = 0; c < kWork; ++c) wet[static_cast<std::size_t>(r + 1) * kFramed + c + 1] = !std::isnan(levels[at(r, c)]);
  }
  const auto has = [&wet](int r, int c) { return wet[static_cast<std::size_t>(r + 1) * kFramed + c + 1] != 0; };
  // Slope along one axis: the central difference when both neighbours are wet, a one-sided one
  // when only one is, otherwise 0. Levels 3, 2, 0 give (0 - 3) / 2 = -1.5 in the middle; with the
  // 3 dry, 0 - 2 = -2. A dry level must not enter the sum, or its NaN would spread through the
  // smoothing.
  const auto difference = [&](int r, int c, int dr, int dc) {
    const float h = levels[at(r, c)];
    const bool next = has(r + dr, c + dc);
    const bool before = has(r - dr, c - dc);
    if (next && before) return (levels[at(r + dr, c + dc)] - levels[at(r - dr, c - dc)]) / 2.0f;
    if (next) return levels[at(r + dr, c + dc)] - h;
    if (before) return h - levels[at(r - dr, c - dc)];
    return 0.0f;
  };
  std::vector<std::array<float, 2>> flow(levels.size(), {0.0f, 0.0f});
  for (int r = 0; r < kWork; ++r) {
    for (int c = 0; c < kWork; ++c) {
      // The minus turns the uphill slope into a downhill direction; the column step gives the x
      // part, the row step the z part.
      if (has(r, c)) flow[at(r, c)] = {-difference(r, c, 0, 1), -difference(r, c, 1, 0)};
    }
  }
  std::vector<std::array<float, 2>> next(flow.size(), {0.0f, 0.0f});
  // Each pass reads flow and writes next, so no cell averages neighbours already smoothed in the
  // same pass.
  for (int pass = 0; pass < 3; ++pass) {
    for (int r = 0; r < kWork; ++r) {
      for (int c = 0; c < kWork; ++c) {
        if (!has(r, c)) {
          next[at(r, c)] = {0.0f, 0.0f};
          continue;
        }
        float sx = 0.0f, sz = 0.0f;
        // Ends at 1 or more, because the wet cell counts itself, so the division below has no zero
        // divisor. Dry neighbours are left out rather than averaged in as zeros.
        int count = 0;
        for (int dr = -1; dr <= 1; ++dr) {
          for (int dc = -1; dc <= 1; ++dc) {
            if (!has(r + dr, c + dc)) continue;
            const std::array<float, 2>& f = flow[at(r + dr, c + dc)];
            sx += f[0];
            sz += f[1];
            ++count;
          }
        }
        next[at(r, c)] = {sx / static_cast<float>(count), sz / static_cast<float>(count)};
      }
    }
    flow.swap(next);
  }
  for (std::array<float, 2>& f : flow) {
    const float m = std::hypot(f[0], f[1]);
    const float s = kGain * m;
    // Written as a negation so that NaN also ends up still. A zero m stops here too, before the
    // division by m.
    if (!(s >= kSpeedFloor)) {
      f = {0.0f, 0.0f};
    } else {
      // Rescales the length and keeps the direction: m = 0.01 gives speed 0.16 and k = 16, while m
      // = 0.5 would give 8, is capped at 2 and gets k = 4.
      const float k = std::min(s, kSpeedCap) / m;
      f = {f[0] * k, f[1] * k};
    }
  }
  return flow;
}

std::vector<float> river_distances(const std::vector<River>& rivers, ov_world::ChunkCoord coord,
                                   const std::vector<std::array<float, 2>>& flow) {
  struct Point {
    double x, z, distance;
  };
  const double cx = 64.0 * coord.i + 32.0;
  const double cz = 64.0 * coord.j + 32.0;
  std::vector<std::vector<Point>> near;
  for (const River& river : rivers) {
    std::vector<Point> kept;
    for (std::size_t k = 0; k < river.x.size(); ++k) {
      if (std::fabs(river.x[k] - cx) <= kRiverWindow && std::fabs(river.z[k] - cz) <= kRiverWindow) {
        kept.push_back({river.x[k], river.z[k], river.distance[k]});
      }
    }
    if (!kept.empty()) near.push_back(std::move(kept));
  }
  std::vector<float> out(static_cast<std::size_t>(kPoints) * kPoints, 0.0f);
  for (int z = 0; z < kPoints; ++z) {
    for (int x = 0; x < kPoints; ++x) {
      const std::array<float, 2>& f = flow[at(z + kBorder, x + kBorder)];
      if ((f[0] == 0.0f && f[1] == 0.0f) || near.empty()) continue;
      const double px = 64.0 * coord.i + x;
      const double pz = 64.0 * coord.j + z;
      const std::vector<Point>* best_river = nullptr;
      std::size_t best = 0;
      double best_d2 = std::numeric_limits<double>::infinity();
      for (const std::vector<Point>& river : near) {
        for (std::size_t k = 0; k < river.size(); ++k) {
          const double d2 = (river[k].x - px) * (river[k].x - px) + (river[k].z - pz) * (river[k].z - pz);
          // The strict comparison lets the earlier river, and the earlier point within it, win a
          // tie.
          if (d2 < best_d2) {
            best_d2 = d2;
            best_river = &river;
            best = k;
          }
        }
      }
      if (best_river == nullptr) continue;
      const std::vector<Point>& river = *best_river;
      double value = river[best].distance;
      if (river.size() > 1) {
        const Point& p = river[best];
        // The last point pairs with the one before it. The formula below holds either way, since
        // the direction and the distance difference change sign together.
        const Point& m = best + 1 < river.size() ? river[best + 1] : river[best - 1];
        double l = std::hypot(m.x - p.x, m.z - p.z);
        // Two points in one place would give 0 / 0; with 1 the projection is 0 and the value is
        // the point's own distance.
        if (!(l > 0.0)) l = 1.0;
        // Projects onto the segment's line without clamping, so distances run on past an end. With
        // p at (20, 10), distance 20, and m at (0, 10), distance 0, the point (40, 10) gets 20 +
        // (-20) × (-400) / 400 = 40.
        value = p.distance + (m.distance - p.distance) * ((px - p.x) * (m.x - p.x) + (pz - p.z) * (m.z - p.z)) / (l * l);
      }
      out[static_cast<std::size_t>(z) * kPoints + static_cast<std::size_t>(x)] = static_cast<float>(std::max(value, 0.0));
    }
  }
  return out;
}

std::optional<ov_render::water::WaterMesh> chunk_water_mesh(const WaterJob& job) {
  if (!job.slots[4]) ov_base::fatal("the chunk itself");
  const std::shared_ptr<const ov_world::chunk_data::ChunkData> own = job.slots[4]->data<ov_world::chunk_data::ChunkData>();
  const ov_world::chunk_data::ChunkData& self = *own;
  constexpr std::size_t kCount = static_cast<std::size_t>(kPoints) * kPoints;
  if (self.water.size() != kCount || std::all_of(self.water.begin(), self.water.end(), [](float h) { return std::isnan(h); })) {
    return std::nullopt;
  }
  // The slots' records, held for the job's length by the slots themselves: the chunk and its eight
  // neighbours, the first slot of a coordinate holding it; a neighbour's water of the wrong size adds nothing.
  std::array<const std::vector<float>*, 9> around{};
  for (const auto& slot : job.slots) {
    if (!slot) continue;
    const ov_world::chunk_data::ChunkData* data = slot->data<ov_world::chunk_data::ChunkData>().get();
    // Widened to 64 bits so that coordinates at opposite extremes do not overflow when subtracted.
    const std::int64_t di = std::int64_t{data->coord.i} - self.coord.i;
    const std::int64_t dj = std::int64_t{data->coord.j} - self.coord.j;
    if (di < -1 || di > 1 || dj < -1 || dj > 1) continue;
    // The place comes from the record's own coordinate, not its slot number.
    const auto k = static_cast<std::size_t>((dj + 1) * 3 + di + 1);
    if (around[k] == nullptr) around[k] = &data->water;
  }
  // 1. Levels over the working grid; the chunk's own values win on the shared edges.
  std::vector<float> levels(static_cast<std::size_t>(kWork) * kWork, std::numeric_limits<float>::quiet_NaN());
  for (int r = 0; r < kWork; ++r) {
    const int z = r - kBorder;  // chunk-local
    // The row z = 64 is first read as row 0 of the next chunk, and z = -4 as row 60 of the
    // previous one.
    const int dj = z < 0 ? -1 : z >= 64 ? 1 : 0;
    const auto lz = static_cast<std::size_t>(z - 64 * dj);
    for (int c = 0; c < kWork; ++c) {
      const int x = c - kBorder;
      const int di = x < 0 ? -1 : x >= 64 ? 1 : 0;
      const std::vector<float>* water = around[static_cast<std::size_t>((dj + 1) * 3 + di + 1)];
      // A missing neighbour leaves its cells NaN, which the steps below take as dry.
      if (water == nullptr || water->size() != kCount) continue;
      levels[at(r, c)] = (*water)[lz * kPoints + static_cast<std::size_t>(x - 64 * di)];
    }
  }
  // Must follow the loop above: it also fills the chunk's last row and column when the neighbour
  // there is missing.
  for (int z = 0; z < kPoints; ++z) {
    for (int x = 0; x < kPoints; ++x) levels[at(z + kBorder, x + kBorder)] = self.water[static_cast<std::size_t>(z) * kPoints + x];
  }
  // 2. Flow, river distances, the extended surface and its slopes.
  const std::vector<std::array<float, 2>> flow = flow_field(levels);
  const std::vector<float> along =
      river_distances(job.rivers ? *job.rivers->data<RiverList>() : RiverList{}, self.coord, flow);
  const std::vector<float> extended = ov_render::water::fill_holes(kWork, 1.0f, levels);
  const std::vector<std::array<float, 2>> slopes = ov_render::water::slopes(kWork, 1.0f, levels, extended);
  // 3. The chunk's own part into the grid builder.
  ov_render::water::WaterGridInput in;
  in.side = kPoints;
  in.step = 1.0f;
  in.surface = self.water;
  // Heights of the wrong size are replaced by a ground far below any water, keeping one value per
  // point.
  in.ground = self.heights.size() == kCount ? self.heights : std::vector<float>(kCount, -1.0e9f);
  in.beds = self.ground_a;
  in.along = along;
  in.filled.resize(kCount);
  in.slopes.resize(kCount);
  in.flows.resize(kCount);
  for (std::size_t z = 0, k = 0; z < static_cast<std::size_t>(kPoints); ++z) {
    // Working-grid index of the chunk's first point in this row: z = 0 gives 4 × 73 + 4 = 296.
    // Meanwhile k runs on through the chunk's points in the same order as the surface.
    const std::size_t row = at(static_cast<int>(z) + kBorder, kBorder);
    for (std::size_t x = 0; x < static_cast<std::size_t>(kPoints); ++x, ++k) {
      in.filled[k] = extended[row + x];
      in.slopes[k] = slopes[row + x];
      in.flows[k] = flow[row + x];
    }
  }
  return ov_render::water::build_grid(in);
}

}  // namespace ov_app::water
