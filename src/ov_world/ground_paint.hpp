// This file defines the paint grid of a chunk, a 9 × 9 lattice of ground-paint records 8 m apart that is
// filled lazily as the ground mesh builder asks for it, and `sample_paint`, which blends the records of the
// lattice around a whole-metre point of the chunk.
//
// How a lattice point's record is computed (from the chunk's ground layers and plant weights) belongs to
// the vegetation code; the grid takes it as a function, so each of the 81 records is computed at most once
// however many of the chunk's 65 × 65 vertices are sampled. (The same cell function is also called
// `paint_point`.)
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ov_world::cover {
struct GroundLayers;
}

namespace ov_world::ground_paint {

// The ground paint of one point: nine numbers that sampling blends independently.
struct PaintCell {
  double moss = 0;
  double berries = 0;
  double heath = 0;
  double litter = 0;
  double mound = 0;
  double juniper = 0;
  double campion = 0;
  double heath_cover = 0;
  double sphagnum = 0;
  friend bool operator==(const PaintCell&, const PaintCell&) = default;
};

// The paint lattice of one chunk: 9 × 9 slots, cell (a, b) standing for chunk-local point (8a, 8b), each
// computed on its first request. A grid belongs to the one job that meshes its chunk; it is not shared.
class PaintGrid {
 public:
  // Computes the record of cell (a, b), a and b from 0 to 8.
  using CellFunction = std::function<PaintCell(std::uint32_t a, std::uint32_t b)>;

  explicit PaintGrid(CellFunction compute) : compute_(std::move(compute)) {}

  // The record of cell (a, b): computed and kept on the first request, the kept record afterwards.
  // a or b above 8 stops the program.
  const PaintCell& paint_cell(std::uint32_t a, std::uint32_t b);

 private:
  struct Slot {
    bool ready = false;
    PaintCell cell;
  };
  CellFunction compute_;
  std::array<Slot, 81> slots_{};
};

// The paint at whole chunk-local metres (x, z), each 0 to 64: the bilinear blend of the four lattice
// records around it, along x first, then along z. x or z above 64 stops the program.
PaintCell sample_paint(PaintGrid& grid, std::uint32_t x, std::uint32_t z);

// A plant kind and its weight in a paint group.
struct PaintWeight {
  std::uint16_t kind = 0;
  double weight = 0.0;
  friend bool operator==(const PaintWeight&, const PaintWeight&) = default;
};

// The weighted plant groups of the paint and its four single kinds (`PAINT_GROUPS`).
struct PaintGroups {
  std::vector<PaintWeight> moss;
  std::vector<PaintWeight> berries;
  std::vector<PaintWeight> heath;
  std::vector<PaintWeight> litter;
  std::vector<PaintWeight> grasses;
  std::uint16_t moss_mound = 0;
  std::uint16_t creeping_juniper = 0;
  std::uint16_t moss_campion = 0;
  std::uint16_t sphagnum = 0;
};
// The groups, built on first use from any thread after the plant name lookup.
const PaintGroups& paint_groups();

// The (kind, weight) pairs of the names the map holds, in list order; other names are left out.
std::vector<PaintWeight> resolve_group(std::span<const std::pair<std::string_view, double>> plants,
                                       const std::unordered_map<std::string_view, std::uint16_t>& names);

// The paint record of lattice point (a, b) of a chunk: the base plant weights of ground-layer vertex
// (8a, 8b), with `height` in place of the vertex's own height, summed into the moss, berry, heath, litter
// and grass groups and weighed by a coarse noise. The cell function of a chunk's `PaintGrid`.
PaintCell paint_point(const cover::GroundLayers& layers, double height, std::uint32_t a, std::uint32_t b);

// A paint grid over a chunk's ground layers, which it borrows for as long as it lives.
PaintGrid layer_paint_grid(const cover::GroundLayers& layers, double height);

}  // namespace ov_world::ground_paint
