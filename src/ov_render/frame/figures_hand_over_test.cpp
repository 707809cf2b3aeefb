#include "ov_render/frame/figures_hand_over.hpp"

#include "ov_render/frame/renderer.hpp"
#include "ov_render/testing/offscreen.hpp"

#include <gtest/gtest.h>

namespace ov_render {
namespace {

TEST(FiguresHandOver, HandsTheRenderersOwnRecordAndMakesThePipelinesOnlyWhenAskedAndOnce) {
  auto r = testing::offscreen_renderer(8, 8);
  const std::size_t casters = r->shadow_casters.size();
  const figures::HandOver handed = figures_hand_over(*r);
  EXPECT_EQ(&handed.record, &r->figures);
  EXPECT_EQ(&handed.device, &r->device);
  EXPECT_EQ(&handed.queue, &r->queue);
  EXPECT_FALSE(r->figures.resources) << "handing the record over builds nothing";
  EXPECT_EQ(r->shadow_casters.size(), casters);

  EXPECT_EQ(&handed.made(), &r->figures);
  EXPECT_TRUE(r->figures.resources);
  EXPECT_EQ(r->shadow_casters.size(), casters + 1) << "the figures join the sun-shadow casters";
  EXPECT_EQ(&figures_hand_over(*r).made(), &r->figures);
  EXPECT_EQ(r->shadow_casters.size(), casters + 1) << "and only once";
  EXPECT_EQ(r->health->gpu_errors.load(), 0u);
}

}  // namespace
}  // namespace ov_render
