#include "ov_render/frame/interiors_hand_over.hpp"

#include "ov_render/frame/details/frame_models.hpp"
#include "ov_render/frame/details/renderer.hpp"
#include "ov_render/testing/offscreen.hpp"

#include <gtest/gtest.h>

namespace ov_render {
namespace {

TEST(InteriorsHandOver, ExistsOnlyWhileTheWorldPassesAreReadyAndReachesTheRenderersOwnRecords) {
  auto r = testing::offscreen_renderer(8, 8);
  EXPECT_FALSE(interiors_hand_over(*r).has_value()) << "no world passes built";
  r->world.state = world::WorldState::Pending;
  EXPECT_FALSE(interiors_hand_over(*r).has_value()) << "a build running";

  // Ready by hand: the hand-over reads no pass of the world, only the records beside them.
  r->world.state = world::WorldState::Ready;
  const std::optional<models::InteriorsHandOver> handed = interiors_hand_over(*r);
  ASSERT_TRUE(handed.has_value());
  EXPECT_EQ(handed->groups, nullptr) << "no model record yet";
  EXPECT_EQ(&handed->indoors, &r->world.indoors_handed);
  EXPECT_EQ(&handed->shelter, &r->view_state.shelter);
  EXPECT_EQ(&handed->shown, &r->world.interiors);
  EXPECT_EQ(&handed->shown_changes, &r->world.interior_changes);
  EXPECT_EQ(&handed->model_changes, &r->model_instance_changes);

  models::Models& made = renderer_models(*r);
  const std::optional<models::InteriorsHandOver> with_models = interiors_hand_over(*r);
  ASSERT_TRUE(with_models.has_value());
  ASSERT_EQ(with_models->groups, &r->model_edits);
  // The door and fitting groups handed reach the record in the area's prepare step.
  models::queue_set(*with_models->groups, 0x1E, {1.0f, 2.0f, 3.0f}, std::vector<models::ModelInstance>{}, 0);
  EXPECT_TRUE(made.state.groups.map.empty()) << "nothing set before the prepare step";
  prepare_interiors(*r);
  ASSERT_TRUE(made.state.groups.map.contains(0x1E));
  EXPECT_EQ(made.state.groups.map.at(0x1E).offset, (Vec3{1.0f, 2.0f, 3.0f}));
  EXPECT_TRUE(r->model_edits.edits.empty());
  r->world.state = world::WorldState::None;  // nothing installed to release
}

}  // namespace
}  // namespace ov_render
