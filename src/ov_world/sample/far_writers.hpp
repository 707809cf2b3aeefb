// This file defines the writers of the far scenery files for tests, fuzz seeds and benchmarks: far terrain
// (OVFR), far rock tiles (OVRK), far trees (OVFT) and far buildings (OVFB). The game only reads these files;
// outside tools bake them.
//
// Levels of use:
//   write_far_terrain(FarTerrainFile{.columns = 3, .rows = 2, .levels = {...}})   // a sound file
//   FarTerrainFile f = ...; f.body_size = 7; write_far_terrain(f)                 // a header that lies
//   wrap_far_body("OVFT", 1, bytes)                                               // any body behind a header
//
// Traps of the formats, which the writers keep so that tests can build them on purpose:
// - heights are stored as residuals: the first point of a row from the point above, every other point from
//   its left neighbour. The writers take the decoded levels (0 to 65535) and form the residuals themselves.
// - the far terrain and rock headers carry the body size; a file whose stream gives another length is read
//   as a size failure, not a stream failure.
// - OVFT and OVFB headers are six bytes and carry no size: the body is whatever the stream gives.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ov_world::sample {

// The residuals (u16 each, little-endian, 2 bytes a point) that code `levels`, a grid of `columns` points a
// row, in the far files' order.
std::vector<std::uint8_t> far_residuals(std::span<const std::uint16_t> levels, std::uint64_t columns);

// A far terrain file in stored form. Every plane holds columns × rows entries.
struct FarTerrainFile {
  std::uint16_t version = 1;
  std::uint16_t spacing = 16;
  std::array<std::int32_t, 2> origin{};
  std::uint32_t columns = 0;
  std::uint32_t rows = 0;
  std::array<std::int32_t, 2> fine_origin{};
  float lowest = 0;
  float highest = 65535;
  std::vector<std::uint16_t> levels{};  // decoded levels; the file stores their residuals
  std::vector<std::uint8_t> red{}, green{}, blue{};
  std::vector<std::uint8_t> quarters{};  // read as byte × 0.25
  std::vector<std::uint8_t> water{};
  std::vector<std::uint16_t> snow{};                  // read as value − 1000 metres
  std::optional<std::uint32_t> body_size{};           // the header's body size; the body's true length when absent
  std::optional<std::vector<std::uint8_t>> stream{};  // written in place of the deflated body when set
};

// A grid of `columns` × `rows` points with every plane filled from the point's index, for tests that need
// a sound file of some size.
FarTerrainFile sample_far_terrain(std::uint32_t columns, std::uint32_t rows);

// The inflated body of `file`: its seven planes.
std::vector<std::uint8_t> far_terrain_body(const FarTerrainFile& file);
// The whole file: header, then the deflated body (or `stream`).
std::vector<std::uint8_t> write_far_terrain(const FarTerrainFile& file);

// A far rock tile file in stored form. `levels` and `kinds` hold side × side entries.
struct FarRockFile {
  std::uint16_t version = 1;
  std::uint16_t spacing = 4;
  std::array<std::int32_t, 2> origin{};
  std::uint32_t side = 0;
  float lowest = 0;
  float highest = 65535;
  std::vector<std::uint16_t> levels{};
  std::vector<std::uint8_t> kinds{};
  std::optional<std::uint32_t> body_size{};
  std::optional<std::vector<std::uint8_t>> stream{};
};

std::vector<std::uint8_t> far_rock_body(const FarRockFile& file);
std::vector<std::uint8_t> write_far_rock(const FarRockFile& file);

// One far tree in stored form.
struct FileTree {
  std::uint16_t model = 0;
  std::uint8_t variant = 0;
  std::uint8_t yaw = 0;  // 1/256 of a turn
  std::uint16_t x = 0;   // 1/64 m
  std::uint16_t z = 0;
  std::uint16_t y = 0;               // 1/20 m above the tile's base height
  std::uint16_t width_scale = 4096;  // 1/4096
  std::uint16_t height_scale = 4096;
};

struct FileTreeTile {
  std::int32_t x = 0;
  std::int32_t z = 0;
  float base = 0;
  std::vector<FileTree> trees{};
  std::optional<std::uint32_t> count{};  // the stored tree count; the list's size when absent
};

// A far trees file in stored form.
struct FarTreesFile {
  std::vector<std::string> names{};  // raw bytes, written as they are
  std::vector<FileTreeTile> tiles{};
  std::optional<std::uint32_t> tile_count{};  // the stored tile count; the list's size when absent
  std::vector<std::uint8_t> trailing{};       // bytes after the last tile
};

std::vector<std::uint8_t> far_trees_body(const FarTreesFile& file);

// One chunk of far buildings in stored form.
struct FileBuildingChunk {
  std::int32_t i = 0;
  std::int32_t j = 0;
  std::int32_t base = 0;
  std::vector<std::uint16_t> coords{};       // 9 per triangle
  std::vector<std::uint8_t> colours{};       // 9 per triangle
  std::optional<std::uint32_t> triangles{};  // the stored count; coords.size() / 9 when absent
};

struct FileBuildingTile {
  std::int32_t x = 0;
  std::int32_t z = 0;
  std::vector<FileBuildingChunk> chunks{};
};

// A far buildings file in stored form.
struct FarBuildingsFile {
  std::vector<FileBuildingTile> tiles{};
  std::vector<std::uint8_t> trailing{};  // bytes after the last tile
};

std::vector<std::uint8_t> far_buildings_body(const FarBuildingsFile& file);

// A six-byte header (magic, u16 version) and the raw DEFLATE of `body`: a far trees or far buildings file.
std::vector<std::uint8_t> wrap_far_body(std::string_view magic, std::uint16_t version,
                                        std::span<const std::uint8_t> body);

// The far scenery of the sample world, as (path, bytes) pairs: a coarse map of 257 × 257 points 32 m apart
// from (−4096, −4096) with the tile origin one tile in (a 6 × 6 grid of 1024 m tiles from (−3072, −3072)),
// the four fine tiles of 129 × 129 points 8 m apart around the world's zero, "far/beyond.bin" with two maps
// west and east of the world, "chunks/fartrees.bin" and "far/buildings.bin". The land is gentle hills.
std::vector<std::pair<std::string, std::vector<std::uint8_t>>> sample_far_files();

// The far grid's side in tiles: the coarse map of `sample_far_files` lays out 6 × 6 tiles.
inline constexpr std::int32_t kFarGridTiles = 6;

// What a far bake of the whole sample land writes beside `sample_far_files`, as (path, bytes) pairs: every
// fine tile of the grid (those four among them, the same bytes), the rock tile of each (the same land, 4 m
// apart with a 16 m margin) and the rock index listing all of them. A player anywhere on the grid finds every
// tile the far loaders ask for.
std::vector<std::pair<std::string, std::vector<std::uint8_t>>> sample_far_grid_files();

}  // namespace ov_world::sample
