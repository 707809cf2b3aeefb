#include "ov_render/frame/models_hand_over.hpp"

#include "ov_render/frame/details/frame_models.hpp"
#include "ov_render/frame/details/renderer.hpp"
#include "ov_render/testing/offscreen.hpp"

#include <gtest/gtest.h>

namespace ov_render {
namespace {

TEST(ModelsHandOver, IsNoneUntilTheModelRecordIsMadeAndNeverMakesIt) {
  auto r = testing::offscreen_renderer(8, 8);
  EXPECT_FALSE(models_hand_over(*r).has_value());
  EXPECT_FALSE(r->models.has_value()) << "asking for the hand-over made no record";

  models::Models& made = renderer_models(*r);
  const std::optional<models::HandOver> handed = models_hand_over(*r);
  ASSERT_TRUE(handed.has_value());
  EXPECT_EQ(&handed->models, &made);
  EXPECT_EQ(handed->models.device, &r->device) << "the record uploads its slots on the renderer's device";
  EXPECT_EQ(handed->models.queue, &r->queue);
  ++handed->instance_changes;
  EXPECT_EQ(&handed->instance_changes, &r->model_instance_changes);
}

}  // namespace
}  // namespace ov_render
