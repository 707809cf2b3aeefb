#include "ov_sim/systems/fighters/commands.hpp"

#include "ov_sim/systems/fighters/enlist.hpp"
#include "ov_sim/testing/fighters_town.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ov_sim::systems::fighters {
namespace {

using testing::FightersTown;

std::vector<std::string>& warnings() {
  static std::vector<std::string> list;
  return list;
}
void keep_warning(std::string_view message) { warnings().emplace_back(message); }

TEST(FighterCommands, MarkersFollowTheirCommandsAfterTheRun) {
  FightersTown t;
  t.enlist(0, kModeFight, 0);
  const ov_ecs::Entity e = t.entity(t.fighter_of(0));
  t.with([&](FightersParam& fp, combat::FightParam&) {
    queue_insert_stationary(fp.commands, e);
    queue_insert_own_motion(fp.commands, e);
    queue_insert_own_motion(fp.commands, e);
    EXPECT_EQ(fp.commands.world().get<components::Stationary>(e), nullptr);  // not before the commands apply
  });
  EXPECT_NE(t.world().get<components::Stationary>(e), nullptr);
  EXPECT_NE(t.world().get<OwnMotion>(e), nullptr);
  t.with([&](FightersParam& fp, combat::FightParam&) {
    queue_remove_stationary(fp.commands, e);
    queue_remove_own_motion(fp.commands, e);
  });
  EXPECT_EQ(t.world().get<components::Stationary>(e), nullptr);
  EXPECT_EQ(t.world().get<OwnMotion>(e), nullptr);
}

TEST(FighterCommands, RemovingFromAFighterGoneTheSameTickOnlyWarns) {
  FightersTown t;
  t.enlist(0, kModeFight, 0);
  const ov_ecs::Entity e = t.entity(t.fighter_of(0));
  warnings().clear();
  const ov_ecs::WarningHandler previous = ov_ecs::set_warning_handler(&keep_warning);
  t.with([&](FightersParam& fp, combat::FightParam& f) {
    dismiss_fighter(fp, f, e, 0);
    queue_remove_stationary(fp.commands, e);
  });
  ov_ecs::set_warning_handler(previous);
  EXPECT_FALSE(t.world().contains(e));
  EXPECT_EQ(warnings().size(), 1u);
}

TEST(FighterCommands, RiderAndReinsAreWritten) {
  FightersTown t;
  t.enlist(5, kModeFight, 0);
  const ov_ecs::Entity e = t.entity(t.fighter_of(5));
  const ov_ecs::Entity horse = t.world().spawn(components::Id{900}, components::Body{}, riding::Horse::at(0.0, 0.0),
                                               riding::Reins{});
  const riding::Reins asked{.mode = riding::kReinsHeading, .x = 1.5, .y = 1.0, .canter = true};
  t.with([&](FightersParam& fp, combat::FightParam&) {
    queue_insert_rider(fp.commands, e, 900, 0);
    set_reins(fp, horse, asked);
    set_reins(fp, e, asked);  // no horse: nothing
  });
  EXPECT_EQ(*t.world().get<riding::Rider>(e), (riding::Rider{.horse = 900, .passenger = false}));
  EXPECT_EQ(*t.world().get<riding::Reins>(horse), asked);
  EXPECT_EQ(t.world().get<riding::Reins>(e), nullptr);
}

TEST(FighterCommands, ARiderWayIsInsertedByCommandThenWrittenInPlace) {
  FightersTown t;
  t.enlist(5, kModeFight, 0);
  const ov_ecs::Entity e = t.entity(t.fighter_of(5));
  t.with([&](FightersParam& fp, combat::FightParam&) {
    set_rider_way(fp, e, mounted::RiderWay{.next = 3});
    EXPECT_FALSE(fp.ways.get(e).has_value());  // still absent in the same run
  });
  ASSERT_NE(t.world().get<mounted::RiderWay>(e), nullptr);
  EXPECT_EQ(t.world().get<mounted::RiderWay>(e)->next, 3u);
  EXPECT_EQ(t.world().get<mounted::RiderWay>(e)->side, 1.0);
  t.with([&](FightersParam& fp, combat::FightParam&) {
    set_rider_way(fp, e, mounted::RiderWay{.path = {{1.0, 2.0}}, .next = 4});
    EXPECT_EQ(std::get<0>(*fp.ways.get(e)).next, 4u);  // written at once
  });
  EXPECT_EQ(t.world().get<mounted::RiderWay>(e)->path.size(), 1u);
}

TEST(SpawnPendingFighters, GivesAMountedFighterAFreshRiderWay) {
  FightersTown t;
  t.with([](FightersParam& fp, combat::FightParam& f) {
    enlist_fighter(fp, f, 0, 5, kModeFight, 0, 0);
    fp.pending->at(5).fight.horse = 77;
    spawn_pending_fighters(fp, f);
    EXPECT_TRUE(fp.pending->empty());
  });
  const ov_ecs::Entity e = t.entity(t.fighter_of(5));
  ASSERT_NE(t.world().get<mounted::RiderWay>(e), nullptr);
  EXPECT_EQ(*t.world().get<mounted::RiderWay>(e), mounted::RiderWay{});
  EXPECT_EQ(*t.world().get<riding::Rider>(e), riding::Rider{});
  EXPECT_NE(t.world().get<collision::Footing>(e), nullptr);
}

}  // namespace
}  // namespace ov_sim::systems::fighters
