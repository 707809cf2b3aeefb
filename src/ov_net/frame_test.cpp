/*
 * Tests the framing by giving exact bytes to the free functions and to FrameReader. The read_frame
 * tables start at position 0 and tell three outcomes apart: an error, success with no frame yet,
 * and success with a frame. The writer tests check the length prefix and the size limit, and the
 * WebSocket table checks the split into lane and body.
 */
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
  // An empty message still takes a frame, the single length byte 0x00, and must come out as an
  // empty view, not as nothing.
  ASSERT_TRUE(write_frame(Bytes{}, stream));
  // 200 needs the two length bytes 0xC8 0x01, so feeding single bytes also stops in the middle of
  // a length.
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
      // The view points into the reader's buffer, which the next append changes, so the bytes are
      // copied out here.
      frames.emplace_back((*next)->begin(), (*next)->end());
    }
  }
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[0], (Bytes{1, 2, 3}));
  EXPECT_TRUE(frames[1].empty());
  EXPECT_EQ(frames[2], Bytes(200, 7));
  // All 4 + 1 + 202 = 207 stream bytes are used up.
  EXPECT_EQ(reader.buffered(), 0u);
}

TEST(Frames, LengthsAboveTheLimitEndTheStream) {
  struct Case {
    std::string_view name;
    Bytes bytes;
    std::optional<DecodeError> error;  // none: waits for more bytes
  };
  // Seven value bits a byte, lowest first: 0x81 0x80 0x01 is 1 + 0 + (1 << 14) = 16385, one past
  // the limit, and 0x80 0x80 0x01 is 16384, just within it.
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
      // An unmoved position lets the same frame be tried again once more bytes are in.
      EXPECT_EQ(pos, 0u) << c.name;
    }
  }
  // The largest frame: three length bytes and 16384 message bytes, so the position must end at
  // 16387.
  Bytes full = {0x80, 0x80, 0x01};
  full.resize(3 + 16384, 1);
  std::uint64_t pos = 0;
  const auto frame = read_frame(full, pos);
  ASSERT_TRUE(frame && *frame);
  EXPECT_EQ((*frame)->size(), 16384u);
  EXPECT_EQ(pos, full.size());
}

TEST(Frames, LengthFieldsReadByTheirBytes) {
  struct Case {
    std::string_view name;
    Bytes bytes;
    std::optional<DecodeError> error;     // when set, the stream ends with it
    std::optional<std::size_t> message;   // otherwise the message length read, or none while waiting
  };
  // 0x85 0x00 is 5 + (0 << 7) = 5 in two bytes where one would do; the reader accepts it although
  // the writer never produces it.
  Bytes five = {0x85, 0x00, 1, 2, 3, 4, 5};
  // The fifth byte's value bits start at bit 28, so only its low four fit 32 bits: 0x10 would set
  // bit 32 and fails. 0x8F fits but announces a sixth byte; it waits while it is the last byte
  // buffered and fails as soon as another follows.
  const Case cases[] = {
      {"non-minimal length", five, std::nullopt, 5},
      {"fifth byte with value bits past 32", {0x80, 0x80, 0x80, 0x80, 0x10}, DecodeError::BadVarint, {}},
      {"fifth byte going on, last buffered", {0x80, 0x80, 0x80, 0x80, 0x8F}, std::nullopt, std::nullopt},
      {"fifth byte going on, one more buffered", {0x80, 0x80, 0x80, 0x80, 0x8F, 0x00}, DecodeError::BadVarint, {}},
      {"fifth byte going on, many more buffered", {0x80, 0x80, 0x80, 0x80, 0x8F, 0, 0, 0, 0}, DecodeError::BadVarint,
       {}},
  };
  for (const Case& c : cases) {
    std::uint64_t pos = 0;
    const auto frame = read_frame(c.bytes, pos);
    if (c.error) {
      ASSERT_FALSE(frame) << c.name;
      EXPECT_EQ(frame.error(), *c.error) << c.name;
      continue;
    }
    ASSERT_TRUE(frame) << c.name;
    // The outer result says whether decoding failed, the inner optional whether a whole frame is
    // there; both must match the case.
    ASSERT_EQ(frame->has_value(), c.message.has_value()) << c.name;
    if (c.message) {
      EXPECT_EQ((*frame)->size(), *c.message) << c.name;
    }
  }
}

TEST(Frames, TheWriterUsesTheFewestLengthBytes) {
  struct Case {
    std::size_t length;
    Bytes prefix;
  };
  // The lengths sit on both sides of each prefix growth: 127 is the most seven bits hold, and
  // 16383 = 127 + (127 << 7) the most fourteen hold.
  const Case cases[] = {
      {0, {0x00}}, {127, {0x7F}}, {128, {0x80, 0x01}}, {16383, {0xFF, 0x7F}}, {16384, {0x80, 0x80, 0x01}},
  };
  for (const Case& c : cases) {
    Bytes out;
    ASSERT_TRUE(write_frame(Bytes(c.length, 9), out)) << c.length;
    ASSERT_EQ(out.size(), c.prefix.size() + c.length) << c.length;
    EXPECT_EQ(Bytes(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(c.prefix.size())), c.prefix) << c.length;
  }
}

TEST(WsMessages, SplitIntoLaneAndMessageOrFail) {
  struct Case {
    std::string_view name;
    Bytes bytes;
    std::optional<DecodeError> error;
    Lane lane = Lane::Latest;
    std::size_t message = 0;
  };
  // Lane byte 1 and 16384 body bytes, exactly at the limit; the next one is a byte longer and must
  // fail on its size, since its lane is valid.
  Bytes largest(kMaxWsMessageLen, 0);
  largest[0] = 1;
  Bytes too_long(kMaxWsMessageLen + 1, 0);
  too_long[0] = 1;
  const Case cases[] = {
      {"lane byte alone", {0x01}, std::nullopt, Lane::Reliable, 0},
      {"latest", {0x00, 7, 8}, std::nullopt, Lane::Latest, 2},
      {"largest reliable", largest, std::nullopt, Lane::Reliable, kMaxFrameLen},
      // Received latest messages are not held to the senders' smaller limit.
      {"long latest", Bytes(2000, 0), std::nullopt, Lane::Latest, 1999},
      {"empty", {}, DecodeError::Truncated},
      {"one byte too long", too_long, DecodeError::FrameTooLong},
      {"lane 2", {0x02, 1}, DecodeError::BadTag},
      {"lane 255", {0xFF}, DecodeError::BadTag},
  };
  for (const Case& c : cases) {
    const auto split = read_ws_message(c.bytes);
    if (c.error) {
      ASSERT_FALSE(split) << c.name;
      EXPECT_EQ(split.error(), *c.error) << c.name;
      continue;
    }
    ASSERT_TRUE(split) << c.name;
    EXPECT_EQ(split->lane, c.lane) << c.name;
    EXPECT_EQ(split->bytes.size(), c.message) << c.name;
    // The body must be a view that starts right after the lane byte, not a copy. This holds even
    // for the lane byte alone, where the view is empty.
    EXPECT_EQ(split->bytes.data(), c.bytes.data() + 1) << c.name;
  }
}

TEST(Frames, TheWriterRefusesMessagesPastTheLimit) {
  Bytes out;
  EXPECT_FALSE(write_frame(Bytes(kMaxFrameLen + 1, 0), out));
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(write_frame(Bytes(kMaxFrameLen, 0), out));
  // A length of 16384 takes three bytes. The refused call above wrote nothing, so only this frame
  // is counted.
  EXPECT_EQ(out.size(), kMaxFrameLen + 3u);
}

TEST(Lanes, HaveTheirNamesAndBytes) {
  EXPECT_EQ(name(Lane::Latest), "Latest");
  EXPECT_EQ(name(Lane::Reliable), "Reliable");
  // The number is the byte sent in front of a WebSocket message, so changing it changes the wire
  // format.
  EXPECT_EQ(static_cast<int>(Lane::Reliable), 1);
}

}  // namespace
}  // namespace ov_net::frame
