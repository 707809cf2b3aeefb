/*
 * Pins the exact bytes, sizes and error texts of the chunk-decode messages. One encode helper
 * writes a whole result and the other the chunk content alone; the tests decode the results,
 * measure both, or change single bytes at known offsets. Those offsets and sizes follow from the
 * order and width of the fields, so a field added or widened in the wire form changes the numbers
 * here too.
 */
#include "ov_world/chunk_decode_lane.hpp"

#include "ov_world/chunk_wire.hpp"
#include "ov_world/testing/sample_chunks.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ov_world::chunk_decode_lane {
namespace {

using chunk_data::ChunkData;
using chunk_data::ChunkRead;
using ov_platform::wire::Writer;

std::vector<std::uint8_t> encode(const ChunkRead& read) {
  Writer out;
  write_chunk_read(read, out);
  return out.take();
}

// The content alone, without the problem flag that ends a whole result.
std::vector<std::uint8_t> encode(const ChunkData& data) {
  Writer out;
  chunk_wire::write_chunk_data(data, out);
  return out.take();
}

// The parts differ and neither is zero, so a lost or swapped coordinate shows in a comparison.
ChunkData empty_chunk() {
  ChunkData d;
  d.coord = {3, -2};
  return d;
}

TEST(ChunkDecodeJobMessage, CarriesTheCoordinateAndTheFileBytes) {
  const ChunkDecodeJob job{{0x4f, 0x56, 0x43, 0x48, 0x01}, {-7, 300}};
  const ov_platform::LaneMessage message = encode_chunk_job(job);
  // Numbers go low byte first: -7 is f9 ff ff ff, 300 is 0x12c and so 2c 01 0 0, then the count 5
  // in eight bytes and the five file bytes unchanged.
  const std::vector<std::uint8_t> expected = {0xf9, 0xff, 0xff, 0xff, 0x2c, 0x01, 0,    0,    5,    0,   0,
                                              0,    0,    0,    0,    0,    0x4f, 0x56, 0x43, 0x48, 0x01};
  EXPECT_EQ(message.bytes, expected);
  EXPECT_TRUE(message.attachments.empty());
  // A chunk without a file: 16 bytes, the last eight 0.
  const auto no_file = encode_chunk_job({{}, {1, 2}}).bytes;
  EXPECT_EQ(no_file, (std::vector<std::uint8_t>{1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  // A negative coordinate is written in two's complement.
  EXPECT_EQ(encode_chunk_job({{}, {-1, 2}}).bytes,
            (std::vector<std::uint8_t>{0xff, 0xff, 0xff, 0xff, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(ChunkReadMessage, AFullChunkRoundTripsByteForByte) {
  const ChunkRead read{testing::full_chunk_data(), "its file says it is ChunkCoord { i: 4, j: -2 }"};
  const auto bytes = encode(read);
  const auto back = decode_chunk_read(bytes);
  ASSERT_TRUE(back.has_value()) << back.error();
  EXPECT_EQ(back->problem, read.problem);
  // The water holds NaN, which no comparison equals: the bytes written again must match instead.
  EXPECT_EQ(encode(*back), bytes);
  EXPECT_EQ(back->data.heights, read.data.heights);
  EXPECT_EQ(back->data.placements, read.data.placements);
  EXPECT_EQ(back->data.insides, read.data.insides);
  EXPECT_EQ(*back->data.solids, *read.data.solids);
  EXPECT_EQ(*back->data.kit_draws, *read.data.kit_draws);
  // Shared parts come back as new records.
  EXPECT_NE(back->data.solids, read.data.solids);
}

TEST(ChunkReadMessage, AnEmptyChunkTakes78BytesAndItsResult79) {
  const auto data = encode(empty_chunk());
  // Coordinate 8, seven list counts of 8 each (56), two levels 8, and one flag byte for each of
  // six optional parts: 78.
  EXPECT_EQ(data.size(), 78u);
  const auto bytes = encode(ChunkRead{empty_chunk(), std::nullopt});
  ASSERT_EQ(bytes.size(), 79u);
  EXPECT_EQ(bytes.back(), 0);
  const auto back = decode_chunk_read(bytes);
  ASSERT_TRUE(back.has_value()) << back.error();
  EXPECT_EQ(back->data, empty_chunk());
  EXPECT_FALSE(back->problem.has_value());
}

TEST(ChunkReadMessage, ListsTakeTheirElementWidths) {
  ChunkData d = empty_chunk();
  d.placements.resize(3);
  // The list's count is already among the 78 bytes, so three placements add only 3 × 59 = 177.
  EXPECT_EQ(encode(d).size(), 78u + 3 * chunk_wire::kPlacementBytes);
  // Rotation 16, position, scale and tint 12 each, variation 4, model 2 and flags 1, with no
  // padding between them.
  EXPECT_EQ(chunk_wire::kPlacementBytes, 59u);
  ChunkData grid = empty_chunk();
  grid.heights.assign(4225, 1.5f);
  EXPECT_EQ(encode(grid).size() - 78u, 16900u);  // 16,908 bytes for the list, 8 of them counted as empty
}

TEST(ChunkReadMessage, AnyNonZeroFlagMarksAnOptionalPartPresent) {
  ChunkData d = empty_chunk();
  d.cave = chunk_data::CaveLayer{};
  auto bytes = encode(ChunkRead{d, std::nullopt});
  // Coordinate 8, four grid counts 32, two levels 8, model-name count 8 and placement count 8 put
  // the flag at byte 64. This holds only while those lists are empty.
  constexpr std::size_t kCaveFlag = 8 + 32 + 8 + 8 + 8;
  ASSERT_EQ(bytes[kCaveFlag], 1);
  bytes[kCaveFlag] = 7;
  const auto back = decode_chunk_read(bytes);
  ASSERT_TRUE(back.has_value()) << back.error();
  EXPECT_TRUE(back->data.cave.has_value());
}

// The empty chunk with one model name of the given bytes.
std::vector<std::uint8_t> with_name(std::string name) {
  ChunkData d = empty_chunk();
  d.model_names = {std::move(name)};
  return encode(ChunkRead{d, std::nullopt});
}

TEST(ChunkReadMessage, RefusesBadMessagesWithTheirTexts) {
  const auto empty = encode(ChunkRead{empty_chunk(), std::nullopt});
  const auto full = encode(ChunkRead{testing::full_chunk_data(), std::nullopt});
  auto extra = empty;
  extra.push_back(0);
  auto no_flag = empty;
  no_flag.pop_back();
  auto names_too_long = empty;
  // Byte 48 follows the coordinate (8), grid counts (32) and levels (8) and is the count's low
  // byte. Only 23 of the 79 bytes come after the count, too few for 200 names.
  names_too_long[48] = 200;  // the model-name count
  auto bad_material = full;
  // The first collider's material byte: found by writing the same chunk with material 1 in its place.
  {
    ChunkData marked = testing::full_chunk_data();
    auto solids = *marked.solids;
    solids.colliders[0].material = chunk_data::Material{1};
    marked.solids = std::make_shared<const chunk_data::ChunkSolids>(solids);
    const auto marked_bytes = encode(ChunkRead{marked, std::nullopt});
    // The two messages differ only in the material byte, so the first difference is its place.
    // This needs the sample's own material to be other than 1; otherwise nothing is changed and
    // the case below fails.
    for (std::size_t k = 0; k < full.size(); ++k) {
      if (full[k] != marked_bytes[k]) {
        bad_material[k] = 7;
        break;
      }
    }
  }
  auto problem_not_text = encode(ChunkRead{empty_chunk(), "ab"});
  // The message ends with the problem text, so this replaces the "b" at index 1 of "ab".
  problem_not_text.back() = 0xff;
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::string error;
  };
  // The position in a text is where the failing read starts: five bytes hold all of i, so the read
  // of j fails at 4. In the names, c3 needs a continuation byte and "(" is none, which is invalid,
  // while e2 82 is the start of a three-byte character that ends too soon, which is incomplete.
  // The last case loses the problem flag and the final byte of the content.
  const Case cases[] = {
      {"nothing", {}, "4 bytes past the end at 0"},
      {"coordinate cut short", {1, 2, 3, 4, 5}, "4 bytes past the end at 4"},
      {"problem flag missing", no_flag, "1 bytes past the end at 78"},
      {"byte after the problem", extra, "1 bytes left over"},
      {"model names past the end", names_too_long, "length 200 past the end"},
      {"model name not UTF-8", with_name("ok\xc3("), "invalid utf-8 sequence of 1 bytes from index 2"},
      {"model name cut inside a character", with_name("ab\xe2\x82"), "incomplete utf-8 byte sequence from index 2"},
      {"problem text not UTF-8", problem_not_text, "invalid utf-8 sequence of 1 bytes from index 1"},
      {"collider material", bad_material, "Material 7"},
      {"full chunk cut short", std::vector<std::uint8_t>(full.begin(), full.end() - 2),
       "1 bytes past the end at " + std::to_string(full.size() - 2)},
  };
  for (const Case& c : cases) {
    const auto back = decode_chunk_read(c.bytes);
    // Stops the test here, because error() must not be called on a result that holds a value.
    ASSERT_FALSE(back.has_value()) << c.name;
    EXPECT_EQ(back.error(), c.error) << c.name;
  }
}

}  // namespace
}  // namespace ov_world::chunk_decode_lane
