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

}  // namespace ov_world::ground_paint
