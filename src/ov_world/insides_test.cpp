/*
 * Checks the insides reader on sections built byte by byte and on one made by the sample writer.
 * `read` puts a cursor over the bytes and can also report whether they were used up, because
 * `read_insides` leaves that check to its caller. Refusals are mostly compared by their exact
 * text, which also pins how far reading got before it stopped.
 */
#include "ov_world/insides.hpp"

#include "ov_buildings/sample/kit_fixtures.hpp"
#include "ov_world/sample/chunk_writer.hpp"

#include <gtest/gtest.h>

namespace ov_world::insides {
namespace {

using chunk_data::Inside;
using chunk_data::Placement;
using sample::ChunkBytes;

std::expected<std::vector<Inside>, std::string> read(std::span<const std::uint8_t> bytes, bool* at_end = nullptr) {
  chunk_file::ChunkCursor in(bytes);
  auto result = read_insides(in);
  if (at_end != nullptr) *at_end = in.at_end();
  return result;
}

TEST(Insides, AnEmptyInsideTakesNineBytes) {
  // After the one-byte count come a 4-byte key, four zero varints (kit draws, placements, groups,
  // marks) and a zero flag for the optional values: 4 + 4 + 1 = 9.
  const auto bytes = ChunkBytes().varint(1).u32(0xA1B2C3D4).varint(0).varint(0).varint(0).varint(0).u8(0).take();
  ASSERT_EQ(bytes.size(), 1u + 9u);
  bool at_end = false;
  const auto insides = read(bytes, &at_end);
  ASSERT_TRUE(insides.has_value()) << insides.error();
  EXPECT_TRUE(at_end);
  ASSERT_EQ(insides->size(), 1u);
  // Parts stored as zero must come back as the defaults of `Inside`.
  EXPECT_EQ((*insides)[0], (Inside{.key = 0xA1B2C3D4}));
}

TEST(Insides, RoundTripsThroughTheWriter) {
  Inside inside;
  inside.key = 42;
  ov_buildings::draws::KitDraws draws;
  draws.frames.push_back(ov_buildings::sample::translation(1, 2, 3));
  ov_buildings::sample::add_box(draws, 0, {2, 2, 2, 0, 1, 0}, 1);
  inside.kit_draws = std::make_shared<const ov_buildings::draws::KitDraws>(draws);
  inside.placements.push_back(Placement{.rotation = {0, 0, 0, 1},
                                        .position = {10.5f, 3, -3.25f},
                                        .scale = {1, 2, 3},
                                        .tint = {0.5f, 1, 2.55f},
                                        .model = 65535,
                                        .flags = 9});
  inside.groups.push_back({7, {1, 2, 3}, 0.25f, {}});  // a group without placements keeps its point and value
  inside.groups.push_back({8, {4, 5, 6}, 1, {Placement{.position = {1, 1, 1}}}});
  inside.marks.push_back({{1, 2, 3}, {4, 5, 6, 7}});
  inside.extra = std::array<float, 6>{1, 2, 3, 4, 5, 6};
  const std::vector<Inside> list = {inside};
  bool at_end = false;
  const auto back = read(sample::insides_section(list), &at_end);
  ASSERT_TRUE(back.has_value()) << back.error();
  EXPECT_TRUE(at_end);
  ASSERT_EQ(back->size(), 1u);
  const Inside& got = (*back)[0];
  ASSERT_TRUE(got.kit_draws);
  // Compares the lists themselves, since the reader builds its own object and the two pointers
  // differ.
  EXPECT_EQ(*got.kit_draws, draws);
  const Placement& p = got.placements.at(0);
  EXPECT_EQ(p.model, 65535);
  EXPECT_EQ(p.position, (std::array<float, 3>{10.5f, 3, -3.25f}));
  EXPECT_EQ(p.rotation, (std::array<float, 4>{0, 0, 0, 1}));
  EXPECT_EQ(p.scale, (std::array<float, 3>{1, 2, 3}));
  EXPECT_EQ(p.tint, (std::array<float, 3>{0.5f, 1, 2.55f}));
  EXPECT_EQ(p.flags, 9);
  // The input leaves the variation unset; the reader derives it from the position. Here bits(10.5)
  // is 0x41280000 and bits(-3.25) is 0xC0500000, which rotates to 0x180A, so 0x4128180A is
  // multiplied.
  EXPECT_EQ(p.variation, 0x5F7C193Au);  // (bits(x) ^ rotl(bits(z), 13)) × 0x9E3779B9
  EXPECT_EQ(got.groups.at(0).key, 7u);
  EXPECT_EQ(got.groups.at(0).point, (std::array<float, 3>{1, 2, 3}));
  EXPECT_EQ(got.groups.at(0).value, 0.25f);
  EXPECT_TRUE(got.groups.at(0).placements.empty());
  EXPECT_EQ(got.groups.at(1).placements.size(), 1u);
  EXPECT_EQ(got.marks, inside.marks);
  EXPECT_EQ(got.extra, inside.extra);
}

TEST(Insides, ReadsAPlacementWholeBeforeRefusingItsModel) {
  ChunkBytes b;
  // Model 70000 does not fit the 16-bit index, yet the cursor must end after the last tint byte,
  // so the refusal comes after the whole record is read.
  b.varint(70000).f32(1).f32(2).f32(3).u8(3).i16(0).i16(0).i16(0).f32(1).f32(1).f32(1).u8(0).u8(1).u8(2).u8(3);
  chunk_file::ChunkCursor in(b.bytes());
  EXPECT_EQ(read_inside_placement(in).error(), "model 70000");
  EXPECT_TRUE(in.at_end());

  ChunkBytes bad;
  // The bytes stop right after the component index, so this error rather than a truncation shows
  // that 4 is refused before the three stored values are read.
  bad.varint(1).f32(1).f32(2).f32(3).u8(4);
  chunk_file::ChunkCursor in2(bad.bytes());
  EXPECT_EQ(read_inside_placement(in2).error(), "rotation component 4");
}

TEST(Insides, RefusesBrokenDrawListsAndShortSections) {
  // One inside with key 1 whose kit draw list is the single byte 0xFF.
  const auto broken = ChunkBytes().varint(1).u32(1).varint(1).u8(0xFF).take();
  const auto result = read(broken);
  ASSERT_FALSE(result.has_value());
  EXPECT_TRUE(result.error().starts_with("kit draws: ")) << result.error();
  // A huge count is not reserved in full; reading stops at the first missing byte.
  const auto huge = ChunkBytes().varint(std::uint64_t{1} << 40).u32(1).take();
  // The count 2^40 takes six varint bytes and the key four, so the next field is missing at offset
  // 10.
  EXPECT_EQ(read(huge).error(), "truncated at byte 10");
}

}  // namespace
}  // namespace ov_world::insides
