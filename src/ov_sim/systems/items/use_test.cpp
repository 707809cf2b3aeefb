/*
 * Pins down which thing one press of the use key acts on, and what the acting then changes. The
 * first part fills a `Scene` with plain records and asks `use_target` directly, a row for each
 * rule or limit; several limits are tested on both sides, such as loot at 1.6 m and 1.61 m. The
 * second part runs `use_system` on a `UseWorld` and reads its events, components and request
 * lists. Some rows set a second, nearer thing beside the expected one, so that the order of the
 * rules and not distance decides.
 */
#include "ov_sim/systems/items/use.hpp"

#include "ov_sim/empty_world.hpp"
#include "ov_sim/records/horse_events.hpp"
#include "ov_sim/records/item_events.hpp"
#include "ov_sim/testing/acts_world.hpp"
#include "ov_sim/testing/use_world.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace ov_sim::systems::items {
namespace {

// The empty plain with doors and household containers standing where the test puts them.
class FixtureGround : public EmptyWorld {
 public:
  std::vector<std::pair<double, double>> doors;       // (x, z)
  std::vector<std::pair<double, double>> containers;  // (x, z)

  // Height is ignored and the limit is inclusive, so a door at exactly `r` counts. The hits carry
  // no data: a case can show only whether a door is near, not which one.
  void doors_near(double x, double, double z, double r, std::vector<ground::DoorHit>& out) const override {
    out.clear();
    for (const auto& [dx, dz] : doors) {
      if (std::hypot(dx - x, dz - z) <= r) out.push_back({});
    }
  }
  void chests_near(double x, double, double z, double r, std::vector<ground::Chest>& out) const override {
    out.clear();
    for (const auto& [cx, cz] : containers) {
      if (std::hypot(cx - x, cz - z) <= r) out.push_back({});
    }
  }
};

// A scene for one decision: the acting player stands at the origin facing -z (heading 0), on foot, idle.
struct Scene {
  FixtureGround ground;
  belongings::Loot loot;
  belongings::Chests chests;
  world_data::Props props;
  belongings::Picked picked;
  boating::Boats boats;
  people::People people;
  trader::Trader trader;
  trade::sites::TradeTables tables;
  // False leaves the trade tables out of the context altogether, which differs from tables that
  // are loaded but empty.
  bool trade_loaded = true;
  // The acting player is the first entry, with id 1; `me()` and the ids from `add_player` rely on
  // that place.
  std::vector<acts::CoopSnapshot> players{{.radius = 0.4, .id = 1}};
  // Bodies, records and `horse_ids` run in parallel: index i is the same horse in all three.
  std::vector<components::Body> horse_bodies;
  std::vector<riding::Horse> horse_records;
  std::vector<HorseEntry> horses;
  Actor actor{.id = 1, .grounded = true};
  std::optional<boating::Aboard> aboard;
  bool revives = true;
  bool fun_mode = true;
  UseScratch scratch;

  // The reference holds only until `add_player` grows the list.
  acts::CoopSnapshot& me() { return players[0]; }

  std::uint32_t add_player(double x, double z, std::uint8_t state = 0) {
    // Ids follow the list's length, so the first player added gets 2, the id the revive and tend
    // rows expect.
    const auto id = static_cast<std::uint32_t>(players.size() + 1);
    players.push_back({.x = x, .z = z, .radius = 0.4, .id = id, .state = state});
    return id;
  }
  void add_loot(std::uint32_t id, double x, double z) {
    loot.list.push_back({.x = x, .z = z, .id = id, .count = 1, .kind = 1});
  }
  void add_chest(std::uint32_t id, double x, double z, bool taken = false) {
    chests.list.push_back({.x = x, .z = z, .id = id, .taken = taken});
  }
  // A person standing at (x, z) and facing nobody in particular.
  void add_person(std::uint32_t index, double x, double z, std::uint8_t heed = 0) {
    people::Person person{};
    person.x = x;
    person.z = z;
    person.realm_index = index;
    person.mode = heed;
    people.persons.push_back(person);
  }
  void add_board(double x, double z) { tables.boards.push_back({.x = x, .z = z}); }
  // Makes person `keeper` the keeper of a shop, in a building or not.
  void add_shop(std::uint32_t keeper, bool building) {
    // Taken before the push below, so the size is the index the new site is about to get: 0 for
    // the first shop.
    tables.by_keeper[keeper] = tables.sites.size();
    trade::sites::TradeSite site{};
    if (building) site.building = 1;
    site.keeper = keeper;
    tables.sites.push_back(site);
  }
  void open_trader(double x, double z) { trader.trader = trader::TraderRecord{.x = x, .z = z, .open = true}; }
  void add_horse(std::uint32_t id, double x, double z, std::uint32_t rider = 0) {
    horse_bodies.push_back({.x = x, .z = z, .radius = 0.7});
    horse_records.push_back(riding::Horse::at(x, z));
    horse_records.back().rider = rider;
    horse_ids.push_back(id);
  }

  UseTarget decide() {
    // The entries point into the two horse lists, whose elements may move as they grow, so they
    // are built anew once all horses are in place.
    horses.clear();
    for (std::size_t i = 0; i < horse_bodies.size(); ++i) {
      horses.push_back({.body = &horse_bodies[i], .horse = &horse_records[i], .id = horse_ids[i],
                        .held_by_player = horse_records[i].rider != 0});
    }
    // Position and state are copied from the player's snapshot, so a case sets them in one place
    // and both records of him agree.
    actor.x = me().x;
    actor.y = me().y;
    actor.z = me().z;
    actor.state = me().state;
    me().on_horse = actor.horse != 0;
    UseContext context{.revives = revives,
                       .fun_mode = fun_mode,
                       .players = players,
                       .horses = horses,
                       .loot = &loot,
                       .chests = &chests,
                       .props = &props,
                       .picked = &picked,
                       .ground = &ground,
                       .boats = &boats,
                       .people = &people,
                       .trader = &trader};
    if (trade_loaded) context.trade = &tables;
    // Heading 0 faces -z, so a thing at z = -1.5 is ahead and one at z = 2.0 is behind.
    return use_target(context, PlayerSummary{.at = me(), .heading = 0.0}, actor, aboard, scratch);
  }

 private:
  std::vector<std::uint32_t> horse_ids;
};

struct OrderCase {
  // Also becomes the test's name, so two rows must still differ once their punctuation has turned
  // into underscores.
  std::string name;
  std::function<void(Scene&)> set_up;
  UseTarget expected;
};

class UseOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(UseOrder, ThePressFindsTheTargetOfTheFirstRuleThatHolds) {
  Scene scene;
  GetParam().set_up(scene);
  EXPECT_EQ(use_target_text(scene.decide()), use_target_text(GetParam().expected));
}

const OrderCase kOrderCases[] = {
    {"nothing anywhere", [](Scene&) {}, UseTarget::nothing()},
    {"a fallen player uses nothing, not even loot at his feet",
     [](Scene& s) {
       // State 11 is the fallen state, here and for the downed teammates below.
       s.me().state = 11;
       s.add_loot(5, 0.0, -0.5);
     },
     UseTarget::nothing()},
    {"a downed teammate within revive reach plus own radius", [](Scene& s) { s.add_player(0.0, -2.0, 11); },
     UseTarget::revive(2)},
    {"a downed teammate just beyond it", [](Scene& s) { s.add_player(0.0, -2.01, 11); }, UseTarget::nothing()},
    {"reviving off: the loot beside the downed teammate instead",
     [](Scene& s) {
       // With the teammate 1.0 m off, well inside the 2.0 m at which a row above still revives,
       // only the switch sends the press on to the loot.
       s.revives = false;
       s.add_player(0.0, -1.0, 11);
       s.add_loot(9, 0.0, -1.0);
     },
     UseTarget::pick_up(9)},
    {"revive goes before loot",
     [](Scene& s) {
       s.add_player(0.0, -1.0, 11);
       // The loot is nearer, 0.5 m against 1.0 m, so the rule's rank decides and not the distance.
       s.add_loot(9, 0.0, -0.5);
     },
     UseTarget::revive(2)},
    {"aboard a boat that no longer exists",
     [](Scene& s) {
       // The scene has no boats, so boat 3 cannot be found; the press still ends there and does
       // not fall through to the loot.
       s.aboard = boating::Aboard{.boat = 3, .aboard = 1, .seat = 0};
       s.add_loot(9, 0.0, -0.5);
     },
     UseTarget::nothing()},
    {"a free horse faced goes before the loot at the player's feet",
     [](Scene& s) {
       s.add_horse(60, 0.0, -1.5);
       s.add_loot(4, 0.0, 0.2);
     },
     UseTarget::horse(HorseActKind::TakeReins, 60)},
    {"a player holding a horse lets go, though loot, a chest, a board and the trader are near",
     [](Scene& s) {
       s.add_horse(60, 0.0, 0.0, 1);
       // The hold is recorded on both sides, the horse's rider and the actor's horse. The expected
       // target carries id 0, for letting go names no horse.
       s.actor.horse = 60;
       s.add_loot(4, 0.0, -0.5);
       s.add_chest(20, 0.0, -1.0);
       s.add_board(0.0, -1.5);
       s.open_trader(1.0, 0.0);
     },
     UseTarget::horse(HorseActKind::Release, 0)},
    {"loot at 1.6 m", [](Scene& s) { s.add_loot(4, 1.6, 0.0); }, UseTarget::pick_up(4)},
    {"loot at 1.61 m", [](Scene& s) { s.add_loot(4, 1.61, 0.0); }, UseTarget::nothing()},
    {"loot 1.6 m higher", [](Scene& s) {
       // Only 0.5 m away on the level, so the height must count: 1.6 m up makes the straight
       // distance about 1.68 m.
       s.add_loot(4, 0.5, 0.0);
       s.loot.list.back().y = 1.6;
     },
     UseTarget::nothing()},
    {"two loot records equally near: the later one",
     [](Scene& s) {
       // Both lie 1.0 m away, so an equal distance must replace the earlier find rather than keep
       // it.
       s.add_loot(4, 1.0, 0.0);
       s.add_loot(6, -1.0, 0.0);
     },
     UseTarget::pick_up(6)},
    {"a loot record with id 0 is never chosen", [](Scene& s) { s.add_loot(0, 0.5, 0.0); }, UseTarget::nothing()},
    {"loot before a nearer chest",
     [](Scene& s) {
       s.add_chest(20, 0.0, -0.5);
       s.add_loot(4, 1.5, 0.0);
     },
     UseTarget::pick_up(4)},
    {"a chest at 2.0 m", [](Scene& s) { s.add_chest(20, 0.0, 2.0); }, UseTarget::open_chest(20)},
    {"an opened chest is passed over for the one behind it",
     [](Scene& s) {
       s.add_chest(20, 0.0, -0.5, true);
       s.add_chest(21, 0.0, -1.9);
     },
     UseTarget::open_chest(21)},
    {"a board faced within 2.6 m",
     [](Scene& s) {
       // Out of reach, yet it keeps index 0: the target gives a board's place in the whole list,
       // not among the boards in reach.
       s.add_board(5.0, 0.0);
       s.add_board(0.0, -2.5);
     },
     UseTarget::notice_board(1)},
    {"a board behind the player", [](Scene& s) { s.add_board(0.0, 2.0); }, UseTarget::nothing()},
    {"a board under the player's feet counts as faced", [](Scene& s) { s.add_board(0.0, 0.4); },
     UseTarget::notice_board(0)},
    {"no trade data: boards are not looked at",
     [](Scene& s) {
       s.trade_loaded = false;
       s.add_board(0.0, -1.0);
     },
     UseTarget::nothing()},
    {"a keeper faced at 2.6 m", [](Scene& s) { s.add_person(7, 0.0, -2.6); }, UseTarget::keeper(7)},
    {"a keeper at 3.0 m with a building's reach",
     [](Scene& s) {
       s.add_person(7, 0.0, -3.0);
       s.add_shop(7, true);
     },
     UseTarget::keeper(7)},
    {"a keeper at 3.0 m without one",
     [](Scene& s) {
       // Still a shopkeeper, so it is the building that stretches the reach past 2.6 m, not the
       // shop.
       s.add_person(7, 0.0, -3.0);
       s.add_shop(7, false);
     },
     UseTarget::nothing()},
    {"a keeper who takes no notice leaves the press to the trader",
     [](Scene& s) {
       s.add_person(7, 0.0, -1.0, 3);
       s.open_trader(1.0, 0.0);
     },
     UseTarget::trader_near(1)},
    {"a held person is nobody to talk to",
     [](Scene& s) {
       s.add_person(7, 0.0, -1.0);
       s.people.persons.back().held = 12;
     },
     UseTarget::nothing()},
    {"a swimmer gets no keeper",
     [](Scene& s) {
       s.add_person(7, 0.0, -1.0);
       s.actor.in_water = true;
       s.actor.grounded = false;
     },
     UseTarget::nothing()},
    {"a door at 1.9 m keeps the trader beside it from the press",
     [](Scene& s) {
       // A door is no target of this rule, but it claims the press: the trader, only 1.0 m away,
       // goes without and the answer is nothing.
       s.ground.doors = {{1.9, 0.0}};
       s.open_trader(0.0, 1.0);
     },
     UseTarget::nothing()},
    {"a door at 1.91 m does not",
     [](Scene& s) {
       s.ground.doors = {{1.91, 0.0}};
       s.open_trader(0.0, 1.0);
     },
     UseTarget::trader_near(1)},
    {"a household container at 1.4 m", [](Scene& s) {
       s.ground.containers = {{1.4, 0.0}};
       s.open_trader(0.0, 1.0);
     },
     UseTarget::nothing()},
    {"loot goes before the door", [](Scene& s) {
       s.ground.doors = {{1.0, 0.0}};
       s.add_loot(4, -1.0, 0.0);
     },
     UseTarget::pick_up(4)},
    {"a closed trader at 3.0 m", [](Scene& s) {
       s.open_trader(3.0, 0.0);
       // A closed trader is still a target; the number in it is his state, 0 for closed and 1 for
       // open.
       s.trader.trader->open = false;
     },
     UseTarget::trader_near(0)},
    {"the trader at 3.01 m", [](Scene& s) { s.open_trader(3.01, 0.0); }, UseTarget::nothing()},
    {"a partner faced within 0.9 m of the bodies", [](Scene& s) { s.add_player(0.0, -1.7); },
     UseTarget::tend(2)},
    {"a partner beyond it", [](Scene& s) { s.add_player(0.0, -1.71); }, UseTarget::nothing()},
    {"a partner behind the player", [](Scene& s) { s.add_player(0.0, 1.0); }, UseTarget::nothing()},
    {"no tending without fun mode",
     [](Scene& s) {
       // At 1.0 m the partner is well inside the limit of 1.7 m, which is 0.9 m between bodies
       // plus two radii of 0.4 m.
       s.fun_mode = false;
       s.add_player(0.0, -1.0);
     },
     UseTarget::nothing()},
    {"no tending while swinging",
     [](Scene& s) {
       s.me().state = 1;
       s.add_player(0.0, -1.0);
     },
     UseTarget::nothing()},
};

INSTANTIATE_TEST_SUITE_P(Cases, UseOrder, ::testing::ValuesIn(kOrderCases),
                         [](const ::testing::TestParamInfo<OrderCase>& info) {
                           std::string name;
                           // Test names allow letters, digits and underscores only. The cast is
                           // needed because `isalnum` is undefined for negative values, which a
                           // plain char may hold.
                           for (char c : info.param.name) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

TEST(TraderInReach, GivesTheStateByteOnlyOnFootWithinThreeMetres) {
  trader::Trader none;
  EXPECT_EQ(trader_in_reach(none, 0.0, 0.0, false), kTraderOutOfReach);
  trader::Trader open{trader::TraderRecord{.x = 3.0, .z = 0.0, .open = true}};
  EXPECT_EQ(trader_in_reach(open, 0.0, 0.0, false), 1);
  EXPECT_EQ(trader_in_reach(open, 0.0, 0.0, true), kTraderOutOfReach);
  // Moving the player back by 0.01 m makes the distance 3.01 m, just past the inclusive limit.
  EXPECT_EQ(trader_in_reach(open, -0.01, 0.0, false), kTraderOutOfReach);
}

using testing::UseWorld;

TEST(UseSystem, ListsOnlyPressesThatFoundATargetAndEmptiesTheListFirst) {
  UseWorld w;
  const std::uint32_t idle = w.add_knight(0.0, 0.0);
  // The knights stand 50 m apart, so nothing near one is in reach of another; this one never
  // presses.
  const std::uint32_t still = w.add_knight(50.0, 0.0);
  const std::uint32_t reader = w.add_knight(100.0, 0.0);
  auto tables = std::make_shared<trade::sites::TradeTables>();
  tables->boards.push_back({.x = 100.0, .z = -1.0});
  w.world.resource_mut<trade::sites::TradeData>().tables = tables;
  w.press(idle);
  w.press(reader);
  w.run<&use_system>();
  EXPECT_EQ(w.taken(), std::vector<std::uint32_t>{reader});
  const auto& use_for = w.world.resource<trade::UseFor>();
  EXPECT_EQ(use_for.boards, (std::vector<std::pair<std::uint32_t, std::uint64_t>>{{reader, 0}}));
  EXPECT_TRUE(use_for.keepers.empty());
  (void)still;
}

TEST(UseSystem, QueuesAKeeperRequestForTheKeeperFaced) {
  UseWorld w;
  const std::uint32_t buyer = w.add_knight(0.0, 0.0);
  people::Person keeper{};
  keeper.x = 0.0;
  keeper.z = -2.0;
  keeper.realm_index = 7;
  w.world.resource_mut<people::People>().persons.push_back(keeper);
  w.world.resource_mut<trade::sites::TradeData>().tables = std::make_shared<trade::sites::TradeTables>();
  w.press(buyer);
  w.run<&use_system>();
  EXPECT_EQ(w.taken(), std::vector<std::uint32_t>{buyer});
  EXPECT_EQ(w.world.resource<trade::UseFor>().keepers,
            (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{buyer, 7}}));
}

TEST(UseSystem, TwoPressersAtOneLootTheLowerIdTakesItTheOtherFindsNothing) {
  UseWorld w;
  const std::uint32_t first = w.add_knight(0.0, 0.0);
  // Both are 0.3 m from the loot. They stand side by side facing -z, so the loser does not face a
  // partner to tend instead.
  const std::uint32_t second = w.add_knight(0.6, 0.0);
  auto& loot = w.world.resource_mut<belongings::Loot>();
  const std::uint32_t potion = ids::next_id(w.world.resource_mut<ids::Ids>());
  loot.list.push_back({.x = 0.3, .z = 0.0, .id = potion, .count = 1, .kind = ov_rules::items::kHealthPotion});
  // Pressed in the opposite order, so the result shows that ids and not the order of presses
  // decide.
  w.press(second);
  w.press(first);
  w.run<&use_system>();
  EXPECT_EQ(w.taken(), std::vector<std::uint32_t>{first});
  EXPECT_TRUE(w.world.resource<belongings::Loot>().list.empty());
  const auto taken = w.sent<LootTaken>();
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(taken[0].player, first);
}

TEST(UseSystem, TendingHealsBothOnceUntilTheCooldownEnds) {
  UseWorld w;
  const std::uint32_t actor = w.add_knight(0.0, 0.0, 50.0);
  const std::uint32_t partner = w.add_knight(0.0, -1.0, 90.0);
  w.set_tick(100);
  w.press(actor);
  w.run<&use_system>();
  // The actor at 50 gains the whole 25, while the partner at 90 has room for only 10 below 100.
  // The event's place is the midpoint between them, z = (0 - 1) / 2 = -0.5.
  const PartnersTended expected{.healed = 25.0, .partner_healed = 10.0, .x = 0.0, .y = 0.0, .z = -0.5,
                                .player = actor, .partner = partner};
  EXPECT_EQ(w.sent<PartnersTended>(), std::vector<PartnersTended>{expected});
  EXPECT_EQ(w.get<components::Health>(actor)->current, 75.0);
  EXPECT_EQ(w.get<components::Health>(partner)->current, 100.0);
  // The cooldown is 360 ticks, 100 + 360 = 460, and it is set on the partner as well as the actor.
  EXPECT_EQ(w.get<belongings::Social>(partner)->tend_ready, 460u);

  // Within the cooldown the press is still the use system's, but nothing happens.
  for (const std::uint64_t tick : {101u, 459u}) {
    // Only the events are cleared; the press of tick 100 stays in the inputs and is acted on
    // again.
    w.clear_events();
    w.set_tick(tick);
    w.run<&use_system>();
    EXPECT_EQ(w.taken(), std::vector<std::uint32_t>{actor}) << tick;
    EXPECT_TRUE(w.sent<PartnersTended>().empty()) << tick;
    EXPECT_EQ(w.get<components::Health>(actor)->current, 75.0) << tick;
  }

  // At full health the partner heals nothing, and the tending still counts.
  w.clear_events();
  // The stored tick itself is the first on which tending works again.
  w.set_tick(460);
  w.run<&use_system>();
  const auto again = w.sent<PartnersTended>();
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0].healed, 25.0);
  EXPECT_EQ(again[0].partner_healed, 0.0);
  EXPECT_EQ(w.get<belongings::Social>(actor)->tend_ready, 820u);
}

// One knight goes round the things of a small world and presses interact once at each: every press makes
// exactly one act, and the acts follow one another as the world changes.
TEST(UseSystem, AKnightMakesOneActPerPressGoingRoundTheWorld) {
  UseWorld w;
  const std::uint32_t knight = w.add_knight(0.0, 0.0);
  // Each stop lies 20 m or more from the last, so what is left at one cannot be reached from the
  // next.
  const auto go_to = [&](double x, double z) {
    components::Body& body = *w.get<components::Body>(knight);
    body.x = x;
    body.z = z;
  };
  const auto press_once = [&]() {
    w.clear_events();
    // Inputs outlast a run, so the earlier press is dropped before a new one is made.
    w.clear_inputs();
    w.press(knight);
    w.set_tick(w.world.resource<SimClock>().ticks + 1);
    w.run<&use_system>();
    EXPECT_EQ(w.taken(), std::vector<std::uint32_t>{knight});
  };
  ids::Ids& ids = w.world.resource_mut<ids::Ids>();

  // Loot at the knight's feet.
  const std::uint32_t potion = ids::next_id(ids);
  w.world.resource_mut<belongings::Loot>().list.push_back(
      {.x = 0.5, .z = 0.0, .id = potion, .count = 2, .kind = ov_rules::items::kHealthPotion});
  press_once();
  ASSERT_EQ(w.sent<LootTaken>().size(), 1u);
  EXPECT_EQ(w.sent<LootTaken>()[0].count, 2u);

  // The knight's own sack (no knight names on either side) at 20 m: its coins come back.
  go_to(20.0, 0.0);
  const std::uint32_t sack_loot = ids::next_id(ids);
  w.world.resource_mut<belongings::Loot>().list.push_back(
      {.x = 20.0, .z = -0.5, .id = sack_loot, .count = 1, .kind = ov_rules::items::kSack});
  // A sack is two records: the loot that can be reached for and this one with the coins, joined by
  // `loot_id`. Picking up the first settles the second.
  w.world.resource_mut<belongings::Sacks>().list.push_back(
      {.x = 20.0, .z = -0.5, .id = ids::next_id(ids), .coins = 30, .loot_id = sack_loot});
  press_once();
  ASSERT_EQ(w.sent<belongings::SackChanged>().size(), 1u);
  EXPECT_EQ(w.sent<belongings::SackChanged>()[0].change, belongings::SackChange::Reclaimed);
  EXPECT_EQ(w.get<fighting::Gear>(knight)->gold, 30u);
  EXPECT_TRUE(w.world.resource<belongings::Sacks>().list.empty());

  // A forage spot at 40 m, in chunk (0, 0).
  go_to(40.0, 0.0);
  auto solids = std::make_shared<ov_world::chunk_data::ChunkSolids>();
  ov_world::chunk_data::ForageProp spot{};
  spot.x = 40.5;
  spot.z = 0.0;
  spot.id = 77;
  solids->props.forages.push_back(spot);
  w.world.resource_mut<world_data::Props>().props[ov_world::ChunkCoord{0, 0}] = solids;
  press_once();
  ASSERT_EQ(w.sent<LootTaken>().size(), 1u);
  // No loot record stood behind the find, so its id is 0; the spot is remembered by its own id 77
  // instead.
  EXPECT_EQ(w.sent<LootTaken>()[0].loot_id, 0u);
  EXPECT_EQ(w.world.resource<belongings::Picked>().until.count(77), 1u);

  // A chest at 60 m: it opens and spills its contents.
  go_to(60.0, 0.0);
  w.world.resource_mut<belongings::Chests>().list.push_back({.x = 60.0, .z = -1.5, .id = ids::next_id(ids)});
  // Counted beforehand because how much a chest spills is left open: the test asks only that the
  // list grew.
  const std::size_t loot_before = w.world.resource<belongings::Loot>().list.size();
  press_once();
  ASSERT_EQ(w.sent<ChestOpened>().size(), 1u);
  EXPECT_TRUE(w.world.resource<belongings::Chests>().list[0].taken);
  EXPECT_GT(w.world.resource<belongings::Loot>().list.size(), loot_before);

  // A notice board and a keeper elsewhere.
  auto tables = std::make_shared<trade::sites::TradeTables>();
  tables->boards.push_back({.x = 100.0, .z = -1.0});
  w.world.resource_mut<trade::sites::TradeData>().tables = tables;
  go_to(100.0, 0.0);
  press_once();
  people::Person keeper{};
  keeper.x = 120.0;
  keeper.z = -1.0;
  keeper.realm_index = 4;
  w.world.resource_mut<people::People>().persons.push_back(keeper);
  go_to(120.0, 0.0);
  press_once();
  // Read after both presses: the board request is still there after the keeper's run, so the use
  // system adds to these lists and does not empty them.
  const auto& use_for = w.world.resource<trade::UseFor>();
  EXPECT_EQ(use_for.boards, (std::vector<std::pair<std::uint32_t, std::uint64_t>>{{knight, 0}}));
  EXPECT_EQ(use_for.keepers, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{knight, 4}}));

  // A free horse in front: the knight takes the reins, and the next press lets go.
  go_to(140.0, 0.0);
  const ov_ecs::Entity horse_entity =
      w.world.spawn(components::Body{.x = 140.0, .z = -1.5, .radius = 0.7}, riding::Horse::at(140.0, -1.5),
                    systems::collision::Footing{});
  const std::uint32_t horse = w.enter(horse_entity);
  press_once();
  EXPECT_EQ(w.sent<horse::ReinsTaken>().size(), 1u);
  EXPECT_EQ(w.get<riding::Rider>(knight)->horse, horse);
  press_once();
  EXPECT_EQ(w.get<riding::Rider>(knight)->horse, 0u);
}

}  // namespace
}  // namespace ov_sim::systems::items
