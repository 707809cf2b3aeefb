/*
 * Checks the glowcap draws as plain functions and the chunk groups through a fixture that plays
 * the part of the frame sync. The fixture spawns chunk entities, records their model uses in a
 * registry and lets a test decide when each model arrives. Each sync queues edits and applies them
 * at once, so a test then looks at the resulting groups rather than at the edits. Expected values
 * are worked out from positions, strengths and fixed hash draws.
 */
#include "ov_app/present/models/groups.hpp"

#include "ov_app/present/models/chunks.hpp"
#include "ov_app/testing/stub_models.hpp"
#include "ov_render/testing/model_fixture.hpp"
#include "ov_world/chunk_content.hpp"
#include "ov_world/streaming.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace ov_app::models {
namespace {

using ov_world::chunk_data::ChunkContent;
using ov_world::chunk_data::ChunkData;
using ov_world::chunk_data::Placement;

TEST(CaveGlowcaps, SizeModelAndDrawsFromTheGlow) {
  struct Case {
    float strength;
    std::string_view model;
    float size;
  };
  // The cases cover both sides of the model change and both clamped ends: 1.2 is still small, 1.4
  // is halfway up the tall ramp, 0.3 falls below the small ramp and 2.0 lies past the end of the
  // tall one.
  const Case cases[] = {{1.2f, kGlowcapSmall, 1.15f}, {1.4f, kGlowcapTall, 0.625f}, {0.3f, kGlowcapSmall, 0.7f},
                        {2.0f, kGlowcapTall, 0.75f},  {0.85f, kGlowcapSmall, 0.925f}};
  for (const Case& c : cases) {
    const CaveGlowcapSize size = cave_glowcap_size(c.strength);
    EXPECT_EQ(size.model, c.model) << c.strength;
    EXPECT_NEAR(size.size, c.size, 1e-6f) << c.strength;
  }
  // In tenths the first place is 100.1 and -30.4, the second 99.9 and -29.6; both round to 100 and
  // -30.
  EXPECT_EQ(glow_place_hash(10.01f, -3.04f), glow_place_hash(9.99f, -2.96f)) << "the same to 0.1 m";
  EXPECT_NE(glow_place_hash(10.0f, -3.0f), glow_place_hash(10.1f, -3.0f));
  // NaN has no tenth to round to, and the saturating cast turns it into 0.
  EXPECT_EQ(glow_place_hash(NAN, 0.0f), glow_place_hash(0.0f, 0.0f));
  for (const std::uint32_t salt : {0xd11bd7d3u, 0x94ace471u}) {
    const double u = glow_unit(glow_place_hash(3.0f, 4.0f), salt);
    EXPECT_GE(u, 0.0);
    EXPECT_LT(u, 1.0);
  }
}

// A play world with chunk entities, the registry (no reader), the places, the region map and an origin.
struct GroupsFixture : ::testing::Test {
  ov_ecs::World world;
  ModelRegistry registry = new_registry(std::nullopt);
  places::Places places;
  ov_world::regions::RegionMapSet regions;
  ov_world::origin::RenderOrigin origin;
  ov_render::testing::HandedGroups handed;
  // This reference is bound to a part of the member above it, so it has to be declared after that
  // member.
  ov_render::models::Groups& groups = handed.state.groups;

  // Places count as loaded from the start, so that only a test about them has to hold them back.
  GroupsFixture() {
    places.towns_done = true;
    places.glow_done = true;
  }
  // A chunk at `coord` placing "town/kit" twice and "tree/oak-1" once, its holdings recorded.
  ov_ecs::Entity chunk(ov_world::ChunkCoord coord, bool cave = false) {
    ChunkData data;
    data.coord = coord;
    // The two names stand for the files baked/town/kit.glb and baked/tree/oak-1.glb; the "#v1"
    // picks a part within the kit and is not in its path.
    data.model_names = {"town/kit#v1", "tree/oak-1"};
    Placement a;
    a.position = {1, 2, 3};
    a.model = 0;
    Placement b = a;
    b.position = {4, 5, 6};
    Placement c = a;
    c.model = 1;
    data.placements = {a, b, c};
    if (cave) data.cave = ov_world::chunk_data::CaveLayer{};
    const ov_ecs::Entity e =
        world.spawn(ov_world::streaming::Chunk{ov_world::streaming::Chunk::Loaded{}, coord}, ChunkContent::make(data));
    const std::vector<std::string> paths = chunk_model_paths(data.model_names);
    // Requesting creates the registry entries that load() and fail_model() need later; without
    // them the paths would never settle.
    for (const std::string& path : paths) request_model(registry, path);
    // The zeros mark the group as not built yet, so the stamp is not read until the first build
    // has written it.
    registry.chunk_uses[e.to_bits()] = {paths, 0, 0};
    return e;
  }
  // Gives how many groups the step set, as it counts them for the casters' generation.
  std::size_t sync() {
    const std::size_t set = update_chunk_groups(registry, world, {origin, regions, places}, handed.edits);
    // The step only queues edits; the groups that group() looks at change here.
    handed.apply();
    return set;
  }
  // Looks the group up afresh and gives null for a chunk without one, which is how the tests see
  // that a chunk is still waiting or that its group was removed.
  const ov_render::models::InstanceGroup* group(ov_ecs::Entity e) {
    const auto it = groups.map.find(e.to_bits());
    return it == groups.map.end() ? nullptr : &it->second;
  }
  void load(std::string_view path, ModelContents contents = testing::contents_of(2)) {
    // The entry is used without a null check, so the path must have been requested first. Its slot
    // is passed on to both calls, which have to name the entry's own slot.
    const ModelEntry* entry = find_entry(registry, path);
    ASSERT_TRUE(install_model(registry, path, entry->slot, std::move(contents)));
    ASSERT_TRUE(mark_loaded(registry, path, entry->slot));
  }
};

// Follows one chunk through its whole life: waiting, built despite a failed model, left alone,
// re-based and removed.
TEST_F(GroupsFixture, AGroupWaitsForEveryModelThenIsBuiltOnceAndOnlyReBased) {
  origin.origin = {128, 0, -64};
  const ov_ecs::Entity e = chunk({3, -2});
  load("baked/town/kit.glb");
  sync();
  EXPECT_EQ(group(e), nullptr) << "the oak is still loading";
  fail_model(registry, "baked/tree/oak-1.glb", find_entry(registry, "baked/tree/oak-1.glb")->slot, "not found");
  EXPECT_EQ(sync(), 1u);
  ASSERT_NE(group(e), nullptr) << "a failed model does not hold the chunk back";
  EXPECT_EQ(group(e)->instances.size(), 2u) << "the oak's placement is left out";
  // The corner is at (192, -128) and the origin at (128, -64), which leaves an offset of (64, 0,
  // -64).
  EXPECT_EQ(group(e)->offset, (ov_render::Vec3{3 * 64 - 128, 0, -2 * 64 + 64}));
  EXPECT_EQ(group(e)->instances[1].transform[3][0], 4.0f) << "relative to the chunk's corner";
  EXPECT_EQ(registry.chunk_uses.at(e.to_bits()).group_built, 1u);
  // The counter is kept to tell instance writes from offset writes in the two syncs that follow.
  const std::uint64_t changes = groups.changes;

  EXPECT_EQ(sync(), 0u);
  EXPECT_EQ(groups.changes, changes) << "nothing is done while the origin stays";
  origin.origin = {192, 0, -64};
  // The step notices a move only by this counter; with the new origin alone it would skip the
  // group as up to date.
  ++origin.moves;
  const auto instances_before = group(e)->instances.size();
  sync();
  EXPECT_EQ(group(e)->offset, (ov_render::Vec3{3 * 64 - 192, 0, -2 * 64 + 64}));
  EXPECT_EQ(groups.changes, changes) << "a re-base writes no instance";
  EXPECT_EQ(group(e)->instances.size(), instances_before);
  EXPECT_EQ(registry.chunk_uses.at(e.to_bits()).stamp, 1u);

  // Releasing the chunk's models queues its key in the registry, and the group goes only once that
  // queue is handed over and applied.
  release_chunk_models(registry, e.to_bits());
  EXPECT_EQ(remove_queued_groups(registry, handed.edits), 1u);
  handed.apply();
  EXPECT_EQ(group(e), nullptr);
}

TEST_F(GroupsFixture, PlacesAndRegionsHoldChunksBackOnlyWhereTheyMatter) {
  places.glow_done = false;
  const ov_ecs::Entity open = chunk({0, 0});
  const ov_ecs::Entity cave = chunk({1, 0}, true);
  load("baked/town/kit.glb");
  load("baked/tree/oak-1.glb");
  sync();
  EXPECT_EQ(group(open), nullptr) << "the places are not loaded yet";
  places.glow_done = true;
  // Cave glows fall into both chunks; the open chunk does not wait for the region map or the glowcaps.
  ov_world::regions::RegionMap map;
  // With chunks 64 wide, x = 10 falls into chunk 0 and x = 70 into chunk 1. The strength of 0.8 is
  // below 1.2, so the cave chunk's cap will be a small one.
  map.glows = {{10, 1, 10, 1.4f}, {70, 1, 10, 0.8f}};
  // The map is set while its loaded flag stays false, so the cave chunk must wait on the flag and
  // not on the presence of data.
  regions.data = ov_platform::LaneAttachment::make(std::make_shared<const ov_world::regions::RegionMap>(map));
  sync();
  ASSERT_NE(group(open), nullptr);
  // Only the three placements are there: no glowcap model has been requested, so the glow in this
  // chunk finds no part and adds nothing.
  EXPECT_EQ(group(open)->instances.size(), 3u);
  EXPECT_EQ(group(cave), nullptr) << "a cave chunk waits for the region map";
  regions.loaded = true;
  sync();
  EXPECT_EQ(group(cave), nullptr) << "and, with cave glows, for both glowcaps";
  request_model(registry, kGlowcapSmall);
  request_model(registry, kGlowcapTall);
  load(kGlowcapSmall, testing::contents_of(4));
  load(kGlowcapTall, testing::contents_of(4));
  sync();
  ASSERT_NE(group(cave), nullptr);
  ASSERT_EQ(group(cave)->instances.size(), 4u) << "three placements and one small glowcap";
  // Glowcaps are appended after the placements, so with three of those the cap is at index 3.
  const auto& cap = group(cave)->instances[3];
  EXPECT_EQ(cap.model_slot, find_entry(registry, kGlowcapSmall)->slot);
  EXPECT_EQ(cap.transform[3][0], 70.0f - 64.0f);
  EXPECT_NEAR(cap.transform[3][1], 0.98f, 1e-6f);
  EXPECT_EQ(cap.outdoor_share, 0.15f);
  EXPECT_EQ(cap.cave_glow, -0.75f);
  EXPECT_LT(cap.part, 4u) << "one of the four variants";
}

TEST_F(GroupsFixture, CaveGlowcapDrawsComeFromThePlaceHashThroughTheShift15Finaliser) {
  // At (3, 4) the place hash is 0xd773bcee; the finaliser that shifts by 15 first gives these draws (the
  // published MurmurHash3 one, shifting by 16, would give 3950874016, 2059304077 and 2683298489).
  const std::uint32_t h = glow_place_hash(3.0f, 4.0f);
  EXPECT_EQ(h, 0xd773bceeu);
  // Dividing a 32-bit value by 2^32 is exact in a double, so these draws can be compared for
  // equality.
  EXPECT_EQ(glow_unit(h, 0xd11bd7d3u), 4023603831.0 / 4294967296.0);
  EXPECT_EQ(glow_unit(h, 0x94ace471u), 892257147.0 / 4294967296.0);
  EXPECT_EQ(glow_unit(h, 0x32e45e22u), 490096551.0 / 4294967296.0);

  request_model(registry, kGlowcapSmall);
  request_model(registry, kGlowcapTall);
  load(kGlowcapSmall, testing::contents_of(4));
  load(kGlowcapTall, testing::contents_of(4));
  std::vector<ov_render::models::ModelInstance> out;
  const std::vector<ov_world::regions::CaveGlow> glows{{3, 1, 4, 1.0f}};
  append_cave_glowcaps(out, registry, glows, {0, 0});
  ASSERT_EQ(out.size(), 1u);
  // Strength 1.0 lies 0.5 above the start of the 0.7 wide small ramp, which gives a size of about
  // 1.021.
  const double size = 0.7 + 0.45 * (0.5 / 0.7);
  const double yaw = 2.0 * std::numbers::pi * (892257147.0 / 4294967296.0);
  const double height = 0.85 + 0.3 * (490096551.0 / 4294967296.0);
  // The variant draw is about 0.937; times 4 that is 3.747, and the floor is 3.
  EXPECT_EQ(out[0].part, 3u) << "variant 3 of 4";
  EXPECT_EQ(out[0].seed, 3u);
  EXPECT_NEAR(out[0].transform[0][0], std::cos(yaw) * size, 1e-5);
  EXPECT_NEAR(out[0].transform[0][2], -std::sin(yaw) * size, 1e-5);
  EXPECT_NEAR(out[0].transform[1][1], size * height, 1e-5);
}

TEST_F(GroupsFixture, GroveGlowcapsTakeTheSpotsScaleYawAndVariant) {
  request_model(registry, kGlowcapSmall);
  request_model(registry, kGlowcapTall);
  load(kGlowcapSmall, testing::contents_of(4));
  // Two variants here against four in the small model let the same call meet a variant that exists
  // and one that does not.
  load(kGlowcapTall, testing::contents_of(2));
  places::GroveGlowSpot spot{.x = 20.5, .z = 12.25, .y = 3, .variant = 1, .yaw = 0, .horizontal_scale = 1.5f,
                             .vertical_scale = 2, .glow = {}, .tall = false};
  places::GroveGlowSpot tall_missing = spot;
  tall_missing.tall = true;
  tall_missing.variant = 3;  // the tall model has two variants and no part "v3"
  std::vector<ov_render::models::ModelInstance> out;
  const std::vector<places::GroveGlowSpot> spots{spot, tall_missing};
  append_grove_glowcaps(out, registry, spots, {0, 0});
  ASSERT_EQ(out.size(), 1u);
  // At yaw 0 the cosine is 1 and the sine 0, so the columns hold the bare scales: 1.5 across and 2
  // up. A negative zero from the sine term still compares equal to 0.
  EXPECT_EQ(out[0].transform[0], (ov_render::Vec4{1.5f, 0, 0, 0}));
  EXPECT_EQ(out[0].transform[1], (ov_render::Vec4{0, 2, 0, 0}));
  EXPECT_EQ(out[0].transform[3], (ov_render::Vec4{20.5f, 2.98f, 12.25f, 1}));
  EXPECT_EQ(out[0].part, 1u);
  EXPECT_EQ(out[0].flicker_amount, 0.3125f);
  EXPECT_EQ(out[0].outdoor_share, 1.0f);
}

}  // namespace
}  // namespace ov_app::models
