/*
 * Checks the two raw DEFLATE entry points against streams made by deflate_raw: one returns a
 * vector that grows, the other fills a caller's buffer and reports through a Progress. The growing
 * form is tested first for its limit and its failure texts, then serves as the reference for the
 * buffer form. The last test runs the inflate on a second thread while the test thread waits on
 * the shared Progress and reads the buffer.
 */
#include "ov_platform/inflate.hpp"

#include "ov_platform/sample/deflate.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <thread>
#include <vector>

namespace ov_platform::inflate {
namespace {

using sample::deflate_raw;

TEST(InflateRaw, InflatesWithinTheLimitAndIgnoresTrailingBytes) {
  std::vector<std::uint8_t> data(100000);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7 % 251);
  std::vector<std::uint8_t> stream = deflate_raw(data);
  EXPECT_EQ(inflate_raw(stream, data.size()), data);
  stream.push_back(0xAB);
  EXPECT_EQ(inflate_raw(stream, data.size()), data);
  // With a limit of 0 there is never room for output, so the stream has to reach its end without
  // writing a byte.
  EXPECT_EQ(inflate_raw(deflate_raw(std::vector<std::uint8_t>{}), 0), std::vector<std::uint8_t>{});
}

TEST(InflateRaw, RefusesMoreOutputDamageAndEarlyEnds) {
  const std::vector<std::uint8_t> data(5000, 42);
  const std::vector<std::uint8_t> stream = deflate_raw(data);
  // The 5000th byte lands in the decompressor's one-byte spare, which is how it learns that the
  // stream exceeds 4999.
  EXPECT_EQ(inflate_raw(stream, 4999).error(), "more output than the declared size");
  const std::vector<std::uint8_t> cut(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(stream.size() / 2));
  EXPECT_EQ(inflate_raw(cut, 5000).error(), "the stream ends early");
  // The low bits of 0xFF select DEFLATE's reserved block type, so decoding fails at once. The text
  // comes from zlib, so only the failure is checked.
  EXPECT_FALSE(inflate_raw(std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF}, 100).has_value());
}

// Inflating into a buffer of the limit's size gives what the growing form gives, texts included, and the
// progress it publishes ends finished at the bytes produced, on success or not.
TEST(InflateRawInto, MatchesTheGrowingFormAndFinishesItsProgress) {
  std::vector<std::uint8_t> data(3'000'000);  // several output steps
  // The shift binds tighter than the exclusive or, so the second term changes every 4096 bytes and
  // the data does not simply repeat with period 251. At 1 MiB a step the output takes at least
  // three steps.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7 % 251 ^ i >> 12);
  const std::vector<std::uint8_t> stream = deflate_raw(data);
  const std::vector<std::uint8_t> cut(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(stream.size() / 2));
  struct Case {
    const char* name;
    std::vector<std::uint8_t> input;
    std::uint64_t limit;
  };
  const Case cases[] = {
      {"whole", stream, data.size()},
      {"room to spare", stream, data.size() + 10},
      {"one byte short", stream, data.size() - 1},
      {"cut", cut, data.size()},
      {"damaged", {0xFF, 0xFF, 0xFF}, 100},
      {"empty", deflate_raw(std::vector<std::uint8_t>{}), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto grown = inflate_raw(c.input, c.limit);
    std::vector<std::uint8_t> out(c.limit);
    Progress progress;
    const auto into = inflate_raw_into(c.input, out, &progress);
    ASSERT_EQ(into.has_value(), grown.has_value());
    if (!grown) {
      EXPECT_EQ(into.error(), grown.error());
      continue;
    }
    EXPECT_EQ(*into, grown->size());
    EXPECT_TRUE(std::equal(grown->begin(), grown->end(), out.begin()));
    // No inflate can publish limit + 1 bytes, so this call returns only because the finished mark
    // is set.
    EXPECT_EQ(progress.wait_for(c.limit + 1), *into);  // finished: no wait past the end
  }
}

// A reader on another thread sees every byte it waited for as the writer left it.
TEST(InflateRawInto, AReaderOnAnotherThreadSeesTheBytesItWaitedFor) {
  std::vector<std::uint8_t> data(4'000'000);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 13 % 241);
  const std::vector<std::uint8_t> stream = deflate_raw(data);
  std::vector<std::uint8_t> out(data.size());
  Progress progress;
  std::thread writer([&] { EXPECT_TRUE(inflate_raw_into(stream, out, &progress).has_value()); });
  // The waits go from 1 to 3,750,016 in strides of 250,001, so they fall at scattered places
  // within the output steps.
  for (std::uint64_t end = 1; end <= data.size(); end += 250'001) {
    ASSERT_GE(progress.wait_for(end), end);
    EXPECT_EQ(out[end - 1], data[end - 1]) << end;
  }
  // The last wait does not cover the tail of the buffer, so the whole may be compared only after
  // the writer has ended.
  writer.join();
  EXPECT_EQ(out, data);
}

}  // namespace
}  // namespace ov_platform::inflate
