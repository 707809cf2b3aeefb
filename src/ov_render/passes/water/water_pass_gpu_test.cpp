// The water pass on lavapipe: still water seen far off (every detail term faded by the pixel footprint)
// against a C++ twin of the footprint, the body colour, the sky's reflection and the air; the velocity it
// writes; nothing recorded without a visible chunk; fine cells and spray near the eye draw without errors.
#include "ov_render/passes/water/water_pass.hpp"
#include "ov_render/passes/water/intake.hpp"

#include "ov_base/mat4.hpp"
#include "ov_render/frame/details/frame_view.hpp"
#include "ov_render/frame/details/world/record.hpp"
#include "ov_render/testing/offscreen.hpp"
#include "ov_render/testing/prelude_twin.hpp"
#include "ov_render/testing/shots/shots.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace ov_render {
namespace {

using testing::glsl::vec3;

constexpr std::uint32_t kSide = 64;

// A flat sheet of water at height 0 over a bed 5 m down: `points` a side, `step` metres apart.
water::WaterMesh flat_water(std::uint64_t points, float step, float slope = 0.0f, std::array<float, 2> flow = {}) {
  water::WaterGridInput in;
  in.side = points;
  in.step = step;
  for (std::uint64_t r = 0; r < points; ++r) {
    for (std::uint64_t c = 0; c < points; ++c) {
      const float h = -slope * static_cast<float>(c) * step;
      in.surface.push_back(h);
      in.ground.push_back(h - 5.0f);
      in.flows.push_back(flow);
    }
  }
  in.filled = water::fill_holes(in.side, in.step, in.surface);
  in.slopes = water::slopes(in.side, in.step, in.surface, in.filled);
  return *water::build_grid(in);
}

class WaterPassGpu : public ::testing::Test {
 protected:
  void SetUp() override {
    r_ = testing::offscreen_renderer(kSide, kSide);
    pass_ = std::make_unique<water::WaterPass>(water::water_pass(r_->device, r_->frame_view_layout, r_->sky.layout));
    world::size_targets(targets_, r_->device, {kSide, kSide}, 0.5f, 0.5f);
  }

  View look(const Vec3& eye, const Vec3& target) {
    FrameInput in;
    in.camera.view_proj = shots::look_at_perspective(eye, target, 1.2f, 1.0f);
    in.camera.eye = eye;
    in.camera.width = kSide;
    in.camera.height = kSide;
    write_frame_views(*r_, in, nullptr);
    return write_frame_views(*r_, in, nullptr);
  }

  // Clears the scene black at depth 0 (sky) and the velocity to 7, then records the water.
  bool draw(const View& view) {
    ov_gpu::CommandEncoder encoder = r_->device.create_command_encoder("water test");
    encoder
        .begin_render_pass({"clear",
                            {{r_->hdr_scene_view, ov_gpu::LoadOp::Clear, ov_gpu::StoreOp::Store, {0, 0, 0, 1}},
                             {r_->velocity_view, ov_gpu::LoadOp::Clear, ov_gpu::StoreOp::Store, {7, 7, 7, 7}}},
                            ov_gpu::RenderPassDepthStencilAttachment{r_->depth_view, ov_gpu::LoadOp::Clear,
                                                                     ov_gpu::StoreOp::Store, 0.0f}})
        .end();
    water::WaterFrame f;
    f.view_proj = view.view_proj;
    f.eye = {view.eye[0], view.eye[1], view.eye[2]};
    f.width = kSide;
    f.height = kSide;
    f.scene = &r_->hdr_scene;
    f.scene_view = r_->hdr_scene_view;
    f.depth_view = r_->depth_view;
    f.velocity_view = r_->velocity_view;
    f.view_group = r_->views.frame_view_group;
    f.sky_group = r_->sky.group;
    f.below = &targets_.water_below;
    f.below_view = targets_.water_below_view;
    f.mirror_view = targets_.water_mirror_view;
    f.mirror_depth_view = targets_.water_mirror_depth_view;
    const bool recorded = water::record_water(*pass_, r_->device, r_->queue, encoder, f);
    r_->queue.submit({encoder.finish()});
    return recorded;
  }

  std::unique_ptr<Renderer> r_;
  std::unique_ptr<water::WaterPass> pass_;
  world::WorldTargets targets_;
};

// Where the ray through pixel (x, y) meets the plane y = 0.
std::optional<vec3> on_water(const View& view, float x, float y) {
  const Mat4 inv = ov_base::mat4_inverse(view.view_proj);
  const float u = 2.0f * x / kSide - 1.0f;
  const float v = 1.0f - 2.0f * y / kSide;
  const Vec4 a = ov_base::mat4_apply(inv, {u, v, 1.0f, 1.0f});
  const Vec4 b = ov_base::mat4_apply(inv, {u, v, 0.001f, 1.0f});
  const vec3 p0{a[0] / a[3], a[1] / a[3], a[2] / a[3]};
  const vec3 p1{b[0] / b[3], b[1] / b[3], b[2] / b[3]};
  const vec3 d = p1 - p0;
  if (!(d.y < 0.0f)) return std::nullopt;
  const float t = -p0.y / d.y;
  return p0 + d * t;
}

// The twin of the still-water path with every detail faded: flat normal, deep body (the bed is out of
// reach), the sky gradient reflected, tinted and blended by the Fresnel term, then the air.
vec3 still_far_water(const View& view, const water::WaterLook& look, vec3 world) {
  using namespace testing::glsl;
  const vec3 eye = v3(view.eye);
  const vec3 v = normalize(eye - world);
  const vec3 n{0.0f, 1.0f, 0.0f};
  const float open_day = std::min(1.25f * view.valley_look[2], 1.0f);
  const vec3 shallow{look.shallow[0], look.shallow[1], look.shallow[2]};
  const vec3 deep{look.deep[0], look.deep[1], look.deep[2]};
  const vec3 rr = reflect(-v, n);
  const vec3 d{rr.x, std::max(rr.y, 0.015f), rr.z};
  const vec3 sky = mix(v3(view.fog_color), v3(view.sky_zenith), smoothstep(0.02f, 0.55f, d.y));
  const float fresnel = 0.02f + 0.98f * std::pow(1.0f - clamp(dot(n, v), 0.0f, 1.0f), 5.0f);
  const float luma = std::max(dot(shallow, vec3{0.2126f, 0.7152f, 0.0722f}), 0.0001f);
  const vec3 hue{clamp(shallow.x / luma, 0.3f, 1.8f), clamp(shallow.y / luma, 0.3f, 1.8f),
                 clamp(shallow.z / luma, 0.3f, 1.8f)};
  const vec3 mirrored = sky * mix(splat(1.0f), hue, mix(mix(0.55f, 0.85f, open_day), 1.0f, 1.0f - look.mirror));
  const float amount = clamp(mix(0.42f, 0.1f, look.clarity) + 1.05f * fresnel, 0.0f,
                             mix(mix(0.75f, 0.55f, look.tint), 0.36f, open_day)) *
                       look.mirror;
  return testing::twin::world_air(view, mix(deep, mirrored, amount), world);
}

TEST_F(WaterPassGpu, StillWaterFarOffMatchesItsTwinAndWritesNoHistoryVelocity) {
  // A 2048 m middle-distance sheet ahead of an eye 30 m up, looking a little above the horizon.
  const water::WaterMesh mesh = flat_water(65, 32.0f);
  water::set_chunk(pass_->state, r_->device, 1, 1, &mesh, {-1024.0f, 0.0f, -2048.0f}, 2048.0f, true);
  const View view = look({0.0f, 30.0f, 0.0f}, {0.0f, 30.0f + std::tan(0.45f), -1.0f});
  ASSERT_TRUE(view.cloud_slab[3] <= 0.0f || view.cloud_form[0] > 1.5f) << "the twin leaves clouds out";
  pass_->look.day = 0.0f;            // no sun shadow term
  pass_->look.glint = {0, 0, 0};     // no glints
  pass_->look.clarity = 0.6f;
  pass_->look.tint = 0.3f;
  ASSERT_TRUE(draw(view));
  const auto colour = shots::read_rgba16f(*r_, r_->hdr_scene);
  const auto velocity = shots::read_rgba16f(*r_, r_->velocity);
  int compared = 0;
  int water_pixels = 0;
  for (std::uint32_t y = 0; y < kSide; ++y) {
    for (std::uint32_t x = 0; x < kSide; ++x) {
      const auto& got = colour[y * kSide + x];
      const auto& vel = velocity[y * kSide + x];
      const std::optional<vec3> at = on_water(view, x + 0.5f, y + 0.5f);
      const bool inside = at && at->x > -1000.0f && at->x < 1000.0f && at->z > -2000.0f;
      if (!inside) continue;
      // The footprint: neighbours a pixel away must be metres apart, so every detail term has faded.
      const std::optional<vec3> right = on_water(view, x + 1.5f, y + 0.5f);
      const std::optional<vec3> below = on_water(view, x + 0.5f, y + 1.5f);
      if (!right || !below) continue;
      const float px = std::hypot(std::fabs(right->x - at->x) + std::fabs(below->x - at->x),
                                  std::fabs(right->z - at->z) + std::fabs(below->z - at->z));
      ASSERT_GT(px, 4.0f) << x << ", " << y;
      ++water_pixels;
      EXPECT_FLOAT_EQ(vel[2], 0.5f) << x << ", " << y;
      EXPECT_FLOAT_EQ(vel[3], 0.0f);
      EXPECT_LT(std::fabs(vel[0]) + std::fabs(vel[1]), 1e-3f);
      // Eight pixels spread over the water.
      if ((x % 8 == 3) && compared < 8 && y + 2 < kSide) {
        const vec3 want = still_far_water(view, pass_->look, *at);
        EXPECT_NEAR(got[0], want.x, 3e-3f) << x << ", " << y;
        EXPECT_NEAR(got[1], want.y, 3e-3f) << x << ", " << y;
        EXPECT_NEAR(got[2], want.z, 3e-3f) << x << ", " << y;
        ++compared;
      }
    }
  }
  EXPECT_GT(water_pixels, 100);
  EXPECT_EQ(compared, 8);
  EXPECT_EQ(pass_->visible, (std::vector<std::uint64_t>{1}));
  EXPECT_EQ(r_->health->gpu_errors.load(), 0u);
}

TEST_F(WaterPassGpu, NoVisibleChunkRecordsNothing) {
  const water::WaterMesh mesh = flat_water(9, 8.0f);
  water::set_chunk(pass_->state, r_->device, 4, 1, &mesh, {-32.0f, 0.0f, 100.0f}, 64.0f, false);
  const View view = look({0.0f, 3.0f, 0.0f}, {0.0f, 2.0f, -1.0f});
  EXPECT_FALSE(draw(view));
  EXPECT_TRUE(pass_->visible.empty());
  for (const auto& p : shots::read_rgba16f(*r_, r_->hdr_scene)) ASSERT_EQ(p[0] + p[1] + p[2], 0.0f);
  // Moved in front of the eye, it draws.
  water::move_chunk(*pass_, r_->queue, 4, {-32.0f, 0.0f, -40.0f});
  EXPECT_TRUE(draw(view));
  EXPECT_EQ(r_->health->gpu_errors.load(), 0u);
}

TEST_F(WaterPassGpu, FineCellsAndSprayOfAStreamNearTheEyeDraw) {
  // A stream running down x at a slope of 0.6 (spray points) with flow, the eye over it.
  const water::WaterMesh mesh = flat_water(33, 1.0f, 0.6f, {2.0f, 0.0f});
  ASSERT_FALSE(mesh.spray.empty());
  water::set_chunk(pass_->state, r_->device, 2, 1, &mesh, {-16.0f, 2.0f, -30.0f}, 64.0f, false);
  ASSERT_FALSE(pass_->state.chunks.at(2).runs.empty());
  const View view = look({0.0f, 6.0f, 0.0f}, {0.0f, 0.0f, -12.0f});
  pass_->look.rain = 0.5f;
  ASSERT_TRUE(draw(view));
  const water::ChunkDraws d = water::chunk_draws(pass_->state.chunks.at(2), {0.0f, 6.0f, 0.0f});
  EXPECT_FALSE(d.fine.empty());
  int lit = 0;
  for (const auto& p : shots::read_rgba16f(*r_, r_->hdr_scene)) {
    ASSERT_TRUE(std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]));
    lit += p[0] + p[1] + p[2] > 0.01f ? 1 : 0;
  }
  EXPECT_GT(lit, 200);
  EXPECT_EQ(r_->health->gpu_errors.load(), 0u);
}

// The boats hand their wave block in under the hand-over's number, which they know at once; the pass holds
// the block under that number until another block is handed in, and says so on the next hand-over.
TEST_F(WaterPassGpu, TheHandedWavesAreHeldUnderTheNumberTheHandOverGave) {
  const auto handed = [&] {
    return water::HandOver{.waves_held = water::waves_held(*pass_), .waves_number = water::new_waves_number()};
  };
  water::HandOver calm_frame = handed();
  EXPECT_FALSE(water::holds_waves(calm_frame, 0)) << "a new pass holds no block";
  EXPECT_EQ(calm_frame.waves_held, 0u);
  const water::WavesBlock calm{};
  const std::uint64_t first = water::hand_waves(calm_frame, calm);
  EXPECT_EQ(first, calm_frame.waves_number) << "known when handed in";
  EXPECT_TRUE(water::take_waves(*pass_, r_->queue, *calm_frame.waves, first));
  EXPECT_TRUE(water::holds_waves(handed(), first));

  water::HandOver again = handed();
  const std::uint64_t repeat = water::hand_waves(again, calm);
  EXPECT_NE(repeat, first) << "each hand-over gives a number of its own";
  EXPECT_FALSE(water::take_waves(*pass_, r_->queue, *again.waves, repeat)) << "the same bytes are not written again";
  EXPECT_TRUE(water::holds_waves(handed(), repeat)) << "held under the later hand-in's number";

  water::WavesBlock rolling = calm;
  rolling.misc = {1.5f, 0.0f, 0.0f, 0.0f};
  water::HandOver rolling_frame = handed();
  const std::uint64_t second = water::hand_waves(rolling_frame, rolling);
  EXPECT_TRUE(water::take_waves(*pass_, r_->queue, *rolling_frame.waves, second));
  EXPECT_FALSE(water::holds_waves(handed(), repeat)) << "another block was handed in since";
  EXPECT_TRUE(water::holds_waves(handed(), second));
  EXPECT_EQ(r_->health->gpu_errors.load(), 0u);
}

// The waves block reaches the GPU when it changes, and only then: an unchanged block is not written again,
// and a wave train handed in afterwards shows on the water near the eye.
TEST_F(WaterPassGpu, TheWavesBlockIsWrittenWhenItChangesAndOnlyThen) {
  const water::WaterMesh mesh = flat_water(33, 1.0f);
  water::set_chunk(pass_->state, r_->device, 3, 1, &mesh, {-16.0f, 0.0f, -28.0f}, 64.0f, false);
  const View view = look({0.0f, 4.0f, 0.0f}, {0.0f, 0.0f, -10.0f});
  water::WavesBlock calm{};
  static_cast<void>(timing::take_frame_counts());
  EXPECT_TRUE(water::write_waves(*pass_, r_->queue, calm)) << "a new pass holds nothing yet";
  EXPECT_FALSE(water::write_waves(*pass_, r_->queue, calm));
  EXPECT_EQ(timing::take_frame_counts().queue_writes, 1u);
  ASSERT_TRUE(draw(view));
  const auto still = shots::read_rgba16f(*r_, r_->hdr_scene);
  static_cast<void>(timing::take_frame_counts());  // the drawing's own writes

  // One train of 1.5 m waves along x, 4 m long; only its phase differs between the two blocks.
  water::WavesBlock rolling = calm;
  rolling.runs[0] = {1.0f, 0.0f, 1.5707964f, 0.0f};
  rolling.shares = {1.0f, 0.0f, 0.0f, 0.0f};
  rolling.misc = {1.5f, 0.0f, 0.0f, 0.0f};
  EXPECT_TRUE(water::write_waves(*pass_, r_->queue, rolling));
  water::WavesBlock later = rolling;
  later.runs[0][3] = 1.0f;
  EXPECT_TRUE(water::write_waves(*pass_, r_->queue, later)) << "a phase moved on";
  EXPECT_FALSE(water::write_waves(*pass_, r_->queue, later));
  EXPECT_EQ(timing::take_frame_counts().queue_writes, 2u);
  ASSERT_TRUE(draw(view));
  const auto waved = shots::read_rgba16f(*r_, r_->hdr_scene);
  ASSERT_EQ(still.size(), waved.size());
  int changed = 0;
  for (std::size_t k = 0; k < still.size(); ++k) {
    const float d = std::fabs(still[k][0] - waved[k][0]) + std::fabs(still[k][1] - waved[k][1]) +
                    std::fabs(still[k][2] - waved[k][2]);
    changed += d > 1e-3f ? 1 : 0;
  }
  EXPECT_GT(changed, 200) << "the waves are not on the GPU";
  EXPECT_EQ(r_->health->gpu_errors.load(), 0u);
}

}  // namespace
}  // namespace ov_render
