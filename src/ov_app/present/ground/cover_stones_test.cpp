/*
 * Checks the stone maths on hand-worked numbers, then the frame step over a small play world. The
 * maths tests build a variant from a box and read the scale, lean and position back from the
 * instance's matrix. The frame step test is one long sequence in which each stage starts from the
 * world the last one left: models missing, models loaded, nothing changed, origin moved, a chunk
 * added, a chunk gone, menus shown. Its stages cannot be reordered on their own.
 */
#include "ov_app/present/ground/cover_stones.hpp"

#include "ov_app/present/ground/cover_grow.hpp"
#include "ov_app/present/ground/cover_pack.hpp"
#include "ov_app/testing/stub_models.hpp"
#include "ov_assets/paths.hpp"
#include "ov_render/passes/models/groups.hpp"
#include "ov_render/testing/model_fixture.hpp"
#include "ov_world/cover/weights.hpp"
#include "ov_world/origin.hpp"
#include "ov_world/play_state.hpp"
#include "ov_world/streaming.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace ov_app::cover_stones {
namespace {

TEST(CoverStones, AStoneSpansThePlantsWidthAndSinksBy03HeightAnd12Millimetres) {
  const models::PartBounds box{.min_x = -0.5f, .min_y = 0.2f, .min_z = -0.25f, .max_x = 0.5f, .max_y = 0.7f,
                               .max_z = 0.25f};
  const StoneVariant v = stone_variant(box, 7, 3);
  // The box is 1 wide in x and 0.5 in z, so the wider 1 gives both horizontal inverses; its height
  // of 0.5 gives 2.
  EXPECT_EQ(v, (StoneVariant{7, {1.0f, 2.0f, 1.0f}, 3, 0.2f}));
  ov_world::cover::CoverPlant plant;
  plant.x = 10.0f;
  plant.y = 5.0f;
  plant.z = 20.0f;
  plant.width = 3.0f;
  plant.height = 0.5f;  // a third of the width, 1, is taller
  plant.variant = 200;
  EXPECT_FLOAT_EQ(stone_sink(1.0f), 0.312f);
  const auto inst = stone_instance(plant, v);
  // Width 3 over the box's 1 gives 3 along x, and 0.85 of that, 2.55, along z.
  EXPECT_NEAR(inst.transform[0][0], 3.0f, 1e-6f);
  EXPECT_NEAR(inst.transform[1][1], 2.0f, 1e-6f) << "height 1 over the box's 0.5";
  EXPECT_NEAR(inst.transform[2][2], 2.55f, 1e-6f);
  // The box's bottom (y 0.2) sits 0.312 below the plant.
  EXPECT_NEAR(inst.transform[3][1] + 0.2f * inst.transform[1][1], 5.0f - 0.312f, 1e-5f);
  EXPECT_NEAR(inst.transform[3][0], 10.0f, 1e-6f);
  EXPECT_EQ(inst.seed, 200u);
  EXPECT_EQ(inst.model_slot, 7u);
  EXPECT_EQ(inst.part, 3);

  // Yawed a quarter turn: the stone's x axis turns to -z; tilted, its bottom follows the tilted up axis.
  plant.yaw = std::numbers::pi_v<float> * 0.5f;
  // The lean is still zero here, so the yaw alone moves the x column, which keeps its length of 3.
  const auto turned = stone_instance(plant, v);
  EXPECT_NEAR(turned.transform[0][2], -3.0f, 1e-5f);
  plant.yaw = 0.0f;
  plant.lean = {0.0f, 0.3f};
  const auto leaning = stone_instance(plant, v);
  // The up column has length 2 and leans 0.3 radians towards +z. The model origin moves back along
  // it by the scaled base, 0.2 * 2 = 0.4, so z drops by 0.4 * sin(0.3).
  EXPECT_NEAR(leaning.transform[1][2], 2.0f * std::sin(0.3f), 1e-5f);
  EXPECT_NEAR(leaning.transform[3][2], 20.0f - 0.2f * 2.0f * std::sin(0.3f), 1e-5f);
}

TEST(CoverStones, AFlatBoxStillScalesFinitely) {
  const StoneVariant v = stone_variant({.min_x = 0, .min_y = 0, .min_z = NAN, .max_x = 2, .max_y = 0, .max_z = NAN}, 0, 0);
  EXPECT_EQ(v.inv_size[0], 0.5f) << "a NaN depth leaves the width to x";
  // The height of 0 is raised to 0.001 before it is inverted.
  EXPECT_NEAR(v.inv_size[1], 1000.0f, 1e-2f);
  EXPECT_EQ(v.inv_size[2], 0.5f);
}

TEST(CoverStones, GroupKeys) {
  // -1 + 32768 is 0x7FFF in the low 16 bits, and 2 + 32768 is 0x8002 above them.
  EXPECT_EQ(stone_group_key(-1, 2), 0xF500000080027FFFull);
  EXPECT_EQ(stone_group_key(0, 0), 0xF500000080008000ull);
  // 32768 + 32768 is 65536, which wraps to 0; -32769 + 32768 is -1, which wraps to 0xFFFF.
  EXPECT_EQ(stone_group_key(32768, -32769), 0xF5000000FFFF0000ull) << "both wrap";
}

TEST(CoverStones, StoneKindsAreTheCoverTablesStones) {
  const auto& ids = cover::stone_kind_ids();
  // The order matters as well as the names: the frame step finds a plant's kind in the id list and
  // uses that index for the variant rows, which follow `kStoneKinds`.
  for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(ids[k], ov_world::cover::weights::kind_index(kStoneKinds[k].kind));
}

// The frame sync's step over a play world without a renderer: the rock models asked for once, one group a
// chunk with grown cover holding its stones only, left alone while nothing changes, re-placed when the origin
// moves and removed with the chunk.
struct StoneWorld {
  ov_ecs::World world;
  ov_render::testing::HandedGroups handed;
  // Bound to the state inside `handed`, which therefore has to be declared, and so constructed,
  // first.
  ov_render::models::ModelState& models = handed.state;
  StoneWorld() {
    world.insert_resource(models::new_registry(std::nullopt));
    world.insert_resource(ov_world::MenusOnly{false});
    world.insert_resource(ov_world::origin::RenderOrigin{});
    world.insert_resource(CoverStones{});
  }
  // Null when the chunk has no group, which lets the tests tell a missing group from an empty one.
  const ov_render::models::InstanceGroup* group(std::int32_t i, std::int32_t j) const {
    const auto found = models.groups.map.find(stone_group_key(i, j));
    return found == models.groups.map.end() ? nullptr : &found->second;
  }
  // The step merely queues its edits; `apply` has to follow before `group` can show them.
  void sync() {
    sync_cover_stones(world, handed.handed());
    handed.apply();
  }
};

ov_world::cover::CoverPlant plant(std::uint16_t kind, std::uint8_t variant, float x) {
  ov_world::cover::CoverPlant p;
  p.draw_kind = kind;
  p.variant = variant;
  p.x = x;
  p.z = 10;
  p.y = 5;
  p.width = 1;
  p.height = 0.5f;
  return p;
}

TEST(SyncCoverStones, GroupsEachChunksStonesOnceTheRockModelsLoadAndFollowsTheOriginAndTheChunk) {
  StoneWorld w;
  w.sync();
  EXPECT_TRUE(w.world.resource<CoverStones>().requested);
  EXPECT_TRUE(w.world.resource<CoverStones>().variants.empty()) << "the rock models are loading";
  const std::array<std::uint16_t, 3>& kinds = cover::stone_kind_ids();
  // One plant of each stone kind among two of other kinds. Variant 5 is past the two variants of
  // its row and picks the second, 5 % 2 = 1.
  const auto plants = std::make_shared<const std::vector<ov_world::cover::CoverPlant>>(std::vector{
      plant(kinds[0], 0, 1), plant(3, 0, 2), plant(kinds[1], 5, 3), plant(kinds[2], 1, 4), plant(120, 0, 5)});
  const ov_ecs::Entity chunk = w.world.spawn(ov_world::streaming::Chunk{.file = {}, .coord = {-1, 2}},
                                             cover::CoverChunk{plants, nullptr, 7, 1});
  w.sync();
  EXPECT_EQ(w.group(-1, 2), nullptr) << "no variants yet";

  auto& registry = w.world.resource_mut<models::ModelRegistry>();
  // The pebble model gets four variants because two rows share it, using 0 and 1, and 2 and 3; the
  // slab's single row needs two.
  const models::PartBounds box{-0.5f, -0.2f, -0.5f, 0.5f, 0.3f, 0.5f};
  ov_app::testing::load_now(registry, ov_assets::baked_model_path("rock/pebble").path,
                            ov_app::testing::contents_of(4, {}, std::vector(4, box)));
  ov_app::testing::load_now(registry, ov_assets::baked_model_path("rock/slab").path,
                            ov_app::testing::contents_of(2, {}, std::vector(2, box)));
  w.sync();
  ASSERT_EQ(w.world.resource<CoverStones>().variants.size(), 3u);
  ASSERT_NE(w.group(-1, 2), nullptr);
  EXPECT_EQ(w.group(-1, 2)->instances.size(), 3u) << "the three stones, not the plant or the blade";
  // Chunk (-1, 2) starts at -1 * 64 and 2 * 64, with the origin still at zero.
  EXPECT_EQ(w.group(-1, 2)->offset, (ov_render::Vec3{-64.0f, 0.0f, 128.0f}));
  EXPECT_EQ(w.world.resource<CoverStones>().placed.at({-1, 2}), (std::pair<std::uint32_t, std::uint32_t>{7, 0}));

  // Nothing changed: the group stays as it was; an origin move places it again.
  w.models.groups.map.at(stone_group_key(-1, 2)).offset = {1, 2, 3};
  // A rebuild would overwrite the offset written by hand above, so finding it intact shows that
  // the chunk was skipped.
  w.sync();
  EXPECT_EQ(w.group(-1, 2)->offset, (ov_render::Vec3{1.0f, 2.0f, 3.0f}));
  // The move count of 1 differs from the remembered 0 and forces the rebuild; the new offset is
  // -64 + 64 = 0, 0 - 10 = -10 and 128 - 64 = 64.
  w.world.resource_mut<ov_world::origin::RenderOrigin>() = ov_world::origin::RenderOrigin{{-64.0, 10.0, 64.0}, 1};
  w.sync();
  EXPECT_EQ(w.group(-1, 2)->offset, (ov_render::Vec3{0.0f, -10.0f, 64.0f}));

  // A chunk without stones still gets its (empty) group; a gone chunk loses its group.
  w.world.spawn(ov_world::streaming::Chunk{.file = {}, .coord = {0, 0}},
                cover::CoverChunk{std::make_shared<const std::vector<ov_world::cover::CoverPlant>>(), nullptr, 8, 1});
  w.sync();
  ASSERT_NE(w.group(0, 0), nullptr);
  EXPECT_TRUE(w.group(0, 0)->instances.empty());
  w.world.despawn(chunk);
  w.sync();
  EXPECT_EQ(w.group(-1, 2), nullptr);
  EXPECT_FALSE(w.world.resource<CoverStones>().placed.contains({-1, 2}));

  // Behind the menus nothing is touched.
  w.world.resource_mut<ov_world::MenusOnly>().value = true;
  w.world.despawn(w.world.spawn(ov_world::streaming::Chunk{.file = {}, .coord = {5, 5}}));
  w.sync();
  EXPECT_NE(w.group(0, 0), nullptr);
}

}  // namespace
}  // namespace ov_app::cover_stones
