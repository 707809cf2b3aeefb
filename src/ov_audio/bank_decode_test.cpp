/*
 * Checks the bank decoder from raw bytes to finished bank. Cases write Vorbis files in memory,
 * pass them to decode_bank and compare samples, rate and takes, or the error constant, with fixed
 * expectations. The smaller functions append_frames, to_i16 and parse_takes are also driven
 * directly with literal values. Damage cases alter copies of a good file, and those with two
 * faults pin which error is reported first.
 */
#include "ov_audio/bank.hpp"
#include "ov_audio/sample/bank_writer.hpp"
#include "ov_audio/testing/bank_checks.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace ov_audio::bank {
namespace {

using sample::bank_with_takes;
using sample::BankFile;
using sample::write_bank;
using testing::page_spans;

// The mono samples the reference reader's 16-bit values give.
std::vector<float> reference_mono(const std::vector<std::uint8_t>& bytes) {
  // The mix down is the same append_frames that another test checks with literal values, so
  // equality with this result vouches for decoding and rounding, not for the averaging.
  const testing::ReferenceRead read = testing::read_with_vorbisfile(bytes);
  std::vector<float> mono;
  append_frames(read.samples, read.channels, mono);
  return mono;
}

// The comparison is exact, so the decoder has to round to 16 bits before it mixes, as the
// reference does; a path that stayed in floats would differ in the low bits.
TEST(DecodeBank, GivesTheFileReadersSamplesBitForBit) {
  struct Case {
    const char* name;
    std::uint32_t channels;
    std::uint32_t rate;
  };
  const Case cases[] = {{"mono 48 kHz", 1, 48000}, {"stereo 44.1 kHz", 2, 44100}, {"three channels 24 kHz", 3, 24000}};
  for (const Case& c : cases) {
    BankFile file;
    file.channels = c.channels;
    file.rate = c.rate;
    for (std::uint32_t i = 0; i < c.rate / 2; ++i) {
      for (std::uint32_t ch = 0; ch < c.channels; ++ch) {
        file.samples.push_back(static_cast<float>(0.4 * std::sin(2.0 * std::numbers::pi * (300.0 + 200.0 * ch) * i / c.rate)));
      }
    }
    file.comments = {"OV_TAKES=0:100"};
    const auto bytes = write_bank(file);
    const auto bank = decode_bank(bytes);
    ASSERT_TRUE(bank.has_value()) << c.name << ": " << bank.error();
    EXPECT_EQ(bank->rate, static_cast<float>(c.rate)) << c.name;
    EXPECT_EQ(bank->samples.size(), c.rate / 2) << c.name;
    const std::vector<float> expected = reference_mono(bytes);
    // The sizes must agree before the loop below indexes both vectors.
    ASSERT_EQ(bank->samples.size(), expected.size()) << c.name;
    for (std::size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(bank->samples[i], expected[i]) << c.name << " frame " << i;
    EXPECT_EQ(bank->takes, (std::vector<Take>{{0, 100}})) << c.name;
  }
}

// The second channel is silent, so a peak of 0.6 averages to 0.3. The tolerance allows for lossy
// coding; exact arithmetic is checked on plain integers further down.
TEST(DecodeBank, AveragesTheChannelsOfAFrame) {
  BankFile file;
  file.channels = 2;
  for (int i = 0; i < 4800; ++i) {
    const auto v = static_cast<float>(0.6 * std::sin(2.0 * std::numbers::pi * 500.0 * i / 48000.0));
    file.samples.insert(file.samples.end(), {v, 0.0f});
  }
  file.comments = {"OV_TAKES=0:4800"};
  const auto bank = decode_bank(write_bank(file));
  ASSERT_TRUE(bank.has_value()) << bank.error();
  float peak = 0.0f;
  for (const float v : bank->samples) peak = std::max(peak, std::abs(v));
  EXPECT_NEAR(peak, 0.3f, 0.03f);

  std::vector<float> out;
  // Nine values in two channels make four whole frames; the ninth has no partner and gives no
  // output. The third frame is (100 - 50) / 2 / 32768 = 50 / 65536 and the fourth, 7 and 8, is 15
  // / 65536, so its half step must not be lost to integer division.
  const std::int16_t frames[] = {-32768, -32768, 32767, 32767, 100, -50, 7, 8, 9};
  append_frames(frames, 2, out);
  EXPECT_EQ(out, (std::vector<float>{-1.0f, 0.999969482421875f, 50.0f / 65536.0f, 15.0f / 65536.0f}));
  out.clear();
  append_frames(frames, 1, out);
  EXPECT_EQ(out.front(), -1.0f);
  EXPECT_EQ(out[2], 0.999969482421875f);
}

TEST(DecodeBank, RoundsFloatsToSixteenBitsAsTheFileReader) {
  struct Case {
    float in;
    std::int16_t out;
  };
  // Ties go to the even value: 0.5 steps give 0 and 1.5 give 2, while 0.6 gives 1. An input of 2.0
  // clamps to the top, yet 1e10 and NaN give the minimum, so a plain clamp would fail this table.
  const Case cases[] = {{0.0f, 0},           {0.5f, 16384},     {-1.0f, -32768},        {1.0f, 32767},
                        {2.0f, 32767},       {-2.0f, -32768},   {0.5f / 32768, 0},      {1.5f / 32768, 2},
                        {-0.5f / 32768, 0},  {0.6f / 32768, 1}, {1e10f, -32768},        {-1e10f, -32768},
                        {std::numeric_limits<float>::quiet_NaN(), -32768}};
  for (const Case& c : cases) EXPECT_EQ(to_i16(c.in), c.out) << c.in;
}

TEST(DecodeBank, FindsTheTakesCommentByItsNameInAnyCase) {
  struct Case {
    std::vector<std::string> comments;
    std::vector<Take> takes;  // empty: no comment found
  };
  // The name must match in full up to the equals sign, and the first match wins: the fourth row
  // gives 0:4, not 0:5. A longer or shorter name, a missing equals sign or the name inside another
  // comment's value counts as no takes comment.
  const std::vector<Case> cases = {
      {{"OV_TAKES=0:1"}, {{0, 1}}},
      {{"ov_takes=0:2"}, {{0, 2}}},
      {{"Ov_TaKeS=0:3"}, {{0, 3}}},
      {{"TITLE=x", "OV_TAKES=0:4", "ov_takes=0:5"}, {{0, 4}}},
      {{"OV_TAKESS=0:1"}, {}},
      {{"OV TAKES=0:1"}, {}},
      {{"OV_TAKE=0:1"}, {}},
      {{"OV_TAKES"}, {}},
      {{"ARTIST=OV_TAKES=0:1"}, {}},
  };
  for (const Case& c : cases) {
    BankFile file;
    file.comments = c.comments;
    const auto bank = decode_bank(write_bank(file));
    if (c.takes.empty()) {
      ASSERT_FALSE(bank.has_value()) << c.comments.front();
      EXPECT_EQ(bank.error(), kNoTakes) << c.comments.front();
    } else {
      ASSERT_TRUE(bank.has_value()) << c.comments.front() << ": " << bank.error();
      EXPECT_EQ(bank->takes, c.takes) << c.comments.front();
    }
  }
}

TEST(ParseTakes, ReadsTheListOrGivesItsFirstError) {
  struct Case {
    const char* list;
    std::uint64_t frames;
    std::vector<Take> takes;
    std::string_view error;  // empty: accepted
  };
  // A take's end may equal the frame count: 100 + 50 fits 150 but not 149. Overlap and order are
  // free, and a zero length may start at the end (150:0) but not after it (151:0). One leading
  // plus is accepted, a minus or space is a bad digit, and a trailing comma opens an entry without
  // a length. The take 4294967295:1 ends at 4294967296, so a 32-bit sum would wrap to 0 and seem
  // to fit.
  const Case cases[] = {
      {"0:100,100:50", 150, {{0, 100}, {100, 50}}, {}},
      {"0:100,100:50", 149, {}, kPastEnd},
      {"0:100, 100:50", 150, {}, kBadDigit},
      {"0:100,100:50,", 150, {}, kNoLength},
      {"", 150, {}, kNoLength},
      {"12", 150, {}, kNoLength},
      {":5", 150, {}, kEmptyNumber},
      {"5:", 150, {}, kEmptyNumber},
      {"-1:5", 150, {}, kBadDigit},
      {"+3:+4", 150, {{3, 4}}, {}},
      {"+:4", 150, {}, kBadDigit},
      {"3:-", 150, {}, kBadDigit},
      {"++3:4", 150, {}, kBadDigit},
      {"1:2:3", 150, {}, kBadDigit},
      {"0004:0010", 150, {{4, 10}}, {}},
      {"4294967296:0", 150, {}, kTooLarge},
      {"99999999999x:0", 150, {}, kTooLarge},
      {"x99999999999:0", 150, {}, kBadDigit},
      {"4294967295:1", 150, {}, kPastEnd},
      {"4294967295:1", 4294967295, {}, kPastEnd},
      {"4294967295:1", 4294967296, {{4294967295, 1}}, {}},
      {"150:0,9:3,0:0", 150, {{150, 0}, {9, 3}, {0, 0}}, {}},
      {"151:0", 150, {}, kPastEnd},
      {"0:1,x:1,0:999", 150, {}, kBadDigit},
      {"0:999,x:1", 150, {}, kPastEnd},
  };
  for (const Case& c : cases) {
    // Errors are met from left to right: in 99999999999x the overflow comes before the x and gives
    // kTooLarge, while x99999999999 stops at its first character with kBadDigit. In the same way
    // an early bad entry hides a later one.
    const auto takes = parse_takes(c.list, c.frames);
    if (c.error.empty()) {
      ASSERT_TRUE(takes.has_value()) << c.list << ": " << takes.error();
      EXPECT_EQ(*takes, c.takes) << c.list;
    } else {
      ASSERT_FALSE(takes.has_value()) << c.list;
      EXPECT_EQ(takes.error(), c.error) << c.list;
    }
  }
}

TEST(DecodeBank, ChecksTakesAgainstTheDecodedFrames) {
  // The decoded length has to be exactly 150 frames, with no padding kept from the last coded
  // block; otherwise the same takes would also pass on the 149-frame file below.
  const auto exact = decode_bank(bank_with_takes("0:100,100:50", 150));
  ASSERT_TRUE(exact.has_value()) << exact.error();
  EXPECT_EQ(exact->samples.size(), 150u);
  EXPECT_EQ(exact->takes, (std::vector<Take>{{0, 100}, {100, 50}}));
  const auto short_file = decode_bank(bank_with_takes("0:100,100:50", 149));
  ASSERT_FALSE(short_file.has_value());
  EXPECT_EQ(short_file.error(), kPastEnd);

  // A stream of no frames at all: only takes of length 0 from frame 0 fit.
  const auto silent = decode_bank(bank_with_takes("0:0", 0));
  ASSERT_TRUE(silent.has_value()) << silent.error();
  EXPECT_TRUE(silent->samples.empty());
  EXPECT_EQ(decode_bank(bank_with_takes("0:1", 0)).error(), kPastEnd);
  EXPECT_EQ(decode_bank(bank_with_takes("1:0", 0)).error(), kPastEnd);
}

TEST(DecodeBank, RefusesABankPastItsLongest) {
  // The limit is inclusive: 48000 frames pass a limit of 48000 and fail one of 47999. A small
  // limit spares the test a file near kMaxFrames, which is 2^26 frames or about 23 minutes at 48
  // kHz.
  const auto bytes = bank_with_takes("0:1", 48000);
  EXPECT_EQ(decode_bank(bytes, 47999).error(), kTooLong);
  EXPECT_TRUE(decode_bank(bytes, 48000).has_value());
  static_assert(kMaxFrames == 67108864);
}

// The take 0:1500 fits just the sum of both links, 1000 + 500, so takes are checked against the
// whole chain. Rate and takes come from the first link, and the second link's 500 frames are added
// without resampling although its rate differs.
TEST(DecodeBank, ReadsEveryLinkOfAChainedFileWithTheFirstLinksTakes) {
  BankFile first;
  first.samples.assign(1000, 0.25f);
  first.comments = {"OV_TAKES=0:1500"};
  BankFile second;
  second.samples.assign(500, -0.25f);
  second.serial = 77;
  second.rate = 24000;
  second.comments = {"OV_TAKES=0:1"};
  auto bytes = write_bank(first);
  const auto more = write_bank(second);
  bytes.insert(bytes.end(), more.begin(), more.end());
  const auto bank = decode_bank(bytes);
  ASSERT_TRUE(bank.has_value()) << bank.error();
  EXPECT_EQ(bank->samples.size(), 1500u);
  EXPECT_EQ(bank->rate, 48000.0f);
  EXPECT_EQ(bank->takes, (std::vector<Take>{{0, 1500}}));
}

TEST(DecodeBank, NamesTheKindOfEachDamage) {
  const auto good = bank_with_takes("0:100", 144000);
  const auto pages = page_spans(good);
  // The cases below index up to pages[3]: page 0 holds the identification header, page 1 starts
  // with the comment header, and pages 2 and 3 carry audio.
  ASSERT_GE(pages.size(), 4u);
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::string_view error;
  };
  std::vector<Case> cases;
  cases.push_back({"no bytes", {}, kBrokenContainer});
  cases.push_back({"no Ogg page", std::vector<std::uint8_t>(300, 0x41), kBrokenContainer});
  cases.push_back({"ends after the first page",
                   std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<long>(pages[1].offset)),
                   kBrokenContainer});
  cases.push_back({"ends inside the setup header",
                   std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<long>(pages[2].offset - 10)),
                   kBrokenContainer});
  {
    auto bytes = good;
    testing::break_page_crc(bytes, pages[1]);
    cases.push_back({"a stale checksum in the headers", bytes, kBrokenContainer});
  }
  {
    auto bytes = good;
    testing::break_page_crc(bytes, pages[3]);
    cases.push_back({"a stale checksum in the audio", bytes, kBrokenContainer});
  }
  {
    auto bytes = good;
    bytes.insert(bytes.end(), 64, 'j');
    cases.push_back({"junk after the last page", bytes, kBrokenContainer});
  }
  {
    auto bytes = good;
    // Skips the packet type byte and overwrites the six signature letters after it. The page
    // checksum has to be valid afterwards, since a stale one gives kBrokenContainer instead.
    testing::overwrite_body(bytes, pages[0], 1, 6, 'x');
    cases.push_back({"an identification header without its signature", bytes, kBadHeader});
  }
  {
    auto bytes = good;
    testing::overwrite_body(bytes, pages[1], 0, 7, 0);
    cases.push_back({"a comment header without its signature", bytes, kBadHeader});
  }
  {
    auto bytes = good;
    testing::mark_not_audio(bytes, pages[2]);
    cases.push_back({"an audio packet that is none", bytes, kBadAudio});
  }
  {
    // Two faults in one file show the order of checks: a bad header wins over a missing takes
    // comment, which wins over damaged audio.
    BankFile file;
    file.comments = {"TITLE=none"};
    auto bytes = write_bank(file);
    testing::mark_not_audio(bytes, page_spans(bytes)[2]);
    cases.push_back({"no takes comment before damaged audio", bytes, kNoTakes});
    auto header = write_bank(file);
    testing::overwrite_body(header, page_spans(header)[0], 1, 6, 'x');
    cases.push_back({"a bad header before the missing comment", header, kBadHeader});
  }
  {
    // The list x:1 alone would give kBadDigit, but takes are judged after decoding, since they
    // need the frame count, so the audio error comes first.
    auto bytes = bank_with_takes("x:1", 24000);
    testing::mark_not_audio(bytes, page_spans(bytes)[2]);
    cases.push_back({"damaged audio before a bad take list", bytes, kBadAudio});
  }
  for (const Case& c : cases) {
    const auto bank = decode_bank(c.bytes);
    EXPECT_FALSE(bank.has_value()) << c.name;
    if (!bank.has_value()) {
      EXPECT_EQ(bank.error(), c.error) << c.name;
    }
  }
}

}  // namespace
}  // namespace ov_audio::bank
