// This file defines the inputs the ground mesh job hands to each of its passes (`GroundInputs`): the chunk's
// content, its ground layers, the optional region map and paving table, the falls and the outcome of the
// falls test; and `PavingTable`, the per-metre look of paved ground read from the paving file.
#pragma once

#include "ov_world/chunk_data.hpp"
#include "ov_world/cover/ground_layers.hpp"
#include "ov_world/falls.hpp"
#include "ov_world/regions.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>

namespace ov_world::ground {

// The look of one paved cell.
struct PavingCell {
  std::uint8_t wear = 0;   // how worn the stones are
  std::uint8_t moss = 0;   // moss between the stones
  std::uint8_t stone = 0;  // which stone is laid
  friend bool operator==(const PavingCell&, const PavingCell&) = default;
};

// Paved cells by whole-metre world position of the ground grid's vertices. Only looked up, never walked.
class PavingTable {
 public:
  explicit PavingTable(std::size_t capacity = 0) { cells_.reserve(capacity); }
  // Sets cell (x, z), replacing an earlier record of the same cell.
  void set(std::int32_t x, std::int32_t z, PavingCell cell) { cells_[key(x, z)] = cell; }
  std::optional<PavingCell> at(std::int32_t x, std::int32_t z) const {
    const auto it = cells_.find(key(x, z));
    if (it == cells_.end()) return std::nullopt;
    return it->second;
  }
  std::size_t size() const { return cells_.size(); }

 private:
  static std::uint64_t key(std::int32_t x, std::int32_t z) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) << 32) | static_cast<std::uint32_t>(z);
  }
  std::unordered_map<std::uint64_t, PavingCell> cells_;
};

// What each pass reads, borrowed for one build.
struct GroundInputs {
  const chunk_data::ChunkData& chunk;
  const cover::GroundLayers& layers;
  const regions::RegionMap* regions = nullptr;  // absent without a region map
  const PavingTable* paving = nullptr;          // absent without a paving table
  std::span<const Fall> falls;
  bool falls_near = false;  // the falls test's outcome: only then are the falls looked at
  double x0 = 0.0;          // 64 i
  double z0 = 0.0;          // 64 j
};

}  // namespace ov_world::ground
