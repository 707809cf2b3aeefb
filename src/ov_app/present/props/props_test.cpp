/*
 * Drives `build_props` with hand-made view lists, events and projectiles against a registry of
 * stub models, then reads the resulting prop list and the state kept between frames. Time enters
 * only through `dt`, so a test reaches a given fade, blink or arrow age by choosing its steps.
 * Props are checked by index, which relies on their following the order of the input lists.
 */
#include "ov_app/present/props/props.hpp"

#include "ov_app/testing/stub_models.hpp"
#include "ov_base/math.hpp"
#include "ov_rules/items.hpp"
#include "ov_sim/records/fight_events.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace ov_app::presenters {
namespace {

namespace items = ov_rules::items;

// Length over the first three lanes, which is the scale along that axis whatever the rotation, so
// tests can check size without knowing how far a thing has turned.
float column_length(const std::array<float, 4>& c) { return std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]); }

// A registry with the four gear models loaded: the loot model's 13 parts, the arrow with `arrow_bounds`, the
// seed, and the kit's two chest variants.
models::ModelRegistry gear_registry(bool arrow_bounds = true) {
  models::ModelRegistry registry = models::new_registry(std::nullopt);
  testing::load_now(registry, kLootModel, testing::contents_of(13));
  models::ModelContents arrow = testing::contents_of(1);
  // The third number is the lowest z, the arrow's tip. At −0.7 it differs from `kDefaultArrowTip`,
  // so a test can tell which of the two was used.
  if (arrow_bounds) arrow.part_bounds = {{-0.05f, -0.05f, -0.7f, 0.05f, 0.05f, 0.0f}};
  testing::load_now(registry, kArrowModel, arrow);
  testing::load_now(registry, kSeedModel);
  testing::load_now(registry, kKitModel, testing::contents_of(0, {"v9", "v10"}));
  return registry;
}

ov_sim::view::LootView loot(std::uint32_t id, items::ItemKind kind, std::uint32_t count = 1, std::uint8_t old = 0) {
  ov_sim::view::LootView l;
  l.id = id;
  l.kind = kind;
  l.count = count;
  l.old = old;
  return l;
}

TEST(LootPart, FollowsTheKindListThenTheItemDefinition) {
  struct Case {
    items::ItemKind kind;
    std::optional<std::uint64_t> part;
  };
  // Several kinds share a part: salt, a page, the lantern and a book all give 11. A part number
  // therefore doesn't identify the kind.
  const Case cases[] = {
      {items::kGold, 0},        {items::kStew, 1},          {items::kHealthPotion, 2}, {items::kManaPotion, 3},
      {items::kAle, 4},         {items::kSack, 12},         {items::kOldSword, 5},     {items::kShield2, 6},
      {items::kBow3, 7},        {items::kFocus1, 8},        {items::kArmor2, 9},       {items::kEmberCharm, 10},
      {items::kSalt, 11},       {items::kPageFire, 11},     {items::kLantern, 11},     {items::kBook5, 11},
      {items::kBrownCap, std::nullopt}, {items::kGlowCap, std::nullopt}, {items::kNoItem, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(loot_part(c.kind), c.part) << items::item_key(c.kind == items::kNoItem ? 0 : c.kind);
}

TEST(Props, LootFadesInGrowsWithGoldAndSkipsTheCaps) {
  const models::ModelRegistry registry = gear_registry();
  Presenters state;
  // The cap stands between drawn kinds, so the bread, fourth in the list, becomes the third prop.
  const std::vector<ov_sim::view::LootView> list{loot(1, items::kGold, 5), loot(2, items::kGold, 15),
                                                 loot(3, items::kBrownCap), loot(4, items::kBread)};
  build_props(state, registry, {.loot = list}, 0.1);
  ASSERT_EQ(state.props.size(), 3u);
  // Progress is 0.1 / 0.4 = 0.25, and the smooth step gives 0.0625 × 2.5 = 0.15625. Gold ×5 has a
  // full size of 1.2, so its first length is 0.1875.
  const double s = 0.25 * 0.25 * (3.0 - 2.0 * 0.25);  // progress dt / 0.4
  EXPECT_NEAR(column_length(state.props[0].columns[0]), 1.2 * s, 1e-5);
  EXPECT_EQ(state.loot_fades.at(1).progress, 0.25);
  EXPECT_FALSE(state.loot_fades.contains(3)) << "a cap leaves no fade entry";
  // The added progress is 0.4 / 0.4 = 1 on top of 0.25. It has to stop at 1, because the smooth
  // step at 1.25 would fall back to about 0.78 and shrink the loot.
  build_props(state, registry, {.loot = list}, 0.4);
  EXPECT_NEAR(column_length(state.props[0].columns[0]), 1.2, 1e-5) << "gold ×5";
  EXPECT_NEAR(column_length(state.props[1].columns[0]), 1.6, 1e-5) << "gold ×15: the cap";
  EXPECT_NEAR(column_length(state.props[2].columns[0]), 1.15, 1e-5);
  EXPECT_EQ(state.props[2].id, 4u);
  EXPECT_EQ(state.props[2].part, 1u);
  build_props(state, registry, {.loot = std::span(list).first(1)}, 0.1);
  EXPECT_EQ(state.loot_fades.size(), 1u) << "loot gone from the view loses its fade";
}

TEST(Props, BlinkingLootHidesWhileTheSineIsLowAndTheSackNeverBlinks) {
  const models::ModelRegistry registry = gear_registry();
  const std::vector<ov_sim::view::LootView> list{loot(1, items::kBread, 1, 1), loot(2, items::kSack, 1, 1)};
  // Only the first time shows the bread: sin(0.7) is about 0.64, while 3.5, 4.2 and 5.6 give about
  // −0.35, −0.87 and −0.63, all below −0.2.
  for (const double t : {0.05, 0.25, 0.3, 0.4}) {
    Presenters state;
    // Finished fades keep the scale from hiding anything, and a new state for each time starts the
    // clock at zero, so that one step of `t` sets it to `t`.
    state.loot_fades[1] = {1.0, 0};
    state.loot_fades[2] = {1.0, 0};
    build_props(state, registry, {.loot = list}, t);
    const bool hidden = ov_base::sin(14.0 * t) < -0.2;
    ASSERT_EQ(state.props.size(), hidden ? 1u : 2u) << t;
    // The sack is second in the list, so it is the last prop whether or not the bread is drawn.
    EXPECT_EQ(state.props.back().id, 2u) << t;
    EXPECT_NEAR(state.props.back().offset[1], -0.02f, 1e-7) << "the sack does not bob";
  }
}

TEST(Props, AChestFirstSeenOpenShowsItsLidOpenAndClosingSnapsItShut) {
  const models::ModelRegistry registry = gear_registry();
  Presenters state;
  ov_sim::view::ChestView chest;
  chest.id = 9;
  chest.tier = 1;
  chest.taken = true;
  std::vector<ov_sim::view::ChestView> list{chest};
  // One step of 0.016 s is far too short for a swing, so a lid found fully open afterwards must
  // have started that way.
  build_props(state, registry, {.chests = list}, 0.016);
  ASSERT_EQ(state.props.size(), 2u);
  const PropInstance& lid = state.props[1];
  // Heading 0, scale 1: Ya = cos a · Y + sin a · Z with a = 1.95.
  EXPECT_NEAR(lid.columns[1][1], std::cos(1.95f), 1e-6);
  EXPECT_NEAR(lid.columns[1][2], std::sin(1.95f), 1e-6);
  EXPECT_EQ(lid.flags, kChestFlags);
  EXPECT_EQ(state.props[0].columns[0][0], -1.0f) << "the body turned half a turn";
  // The half turn makes this lane negative like the x one, but its size is below 1: the body is
  // scaled in depth and not in width.
  EXPECT_NEAR(state.props[0].columns[2][2], -0.9615385f, 1e-7);
  list[0].taken = false;
  build_props(state, registry, {.chests = list}, 0.016);
  EXPECT_EQ(state.chest_lids.at(9).progress, 0.0);
  EXPECT_NEAR(state.props[1].columns[1][1], 1.0f, 1e-6) << "shut at once";
  // A frame without the chest drops its entry, so the chest would count as first seen if it came
  // back.
  build_props(state, registry, {}, 0.016);
  EXPECT_TRUE(state.chest_lids.empty());
}

std::vector<ov_sim::events::Event> arrow_hits(std::size_t n, std::uint8_t code = 1) {
  std::vector<ov_sim::events::Event> events;
  for (std::size_t i = 0; i < n; ++i) {
    ov_sim::systems::combat::ProjectileHit hit;
    // The hit's index serves as its x, which lets a test recognise which arrow was dropped. The
    // direction has length 2, so a missing normalisation would double the 0.12 m shift.
    hit.x = static_cast<double>(i);
    hit.dir_z = -2.0;
    hit.code = code;
    events.emplace_back(hit);
  }
  return events;
}

TEST(Props, StuckArrowsKeepTheNewestEightyForTenSeconds) {
  const models::ModelRegistry registry = gear_registry();
  Presenters state;
  const auto eighty = arrow_hits(80);
  build_props(state, registry, {.events = eighty}, 0.0);
  ASSERT_EQ(state.stuck_arrows.size(), 80u);
  EXPECT_NEAR(state.stuck_arrows[0].pos[2], -0.12, 1e-12) << "0.12 m along the unit direction";
  const auto one = arrow_hits(1);
  build_props(state, registry, {.events = one}, 0.0);
  ASSERT_EQ(state.stuck_arrows.size(), 80u);
  // The arrow with x 0 was the first in and has gone, leaving x 1 in front. The new arrow, also at
  // x 0, is at the back.
  EXPECT_EQ(state.stuck_arrows[0].pos[0], 1.0) << "the oldest pushed out";
  EXPECT_EQ(state.props.size(), 80u);
  const auto bodies = arrow_hits(3, 5);
  build_props(state, registry, {.events = bodies}, 9.9);
  EXPECT_EQ(state.stuck_arrows.size(), 80u) << "a body hit leaves no arrow";
  // The ages reach 9.9 + 0.1 = 10 s, and an arrow of exactly that age is already removed.
  build_props(state, registry, {}, 0.1);
  EXPECT_TRUE(state.stuck_arrows.empty()) << "gone 10 s after striking";
}

TEST(Props, ProjectilesNearTheViewerAreNotDrawnAndArrowsPointTheirTipAtThePosition) {
  struct Case {
    const char* name;
    double distance;
    bool bounds;
    std::size_t drawn;
    float tip;
  };
  const Case cases[] = {
      {"1.19 m from the focus", 1.19, true, 0, 0.0f},
      {"1.2 m from the focus", 1.2, true, 1, -0.7f},
      {"no bounds for part 0", 5.0, false, 1, -0.8f},
  };
  for (const Case& c : cases) {
    const models::ModelRegistry registry = gear_registry(c.bounds);
    Presenters state;
    ov_sim::fighting::Projectile p;
    // The focus is left at zero, so x alone is the distance. The near limit itself is drawn: 1.2 m
    // passes and 1.19 m doesn't.
    p.x = c.distance;
    p.vz = -30.0;  // straight along the model's −z: no rotation
    p.id = 5;
    std::vector<ov_sim::fighting::Projectile> list{p};
    // A fraction of 1 means the whole tick is shown, so the projectile isn't stepped back and its
    // distance stays exact.
    build_props(state, registry, {.projectiles = list, .fraction = 1.0}, 0.0);
    ASSERT_EQ(state.props.size(), c.drawn) << c.name;
    if (c.drawn == 0) continue;
    const PropInstance& arrow = state.props[0];
    // Shifting the model by minus its tip puts the tip on the projectile's position: a tip at −0.7
    // needs an offset of +0.7.
    EXPECT_NEAR(arrow.offset[2], -c.tip, 1e-6) << c.name;
    EXPECT_NEAR(arrow.columns[0][0], 1.6f, 1e-6) << c.name << ": thicker";
    EXPECT_NEAR(arrow.columns[2][2], 1.0f, 1e-6) << c.name << ": not longer";
    EXPECT_EQ(arrow.id, 5u);
  }
}

TEST(Props, AProjectileStepsBackByTheTickNotYetShownAndSeedsSpin) {
  const models::ModelRegistry registry = gear_registry();
  Presenters state;
  ov_sim::fighting::Projectile seed;
  seed.x = 10.0;
  seed.vx = 30.0;
  seed.kind = ov_sim::fighting::ProjectileKind::Brambles;
  seed.age = 0.1;
  // Copied after the seed's fields are set, so the two differ in kind alone and the single prop
  // can only be due to that.
  ov_sim::fighting::Projectile bolt = seed;
  bolt.kind = ov_sim::fighting::ProjectileKind::FireBolt;
  std::vector<ov_sim::fighting::Projectile> list{seed, bolt};
  build_props(state, registry, {.projectiles = list, .fraction = 0.5}, 0.0);
  ASSERT_EQ(state.props.size(), 1u) << "a bolt has no prop";
  // Half the tick is still to be shown. At 30 m/s the step back is 0.5 m, from 10 to 9.5, which
  // corresponds to a tick of 1/30 s.
  EXPECT_NEAR(state.props[0].pos[0], 9.5, 1e-12);
  // Spin turns the axes but must leave their length at 1.
  EXPECT_NEAR(column_length(state.props[0].columns[0]), 1.0f, 1e-6);
}

TEST(Props, WithoutModelsNothingIsDrawn) {
  const models::ModelRegistry registry = models::new_registry(std::nullopt);
  Presenters state;
  const std::vector<ov_sim::view::LootView> list{loot(1, items::kGold)};
  const auto hits = arrow_hits(1);
  // The hit is recorded although no arrow model is loaded, because keeping stuck arrows doesn't
  // depend on being able to draw them.
  build_props(state, registry, {.loot = list, .events = hits}, 0.1);
  EXPECT_TRUE(state.props.empty());
  EXPECT_EQ(state.stuck_arrows.size(), 1u) << "kept for when the arrow model arrives";
}

}  // namespace
}  // namespace ov_app::presenters
