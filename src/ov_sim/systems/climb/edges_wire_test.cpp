/*
 * Checks the byte forms of the climb-edges messages: a grid's round trip, the refusal of malformed
 * answers with their exact texts, and the layout of a request. `answer_bytes` builds answers by
 * hand, so that their fields can disagree in ways the encoder wouldn't write.
 */
#include "ov_sim/systems/climb/edges_wire.hpp"

#include "ov_platform/wire/writer.hpp"
#include "ov_world/chunk_data.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace ov_sim::systems::climb::edges {
namespace {

// The answer's bytes from its fields as given, whether or not they agree.
std::vector<std::uint8_t> answer_bytes(std::int32_t x0, std::int32_t z0, std::uint32_t width, std::uint32_t height,
                                       std::uint64_t n, std::vector<std::uint8_t> cells, std::size_t extra = 0) {
  ov_platform::wire::Writer w;
  w.write_i32(x0);
  w.write_i32(z0);
  w.write_u32(width);
  w.write_u32(height);
  // The count is written apart from the cells, so a case can claim 5 cells and supply 4.
  w.write_len(n);
  w.write_raw(cells);
  for (std::size_t i = 0; i < extra; ++i) w.write_u8(0);
  return w.take();
}

TEST(EdgeGridBytes, AGridComesBackAsItWentWithoutItsLadders) {
  EdgeGrid grid{.cells = {1, 2, 4, 8, 15, 0}, .x0 = -33, .z0 = 7, .width = 3, .height = 2, .ladders = {}};
  // One ladder is added so that the round trip has something to lose; it is cleared again before
  // the grids are compared.
  grid.ladders.push_back({});
  const std::vector<std::uint8_t> bytes = encode_edge_grid(grid);
  EXPECT_EQ(bytes.size(), 24u + 6u);
  const auto back = decode_edge_grid(bytes);
  ASSERT_TRUE(back.has_value()) << back.error();
  grid.ladders.clear();
  EXPECT_EQ(*back, grid);
  // Row 1, column 0 of a grid 3 wide is cell 3, which holds 8.
  EXPECT_EQ(marks_at(*back, -64.5, 16.0), 8) << "column -33 + 0 is x in [-66, -64); row 8 is 7 + 1";
}

TEST(EdgeGridBytes, TwentyFourZerosAreAnEmptyGridAtTheOrigin) {
  // The 24 bytes are four fields of 4 bytes and a count of 8, all zero, with no cells after them.
  const auto empty = decode_edge_grid(std::vector<std::uint8_t>(24, 0));
  ASSERT_TRUE(empty.has_value()) << empty.error();
  EXPECT_EQ(*empty, EdgeGrid{});
}

TEST(EdgeGridBytes, EachFaultIsRefusedWithItsText) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::string error;
  };
  std::vector<std::uint8_t> cut = answer_bytes(0, 0, 2, 2, 4, {1, 1, 1, 1});
  // Ten bytes hold both origins and half of the width, so the read at offset 8 fails.
  cut.resize(10);
  // Each case passes the checks that come before the one it aims at. The side of 2^31 is paired
  // with a height of 0 and no cells, so its count agrees and only the range check can refuse it.
  const Case cases[] = {
      {"nothing", {}, "4 bytes past the end at 0"},
      {"cut in the size", cut, "4 bytes past the end at 8"},
      {"one byte more", std::vector<std::uint8_t>(25, 0), "1 bytes left over"},
      {"count past the bytes", answer_bytes(0, 0, 2, 2, 5, {1, 1, 1, 1}), "length 5 past the end"},
      {"count past everything", answer_bytes(0, 0, 1, 1, ~std::uint64_t{0}, {}),
       "length 18446744073709551615 past the end"},
      {"fewer cells than the grid", answer_bytes(0, 0, 2, 2, 3, {1, 1, 1}), "3 cells for a 2 by 2 grid"},
      {"more cells than the grid", answer_bytes(0, 0, 1, 2, 3, {1, 1, 1}), "3 cells for a 1 by 2 grid"},
      {"a side past the cells' range", answer_bytes(0, 0, 0x80000000u, 0, 0, {}),
       "grid of 2147483648 by 0 past the cell range"},
      {"bytes after the cells", answer_bytes(0, 0, 1, 1, 1, {3}, 2), "2 bytes left over"},
  };
  for (const Case& c : cases) {
    const auto got = decode_edge_grid(c.bytes);
    ASSERT_FALSE(got.has_value()) << c.name;
    EXPECT_EQ(got.error(), c.error) << c.name;
  }
}

TEST(ClimbRequestBytes, AreTheChunksIdAndTheStepWithTheChunkAttachedOnce) {
  const auto chunk = ov_platform::LaneAttachment::make(std::make_shared<const ov_world::chunk_data::ChunkData>());
  const ov_platform::LaneMessage message = encode_climb_request({.chunk = chunk, .step = 1.44});
  ASSERT_EQ(message.bytes.size(), 12u);
  std::uint32_t id = 0;
  double step = 0.0;
  std::memcpy(&id, message.bytes.data(), 4);
  // The step starts at offset 4, which need not be aligned for a double, so it is copied out
  // rather than read in place.
  std::memcpy(&step, message.bytes.data() + 4, 8);
  EXPECT_EQ(id, chunk->id());
  EXPECT_EQ(step, 1.44);
  ASSERT_EQ(message.attachments.size(), 1u);
  EXPECT_EQ(message.attachments[0], chunk);
}

}  // namespace
}  // namespace ov_sim::systems::climb::edges
