// The "water" lane's byte forms: the job's nine slots and its attachments, the result's presence byte, a
// mesh that goes out and comes back, and the decoder's errors.
#include "ov_app/present/water/codec.hpp"

#include "ov_platform/wire/writer.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace ov_app::water {
namespace {

// Each call makes a new ChunkData, so two calls give two contents; a test that wants one content
// in two slots has to copy the pointer.
std::shared_ptr<const ov_platform::LaneAttachment> chunk_attachment(std::int32_t i) {
  auto data = std::make_shared<ov_world::chunk_data::ChunkData>();
  data->coord = {i, 0};
  return ov_platform::LaneAttachment::make<ov_world::chunk_data::ChunkData>(data);
}

// Copies the bytes out because an id can start at an odd offset, such as 5, where a direct u32
// read would be misaligned. The caller must leave four bytes after `at`.
std::uint32_t u32_at(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  std::uint32_t v = 0;
  std::memcpy(&v, bytes.data() + at, 4);
  return v;
}

// Checks the job first with the one required slot, then with every slot filled, since the ids'
// offsets shift with each filled slot before them.
TEST(WaterJobCodec, WritesTheNineSlotsAndEachAttachmentOnce) {
  const auto rivers = ov_platform::LaneAttachment::make(std::make_shared<const RiverList>());
  WaterJob job;
  job.rivers = rivers;
  job.slots[4] = chunk_attachment(0);
  const ov_platform::LaneMessage alone = encode_water_job(job);
  // Nine flags, the id of slot 4 and the river list's id: 9 + 4 + 4.
  ASSERT_EQ(alone.bytes.size(), 17u);
  EXPECT_EQ(std::vector<std::uint8_t>(alone.bytes.begin(), alone.bytes.begin() + 5),
            (std::vector<std::uint8_t>{0, 0, 0, 0, 1}));
  EXPECT_EQ(u32_at(alone.bytes, 5), job.slots[4]->id());
  EXPECT_EQ(std::vector<std::uint8_t>(alone.bytes.begin() + 9, alone.bytes.begin() + 13),
            (std::vector<std::uint8_t>{0, 0, 0, 0}));
  // The rivers' id follows five flags, one id and four more flags: 5 + 4 + 4 = 13.
  EXPECT_EQ(u32_at(alone.bytes, 13), rivers->id());
  EXPECT_EQ(alone.attachments.size(), 2u);

  // Every slot full, two of them the very same content: 49 bytes, nine attachments (eight contents and the
  // rivers).
  for (std::size_t k = 0; k < 9; ++k) {
    if (k != 4) job.slots[k] = chunk_attachment(static_cast<std::int32_t>(k));
  }
  // Sharing the pointer puts the same content in the first and last slot, which must add one
  // attachment and not two.
  job.slots[8] = job.slots[0];
  const ov_platform::LaneMessage full = encode_water_job(job);
  EXPECT_EQ(full.bytes.size(), 49u);
  EXPECT_EQ(full.attachments.size(), 9u);
  // A filled slot takes 5 bytes, so slot 8 has its flag at 40 and its id at 41, while slot 0 has
  // its id at 1.
  EXPECT_EQ(u32_at(full.bytes, 1), u32_at(full.bytes, 41));
}

// Gives the lists different lengths and the fields mostly different values, so that a swapped or
// skipped field shows up in the comparison. The byte counts in the tests below depend on these
// lengths.
ov_render::water::WaterMesh sample_mesh() {
  ov_render::water::WaterMesh mesh;
  for (int k = 0; k < 4; ++k) {
    const float f = static_cast<float>(k);
    // Ten floats make a 40-byte vertex, so the four vertices and their u64 count take 168 bytes.
    mesh.vertices.push_back({{f, 2.0f + f, -f}, 0.5f, {0.1f * f, -0.2f}, 3.0f * f, k == 2 ? 1.0f : 0.0f, {0.01f, f}});
  }
  mesh.indices = {0, 3, 2, 0, 2, 1};
  mesh.block_centres = {{4.0f, 4.0f, 2.5f}, {12.0f, 4.0f, 2.25f}};
  mesh.spray = {{{1.0f, 2.0f, 3.0f}, 0.75f, {1.5f, -0.5f}}};
  mesh.lowest = 2.0f;
  mesh.highest = 5.0f;
  mesh.block_size = 8.0f;
  return mesh;
}

// A failed ASSERT leaves this helper but not the test that called it. The size checks come before
// each memcmp so that it can't run past the shorter list.
void expect_same(const ov_render::water::WaterMesh& a, const ov_render::water::WaterMesh& b) {
  ASSERT_EQ(a.vertices.size(), b.vertices.size());
  EXPECT_EQ(std::memcmp(a.vertices.data(), b.vertices.data(), a.vertices.size() * sizeof(a.vertices[0])), 0);
  EXPECT_EQ(a.indices, b.indices);
  EXPECT_EQ(a.block_centres, b.block_centres);
  ASSERT_EQ(a.spray.size(), b.spray.size());
  EXPECT_EQ(std::memcmp(a.spray.data(), b.spray.data(), a.spray.size() * sizeof(a.spray[0])), 0);
  EXPECT_EQ(a.lowest, b.lowest);
  EXPECT_EQ(a.highest, b.highest);
  EXPECT_EQ(a.block_size, b.block_size);
}

TEST(WaterMeshCodec, ComesBackAsItWentOutAndAnEmptyMeshIsNotNone) {
  const std::vector<std::uint8_t> bytes = encode_water_mesh(sample_mesh());
  // Presence, 4 + 160 vertices, 8 + 12 indices, low and high, 8 + 24 blocks, block size, 8 + 24 spray.
  EXPECT_EQ(bytes.size(), 1u + 168u + 20u + 8u + 32u + 4u + 32u);
  const auto back = decode_water_mesh(bytes);
  // The streamed message is evaluated only on failure, so error() isn't called on a result that
  // holds a value.
  ASSERT_TRUE(back.has_value()) << back.error();
  ASSERT_TRUE(back->has_value());
  expect_same(**back, sample_mesh());

  const auto none = decode_water_mesh(std::vector<std::uint8_t>{0});
  ASSERT_TRUE(none.has_value());
  EXPECT_FALSE(none->has_value());
  EXPECT_EQ(encode_water_mesh(std::nullopt), std::vector<std::uint8_t>{0});

  // Here the presence byte is 1 and every list has count 0, which must stay distinct from the
  // single 0 byte of no mesh.
  const auto empty = decode_water_mesh(encode_water_mesh(ov_render::water::WaterMesh{}));
  ASSERT_TRUE(empty.has_value());
  ASSERT_TRUE(empty->has_value()) << "an empty mesh is a mesh";
  EXPECT_TRUE((*empty)->vertices.empty());
}

TEST(WaterMeshCodec, RefusesShortLongAndOverflowingInput) {
  const std::vector<std::uint8_t> good = encode_water_mesh(sample_mesh());
  struct Case {
    std::vector<std::uint8_t> bytes;
    std::string error;
  };
  std::vector<Case> cases;
  cases.push_back({{0, 0}, "1 bytes left over"});
  // Even the presence byte is missing, so the first one-byte read fails at position 0.
  cases.push_back({{}, "1 bytes past the end at 0"});
  std::vector<std::uint8_t> longer = good;
  longer.push_back(7);
  cases.push_back({longer, "1 bytes left over"});
  // The good form has 265 bytes and ends in one 24-byte spray point. With the last byte cut off,
  // that record still starts at 241 but has 23 bytes left.
  cases.push_back({std::vector<std::uint8_t>(good.begin(), good.end() - 1), "24 bytes past the end at 241"});
  ov_platform::wire::Writer huge;
  huge.write_u8(1);
  // The count is 2^61 - 1. Times 40 bytes a vertex it overflows 64 bits; with 8-byte records it
  // would still fit.
  huge.write_u64(std::numeric_limits<std::uint64_t>::max() / 8);
  cases.push_back({huge.take(), "too long"});
  ov_platform::wire::Writer many;
  many.write_u8(1);
  many.write_u64(3);
  // Three vertices need 120 bytes, and the input ends at 9, right after the presence byte and the
  // count.
  cases.push_back({many.take(), "120 bytes past the end at 9"});
  for (const Case& c : cases) {
    const auto out = decode_water_mesh(c.bytes);
    ASSERT_FALSE(out.has_value()) << c.error;
    EXPECT_EQ(out.error(), c.error);
  }
}

TEST(RiverListForm, WritesEachRiversFourLists) {
  const RiverList rivers = parse_rivers("2 0 0 5 3 30 40 1 3");
  const std::vector<std::uint8_t> bytes = write_river_list(rivers);
  EXPECT_EQ(bytes.size(), 8u + 4u * (8u + 16u));
  double first_distance = 0.0;
  // Skips the river count (8), the x and z lists (24 each) and the distance list's own count (8),
  // which lands on the first distance at offset 64. The points 0 0 and 30 40 lie 50 apart.
  std::memcpy(&first_distance, bytes.data() + 8 + 2 * 24 + 8, 8);
  EXPECT_EQ(first_distance, 50.0);
}

}  // namespace
}  // namespace ov_app::water
