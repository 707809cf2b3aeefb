// Writes the far file readers' seed inputs, made by the test writers: make_far_seeds <seeds folder> writes
// <folder>/far_terrain_fuzz, far_rock_fuzz, far_trees_fuzz and far_buildings_fuzz. Each seed is one form
// byte and then what that target's form reads: odd, a whole file; even, a body (with, for the grids, its
// size in the bytes before it).
#include "ov_platform/sample/deflate.hpp"
#include "ov_world/sample/far_writers.hpp"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

using namespace ov_world::sample;

// The head is taken by value so that the body can be appended to it and the seed leaves in one
// write. The folders come first because an ofstream does not create missing ones.
void write(const std::filesystem::path& path, std::vector<std::uint8_t> head, const std::vector<std::uint8_t>& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  head.insert(head.end(), bytes.begin(), bytes.end());
  out.write(reinterpret_cast<const char*>(head.data()), static_cast<std::streamsize>(head.size()));
}

FarRockFile sample_rock(std::uint32_t side) {
  FarRockFile f;
  f.side = side;
  f.origin = {-2048, 1024};
  for (std::uint32_t k = 0; k < side * side; ++k) {
    // Heights climb 400 a column and 30 a row: at side 12, k = 13 is column 1, row 1, so 430. The
    // last point gives 4400 + 330 = 4730, which fits 16 bits.
    f.levels.push_back(static_cast<std::uint16_t>(400 * (k % side) + 30 * (k / side)));
    f.kinds.push_back(static_cast<std::uint8_t>(k % 18));
  }
  return f;
}

FarTreesFile sample_trees() {
  FarTreesFile f;
  f.names = {"oak", "pine", "birch"};
  // Model numbers count from 0 and must stay below the number of names, or far_trees_fuzz aborts
  // on the accepted tree; 2 is the highest that three names allow.
  f.tiles = {{.x = -1, .z = 0, .base = 12, .trees = {{.model = 2, .variant = 1, .yaw = 9, .x = 100, .z = 4000}}},
             {.x = 3, .z = -2, .base = -4, .trees = {{}, {.model = 1, .y = 700}}}};
  return f;
}

FarBuildingsFile sample_buildings() {
  FarBuildingsFile f;
  // The chunk must lie in the tile it is put in below: -1 >> 4 is -1 and 33 >> 4 is 2, the tile's
  // x and z.
  FileBuildingChunk chunk{.i = -1, .j = 33, .base = 256};
  // Eighteen entries are two triangles of nine. The largest, 16384 + 300 * 17 = 21484 and 17 * 13
  // = 221, fit their 16 and 8 bits.
  for (std::uint16_t k = 0; k < 18; ++k) {
    chunk.coords.push_back(static_cast<std::uint16_t>(16384 + 300 * k));
    chunk.colours.push_back(static_cast<std::uint8_t>(k * 13));
  }
  f.tiles = {{.x = -1, .z = 2, .chunks = {chunk}}, {.x = 0, .z = 0, .chunks = {{.i = 15, .j = 0}}}};
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_far_seeds <seeds folder>\n");
    return 2;
  }
  const std::filesystem::path dir(argv[1]);

  const FarTerrainFile terrain = sample_far_terrain(9, 7);
  write(dir / "far_terrain_fuzz" / "file", {1}, write_far_terrain(terrain));
  // 32 is even, so the target takes the body form, with 32 >> 1 = 16 as the spacing. 9 and 7 must
  // repeat the terrain's size, since the target cuts or pads the body to 9 * 9 * 7 = 567 bytes.
  write(dir / "far_terrain_fuzz" / "body", {32, 9, 7}, far_terrain_body(terrain));
  write(dir / "far_terrain_fuzz" / "empty_file", {1}, write_far_terrain(FarTerrainFile{}));

  const FarRockFile rock = sample_rock(12);
  write(dir / "far_rock_fuzz" / "file", {1}, write_far_rock(rock));
  write(dir / "far_rock_fuzz" / "body", {2, 12}, far_rock_body(rock));
  // Side 2 is the smallest for which the target goes on to the height and class samplers.
  write(dir / "far_rock_fuzz" / "small_body", {0, 2}, far_rock_body(sample_rock(2)));

  write(dir / "far_trees_fuzz" / "file", {1}, wrap_far_body("OVFT", 1, far_trees_body(sample_trees())));
  write(dir / "far_trees_fuzz" / "body", {0}, far_trees_body(sample_trees()));
  write(dir / "far_trees_fuzz" / "empty_body", {0}, far_trees_body(FarTreesFile{}));

  write(dir / "far_buildings_fuzz" / "file", {1}, wrap_far_body("OVFB", 1, far_buildings_body(sample_buildings())));
  write(dir / "far_buildings_fuzz" / "body", {0}, far_buildings_body(sample_buildings()));
  write(dir / "far_buildings_fuzz" / "empty_body", {0}, far_buildings_body(FarBuildingsFile{}));
  return 0;
}
