/*
 * Pins the lane's byte layout from both sides. Requests are encoded and their bytes read at fixed
 * offsets; answers are written by a local encoder that mirrors the decoder's field order, then
 * decoded and compared whole. The error cases fix the exact text and the offset of each fault, so
 * a changed field size or order shows up there as well.
 */
#include "ov_app/present/ground/ground_codec.hpp"

#include "ov_platform/wire/writer.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace ov_app::terrain {
namespace {

using ov_platform::LaneAttachment;
using ov_platform::wire::Writer;
using ::testing::ElementsAre;

// Wraps a value as an attachment with an id of its own, so a test can tell the job's records apart
// by id.
template <class T>
std::shared_ptr<const LaneAttachment> shared(T value) {
  return LaneAttachment::make(std::make_shared<const T>(std::move(value)));
}

std::uint32_t u32_at(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  std::uint32_t v = 0;
  // Copied rather than cast, because offsets such as 5 and 9 are not aligned for a 32-bit read.
  std::memcpy(&v, bytes.data() + at, 4);
  return v;
}

TEST(GroundJob, WithoutTheOptionalInputsIsTenBytesAndTwoAttachments) {
  const GroundJob job{shared(1), shared(2), nullptr, nullptr};
  const ov_platform::LaneMessage message = encode_ground_job(job);
  // Content id 4, regions flag 1, falls id 4, paving flag 1: 10 bytes.
  ASSERT_EQ(message.bytes.size(), 10u);
  EXPECT_EQ(u32_at(message.bytes, 0), job.content->id());
  EXPECT_EQ(message.bytes[4], 0) << "no regions";
  EXPECT_EQ(u32_at(message.bytes, 5), job.falls->id());
  EXPECT_EQ(message.bytes[9], 0) << "no paving";
  EXPECT_THAT(message.attachments, ElementsAre(job.content, job.falls));
}

TEST(GroundJob, WithBothIsEighteenBytesInIdOrderAndASharedObjectTravelsOnce) {
  const GroundJob job{shared(1), shared(2), shared(3), shared(4)};
  const ov_platform::LaneMessage both = encode_ground_job(job);
  // Each optional id adds 4 bytes to the 10, and moves what follows: the falls id goes from offset
  // 5 to 9.
  ASSERT_EQ(both.bytes.size(), 18u);
  EXPECT_EQ(u32_at(both.bytes, 0), job.content->id());
  EXPECT_EQ(both.bytes[4], 1);
  EXPECT_EQ(u32_at(both.bytes, 5), job.regions->id());
  EXPECT_EQ(u32_at(both.bytes, 9), job.falls->id());
  EXPECT_EQ(both.bytes[13], 1);
  EXPECT_EQ(u32_at(both.bytes, 14), job.paving->id());
  EXPECT_THAT(both.attachments, ElementsAre(job.content, job.regions, job.falls, job.paving));

  // The same object stands as falls and as regions, giving 4 + 5 + 4 + 1 = 14 bytes.
  const GroundJob twice{job.content, job.falls, job.falls, nullptr};
  // Counted after `twice` took its own references, so the one extra use afterwards belongs to the
  // message.
  const long uses = job.falls.use_count();
  const ov_platform::LaneMessage once = encode_ground_job(twice);
  EXPECT_EQ(once.bytes.size(), 14u);
  EXPECT_EQ(u32_at(once.bytes, 5), u32_at(once.bytes, 9)) << "both ids are written";
  EXPECT_THAT(once.attachments, ElementsAre(job.content, job.falls));
  EXPECT_EQ(job.falls.use_count(), uses + 1) << "listed once, held once";
}

// Has to follow the read order of the decoder: presence, vertices, heights, indices, solids. The
// solids' bounds are written only when there are solids.
std::vector<std::uint8_t> full_mesh_bytes(const GroundMesh& mesh) {
  Writer out;
  out.write_u8(1);
  out.write_counted_records(std::span(mesh.vertices));
  out.write_f32(mesh.min_height);
  out.write_f32(mesh.max_height);
  out.write_u8(mesh.indices ? 1 : 0);
  if (mesh.indices) out.write_counted_records(std::span(*mesh.indices));
  out.write_u8(mesh.solids ? 1 : 0);
  if (mesh.solids) {
    out.write_counted_records(std::span(*mesh.solids));
    out.write_f32(mesh.solids_low);
    out.write_f32(mesh.solids_high);
  }
  return out.take();
}

// The decoded answer; a decode error fails the test and gives no mesh.
GroundAnswer decoded(const std::vector<std::uint8_t>& bytes) {
  auto answer = decode_ground_answer(bytes);
  if (!answer) ADD_FAILURE() << answer.error();
  return answer.value_or(GroundAnswer{});
}

TEST(GroundAnswer, DecodesNoMeshAndAWholeMesh) {
  EXPECT_EQ(decoded({0}), GroundAnswer{});
  GroundMesh mesh;
  mesh.vertices.resize(2);
  // The last byte of a 40-byte vertex record, so a record read too short would lose it.
  mesh.vertices[1].bytes[39] = 7;
  mesh.min_height = 1.5f;
  // Lower than the minimum on purpose of the check: the decoder takes both heights as they come
  // and does not order them.
  mesh.max_height = -2.0f;
  mesh.indices = std::vector<std::uint16_t>{0, 1, 65535};
  mesh.solids = std::vector<SolidVertex>{SolidVertex{}};
  mesh.solids_low = 9.0f;
  mesh.solids_high = 10.0f;
  EXPECT_EQ(decoded(full_mesh_bytes(mesh)), GroundAnswer(mesh));
  mesh.indices.reset();
  mesh.solids.reset();
  // The decoder fills in these empty bounds when no solids are sent, so the expected mesh needs
  // them to compare equal.
  mesh.solids_low = std::numeric_limits<float>::infinity();
  mesh.solids_high = -std::numeric_limits<float>::infinity();
  mesh.vertices.clear();
  EXPECT_EQ(decoded(full_mesh_bytes(mesh)), GroundAnswer(mesh));
}

TEST(GroundAnswer, ErrorsNameTheFaultWordForWord) {
  struct Case {
    std::string name;
    std::vector<std::uint8_t> bytes;
    std::string error;
  };
  // Gives an answer cut off after its vertex count: the presence byte, a count of n and `extra`
  // zero bytes.
  const auto vertex_count = [](std::uint64_t n, std::size_t extra) {
    Writer out;
    out.write_u8(1);
    out.write_u64(n);
    out.write_raw(std::vector<std::uint8_t>(extra, 0));
    return out.take();
  };
  std::vector<std::uint8_t> left_over = full_mesh_bytes(GroundMesh{});
  left_over.push_back(0);
  // The offsets follow from the layout. Presence and count end at 9, where two vertices need 80
  // bytes and 40 are there. A count of 5 with 4 bytes left fails as a length before any record is
  // read. With no vertices, the lowest height takes bytes 9 to 12, and the highest needs 4 more at
  // 13 where 2 remain.
  const Case cases[] = {
      {"empty", {}, "1 bytes past the end at 0"},
      {"no mesh and more", {0, 0}, "1 bytes left over"},
      {"count within the bytes, size past them", vertex_count(2, 40), "80 bytes past the end at 9"},
      {"count past the bytes", vertex_count(5, 4), "length 5 past the end"},
      {"values cut short", vertex_count(0, 6), "4 bytes past the end at 13"},
      {"mesh and a byte more", left_over, "1 bytes left over"},
  };
  for (const Case& c : cases) {
    const auto decoded = decode_ground_answer(c.bytes);
    ASSERT_FALSE(decoded.has_value()) << c.name;
    EXPECT_EQ(decoded.error(), c.error) << c.name;
  }
}

}  // namespace
}  // namespace ov_app::terrain
