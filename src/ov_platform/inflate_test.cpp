#include "ov_platform/inflate.hpp"

#include "ov_platform/testing/deflate.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace ov_platform::inflate {
namespace {

using testing::deflate_raw;

TEST(InflateRaw, InflatesWithinTheLimitAndIgnoresTrailingBytes) {
  std::vector<std::uint8_t> data(100000);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7 % 251);
  std::vector<std::uint8_t> stream = deflate_raw(data);
  EXPECT_EQ(inflate_raw(stream, data.size()), data);
  stream.push_back(0xAB);
  EXPECT_EQ(inflate_raw(stream, data.size()), data);
  EXPECT_EQ(inflate_raw(deflate_raw(std::vector<std::uint8_t>{}), 0), std::vector<std::uint8_t>{});
}

TEST(InflateRaw, RefusesMoreOutputDamageAndEarlyEnds) {
  const std::vector<std::uint8_t> data(5000, 42);
  const std::vector<std::uint8_t> stream = deflate_raw(data);
  EXPECT_EQ(inflate_raw(stream, 4999).error(), "more output than the declared size");
  const std::vector<std::uint8_t> cut(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(stream.size() / 2));
  EXPECT_EQ(inflate_raw(cut, 5000).error(), "the stream ends early");
  EXPECT_FALSE(inflate_raw(std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF}, 100).has_value());
}

}  // namespace
}  // namespace ov_platform::inflate
