// The "particles" scene through the real step, draw and blend passes: the particles show over the "light"
// scene and mark the pixels they cover in the velocity target, without GPU errors.
#include "ov_render/particle_shots.hpp"

#include "ov_render/shots.hpp"
#include "ov_render/testing/offscreen.hpp"

#include <gtest/gtest.h>

namespace ov_render::shots {
namespace {

TEST(ParticleShotsTest, ParticlesShowOverTheLightSceneAndMarkTheVelocityTarget) {
  auto lit = testing::offscreen_renderer(128, 128);
  draw_light(*lit, light_input(128, 128, Look::Lit));
  const auto plain = read_rgba16f(*lit, lit->hdr_scene);

  auto r = testing::offscreen_renderer(128, 128);
  ASSERT_TRUE(draw_scene(*r, "particles"));
  const auto scene = read_rgba16f(*r, r->hdr_scene);
  const auto velocity = read_rgba16f(*r, r->velocity);
  ASSERT_EQ(scene.size(), plain.size());
  int brighter = 0, marked = 0, marked_outside = 0;
  for (std::size_t i = 0; i < scene.size(); ++i) {
    const float gain = scene[i][0] + scene[i][1] + scene[i][2] - plain[i][0] - plain[i][1] - plain[i][2];
    if (gain > 0.3f) ++brighter;
    if (velocity[i][2] > 0.05f) {
      ++marked;
      if (std::abs(gain) < 1e-3f) ++marked_outside;
    }
    EXPECT_GE(velocity[i][2], 0.0f);
    EXPECT_LE(velocity[i][2], 1.0f);
  }
  EXPECT_GT(brighter, 40) << "sparks and glows light up pixels";
  EXPECT_GE(marked, brighter);
  EXPECT_LT(marked_outside, marked / 4) << "the marked pixels are where the particles changed the scene";
  EXPECT_EQ(r->health->gpu_errors.load(), 0u);
}

}  // namespace
}  // namespace ov_render::shots
