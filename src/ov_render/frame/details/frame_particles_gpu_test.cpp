// The frame's particle step on lavapipe: no system until the first burst, then the particle passes in the
// frame that has one (the step and, on this software rasteriser, the flat draw without the blend), none once
// nothing can be alive, and the groups following new chain targets.
#include "ov_render/frame/details/frame_particles.hpp"

#include "ov_render/frame/details/frame.hpp"
#include "ov_render/frame/details/renderer.hpp"
#include "ov_render/testing/offscreen.hpp"

#include <gtest/gtest.h>

namespace ov_render {
namespace {

TEST(FrameParticles, TheSystemComesWithTheFirstBurstAndRecordsOnlyWhileParticlesCanLive) {
  std::unique_ptr<Renderer> r = testing::offscreen_renderer(16, 16);
  FrameParticles& parts = r->particle_frame;
  const auto passes = [&] {
    frame(*r, {});
    return r->stats.counts.passes;
  };
  passes();  // the trail picture's first clear
  const std::uint32_t plain = passes();
  parts.state.emit_count = 5;  // counts without a burst are dropped, and nothing is made
  EXPECT_EQ(passes(), plain);
  EXPECT_FALSE(parts.system.has_value());
  EXPECT_EQ(parts.state.emit_count, 0u);

  // A burst: the step and the flat draw onto the scene.
  parts.state.bursts.resize(1);
  EXPECT_EQ(passes(), plain + 2);
  ASSERT_TRUE(parts.system.has_value());
  EXPECT_NE(parts.system->flat_pipeline.impl(), nullptr);
  EXPECT_EQ(parts.system->blend_pipeline.impl(), nullptr) << "no blend is made for the flat draw";
  EXPECT_TRUE(parts.state.bursts.empty());
  EXPECT_EQ(parts.attached.impl(), r->chain.particles.accum.impl());
  // Nothing alive: nothing recorded.
  EXPECT_EQ(passes(), plain);
  parts.state.clock = 10.0;
  parts.state.life_end = 12.0;
  EXPECT_EQ(passes(), plain + 2) << "particles still alive are stepped and drawn";

  // New targets from the chain: the groups are made again over them.
  r->resize(24, 20);
  ASSERT_NE(parts.attached.impl(), r->chain.particles.accum.impl());
  EXPECT_GT(passes(), plain);
  EXPECT_EQ(parts.attached.impl(), r->chain.particles.accum.impl());
  r->device.poll(ov_gpu::PollType::Wait);
  EXPECT_EQ(r->health->gpu_errors.load(), 0u);
}

}  // namespace
}  // namespace ov_render
