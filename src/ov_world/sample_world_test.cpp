#include "ov_world/testing/sample_world.hpp"

#include "ov_platform/testing/helpers.hpp"
#include "ov_realm/decode.hpp"
#include "ov_world/cave_glow.hpp"
#include "ov_world/falls.hpp"
#include "ov_world/far.hpp"
#include "ov_world/regions.hpp"
#include "ov_world/snow_line.hpp"
#include "ov_world/text_lines.hpp"
#include "ov_world/wood_shade.hpp"

#include <gtest/gtest.h>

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
}

}  // namespace
}  // namespace ov_world
