/*
 * Two steps of showing interiors are checked here: gathering the keys of the chunks around an
 * anchor into a versioned set, and handing the shown list to the render record when its contents
 * change.
 */
#include "ov_app/interiors/present.hpp"

#include "ov_app/interiors/index.hpp"
#include "ov_world/streaming.hpp"

#include <gtest/gtest.h>

namespace ov_app::interiors {
namespace {

TEST(InteriorsInRange, TheIndexedChunksWithinFourOfTheFocusGiveTheSetAndAChangeRaisesTheVersion) {
  Interiors state;
  ov_world::chunk_data::ChunkData near, far;
  near.insides = {{.key = 7}, {.key = 9}};
  far.insides = {{.key = 11}};
  ov_ecs::World world;
  // The corner chunk (4, −4) gives its keys 7 and 9 while (5, 0) gives none, so the range is a
  // square counted per axis.
  enter_chunk(state, world.spawn(ov_world::streaming::Chunk{}), {4, -4}, near);
  enter_chunk(state, world.spawn(ov_world::streaming::Chunk{}), {5, 0}, far);
  note_in_range(state);
  EXPECT_TRUE(state.in_range.empty()) << "no focus";
  state.anchor = NearAnchor{{10.0, 0.0, 10.0}, state.version};
  const std::uint64_t version = state.version;
  note_in_range(state);
  EXPECT_EQ(state.in_range.size(), 2u);
  EXPECT_TRUE(state.in_range.contains(7) && state.in_range.contains(9));
  EXPECT_EQ(state.version, version + 1);
  note_in_range(state);
  EXPECT_EQ(state.version, version + 1) << "the same set";
}

TEST(InteriorsInRange, TheShownSetGoesToTheRendererSortedOnlyWhenItChanges) {
  Interiors state;
  ov_render::world::WorldRecord record;
  state.near = {9, 3, 5};
  EXPECT_TRUE(hand_shown(state, record));
  EXPECT_EQ(record.interiors, (std::vector<std::uint32_t>{3, 5, 9}));
  // Comparing in sorted order makes {5, 9, 3} equal to {9, 3, 5}, so the record is left alone.
  state.near = {5, 9, 3};  // nearest first changed, the set did not
  EXPECT_FALSE(hand_shown(state, record));
  state.near = {5, 9};
  EXPECT_TRUE(hand_shown(state, record));
  // The two calls that returned true are counted, the refused one is not.
  EXPECT_EQ(record.interior_changes, 2u);
  EXPECT_EQ(state.near, (std::vector<std::uint32_t>{5, 9})) << "the shown list keeps its order";
}

}  // namespace
}  // namespace ov_app::interiors
