#include "ov_platform/inflate.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <vector>

namespace ov_platform::inflate {
namespace {

// Raw DEFLATE (no wrapper) of `data`, as the export tools write file bodies.
std::vector<std::uint8_t> deflate_raw(const std::vector<std::uint8_t>& data) {
  z_stream s{};
  EXPECT_EQ(deflateInit2(&s, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
  std::vector<std::uint8_t> out(deflateBound(&s, data.size()));
  s.next_in = const_cast<std::uint8_t*>(data.data());
  s.avail_in = static_cast<uInt>(data.size());
  s.next_out = out.data();
  s.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&s, Z_FINISH), Z_STREAM_END);
  out.resize(s.total_out);
  deflateEnd(&s);
  return out;
}

TEST(InflateRaw, InflatesWithinTheLimitAndIgnoresTrailingBytes) {
  std::vector<std::uint8_t> data(100000);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7 % 251);
  std::vector<std::uint8_t> stream = deflate_raw(data);
  EXPECT_EQ(inflate_raw(stream, data.size()), data);
  stream.push_back(0xAB);
  EXPECT_EQ(inflate_raw(stream, data.size()), data);
  EXPECT_EQ(inflate_raw(deflate_raw({}), 0), std::vector<std::uint8_t>{});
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
