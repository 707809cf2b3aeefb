/*
 * Checks clamp_quality and scene_side as plain functions, then apply_quality on small offscreen
 * renderers. The renderer tests copy the current quality, change a few fields, apply it and read
 * back the renderer's state. Steps within a test build on each other, since the same renderer and
 * the same copy are used for the second apply.
 */
#include "ov_render/face/renderer/quality.hpp"
#include "ov_render/frame/details/frame_view.hpp"
#include "ov_render/frame/details/renderer.hpp"
#include "ov_render/testing/offscreen.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

namespace ov_render {
namespace {

// The preset levels as the application fills them before clamping: every one is already in range.
TEST(ClampQuality, ThePresetLevelsZeroToThreeAreKeptAsTheyAre) {
  struct Level {
    float scale, floor;
    std::uint32_t size;
    float reach;
    std::int32_t rings;
    float cover, far, cliff, wild, lod, cull, mirror, effects, particles, wake;
    std::uint32_t taps;
    float ao;
    std::uint32_t slices;
    bool far_cascade;
  };
  // Each row lists its values in the order of Level's members, which are then passed by position
  // to RenderQuality. Two neighbouring floats swapped by mistake would still compile.
  const Level levels[] = {
      {0.5f, 0.35f, 1024, 0.6f, 5, 0.6f, 1.3f, 1.4f, 0.5f, 0.75f, 4.0f, 0.25f, 0.25f, 0.5f, 0.5f, 8, 0.5f, 2, false},
      {2.0f / 3.0f, 0.5f, 2048, 0.8f, 6, 0.8f, 1.5f, 1.6f, 0.75f, 0.85f, 2.0f, 1.0f / 3.0f, 0.5f, 0.75f, 0.75f, 12, 0.5f, 2,
       true},
      {1.0f, 0.67f, 2048, 1.0f, 8, 1.0f, 1.75f, 2.0f, 1.0f, 1.0f, 0.0f, 0.5f, 0.5f, 1.0f, 1.0f, 16, 0.75f, 3, true},
      {1.0f, 0.67f, 3072, 1.0f, 10, 1.25f, 2.0f, 2.4f, 1.0f, 1.25f, 0.0f, 0.5f, 0.5f, 1.0f, 1.5f, 24, 1.0f, 4, true},
  };
  for (std::size_t i = 0; i < 4; ++i) {
    const Level& l = levels[i];
    const RenderQuality q{l.scale, l.floor, l.size, l.reach, l.rings, l.cover, l.far, l.cliff, l.wild, l.lod,
                          l.cull, l.mirror, l.effects, l.particles, l.wake, l.taps, l.ao, l.slices, l.far_cascade};
    EXPECT_EQ(clamp_quality(q), q) << "level " << i;
  }
}

TEST(SceneSide, TheRenderScaleRoundsAndTheDynamicScaleBoundsIt) {
  EXPECT_EQ(scene_side(1280, 1.0f, 1.0f), 1280u);
  EXPECT_EQ(scene_side(1280, 0.5f, 1.0f), 640u);
  // 1000 × 2/3 is 666.67, so this case tells rounding to nearest from cutting off.
  EXPECT_EQ(scene_side(1000, 2.0f / 3.0f, 1.0f), 667u);
  EXPECT_EQ(scene_side(1280, 1.0f, 0.75f), 960u);
  EXPECT_EQ(scene_side(1280, 0.5f, 0.75f), 640u) << "the smaller of the two";
  // A side never reaches zero: an empty display gives 1, and so does 3 × 0.1 = 0.3, which rounds
  // to 0.
  EXPECT_EQ(scene_side(0, 1.0f, 1.0f), 1u);
  EXPECT_EQ(scene_side(3, 0.1f, 1.0f), 1u);
}

TEST(ApplyQuality, ANewShadowSizeRemakesTheMapsAndDropsTheCascadeCache) {
  auto r = testing::offscreen_renderer(32, 32);
  EXPECT_EQ(r->shadows.maps.size, 2048u);
  // Set by hand, so that finding it false after the apply shows that apply_quality cleared it. The
  // shadow size stays the same here; the changed reach alters the cascade boxes.
  r->cascade_cache.records[1].valid = true;
  RenderQuality q = r->quality;
  q.shadow_taps = 24;
  q.shadow_reach = 1.5f;
  q.view_rings = 4;
  apply_quality(*r, q);
  EXPECT_EQ(r->view_state.shadow_taps, 24u);
  EXPECT_EQ(r->cascade_settings[0].half_extent, 45.0f);
  EXPECT_EQ(r->cascade_settings[2].end_distance, 652.5f);
  EXPECT_EQ(r->view_state.land_second_reach, 79.0f) << "4 rings × 64 - 177";
  EXPECT_FALSE(r->cascade_cache.records[1].valid) << "the layers were drawn for other boxes";

  // The first apply cleared the flag, so it must be set again before the size change can be seen
  // to drop the cache.
  r->cascade_cache.records[1].valid = true;
  q.shadow_size = 3584;  // a tie: 3072
  apply_quality(*r, q);
  // The renderer keeps the clamped size, while the test's own copy still holds 3584. The texture
  // and the view state must agree with the kept value.
  EXPECT_EQ(r->quality.shadow_size, 3072u);
  EXPECT_EQ(r->shadows.maps.size, 3072u);
  EXPECT_EQ(r->shadows.maps.texture.size().width, 3072u);
  EXPECT_EQ(r->view_state.shadow_size, 3072u);
  EXPECT_FALSE(r->cascade_cache.records[1].valid);
  EXPECT_EQ(r->health->gpu_errors.load(), 0u);
}

TEST(ApplyQuality, TheRenderScaleSetsTheRenderSizeOfTheTargets) {
  auto r = testing::offscreen_renderer(64, 48);
  EXPECT_EQ(r->render_size, (std::pair<std::uint32_t, std::uint32_t>{64, 48}));
  RenderQuality q = r->quality;
  q.render_scale = 0.5f;
  apply_quality(*r, q);
  EXPECT_EQ(r->render_size, (std::pair<std::uint32_t, std::uint32_t>{32, 24}));
  EXPECT_EQ(r->hdr_scene.size().width, 32u);
  EXPECT_EQ(r->velocity.size().height, 24u);
  EXPECT_EQ(r->depth.size().width, 32u);
  // NaN compares false with every number, so a clamp has to handle it on purpose to end at a
  // bound.
  q.render_scale = std::numeric_limits<float>::quiet_NaN();  // clamped again: the low bound
  apply_quality(*r, q);
  EXPECT_EQ(r->render_scale, 0.1f);
  // At 0.1 the sides are 6.4 and 4.8, each rounded on its own to 6 and 5.
  EXPECT_EQ(r->render_size, (std::pair<std::uint32_t, std::uint32_t>{6, 5}));
  EXPECT_EQ(r->health->gpu_errors.load(), 0u);
}

TEST(RendererNewOffscreen, MakesTheSceneTargetsAndTheViewResourcesAtTheSize) {
  // The zero width is raised to 1, while the height of 20 is kept.
  auto r = testing::offscreen_renderer(0, 20);
  EXPECT_EQ(r->display_size(), (std::pair<std::uint32_t, std::uint32_t>{1, 20}));
  EXPECT_EQ(r->hdr_scene.format(), ov_gpu::TextureFormat::Rgba16Float);
  EXPECT_EQ(r->velocity.format(), ov_gpu::TextureFormat::Rgba16Float);
  EXPECT_EQ(r->depth.size().height, 20u);
  EXPECT_TRUE(r->views.frame_view.valid());
  EXPECT_EQ(r->views.frame_view.size(), kViewBytes);
  EXPECT_EQ(r->views.indoors.size(), kIndoorsBytes);
  EXPECT_EQ(r->shadows.maps.texture.size().depth_or_array_layers, 3u);
  EXPECT_EQ(r->shadows.cloud_mask.size().width, 1024u);
  EXPECT_EQ(r->health->gpu_errors.load(), 0u);
}

}  // namespace
}  // namespace ov_render
