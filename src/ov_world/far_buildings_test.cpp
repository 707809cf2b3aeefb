/*
 * Checks the far buildings reader against files built in memory by the sample writers. `two_tiles`
 * is the shared starting point: one test reads it back unchanged, and the other spoils one thing
 * at a time and expects the exact error text. Its chunk coordinates sit at tile borders and below
 * zero, where a wrong rounding in the tile check would show.
 */
#include "ov_world/far_buildings.hpp"

#include "ov_world/sample/far_writers.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ov_world::far_buildings {
namespace {

using sample::far_buildings_body;
using sample::FarBuildingsFile;
using sample::FileBuildingChunk;
using sample::wrap_far_body;

std::vector<std::uint8_t> buildings_file(const FarBuildingsFile& f) {
  return wrap_far_body("OVFB", 1, far_buildings_body(f));
}

// Two tiles; the first holds chunk (-1, 17) (tile (-1, 1) by floor division) with two triangles.
FarBuildingsFile two_tiles() {
  FarBuildingsFile f;
  std::vector<std::uint16_t> coords;
  std::vector<std::uint8_t> colours;
  // Eighteen values make two triangles of nine. The largest coordinate is 16384 + 17000 = 33384,
  // above the signed 16-bit range, and the largest colour is 170, so neither cast loses anything.
  for (std::uint16_t k = 0; k < 18; ++k) {
    coords.push_back(static_cast<std::uint16_t>(16384 + 1000 * k));
    colours.push_back(static_cast<std::uint8_t>(10 * k));
  }
  // Chunk 17 is in tile 1, and chunks 48 and 63 are the first and last columns of tile 3. The
  // second tile's chunks have no triangles, which covers empty lists.
  f.tiles = {{.x = -1, .z = 1, .chunks = {{.i = -1, .j = 17, .base = -512, .coords = coords, .colours = colours}}},
             {.x = 3, .z = 0, .chunks = {{.i = 48, .j = 15}, {.i = 63, .j = 0, .base = 7}}}};
  return f;
}

TEST(FarBuildingsRead, RoundTripsTilesAndChunksInFileOrder) {
  const FarBuildingsFile f = two_tiles();
  const auto read = read_far_buildings(buildings_file(f));
  ASSERT_TRUE(read) << read.error();
  ASSERT_EQ(read->size(), 2u);
  const FarBuildingTile& first = (*read)[0];
  EXPECT_EQ(first.x, -1);
  EXPECT_EQ(first.z, 1);
  ASSERT_EQ(first.chunks.size(), 1u);
  EXPECT_EQ(first.chunks[0], (FarBuildingChunk{.i = -1, .j = 17, .base = -512, .coords = f.tiles[0].chunks[0].coords,
                                               .colours = f.tiles[0].chunks[0].colours}));
  ASSERT_EQ((*read)[1].chunks.size(), 2u);
  EXPECT_EQ((*read)[1].chunks[1].base, 7);
  // A file with no tiles is valid and reads as an empty list.
  EXPECT_TRUE(read_far_buildings(buildings_file({}))->empty());
}

TEST(FarBuildingsRead, RefusesBadFilesWithTheirMessage) {
  // Each case changes a fresh copy of `two_tiles`, so no change leaks into another case.
  auto with = [](auto change) {
    FarBuildingsFile f = two_tiles();
    change(f);
    return buildings_file(f);
  };
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::string message;
  };
  const std::vector<std::uint8_t> body = far_buildings_body(two_tiles());
  // The order of checks decides the message: five bytes fail on length although the magic is
  // right. In the damaged stream 0xFF selects the reserved DEFLATE block type. The cut body loses
  // one byte of the last chunk's triangle count, and j = 16 already belongs to tile row 1.
  const Case cases[] = {
      {"5 bytes", {'O', 'V', 'F', 'B', 1}, "not a far buildings file (no OVFB)"},
      {"wrong magic", wrap_far_body("OVFR", 1, body), "not a far buildings file (no OVFB)"},
      {"version 0", wrap_far_body("OVFB", 0, body), "far buildings version 0; this engine reads 1"},
      {"damaged stream", {'O', 'V', 'F', 'B', 1, 0, 0xFF}, "inflating: invalid block type"},
      {"three-byte body", wrap_far_body("OVFB", 1, std::vector<std::uint8_t>{0, 0, 0}), "far buildings file cut short"},
      {"body cut in a chunk", wrap_far_body("OVFB", 1, std::span(body).first(body.size() - 1)),
       "far buildings file cut short"},
      {"triangles beyond the body", with([](FarBuildingsFile& f) { f.tiles[1].chunks[0].triangles = 0x10000000; }),
       "far buildings file cut short"},
      {"chunk -1 filed under tile 0", with([](FarBuildingsFile& f) { f.tiles[0].x = 0; }),
       "chunk ChunkCoord { i: -1, j: 17 } filed under tile (0, 1)"},
      {"chunk j outside its tile", with([](FarBuildingsFile& f) { f.tiles[1].chunks[1].j = 16; }),
       "chunk ChunkCoord { i: 63, j: 16 } filed under tile (3, 0)"},
      {"one spare byte", with([](FarBuildingsFile& f) { f.trailing = {0}; }), "1 bytes left over"},
  };
  for (const Case& c : cases) {
    const auto read = read_far_buildings(c.bytes);
    // A file that is wrongly accepted turns into the text "read", so it fails the comparison under
    // its case name.
    EXPECT_EQ(read ? std::string("read") : read.error(), c.message) << c.name;
  }
}

}  // namespace
}  // namespace ov_world::far_buildings
