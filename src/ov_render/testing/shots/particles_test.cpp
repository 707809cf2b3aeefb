// The "particles" scene through the real step, draw and blend passes: the particles show over the "light"
// scene and mark the pixels they cover in the velocity target, without GPU errors.
#include "ov_render/testing/shots/particles.hpp"

#include "ov_render/testing/offscreen.hpp"
#include "ov_render/testing/shots/shots.hpp"

#include <gtest/gtest.h>

#include <cmath>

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

// The flat draw of a software rasteriser gives the weighted blend's picture: the same pixels brightened and
// marked, and a mean difference that only the overlaps of smoke and flames make.
TEST(ParticleShotsTest, TheFlatDrawShowsWhatTheBlendShows) {
  auto full = testing::offscreen_renderer(128, 128);
  draw_particle_scene(*full, terrain::GroundDetail::Full);
  auto flat = testing::offscreen_renderer(128, 128);
  draw_particle_scene(*flat, terrain::GroundDetail::Flat);
  auto lit = testing::offscreen_renderer(128, 128);
  draw_light(*lit, light_input(128, 128, Look::Lit));
  const auto plain = read_rgba16f(*lit, lit->hdr_scene);
  const auto a = read_rgba16f(*full, full->hdr_scene);
  const auto b = read_rgba16f(*flat, flat->hdr_scene);
  const auto va = read_rgba16f(*full, full->velocity);
  const auto vb = read_rgba16f(*flat, flat->velocity);
  ASSERT_EQ(a.size(), b.size());
  double difference = 0.0, change = 0.0;
  int changed = 0, both = 0, marked_a = 0, marked_b = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    float gain_a = 0.0f, gain_b = 0.0f;
    for (int c = 0; c < 3; ++c) {
      difference += std::abs(a[i][c] - b[i][c]);
      gain_a += a[i][c] - plain[i][c];
      gain_b += b[i][c] - plain[i][c];
      change += std::abs(a[i][c] - plain[i][c]);
    }
    if (std::abs(gain_a) > 0.05f) ++changed;
    if (std::abs(gain_a) > 0.05f && std::abs(gain_b) > 0.05f) ++both;
    if (va[i][2] > 0.05f) ++marked_a;
    if (vb[i][2] > 0.05f) ++marked_b;
    EXPECT_EQ(a[i][3], b[i][3]) << "the scene's alpha is kept";
  }
  ASSERT_GT(changed, 40);
  EXPECT_GE(both, changed * 95 / 100) << "the particles change the same pixels";
  EXPECT_LT(difference, change * 0.1) << "summed difference against the particles' summed change";
  EXPECT_NEAR(marked_b, marked_a, marked_a / 10 + 2) << "the velocity target is marked where it was";
  EXPECT_EQ(flat->health->gpu_errors.load(), 0u);
}

}  // namespace
}  // namespace ov_render::shots
