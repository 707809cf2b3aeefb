/*
 * Pins the lane's byte layout from both sides: encoded jobs are compared byte by byte, and answers
 * built with `Writer` are decoded and compared with the values or the exact error texts.
 */
#include "ov_app/sound_files/clip_codec.hpp"

#include "ov_platform/wire/writer.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ov_app::sound_files {
namespace {

using ov_platform::wire::Writer;
using ::testing::ElementsAre;

TEST(ClipJob, IsTheSlotTheLengthAndTheBytes) {
  const ov_platform::LaneMessage empty = encode_clip_job(ClipJob{{}, 7});
  // The slot, then a length of zero as eight bytes. The two-byte file below shows that the low
  // byte comes first.
  EXPECT_THAT(empty.bytes, ElementsAre(7, 0, 0, 0, 0, 0, 0, 0, 0));
  EXPECT_TRUE(empty.attachments.empty());
  const ov_platform::LaneMessage file = encode_clip_job(ClipJob{{0xAB, 0xCD}, 1});
  EXPECT_THAT(file.bytes, ElementsAre(1, 2, 0, 0, 0, 0, 0, 0, 0, 0xAB, 0xCD));
}

// Builds a successful answer in the order the decoder reads it, with 0 as the flag for no failure.
// A change to either side's order has to be made in both.
std::vector<std::uint8_t> clip_bytes(std::uint8_t slot, const Clip& clip) {
  Writer out;
  out.write_u8(slot);
  out.write_u8(0);
  out.write_f32(clip.sample_rate);
  out.write_counted_records(std::span(clip.samples));
  out.write_len(clip.takes.size());
  for (const Take& t : clip.takes) {
    out.write_u32(t.start);
    out.write_u32(t.length);
  }
  return out.take();
}

TEST(ClipAnswer, DecodesAClipAnEmptyClipAndTheDecodersError) {
  const Clip clip{44100.0f, {0.5f, -0.25f, 1.0f}, {{0, 2}, {2, 1}}};
  EXPECT_EQ(decode_clip_answer(clip_bytes(3, clip)), (ClipAnswer{3, clip}));
  const Clip silent{22050.0f, {}, {}};
  EXPECT_EQ(decode_clip_answer(clip_bytes(0, silent)), (ClipAnswer{0, silent})) << "zero samples, zero takes";
  Writer failed;
  failed.write_u8(9);
  failed.write_u8(1);
  failed.write_string("not a Vorbis stream");
  // The failure comes back as a value holding text, not as the error of the `expected`.
  EXPECT_EQ(decode_clip_answer(failed.take()), (ClipAnswer{9, std::string("not a Vorbis stream")}));
}

TEST(ClipAnswer, ErrorsNameTheFaultWordForWord) {
  struct Case {
    std::string name;
    std::vector<std::uint8_t> bytes;
    std::string error;
  };
  std::vector<std::uint8_t> left_over = clip_bytes(1, Clip{});
  left_over.push_back(0);
  // The take starts at byte 22, after slot, flag, rate and two counts. Its length field needs
  // bytes 26 to 29, and with the last byte gone the 4-byte read at 26 fails.
  std::vector<std::uint8_t> cut_take = clip_bytes(1, Clip{1.0f, {}, {{1, 2}}});
  cut_take.pop_back();
  Writer bad_text;
  bad_text.write_u8(1);
  bad_text.write_u8(1);
  bad_text.write_len(1);
  // 0xFF occurs nowhere in valid UTF-8, so the text is refused at its index 0.
  bad_text.write_u8(0xFF);
  const Case cases[] = {
      {"empty", {}, "1 bytes past the end at 0"},
      {"slot only", {4}, "1 bytes past the end at 1"},
      {"a byte more", left_over, "1 bytes left over"},
      {"a take cut short", cut_take, "4 bytes past the end at 26"},
      {"error text not UTF-8", bad_text.take(), "invalid utf-8 sequence of 1 bytes from index 0"},
  };
  for (const Case& c : cases) {
    const auto decoded = decode_clip_answer(c.bytes);
    ASSERT_FALSE(decoded.has_value()) << c.name;
    EXPECT_EQ(decoded.error(), c.error) << c.name;
  }
}

}  // namespace
}  // namespace ov_app::sound_files
