/*
 * Checks the ground hand-over from texture slots to the renderer's terrain pass, and the sample
 * world's ground files behind it. The `SyncGround` cases build a `TextureSet` by hand, run the
 * step and the renderer's prepare step on one shared offscreen renderer, and compare the pass's
 * pictures before and after. The `SampleGround` case needs no renderer: it writes the sample kit
 * to a scratch folder, transcodes each ground file and compares the layers' mean colours with the
 * placeholder table.
 */
#include "ov_app/present/ground/ground_hand_over.hpp"
#include "ov_app/sample/sample_kit.hpp"
#include "ov_app/textures/transcode.hpp"

#include "ov_platform/testing/helpers.hpp"
#include "ov_render/face/ground.hpp"
#include "ov_render/frame/details/renderer.hpp"
#include "ov_render/frame/details/world.hpp"
#include "ov_render/frame/details/world/passes.hpp"
#include "ov_render/testing/offscreen.hpp"
#include "ov_render/testing/shots/terrain.hpp"
#include "ov_world/ground_files.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

namespace ov_app::terrain {
namespace {

// A ready picture of `side` texels with every smaller level, linear unless `srgb`.
textures::Ready ready(std::uint32_t side, bool srgb) {
  // Side 16 gives five levels of 1024, 256, 64, 16 and 4 bytes, each byte 100. The loop ends
  // because halving the unsigned 1 gives 0.
  textures::TexturePicture p;
  p.width = p.height = side;
  p.format = textures::kFormatRgba8;
  p.flag = srgb;
  for (std::uint32_t s = side; s >= 1; s /= 2) p.levels.emplace_back(4ull * s * s, std::uint8_t{100});
  return {std::move(p)};
}

// A ground set of 17 slots, all ready but for `failed` (a failed slot) and `reading` (one still read).
textures::TextureSet ground_set(int failed = -1, int reading = -1) {
  // The defaults of -1 match no slot, so every slot is ready. The first three pictures are 16
  // texels wide and the layers 8, which lets a test tell a handed-over layer by its width; slot 0
  // alone is sRGB.
  textures::TextureSet set;
  set.loader.slots.resize(ov_world::ground_files::kGroundTextureCount);
  for (int slot = 0; slot < static_cast<int>(ov_world::ground_files::kGroundTextureCount); ++slot) {
    if (slot == failed) {
      set.loader.slots[static_cast<std::size_t>(slot)] = textures::Failed{};
    } else if (slot == reading) {
      set.loader.slots[static_cast<std::size_t>(slot)] = textures::Reading{};
    } else {
      set.loader.slots[static_cast<std::size_t>(slot)] = ready(slot < 3 ? 16 : 8, slot == 0);
    }
  }
  return set;
}

class SyncGround : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The fixture owns the released pointer until `TearDownTestSuite` deletes it.
    renderer_ = ov_render::testing::offscreen_renderer(8, 8).release();
    ov_render::shots::ensure_world(*renderer_, {.terrain = true});
  }
  static void TearDownTestSuite() {
    delete renderer_;
    renderer_ = nullptr;
  }
  // Each case starts from the stand-ins, in the renderer's own terrain pass the hand-over writes to.
  void SetUp() override {
    pictures() = ov_render::terrain::ground_pictures(renderer_->device, renderer_->queue);
  }
  void TearDown() override {
    // Waits for the submitted GPU work first, so that errors it raises are counted before the
    // check reads them.
    renderer_->device.poll(ov_gpu::PollType::Wait);
    EXPECT_EQ(renderer_->health->gpu_errors.load(), 0u);
  }
  // Each call starts from an empty hand-over record, so whatever reaches the pass in a step was
  // put there by that step and not left from the one before.
  void step(textures::TextureSet& set, const ov_world::regions::RegionMap* regions = nullptr) {
    ov_render::terrain::PicturesHandOver hand;
    hand_over_ground_textures(set, regions, hand);
    ov_render::prepare_ground_pictures(*renderer_, hand);
  }
  static ov_render::terrain::GroundPictures& pictures() { return renderer_->world.passes().terrain.pictures; }
  static inline ov_render::Renderer* renderer_ = nullptr;
};

TEST_F(SyncGround, AFinishedSetReplacesTheStandInsOnceAndAMissingLayerKeepsTheirColours) {
  struct Case {
    const char* name;
    int failed;
    int reading;
    bool handed_over, cobble, snow, layers;
    std::size_t warnings;
  };
  const Case cases[] = {
      {"every slot ready", -1, -1, true, true, true, true, 0},
      {"a layer failed", 7, -1, true, true, true, false, 1},
      {"the cobble relief failed", 1, -1, true, false, true, true, 0},
      {"a layer still read", -1, 9, false, false, false, false, 0},
  };
  for (const Case& c : cases) {
    SetUp();
    textures::TextureSet set = ground_set(c.failed, c.reading);
    // The handles are noted before the step; a picture counts as replaced when its handle differs
    // afterwards.
    const auto cobble = pictures().cobble_color.impl();
    const auto snow = pictures().snow.impl();
    const auto layers = pictures().layers.impl();
    ov_platform::testing::CapturingLogger logger;
    step(set);
    step(set);  // once handed over, nothing more happens
    EXPECT_EQ(set.handed_over, c.handed_over) << c.name;
    EXPECT_EQ(set.loader.slots.empty(), c.handed_over) << c.name << ": the loader is emptied";
    EXPECT_EQ(pictures().cobble_color.impl() != cobble, c.cobble) << c.name;
    EXPECT_EQ(pictures().snow.impl() != snow, c.snow) << c.name;
    EXPECT_EQ(pictures().layers.impl() != layers, c.layers) << c.name;
    EXPECT_EQ(logger.records().size(), c.warnings) << c.name;
    if (c.warnings > 0) {
      EXPECT_THAT(logger.records(),
                  ::testing::ElementsAre("WARN ov_app::paving: a ground layer is missing; the layers keep their mean colours"));
    }
    if (c.layers) {
      EXPECT_EQ(pictures().layers.size().width, 8u) << c.name;
    }
  }
}

TEST_F(SyncGround, TheSeedsGoOverOnceTheRegionMapIsThere) {
  // Layer slot 4 is still being read, so the pictures cannot go over and the seeds are seen to
  // move independently of them.
  textures::TextureSet set = ground_set(-1, 4);
  step(set);
  EXPECT_FALSE(set.synced) << "no region map yet";
  ov_world::regions::RegionMap regions;
  regions.seed = 0xFFFF'FFFFu;
  step(set, &regions);
  EXPECT_TRUE(set.synced);
  EXPECT_FALSE(set.handed_over);
  EXPECT_EQ(ground_seeds(0xFFFF'FFFFu), (std::array<std::uint32_t, 4>{1792, 1793, 0, 0})) << "wrapping";
  EXPECT_EQ(ground_seeds(7), (std::array<std::uint32_t, 4>{1800, 1801, 0, 0}));
}

// The sample world's ground pictures come through the loader's transcoding whole, and each layer's mean
// is the renderer's own colour of that layer (the far ground draws the mean; a layer written in another
// colour space, or as a relief, shows there at once).
TEST(SampleGround, TheLayersMeansAreTheRenderersLayerColours) {
  ov_platform::testing::ScratchDir dir;
  ov_app::sample::write_sample_kit(dir.path(), 0);
  const auto files = textures::ground_texture_files();
  std::vector<ov_render::PictureLevels> pictures;
  for (const textures::TextureFile& f : files) {
    std::ifstream in(dir.path() / f.path, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto picture = textures::transcode_ktx2(bytes, f.kind, textures::kModeBc);
    ASSERT_TRUE(picture.has_value()) << f.path << ": " << picture.error();
    const auto levels = textures::picture_levels(*picture);
    ASSERT_TRUE(levels) << f.path;
    pictures.push_back(*levels);
  }
  // The standard sRGB decoding curve, on values from 0 to 1.
  const auto to_linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  for (std::size_t l = 0; l < 14; ++l) {
    const ov_render::PictureLevels& p = pictures[3 + l];
    EXPECT_EQ(p.srgb, 0) << l;
    // All layers must share the first one's size and level count.
    ASSERT_EQ(p.width, pictures[3].width) << l;
    ASSERT_EQ(p.levels.size(), pictures[3].levels.size()) << l;
    const std::vector<std::uint8_t>& top = p.levels[0];
    for (int c = 0; c < 4; ++c) {
      double sum = 0.0;
      for (std::size_t t = static_cast<std::size_t>(c); t < top.size(); t += 4) sum += top[t];
      const double mean = sum / static_cast<double>(top.size() / 4) / 255.0;
      // The placeholder's colour channels are sRGB bytes and are decoded before the comparison;
      // the fourth channel is compared as it is, only scaled to 0 to 1.
      const double want = c < 3 ? to_linear(ov_world::ground_files::kLayerPlaceholders[l][c] / 255.0)
                                : ov_world::ground_files::kLayerPlaceholders[l][c] / 255.0;
      // The tolerance grows with the value: for 0.2 it is 0.12 × 0.2 + 0.01 = 0.034, and near
      // black the fixed 0.01 remains.
      EXPECT_NEAR(mean, want, 0.12 * want + 0.01) << "layer " << l << " channel " << c;
    }
  }
  EXPECT_EQ(pictures[0].srgb, 1) << "the cobble colour";
}

}  // namespace
}  // namespace ov_app::terrain
