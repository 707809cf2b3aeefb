#include "ov_net/frame.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace ov_net::frame {
namespace {

using codec::Bytes;
using codec::DecodeError;

TEST(Frames, AreCutFromTheStreamAsTheirBytesArrive) {
  Bytes stream;
  ASSERT_TRUE(write_frame(Bytes{1, 2, 3}, stream));
  ASSERT_TRUE(write_frame(Bytes{}, stream));
  ASSERT_TRUE(write_frame(Bytes(200, 7), stream));
  FrameReader reader;
  std::vector<Bytes> frames;
  // Feed the stream one byte at a time: every frame comes out once, whole, in order.
  for (const std::uint8_t byte : stream) {
    reader.append(Bytes{byte});
    while (true) {
      auto next = reader.next();
      ASSERT_TRUE(next);
      if (!*next) break;
      frames.emplace_back((*next)->begin(), (*next)->end());
    }
  }
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[0], (Bytes{1, 2, 3}));
  EXPECT_TRUE(frames[1].empty());
  EXPECT_EQ(frames[2], Bytes(200, 7));
  EXPECT_EQ(reader.buffered(), 0u);
}

TEST(Frames, LengthsAboveTheLimitEndTheStream) {
  struct Case {
    std::string_view name;
    Bytes bytes;
    std::optional<DecodeError> error;  // none: waits for more bytes
  };
  const Case cases[] = {
      {"16385", {0x81, 0x80, 0x01}, DecodeError::FrameTooLong},
      {"16384 waits for its bytes", {0x80, 0x80, 0x01}, std::nullopt},
      {"length still arriving", {0x80, 0x80}, std::nullopt},
      {"bad varint", {0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, DecodeError::BadVarint},
      {"nothing yet", {}, std::nullopt},
  };
  for (const Case& c : cases) {
    std::uint64_t pos = 0;
    const auto frame = read_frame(c.bytes, pos);
    if (c.error) {
      ASSERT_FALSE(frame) << c.name;
      EXPECT_EQ(frame.error(), *c.error) << c.name;
    } else {
      ASSERT_TRUE(frame) << c.name;
      EXPECT_FALSE(*frame) << c.name;
      EXPECT_EQ(pos, 0u) << c.name;
    }
  }
  Bytes full = {0x80, 0x80, 0x01};
  full.resize(3 + 16384, 1);
  std::uint64_t pos = 0;
  const auto frame = read_frame(full, pos);
  ASSERT_TRUE(frame && *frame);
  EXPECT_EQ((*frame)->size(), 16384u);
  EXPECT_EQ(pos, full.size());
}

TEST(Frames, TheWriterRefusesMessagesPastTheLimit) {
  Bytes out;
  EXPECT_FALSE(write_frame(Bytes(kMaxFrameLen + 1, 0), out));
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(write_frame(Bytes(kMaxFrameLen, 0), out));
  EXPECT_EQ(out.size(), kMaxFrameLen + 3u);
}

TEST(Lanes, HaveTheirNamesAndBytes) {
  EXPECT_EQ(name(Lane::Latest), "Latest");
  EXPECT_EQ(name(Lane::Reliable), "Reliable");
  EXPECT_EQ(static_cast<int>(Lane::Reliable), 1);
}

}  // namespace
}  // namespace ov_net::frame
