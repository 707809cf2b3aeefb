#include "ov_render/face/models/interiors_makers.hpp"

#include "ov_render/frame/details/frame_models.hpp"
#include "ov_render/frame/details/renderer.hpp"
#include "ov_render/face/models.hpp"
#include "ov_render/testing/offscreen.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace ov_render {
namespace {

TEST(InteriorsHandOver, ExistsOnlyWhileTheWorldPassesAreReadyAndSaysWhetherTheModelRecordIsMade) {
  auto r = testing::offscreen_renderer(8, 8);
  EXPECT_FALSE(interiors_hand_over(*r).has_value()) << "no world passes built";
  r->world.state = world::WorldState::Pending;
  EXPECT_FALSE(interiors_hand_over(*r).has_value()) << "a build running";

  // Ready by hand: the hand-over reads no pass of the world, only the records beside them.
  r->world.state = world::WorldState::Ready;
  const std::optional<models::InteriorsHandOver> handed = interiors_hand_over(*r);
  ASSERT_TRUE(handed.has_value());
  EXPECT_FALSE(handed->models_made) << "no model record yet";
  EXPECT_FALSE(r->models.has_value()) << "nor did handing over make one";
  renderer_models(*r);
  const std::optional<models::InteriorsHandOver> with_models = interiors_hand_over(*r);
  ASSERT_TRUE(with_models.has_value());
  EXPECT_TRUE(with_models->models_made);
  r->world.state = world::WorldState::None;  // nothing installed to release
}

// The door and fitting groups go over in the presenter's own record: the prepare step applies them over what
// the steps before it set, in the order made, and adds the record's changes to the casters' generation.
TEST(InteriorsHandOver, HandedGroupsAndChangesReachTheModelRecordWhenPreparedAndOnlyThen) {
  auto r = testing::offscreen_renderer(8, 8);
  models::InteriorsHandOver dropped{.model_changes = 1};
  models::queue_set(dropped.groups, 0x1E, {}, std::vector<models::ModelInstance>{}, 0);
  prepare_interiors(*r, dropped);
  EXPECT_TRUE(dropped.groups.edits.empty()) << "emptied without a model record too";
  EXPECT_FALSE(r->models.has_value());
  EXPECT_EQ(r->model_instance_changes, 1u);

  models::Models& made = renderer_models(*r);
  models::GroupEdits earlier;  // a step before, prepared right after it as the frame sync does
  models::queue_set(earlier, 0x1E, {9.0f, 9.0f, 9.0f}, std::vector<models::ModelInstance>{}, 0);
  prepare_model_groups(*r, earlier);
  models::InteriorsHandOver handed{.models_made = true};
  models::queue_set(handed.groups, 0x1E, {1.0f, 2.0f, 3.0f}, std::vector<models::ModelInstance>{}, 0);
  models::queue_set(handed.groups, 0x1F, {}, std::vector<models::ModelInstance>{}, 0);
  models::queue_remove(handed.groups, 0x1F);
  handed.model_changes = 3;
  ASSERT_EQ(made.state.groups.map.size(), 1u) << "nothing of the record set before the prepare step";
  EXPECT_EQ(made.state.groups.map.at(0x1E).offset, (Vec3{9.0f, 9.0f, 9.0f}));
  prepare_interiors(*r, handed);
  ASSERT_TRUE(made.state.groups.map.contains(0x1E));
  EXPECT_EQ(made.state.groups.map.at(0x1E).offset, (Vec3{1.0f, 2.0f, 3.0f})) << "the record's edit came last";
  EXPECT_FALSE(made.state.groups.map.contains(0x1F)) << "set, then removed, in the order made";
  EXPECT_TRUE(handed.groups.edits.empty());
  EXPECT_EQ(r->model_instance_changes, 4u);
  EXPECT_EQ(handed.model_changes, 0u) << "a record prepared twice counts its changes once";
}

// The shelter rows the presenter hands become the view's; a step that hands none leaves them.
TEST(InteriorsHandOver, HandedShelterRowsBecomeTheViewsAndNoneKeepsThem) {
  auto r = testing::offscreen_renderer(8, 8);
  std::array<Vec4, 65> rows{};
  rows[0] = {1.0f, 0.0f, 0.0f, 0.0f};
  rows[1] = {2.0f, 3.0f, 0.5f, 0.5f};
  models::InteriorsHandOver handed{.shelter = rows};
  prepare_interiors(*r, handed);
  EXPECT_EQ(r->view_state.shelter, rows);
  EXPECT_FALSE(handed.shelter.has_value());
  models::InteriorsHandOver none;
  prepare_interiors(*r, none);
  EXPECT_EQ(r->view_state.shelter, rows);
}

}  // namespace
}  // namespace ov_render
