#include "ov_app/present/interiors/present.hpp"

#include "ov_app/present/interiors/index.hpp"
#include "ov_render/frame/details/world/record.hpp"
#include "ov_world/streaming.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace ov_app::interiors {
namespace {

TEST(InteriorsInRange, TheIndexedChunksWithinFourOfTheFocusGiveTheSetAndAChangeRaisesTheVersion) {
  Interiors state;
  ov_world::chunk_data::ChunkData near, far;
  near.insides = {{.key = 7}, {.key = 9}};
  far.insides = {{.key = 11}};
  ov_ecs::World world;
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

// The set is found again once the focus crosses into another chunk or a chunk comes or goes, and only then.
TEST(InteriorsInRange, TheSetFollowsTheFocusChunkAndTheIndexFromFrameToFrame) {
  Interiors state;
  ov_world::chunk_data::ChunkData west, east, later;
  west.insides = {{.key = 7}};
  east.insides = {{.key = 11}};
  later.insides = {{.key = 13}};
  ov_ecs::World world;
  enter_chunk(state, world.spawn(ov_world::streaming::Chunk{}), {0, 0}, west);
  enter_chunk(state, world.spawn(ov_world::streaming::Chunk{}), {6, 0}, east);
  const auto in_range = [&] {
    std::vector<std::uint32_t> ids;
    for (const auto& [id, unused] : state.in_range) ids.push_back(id);
    std::sort(ids.begin(), ids.end());
    return ids;
  };
  state.anchor = NearAnchor{{10.0, 0.0, 10.0}, state.version};
  note_in_range(state);
  note_in_range(state);
  EXPECT_EQ(in_range(), (std::vector<std::uint32_t>{7}));
  state.anchor = NearAnchor{{60.0, 0.0, 10.0}, state.version};  // the same chunk
  note_in_range(state);
  EXPECT_EQ(in_range(), (std::vector<std::uint32_t>{7}));
  state.anchor = NearAnchor{{6.0 * 64.0 + 10.0, 0.0, 10.0}, state.version};
  note_in_range(state);
  EXPECT_EQ(in_range(), (std::vector<std::uint32_t>{11})) << "the focus crossed into the east";
  const ov_ecs::Entity coming = world.spawn(ov_world::streaming::Chunk{});
  enter_chunk(state, coming, {7, 1}, later);
  note_in_range(state);
  EXPECT_EQ(in_range(), (std::vector<std::uint32_t>{11, 13})) << "a chunk came";
  forget_chunk(state, coming);
  note_in_range(state);
  EXPECT_EQ(in_range(), (std::vector<std::uint32_t>{11})) << "it went";
}

TEST(InteriorsInRange, TheShownSetGoesToTheRendererSortedOnlyWhenItChanges) {
  Interiors state;
  ov_render::world::WorldRecord record;
  state.near = {9, 3, 5};
  EXPECT_TRUE(hand_shown(state, record.interiors, record.interior_changes));
  EXPECT_EQ(record.interiors, (std::vector<std::uint32_t>{3, 5, 9}));
  state.near = {5, 9, 3};  // nearest first changed, the set did not
  EXPECT_FALSE(hand_shown(state, record.interiors, record.interior_changes));
  state.near = {5, 9};
  EXPECT_TRUE(hand_shown(state, record.interiors, record.interior_changes));
  EXPECT_EQ(record.interior_changes, 2u);
  EXPECT_EQ(state.near, (std::vector<std::uint32_t>{5, 9})) << "the shown list keeps its order";
}

}  // namespace
}  // namespace ov_app::interiors
