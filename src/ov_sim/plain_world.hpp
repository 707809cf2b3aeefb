// This file defines `PlainWorld`, the world access over a terrain map alone: the loaded chunks' ground,
// water, caves and raised surfaces, and the obstacles and props they carry (solids, segments, doors, chests
// and bridge decks). The application installs it with `insert_ground`; the world that also knows the
// realm's building interiors replaces it when a realm is played.
//
// Each chunk's obstacles are read once, when the chunk comes in, into a record the list queries scan: which
// chunk fields become segments, doors and chests is tabled in docs/names.md ("Chunk data as the
// world's terrain map reads it").
//
// Caves are baked as one-metre cells; a body walking a cave feels walls as irregular as the ones it sees:
// `cave_wall_clearance` smooths the cells around a point and roughens them with fixed noise, and
// `cave_span_near` lends a point beside the cave grid its neighbouring metre's heights where the wall leaves
// room, which every cave-aware ground rule reads.
#pragma once

#include "ov_sim/ground.hpp"
#include "ov_world/chunk_coord.hpp"
#include "ov_world/chunk_solids.hpp"
#include "ov_world/terrain.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace ov_sim {

// The plain terrain world. Queries only read it; `insert_chunk` and `remove_chunk` need it to themselves.
class PlainWorld : public ground::WorldAccess {
 public:
  PlainWorld() = default;
  // A world with no chunk loaded yet, its play area and arena given.
  PlainWorld(std::optional<ov_world::terrain::Bounds> bounds, std::optional<ov_world::terrain::Arena> arena);

  const ov_world::terrain::TerrainMap& map() const { return map_; }

  double height_at(double x, double z) const override;
  std::optional<ground::CaveHeights> cave_heights_at(double x, double z) const override;
  bool caves_near(double x, double z, double r) const override;
  std::optional<double> water_level_at(double x, double z) const override;
  std::uint8_t ground_class_at(double x, double z) const override;
  std::uint8_t second_class_at(double x, double z) const override;
  std::optional<double> raised_top_at(double x, double z, std::optional<double> cap) const override;
  void solids_near(double x, double z, double r, std::vector<ground::Solid>& out) const override;
  bool area_loaded(double x0, double z0, double x1, double z1) const override;
  std::optional<ground::Rect> bounds() const override;
  std::optional<ground::Circle> arena() const override;
  double cave_wall_clearance(double x, double z, double y) const override;
  bool bridge_blocks(double x0, double z0, double x1, double z1, double y, bool under_check) const override;
  std::pair<std::optional<ground::Rect>, std::optional<ground::Circle>> bounds_with(
      std::optional<ground::Circle> circle) const override;
  void segments_near(double x, double z, double r, std::vector<ground::Segment>& out) const override;
  void doors_near(double x, double y, double z, double r, std::vector<ground::DoorHit>& out) const override;
  void chests_near(double x, double y, double z, double r, std::vector<ground::Chest>& out) const override;
  std::optional<ground::RoomHit> room_at(double x, double y, double z) const override;
  double edge_margin() const override;
  bool near_way(double x, double z) const override;
  void insert_chunk(ground::SharedChunk chunk) override;
  void remove_chunk(std::int32_t i, std::int32_t j) override;
  std::optional<ground::CaveHeights> cave_span_near(double x, double z) const override;
  std::optional<ground::CaveSpan> cave_span_over(double x, double z, double ground) const override;
  std::optional<ground::CaveSpan> cave_span(double x, double z) const override;
  double floor_height(double x, double z, std::optional<double> body) const override;
  double floor_height_with(double x, double z, std::optional<double> body,
                           std::optional<ground::CaveHeights> cave) const override;
  double raise_by_deck(double x, double z, double h, std::optional<double> body) const override;
  double stand_height(double x, double z) const override;
  double support_height(double x, double z, double y) const override;
  double roof_above(double x, double z, double y) const override;
  bool in_ground(double x, double y, double z) const override;
  bool under_roof(double x, double z, double y) const override;
  bool open_water(double x, double z) const override;
  double water_depth(double x, double z, double y) const override;
  double slope(double x, double z, double y) const override;
  std::pair<bool, double> too_steep(double x, double z, double y) const override;
  ground::Surface arena_surface(double x, double z) const override;
  ground::Surface surface_at(double x, double y, double z) const override;
  bool may_place(double x, double z) const override;
  bool outside_bounds(double x, double z, double margin) const override;
  std::optional<ground::PlainPatch> plain_patch(double x0, double z0, double x1, double z1,
                                                double reach) const override;

  // What `cave_span_near` answers without reading the cells' closed-around flags, the long way through the
  // neighbouring cells and samples: tests compare the two.
  std::optional<ground::CaveHeights> cave_span_searched(double x, double z) const;

  // A door as a chunk record keeps it: the result it gives, and the two flag bits that hide it.
  struct DoorEntry {
    ground::DoorHit hit;
    std::uint8_t bit1 = 0;  // flag bit 1 as the chunk stores it
    std::uint8_t bit2 = 0;  // flag bit 2 as the chunk stores it (the props reader keeps its negation)
  };

  // One loaded chunk's obstacles, read when the chunk comes in.
  struct ChunkRecord {
    std::shared_ptr<const ov_world::chunk_data::ChunkSolids> solids;  // null when the chunk has none
    std::vector<ground::Segment> segments;
    std::vector<DoorEntry> doors;
    // Per metre cell (column + 64 × row) of a chunk with a cave layer, what the cell adds to the cave roof a
    // plain patch over it must clear: minus infinity for nothing (the cell and its neighbours are closed),
    // NaN when no patch may hold the cell (on the chunk's border, without roof heights, or a roof corner
    // that is not a number within a million metres), else the highest roof corner of the open cells round
    // it. Empty without a cave layer. Filled when the chunk comes in, so a patch reads one value a cell.
    std::vector<double> cave_roofs;
    // Per metre cell (column + 64 × row) of a chunk with a whole height grid, what the height corners of the
    // two by two cells from it (one cell wide on the chunk's last column or row) give a plain patch: their
    // highest and lowest (`top` NaN when a corner is not a number within a million metres) and the largest
    // difference across a cell edge along x and along z. Empty without a whole grid. Filled when the chunk
    // comes in, so a patch reads one entry for every four cells.
    struct PatchCell {
      float top = 0.0f;
      float low = 0.0f;
      double slope_x = 0.0;
      double slope_z = 0.0;
    };
    std::vector<PatchCell> patch_blocks;
  };

 private:
  // Chunk ranges: columns i0..i1 and rows j0..j1, inclusive, each within i32, held in 64 bits.
  struct Reach {
    std::int64_t i0 = 0;
    std::int64_t i1 = 0;
    std::int64_t j0 = 0;
    std::int64_t j1 = 0;
  };
  static Reach reach(double x0, double z0, double x1, double z1);
  // Calls `visit(coord, record)` for every loaded chunk of the reach, rows upward and columns upward in
  // each row, touching no more entries than the loaded chunks.
  template <class F>
  void for_each_loaded(const Reach& reach, F&& visit) const;
  bool cave_layer_within(double x, double z, double r) const;
  // Whether a chunk of the reach has a cave layer.
  bool cave_layer_in(const Reach& near) const;
  // A metre cell for a body with its feet at y: in a cave, a wall (its ground more than 1.2 m above the
  // feet), or plain open.
  enum class CaveCellState : std::uint8_t { Open, Cave, Wall };
  CaveCellState cell_state(std::int64_t c, std::int64_t r, double y) const;
  std::optional<ground::CaveSpan> span_at(double x, double z, double ground) const;
  // `cave_span_near`; with `read_flags` a cell whose flag marks it and its neighbours closed answers at once.
  std::optional<ground::CaveHeights> cave_span_near_with(double x, double z, bool read_flags) const;

  // A number no other world, nor another state of this one, ever carries: taken anew when the world is
  // made, copied, moved or changed. It keys the answers a thread keeps of its last query.
  struct Stamp {
    std::uint64_t value = next();
    Stamp() = default;
    Stamp(const Stamp&) : value(next()) {}
    Stamp& operator=(const Stamp&) {
      value = next();
      return *this;
    }
    static std::uint64_t next();
  };

  Stamp stamp_;
  ov_world::terrain::TerrainMap map_;
  // The records keyed by (j, i), so that a walk in key order is rows upward, columns upward.
  std::map<std::pair<std::int32_t, std::int32_t>, ChunkRecord> records_;
};

// The record the list queries read from a chunk's shared content.
PlainWorld::ChunkRecord chunk_record(const ov_world::chunk_data::ChunkData& chunk);

}  // namespace ov_sim
