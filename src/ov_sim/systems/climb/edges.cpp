/*
 * Turns one chunk's colliders, ladders and terrain heights into a grid of mark bytes, and keeps
 * the slot table that says which chunks have theirs. A request goes to the lane as a job under a
 * ticket, and the grid reaches its slot only when a later collect matches that ticket. The jobs
 * read nothing but their request, so the slots are touched only by the calls that request and
 * file. Building first gathers boxes, then sizes the grid, then marks it, because the marking
 * writes without bounds checks.
 */
#include "ov_sim/systems/climb/edges.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/numeric.hpp"
#include "ov_platform/jobs.hpp"
#include "ov_world/chunk_data.hpp"
#include "ov_world/record_codecs.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace ov_sim::systems::climb::edges {

namespace {

constexpr std::int32_t kChunkCells = 32;
constexpr std::size_t kHeightSide = 65;

struct MarkBox {
  double x0, z0, x1, z1;
  std::uint8_t mark;
};

// A cave layer whose floor values are all NaN counts as no cave, so the chunk's terrain is still
// judged square by square.
bool has_cave(const ov_world::chunk_data::ChunkData& chunk) {
  if (!chunk.cave) return false;
  return std::ranges::any_of(chunk.cave->floor, [](float v) { return !std::isnan(v); });
}

// The larger step of a square's two edges along one axis; a NaN second edge leaves the first.
double larger_step(double first, double second) { return std::isnan(second) ? first : std::fmax(first, second); }

void mark_terrain(const ov_world::chunk_data::ChunkData& chunk, double threshold, EdgeGrid& grid) {
  const std::int32_t own_x = kChunkCells * chunk.coord.i;
  const std::int32_t own_z = kChunkCells * chunk.coord.j;
  // Takes world cell indices, not chunk-local ones, and relies on the grid covering the chunk's
  // own 32 × 32 cells.
  auto cell = [&](std::int32_t column, std::int32_t row) -> std::uint8_t& {
    return grid.cells[static_cast<std::size_t>(row - grid.z0) * static_cast<std::size_t>(grid.width) +
                      static_cast<std::size_t>(column - grid.x0)];
  };
  if (has_cave(chunk) || chunk.heights.size() != kHeightSide * kHeightSide) {
    for (std::int32_t row = own_z; row < own_z + kChunkCells; ++row) {
      for (std::int32_t column = own_x; column < own_x + kChunkCells; ++column) cell(column, row) |= kMarkSteep;
    }
    return;
  }
  // The two axes' steps combine as a slope: with a threshold of 1, steps of 0.8 and 0.6 give 1.0
  // and mark the square, though neither reaches the limit alone.
  const double limit = 0.999 * threshold;
  auto h = [&](std::size_t r, std::size_t c) { return static_cast<double>(chunk.heights[r * kHeightSide + c]); };
  for (std::size_t r = 0; r + 1 < kHeightSide; ++r) {
    for (std::size_t c = 0; c + 1 < kHeightSide; ++c) {
      const double along_z = larger_step(std::fabs(h(r + 1, c) - h(r, c)), std::fabs(h(r + 1, c + 1) - h(r, c + 1)));
      const double along_x = larger_step(std::fabs(h(r, c) - h(r, c + 1)), std::fabs(h(r + 1, c + 1) - h(r + 1, c)));
      // Written as a negated >= so that a NaN slope, left when both edges along an axis are NaN,
      // skips the square instead of marking it.
      if (!(std::sqrt(along_z * along_z + along_x * along_x) >= limit)) continue;
      // Squares are a metre and cells two: each cell gathers four squares.
      cell(own_x + static_cast<std::int32_t>(c / 2), own_z + static_cast<std::int32_t>(r / 2)) |= kMarkSteep;
    }
  }
}

}  // namespace

std::int32_t edge_cell(double v) {
  if (std::isnan(v)) return 0;
  // Floor rather than truncation keeps cells even across zero: -0.5 gives cell -1, not 0.
  // Saturating covers infinities and huge coordinates.
  return ov_base::saturating_cast<std::int32_t>(std::floor(v * 0.5));
}

EdgeGrid build_edge_grid(const ov_world::chunk_data::ChunkData& chunk, double threshold) {
  std::int32_t low_x = kChunkCells * chunk.coord.i;
  std::int32_t low_z = kChunkCells * chunk.coord.j;
  std::int32_t high_x = low_x + kChunkCells - 1;
  std::int32_t high_z = low_z + kChunkCells - 1;
  std::vector<MarkBox> boxes;
  if (chunk.solids) {
    for (const ov_world::chunk_data::Collider& c : chunk.solids->colliders) {
      const double height = c.top - c.base;
      boxes.push_back({c.x - c.radius, c.z - c.radius, c.x + c.radius, c.z + c.radius,
                       std::isfinite(height) ? static_cast<std::uint8_t>(kMarkSolid | kMarkTopped) : kMarkSolid});
    }
    for (const ov_world::chunk_data::LadderProp& ladder : chunk.solids->props.ladders) {
      // A ladder without a top position shrinks to the point of its foot, which still marks one
      // cell.
      const double top_x = std::isnan(ladder.top[0]) ? ladder.x : ladder.top[0];
      const double top_z = std::isnan(ladder.top[2]) ? ladder.z : ladder.top[2];
      boxes.push_back({std::fmin(ladder.x, top_x), std::fmin(ladder.z, top_z), std::fmax(ladder.x, top_x),
                       std::fmax(ladder.z, top_z), kMarkLadder});
    }
  }
  // Colliders may overhang the chunk: in chunk 0, one at x = 63.5 with radius 1 reaches 64.5, cell
  // 32, so the width grows from 32 to 33. The overhanging mark lives in this chunk's grid alone.
  for (const MarkBox& box : boxes) {
    low_x = std::min(low_x, edge_cell(box.x0));
    high_x = std::max(high_x, edge_cell(box.x1));
    low_z = std::min(low_z, edge_cell(box.z0));
    high_z = std::max(high_z, edge_cell(box.z1));
  }
  EdgeGrid grid;
  grid.x0 = low_x;
  grid.z0 = low_z;
  grid.width = high_x - low_x + 1;
  grid.height = high_z - low_z + 1;
  grid.cells.assign(static_cast<std::size_t>(grid.width) * static_cast<std::size_t>(grid.height), 0);
  for (const MarkBox& box : boxes) {
    for (std::int32_t row = edge_cell(box.z0); row <= edge_cell(box.z1); ++row) {
      for (std::int32_t column = edge_cell(box.x0); column <= edge_cell(box.x1); ++column) {
        grid.cells[static_cast<std::size_t>(row - grid.z0) * static_cast<std::size_t>(grid.width) +
                   static_cast<std::size_t>(column - grid.x0)] |= box.mark;
      }
    }
  }
  mark_terrain(chunk, threshold, grid);
  if (chunk.solids) grid.ladders = chunk.solids->props.ladders;
  return grid;
}

std::uint8_t marks_at(const EdgeGrid& grid, double x, double z) {
  // Subtracting in 64 bits matters because a far coordinate saturates: 2147483647 minus an x0 of
  // -32 would overflow 32 bits.
  const std::int64_t column = std::int64_t{edge_cell(x)} - grid.x0;
  const std::int64_t row = std::int64_t{edge_cell(z)} - grid.z0;
  if (column < 0 || row < 0 || column >= grid.width || row >= grid.height) return 0;
  return grid.cells[static_cast<std::size_t>(row * grid.width + column)];
}

EdgeGrid grid_of(const ClimbEdgesRequest& request) {
  return build_edge_grid(*request.chunk->data<ov_world::chunk_data::ChunkData>(), request.step);
}

void request_edges(ClimbEdges& edges, std::shared_ptr<const ov_world::chunk_data::ChunkData> chunk, double reach) {
  // Copied before the chunk pointer is moved into the request, which leaves it null.
  const ov_world::ChunkCoord coord = chunk->coord;
  ClimbEdgesRequest request{ov_world::record_codecs::chunk_data_attachment(std::move(chunk)), reach};
  const std::uint64_t ticket = edges.lane.spawn_on(edges.start_job, std::move(request), &grid_of);
  edges.slots.insert_or_assign(coord, Pending{ticket});
}

namespace {

void file(ClimbEdges& edges, std::vector<std::pair<std::uint64_t, EdgeGrid>> taken) {
  for (auto& [ticket, grid] : taken) {
    // Tickets are never reused, so at most one slot waits for each; the scan is over the chunks held, a few
    // hundred at most.
    for (auto& [coord, slot] : edges.slots) {
      const Pending* pending = std::get_if<Pending>(&slot);
      if (pending == nullptr || pending->ticket != ticket) continue;
      // The assignment destroys the Pending that `pending` points at and the grid has been moved
      // out, so the scan must stop here.
      slot = Ready{std::make_shared<const EdgeGrid>(std::move(grid))};
      break;
    }
  }
}

}  // namespace

void collect(ClimbEdges& edges) { file(edges, edges.lane.collect(&grid_of)); }

void collect_all(ClimbEdges& edges) { file(edges, edges.lane.collect_all(&grid_of)); }

void collect_climb_edges(ov_ecs::ResMut<ClimbEdges> edges) { collect_all(*edges); }

}  // namespace ov_sim::systems::climb::edges
