#include "ov_realm/read.hpp"

#include "ov_platform/inflate.hpp"
#include "ov_realm/internal/quick_fields.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace ov_realm::read {
namespace {

Cursor over(const std::vector<std::uint8_t>& bytes, std::uint64_t strings = 0) { return Cursor(bytes, strings); }

TEST(RealmCursor, ReadsVarintsAndTheirLimits) {
  const std::vector<std::uint8_t> v300 = {0xAC, 0x02};
  auto c = over(v300);
  EXPECT_EQ(c.varint().value(), 300u);
  EXPECT_EQ(c.position(), 2u);

  const std::vector<std::uint8_t> max32 = {0xFF, 0xFF, 0xFF, 0xFF, 0x0F};
  auto c2 = over(max32);
  EXPECT_EQ(c2.u32().value(), 4294967295u);

  const std::vector<std::uint8_t> over32 = {0x80, 0x80, 0x80, 0x80, 0x10};
  auto c3 = over(over32);
  EXPECT_EQ(c3.u32().error(), "4294967296 at byte 5: not a u32");

  // A 10th byte of 0x7F reads as if it were 0x01: only its lowest bit lands inside 64 bits.
  std::vector<std::uint8_t> ten(9, 0xFF);
  ten.push_back(0x7F);
  std::vector<std::uint8_t> ten_one(9, 0xFF);
  ten_one.push_back(0x01);
  auto c4 = over(ten);
  auto c5 = over(ten_one);
  EXPECT_EQ(c4.varint().value(), c5.varint().value());
  EXPECT_EQ(c4.position(), 10u);

  std::vector<std::uint8_t> eleven(10, 0x80);
  eleven.push_back(0x00);
  auto c6 = over(eleven);
  EXPECT_EQ(c6.varint().error(), "varint too long at byte 10");

  const std::vector<std::uint8_t> cut = {0x80, 0x80};
  auto c7 = over(cut);
  EXPECT_EQ(c7.varint().error(), "truncated at byte 2");
}

// Varints of every length, read with and without eight bytes at hand after them (the cursor takes a
// wider path when they are), must give the same values, positions and errors as a byte-by-byte reading.
TEST(RealmCursor, ReadsVarintsOfEveryLengthTheSameWithOrWithoutBytesAfterThem) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::uint64_t value;
  };
  const Case cases[] = {
      {"one byte", {0x7F}, 127},
      {"two bytes", {0x80, 0x01}, 128},
      {"three bytes", {0xFF, 0xFF, 0x03}, 65535},
      {"four bytes", {0x81, 0x80, 0x80, 0x01}, 2097153},
      {"five bytes", {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, 4294967295u},
      {"six bytes", {0x80, 0x80, 0x80, 0x80, 0x80, 0x01}, 1ull << 35},
      {"seven bytes", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, (1ull << 49) - 1},
      {"eight bytes", {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01}, 1ull << 49},
      {"eight bytes, all set", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, (1ull << 56) - 1},
      {"nine bytes", {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01}, 1ull << 56},
      {"ten bytes", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}, ~0ull},
      {"a zero in two bytes", {0x80, 0x00}, 0},
  };
  for (const Case& c : cases) {
    for (const std::size_t after : {0u, 1u, 7u, 8u, 12u}) {
      std::vector<std::uint8_t> bytes = c.bytes;
      bytes.insert(bytes.end(), after, 0xFF);
      auto cursor = over(bytes);
      const auto v = cursor.varint();
      ASSERT_TRUE(v.has_value()) << c.name << ", " << after << " after";
      EXPECT_EQ(*v, c.value) << c.name << ", " << after << " after";
      EXPECT_EQ(cursor.position(), c.bytes.size()) << c.name << ", " << after << " after";
    }
  }
  // Eight or more continuation bytes take the long way; its texts hold wherever the input ends.
  std::vector<std::uint8_t> long_run(12, 0x80);
  auto too_long = over(long_run);
  EXPECT_EQ(too_long.varint().error(), "varint too long at byte 10");
  std::vector<std::uint8_t> cut(9, 0x80);
  auto truncated = over(cut);
  EXPECT_EQ(truncated.varint().error(), "truncated at byte 9");
}

TEST(RealmCursor, ReadsSignedForms) {
  // 4294967295 zigzags to -2147483648, which fits; 4294967297 to -2147483649, which does not.
  const std::vector<std::uint8_t> fits = {0xFF, 0xFF, 0xFF, 0xFF, 0x0F};
  auto c = over(fits);
  EXPECT_EQ(c.i32().value(), -2147483648);
  const std::vector<std::uint8_t> too_low = {0x81, 0x80, 0x80, 0x80, 0x10};
  auto c2 = over(too_low);
  EXPECT_EQ(c2.i32().error(), "-2147483649 at byte 5: not an i32");

  const std::vector<std::uint8_t> zig = {0, 1, 2, 3, 4};
  auto c3 = over(zig);
  for (const std::int64_t want : {0, -1, 1, -2, 2}) EXPECT_EQ(c3.zigzag().value(), want);

  const std::vector<std::uint8_t> cm = {0x03, 0xC8, 0x01};  // -2 cm, 100 cm
  auto c4 = over(cm);
  EXPECT_EQ(c4.cm().value(), -0.02);
  EXPECT_EQ(c4.cm().value(), 1.0);
}

TEST(RealmCursor, ReadsFixedWidthFieldsAndReportsWhereTheyWereWanted) {
  const std::vector<std::uint8_t> bytes = {0xFF, 0x7F, 0x01, 0x00, 0x80};
  auto c = over(bytes);
  EXPECT_EQ(c.angle().value(), 3.141592653589793);
  EXPECT_EQ(c.u8().value(), 1);
  EXPECT_EQ(c.unit().value(), -32768.0 / 32767.0);
  EXPECT_EQ(c.u16().error(), "truncated at byte 5");
  EXPECT_EQ(c.u8().error(), "truncated at byte 5");

  const std::vector<std::uint8_t> three = {1, 2, 3};
  auto c2 = over(three);
  EXPECT_EQ(c2.u32le().error(), "truncated at byte 0");
  EXPECT_EQ(c2.position(), 0u);
  EXPECT_EQ(c2.u16().value(), 0x0201);
  EXPECT_EQ(c2.u16().error(), "truncated at byte 2");
}

TEST(RealmCursor, ChecksNamesAgainstTheStringsReadSoFar) {
  const std::vector<std::uint8_t> bytes = {2, 3};
  auto c = over(bytes, 3);
  EXPECT_EQ(c.name().value(), 2u);
  EXPECT_EQ(c.name().error(), "string 3 at byte 2: past the table");

  const std::vector<std::uint8_t> opt = {0, 1, 5};
  auto c2 = over(opt);
  EXPECT_EQ(c2.opt().value(), std::nullopt);
  EXPECT_EQ(c2.opt().value(), 0u);
  EXPECT_EQ(c2.opt().value(), 4u);
}

TEST(RealmCursor, ChecksListCountsAgainstTheBytesLeft) {
  std::vector<std::uint8_t> bytes = {0xE8, 0x07};  // 1000
  bytes.resize(2 + 999);
  auto c = over(bytes);
  EXPECT_EQ(c.count(1).error(), "1000 items at byte 2: more than is left");
  bytes.push_back(0);
  auto c2 = over(bytes);
  EXPECT_EQ(c2.count(1).value(), 1000u);

  // The product saturates instead of wrapping.
  const std::vector<std::uint8_t> huge = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01};
  auto c3 = over(huge);
  EXPECT_EQ(c3.count(2).error(), "18446744073709551615 items at byte 10: more than is left");
}

TEST(RealmCursor, ReadsPathsAsRunningSums) {
  // Two points: (100, -50) cm then a further (100, 0) cm.
  const std::vector<std::uint8_t> bytes = {2, 0xC8, 0x01, 0x63, 0xC8, 0x01, 0};
  auto c = over(bytes);
  const Path path = c.path().value();
  ASSERT_EQ(path.size(), 2u);
  EXPECT_EQ(path[0], (Point{1.0, -0.5}));
  EXPECT_EQ(path[1], (Point{2.0, -0.5}));

  const std::vector<std::uint8_t> three = {3, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  auto c2 = over(three);
  EXPECT_EQ(c2.path3(4).error(), "3 items at byte 1: more than is left");
  auto c3 = over(three);
  EXPECT_EQ(c3.path3(3).value().size(), 3u);
}

// The path as the field readers read it one value at a time: the count, then zigzag pairs summed.
Result<Path> path_point_by_point(Cursor& c) {
  const auto n = c.count(2);
  if (!n) return std::unexpected(n.error());
  Path points;
  std::uint64_t x = 0;
  std::uint64_t z = 0;
  for (std::uint64_t k = 0; k < *n; ++k) {
    const auto dx = c.zigzag();
    if (!dx) return std::unexpected(dx.error());
    const auto dz = c.zigzag();
    if (!dz) return std::unexpected(dz.error());
    x += static_cast<std::uint64_t>(*dx);
    z += static_cast<std::uint64_t>(*dz);
    points.push_back({static_cast<double>(static_cast<std::int64_t>(x)) / 100.0,
                      static_cast<double>(static_cast<std::int64_t>(z)) / 100.0});
  }
  return points;
}

// A long path of differences of every varint length (the path reader takes a wider way while sixteen
// bytes are out): cut at every byte, and arriving in steps, it reads the same points, to the same
// position, with the same errors as a reading of one value at a time.
TEST(RealmCursor, ReadsALongPathTheSameAsValueByValue) {
  std::vector<std::uint8_t> bytes = {40};
  const std::vector<std::vector<std::uint8_t>> values = {
      {0x03},
      {0xC8, 0x01},
      {0xFF, 0xFF, 0x03},
      {0x81, 0x80, 0x80, 0x01},
      {0xFE, 0xFF, 0xFF, 0xFF, 0x0F},
      {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01},
      {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01},
      {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01},
      {0x9F, 0x4E},
  };
  for (std::size_t k = 0; k < 80; ++k) {
    const auto& v = values[(k * 5 + k / 9) % values.size()];
    bytes.insert(bytes.end(), v.begin(), v.end());
  }
  bytes.push_back(7);  // one byte past the path
  for (std::size_t size = 0; size <= bytes.size(); ++size) {
    const std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
    auto fast = over(cut);
    auto slow = over(cut);
    const auto got = fast.path();
    const auto want = path_point_by_point(slow);
    ASSERT_EQ(got.has_value(), want.has_value()) << size << " bytes";
    if (want) {
      EXPECT_EQ(*got, *want) << size << " bytes";
      EXPECT_EQ(fast.position(), slow.position()) << size << " bytes";
    } else {
      EXPECT_EQ(got.error(), want.error()) << size << " bytes";
    }
  }
  // Arriving: the inflate has given every second length of the body, or all of it.
  for (std::uint64_t out = 1; out <= bytes.size(); out += out < bytes.size() - 2 ? 2 : 1) {
    ov_platform::inflate::Progress progress;
    progress.publish(out);
    progress.finish();
    Cursor arriving(bytes, 0, &progress, 0);
    const auto got = arriving.path();
    const std::vector<std::uint8_t> given(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(out));
    auto slow = over(given);
    const auto want = path_point_by_point(slow);
    if (out == bytes.size()) {
      ASSERT_TRUE(got.has_value()) << got.error();
      EXPECT_EQ(*got, *want);
      EXPECT_EQ(arriving.left(), 1u);
    } else if (!want) {
      // Short of the whole: the count still checks against the whole payload, and the first value past
      // the bytes out fails as cut off there.
      ASSERT_FALSE(got.has_value()) << out << " bytes out";
      EXPECT_EQ(got.error().rfind("truncated at byte ", 0), 0u) << got.error();
    }
  }
}

// A payload still being inflated is read only as far as its bytes are out. Here the inflate has finished:
// in full, or short of the payload's end, when the reads that need the missing bytes fail even though the
// payload's size says they are there.
// Skipping varints must stop where reading them value by value stops, across the eight-byte words it
// looks at, and fail where the payload ends first.
TEST(RealmCursor, SkipsVarintsToWhereReadingThemEnds) {
  std::vector<std::uint8_t> bytes;
  for (int k = 0; k < 40; ++k) {
    // Lengths 1 to 12: the longest are past what a varint may take, and still end at their last byte.
    for (int b = 0; b < k % 12; ++b) bytes.push_back(0x80 | static_cast<std::uint8_t>(k));
    bytes.push_back(static_cast<std::uint8_t>(k));
  }
  std::vector<std::uint64_t> ends = {0};
  for (std::uint64_t at = 0; at < bytes.size(); ++at) {
    if (bytes[at] < 0x80) ends.push_back(at + 1);
  }
  for (std::uint64_t from = 0; from < 5; ++from) {
    for (std::uint64_t n = 0; from + n < ends.size(); ++n) {
      Cursor c = over(bytes);
      c.skip_to(ends[from], 0);
      ASSERT_TRUE(c.skip_varints(n)) << from << " " << n;
      EXPECT_EQ(c.position(), ends[from + n]) << from << " " << n;
    }
  }
  Cursor all = over(bytes);
  EXPECT_FALSE(all.skip_varints(ends.size()));
  // A last varint cut off by the payload's end is not passed.
  const std::vector<std::uint8_t> cut = {0x01, 0x80, 0x80};
  Cursor c = over(cut);
  EXPECT_TRUE(c.skip_varints(1));
  EXPECT_FALSE(c.skip_varints(1));
  // On a payload still arriving it goes only as far as the inflate gave.
  ov_platform::inflate::Progress progress;
  progress.publish(ends[3]);
  progress.finish();
  Cursor arriving(bytes, 0, &progress, 0);
  EXPECT_TRUE(arriving.skip_varints(3));
  EXPECT_EQ(arriving.position(), ends[3]);
  EXPECT_FALSE(arriving.skip_varints(1));
}

TEST(RealmCursor, ReadsAnArrivingPayloadOnlyAsFarAsItIsOut) {
  // Two bytes before the payload, then varints 5 and 300, an u16 0x1234 and a string of three bytes.
  const std::vector<std::uint8_t> body = {9, 9, 5, 0xAC, 0x02, 0x34, 0x12, 'a', 'b', 'c'};
  const std::span<const std::uint8_t> payload = std::span(body).subspan(2);
  struct Case {
    const char* name;
    std::uint64_t out;  // bytes of the body the inflate gave
    bool u16_read;
    bool take_read;
  };
  const Case cases[] = {
      {"all out", body.size(), true, true},
      {"short of the string", 8, true, false},
      {"short inside the u16", 6, false, false},
      {"short before the payload", 1, false, false},
  };
  for (const Case& c : cases) {
    ov_platform::inflate::Progress progress;
    progress.publish(c.out);
    progress.finish();
    Cursor cursor(payload, 0, &progress, 2);
    EXPECT_EQ(cursor.left(), payload.size()) << c.name;
    const auto five = cursor.varint();
    if (c.out < 3) {
      EXPECT_EQ(five.error(), "truncated at byte 0") << c.name;
      continue;
    }
    EXPECT_EQ(five.value(), 5u) << c.name;
    EXPECT_EQ(cursor.varint().value(), 300u) << c.name;
    const auto u16 = cursor.u16();
    ASSERT_EQ(u16.has_value(), c.u16_read) << c.name;
    if (!c.u16_read) {
      EXPECT_EQ(u16.error(), "truncated at byte 3") << c.name;
      EXPECT_EQ(cursor.position(), 3u) << c.name;
      continue;
    }
    EXPECT_EQ(*u16, 0x1234u) << c.name;
    const auto text = cursor.take(3);
    ASSERT_EQ(text.has_value(), c.take_read) << c.name;
    if (c.take_read) {
      EXPECT_EQ(std::string(text->begin(), text->end()), "abc") << c.name;
      EXPECT_EQ(cursor.left(), 0u) << c.name;
    } else {
      EXPECT_EQ(text.error(), "truncated at byte 5") << c.name;
    }
  }
}

// Random records of every field form, with varints at their shortest or padded up to ten bytes and values
// at the edges of their checks, read field by field with `QuickFields` and with the cursor's checked reads.
// The quick reading finishes a record exactly when the cursor reads it and none of its varints is longer
// than eight bytes, and then gives the cursor's values and position; a refused record moves nothing.
TEST(QuickFields, ReadsWhatTheCursorReadsOrRefusesTheRecord) {
  enum class Form { kVarint, kU32, kI32, kName, kCm, kUcm, kU8, kBoolean, kUnit, kU32le };
  constexpr Form kForms[] = {Form::kVarint, Form::kU32, Form::kI32,     Form::kName, Form::kUcm,
                             Form::kCm,     Form::kU8,  Form::kBoolean, Form::kUnit, Form::kU32le};
  constexpr std::uint64_t kStrings = 5;
  std::uint64_t seed = 3;
  const auto next = [&](std::uint64_t n) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return (seed >> 33) % n;
  };
  const std::uint64_t edges[] = {0,           1,           4,          5,          127,        128,  0xFFFFFFFFu,
                                 0x100000000, 0xFFFFFFFEu, 0x7FFFFFFF, 0x80000000, ~0ull >> 8, ~0ull};
  int finished = 0;
  int refused = 0;
  for (int record = 0; record < 3000; ++record) {
    std::vector<Form> forms;
    std::vector<std::uint8_t> bytes;
    std::uint64_t bound = 0;
    bool long_varint = false;
    for (std::uint64_t n = 1 + next(8); n > 0; --n) {
      const Form form = kForms[next(std::size(kForms))];
      forms.push_back(form);
      if (form == Form::kU8 || form == Form::kBoolean) {
        bytes.push_back(static_cast<std::uint8_t>(next(256)));
        bound += 1;
      } else if (form == Form::kUnit) {
        bytes.push_back(static_cast<std::uint8_t>(next(256)));
        bytes.push_back(static_cast<std::uint8_t>(next(256)));
        bound += 2;
      } else if (form == Form::kU32le) {
        for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<std::uint8_t>(next(256)));
        bound += 4;
      } else {
        // Mostly values that pass their checks; now and then one at or past an edge, or padded.
        const std::uint64_t v = next(4) == 0 ? edges[next(std::size(edges))] : next(kStrings);
        std::size_t length = 1;
        while (length < 10 && (v >> (7 * length)) != 0) ++length;
        if (next(6) == 0) length += next(11 - length);
        long_varint |= length > 8;
        for (std::size_t k = 0; k < length; ++k) {
          const auto group = static_cast<std::uint8_t>((v >> (7 * k)) & 0x7F);
          bytes.push_back(k + 1 < length ? static_cast<std::uint8_t>(group | 0x80) : group);
        }
        bound += 8;
      }
    }
    const std::size_t size = bytes.size();
    bytes.insert(bytes.end(), next(4) == 0 ? 0 : 64, 0);

    Cursor checked(bytes, kStrings);
    std::vector<double> want;
    bool read = true;
    for (const Form form : forms) {
      const auto take = [&](const auto& v) {
        if (!v) read = false;
        if (v) want.push_back(static_cast<double>(*v));
      };
      switch (form) {
        case Form::kVarint:
          take(checked.varint());
          break;
        case Form::kU32:
          take(checked.u32());
          break;
        case Form::kI32:
          take(checked.i32());
          break;
        case Form::kName:
          take(checked.name());
          break;
        case Form::kCm:
          take(checked.cm());
          break;
        case Form::kUcm:
          take(checked.ucm());
          break;
        case Form::kU8:
          take(checked.u8());
          break;
        case Form::kBoolean:
          take(checked.boolean());
          break;
        case Form::kUnit:
          take(checked.unit());
          break;
        case Form::kU32le:
          take(checked.u32le());
          break;
      }
      if (!read) break;
    }

    Cursor c(bytes, kStrings);
    internal::QuickFields q(c, bound);
    SCOPED_TRACE(::testing::Message() << "record " << record << ", " << size << " bytes, " << bytes.size() - size
                                      << " after");
    if (!q.usable()) {
      EXPECT_LT(bytes.size(), bound);
      continue;
    }
    std::vector<double> got;
    for (const Form form : forms) {
      switch (form) {
        case Form::kVarint:
          got.push_back(static_cast<double>(q.varint()));
          break;
        case Form::kU32:
          got.push_back(q.u32());
          break;
        case Form::kI32:
          got.push_back(q.i32());
          break;
        case Form::kName:
          got.push_back(q.name());
          break;
        case Form::kCm:
          got.push_back(q.cm());
          break;
        case Form::kUcm:
          got.push_back(q.ucm());
          break;
        case Form::kU8:
          got.push_back(q.u8());
          break;
        case Form::kBoolean:
          got.push_back(q.boolean());
          break;
        case Form::kUnit:
          got.push_back(q.unit());
          break;
        case Form::kU32le:
          got.push_back(q.u32le());
          break;
      }
    }
    const bool done = q.finish(c);
    ASSERT_EQ(done, read && !long_varint);
    if (!done) {
      EXPECT_EQ(c.position(), 0u);
      ++refused;
      continue;
    }
    ++finished;
    EXPECT_EQ(got, want);
    EXPECT_EQ(c.position(), checked.position());
    EXPECT_EQ(c.position(), size);
  }
  EXPECT_GT(finished, 1000);
  EXPECT_GT(refused, 300);
}

}  // namespace
}  // namespace ov_realm::read
