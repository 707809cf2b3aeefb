// The models and figures handed to the presenters of moving groups on the water: the model record is not
// made by the hand-over (a renderer that never draws a model builds no model pipelines), and once a
// presenter makes it, a hand-over taken earlier sees it, as the boats' upload and hand-over of one frame do.
#include "ov_render/frame/moving_hand_over.hpp"

#include "ov_render/frame/figure_steps.hpp"
#include "ov_render/frame/renderer.hpp"
#include "ov_render/testing/offscreen.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace ov_render {
namespace {

TEST(MovingHandOver, MakesTheModelRecordOnlyWhenAskedAndEveryHandOverSeesIt) {
  const std::unique_ptr<Renderer> r = testing::offscreen_renderer(16, 16);
  const models::MovingHandOver handed = moving_hand_over(*r);
  EXPECT_FALSE(handed.models.has_value());
  EXPECT_FALSE(r->models.has_value()) << "handing over made no model record";
  EXPECT_EQ(&handed.device, &r->device);
  EXPECT_EQ(&handed.model_changes, &r->model_instance_changes);

  models::Models& made = handed.make_models();
  ASSERT_TRUE(r->models.has_value());
  EXPECT_EQ(&made, &*r->models);
  EXPECT_TRUE(handed.models.has_value()) << "the earlier hand-over sees the record made since";
  EXPECT_EQ(&handed.make_models(), &made) << "made once";
  EXPECT_EQ(&moving_hand_over(*r).models, &r->models);

  EXPECT_EQ(&handed.figures(), &figures::renderer_figures(*r));
}

}  // namespace
}  // namespace ov_render
