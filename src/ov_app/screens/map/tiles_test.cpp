/*
 * Checks the map's tile bookkeeping on hand-made `MapTiles` values, with no pictures read.
 * `choose_level` picks the pyramid level for a view; `plan_tiles` fills the draw list from
 * resident tiles, stamps the slots it uses with the frame number and lists missing tiles in
 * `wanted`. `request_tiles` then turns `wanted` into numbered requests and empties it. The two
 * share the `MapTiles`, so a plan has to come before the requests that serve it.
 */
#include "ov_app/screens/map/tiles.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace mt = ov_app::ui::screens::map::tiles;

// A pyramid of six levels over 8192 m: tiles of 256, 512, … 8192 m, one metre per pixel at level 0.
mt::MapTiles six_levels() {
  mt::MapTiles tiles;
  tiles.loaded = true;
  tiles.origin = 0;
  tiles.size = 8192;
  tiles.mpp = 1;
  tiles.levels = 6;
  tiles.tile = 256;
  tiles.reader = true;
  return tiles;
}

mt::TileView view_at(double x, double z, double zoom, float w, float h) {
  // At a device scale of 1, `zoom` is pixels per metre: a width of 100 at zoom 1.5 shows about 67
  // m.
  return {.area_x = 10, .area_y = 20, .area_w = w, .area_h = h, .centre_x = x, .centre_z = z, .zoom = zoom,
          .device_scale = 1};
}

TEST(MapTiles, PathsAndTextForms) {
  const mt::Key key{3, 0, 12};
  EXPECT_EQ(mt::tile_path(key), "map/3/0_12.png");
  EXPECT_EQ(mt::tile_path({0, 0, 0}), "map/0/0_0.png");
  EXPECT_EQ(mt::picture_path(mt::Index{}), "map/index.txt");
  EXPECT_EQ(mt::picture_path(mt::Icons{}), "map/icons.png");
  EXPECT_EQ(mt::picture_path(mt::Tile{key}), "map/3/0_12.png");
  EXPECT_EQ(mt::key_text(key), "Key { level: 3, i: 0, j: 12 }");
  // 4000000000 is above the signed 32-bit maximum, so it would come out negative if the number
  // were printed as signed.
  EXPECT_EQ(mt::key_text({0, 7, 4000000000u}), "Key { level: 0, i: 7, j: 4000000000 }");
  EXPECT_EQ(mt::key_text(key, true), "Key {\n    level: 3,\n    i: 0,\n    j: 12,\n}");
  EXPECT_EQ(mt::picture_text(mt::Tile{key}), "Tile(Key { level: 3, i: 0, j: 12 })");
  // The spread-out form nests: the inner key moves in by four more spaces, and each closing part
  // but the last gets a comma.
  EXPECT_EQ(mt::picture_text(mt::Tile{key}, true),
            "Tile(\n    Key {\n        level: 3,\n        i: 0,\n        j: 12,\n    },\n)");
  EXPECT_EQ(mt::picture_text(mt::Index{}), "Index");
  EXPECT_EQ(mt::picture_text(mt::Icons{}, true), "Icons");
}

TEST(MapTiles, SlotsLieInTwoPagesAroundTheIconCell) {
  // A page is 4 by 4 cells of 256 pixels, and cell 0 of page 1 belongs to the icons, so slot s
  // takes cell s + 1 counted over both pages. Slot 29 is cell 30, which is cell 14 of page 2:
  // column 2, row 3, at (512, 768).
  EXPECT_EQ(mt::slot_page(0), 1);
  EXPECT_EQ(mt::slot_cell(0), (std::array<std::uint32_t, 2>{256, 0}));
  EXPECT_EQ(mt::slot_page(14), 1);
  EXPECT_EQ(mt::slot_cell(14), (std::array<std::uint32_t, 2>{768, 768}));
  EXPECT_EQ(mt::slot_page(15), 2);
  EXPECT_EQ(mt::slot_cell(15), (std::array<std::uint32_t, 2>{0, 0}));
  EXPECT_EQ(mt::slot_page(29), 2);
  EXPECT_EQ(mt::slot_cell(29), (std::array<std::uint32_t, 2>{512, 768}));
}

TEST(MapTiles, LevelChoice) {
  struct Case {
    const char* name;
    mt::MapTiles tiles;
    mt::TileView view;
    std::uint32_t level;
  };
  mt::MapTiles one_level = six_levels();
  one_level.levels = 1;
  mt::MapTiles unloaded = six_levels();
  // The six levels stay filled in, so the answer 0 comes from `loaded` alone.
  unloaded.loaded = false;
  // At zoom 1.4 a level 0 texel of 1 m covers 1.4 px, below the 1.5 wanted, and a level 1 texel of
  // 2 m covers 2.8 px. At zoom 0.0001 even the 32 m texels of level 5 cover just 0.0032 px, so the
  // search has to end at the top level.
  const std::vector<Case> cases = {
      {"texels of 1.5 px keep level 0", six_levels(), view_at(1408, 1664, 1.5, 100, 100), 0},
      {"texels of 1.4 px take level 1", six_levels(), view_at(1408, 1664, 1.4, 100, 100), 1},
      {"20 tiles stay", six_levels(), view_at(2176, 2176, 1.5, 1500, 1100), 0},
      {"25 tiles go one level coarser", six_levels(), view_at(2176, 2176, 1.5, 1500, 1500), 1},
      {"far out ends at the top", six_levels(), view_at(4096, 4096, 0.0001, 100, 100), 5},
      {"one level", one_level, view_at(4096, 4096, 0.0001, 100, 100), 0},
      {"no index", unloaded, view_at(4096, 4096, 0.0001, 100, 100), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(mt::choose_level(c.tiles, c.view), c.level) << c.name;
}

TEST(MapTiles, ResidentTilesDrawWholeCellsAndMissingOnesTakeACoarserPart) {
  mt::MapTiles tiles = six_levels();
  tiles.frame = 77;
  // One tile in view: level 0, column 5, row 6.
  const mt::TileView view = view_at(5.5 * 256, 6.5 * 256, 1.5, 100, 100);
  std::vector<mt::TileDraw> draws;

  // Slot 16 is cell 1 of page 2, at (256, 0).
  tiles.slots[16].key = mt::Key{0, 5, 6};
  mt::plan_tiles(tiles, view, draws);
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].x0, 1280);
  EXPECT_EQ(draws[0].z1, 1792);
  EXPECT_EQ(draws[0].page, 2);
  // The coordinates run from the centre of the cell's first texel to the centre of its last, so
  // linear filtering takes in nothing of the neighbouring cells.
  EXPECT_FLOAT_EQ(draws[0].tx0, (256 + 0.5f) / 1024);
  EXPECT_FLOAT_EQ(draws[0].tx1, (256 + 255.5f) / 1024);
  EXPECT_FLOAT_EQ(draws[0].ty0, 0.5f / 1024);
  EXPECT_EQ(tiles.slots[16].last_used, 77u);
  EXPECT_TRUE(tiles.wanted.empty());

  // Gone from its slot, with its grandparent (2, 1, 1) resident in slot 0 (page 1, cell at 256, 0): the
  // quarter at column 5 mod 4 = 1 and row 6 mod 4 = 2 of that cell stands in, and the tile is wanted.
  tiles.slots[16].key.reset();
  tiles.slots[0].key = mt::Key{2, 1, 1};
  tiles.frame = 78;
  mt::plan_tiles(tiles, view, draws);
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].page, 1);
  // 255 steps lie between the first and last texel centres, and the part is measured along them:
  // its left edge is 256 + 63.75 + 0.5 = 320.25 and its right edge 256 + 127.5 + 0.5 = 384.
  EXPECT_FLOAT_EQ(draws[0].tx0, (256 + 0.25f * 255 + 0.5f) / 1024);
  EXPECT_FLOAT_EQ(draws[0].tx1, (256 + 0.5f * 255 + 0.5f) / 1024);
  EXPECT_FLOAT_EQ(draws[0].ty0, (0.5f * 255 + 0.5f) / 1024);
  EXPECT_FLOAT_EQ(draws[0].ty1, (0.75f * 255 + 0.5f) / 1024);
  // Standing in counts as use, which keeps a coarser tile from being the oldest while finer ones
  // are awaited.
  EXPECT_EQ(tiles.slots[0].last_used, 78u);
  EXPECT_EQ(tiles.wanted, (std::vector<mt::Key>{{0, 5, 6}}));

  // Wanted once only, and not again once it is asked for.
  mt::plan_tiles(tiles, view, draws);
  EXPECT_EQ(tiles.wanted.size(), 1u);
  tiles.wanted.clear();
  tiles.requests.push_back({9, mt::Tile{{0, 5, 6}}});
  mt::plan_tiles(tiles, view, draws);
  EXPECT_TRUE(tiles.wanted.empty());

  // No substitute at all: nothing drawn.
  tiles.slots[0].key.reset();
  mt::plan_tiles(tiles, view, draws);
  EXPECT_TRUE(draws.empty());
}

TEST(MapTiles, RequestsGoNearestFirstAndStopAtSixInFlight) {
  struct Case {
    const char* name;
    std::size_t requested, arrived;
    std::vector<std::string> asked;
  };
  const std::vector<Case> cases = {
      {"none in flight", 0, 0, {"map/0/5_5.png", "map/0/6_5.png", "map/0/9_9.png"}},
      {"4 asked and 2 arrived", 4, 2, {}},
      {"5 asked", 5, 0, {"map/0/5_5.png"}},
  };
  for (const Case& c : cases) {
    mt::MapTiles tiles = six_levels();
    // The fillers are level 1 tiles, so they count towards the limit of six without matching a
    // wanted tile. Requests and arrived pictures count together: 4 + 2 leaves no room, 5 leaves
    // room for one.
    for (std::size_t k = 0; k < c.requested; ++k) tiles.requests.push_back({k, mt::Tile{{1, 0, 0}}});
    for (std::size_t k = 0; k < c.arrived; ++k) tiles.arrived.push_back({k, mt::Tile{{1, 1, 0}}});
    // Listed farthest first, so the expected order can only come from sorting by distance. The
    // centre given below is the middle of tile 5, 5.
    tiles.wanted = {{0, 9, 9}, {0, 6, 5}, {0, 5, 5}};
    std::vector<std::string> asked;
    mt::request_tiles(tiles, 5.5 * 256, 5.5 * 256, [&](std::string_view path) {
      asked.emplace_back(path);
      return 100 + asked.size();
    });
    EXPECT_EQ(asked, c.asked) << c.name;
    EXPECT_EQ(tiles.requests.size(), c.requested + c.asked.size()) << c.name;
    // Wanted tiles that found no room are dropped as well; a later plan lists them again if they
    // are still missing from view.
    EXPECT_TRUE(tiles.wanted.empty()) << c.name;
  }
}

TEST(MapTiles, WithoutAnIndexOrAReaderNothingIsAskedOrDrawn) {
  for (const bool loaded : {false, true}) {
    mt::MapTiles tiles = six_levels();
    tiles.loaded = loaded;
    tiles.reader = false;
    // Three stale draws go in, so the plan has to clear the list even when it has no index to work
    // from.
    std::vector<mt::TileDraw> draws(3);
    mt::plan_tiles(tiles, view_at(100, 100, 1, 200, 200), draws);
    EXPECT_TRUE(draws.empty());
    // A loaded index is enough for tiles to be wanted; the missing reader only stops the asking,
    // and `request_tiles` still empties the list.
    EXPECT_EQ(tiles.wanted.empty(), !loaded);
    int asks = 0;
    mt::request_tiles(tiles, 0, 0, [&](std::string_view) { return ++asks; });
    EXPECT_EQ(asks, 0);
    EXPECT_TRUE(tiles.wanted.empty());
  }
}

TEST(MapTiles, AnIndexTooFineForTheViewDrawsAndWantsNothing) {
  mt::MapTiles tiles = six_levels();
  // With a single level there is no coarser one to fall back on.
  tiles.levels = 1;
  tiles.mpp = 0.01;  // tiles of 2.56 m: a view of 1 km needs some 150,000 of them
  std::vector<mt::TileDraw> draws;
  mt::plan_tiles(tiles, view_at(4096, 4096, 0.1, 100, 100), draws);
  EXPECT_TRUE(draws.empty());
  EXPECT_TRUE(tiles.wanted.empty());
  // The plan gives up on the whole view instead of drawing part of it, and leaves this flag set.
  EXPECT_TRUE(tiles.warned_oversize);
}

}  // namespace
