#include "ov_world/testing/sample_world.hpp"

#include "ov_platform/testing/helpers.hpp"
#include "ov_realm/decode.hpp"
#include "ov_world/cave_glow.hpp"
#include "ov_world/falls.hpp"
#include "ov_world/far.hpp"
#include "ov_world/far_rock.hpp"
#include "ov_world/regions.hpp"
#include "ov_world/snow_line.hpp"
#include "ov_world/text_lines.hpp"
#include "ov_world/wood_shade.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace ov_world {
namespace {

std::vector<std::uint8_t> bytes_of(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string text_of(const std::filesystem::path& path) {
  const std::vector<std::uint8_t> bytes = bytes_of(path);
  return {bytes.begin(), bytes.end()};
}

// The folder the sample world tool writes is read back by the program's own readers, file by file, so a
// writer and its reader drifting apart shows here rather than as a world that streams nothing.
TEST(SampleWorld, EveryFileItWritesReadsBackWithItsReader) {
  ov_platform::testing::ScratchDir dir;
  testing::write_sample_world(dir.path());
  const std::filesystem::path& root = dir.path();

  EXPECT_TRUE(ov_realm::decode::decode_realm(bytes_of(root / "chunks/realm.bin")).has_value());
  EXPECT_TRUE(regions::RegionMap::parse(text_of(root / "chunks/regions.txt")).has_value());
  EXPECT_TRUE(snow::read_snow_line_file(bytes_of(root / "chunks/snowline.bin")).has_value());
  EXPECT_TRUE(wood_shade::WoodShade::parse(bytes_of(root / "chunks/woodshade.bin")).has_value());
  EXPECT_EQ(regions::parse_cave_glows(text_of(root / "chunks/caveglow.txt")).size(), 2u);
  const std::string falls = text_of(root / "chunks/falls.txt");
  TextLines lines(falls);
  EXPECT_TRUE(next_fall(lines).has_value());

  const auto far = far::read_far_terrain(bytes_of(root / "far/coarse.bin"));
  ASSERT_TRUE(far.has_value()) << far.error();
  EXPECT_EQ(far->columns, 257u);
  EXPECT_EQ(far->rows, 257u);
  EXPECT_EQ(far->spacing, 32u);
  // The far rock around the world's zero: one listed tile, gentle enough to hold no steep chunk.
  EXPECT_EQ(text_of(root / "far/rock/index.txt"), "3 3\n");
  const auto rock = far_rock::read_far_rock(bytes_of(root / "far/rock/3_3.bin"));
  ASSERT_TRUE(rock.has_value()) << rock.error();
  EXPECT_EQ(rock->side, 265u);
  EXPECT_EQ(rock->origin, (std::array<std::int32_t, 2>{-16, -16}));
  EXPECT_EQ(std::count(rock->steep.begin(), rock->steep.end(), 1), 0);
  EXPECT_NEAR(far_rock::height_at(*rock, 512, 512), far->height_at(512, 512), 1.0);
}

}  // namespace
}  // namespace ov_world
