/*
 * Tests the target sizes, the hand-over slot and the renderer's move from pending to ready. The
 * `HandOver` tests each get a fresh 64 x 48 offscreen renderer, and reach ready either by filling
 * the slot and running a frame or by calling `world_ready` directly. They then read the renderer's
 * record to see what was installed, made or kept. The size, slot and death tests need no renderer.
 */
#include "ov_render/frame/details/world.hpp"

#include "ov_platform/testing/helpers.hpp"
#include "ov_render/frame/details/frame.hpp"
#include "ov_render/passes/water/hull_mask.hpp"
#include "ov_render/testing/offscreen.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <span>

namespace ov_render {
namespace {

using world::WorldState;

TEST(WorldTargetSizes, RaysRoundAndMirrorsRoundUpEachSideAtLeastOne) {
  struct Case {
    const char* name;
    world::Size render;
    float scale;
    world::Size rays, mirror;
  };
  // Half of 1001 is 500.5, which both rules take to 501; a third of 10 is about 3.33, giving 3 for
  // the rays and 4 for the mirror. 640 by 0.0001 is about 0.064: rounding gives 0 and the floor
  // lifts it to 1, while rounding up reaches 1 by itself.
  const Case cases[] = {
      {"half of 1001 x 601", {1001, 601}, 0.5f, {501, 301}, {501, 301}},
      {"a third of 100 x 10", {100, 10}, 1.0f / 3.0f, {33, 3}, {34, 4}},
      {"a scale too small for one texel", {640, 360}, 0.0001f, {1, 1}, {1, 1}},
      {"the whole size", {7, 5}, 1.0f, {7, 5}, {7, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(world::rays_size(c.render, c.scale), c.rays);
    EXPECT_EQ(world::mirror_size(c.render, c.scale), c.mirror);
  }
}

TEST(WorldSlot, AFillReplacesWhatTheSlotHeldAndATakeEmptiesIt) {
  world::WorldSlot slot;
  EXPECT_EQ(slot.take(), nullptr);
  slot.fill(std::make_unique<world::WorldPasses>());
  auto second = std::make_unique<world::WorldPasses>();
  // The address is noted before the move empties `second`; comparing it later shows that the take
  // returned the second record and not the first.
  const world::WorldPasses* kept = second.get();
  slot.fill(std::move(second));
  EXPECT_EQ(slot.take().get(), kept);
  EXPECT_EQ(slot.take(), nullptr);
}

class HandOver : public ::testing::Test {
 protected:
  void SetUp() override { r_ = testing::offscreen_renderer(64, 48); }
  // A pending state with an empty slot, as the frame sync leaves it while the build runs.
  std::shared_ptr<world::WorldSlot> pend() {
    // The test and the renderer's record share the slot, so the test can still fill it, and its
    // own handle stays valid after the installation clears the record's.
    auto slot = std::make_shared<world::WorldSlot>();
    r_->world.slot = slot;
    r_->world.state = WorldState::Pending;
    return slot;
  }
  // The hand-over and the targets do not depend on which passes the world has, and each pass costs pipeline
  // compiles: a test builds only the groups it looks at.
  std::unique_ptr<world::WorldPasses> built(const world::WorldParts& parts = {}) {
    // Built on the test's own thread without `start_world_build`, so the test decides which frame
    // first finds the slot filled.
    return std::make_unique<world::WorldPasses>(world::build_world_passes(
        r_->device, r_->queue, {r_->frame_view_layout, r_->shadow_caster_view_layout, r_->sky.layout, r_->kit.layout},
        terrain::GroundDetail::Full, parts));
  }
  std::unique_ptr<Renderer> r_;
};

TEST_F(HandOver, PendingFramesDrawNoWorldAndALaterFrameInstalls) {
  const auto slot = pend();
  // The slot is still empty, so neither kind of frame may change the state or make a target.
  frame(*r_, {});
  interface_frame(*r_, {});
  EXPECT_EQ(r_->world.state, WorldState::Pending);
  EXPECT_FALSE(r_->world.targets.rays_raw.valid());

  // The logger has to exist before the installing frame, as that frame writes the line looked for
  // below.
  ov_platform::testing::CapturingLogger logger;
  world::WorldParts parts;
  parts.terrain = true;
  parts.hull_mask = true;
  slot->fill(built(parts));
  frame(*r_, {});
  EXPECT_EQ(r_->world.state, WorldState::Ready);
  EXPECT_EQ(r_->world.slot, nullptr);
  // Equal `impl()` values mean the terrain holds the renderer's own stone group and not a second
  // one made alike.
  EXPECT_EQ(r_->world.passes().terrain.stone_group.impl(), r_->stones.group.impl());
  EXPECT_THAT(logger.records(), ::testing::Contains(::testing::StartsWith("INFO ov_platform: mark: world ready at ")));
  EXPECT_EQ(r_->stats.draws, 1u);  // no chunks yet
  frame(*r_, {});

  // Installed, a world frame masks the boats' hulls in one more pass; none while the sky is hidden or no
  // boat is set (on the same world: its build is this suite's dear part).
  hull_mask::HullMaskPass& hulls = r_->world.passes().hull_mask;
  EXPECT_NE(hulls.pipeline.impl(), nullptr);
  EXPECT_EQ(hulls.count, 0u);
  // Three vertices of three floats, 36 bytes in all, lying flat at height 0.5; `shape_vertices`
  // below must agree with this count.
  const std::array<float, 9> triangle = {-1, 0.5f, -1, 1, 0.5f, -1, 0, 0.5f, 1};
  hulls.shape = r_->device.create_buffer(
      {"hull mask shape", sizeof(triangle), ov_gpu::BufferUsage::Vertex | ov_gpu::BufferUsage::CopyDst});
  r_->queue.write_buffer(hulls.shape, 0, std::as_bytes(std::span(triangle)));
  hulls.shape_vertices = 3;
  const std::array<Mat4, 1> boat = {Mat4{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
  // Runs one whole frame and returns its pass count. The boat's matrix is passed each time and
  // only `boats` says whether it is set.
  const auto passes = [&](std::uint32_t boats, bool sky_hidden) {
    hull_mask::set_hulls(hulls, r_->device, r_->queue, boat, boats);
    FrameInput input;
    input.flags.sky_hidden = sky_hidden ? 1u : 0u;
    frame(*r_, input);
    return r_->stats.counts.passes;
  };
  // Each pair of frames differs only in the boat, so the test does not depend on how many other
  // passes a frame has. Every call sets the boats and the sky flag anew, so it does not matter
  // which operand is evaluated first.
  EXPECT_EQ(passes(1, false), passes(0, false) + 1);
  EXPECT_EQ(passes(1, true), passes(0, true));
  // Waits for the submitted work, so that errors it raises are counted before the check.
  r_->device.poll(ov_gpu::PollType::Wait);
  EXPECT_EQ(r_->health->gpu_errors.load(), 0u);
}

TEST_F(HandOver, AResizeBeforeReadyMakesNothingAndInstallationSizesForThen) {
  pend();
  r_->resize(100, 60);
  resize_world_targets(*r_);
  apply_world_quality(*r_);
  EXPECT_FALSE(r_->world.targets.rays_raw.valid());
  EXPECT_FALSE(r_->world.targets.water_below.valid());

  RenderQuality q = r_->quality;
  // With the render size of 100 x 60, these scales give a mirror of 50 x 30 and rays of 25 x 15,
  // as checked below. They are applied while the world is pending, so `world_ready` has to pick
  // them up.
  q.mirror_scale = 0.5f;
  q.effects_scale = 0.25f;
  q.particles = 0.5f;
  apply_quality(*r_, q);
  r_->world_ready(built());
  // The particles knob reaches the rain pass: the "Particles and rain" setting had no effect on the rain.
  EXPECT_EQ(r_->world.passes().weather.rain_state.density, 0.5f);
  q.particles = 0.25f;
  // Now the world is ready, and the changed knob has to reach the installed rain pass without
  // another installation.
  apply_quality(*r_, q);
  EXPECT_EQ(r_->world.passes().weather.rain_state.density, 0.25f);
  const world::WorldTargets& t = r_->world.targets;
  EXPECT_EQ(t.water_below.size().width, 100u);
  EXPECT_EQ(t.water_below.size().height, 60u);
  EXPECT_EQ(t.water_mirror.size().width, 50u);
  EXPECT_EQ(t.water_mirror_depth.size().height, 30u);
  EXPECT_EQ(t.rays_raw.size().width, 25u);
  EXPECT_EQ(t.rays_blurred.size().height, 15u);
  EXPECT_EQ(t.water_mirror_depth.format(), ov_gpu::TextureFormat::Depth32Float);
  EXPECT_EQ(t.rays_raw.format(), ov_gpu::TextureFormat::Rg16Float);
}

TEST_F(HandOver, TheSameSizeKeepsTheWaterTargetsAndRemakesTheRays) {
  r_->world_ready(built());
  // Identities are kept, not sizes: a texture remade at the same size would pass a size check.
  const auto below = r_->world.targets.water_below.impl();
  const auto mirror = r_->world.targets.water_mirror.impl();
  const auto rays = r_->world.targets.rays_raw.impl();
  const std::uint64_t made = r_->world.targets.rays_made;
  resize_world_targets(*r_);
  EXPECT_EQ(r_->world.targets.water_below.impl(), below);
  EXPECT_EQ(r_->world.targets.water_mirror.impl(), mirror);
  // `size_targets` creates the new texture before the assignment releases the old one, so the two
  // are alive together and cannot share an identity.
  EXPECT_NE(r_->world.targets.rays_raw.impl(), rays);
  EXPECT_EQ(r_->world.targets.rays_made, made + 1);

  // Once the world is ready, `resize` alone must remake the targets; `resize_world_targets` is not
  // called here.
  r_->resize(80, 40);
  EXPECT_NE(r_->world.targets.water_below.impl(), below);
  EXPECT_EQ(r_->world.targets.water_below.size().width, 80u);
}

// A default record is in state `None` with nothing installed, so no renderer is needed. The
// message is matched as a regular expression, hence the escaped parentheses.
TEST(HandOverDeath, AWorldPassReadBeforeInstallationStops) {
  world::WorldRecord record;
  EXPECT_DEATH(record.passes(), "a pass of the world's read before it was made \\(Renderer::world_ready\\)");
}

}  // namespace
}  // namespace ov_render
