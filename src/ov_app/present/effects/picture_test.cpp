// The effects' hand-over on lavapipe: the kind table reaches the particle system's emitter table once, and a
// frame takes the handed bursts; and the effects scene's fire burst warms the
// picture where it burns while its ice shatter cools it where it breaks. The scene is also held to the
// picture kept beside the tests (the mean difference of the colour channels at most 2 of 255); a change
// that moves it on purpose writes it anew with the shot tool, and a person looks at it before it is kept:
//
//   build/test/tools/render_shots/render_shots effects src/ov_app/testing/pictures/effects.png
#include "ov_app/present/effects/effects.hpp"
#include "ov_app/present/effects/kinds.hpp"
#include "ov_app/testing/effects_scene.hpp"
#include "ov_app/testing/kept_picture.hpp"
#include "ov_base/mat4.hpp"
#include "ov_render/frame/details/frame.hpp"
#include "ov_render/testing/offscreen.hpp"
#include "ov_render/testing/shots/shots.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <cstring>
#include <vector>

namespace ov_app::effects {
namespace {

// The effects' hand-in, then the renderer's prepare step over `particles`, as the frame sync runs them.
void hand_into(Effects& e, ov_render::particles::FrameParticles& particles, float share, std::array<double, 3> origin) {
  ov_render::particles::HandOver handed{.share = share, .record = std::nullopt};
  hand_over(e, handed, origin);
  ov_render::particles::hand_particles(particles, handed);
}


TEST(EffectsGpu, KindTableWrittenOnceAndBurstsReadBack) {
  std::unique_ptr<ov_render::Renderer> r = ov_render::testing::offscreen_renderer(16, 16);
  Effects e;
  e.pending_time = 1.0f / 60.0f;
  EffectRequest fire = request_at(7, {1.0, 2.0, 3.0});
  e.requests.push_back(fire);
  EffectRequest smoke = request_at(kChimneySmoke, {4.0, 5.0, 6.0});
  smoke.count = 3;
  smoke.tint = {0.9f, 0.9f, 0.9f};
  e.requests.push_back(smoke);
  hand_into(e, r->particle_frame, 1.0f, {0.0, 0.0, 0.0});
  ASSERT_EQ(r->particle_frame.state.bursts.size(), 2u);
  ov_render::frame(*r, {});
  ASSERT_TRUE(r->particle_frame.system.has_value());
  EXPECT_TRUE(r->particle_frame.kinds_written);
  EXPECT_TRUE(r->particle_frame.state.bursts.empty()) << "the frame took the bursts";
  const auto& table = r->particle_frame.system->emitter_table;
  ASSERT_EQ(table.size(), 68u);
  EXPECT_EQ(std::memcmp(table.data(), particle_kinds().data(), particle_kinds().size_bytes()), 0);

  // A later frame does not write the table again.
  r->particle_frame.kinds[0].count[0] = 99.0f;
  e.requests.push_back(fire);
  hand_into(e, r->particle_frame, 1.0f, {0.0, 0.0, 0.0});
  EXPECT_EQ(r->particle_frame.state.bursts.size(), 1u);
  ov_render::frame(*r, {});
  EXPECT_EQ(r->particle_frame.system->emitter_table[0].count[0], 1.0f);
  r->device.poll(ov_gpu::PollType::Wait);
  EXPECT_EQ(r->health->gpu_errors.load(), 0u);
}

constexpr std::uint32_t kSide = 96;

std::array<float, 2> on_screen(const ov_render::Mat4& view_proj, const std::array<double, 3>& p) {
  const ov_render::Vec4 c = ov_base::mat4_apply(
      view_proj, {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2]), 1.0f});
  return {(c[0] / c[3] * 0.5f + 0.5f) * kSide, (0.5f - c[1] / c[3] * 0.5f) * kSide};
}

TEST(EffectsPicture, FireWarmsAndIceCoolsThePictureWhereTheyBurst) {
  std::unique_ptr<ov_render::Renderer> r = ov_render::testing::offscreen_renderer(kSide, kSide);
  testing::draw_effects_scene(*r, false);
  const auto plain = ov_render::shots::read_rgba16f(*r, r->hdr_scene);
  const ov_render::View view = testing::draw_effects_scene(*r, true);
  const auto lit = ov_render::shots::read_rgba16f(*r, r->hdr_scene);
  ASSERT_EQ(plain.size(), std::size_t{kSide} * kSide);
  ASSERT_EQ(lit.size(), plain.size());
  // The change of red and blue summed over a square of 25 pixels a side around a point's projection.
  const auto change = [&](const std::array<double, 3>& p) {
    const auto [cx, cy] = on_screen(view.view_proj, p);
    std::array<double, 3> sum{};
    for (int y = static_cast<int>(cy) - 12; y <= static_cast<int>(cy) + 12; ++y) {
      for (int x = static_cast<int>(cx) - 12; x <= static_cast<int>(cx) + 12; ++x) {
        if (x < 0 || y < 0 || x >= static_cast<int>(kSide) || y >= static_cast<int>(kSide)) continue;
        const std::size_t k = static_cast<std::size_t>(y) * kSide + static_cast<std::size_t>(x);
        for (int c = 0; c < 3; ++c) sum[c] += lit[k][c] - plain[k][c];
      }
    }
    return sum;
  };
  const std::array<double, 3> fire = change(testing::kSceneFire);
  const std::array<double, 3> ice = change(testing::kSceneShatter);
  EXPECT_GT(fire[0], 1.0) << "the fire brightens its place";
  EXPECT_GT(fire[0], 2.0 * fire[2]) << "in warm light";
  EXPECT_GT(ice[2], 0.5) << "the shatter brightens its place";
  EXPECT_GT(ice[2], 1.1 * ice[0]) << "in cold light";
  // Far from both, a corner of the picture stays as it was.
  for (const std::size_t k : {std::size_t{0}, std::size_t{kSide - 1}}) {
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(lit[k][c], plain[k][c], 1e-3) << k;
  }
  r->device.poll(ov_gpu::PollType::Wait);
  EXPECT_EQ(r->health->gpu_errors.load(), 0u);
}

TEST(EffectsPicture, TheFireAndIceShotMatchesItsKeptPicture) {
  const auto [w, h] = ov_render::shots::scene_size("effects");
  std::unique_ptr<ov_render::Renderer> r = ov_render::testing::offscreen_renderer(w, h);
  testing::draw_effects_scene(*r, true);
  const auto texels = ov_render::shots::read_rgba16f(*r, r->hdr_scene);
  const auto diff =
      testing::kept_picture_difference(texels, w, h, testing::kept_pictures() / "effects.png");
  ASSERT_TRUE(diff.has_value()) << diff.error();
  EXPECT_LE(*diff, 2.0);
  // The measure sees the bursts: the backdrop alone lies well off the kept picture.
  testing::draw_effects_scene(*r, false);
  const auto plain = testing::kept_picture_difference(ov_render::shots::read_rgba16f(*r, r->hdr_scene), w, h,
                                                      testing::kept_pictures() / "effects.png");
  ASSERT_TRUE(plain.has_value());
  EXPECT_GT(*plain, 2.0) << "the backdrop alone";
  EXPECT_EQ(r->health->gpu_errors.load(), 0u);
}

}  // namespace
}  // namespace ov_app::effects
