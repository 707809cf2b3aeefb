/*
 * Checks how the doors and fittings of indexed interiors become instance groups in the renderer.
 * The fixture enters chunks into the index by hand, then `sync` runs the door pass and the fitting
 * pass over the same state and applies the collected edits, so a test sees groups only as they
 * stand after a whole frame. Between syncs the tests change one input at a time: the focus, a
 * door's swing, the render origin, the loaded models or the list of near interiors. They then look
 * at the renderer's groups and at the presenter's own records, which have to agree.
 */
#include "ov_app/present/interiors/groups.hpp"

#include "ov_app/present/interiors/index.hpp"
#include "ov_app/testing/stub_models.hpp"
#include "ov_render/testing/model_fixture.hpp"
#include "ov_world/chunk_content.hpp"
#include "ov_world/streaming.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace ov_app::interiors {
namespace {

using ov_world::chunk_data::ChunkContent;
using ov_world::chunk_data::ChunkData;
using ov_world::chunk_data::Placement;

constexpr std::uint32_t kHouse = interior_key(1, 3);
// The same formula `chunk` uses for its door group's key, so a swing stored under this id reaches
// the leaf of a chunk made with the default key.
constexpr std::uint32_t kDoor = kHouse * 64 + 2;

// A play world of chunks with one inside each (a door leaf of "house/door" hinged at (10, 0, 20) with its part
// 1 m along x, and one bench), the registry, the renderer's groups and an origin.
struct DoorGroupsWorld : ::testing::Test {
  ov_ecs::World world;
  models::ModelRegistry registry = models::new_registry(std::nullopt);
  Interiors state;
  ov_render::testing::HandedGroups handed;
  // Refers into `handed`, so it has to be declared after it: members are initialised in
  // declaration order.
  ov_render::models::Groups& groups = handed.state.groups;
  ov_world::origin::RenderOrigin origin;
  std::uint64_t changes = 0;

  DoorGroupsWorld() {
    // Only the door is loaded up front. A test that needs the bench drawn loads it itself, and one
    // relies on it being absent.
    testing::load_now(registry, "baked/house/door.glb");
    view_from(10.0, 10.0);
  }
  // The anchor carries the index version of this moment. Chunks entered later raise
  // `state.version` and leave the anchor's number as it was.
  void view_from(double x, double z) { state.anchor = NearAnchor{{x, 0.0, z}, state.version}; }
  ov_ecs::Entity chunk(ov_world::ChunkCoord coord, std::uint32_t key = kHouse) {
    ChunkData data;
    data.coord = coord;
    data.model_names = {"house/door", "house/bench"};
    Placement part;
    part.position = {11.0f, 0.0f, 20.0f};
    // The stretch along x makes the leaf's x axis 2 long, so a test can tell that the turn keeps
    // the scale.
    part.scale = {2.0f, 1.0f, 1.0f};
    Placement bench;
    bench.model = 1;
    bench.position = {5.0f, 0.0f, 5.0f};
    data.insides.push_back({.key = key,
                            .placements = {bench},
                            .groups = {{.key = key * 64 + 2, .point = {10.0f, 0.0f, 20.0f}, .value = 1.5f,
                                        .placements = {part}}}});
    ov_world::streaming::Chunk where;
    where.coord = coord;
    const ov_ecs::Entity e = world.spawn(std::move(where), ChunkContent::make(data));
    // Indexes the chunk directly, without the `index_interiors` system, so it is in `state` and
    // marked fresh before the first `sync`.
    enter_chunk(state, e, coord, data);
    return e;
  }
  void sync() {
    GroupTarget target{handed.edits, origin, changes};
    sync_door_groups(state, world, registry, target);
    sync_fitting_groups(state, world, registry, target);
    handed.apply();
  }
  // Null when the renderer holds no group under the key, so a test asserts on the pointer before
  // reading through it.
  const ov_render::models::InstanceGroup* group(std::uint64_t key) const {
    const auto it = groups.map.find(key);
    return it == groups.map.end() ? nullptr : &it->second;
  }
};

TEST_F(DoorGroupsWorld, DoorGroupsReachFourChunksFromTheFocusChunkNotFive) {
  struct Case {
    ov_world::ChunkCoord coord;
    bool drawn;
  };
  // The reach counts per axis: (-4, 4) is drawn although it is 4 away on both, while (3, -5) is
  // not, because one axis alone is 5 away.
  const Case cases[] = {{{4, 0}, true},  {{5, 0}, false}, {{0, -4}, true},  {{-4, 4}, true},
                        {{-5, 3}, false}, {{3, -5}, false}, {{0, 0}, true}};
  std::vector<ov_ecs::Entity> chunks;
  for (std::size_t n = 0; n < std::size(cases); ++n) {
    // Each chunk gets its own interior key. With a shared key the chunk entered last would own the
    // id in the index.
    chunks.push_back(chunk(cases[n].coord, interior_key(1, static_cast<std::uint32_t>(n))));
  }
  sync();
  for (std::size_t n = 0; n < std::size(cases); ++n) {
    EXPECT_EQ(group(door_group_key(chunks[n])) != nullptr, cases[n].drawn) << cases[n].coord.i << ", " << cases[n].coord.j;
  }
  // x = 321 lies in chunk column 5, as 321 / 64 is just over 5, which puts (4, 0) one chunk away
  // and (0, 0) five.
  view_from(64.0 * 5 + 1.0, 0.0);  // the focus chunk (5, 0): (0, 0) and the others west of 1 go out of reach
  sync();
  EXPECT_NE(group(door_group_key(chunks[0])), nullptr);
  EXPECT_NE(group(door_group_key(chunks[1])), nullptr) << "now one chunk away";
  EXPECT_EQ(group(door_group_key(chunks[6])), nullptr);
  EXPECT_FALSE(state.door_groups.contains(chunks[6]));
  state.anchor.reset();
  sync();
  EXPECT_TRUE(state.door_groups.empty()) << "no focus: no door group";
  for (const ov_ecs::Entity e : chunks) EXPECT_EQ(group(door_group_key(e)), nullptr);
}

TEST_F(DoorGroupsWorld, ALeafTurnsAboutItsHingeByItsEasedSwing) {
  const ov_ecs::Entity e = chunk({0, 0});
  struct Case {
    float swing;
    double share;  // of the full 1.5 rad
    bool rebuilt_next;
  };
  // The middle case follows `door_turn`: 1 - 0.125 + 0.06 = 0.935 of the swing, so θ = 1.4025 rad
  // and the part stands near (10.168, 19.014). A leaf between shut and open keeps its chunk fresh
  // for the next frame; one at rest does not.
  for (const Case& c : {Case{0.0f, 0.0, false}, Case{0.5f, 0.935, true}, Case{1.0f, 1.0, false}}) {
    state.door_openness[kDoor] = c.swing;
    // The chunk drops out of `fresh` after the shut case, so it is put back to be built with the
    // new swing.
    state.fresh.insert(e);
    sync();
    const auto* built = group(door_group_key(e));
    ASSERT_NE(built, nullptr);
    ASSERT_EQ(built->instances.size(), 1u);
    const double theta = 1.5 * c.share;
    const auto& m = built->instances[0].transform;
    // The part stood 1 m along x from the hinge: it swings round to (cos θ, −sin θ), its x axis with it.
    EXPECT_NEAR(m[3][0], 10.0 + std::cos(theta), 1e-5) << c.swing;
    EXPECT_NEAR(m[3][2], 20.0 - std::sin(theta), 1e-5) << c.swing;
    EXPECT_NEAR(m[0][0], 2.0 * std::cos(theta), 1e-5) << c.swing;
    EXPECT_NEAR(m[0][2], -2.0 * std::sin(theta), 1e-5) << c.swing;
    EXPECT_EQ(state.fresh.contains(e), c.rebuilt_next) << c.swing;
  }
}

TEST_F(DoorGroupsWorld, AMovedOriginRebasesTheGroupsAndRebuildsNothing) {
  const ov_ecs::Entity e = chunk({2, -1});
  // With the bench still loading, the fitting group would be built again in the second sync and
  // the counts below would rise.
  testing::load_now(registry, "baked/house/bench.glb");
  state.near = {kHouse};
  sync();
  ASSERT_NE(group(door_group_key(e)), nullptr);
  ASSERT_NE(group(fitting_group_key(kHouse)), nullptr);
  const std::uint64_t group_changes = groups.changes;
  const std::uint64_t counted = changes;
  // This is the corner of chunk (2, -1) itself, at 2 × 64 and -1 × 64, so both groups end with an
  // offset of zero.
  origin.origin = {128.0, 0.0, -64.0};
  ++origin.moves;
  sync();
  EXPECT_EQ(groups.changes, group_changes) << "no group set again";
  EXPECT_EQ(changes, counted);
  for (const std::uint64_t key : {door_group_key(e), fitting_group_key(kHouse)}) {
    EXPECT_EQ(group(key)->offset, (ov_render::Vec3{2 * 64 - 128, 0, -64 + 64}));
  }
  // The stored value is the origin's move count that the group's offset was last set for. Equal
  // counts mean the group is already in place.
  EXPECT_EQ(state.door_groups.at(e), origin.moves);
  EXPECT_EQ(state.fitting_groups.at(kHouse), origin.moves);
}

TEST_F(DoorGroupsWorld, AFittingStillLoadingIsLeftOutAndItsGroupBuiltEachFrameUntilItIsIn) {
  chunk({0, 0});
  state.near = {kHouse};
  sync();
  ASSERT_NE(group(fitting_group_key(kHouse)), nullptr);
  // The group exists without instances, so a missing model shows as an empty group, not as no
  // group.
  EXPECT_TRUE(group(fitting_group_key(kHouse))->instances.empty()) << "the bench is still loading";
  EXPECT_TRUE(state.dirty_interiors.contains(kHouse));
  const std::uint64_t before = groups.changes;
  sync();
  EXPECT_GT(groups.changes, before) << "built again";
  // Nothing marks the interior again after the load: its place in `dirty_interiors` is what makes
  // the next sync pick the bench up.
  testing::load_now(registry, "baked/house/bench.glb");
  sync();
  ASSERT_EQ(group(fitting_group_key(kHouse))->instances.size(), 1u);
  EXPECT_EQ(group(fitting_group_key(kHouse))->instances[0].transform[3][0], 5.0f) << "relative to the corner";
  EXPECT_FALSE(state.dirty_interiors.contains(kHouse));
  state.near.clear();
  sync();
  EXPECT_EQ(group(fitting_group_key(kHouse)), nullptr) << "gone in the frame it left the shown list";
  EXPECT_FALSE(state.fitting_groups.contains(kHouse));
}

}  // namespace
}  // namespace ov_app::interiors
