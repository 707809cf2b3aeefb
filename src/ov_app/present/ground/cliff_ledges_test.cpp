/*
 * Checks the ledge hand-over in two layers. The first tests call the pure helpers directly and
 * compare keys, seeds and transforms with worked values. The later ones run `sync_cliffs` on a
 * small play world, `LedgeWorld`, apply the queued edits at once and look at the groups that
 * result. They follow a chunk through its life: waiting for the model, sent, left alone, sent
 * again, removed.
 */
#include "ov_app/present/ground/cliff_ledges.hpp"

#include "ov_app/present/ground/cliffs_near.hpp"
#include "ov_app/testing/stub_models.hpp"
#include "ov_assets/paths.hpp"
#include "ov_render/passes/models/groups.hpp"
#include "ov_render/testing/model_fixture.hpp"
#include "ov_world/origin.hpp"
#include "ov_world/streaming.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <optional>
#include <vector>

namespace ov_app::cliffs {
namespace {

// For (−1, 2) the key holds 2 + 32768 = 0x8002 above −1 + 32768 = 0x7FFF, so neighbouring chunks
// on both sides of zero get distinct keys.
TEST(LedgeGroups, KeysHoldTheChunkHalvesWithTheirSignBitsFlipped) {
  const struct {
    std::int32_t i, j;
    std::uint64_t key;
  } cases[] = {
      {0, 0, 0xF600000080008000ull},      {-32768, -32768, 0xF600000000000000ull},
      {-1, 2, 0xF600000080027FFFull},     {65536, -65536, 0xF600000080008000ull},  // 65536 apart: the same key
      {32767, -1, 0xF60000007FFFFFFFull},
  };
  for (const auto& c : cases) EXPECT_EQ(ledge_group_key(c.i, c.j), c.key) << c.i << ", " << c.j;
}

// A pick of 0.5 scales to 2147483647.5 and is cut, not rounded, to 2147483647. Infinity takes the
// upper clamp and NaN the lower one, so neither reaches the cast to an integer.
TEST(LedgeGroups, SeedsSpanTheU32RangeAndClampOutside) {
  const struct {
    double pick;
    std::uint32_t seed;
  } cases[] = {
      {1.0, 4294967295u},
      {2.0, 4294967295u},
      {0.5, 2147483647u},
      {0.0, 0u},
      {-0.25, 0u},
      {std::numeric_limits<double>::quiet_NaN(), 0u},
      {std::numeric_limits<double>::infinity(), 4294967295u},
  };
  for (const auto& c : cases) EXPECT_EQ(ledge_seed(c.pick), c.seed) << c.pick;
}

TEST(LedgeGroups, ABushTurnsAboutTheVerticalScaledEvenlyFromItsChunksCorner) {
  // Chunk (−1, 2) has its corner at x = −64, z = 128, so the foot lands at −60 + 64 = 4 and 130.25
  // − 128 = 2.25, while y stays absolute. These values are exact in float, which lets the
  // translation be compared with EXPECT_EQ.
  const LedgeBush bush{.x = -60.0, .y = 812.5, .z = 130.25, .yaw = std::numbers::pi / 2, .scale = 1.26, .pick = 0.3};
  const auto inst = ledge_instance(bush, -1, 2, {.slot = 7, .part = 2}, 99);
  const float k = 1.26f;
  // At a quarter turn the half angle is π/4, so 2s² and 2sc are both 1: the cosine entries vanish
  // and the sine entries are ±k, within rounding.
  EXPECT_NEAR(inst.transform[0][0], 0.0f, 1e-6f);
  EXPECT_NEAR(inst.transform[0][2], -k, 1e-6f) << "x turns to -z";
  EXPECT_EQ(inst.transform[1], (ov_render::Vec4{0.0f, k, 0.0f, 0.0f}));
  EXPECT_NEAR(inst.transform[2][0], k, 1e-6f);
  EXPECT_NEAR(inst.transform[2][2], 0.0f, 1e-6f);
  EXPECT_EQ(inst.transform[3], (ov_render::Vec4{4.0f, 812.5f, 2.25f, 1.0f}));
  EXPECT_EQ(inst.model_slot, 7u);
  EXPECT_EQ(inst.part, 2);
  EXPECT_EQ(inst.seed, 99u);
  EXPECT_EQ(inst.outdoor_share, 1.0f);
  EXPECT_EQ(inst.cave_glow, 0.0f);
  EXPECT_EQ(inst.kit_surface, 0);

  // A whole turn and more keeps the columns' length and the up axis.
  const LedgeBush wound{.yaw = -9.5, .scale = 0.7};
  // −9.5 radians is about one and a half turns backwards; the yaw goes into the half-angle formula
  // without being reduced first.
  const auto turned = ledge_instance(wound, 0, 0, {}, 0);
  EXPECT_NEAR(std::hypot(turned.transform[0][0], turned.transform[0][2]), 0.7f, 1e-6f);
  EXPECT_NEAR(turned.transform[0][0], 0.7f * static_cast<float>(std::cos(-9.5)), 1e-5f);
  EXPECT_NEAR(turned.transform[2][0], 0.7f * static_cast<float>(std::sin(-9.5)), 1e-5f);
}

// The frame sync's ledge step over a play world without a renderer.
struct LedgeWorld {
  ov_ecs::World world;
  ov_render::testing::HandedGroups handed;
  // A reference into `handed`, which must stay declared above it because members are initialised
  // in declaration order.
  ov_render::models::ModelState& models = handed.state;
  // Inserts the three resources `sync_cliffs` reads. The registry starts without the bush model,
  // so a test that wants groups calls `load_bush` first.
  LedgeWorld() {
    world.insert_resource(models::new_registry(std::nullopt));
    world.insert_resource(ov_world::origin::RenderOrigin{});
    world.insert_resource(LedgeGroups{});
  }
  const ov_render::models::InstanceGroup* group(std::int32_t i, std::int32_t j) const {
    const auto found = models.groups.map.find(ledge_group_key(i, j));
    return found == models.groups.map.end() ? nullptr : &found->second;
  }
  // The cliff mesh itself has no vertices, since the ledge step reads only the ledge list and the
  // version.
  ov_ecs::Entity chunk(std::int32_t i, std::int32_t j, std::vector<LedgeBush> ledges, std::uint32_t version = 1) {
    return world.spawn(
        ov_world::streaming::Chunk{.file = {}, .coord = {i, j}},
        CliffMeshes{std::make_shared<const CliffMesh>(),
                    std::make_shared<const std::vector<LedgeBush>>(std::move(ledges)), version, kNearLevel});
  }
  void load_bush() {
    ov_app::testing::load_now(world.resource_mut<models::ModelRegistry>(), ov_assets::baked_model_path(kBushModel).path,
                              ov_app::testing::contents_of(3));
  }
  // Queues the edits and applies them straight away, so a test can look at the groups right after
  // the call.
  void sync() {
    sync_cliffs(world, handed.handed());
    handed.apply();
  }
};

TEST(SyncLedges, NothingIsPlacedOrRemovedWhileTheBushLoads) {
  LedgeWorld w;
  w.chunk(0, 0, {LedgeBush{.x = 3, .y = 40, .z = 5, .scale = 1}});
  // A group the renderer holds from before, for a chunk no longer there.
  w.world.resource_mut<LedgeGroups>().sent[{4, 4}] = {1, 0};
  ov_render::models::set_instance_group(w.models.groups, w.models.table, ledge_group_key(4, 4), {}, {}, 0);
  const std::uint64_t changes = w.models.groups.changes;
  w.sync();
  EXPECT_EQ(w.models.groups.changes, changes);
  EXPECT_EQ(w.group(0, 0), nullptr);
  EXPECT_NE(w.group(4, 4), nullptr);
  // Still just the planted entry: the run ended before it could add chunk (0, 0) or sweep (4, 4).
  EXPECT_EQ(w.world.resource<LedgeGroups>().sent.size(), 1u);
  EXPECT_TRUE(w.world.resource<LedgeGroups>().seen.empty());

  w.load_bush();
  w.sync();
  EXPECT_NE(w.group(0, 0), nullptr);
  EXPECT_EQ(w.group(4, 4), nullptr) << "removed once the model is there";
}

// One world carried through successive runs; each step relies on the stamps and groups the step
// before it left behind.
TEST(SyncLedges, SendsAChunkOnceAgainOnANewVersionOrAnOriginMoveAndRemovesItWithItsLedges) {
  LedgeWorld w;
  w.load_bush();
  const ov_ecs::Entity a = w.chunk(-1, 2,
                                   {LedgeBush{.x = -60, .y = 812, .z = 130, .scale = 1.26, .pick = 0.2},
                                    LedgeBush{.x = -50, .y = 800, .z = 140, .scale = 0.6, .pick = 1.0}});
  w.chunk(3, 3, {});  // no ledges: never seen, never sent
  w.sync();
  ASSERT_NE(w.group(-1, 2), nullptr);
  EXPECT_EQ(w.group(3, 3), nullptr);
  const auto& sent = w.world.resource<LedgeGroups>().sent;
  EXPECT_EQ(sent.size(), 1u);
  // The stamp is mesh version 1 with an origin that has moved 0 times.
  EXPECT_EQ(sent.at({-1, 2}), (std::pair<std::uint32_t, std::uint32_t>{1, 0}));
  EXPECT_EQ(w.group(-1, 2)->offset, (ov_render::Vec3{-64.0f, 0.0f, 128.0f}));
  ASSERT_EQ(w.group(-1, 2)->instances.size(), 2u);
  EXPECT_EQ(w.group(-1, 2)->instances[0].transform[3], (ov_render::Vec4{4.0f, 812.0f, 2.0f, 1.0f}));
  const auto& registry = w.world.resource<models::ModelRegistry>();
  const std::string path = ov_assets::baked_model_path(kBushModel).path;
  // The second bush's pick of 1.0 clamps to the highest seed, so its slot must be the one the
  // registry gives for 4294967295.
  EXPECT_EQ(w.group(-1, 2)->instances[1].model_slot, models::model_part(registry.entries, path, "", 4294967295u)->slot);

  // Unchanged: nothing sent.
  std::uint64_t changes = w.models.groups.changes;
  w.sync();
  EXPECT_EQ(w.models.groups.changes, changes);

  // The origin moves: sent again with the new offset, the translations as they were.
  w.world.resource_mut<ov_world::origin::RenderOrigin>() = ov_world::origin::RenderOrigin{{-64.0, 10.0, 64.0}, 1};
  w.sync();
  EXPECT_GT(w.models.groups.changes, changes);
  // −64 + 64 = 0, −10 and 128 − 64 = 64. Only the offset depends on the origin, as the instances
  // are stored from the chunk's corner.
  EXPECT_EQ(w.group(-1, 2)->offset, (ov_render::Vec3{0.0f, -10.0f, 64.0f}));
  EXPECT_EQ(w.group(-1, 2)->instances[0].transform[3], (ov_render::Vec4{4.0f, 812.0f, 2.0f, 1.0f}));
  EXPECT_EQ(w.world.resource<LedgeGroups>().sent.at({-1, 2}).second, 1u);

  // A new mesh version with one bush: sent again.
  w.world.insert(
      a, CliffMeshes{std::make_shared<const CliffMesh>(),
                     std::make_shared<const std::vector<LedgeBush>>(std::vector{LedgeBush{.x = -62, .scale = 1}}), 2,
                     kNearLevel});
  w.sync();
  EXPECT_EQ(w.group(-1, 2)->instances.size(), 1u);
  EXPECT_EQ(w.world.resource<LedgeGroups>().sent.at({-1, 2}).first, 2u);

  // Its ledges gone (a rebuild without any): the group is removed in the same run.
  w.world.insert(a, CliffMeshes{std::make_shared<const CliffMesh>(), std::make_shared<const std::vector<LedgeBush>>(),
                                3, kNearLevel});
  // The list is present but empty, which counts as no ledges: the chunk is not marked as seen and
  // the sweep removes its group.
  w.sync();
  EXPECT_EQ(w.group(-1, 2), nullptr);
  EXPECT_TRUE(w.world.resource<LedgeGroups>().sent.empty());

  // A despawned chunk's group goes too.
  const ov_ecs::Entity b = w.chunk(5, -5, {LedgeBush{.x = 321, .z = -300, .scale = 1}});
  w.sync();
  ASSERT_NE(w.group(5, -5), nullptr);
  // The entity no longer turns up in the walk, so the removal rests on the entry kept in `sent`.
  w.world.despawn(b);
  w.sync();
  EXPECT_EQ(w.group(5, -5), nullptr);
}

TEST(SyncLedges, WithoutTheRenderersModelStateNothingHappens) {
  LedgeWorld w;
  w.load_bush();
  w.chunk(0, 0, {LedgeBush{.scale = 1}});
  // The bush is loaded and the chunk has a ledge, so the null edits alone stop the run; no stamp
  // may be recorded for a group that was never queued.
  sync_cliffs(w.world, nullptr);
  EXPECT_TRUE(w.world.resource<LedgeGroups>().sent.empty());
}

}  // namespace
}  // namespace ov_app::cliffs
