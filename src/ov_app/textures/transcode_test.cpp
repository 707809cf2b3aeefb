/*
 * Checks the KTX2 transcoder from both sides: what it hands back for files it accepts and the
 * exact error text for those it refuses. The sample writer builds every valid or damaged file in
 * memory except the one without an identifier, so no test data lies on disk. Each table row
 * carries a name that goes into the failure message. The rows are run by one loop per test, with
 * kind 0 throughout and the mode taken from the row.
 */
#include "ov_app/textures/transcode.hpp"

#include "ov_app/sample/ktx2_writer.hpp"

#include <gtest/gtest.h>

#include <string>

namespace ov_app::textures {
namespace {

using sample::Ktx2File;
using sample::write_ktx2;

// Counts upwards from `first` and wraps at 256, so with the default start byte 255 holds 0.
// Neighbouring bytes differ, and a shifted or reordered copy of a level would not compare equal.
std::vector<std::uint8_t> bytes(std::size_t n, std::uint8_t first = 1) {
  std::vector<std::uint8_t> out(n);
  for (std::size_t k = 0; k < n; ++k) out[k] = static_cast<std::uint8_t>(first + k);
  return out;
}

TEST(TranscodeKtx2, PassesPlainLevelsThroughAndBcLevelsOnlyToBcDevices) {
  struct Case {
    std::string name;
    Ktx2File file;
    std::uint8_t mode;
    std::uint8_t format;
  };
  // The level sizes must be exact. RGBA8 halves 4 x 2 to 2 x 1 and 1 x 1: 32, 8 and 4 bytes. Block
  // formats round up to whole 4 x 4 blocks: 5 x 5 takes four blocks of 8 bytes, and 8 x 4 takes
  // two of 16, then one for its 4 x 2 level.
  const Case cases[] = {
      {"RGBA8 4 x 2 with its two smaller levels", {.vk_format = 37, .width = 4, .height = 2,
                                                   .levels = {bytes(32), bytes(8), bytes(4)}}, 2, kFormatRgba8},
      {"RG8 sRGB-less 3 x 3", {.vk_format = 16, .width = 3, .height = 3, .levels = {bytes(18)}}, 3, kFormatRg8},
      {"BC1 5 x 5: 2 x 2 blocks", {.vk_format = 133, .width = 5, .height = 5, .levels = {bytes(32)}}, kModeBc,
       kFormatBc1},
      {"BC5 4 x 4", {.vk_format = 141, .width = 4, .height = 4, .levels = {bytes(16)}}, kModeBc, kFormatBc5},
      {"BC7 sRGB 8 x 4", {.vk_format = 146, .width = 8, .height = 4, .levels = {bytes(32), bytes(16)}}, kModeBc,
       kFormatBc7},
  };
  for (const Case& c : cases) {
    const auto picture = transcode_ktx2(write_ktx2(c.file), 0, c.mode);
    // The streamed part runs only when the assertion fails, so `error()` is not asked of a picture
    // that holds a value.
    ASSERT_TRUE(picture.has_value()) << c.name << ": " << picture.error();
    EXPECT_EQ(picture->format, c.format) << c.name;
    EXPECT_EQ(picture->width, c.file.width) << c.name;
    EXPECT_EQ(picture->height, c.file.height) << c.name;
    EXPECT_EQ(picture->levels, c.file.levels) << c.name;
    EXPECT_TRUE(picture->flag) << c.name << ": kind 0 is a colour picture";
  }
  const auto normal = transcode_ktx2(write_ktx2({.vk_format = 16, .levels = {bytes(2)}}), 1, 2);
  ASSERT_TRUE(normal.has_value());
  EXPECT_FALSE(normal->flag);
}

TEST(TranscodeKtx2, RefusesWordForWord) {
  // Cut after writing, so the identifier at the front is intact and the length check is the one
  // that answers.
  std::vector<std::uint8_t> short_header = write_ktx2({.levels = {bytes(4)}});
  short_header.resize(60);
  struct Case {
    std::string name;
    std::vector<std::uint8_t> file;
    std::uint8_t mode;
    std::string error;
  };
  // Rows spoil one thing at a time, since the first failed check decides the message. The wrapping
  // offset is 2^64 - 2: adding the level's 4 bytes gives 2, which a plain sum would accept as
  // inside the file. Sixteen levels would also overrun the index, so that row pins the count check
  // before the index check.
  const Case cases[] = {
      {"no identifier", bytes(100), 0, "not a KTX2 file"},
      {"header cut", short_header, 0, "60 bytes, the header needs 80"},
      {"ETC1S", write_ktx2({.vk_format = 0, .scheme = 1, .levels = {bytes(8)}}), 0,
       "Basis Universal payload: no transcoder on this platform"},
      {"UASTC", write_ktx2({.vk_format = 0, .levels = {bytes(16)}}), 2,
       "Basis Universal payload: no transcoder on this platform"},
      {"BC7 on an ASTC device", write_ktx2({.vk_format = 145, .width = 4, .height = 4, .levels = {bytes(16)}}), 1,
       "BC7 levels: the device takes no BC textures"},
      {"unknown format", write_ktx2({.vk_format = 97, .levels = {bytes(8)}}), 0, "format 97: not supported"},
      {"zstd levels", write_ktx2({.scheme = 2, .levels = {bytes(4)}}), 0, "supercompression 2: not supported"},
      {"width 0", write_ktx2({.width = 0, .levels = {bytes(4)}}), 0, "size 0 x 1: not supported"},
      {"a cube", write_ktx2({.faces = 6, .levels = {bytes(4)}}), 0, "not a single two-dimensional picture"},
      {"level of the wrong size", write_ktx2({.width = 2, .levels = {bytes(4)}}), 0, "level 0: 4 bytes, 8 expected"},
      {"level past the end", write_ktx2({.levels = {bytes(4)}, .first_level_offset = 1000}), 0,
       "level 0 past the end"},
      {"level offset wrapping", write_ktx2({.levels = {bytes(4)}, .first_level_offset = ~std::uint64_t{0} - 1}), 0,
       "level 0 past the end"},
      {"index past the end", write_ktx2({.levels = {bytes(4)}, .level_count = 3}), 0, "level index past the end"},
      {"too many levels", write_ktx2({.levels = {bytes(4)}, .level_count = 16}), 0, "16 levels: too many"},
  };
  for (const Case& c : cases) {
    const auto picture = transcode_ktx2(c.file, 0, c.mode);
    ASSERT_FALSE(picture.has_value()) << c.name;
    EXPECT_EQ(picture.error(), c.error) << c.name;
  }
  // Through the message-level entry point a refusal arrives as the string alternative of the
  // reply.
  const TextureReply reply = transcode_texture({write_ktx2({.vk_format = 0, .levels = {bytes(8)}}), 0, 0});
  ASSERT_TRUE(std::holds_alternative<std::string>(reply));
}

}  // namespace
}  // namespace ov_app::textures
