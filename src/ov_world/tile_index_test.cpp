/*
 * Checks the line parser on single lines, then the range over whole texts, down to reading back
 * what the sample writer produces.
 */
#include "ov_world/tile_index.hpp"

#include "ov_world/sample/layer_writers.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace ov_world::far_rock {
namespace {

std::vector<TileIndex> read_all(std::string_view text) {
  std::vector<TileIndex> out;
  for (const TileIndex t : tile_index_lines(text)) out.push_back(t);
  return out;
}

TEST(TileIndexLines, TakeLinesStartingWithTwoWholeI32) {
  struct Case {
    const char* line;
    std::optional<TileIndex> tile;
  };
  // The i32 limits pass and one beyond either is refused, as is a number with trailing characters;
  // leading blanks, zeros and a plus sign do no harm.
  const Case cases[] = {
      {"3 -4", TileIndex{3, -4}},
      {"+3 4 extra", TileIndex{3, 4}},
      {"  -2147483648\t2147483647", TileIndex{INT32_MIN, INT32_MAX}},
      {"007 0", TileIndex{7, 0}},
      {"3", std::nullopt},
      {"3 x", std::nullopt},
      {"3.0 4", std::nullopt},
      {"- 4", std::nullopt},
      {"2147483648 0", std::nullopt},
      {"0 -2147483649", std::nullopt},
      {"+-3 4", std::nullopt},
      {"3a 4", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(tile_index_line(c.line), c.tile);
  }
}

TEST(TileIndexLines, YieldGoodLinesInFileOrder) {
  // The empty line and "bad" are passed over without ending the loop, and the last line counts
  // without an LF.
  EXPECT_EQ(read_all("1 2\r\n\nbad\n-5 6 x\r\n7 8"), (std::vector<TileIndex>{{1, 2}, {-5, 6}, {7, 8}}));
  EXPECT_TRUE(read_all("").empty());
  EXPECT_TRUE(read_all("\n\nnone\n").empty());
  // Both i32 extremes must survive writing and reading.
  const std::vector<TileIndex> tiles = {{0, 0}, {-12, 40}, {INT32_MAX, INT32_MIN}};
  EXPECT_EQ(read_all(sample::write_tile_index(tiles)), tiles);
}

}  // namespace
}  // namespace ov_world::far_rock
