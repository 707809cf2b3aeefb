// This file defines `TerrainMap`, the simulation's one view of the ground: the shared data of every loaded
// chunk by coordinate, and the indexes kept beside it (decks spread over every loaded chunk they overlap, one
// cave cell record per chunk with a cave layer, whether any chunk has caves). Its queries answer height,
// water, cave, ground class and raised walking surface at a world point; none of them fails, and a point over
// a chunk that is not loaded reads as height 0.0, no water, no cave and class byte 0.
//
// The queries on one chunk's content in chunk-local metres, without a map, are in chunk_queries.hpp.
//
// How the chunk data's fields are read here: the ground class is `ChunkData::ground_a`, the second class
// `ground_b`, the cave floor and ceiling `cave->floor` and `cave->roof`, and a chunk's decks are the deck props
// of its `solids`, each read by `deck_from_prop`.
#pragma once

#include "ov_world/chunk_coord.hpp"
#include "ov_world/chunk_data.hpp"
#include "ov_world/chunk_solids.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

namespace ov_world::terrain {

// A shared, read-only chunk content as the streaming systems hand it over.
using SharedChunk = std::shared_ptr<const chunk_data::ChunkData>;

// A raised walking surface: a bridge deck, a flight of steps or a hump, copied from a chunk's deck prop.
struct Deck {
  std::vector<double> treads;        // stairs: tread top heights, metres, from the start of the run
  std::array<double, 2> axis{1, 0};  // cos and sin of the deck's length direction in x and z
  double centre_x = 0;               // world metres
  double centre_z = 0;
  double half_length = 0;   // metres along the axis
  double width = 0;         // metres across the axis (along it for stairs)
  double start_height = 0;  // top at the start of the length, metres
  double end_height = 0;    // top at its end, metres
  double rise = 0;          // extra height of the arch or crown, metres
  double tread_offset = 0;  // stairs: where the run starts, metres across the axis
  double tread_length = 0;  // stairs: depth of one tread, metres
  chunk_data::DeckForm form{};
  friend bool operator==(const Deck&, const Deck&) = default;
};

// The deck a deck prop describes. The prop's letters map as a half length, b width, c start height, e end
// height, f rise, g tread offset, h tread length; its facing is the axis and its position the centre.
Deck deck_from_prop(const chunk_data::DeckProp& prop);

// The cave cells of one chunk with a cave layer, 64 × 64 one-metre cells, index = column + 64 × row.
struct CaveCells {
  static constexpr std::size_t kSide = 64;
  std::array<std::uint8_t, kSide * kSide> open{};     // 1 when the cell's four cave floor corners are numbers
  std::array<double, kSide * kSide> centre_height{};  // mean of the cell's four ground heights; 0 without heights
  // 1 when the cell and its eight neighbours all lie in this chunk and none is open: no point of the cell has
  // a cave sample of its own or beside it. Cells on the chunk's border stay 0, since their neighbours belong
  // to chunks that come and go.
  std::array<std::uint8_t, kSide * kSide> closed_around{};
};

// The playable rectangle of a world, metres.
struct Bounds {
  double min_x = 0;
  double min_z = 0;
  double max_x = 0;
  double max_z = 0;
};

// The arena of the attack-wave game: a round fighting ground with a raised dais at its centre.
struct Arena {
  double centre_x = 0;
  double centre_z = 0;
  double radius = 0;  // metres; 0 or less gives no dais
};

// Where a point falls on a chunk grid: its cell (column, row, each 0 to 63) and the fractions inside it
// (each 0 to 1; 1 only when the point rounded onto the chunk's far edge).
struct GridCell {
  std::size_t column = 0;
  std::size_t row = 0;
  double fx = 0;
  double fz = 0;
};

// The cell of the world point (x, z) in chunk `c`, computed in 64 bits: a NaN or infinite coordinate gives
// a cell inside the grid, never an index outside it.
GridCell grid_cell(ChunkCoord c, double x, double z);

// The bilinear sample of a 65-wide grid at a cell; the grid must hold the cell's four corners.
double bilinear(std::span<const float> grid, const GridCell& cell);

// The top of a deck at (x, z), or none when the deck does not cover the point.
std::optional<double> deck_top_at(const Deck& deck, double x, double z);

// Sorts chunk coordinates by i, then j: an insertion sort for up to 20 keys, a general sort above.
void sort_chunk_coords(std::vector<ChunkCoord>& coords);

// A hash of a chunk coordinate for the map's tables.
struct ChunkCoordHash {
  std::size_t operator()(ChunkCoord c) const {
    const std::uint64_t key =
        static_cast<std::uint64_t>(static_cast<std::uint32_t>(c.i)) << 32 | static_cast<std::uint32_t>(c.j);
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 17);
  }
};

// The loaded chunks and their ground queries. Belongs to one simulation world; queries only read it, insert
// and remove need the map to itself.
class TerrainMap {
 public:
  TerrainMap() = default;
  TerrainMap(std::optional<Bounds> bounds, std::optional<Arena> arena);
  // A copy builds its own chunk window, which points into its own tables; moves keep the tables' elements.
  TerrainMap(const TerrainMap& other);
  TerrainMap& operator=(const TerrainMap& other);
  TerrainMap(TerrainMap&&) noexcept = default;
  TerrainMap& operator=(TerrainMap&&) noexcept = default;

  const std::optional<Bounds>& bounds() const { return bounds_; }
  const std::optional<Arena>& arena() const { return arena_; }

  // Ground height at (x, z); 0.0 where no chunk is loaded or its height grid is incomplete.
  double height_at(double x, double z) const;
  // The water surface over (x, z) when it stands strictly above the ground.
  std::optional<double> water_level_at(double x, double z) const;
  // The cave floor and ceiling under (x, z) when a cave runs there.
  std::optional<std::array<double, 2>> cave_heights_at(double x, double z) const;
  // The ground class byte of the nearest grid sample; 0 where no chunk is loaded.
  std::uint8_t ground_byte_at(double x, double z) const;
  // The second class byte of the nearest grid sample; 0 where no chunk is loaded.
  std::uint8_t second_class_at(double x, double z) const;
  // Whether some chunk (i, j) with i0 ≤ i ≤ i1 is loaded and has a cave layer.
  bool strip_has_layer(std::int32_t i0, std::int32_t i1, std::int32_t j) const;
  // Whether every chunk (i, j) with i0 ≤ i ≤ i1 is loaded (true for an empty strip).
  bool strip_loaded(std::int32_t i0, std::int32_t i1, std::int32_t j) const;
  // The top of the highest raised walking surface (deck or arena dais) over (x, z).
  std::optional<double> ground_offset_at(double x, double z) const;

  // Adds a chunk under its own coordinate, replacing one already there, and rebuilds the indexes.
  void insert_chunk(SharedChunk data);
  // Removes chunk (i, j) and rebuilds the indexes when it was loaded.
  void remove_chunk(std::int32_t i, std::int32_t j);
  // Recomputes whether any chunk has caves and the deck lists.
  void rebuild_indexes();

  // The loaded chunk at `c`, or null.
  const chunk_data::ChunkData* chunk(ChunkCoord c) const;
  // The decks over chunk `c` in source order (empty when none or not loaded).
  std::span<const Deck> decks(ChunkCoord c) const;
  // The cave cells of chunk `c`, or null when it has no cave layer or is not loaded.
  const CaveCells* cave_cells(ChunkCoord c) const;
  // Whether some loaded chunk has a cave layer.
  bool caves() const { return caves_; }
  std::size_t loaded_count() const { return chunks_.size(); }

 private:
  // A loaded chunk as the queries read it: its content and its deck list.
  struct Slot {
    const chunk_data::ChunkData* data = nullptr;
    const std::vector<Deck>* decks = nullptr;
    const CaveCells* cave_cells = nullptr;  // only filled in the window
  };

  Slot slot(ChunkCoord c) const;
  std::uint8_t class_byte_at(double x, double z, bool second) const;
  void spread_deck(const Deck& deck);
  void rebuild_window();

  std::optional<Bounds> bounds_;
  std::optional<Arena> arena_;
  std::unordered_map<ChunkCoord, SharedChunk, ChunkCoordHash> chunks_;
  std::unordered_map<ChunkCoord, std::vector<Deck>, ChunkCoordHash> decks_;
  std::unordered_map<ChunkCoord, std::shared_ptr<const CaveCells>, ChunkCoordHash> cave_cells_;
  bool caves_ = false;

  // The loaded chunks sorted by coordinate, rebuilt with the indexes.
  std::vector<ChunkCoord> loaded_;
  // A dense table of slots over the rectangle of loaded chunks, so that a query finds its chunk with one
  // subtraction and one read instead of a hash look-up. Empty when the chunks lie too far apart; the
  // queries then look in the hash tables. Points into `chunks_` and `decks_`, whose elements stay put.
  std::vector<Slot> window_;
  std::int64_t window_i_ = 0;  // chunk i of the window's first column
  std::int64_t window_j_ = 0;
  std::int64_t window_width_ = 0;
  std::int64_t window_height_ = 0;
};

}  // namespace ov_world::terrain
