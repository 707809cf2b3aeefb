/*
 * Pins the byte layout of jobs and replies and the exact error texts. Replies are built by
 * picture_bytes or written out by hand, then passed to decode_texture_reply.
 */
#include "ov_app/textures/texture_codec.hpp"

#include "ov_platform/wire/writer.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ov_app::textures {
namespace {

using ov_platform::wire::Writer;
using ::testing::ElementsAre;

TEST(TextureJob, IsTheLengthTheDataThenTargetAndOption) {
  const ov_platform::LaneMessage empty = encode_texture_job(TextureJob{{}, 2, 5});
  // Eight bytes of zero length, no data, then target 2 and option 5. With 300 data bytes the same
  // sum gives 8 + 300 + 2 = 310.
  EXPECT_THAT(empty.bytes, ElementsAre(0, 0, 0, 0, 0, 0, 0, 0, 2, 5));
  EXPECT_TRUE(empty.attachments.empty());
  EXPECT_EQ(encode_texture_job(TextureJob{std::vector<std::uint8_t>(300, 1), 0, 0}).bytes.size(), 310u);
}

// The flag byte is passed apart from the picture's bool, so a test can send a value such as 0x40
// that a bool would not produce.
std::vector<std::uint8_t> picture_bytes(const TexturePicture& p, std::uint8_t flag_byte) {
  Writer out;
  out.write_u8(0);
  out.write_u8(p.format);
  out.write_u8(flag_byte);
  out.write_u32(p.width);
  out.write_u32(p.height);
  out.write_len(p.levels.size());
  for (const auto& level : p.levels) out.write_bytes(level);
  return out.take();
}

TEST(TextureReply, DecodesAPictureAndTheTranscodersError) {
  // Format 8 is the highest one accepted, and the two levels differ in length, so each needs its
  // own length prefix.
  const TexturePicture picture{{{1, 2, 3, 4}, {5}}, 2, 1, 8, true};
  EXPECT_EQ(decode_texture_reply(picture_bytes(picture, 0x40)), TextureReply(picture)) << "any non-zero flag";
  const TexturePicture bare{{}, 0, 0, 0, false};
  EXPECT_EQ(decode_texture_reply(picture_bytes(bare, 0)), TextureReply(bare));
  const std::vector<std::uint8_t> error{1, 3, 0, 0, 0, 0, 0, 0, 0, 'b', 'a', 'd'};
  EXPECT_EQ(decode_texture_reply(error), TextureReply(std::string("bad")));
}

TEST(TextureReply, ErrorsNameTheFaultWordForWord) {
  struct Case {
    std::string name;
    std::vector<std::uint8_t> bytes;
    std::string error;
  };
  const TexturePicture one_level{{{9, 9}}, 4, 4, 3, false};
  std::vector<std::uint8_t> left_over = picture_bytes(one_level, 0);
  left_over.push_back(0);
  std::vector<std::uint8_t> level_cut = picture_bytes(one_level, 0);
  // The level still claims 2 bytes but only 1 is left.
  level_cut.pop_back();
  // The number after "at" is the read position: in the width case, tag, format and flag take bytes
  // 0 to 2, so the 4-byte width starts at 3.
  const Case cases[] = {
      {"empty", {}, "1 bytes past the end at 0"},
      {"tag 0 alone", {0}, "1 bytes past the end at 1"},
      {"format 9", {0, 9, 0}, "Format 9?"},
      {"width cut short", {0, 1, 0, 1, 2}, "4 bytes past the end at 3"},
      {"a byte more", left_over, "1 bytes left over"},
      {"a level cut short", level_cut, "length 2 past the end"},
      {"error length past the end", {1, 4, 0, 0, 0, 0, 0, 0, 0, 'b'}, "length 4 past the end"},
  };
  for (const Case& c : cases) {
    const auto decoded = decode_texture_reply(c.bytes);
    ASSERT_FALSE(decoded.has_value()) << c.name;
    EXPECT_EQ(decoded.error(), c.error) << c.name;
  }
}

}  // namespace
}  // namespace ov_app::textures
