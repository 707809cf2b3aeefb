/*
 * Checks that the built-in shape table decodes to the expected shapes and that malformed encodings
 * are refused with exact messages. The encoding is tested in both directions: the library decodes
 * the built-in bytes, and the sample writer must turn the shapes back into the same bytes. The bad
 * inputs are assembled with the same sample helpers, so byte positions in the expected errors
 * follow from the fields written.
 */
#include "ov_world/shape_table.hpp"

#include "ov_world/sample/chunk_writer.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace ov_world::shape_table {
namespace {

using sample::ChunkBytes;

TEST(ShapeTable, BuiltInTableDecodesAndIsIdentifiedByTheHashOfItsEncoding) {
  const auto& table = shape_table();
  ASSERT_TRUE(table.has_value()) << table.error();
  EXPECT_EQ(table->identity, 0x2220F6C2u);
  EXPECT_EQ(table->identity, fnv1a32(builtin_shape_table_bytes()));
  ASSERT_EQ(table->shapes.size(), 6u);
  EXPECT_EQ(table->shapes[1].circles.size(), 4u);
  // A negative centre exercises the zigzag step: -6144 is stored as 12287, the bytes FF 5F.
  EXPECT_EQ(table->shapes[1].circles[0], (ShapeCircle{-6144, 0, 2253, 6144}));
  EXPECT_TRUE(table->shapes[4].scale_cap);
  // The test writer encodes the same bytes from the decoded shapes.
  EXPECT_EQ(sample::encode_shape_table(table->shapes),
            std::vector<std::uint8_t>(builtin_shape_table_bytes().begin(), builtin_shape_table_bytes().end()));
}

TEST(ShapeTable, Fnv1aMatchesKnownValues) {
  EXPECT_EQ(fnv1a32({}), 0x811C9DC5u);
  const std::vector<std::uint8_t> a = {'a'};
  EXPECT_EQ(fnv1a32(a), 0xE40C292Cu);
}

TEST(ShapeTable, FirstUseFromManyThreadsGivesOneTable) {
  // Sized before any thread starts, so each thread writes its own element without a lock and no
  // reallocation moves them; the elements are read only after the joins.
  std::vector<const void*> seen(8);
  std::vector<std::thread> threads;
  for (std::size_t k = 0; k < seen.size(); ++k) {
    threads.emplace_back([&seen, k] { seen[k] = &shape_table(); });
  }
  for (auto& t : threads) t.join();
  for (const void* p : seen) EXPECT_EQ(p, seen[0]);
}

TEST(ShapeTable, RefusesBadEncodingsWithTheirText) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* error;
  };
  auto bytes = [](auto build) {
    ChunkBytes b;
    build(b);
    return b.take();
  };
  // Circle counts are checked against four bytes a circle: 2 circles with 7 bytes left fail, as 7
  // / 4 is 1. The "cut" case has exactly 4 bytes left for 1 circle, passes that check and runs out
  // at the top.
  const Case cases[] = {
      {"material", bytes([](ChunkBytes& b) { b.varint(1).u8(3); }), "Material 3"},
      {"minimum top", bytes([](ChunkBytes& b) { b.varint(1).u8(0).varint(std::uint64_t{1} << 32); }),
       "4294967296 is not a u32"},
      {"no circles", bytes([](ChunkBytes& b) { b.varint(1).u8(0).varint(0).varint(0); }), "shape of 0 circles"},
      {"too many circles",
       bytes([](ChunkBytes& b) { b.varint(1).u8(0).varint(0).varint(2).raw(std::vector<std::uint8_t>(7, 0)); }),
       "shape of 2 circles"},
      {"cx", bytes([](ChunkBytes& b) {
         b.varint(1).u8(0).varint(0).varint(1).zigzag(std::int64_t{1} << 31).u8(0).u8(0).u8(0);
       }),
       "value 2147483648 out of range at byte 9"},
      {"left over", bytes([](ChunkBytes& b) { b.varint(0).u8(0); }), "shape table: bytes left over"},
      {"cut", bytes([](ChunkBytes& b) { b.varint(1).u8(0).varint(0).varint(1).zigzag(1000).zigzag(1).varint(1); }),
       "truncated at byte 8"},
  };
  for (const Case& c : cases) {
    const auto table = decode_shape_table(c.bytes);
    ASSERT_FALSE(table.has_value()) << c.name;
    EXPECT_EQ(table.error(), c.error) << c.name;
  }
}

}  // namespace
}  // namespace ov_world::shape_table
