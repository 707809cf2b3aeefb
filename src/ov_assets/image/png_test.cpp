/*
 * These tests build small PNG files in memory with `PngWriter`, decode them and compare the
 * resulting RGBA bytes, row counts or error texts with exact expectations. Most go through
 * `decode_png`, by way of `decode_ok` for files that must decode and `decode_error` for files that
 * must not. Tests of batching and pausing drive `PngDecode::begin` and `step` directly, because
 * `decode_png` never pauses. Expected bytes are either written out by hand or taken from a second
 * decode of the same samples.
 */
#include "ov_assets/image/png.hpp"

#include "ov_assets/sample/png_writer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace ov_assets::image {
namespace {

using sample::PngWriter;
using Bytes = std::vector<std::uint8_t>;

Bytes pixels_of(const DecodedImage& image) { return {image.pixels.bytes().begin(), image.pixels.bytes().end()}; }

// A failed decode is recorded without stopping the test, and the empty result then also fails the
// caller's comparison with real pixels. `image.error()` is evaluated only when the expectation
// fails, which matters because it may not be called on a result that holds a picture.
Bytes decode_ok(const PngWriter& w) {
  const auto image = decode_png(w.bytes());
  EXPECT_TRUE(image.has_value()) << image.error();
  if (!image) return {};
  EXPECT_EQ(image->width, w.width);
  EXPECT_EQ(image->height, w.height);
  return pixels_of(*image);
}

// An unexpected success gives a text without the "PNG: " prefix, so it fails exact comparisons and
// prefix checks alike.
std::string decode_error(const Bytes& file) {
  const auto image = decode_png(file);
  return image ? std::string("(decoded)") : image.error();
}

PngWriter picture(std::uint32_t width, std::uint32_t height, std::uint8_t depth, std::uint8_t type,
                  std::vector<std::uint16_t> samples) {
  PngWriter w(width, height, depth, type);
  w.samples = std::move(samples);
  return w;
}

// Samples that vary over the picture, within the depth's range.
std::vector<std::uint16_t> gradient(const PngWriter& w) {
  std::vector<std::uint16_t> samples(std::size_t{w.width} * w.height * w.channels());
  // Palette samples are indices, so they stay within 0 to 3 at any depth and a palette used with
  // them needs four entries. Other types use the full range, for example 0 to 255 at 8 bits, where
  // sample 1 is (2654435761 >> 7) % 256 = 243.
  const std::uint32_t top = w.colour_type == sample::kPalette ? 3u : (1u << w.bit_depth) - 1;
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::uint16_t>((i * 2654435761u >> 7) % (top + 1));
  return samples;
}

TEST(DecodePng, TurnsEveryColourTypeAndDepthIntoRgba8) {
  struct Case {
    std::string_view name;
    PngWriter writer;
    Bytes rgba;
  };
  PngWriter palette = picture(3, 1, 8, sample::kPalette, {0, 1, 2});
  palette.palette = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}};
  PngWriter palette_alpha = palette;
  palette_alpha.transparency = Bytes{0, 128};  // entry 2 lies beyond the chunk: 255
  PngWriter palette_2bit = picture(2, 1, 2, sample::kPalette, {3, 1});
  palette_2bit.palette = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}};
  // The key is three two-byte values, high byte first: 1, 2, 3. It matches the first pixel, and
  // the second differs only in blue.
  PngWriter rgb_key = picture(2, 1, 8, sample::kRgb, {1, 2, 3, 1, 2, 4});
  rgb_key.transparency = Bytes{0, 1, 0, 2, 0, 3};
  // The key is in the file's 4-bit scale: 5 matches before expansion turns it into 5 × 17 = 85,
  // while 6 becomes an opaque 102.
  PngWriter grey_key = picture(2, 1, 4, sample::kGrey, {5, 6});
  grey_key.transparency = Bytes{0, 5};
  // The two pixels differ only in the low byte of blue, which stripping to 8 bits removes. Only a
  // key compared at 16 bits can make the first transparent and keep the second opaque.
  PngWriter rgb16_key = picture(2, 1, 16, sample::kRgb, {0x1234, 0x5678, 0x9ABC, 0x1234, 0x5678, 0x9ABD});
  rgb16_key.transparency = Bytes{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
  // Low depths are stretched to the full range (1 of 3 becomes 85), and 16-bit samples keep their
  // high byte: 0x20FF gives 0x20, where rounding would give 0x21.
  const std::vector<Case> cases = {
      {"grey 128", picture(1, 1, 8, sample::kGrey, {128}), {128, 128, 128, 255}},
      {"grey 1 bit", picture(3, 1, 1, sample::kGrey, {0, 1, 0}), {0, 0, 0, 255, 255, 255, 255, 255, 0, 0, 0, 255}},
      {"grey 2 bits", picture(2, 1, 2, sample::kGrey, {3, 1}), {255, 255, 255, 255, 85, 85, 85, 255}},
      {"grey 4 bits", picture(2, 1, 4, sample::kGrey, {15, 1}), {255, 255, 255, 255, 17, 17, 17, 255}},
      {"grey 16 bits", picture(1, 1, 16, sample::kGrey, {0xABCD}), {0xAB, 0xAB, 0xAB, 255}},
      {"grey alpha", picture(1, 1, 8, sample::kGreyAlpha, {9, 70}), {9, 9, 9, 70}},
      {"grey alpha 16 bits", picture(1, 1, 16, sample::kGreyAlpha, {0x0102, 0xFEFF}), {1, 1, 1, 0xFE}},
      {"rgb", picture(1, 1, 8, sample::kRgb, {1, 2, 3}), {1, 2, 3, 255}},
      {"rgba", picture(1, 1, 8, sample::kRgba, {1, 2, 3, 4}), {1, 2, 3, 4}},
      {"rgba 16 bits", picture(1, 1, 16, sample::kRgba, {0x1080, 0x20FF, 0x3000, 0x40AA}), {0x10, 0x20, 0x30, 0x40}},
      {"palette", palette, {10, 20, 30, 255, 40, 50, 60, 255, 70, 80, 90, 255}},
      {"palette with tRNS", palette_alpha, {10, 20, 30, 0, 40, 50, 60, 128, 70, 80, 90, 255}},
      {"palette of 2 bits", palette_2bit, {3, 3, 3, 255, 1, 1, 1, 255}},
      {"rgb with a key colour", rgb_key, {1, 2, 3, 0, 1, 2, 4, 255}},
      {"grey 4 bits with a key", grey_key, {85, 85, 85, 0, 102, 102, 102, 255}},
      {"rgb 16 bits with a key", rgb16_key, {0x12, 0x56, 0x9A, 0, 0x12, 0x56, 0x9A, 255}},
  };
  for (const Case& c : cases) EXPECT_EQ(decode_ok(c.writer), c.rgba) << c.name;
}

TEST(DecodePng, InterlacedPicturesMatchTheirPlainForm) {
  for (const auto& [depth, type] : std::vector<std::pair<std::uint8_t, std::uint8_t>>{{8, sample::kRgba},
                                                                                      {1, sample::kGrey},
                                                                                      {4, sample::kGrey},
                                                                                      {16, sample::kRgb},
                                                                                      {2, sample::kPalette},
                                                                                      {8, sample::kGreyAlpha}}) {
    // Widths 1 and 3 leave some Adam7 passes without pixels, since the second pass starts at
    // column 4; 11 × 9 is not a multiple of the 8 × 8 pattern on either side.
    for (const auto& [width, height] : std::vector<std::pair<std::uint32_t, std::uint32_t>>{{11, 9}, {1, 1}, {3, 17}}) {
      PngWriter plain(width, height, depth, type);
      if (type == sample::kPalette) plain.palette = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}};
      plain.samples = gradient(plain);
      PngWriter interlaced = plain;
      interlaced.adam7 = true;
      EXPECT_EQ(decode_ok(interlaced), decode_ok(plain)) << int(depth) << " bits, type " << int(type) << ", "
                                                         << width << " x " << height;
    }
  }
}

TEST(PngDecode, DecodesInterlacedPicturesWholeInBegin) {
  PngWriter w(5, 5, 8, sample::kRgb);
  w.samples = gradient(w);
  w.adam7 = true;
  auto job = PngDecode::begin(w.bytes());
  ASSERT_TRUE(job.has_value()) << job.error();
  EXPECT_EQ(job->rows_done(), 5u);
  int asked = 0;
  // With every row already done, `step` skips its loop and returns true; the callback would ask
  // for a pause if it were called.
  EXPECT_EQ(job->step([&] { return ++asked > 0; }), true);
  EXPECT_EQ(asked, 0);
}

TEST(PngDecode, ChecksThePixelCountBeforeAnyRow) {
  // No image data is written: `begin` must decide from the header alone.
  auto largest = PngDecode::begin(PngWriter(16384, 16384, 8, sample::kGrey).bytes());
  ASSERT_TRUE(largest.has_value()) << largest.error();
  EXPECT_EQ(largest->rows_done(), 0u);
  EXPECT_EQ(largest->pixels().size(), std::size_t{4} * 16384 * 16384);
  // 16385 × 16384 is just over the limit, which 16384 × 16384 meets exactly. A side of 268435456
  // still passes the limit per side, so the product check must refuse it, and 65536 × 65536 would
  // wrap to 0 in 32 bits.
  for (const auto& [width, height] : std::vector<std::pair<std::uint32_t, std::uint32_t>>{
           {16385, 16384}, {268435456, 2}, {2, 268435456}, {65536, 65536}}) {
    EXPECT_EQ(decode_error(PngWriter(width, height, 8, sample::kRgba).bytes()), "PNG: too large")
        << width << " x " << height;
  }
}

TEST(PngDecode, AsksThePauseTestAfterEachBatchOfRows) {
  struct Case {
    std::uint32_t width;
    std::uint32_t height;
    std::vector<std::uint64_t> rows_at_pauses;
  };
  // A batch is 16384 / width rows, at least one: width 20000 gives 1 and width 100 gives 163. No
  // pause is asked for after the last row, so 400 rows list 163 and 326 only.
  const std::vector<Case> cases = {
      {20000, 3, {1, 2}},
      {100, 400, {163, 326}},
      {16384, 2, {1}},
      {1, 16385, {16384}},
  };
  for (const Case& c : cases) {
    PngWriter w(c.width, c.height, 8, sample::kGrey);
    w.samples = gradient(w);
    auto job = PngDecode::begin(w.bytes());
    ASSERT_TRUE(job.has_value()) << job.error();
    std::vector<std::uint64_t> pauses;
    const auto done = job->step([&] {
      pauses.push_back(job->rows_done());
      return false;
    });
    EXPECT_EQ(done, true);
    EXPECT_EQ(pauses, c.rows_at_pauses) << c.width << " x " << c.height;
  }
}

TEST(PngDecode, PausedStepsLeaveLaterRowsZeroAndFinishTheSamePicture) {
  PngWriter w(100, 400, 8, sample::kRgba);
  w.samples = gradient(w);
  const Bytes whole = decode_ok(w);
  auto job = PngDecode::begin(w.bytes());
  ASSERT_TRUE(job.has_value()) << job.error();
  const auto always = [] { return true; };
  EXPECT_EQ(job->step(always), false);
  EXPECT_EQ(job->rows_done(), 163u);
  // The view stays valid over the later steps because `begin` allocates the output once and `step`
  // writes into it in place.
  const auto pixels = job->pixels();
  // A row takes 100 × 4 = 400 bytes, so this offset is the start of the first row not yet decoded.
  EXPECT_TRUE(std::all_of(pixels.begin() + 163 * 400, pixels.end(), [](std::uint8_t b) { return b == 0; }));
  EXPECT_TRUE(std::equal(pixels.begin(), pixels.begin() + 163 * 400, whole.begin()));
  EXPECT_EQ(job->step(always), false);
  EXPECT_EQ(job->step(always), true);  // the last batch: not asked
  EXPECT_EQ(job->step(always), true);  // done: answers at once
  EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), whole.begin(), whole.end()));
}

TEST(DecodePng, RefusesBrokenFilesWithPngTexts) {
  PngWriter good(4, 4, 8, sample::kRgb);
  good.samples = gradient(good);
  PngWriter bad_crc = good;
  bad_crc.break_crc_of = "IHDR";
  PngWriter cut = good;
  cut.cut_idat_to = 10;
  Bytes truncated = good.bytes();
  // A PNG ends with a 12-byte IEND chunk that decoding never asks for, so the cut has to reach
  // further back to be noticed.
  truncated.resize(truncated.size() - 30);
  PngWriter no_palette(1, 1, 8, sample::kPalette);
  no_palette.samples = {0};
  PngWriter bad_depth(1, 1, 3, sample::kGrey);
  bad_depth.samples = {0};
  struct Case {
    std::string_view name;
    Bytes file;
  };
  const std::vector<Case> cases = {
      {"empty", {}},
      {"not a PNG", sample::png_chunk("IHDR", Bytes(13, 0))},
      {"bad IHDR checksum", bad_crc.bytes()},
      {"image data cut short", cut.bytes()},
      {"file cut short", truncated},
      {"palette picture without PLTE", no_palette.bytes()},
      {"grey of 3 bits", bad_depth.bytes()},
  };
  for (const Case& c : cases) {
    const std::string error = decode_error(c.file);
    // The prefix alone is 5 characters, so a longer text proves that a reason follows it.
    EXPECT_TRUE(error.starts_with("PNG: ") && error.size() > 5) << c.name << ": " << error;
  }
  EXPECT_EQ(decode_error(bad_crc.bytes()), "PNG: IHDR: CRC error");
}

TEST(ExpandRow, WritesNoMorePixelsThanEitherRowHolds) {
  // The filler 7 shows which destination bytes were left alone. Here 12 bytes hold three pixels,
  // so the last two grey samples are ignored.
  Bytes rgba(12, 7);
  expand_row(OutKind::Grey, Bytes{1, 2, 3, 4, 5}, rgba);
  EXPECT_EQ(rgba, (Bytes{1, 1, 1, 255, 2, 2, 2, 255, 3, 3, 3, 255}));
  Bytes wide(12, 7);
  expand_row(OutKind::Rgb, Bytes{1, 2, 3, 4, 5, 6, 7}, wide);  // two whole pixels
  EXPECT_EQ(wide, (Bytes{1, 2, 3, 255, 4, 5, 6, 255, 7, 7, 7, 7}));
}

}  // namespace
}  // namespace ov_assets::image
