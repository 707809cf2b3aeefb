/*
 * Checks which models chunks hold, when those are released and evicted, and how placements become
 * renderer instances, all without a renderer. Most tests spawn, change or despawn chunk entities
 * in a small world whose schedule runs just the placing system, then read the registry it changed.
 * Every run moves the registry's clock on by one from 0, so the expected release and eviction
 * frames are simply counts of runs. The tests of a single eviction and of the conversion skip the
 * world and work on a registry directly.
 */
#include "ov_app/present/models/chunks.hpp"

#include "ov_app/testing/recorded_log.hpp"
#include "ov_app/testing/stub_models.hpp"
#include "ov_platform/assets.hpp"
#include "ov_platform/testing/helpers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace ov_app::models {
namespace {

using ov_world::chunk_data::ChunkContent;
using ov_world::chunk_data::ChunkData;
using ov_world::chunk_data::Placement;

// Leaves the placements empty: holdings are counted from the model names alone.
ChunkContent content_naming(std::vector<std::string> names) {
  ChunkData data;
  data.model_names = std::move(names);
  return ChunkContent::make(std::move(data));
}

// A play world with the system alone, a registry without a reader, and no glow spots.
struct PlacingWorld {
  // The system borrows all three resources, so they are inserted before the schedule is
  // initialised and run. A failure is reported with ADD_FAILURE because the ASSERT macros return
  // from the function, which a constructor does not allow.
  PlacingWorld() {
    world.insert_resource(new_registry(std::nullopt));
    world.insert_resource(ov_world::regions::RegionMapSet{});
    world.insert_resource(places::Places{});
    schedule.add_systems(ov_ecs::system<place_chunk_models>());
    if (!schedule.initialize(world)) ADD_FAILURE();
  }
  void frame() { schedule.run(world); }
  ModelRegistry& registry() { return world.resource_mut<ModelRegistry>(); }
  // Null when the path has no entry. The pointer leads into the registry, and a later frame may
  // evict the entry, so look it up again after each run.
  const ModelEntry* entry(std::string_view path) { return find_entry(registry(), path); }
  ov_ecs::World world;
  ov_ecs::Schedule schedule{"models"};
};

TEST(PlaceChunkModels, AChunkHoldsOneUsePerDistinctModel) {
  PlacingWorld w;
  testing::RecordedLog log;
  // Six names give three paths: both kit names are cut at "#" to "town/kit" and share
  // "baked/town/kit.glb", and the absolute name and the one with ".." segments are dropped.
  const ov_ecs::Entity chunk = w.world.spawn(
      content_naming({"tree/oak-2", "town/kit#v1", "town/kit#v4", "/etc/passwd", "town/../../secret#x", "rock"}));
  w.frame();
  EXPECT_EQ(w.registry().frame, 1u);
  const ChunkModelUses& uses = w.registry().chunk_uses.at(chunk.to_bits());
  EXPECT_EQ(uses.paths, (std::vector<std::string>{"baked/rock.glb", "baked/town/kit.glb", "baked/tree/oak-2.glb"}));
  EXPECT_EQ(uses.group_built, 0u);
  EXPECT_EQ(w.entry("baked/town/kit.glb")->uses, 1u);
  EXPECT_EQ(w.registry().entries.size(), 3u) << "names leaving the data folder are never asked for";
  EXPECT_EQ(log.count_containing("model /etc/passwd: not a data path"), 1u);
  EXPECT_EQ(log.count_containing("model town/../../secret#x: not a data path"), 1u);
  // The slots follow the sorted paths.
  EXPECT_EQ(w.entry("baked/rock.glb")->slot, 0u);
  EXPECT_EQ(w.entry("baked/tree/oak-2.glb")->slot, 2u);
}

TEST(PlaceChunkModels, ChangedContentSwapsHoldingsAndRemovedChunksQueueBuiltGroups) {
  PlacingWorld w;
  const ov_ecs::Entity a = w.world.spawn(content_naming({"town/kit", "tree/oak-1"}));
  const ov_ecs::Entity b = w.world.spawn(content_naming({"town/kit"}));
  w.frame();
  EXPECT_EQ(w.entry("baked/town/kit.glb")->uses, 2u);
  // Inserting over the existing content marks it as changed, so the second run gives back a's old
  // paths and takes the new ones. The kit's uses go 2, 1, 2: b holds it throughout, so it never
  // gets a release frame, while oak-1 loses its only use in run 2.
  w.world.insert(a, content_naming({"town/kit", "tree/oak-3"}));
  w.frame();
  EXPECT_EQ(w.entry("baked/town/kit.glb")->uses, 2u) << "released and held again in one run";
  EXPECT_FALSE(w.entry("baked/town/kit.glb")->released_at.has_value());
  EXPECT_EQ(w.entry("baked/tree/oak-1.glb")->uses, 0u);
  EXPECT_EQ(w.entry("baked/tree/oak-1.glb")->released_at, 2u);
  EXPECT_EQ(w.entry("baked/tree/oak-3.glb")->uses, 1u);

  // Set by hand, since no frame sync runs here to build a group. It makes a differ from b, whose
  // value stays 0.
  w.registry().chunk_uses.at(a.to_bits()).group_built = 1;
  w.world.despawn(a);
  w.world.despawn(b);
  w.frame();
  EXPECT_EQ(w.registry().groups_to_remove, std::vector<std::uint64_t>{a.to_bits()}) << "b's group was never built";
  EXPECT_TRUE(w.registry().chunk_uses.empty());
  EXPECT_EQ(w.entry("baked/town/kit.glb")->uses, 0u);
  EXPECT_EQ(w.entry("baked/town/kit.glb")->released_at, 3u);
}

TEST(PlaceChunkModels, UnusedModelsGoInTheFirstRunPast600) {
  PlacingWorld w;
  const ov_ecs::Entity chunk = w.world.spawn(content_naming({"town/kit"}));
  // Asked for before the first run, so it takes slot 0 and the kit gets slot 1, the number
  // expected in the freed list below.
  want_model(w.registry(), "people/man");
  w.frame();
  w.world.despawn(chunk);
  w.frame();
  // Copied out of the entry, which no longer exists when the test ends.
  const std::uint64_t released = *w.entry("baked/town/kit.glb")->released_at;
  EXPECT_EQ(released, 2u);
  // Gives the use back at frame 2, the kit's release frame as well, so that only being wanted can
  // keep this entry past the eviction.
  release_named_ref(w.registry(), "baked/people/man.glb");
  while (w.registry().frame < released + kEvictAfter) w.frame();
  // The clock stands at 602 here: 602 - 2 = 600 is not yet more than 600. The next run makes it
  // 601 and the entry goes.
  ASSERT_NE(w.entry("baked/town/kit.glb"), nullptr) << "still there at F + 600";
  w.frame();
  EXPECT_EQ(w.entry("baked/town/kit.glb"), nullptr) << "gone at F + 601";
  EXPECT_EQ(w.registry().slots_to_free, std::vector<std::uint32_t>{1u});
  EXPECT_NE(w.entry("baked/people/man.glb"), nullptr) << "a wanted model is kept";
}

TEST(EvictUnused, ForgetsTheReadOfARequestedEntryAndAskingAgainTakesANewSlot) {
  // Declared before the registry, so it is destroyed after it and the folder outlasts the reader
  // started on it.
  ov_platform::testing::ScratchDir dir;
  ModelRegistry registry = new_registry(ov_platform::assets::Assets::start(dir.path().string()));
  request_model(registry, "baked/a.glb");
  // The ticket is copied now because eviction erases the entry that stores it.
  const std::uint64_t first_ticket = std::get<Requested>(find_entry(registry, "baked/a.glb")->load).ticket;
  release_named_ref(registry, "baked/a.glb");
  // The use was given back at frame 0, so 601 is the first clock value at which the entry may go.
  registry.frame = kEvictAfter + 1;
  evict_unused(registry);
  EXPECT_EQ(find_entry(registry, "baked/a.glb"), nullptr);
  EXPECT_FALSE(registry.pending_reads.contains(first_ticket));
  request_model(registry, "baked/a.glb");
  // Slot 0 is queued to be freed, not handed out again at once, so the new entry gets the next
  // number.
  EXPECT_EQ(find_entry(registry, "baked/a.glb")->slot, 1u);
  EXPECT_EQ(registry.pending_reads.size(), 1u);
}

TEST(PlaceChunkModels, GlowcapsAreAskedForOnceWhenTheWorldHasGlowSpots) {
  PlacingWorld w;
  w.frame();
  w.frame();
  EXPECT_EQ(w.registry().glowcaps_requested, 0u);
  EXPECT_TRUE(w.registry().entries.empty());
  places::GlowMap spots;
  // One default spot is enough: what counts is that the map is not empty.
  spots[{0, 0}].push_back({});
  w.world.resource_mut<places::Places>().glow = std::make_shared<const places::GlowMap>(std::move(spots));
  w.frame();
  w.frame();
  EXPECT_EQ(w.registry().glowcaps_requested, 1u);
  EXPECT_EQ(w.entry(kGlowcapSmall)->uses, 1u);
  EXPECT_EQ(w.entry(kGlowcapTall)->uses, 1u);
  EXPECT_EQ(w.entry(kGlowcapTall)->slot, 1u);

  // Cave glows of the region map count as well.
  PlacingWorld caves;
  // A fresh world, since the first has already asked for its glowcaps. Its places hold no glow,
  // which leaves the region map as the sole reason to ask.
  ov_world::regions::RegionMap map;
  map.glows.push_back({1, 2, 3, 1});
  caves.world.resource_mut<ov_world::regions::RegionMapSet>().data =
      ov_platform::LaneAttachment::make(std::make_shared<const ov_world::regions::RegionMap>(std::move(map)));
  caves.frame();
  EXPECT_EQ(caves.registry().glowcaps_requested, 1u);
  EXPECT_EQ(caves.registry().entries.size(), 2u);
}

TEST(PlacementInstances, TransformLightSlotAndPart) {
  ModelRegistry registry = new_registry(std::nullopt);
  // Three numbered variants take parts 0 to 2, so the named parts follow as "door" = 3 and "v5" =
  // 4.
  testing::load_now(registry, "baked/town/kit.glb", testing::contents_of(3, {"door", "v5"}));
  testing::load_now(registry, "baked/tree/oak-1.glb", testing::contents_of(2));
  testing::fail_now(registry, "baked/broken.glb");
  const std::vector<std::string> names{"town/kit", "town/kit#v1", "town/kit#door", "town/kit#v5", "town/kit#roof",
                                       "broken", "tree/oak-1#", "missing"};
  // The table points at entries of the registry, which must not lose them while the table is in
  // use.
  const std::vector<TableModel> table = model_table(registry, names);

  // A quarter turn about y, scaled (2, 3, 4), at (10, 5, -20).
  const float s = std::numbers::sqrt2_v<float> / 2.0f;
  Placement turned;
  turned.rotation = {0, s, 0, s};
  turned.position = {10, 5, -20};
  turned.scale = {2, 3, 4};
  turned.variation = 77;
  turned.tint = {0.5f, 0.25f, 1.0f};
  turned.model = 1;
  turned.flags = 9;
  const auto one = placement_instances(std::span(&turned, 1), table, nullptr);
  ASSERT_EQ(one.size(), 1u);
  const auto& t = one[0].transform;
  // Scale applies before rotation: x (2, 0, 0) turns to (0, 0, -2) and z (0, 0, 4) to (4, 0, 0).
  // In the other order the x axis would come out as (0, 0, -4).
  const std::array<float, 4> x_axis{0, 0, -2, 0};
  const std::array<float, 4> y_axis{0, 3, 0, 0};
  const std::array<float, 4> z_axis{4, 0, 0, 0};
  for (std::size_t k = 0; k < 4; ++k) {
    EXPECT_NEAR(t[0][k], x_axis[k], 1e-6f);
    EXPECT_NEAR(t[1][k], y_axis[k], 1e-6f);
    EXPECT_NEAR(t[2][k], z_axis[k], 1e-6f);
  }
  EXPECT_EQ(t[3], (ov_render::Vec4{10, 5, -20, 1}));
  EXPECT_EQ(one[0].outdoor_share, 1.0f);
  EXPECT_EQ(one[0].cave_glow, 0.0f);
  EXPECT_EQ(one[0].model_slot, 0u);
  EXPECT_EQ(one[0].seed, 77u);
  EXPECT_EQ(one[0].tint, (ov_render::Vec3{0.5f, 0.25f, 1.0f}));
  EXPECT_EQ(one[0].part, 1u);
  EXPECT_EQ(one[0].kit_surface, 9u);

  struct Case {
    std::uint16_t model;
    std::optional<std::uint16_t> part;
    std::string why;
  };
  // The first case takes its expected part from `pick_variant` itself, so it checks that count,
  // names and seed are passed on, not the picking rule. The table has eight elements, 0 to 7,
  // which makes 8 the first index past it.
  const Case cases[] = {
      {0, ov_render::models::pick_variant(3, std::vector<std::string>{"door", "v5"}, std::nullopt, 77).index,
       "no #: by the seed"},
      {1, 1, "v1 below the count"},
      {2, 3, "a part name: 3 + its position"},
      {3, 4, "v5 past the count: the part named v5"},
      {4, std::nullopt, "a name no part has"},
      {5, std::nullopt, "a failed model"},
      {6, std::nullopt, "an empty variant text names no part"},
      {7, std::nullopt, "never requested"},
      {8, std::nullopt, "past the table"},
  };
  for (const Case& c : cases) {
    Placement p;
    p.model = c.model;
    p.variation = 77;
    const auto got = placement_instances(std::span(&p, 1), table, nullptr);
    if (c.part) {
      // Stops the test before `got[0]` would read an empty vector.
      ASSERT_EQ(got.size(), 1u) << c.why;
      EXPECT_EQ(got[0].part, *c.part) << c.why;
    } else {
      EXPECT_TRUE(got.empty()) << c.why;
    }
  }
}

}  // namespace
}  // namespace ov_app::models
