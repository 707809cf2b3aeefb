/*
 * Runs the three setters against a real device from the offscreen renderer and compares texture
 * and group handles before and after. The fixture starts each test from fresh placeholders, so a
 * changed handle means a setter replaced it and an equal one means it was left alone.
 */
#include "ov_render/passes/ground/paving.hpp"

#include "ov_platform/testing/helpers.hpp"
#include "ov_render/testing/offscreen.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>

namespace ov_render::paving {
namespace {

// Width, height and kind are set before the loop because `level_copy` works out a level's byte
// count from them. The content is a flat 90, as the tests look only at shapes and handles. Side 8
// with 4 levels is the full chain 8, 4, 2, 1.
PictureLevels layer(std::uint32_t side, std::uint32_t levels, bool srgb) {
  PictureLevels p{{}, side, side, static_cast<std::uint8_t>(srgb ? 1 : 0), PictureKind::Rgba8};
  for (std::uint32_t l = 0; l < levels; ++l) p.levels.emplace_back(level_copy(p, l).bytes, std::uint8_t{90});
  return p;
}

class GroundPicturesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    r_ = testing::offscreen_renderer(8, 8);
    pictures_ = terrain::ground_pictures(r_->device, r_->queue);
  }
  std::unique_ptr<Renderer> r_;
  terrain::GroundPictures pictures_;
};

TEST_F(GroundPicturesTest, MixedSrgbLayersOfOneSizeReplaceTheArray) {
  std::array<PictureLevels, 14> layers;
  // Even layers are sRGB and odd ones are not, the one difference `set_layers` lets through.
  for (std::size_t i = 0; i < layers.size(); ++i) layers[i] = layer(8, 4, i % 2 == 0);
  const auto old_array = pictures_.layers.impl();
  const auto old_group = pictures_.group.impl();
  EXPECT_TRUE(set_layers(pictures_, r_->device, r_->queue, layers));
  EXPECT_NE(pictures_.layers.impl(), old_array);
  EXPECT_NE(pictures_.group.impl(), old_group);
  EXPECT_EQ(pictures_.layers.size().depth_or_array_layers, 14u);
  EXPECT_EQ(pictures_.layers.mip_level_count(), 4u);
  EXPECT_EQ(pictures_.layers.format(), ov_gpu::TextureFormat::Rgba8UnormSrgb);  // layer 0's flag for all
  // The wait comes before the error count is read, so the queued texture writes are done by then.
  r_->device.poll(ov_gpu::PollType::Wait);
  EXPECT_EQ(r_->health->gpu_errors.load(), 0u);
}

TEST_F(GroundPicturesTest, OneLayerALevelShortKeepsTheStandInsWithTheWarning) {
  std::array<PictureLevels, 14> layers;
  for (PictureLevels& l : layers) l = layer(8, 4, true);
  // Differs only in level count, and sits away from layer 0, which is the one the others are
  // compared with.
  layers[9] = layer(8, 3, true);
  const auto old_array = pictures_.layers.impl();
  const auto old_group = pictures_.group.impl();
  ov_platform::testing::CapturingLogger logger;
  EXPECT_FALSE(set_layers(pictures_, r_->device, r_->queue, layers));
  EXPECT_EQ(pictures_.layers.impl(), old_array);
  EXPECT_EQ(pictures_.group.impl(), old_group);
  EXPECT_THAT(logger.records(), ::testing::ElementsAre(
                                    "WARN ov_render::paving: the ground's layers differ in size or format; the stand-ins stay"));
}

TEST_F(GroundPicturesTest, CobbleAndSnowReplaceTheirPlaceholdersAndTheGroup) {
  const auto old_group = pictures_.group.impl();
  set_cobble(pictures_, r_->device, r_->queue, layer(16, 5, true), layer(16, 5, false));
  EXPECT_EQ(pictures_.cobble_color.size().width, 16u);
  EXPECT_EQ(pictures_.cobble_relief.format(), ov_gpu::TextureFormat::Rgba8Unorm);
  // Taken between the two calls, so each setter has to rebuild the group on its own.
  const auto cobble_group = pictures_.group.impl();
  EXPECT_NE(cobble_group, old_group);
  set_snow(pictures_, r_->device, r_->queue, layer(4, 3, false));
  EXPECT_EQ(pictures_.snow.mip_level_count(), 3u);
  EXPECT_NE(pictures_.group.impl(), cobble_group);
  r_->device.poll(ov_gpu::PollType::Wait);
  EXPECT_EQ(r_->health->gpu_errors.load(), 0u);
}

}  // namespace
}  // namespace ov_render::paving
