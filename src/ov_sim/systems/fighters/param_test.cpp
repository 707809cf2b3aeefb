/*
 * Checks `collect_player_views` in a small town: which players are listed, whose velocity a rider
 * gets, and where the cave flag comes from. Each case builds its own town, changes the components
 * directly and then collects once more through `views_of`.
 */
#include "ov_sim/systems/fighters/param.hpp"

#include "ov_sim/testing/fighters_town.hpp"

#include <gtest/gtest.h>

namespace ov_sim::systems::fighters {
namespace {

using testing::FightersTown;

std::vector<PlayerView> views_of(FightersTown& t) {
  std::vector<PlayerView> views;
  t.with([&](FightersParam& fp, combat::FightParam& f) { collect_player_views(fp, f, views); });
  return views;
}

TEST(CollectPlayerViews, IsEmptyWithoutPlayers) {
  FightersTown t;
  EXPECT_TRUE(views_of(t).empty());
}

// States 10 and 11 stand on either side of the cut, so a change from `>` to `>=` in the filter
// fails here.
TEST(CollectPlayerViews, KeepsPlayersUpToTheKnockedDownState) {
  struct Case {
    std::uint8_t state;
    bool seen;
  };
  for (const Case c : {Case{0, true}, Case{10, true}, Case{11, false}, Case{13, false}}) {
    SCOPED_TRACE(int{c.state});
    FightersTown t;
    const std::uint32_t a = t.add_player(1.0, 2.0, 0.5);
    const std::uint32_t b = t.add_player(3.0, 4.0);
    t.get<fighting::Combat>(a)->state = c.state;
    const std::vector<PlayerView> views = views_of(t);
    ASSERT_EQ(views.size(), c.seen ? 2u : 1u);
    // The second player is last whether or not the first is listed, which also checks the
    // ascending order.
    EXPECT_EQ(views.back().id, b);
    if (c.seen) {
      EXPECT_EQ(views[0].id, a);
      EXPECT_EQ(views[0].combat, c.state);
      EXPECT_DOUBLE_EQ(views[0].x, 1.0);
      EXPECT_DOUBLE_EQ(views[0].z, 2.0);
      EXPECT_DOUBLE_EQ(views[0].heading, 0.5);
      EXPECT_EQ(views[0].entity, t.entity(a));
    }
  }
}

TEST(CollectPlayerViews, TakesTheVelocityOfAKnownHorse) {
  struct Case {
    const char* name;
    bool horse_known;
    bool horse_is_foe;
    double vx;
  };
  // The rider moves at 1 and the horse at 6, so the expected `vx` tells which body was read.
  const Case cases[] = {
      {"a horse the fighters know", true, false, 6.0},
      {"a horse id nobody has", false, false, 1.0},
      {"a mount that is a foe", true, true, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FightersTown t;
    const std::uint32_t knight = t.add_player(0.0, 0.0);
    t.get<components::Body>(knight)->vx = 1.0;
    const std::uint32_t horse_id = ids::next_id(t.world().resource_mut<ids::Ids>());
    const ov_ecs::Entity horse =
        t.world().spawn(components::Id{horse_id}, components::Body{.vx = 6.0, .on_ground = 1},
                        riding::Horse::at(0.0, 0.0), riding::Reins{});
    // `HorsesQuery` has `Without<Foe>`, so this component alone hides the horse from the fighters.
    if (c.horse_is_foe) t.world().insert(horse, fighting::Foe{});
    // Without this entry the horse exists in the world, but its id can't be resolved to an entity.
    if (c.horse_known) t.world().resource_mut<ids::Ids>().map[horse_id] = horse;
    t.world().get_mut<riding::Rider>(t.entity(knight))->horse = horse_id;
    const std::vector<PlayerView> views = views_of(t);
    ASSERT_EQ(views.size(), 1u);
    // Riding is 1 in all three cases, since it depends only on the id in `Rider`.
    EXPECT_EQ(views[0].riding, 1);
    EXPECT_DOUBLE_EQ(views[0].vx, c.vx);
  }
}

TEST(CollectPlayerViews, ReadsTheCaveFlagOfTheFooting) {
  FightersTown t;
  const std::uint32_t knight = t.add_player(0.0, 0.0);
  t.world().get_mut<collision::Footing>(t.entity(knight))->in_cave = 1;
  EXPECT_EQ(views_of(t).at(0).footing, 1);
  EXPECT_EQ(views_of(t).at(0).riding, 0);
}

}  // namespace
}  // namespace ov_sim::systems::fighters
