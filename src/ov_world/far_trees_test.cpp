/*
 * Checks `read_far_trees` against files assembled by the sample writers. `two_tiles` is the sound
 * starting point; the tests either read it as it is or change a copy, then build the body and wrap
 * it with magic and version. The cases run from a full round trip through unusual but accepted
 * files to refused ones, whose messages must match exactly.
 */
#include "ov_world/far_trees.hpp"

#include "ov_world/sample/far_writers.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ov_world::far_trees {
namespace {

using sample::far_trees_body;
using sample::FarTreesFile;
using sample::FileTree;
using sample::FileTreeTile;
using sample::wrap_far_body;

std::vector<std::uint8_t> trees_file(const FarTreesFile& f) { return wrap_far_body("OVFT", 1, far_trees_body(f)); }

// Both tiles have one negative coordinate, so the signs of the keys are tested on each axis. The
// first tile's tree sets every field, while the second tile starts with a tree of default values.
FarTreesFile two_tiles() {
  FarTreesFile f;
  f.names = {"oak", "pine"};
  f.tiles = {
      {.x = -1, .z = 2, .base = 100.5f,
       .trees = {{.model = 1, .variant = 3, .yaw = 64, .x = 640, .z = 65535, .y = 30, .width_scale = 2048,
                  .height_scale = 8192}}},
      {.x = 4, .z = -7, .base = -3, .trees = {{}, {.model = 0, .yaw = 255}}},
  };
  return f;
}

TEST(FarTreesRead, RoundTripsNamesTilesAndTrees) {
  const auto read = read_far_trees(trees_file(two_tiles()));
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->model_names, (std::vector<std::string>{"oak", "pine"}));
  ASSERT_EQ(read->tiles.size(), 2u);
  // The raw yaw of 64 is a quarter turn, and the raw scales 2048 and 8192 become 0.5 and 2.
  const std::vector<FarTree> first = {{.x = 10,
                                       .y = 1.5f + 100.5f,
                                       .z = 65535.0f / 64.0f,
                                       .yaw = 64.0f / 256.0f * 6.2831855f,
                                       .width_scale = 0.5f,
                                       .height_scale = 2,
                                       .model = 1,
                                       .variant = 3}};
  EXPECT_EQ(read->tiles.at({-1, 2}), first);
  const auto& second = read->tiles.at({4, -7});
  ASSERT_EQ(second.size(), 2u);
  // This tree's raw height is 0, so the tile's base of -3 comes through alone.
  EXPECT_EQ(second[0].y, -3.0f);
  EXPECT_EQ(second[0].width_scale, 1.0f);
  EXPECT_EQ(second[1].yaw, 255.0f / 256.0f * 6.2831855f);
}

TEST(FarTreesRead, EdgeFormsOfSoundFiles) {
  // An empty name list and no tiles: an empty map.
  const auto empty = read_far_trees(trees_file({}));
  ASSERT_TRUE(empty) << empty.error();
  EXPECT_TRUE(empty->tiles.empty());
  // Two tiles under one key: the second one stands.
  FarTreesFile twice = two_tiles();
  // Gives the second tile the key of the first. The two hold different numbers of trees, so the
  // size of 2 below tells which one was kept.
  twice.tiles[1].x = -1;
  twice.tiles[1].z = 2;
  const auto kept = read_far_trees(trees_file(twice));
  ASSERT_TRUE(kept) << kept.error();
  ASSERT_EQ(kept->tiles.size(), 1u);
  EXPECT_EQ(kept->tiles.at({-1, 2}).size(), 2u);
  // Bytes after the last tile mean nothing; names that are not UTF-8 read lossily.
  FarTreesFile odd = two_tiles();
  odd.trailing = {1, 2, 3};
  // The byte FF never occurs in UTF-8. It reads as the replacement character U+FFFD, whose
  // encoding is EF BF BD.
  odd.names[0] = "o\xFFk";
  const auto lossy = read_far_trees(trees_file(odd));
  ASSERT_TRUE(lossy) << lossy.error();
  EXPECT_EQ(lossy->model_names[0], "o\xEF\xBF\xBDk");
}

TEST(FarTreesRead, RefusesBadFilesWithTheirMessage) {
  const std::vector<std::uint8_t> good = trees_file(two_tiles());
  // Applies one change to a fresh `two_tiles` and encodes it, so the body is damaged while magic,
  // version and compression stay sound.
  auto body_with = [](auto change) {
    FarTreesFile f = two_tiles();
    change(f);
    return trees_file(f);
  };
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::string message;
  };
  // Five bytes fail as "not a far trees file" despite the right magic, because the header needs
  // six. The stream byte FF opens a block of the reserved type 3. In "names cut" the first name
  // claims three bytes and only two follow. A tree count of 0xFFFFFFFF would need about 60 GB and
  // must be refused before any list is allocated. With two names, model 2 is the first index out
  // of range.
  std::vector<Case> cases = {
      {"5 bytes", {'O', 'V', 'F', 'T', 1}, "not a far trees file (no OVFT)"},
      {"wrong magic", wrap_far_body("OVFB", 1, far_trees_body(two_tiles())), "not a far trees file (no OVFT)"},
      {"version 2", wrap_far_body("OVFT", 2, far_trees_body(two_tiles())), "far trees version 2; this engine reads 1"},
      {"damaged stream", {'O', 'V', 'F', 'T', 1, 0, 0xFF}, "inflating: invalid block type"},
      {"one-byte body", wrap_far_body("OVFT", 1, std::vector<std::uint8_t>{0}), "far trees file cut short"},
      {"names cut", wrap_far_body("OVFT", 1, std::vector<std::uint8_t>{2, 0, 3, 'o', 'a'}), "far trees file cut short"},
      {"tile count beyond the body", body_with([](FarTreesFile& f) { f.tile_count = 0xFFFFFFFF; }),
       "far trees file cut short"},
      {"tree count beyond the body", body_with([](FarTreesFile& f) { f.tiles[1].count = 0xFFFFFFFF; }),
       "far trees file cut short"},
      {"model past the names", body_with([](FarTreesFile& f) { f.tiles[1].trees[1].model = 2; }),
       "tree of model 2, 2 models"},
  };
  for (const Case& c : cases) {
    const auto read = read_far_trees(c.bytes);
    // Accepted input yields "read", so `error()` is not called on a result that holds a value.
    EXPECT_EQ(read ? std::string("read") : read.error(), c.message) << c.name;
  }
}

}  // namespace
}  // namespace ov_world::far_trees
