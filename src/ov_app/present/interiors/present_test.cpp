/*
 * Checks how the in-range set is derived from the indexed chunks and the focus, and how the shown
 * list reaches the renderer. The range tests enter chunks into the index, move the focus by
 * setting `anchor`, and call `note_in_range` as a frame would. The last test passes lists through
 * `hand_shown` and the renderer's prepare step, then reads the renderer's record.
 */
#include "ov_app/present/interiors/present.hpp"

#include "ov_app/present/interiors/index.hpp"
#include "ov_render/face/models.hpp"
#include "ov_render/frame/details/renderer.hpp"
#include "ov_render/testing/offscreen.hpp"
#include "ov_world/streaming.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace ov_app::interiors {
namespace {

// The near chunk sits at the limit on both axes, which shows that reach is a square and not a
// circle; the far one is a single chunk beyond it on one axis.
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
  // Read after both chunks have entered, so the rise checked below comes from the set alone.
  const std::uint64_t version = state.version;
  note_in_range(state);
  EXPECT_EQ(state.in_range.size(), 2u);
  EXPECT_TRUE(state.in_range.contains(7) && state.in_range.contains(9));
  EXPECT_EQ(state.version, version + 1);
  // The version stored with the set is the one after its own raise, so this call finds nothing to
  // do and does not raise it again.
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
  // Repeated with nothing changed, to show that the early return leaves the set intact.
  note_in_range(state);
  EXPECT_EQ(in_range(), (std::vector<std::uint32_t>{7}));
  state.anchor = NearAnchor{{60.0, 0.0, 10.0}, state.version};  // the same chunk
  note_in_range(state);
  EXPECT_EQ(in_range(), (std::vector<std::uint32_t>{7}));
  // Ten metres into chunk 6 along x: the west chunk is now six away and drops out, while the east
  // one is the focus chunk itself.
  state.anchor = NearAnchor{{6.0 * 64.0 + 10.0, 0.0, 10.0}, state.version};
  note_in_range(state);
  EXPECT_EQ(in_range(), (std::vector<std::uint32_t>{11})) << "the focus crossed into the east";
  const ov_ecs::Entity coming = world.spawn(ov_world::streaming::Chunk{});
  // One chunk from the focus on each axis, so it is within reach. The focus has not moved; the
  // index's version is what causes the new walk.
  enter_chunk(state, coming, {7, 1}, later);
  note_in_range(state);
  EXPECT_EQ(in_range(), (std::vector<std::uint32_t>{11, 13})) << "a chunk came";
  forget_chunk(state, coming);
  note_in_range(state);
  EXPECT_EQ(in_range(), (std::vector<std::uint32_t>{11})) << "it went";
}

// The state outlives the hand-overs because the handed span points into its `handed_shown` list;
// each step gets a fresh hand-over record.
TEST(InteriorsInRange, TheShownSetGoesToTheRendererSortedOnlyWhenItChanges) {
  Interiors state;
  const std::unique_ptr<ov_render::Renderer> renderer = ov_render::testing::offscreen_renderer(8, 8);
  const ov_render::world::WorldRecord& record = renderer->world;
  // One step: the presenter's record filled, then the renderer's prepare step that takes it.
  const auto hand = [&](std::vector<std::uint32_t> near) {
    state.near = std::move(near);
    ov_render::models::InteriorsHandOver handed;
    hand_shown(state, handed);
    ov_render::prepare_interiors(*renderer, handed);
  };
  hand({9, 3, 5});
  EXPECT_EQ(record.interiors, (std::vector<std::uint32_t>{3, 5, 9}));
  EXPECT_EQ(record.interior_changes, 1u);
  // Sorting turns this into 3, 5, 9 again, so the renderer sees an equal list and its change count
  // stands.
  hand({5, 9, 3});
  EXPECT_EQ(record.interior_changes, 1u) << "nearest first changed, the set did not";
  hand({9, 5});
  EXPECT_EQ(record.interiors, (std::vector<std::uint32_t>{5, 9}));
  EXPECT_EQ(record.interior_changes, 2u);
  EXPECT_EQ(state.near, (std::vector<std::uint32_t>{9, 5})) << "the shown list keeps its order";
  // An empty list must replace the previous one, or the renderer would go on holding 5 and 9.
  hand({});
  EXPECT_TRUE(record.interiors.empty()) << "none shown is a set handed too";
  EXPECT_EQ(record.interior_changes, 3u);
}

}  // namespace
}  // namespace ov_app::interiors
