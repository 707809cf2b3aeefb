/*
 * Checks `grid_bytes` on both sides of the 64-bit limit, where a size must be exact or absent.
 */
#include "ov_world/internal/grid_bytes.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

namespace ov_world::internal {
namespace {

TEST(GridBytes, RefusesSizesThatWouldWrap) {
  struct Case {
    std::uint64_t side;
    std::uint64_t per_point;
    std::optional<std::uint64_t> bytes;
  };
  // Side 2^32 already overflows when squared; 0xFFFFFFFF squared still fits and overflows only
  // when doubled, so both multiplications are covered.
  const Case cases[] = {
      {0, 2, 0},
      {5, 2, 50},
      {0xFFFFFFFFu, 1, 0xFFFFFFFE00000001u},
      {0x80000000u, 2, 0x8000000000000000u},
      // 2 × side² is 2^64 + 290948384 here: wrapped, it would match a body of 290948384 bytes.
      {3037000500u, 2, std::nullopt},
      {0xFFFFFFFFu, 2, std::nullopt},
      {std::uint64_t{1} << 32, 1, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.side);
    EXPECT_EQ(grid_bytes(c.side, c.per_point), c.bytes);
  }
}

}  // namespace
}  // namespace ov_world::internal
