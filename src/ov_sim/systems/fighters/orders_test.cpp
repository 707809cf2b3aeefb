/*
 * Tests the fight-orders system by running it alone in a schedule over the fighters' test town. A
 * test puts players and fighters into the town, appends orders or strikes to the world's lists,
 * runs one tick and reads back the fighters, their records and the orders sent to the people.
 * Modes that are awkward to reach by play are written straight into the record after enlisting.
 * Where the orders to the people are counted, the list is emptied first, so that the setup doesn't
 * count.
 */
#include "ov_sim/systems/fighters/orders.hpp"

#include "ov_sim/testing/fighters_town.hpp"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace ov_sim::systems::fighters {
namespace orders_test_cases {

using testing::FightersTown;

// The fighters' test town with the fight-orders system in a schedule of its own.
struct OrdersTown {
  // The town has to be declared before the schedule, and the schedule is set up against this
  // town's world.
  FightersTown t;
  ov_ecs::Schedule schedule{"fight orders"};

  OrdersTown() {
    schedule.add_systems(ov_ecs::system<carry_out_fight_orders>());
    // Changes the system defers are applied at the end of the run, so a test can look at a spawned
    // fighter right after it.
    schedule.set_apply_final_deferred(true);
    // A schedule that can't be built would make every test below meaningless, so the program stops
    // here.
    if (!schedule.initialize(t.world())) ov_base::fatal("the fight orders schedule doesn't build");
  }

  // The order goes into the same list the system empties, and several calls before one `run` make
  // orders of one tick, in that order.
  void order(FightOrder o) { t.world().resource_mut<FightOrders>().list.push_back(o); }
  void run(std::uint64_t tick = 1) {
    t.set_tick(tick);
    schedule.run(t.world());
  }
  // Null means that the person has no fighter. Otherwise the pointer leads to the live record, and
  // tests also use it to force a mode.
  PersonFight* fight_of(std::uint32_t person) {
    const auto it = t.fights().fighters.find(person);
    return it == t.fights().fighters.end() ? nullptr : t.get<PersonFight>(it->second);
  }
  bool stationary(std::uint32_t person) {
    return t.world().get<components::Stationary>(t.entity(t.fighter_of(person))) != nullptr;
  }
  // Enlisting and dismissing both write here, so this list shows what the people side is told.
  std::vector<people::PersonOrder>& porders() { return t.world().resource_mut<people::PeopleOrders>().list; }
};

// The five post fields must match `kGatePost` below, against which the tests compare the stored
// post.
FightOrder post_order(std::uint32_t person, std::uint32_t player) {
  return {.kind = FightOrderKind::HoldGatePost, .x = 1.5, .z = 118.0, .heading = 0.25, .player = player,
          .person = person, .place = 0, .building = 2};
}
const FightPost kGatePost{.x = 1.5, .z = 118.0, .heading = 0.25, .place = 0, .building = 2};

// One run has to do it all: enlist the free person, write the post into its pending record and
// spawn it with the wider body.
TEST(CarryOutFightOrders, APostForAFreePersonSpawnsItOnItsPostTheSameTick) {
  OrdersTown o;
  const std::uint32_t knight = o.t.add_player(0.0, 100.0);
  o.order(post_order(5, knight));
  o.run();
  const PersonFight* pf = o.fight_of(5);
  ASSERT_NE(pf, nullptr) << "spawned in the same run";
  EXPECT_EQ(pf->mode, kModeHoldPost);
  EXPECT_EQ(pf->target, knight);
  EXPECT_EQ(pf->post, kGatePost);
  EXPECT_EQ(o.t.get<components::Body>(o.t.fighter_of(5))->radius, kPostRadius);
  EXPECT_TRUE(o.stationary(5));
  // The order is used up, so it can't be carried out a second time on the next tick.
  EXPECT_TRUE(o.t.world().resource<FightOrders>().list.empty());
}

// Enlisting decides the outcome: it moves a fighter that stands off or fights to its post, but not
// one that is downed or dead, and the post and the radius follow the mode.
TEST(CarryOutFightOrders, APostForAFighterTakesEffectOnlyInModeThree) {
  struct Case {
    std::string_view name;
    std::uint8_t mode;  // the fighter's mode before the order
    bool posted;
  };
  const Case cases[] = {
      {"holding a post already", kModeHoldPost, true},
      {"standing off: enlisting moves it to its post", kModeStandOff, true},
      {"fighting: enlisting moves it to its post", kModeFight, true},
      {"downed: keeps its mode, gets no post", kModeDowned, false},
      {"dead: keeps its mode, gets no post", kModeDead, false},
  };
  for (const Case& c : cases) {
    OrdersTown o;
    const std::uint32_t knight = o.t.add_player(0.0, 100.0);
    // Each case enlists in the same way and then overwrites the mode, so the fighters differ in
    // nothing else.
    o.t.enlist(5, kModeStandOff, knight);
    o.fight_of(5)->mode = c.mode;
    o.order(post_order(5, knight));
    o.run();
    const PersonFight* pf = o.fight_of(5);
    ASSERT_NE(pf, nullptr) << c.name;
    EXPECT_EQ(pf->post.has_value(), c.posted) << c.name;
    EXPECT_EQ(pf->mode, c.posted ? kModeHoldPost : c.mode) << c.name;
    // The radius is checked too, because a refused post must leave the body as it was.
    EXPECT_EQ(o.t.get<components::Body>(o.t.fighter_of(5))->radius, c.posted ? kPostRadius : kFighterRadius)
        << c.name;
  }
}

TEST(CarryOutFightOrders, APostOrderWhilePendingWritesThePostIntoThePendingRecord) {
  OrdersTown o;
  const std::uint32_t knight = o.t.add_player(0.0, 100.0);
  // First fights, then the same tick is posted: the second order finds it pending and posts the record.
  o.order({.kind = FightOrderKind::FightPlayer, .player = knight, .person = 6, .style = kModeFight});
  o.order(post_order(6, knight));
  o.run();
  const PersonFight* pf = o.fight_of(6);
  ASSERT_NE(pf, nullptr);
  // The second order's mode has replaced `kModeFight` before the fighter ever came into the world.
  EXPECT_EQ(pf->mode, kModeHoldPost);
  EXPECT_EQ(pf->post, kGatePost);
  EXPECT_EQ(o.t.get<components::Body>(o.t.fighter_of(6))->radius, kPostRadius);
  EXPECT_TRUE(o.stationary(6));
}

// The order names the person, but the fighter's mode decides: one who has left the post for a
// fight is not called off by it.
TEST(CarryOutFightOrders, LeavingTheGateLineDismissesOnlyPostedFighters) {
  struct Case {
    std::uint8_t mode;
    bool dismissed;
  };
  for (const Case c : {Case{kModeHoldPost, true}, Case{kModeFight, false}, Case{kModeStandOff, false},
                       Case{kModeDowned, false}}) {
    OrdersTown o;
    const std::uint32_t knight = o.t.add_player(0.0, 100.0);
    o.t.enlist(5, kModeStandOff, knight);
    o.fight_of(5)->mode = c.mode;
    // Enlisting has already told the people side something; after clearing, the single entry
    // expected below can come from the dismissal alone.
    o.porders().clear();
    o.order({.kind = FightOrderKind::LeaveGateLine, .player = knight, .person = 5});
    o.run();
    EXPECT_EQ(!o.t.fights().fighters.contains(5), c.dismissed) << int{c.mode};
    EXPECT_EQ(o.porders().size(), c.dismissed ? 1u : 0u) << int{c.mode};
  }
  OrdersTown o;
  // Person 2 was never enlisted, so the order finds no fighter and must not make one.
  o.order({.kind = FightOrderKind::LeaveGateLine, .player = 3, .person = 2});
  o.run();
  EXPECT_FALSE(o.t.fights().fighters.contains(2)) << "nothing is enlisted";
}

// All the fighters stand in one town and get one order, so the system has to pick the right two
// out of seven by mode and target together.
TEST(CarryOutFightOrders, StandingDownSendsHomeOnlyThoseStandingOffOrFightingTheTarget) {
  struct Case {
    std::string_view name;
    std::uint32_t person;
    std::uint8_t mode;
    bool other_target;
    bool dismissed;
    std::uint32_t how;  // the leave kind the people side is told
  };
  // `how` is checked just for those dismissed; in the other rows its 0 means nothing.
  const Case cases[] = {
      {"a guard standing off goes calmly", 5, kModeStandOff, false, true, 0},
      {"the smith fighting goes afraid", 0, kModeFight, false, true, 1},
      {"fleeing stays", 1, kModeFlee, false, false, 0},
      {"holding a post stays", 6, kModeHoldPost, false, false, 0},
      {"chasing stays", 2, kModeChase, false, false, 0},
      {"mounted stays", 7, kModeMounted, false, false, 0},
      {"fighting someone else stays", 4, kModeFight, true, false, 0},
  };
  OrdersTown o;
  const std::uint32_t knight = o.t.add_player(0.0, 25.0);
  const std::uint32_t other = o.t.add_player(0.0, 35.0);
  for (const Case& c : cases) {
    // Person 4 gets the other player as target, so its mode matches but its target doesn't.
    o.t.enlist(c.person, kModeStandOff, c.other_target ? other : knight);
    o.fight_of(c.person)->mode = c.mode;
  }
  o.porders().clear();
  o.order({.kind = FightOrderKind::StruckDown, .player = knight});
  o.run();
  for (const Case& c : cases) {
    EXPECT_EQ(!o.t.fights().fighters.contains(c.person), c.dismissed) << c.name;
    if (!c.dismissed) continue;
    bool told = false;
    for (const people::PersonOrder& p : o.porders()) {
      const auto* release = std::get_if<people::ReleaseOrder>(&p.values);
      // Orders about other persons, and orders that aren't a release, are skipped. Without `told`,
      // a missing release would go unnoticed.
      if (p.realm_index != c.person || release == nullptr) continue;
      told = true;
      EXPECT_EQ(release->how, c.how) << c.name;
      EXPECT_EQ(release->player, knight) << c.name;
    }
    EXPECT_TRUE(told) << c.name;
  }
}

TEST(CarryOutFightOrders, StopFightingDismissesWithTheOrdersLeaveCode) {
  OrdersTown o;
  const std::uint32_t knight = o.t.add_player(0.0, 25.0);
  o.t.enlist(2, kModeFight, knight);
  o.porders().clear();
  // The leave code 2 is neither of the two that a stand-down gives, so it shows that the order's
  // `style` is passed through as it is.
  o.order({.kind = FightOrderKind::StopFighting, .person = 2, .style = 2});
  o.order({.kind = FightOrderKind::StopFighting, .person = 3, .style = 0});  // not fighting: nothing
  o.run();
  EXPECT_FALSE(o.t.fights().fighters.contains(2));
  ASSERT_EQ(o.porders().size(), 1u);
  EXPECT_EQ(std::get<people::ReleaseOrder>(o.porders()[0].values).how, 2u);
}

// No player is added to the town: feuds and provocations are stored by number, without looking the
// player up. Player 9 is named twice for place 1 and appears once in the set.
TEST(CarryOutFightOrders, RecordsFeudsAndProvocations) {
  OrdersTown o;
  o.order({.kind = FightOrderKind::WatchHunts, .player = 9, .place = 1});
  o.order({.kind = FightOrderKind::WatchHunts, .player = 4, .place = 1});
  o.order({.kind = FightOrderKind::WatchHunts, .player = 9, .place = 1});
  o.order({.kind = FightOrderKind::PersonFights, .player = 9, .person = 2});
  o.order({.kind = FightOrderKind::PersonFights, .player = 4, .person = 3});
  o.order({.kind = FightOrderKind::PersonFights, .player = 8, .person = 3});  // overwrites
  // The tick matters here, since each provocation ends at 1000 + 1800 = 2800.
  o.run(1000);
  EXPECT_EQ(o.t.fights().feuds.at(1), (std::set<std::uint32_t>{4, 9}));
  EXPECT_EQ(o.t.fights().provoked.at(2), (Provocation{.target = 9, .until = 2800}));
  EXPECT_EQ(o.t.fights().provoked.at(3), (Provocation{.target = 8, .until = 2800}));
  EXPECT_TRUE(o.t.fights().fighters.empty()) << "neither enlists anyone";
}

// The second order finds the person enlisted already, so it changes mode and target instead of
// making a second fighter.
TEST(CarryOutFightOrders, TwoEnlistsInOneTickLeaveTheSecondModeAndTarget) {
  OrdersTown o;
  const std::uint32_t knight = o.t.add_player(0.0, 25.0);
  const std::uint32_t squire = o.t.add_player(0.0, 35.0);
  o.order({.kind = FightOrderKind::FightPlayer, .player = knight, .person = 0, .style = kModeFight});
  o.order({.kind = FightOrderKind::FightPlayer, .player = squire, .person = 0, .style = kModeChase});
  o.run();
  const PersonFight* pf = o.fight_of(0);
  ASSERT_NE(pf, nullptr);
  EXPECT_EQ(pf->mode, kModeChase);
  EXPECT_EQ(pf->target, squire);
  std::size_t enlisted = 0;
  // Counts what the people side is told about person 0: two orders in one tick must still give one
  // message.
  for (const people::PersonOrder& p : o.porders()) enlisted += p.realm_index == 0 ? 1 : 0;
  EXPECT_EQ(enlisted, 1u) << "one enlisting, one id";
}

TEST(CarryOutFightOrders, EnlistsTheStruckAgainstTheStrikerAndLeavesTheStrikes) {
  OrdersTown o;
  const std::uint32_t knight = o.t.add_player(0.0, 25.0);
  // The two strikes differ in weight, stagger and damage, and both lead to the same mode, as none
  // of these is used for enlisting.
  const std::vector<Strike> strikes = {{.damage = 12.0, .striker = knight, .person = 0},
                                       {.heavy = 1, .stagger_time = 0.5, .damage = 30.0, .striker = knight, .person = 7}};
  o.t.world().resource_mut<Strikes>().list = strikes;
  o.run();
  // The whole list is compared, not just its length, because the strikes must still be there,
  // unchanged and in order, for the system that delivers them.
  EXPECT_EQ(o.t.world().resource<Strikes>().list, strikes);
  for (const std::uint32_t person : {0u, 7u}) {
    const PersonFight* pf = o.fight_of(person);
    ASSERT_NE(pf, nullptr) << person;
    EXPECT_EQ(pf->mode, kModeStandOff) << person;
    EXPECT_EQ(pf->target, knight) << person;
  }
}

TEST(CarryOutFightOrders, WithoutARealmDropsOrdersAndStrikesUnread) {
  OrdersTown o;
  // An empty realm takes the place of the town's own, which sends the system down its early
  // return.
  o.t.world().insert_resource(world_data::Realm{});
  o.order({.kind = FightOrderKind::FightPlayer, .player = 3, .person = 0, .style = kModeFight});
  // A provocation could be recorded without any fighter, so its absence below shows that the
  // orders were not even looked at.
  o.order({.kind = FightOrderKind::PersonFights, .player = 3, .person = 2});
  o.t.world().resource_mut<Strikes>().list.push_back({.striker = 3, .person = 1});
  o.run();
  EXPECT_TRUE(o.t.world().resource<FightOrders>().list.empty());
  EXPECT_TRUE(o.t.world().resource<Strikes>().list.empty());
  EXPECT_TRUE(o.t.fights().fighters.empty());
  EXPECT_TRUE(o.t.fights().provoked.empty());
}

}  // namespace orders_test_cases
}  // namespace ov_sim::systems::fighters
