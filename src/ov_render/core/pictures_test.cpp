/*
 * Checks the picture code at two depths. The first tests call level_copy and picture_format
 * directly with tables of expected values and need no device. The PictureUploads tests use an
 * offscreen renderer and judge an upload from outside, by the queue writes and bytes counted, the
 * log records and the GPU error count. Their pictures come from a helper that sizes its levels
 * with level_copy, so the expected byte totals are written out by hand to keep the check
 * independent.
 */
#include "ov_render/core/pictures.hpp"

#include "ov_platform/testing/helpers.hpp"
#include "ov_render/testing/offscreen.hpp"
#include "ov_render/core/timing.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ov_render {
namespace {

using ov_gpu::TextureFormat;

// The picture starts without levels and is then grown. That works because level_copy reads only
// width, height and kind, never the level data, so each level gets exactly the length the upload
// will demand.
PictureLevels picture(PictureKind kind, std::uint32_t w, std::uint32_t h, std::uint32_t levels, bool srgb = false) {
  PictureLevels p{{}, w, h, static_cast<std::uint8_t>(srgb ? 1 : 0), kind};
  for (std::uint32_t l = 0; l < levels; ++l) p.levels.emplace_back(level_copy(p, l).bytes, std::uint8_t{0x5A});
  return p;
}

TEST(LevelCopy, RowsExtentsAndBytesOfEachKind) {
  struct Case {
    const char* name;
    PictureKind kind;
    std::uint32_t w, h, level;
    std::uint32_t bytes_per_row, rows, extent_w, extent_h;
  };
  const Case cases[] = {
      {"one RGBA8 texel", PictureKind::Rgba8, 1, 1, 0, 4, 1, 1, 1},
      {"BC1 4 x 4", PictureKind::Bc1, 4, 4, 0, 8, 1, 4, 4},
      {"BC1 level 1 is 2 x 2 in one whole block", PictureKind::Bc1, 4, 4, 1, 8, 1, 4, 4},
      {"BC1 level 2 is 1 x 1 in one whole block", PictureKind::Bc1, 4, 4, 2, 8, 1, 4, 4},
      {"BC7 5 x 3 has 2 x 1 blocks", PictureKind::Bc7, 5, 3, 0, 32, 1, 8, 4},
      {"BC7 level 2 of 20 x 12 is 5 x 3", PictureKind::Bc7, 20, 12, 2, 32, 1, 8, 4},
      {"ETC2 RGB8 blocks are 8 bytes", PictureKind::Etc2Rgb8, 8, 8, 0, 16, 2, 8, 8},
      {"RG8 is 2 bytes a texel", PictureKind::Rg8, 3, 5, 0, 6, 5, 3, 5},
      {"levels past the size stay 1 x 1", PictureKind::Rgba8, 4, 2, 5, 4, 1, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The picture passed here holds no level data at all; the layout must follow from size, kind
    // and level number.
    const LevelCopy copy = level_copy({{}, c.w, c.h, 0, c.kind}, c.level);
    EXPECT_EQ(copy.bytes_per_row, c.bytes_per_row);
    EXPECT_EQ(copy.rows, c.rows);
    EXPECT_EQ(copy.extent.width, c.extent_w);
    EXPECT_EQ(copy.extent.height, c.extent_h);
    EXPECT_EQ(copy.bytes, std::uint64_t{c.bytes_per_row} * c.rows);
  }
}

// Bc5, EacRg11 and Rg8 list the same format twice: for them the srgb flag must change nothing.
TEST(PictureFormat, TakesTheSrgbVariantOnlyWhereOneExists) {
  struct Case {
    PictureKind kind;
    TextureFormat linear, srgb;
  };
  const Case cases[] = {
      {PictureKind::Bc1, TextureFormat::Bc1RgbaUnorm, TextureFormat::Bc1RgbaUnormSrgb},
      {PictureKind::Bc5, TextureFormat::Bc5RgUnorm, TextureFormat::Bc5RgUnorm},
      {PictureKind::Bc7, TextureFormat::Bc7RgbaUnorm, TextureFormat::Bc7RgbaUnormSrgb},
      {PictureKind::Astc4x4, TextureFormat::Astc4x4Unorm, TextureFormat::Astc4x4UnormSrgb},
      {PictureKind::Etc2Rgb8, TextureFormat::Etc2Rgb8Unorm, TextureFormat::Etc2Rgb8UnormSrgb},
      {PictureKind::Etc2Rgba8, TextureFormat::Etc2Rgba8Unorm, TextureFormat::Etc2Rgba8UnormSrgb},
      {PictureKind::EacRg11, TextureFormat::EacRg11Unorm, TextureFormat::EacRg11Unorm},
      {PictureKind::Rgba8, TextureFormat::Rgba8Unorm, TextureFormat::Rgba8UnormSrgb},
      {PictureKind::Rg8, TextureFormat::Rg8Unorm, TextureFormat::Rg8Unorm},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    EXPECT_EQ(picture_format(c.kind, false), c.linear);
    EXPECT_EQ(picture_format(c.kind, true), c.srgb);
  }
}

class PictureUploads : public ::testing::Test {
 protected:
  void SetUp() override {
    r_ = testing::offscreen_renderer(8, 8);
    // Drops whatever was counted while the renderer was set up, so the first upload in a test is
    // counted from zero.
    timing::take_frame_counts();
  }
  // Uploads the picture into a texture of its own, waits, and gives the queue writes counted.
  timing::FrameCounts upload(const PictureLevels& p) {
    const ov_gpu::Texture texture = picture_texture(r_->device, "test picture", p);
    write_texture_levels(r_->queue, texture, 0, p);
    // Submitting no command buffers still sends the pending texture writes on their way, and the
    // blocking poll waits for them, so that callers read gpu_errors after the work is done.
    r_->queue.submit({});
    r_->device.poll(ov_gpu::PollType::Wait);
    return timing::take_frame_counts();
  }
  // Made anew for each test by SetUp, so an error count left by one test cannot reach another.
  std::unique_ptr<Renderer> r_;
};

TEST_F(PictureUploads, EveryLevelIsOneCountedWriteOfItsBlocks) {
  struct Case {
    const char* name;
    PictureLevels picture;
    std::uint32_t writes;
    std::uint64_t bytes;
  };
  // Totals add up level by level. BC7 20 x 12 is 5 x 3 blocks (240 bytes), then 10 x 6 as 3 x 2
  // blocks (96), then 32. The small BC1 levels cost a whole 8-byte block each, so three make 24.
  const Case cases[] = {
      {"one RGBA8 texel", picture(PictureKind::Rgba8, 1, 1, 1), 1, 4},
      {"BC1 4 x 4, three levels", picture(PictureKind::Bc1, 4, 4, 3), 3, 24},
      // Block textures are whole blocks at level 0; level 2 of 20 x 12 is 5 x 3, 2 x 1 blocks.
      {"BC7 20 x 12 down to 5 x 3", picture(PictureKind::Bc7, 20, 12, 3), 3, 240 + 96 + 32},
      {"RG8 marked sRGB, linear texels", picture(PictureKind::Rg8, 4, 4, 3, true), 3, 32 + 8 + 2},
  };
  // Created before the loop and read after it, so one stray record from any case fails the test.
  ov_platform::testing::CapturingLogger logger;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const timing::FrameCounts counts = upload(c.picture);
    EXPECT_EQ(counts.queue_writes, c.writes);
    EXPECT_EQ(counts.queue_write_bytes, c.bytes);
  }
  EXPECT_EQ(r_->health->gpu_errors.load(), 0u);
  EXPECT_THAT(logger.records(), ::testing::IsEmpty());
}

TEST_F(PictureUploads, ALevelOfTheWrongLengthIsSkippedWithOneError) {
  // The levels are 8 x 8, 4 x 4 and 2 x 2, which take 32, 8 and 8 bytes; only the middle one is
  // damaged.
  PictureLevels p = picture(PictureKind::Bc1, 8, 8, 3);
  p.levels[1].resize(7);  // one block of level 1 is 8 bytes
  ov_platform::testing::CapturingLogger logger;
  const timing::FrameCounts counts = upload(p);
  // Levels 0 and 2 are still written, which shows that the skip does not end the loop.
  EXPECT_EQ(counts.queue_writes, 2u);
  // ElementsAre matches the full list, so a second record would fail as surely as a different
  // text.
  EXPECT_THAT(logger.records(), ::testing::ElementsAre("ERROR ov_render: picture level 1 holds 7 bytes, not the 8 of 4 x 4"));
  EXPECT_EQ(r_->health->gpu_errors.load(), 0u);
}

TEST_F(PictureUploads, APictureGroupBindsTheTextureAndTheSampler) {
  // Binding numbers and types have to agree with what picture_group fills in: the texture view at
  // 0, the sampler at 1. A mismatch would be expected to show in gpu_errors below.
  const ov_gpu::BindGroupLayout layout = r_->device.create_bind_group_layout(
      {"test", {{.binding = 0, .visibility = ov_gpu::ShaderStage::Fragment, .type = ov_gpu::BindingType::SampledTexture},
                {.binding = 1, .visibility = ov_gpu::ShaderStage::Fragment, .type = ov_gpu::BindingType::Sampler}}});
  const ov_gpu::BindGroup group = picture_group(r_->device, r_->queue, layout, r_->device.create_sampler({}),
                                                one_texel(1, 2, 3, 4, true), "test");
  EXPECT_NE(group.impl(), nullptr);
  r_->device.poll(ov_gpu::PollType::Wait);
  EXPECT_EQ(r_->health->gpu_errors.load(), 0u);
}

}  // namespace
}  // namespace ov_render
