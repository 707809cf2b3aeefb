/*
 * Checks `law_view`, `price_factor` and `town_at` against a small world built by hand.
 * `LawViewWorld` puts in the resources the view reads and hands out ids; a test then writes a law
 * record, a standing, gear or bodies straight into that world and compares the view's fields. The
 * tables hold the rounding, the limits and the tie rules, often with numbers on both sides of an
 * edge. No system is run: the clock stands at tick 1000, and ages and progress are reckoned from
 * there.
 */
#include "ov_sim/systems/law/view.hpp"

#include "ov_realm/sample/realm_writer.hpp"
#include "ov_sim/clock.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/records/fights.hpp"
#include "ov_sim/view/law.hpp"
#include "ov_sim/world_data.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace ov_sim::systems::law::view {
namespace {

// Four towns 500 m apart along +x, each 100 m across: Ashford (0), Brook (1), Carrow (2), Dunn (3). Ashford and
// Brook share the law region 0, the others have none. Ashford's people: 0 "Wat of Ashford", 1 "Hob", 2 "Ann of
// Brook of Ashford".
std::shared_ptr<const ov_realm::Realm> four_towns() {
  ov_realm::sample::RealmBuilder b;
  const char* names[] = {"Ashford", "Brook", "Carrow", "Dunn"};
  for (int i = 0; i < 4; ++i) {
    const std::uint32_t name = b.text(names[i]);
    // The loop index is also the town's index. Circles of radius 100 around centres 500 apart
    // leave open country between them: x = 250 is 250 from both Ashford and Brook and lies in
    // neither.
    b.add_place({.name = name, .kind = b.text("town"), .centre = {500.0 * i, 0}, .radius = 100});
  }
  const std::uint32_t home = b.add_household(0);
  for (const char* name : {"Wat of Ashford", "Hob", "Ann of Brook of Ashford"}) {
    const std::uint32_t text = b.text(name);
    b.add_person(home, {.name = text});
  }
  return b.decode();
}

struct LawViewWorld {
  ov_ecs::World world;

  LawViewWorld() {
    world.insert_resource(world_data::Realm{four_towns()});
    Law law;
    law.town_of_place = {0, 0, std::nullopt, std::nullopt};
    world.insert_resource(std::move(law));
    world.insert_resource(ground::OpenDoors{});
    world.insert_resource(people::People{});
    world.insert_resource(SimClock{.ticks = 1000});
    world.insert_resource(ids::Ids{});
    world.insert_resource(fighters::Fights{});
  }

  // Ties id and entity both ways: as a component on the entity and as an entry in `Ids`, through
  // which a player's number leads back to his components.
  std::uint32_t enter(ov_ecs::Entity entity) {
    auto& ids = world.resource_mut<ids::Ids>();
    const std::uint32_t id = ids::next_id(ids);
    world.insert(entity, components::Id{id});
    ids.map.emplace(id, entity);
    return id;
  }
  // A player with a body at (x, y, z) and a pack holding `gold`.
  std::uint32_t add_player(double x, double z, std::uint32_t gold = 0, double y = 0.0) {
    fighting::Gear gear;
    gear.gold = gold;
    return enter(world.spawn(components::Body{.x = x, .y = y, .z = z}, std::move(gear)));
  }
  // A dead person's body at (x, y, z), filed in the fights under `key`.
  void add_body(std::uint32_t key, std::uint32_t person, double x, double z, double y = 0.0, bool robbed = false) {
    const std::uint32_t id = enter(world.spawn(components::Body{.x = x, .y = y, .z = z},
                                               fighters::PersonFight{.person = person, .robbed = static_cast<std::uint8_t>(robbed ? 1 : 0)}));
    world.resource_mut<fighters::Fights>().fallen[key] = fighters::Fallen{.person = person, .fighter = id};
  }

  Law& law() { return world.resource_mut<Law>(); }
  // Indexing makes an empty record when the player has none, so a test about a player without a
  // record must not come through here.
  LawRecord& record(std::uint32_t player) { return law().records[player]; }
  people::People& people() { return world.resource_mut<people::People>(); }
  LawView view(std::uint32_t player) {
    // A missing view fails the test but does not end it: the caller goes on with an empty view
    // instead of reading an empty optional.
    const std::optional<LawView> v = law_view(world, player);
    EXPECT_TRUE(v.has_value());
    return v.value_or(LawView{});
  }
};

TEST(LawView, APlayerWithoutARecordGetsTheTownAndItsPeopleOnly) {
  LawViewWorld w;
  const std::uint32_t p = w.add_player(10.0, 0.0);
  // Standing is keyed by town and player and kept in `People`, outside the law record, so the view
  // can show it and price by it for a player who has no record.
  w.people().standing[{0, p}] = -12.34;
  const LawView v = w.view(p);
  EXPECT_FALSE(v.lock_progress);
  EXPECT_TRUE(v.wanted.empty());
  EXPECT_TRUE(v.notes.empty());
  EXPECT_FALSE(v.demand_by);
  EXPECT_FALSE(v.cell_label);
  EXPECT_FALSE(v.kept_town_name);
  EXPECT_FALSE(v.hunt_town_name);
  EXPECT_FALSE(v.body_name);
  EXPECT_FALSE(v.watched);
  EXPECT_EQ(v.seen_tick, -1'000'000'000);
  EXPECT_EQ(v.here_name, "Ashford");
  EXPECT_EQ(v.here_town, 0u);
  EXPECT_DOUBLE_EQ(v.here_standing, -12.3);
  EXPECT_DOUBLE_EQ(v.here_bounty, 0.0);
  EXPECT_DOUBLE_EQ(v.price_factor, 1.37);  // 1 + 0.75 × 12.34 / 25 = 1.3702

  const std::uint32_t outside = w.add_player(250.0, 0.0);
  const LawView away = w.view(outside);
  EXPECT_FALSE(away.here_name);
  EXPECT_DOUBLE_EQ(away.price_factor, 1.0);
}

TEST(LawView, IsAbsentWithoutARealmOrAPlayerWithBodyAndGear) {
  LawViewWorld w;
  const std::uint32_t p = w.add_player(0.0, 0.0);
  // This entity and the next have valid ids and lack one component each, so their missing view is
  // due to that component and not to an unknown id, which 999 covers.
  const std::uint32_t bodiless = w.enter(w.world.spawn(fighting::Gear{}));
  const std::uint32_t unarmed = w.enter(w.world.spawn(components::Body{}));
  EXPECT_TRUE(law_view(w.world, p));
  EXPECT_FALSE(law_view(w.world, 999));
  EXPECT_FALSE(law_view(w.world, bodiless));
  EXPECT_FALSE(law_view(w.world, unarmed));
  // Empties the pointer inside the resource while the resource itself stays. It comes last because
  // the checks above need a realm to mean anything.
  w.world.resource_mut<world_data::Realm>().realm.reset();
  EXPECT_FALSE(law_view(w.world, p));
}

TEST(LawView, ThePlayersLawIsNoneInAWorldWithoutTheLawsRecordsWhereTheViewWouldStop) {
  struct Case {
    std::string_view missing;
    void (*remove)(ov_ecs::World&);
  };
  const Case cases[] = {
      {"Law", [](ov_ecs::World& world) { world.remove_resource<Law>(); }},
      {"OpenDoors", [](ov_ecs::World& world) { world.remove_resource<ground::OpenDoors>(); }},
      {"Fights", [](ov_ecs::World& world) { world.remove_resource<fighters::Fights>(); }},
  };
  for (const Case& c : cases) {
    LawViewWorld w;
    const std::uint32_t p = w.add_player(10.0, 0.0);
    // The bounty gives the two views something beyond defaults to agree on. They are compared
    // before the removal, since `law_view` does not return none for a missing record store but
    // stops.
    w.record(p).wanted[1] = 7.0;
    EXPECT_EQ(ov_sim::view::player_law(w.world, p), law_view(w.world, p)) << "with every record, " << c.missing;
    c.remove(w.world);
    EXPECT_FALSE(ov_sim::view::player_law(w.world, p).has_value()) << "without " << c.missing;
  }
}

// The limit of 1 is tested on the raw bounty, the order on the rounded one. 0.5 would round to 1
// by the rule that shows 2.5 as 3, yet it is left out. 3.6, 4.0 and 4.4 all become 4, so the town
// index decides and 4.4 gains nothing.
TEST(LawView, ListsTownsOwingAWholeGoldHighestRoundedBountyFirst) {
  struct Case {
    std::string_view name;
    std::map<std::uint32_t, double> wanted;
    std::vector<WantedTown> expected;
  };
  const std::vector<Case> cases = {
      {"below 1 is left out; 2.5 shows as 3",
       {{0, 0.5}, {1, 1.0}, {2, 2.5}, {3, 7.0}},
       {{"Dunn", 3, 7.0}, {"Carrow", 2, 3.0}, {"Brook", 1, 1.0}}},
      {"equal rounded bounties by town index", {{3, 4.0}, {1, 3.6}, {0, 4.4}}, {{"Ashford", 0, 4.0}, {"Brook", 1, 4.0},
                                                                            {"Dunn", 3, 4.0}}},
      {"a town past the realm has no name", {{9, 2.0}}, {{"", 9, 2.0}}},
  };
  for (const Case& c : cases) {
    LawViewWorld w;
    const std::uint32_t p = w.add_player(0.0, 0.0);
    w.record(p).wanted = c.wanted;
    EXPECT_EQ(w.view(p).wanted, c.expected) << c.name;
  }
}

TEST(LawView, HereShowsTheBountyAndStandingOfTheTownStoodIn) {
  LawViewWorld w;
  // 20 m from Brook's centre, so Ashford's larger bounty of 20 must not appear. Halves go up: 2.5
  // shows as 3 and the standing 3.25 as 3.3.
  const std::uint32_t p = w.add_player(500.0, 20.0);
  w.record(p).wanted = {{0, 20.0}, {1, 2.5}};
  w.people().standing[{1, p}] = 3.25;
  const LawView v = w.view(p);
  EXPECT_EQ(v.here_name, "Brook");
  EXPECT_EQ(v.here_town, 1u);
  EXPECT_DOUBLE_EQ(v.here_bounty, 3.0);
  EXPECT_DOUBLE_EQ(v.here_standing, 3.3);
}

// With no bounty the demand is still for 1. Fractions go up and not to the nearest, so 12.2 asks
// for 13, and 1e12 is held to 4294967295, the most that 32 bits can carry. A purse equal to the
// fine is enough.
TEST(LawView, TheDemandedFineIsTheBountyRoundedUpAndAtLeastOne) {
  struct Case {
    std::string_view name;
    std::optional<double> bounty;  // in Brook, where the demand is made
    std::uint32_t gold;
    std::uint32_t fine;
    bool affordable;
  };
  const std::vector<Case> cases = {
      {"no bounty there", std::nullopt, 0, 1, false},
      {"12.2 is 13, exactly affordable", 12.2, 13, 13, true},
      {"12.2 is 13, a gold short", 12.2, 12, 13, false},
      {"a whole bounty stays", 4.0, 100, 4, true},
      {"beyond the purse's range", 1e12, 4'294'967'295u, 4'294'967'295u, true},
  };
  for (const Case& c : cases) {
    LawViewWorld w;
    // The player stands in Ashford while the demand is Brook's, so the bounty and the town's name
    // have to come from the follower's place and not from the ground underfoot.
    const std::uint32_t p = w.add_player(0.0, 0.0, c.gold);
    LawRecord& r = w.record(p);
    if (c.bounty) r.wanted[1] = *c.bounty;
    // Guard 2 is "Ann of Brook of Ashford" and must show as "Ann": the name is cut at its first "
    // of ", as a cut at the last would leave "Ann of Brook".
    r.follower = Follower{.active = 1, .until = 1500, .guard = 2, .place = 1};
    const LawView v = w.view(p);
    EXPECT_EQ(v.demand_by, "Ann") << c.name;
    EXPECT_EQ(v.demand_by_person, 2u) << c.name;
    EXPECT_EQ(v.demand_town_name, "Brook") << c.name;
    EXPECT_EQ(v.demand_until, 1500) << c.name;
    EXPECT_EQ(v.demand_fine, c.fine) << c.name;
    EXPECT_EQ(v.demand_affordable, c.affordable) << c.name;
  }
}

TEST(LawView, CountsOnlyThingsStolenFromTheDemandingTown) {
  LawViewWorld w;
  const std::uint32_t p = w.add_player(0.0, 0.0);
  auto& gear = *w.world.get_mut<fighting::Gear>(w.world.resource<ids::Ids>().map.at(p));
  using ov_rules::items::StackState;
  // The low 32 bits of the second number name the town and the third number is the count. The two
  // bound stacks from Brook give 3 + 2 = 5; the 7 in the upper word changes nothing, and the loose
  // stack is not counted although it also carries a 1.
  gear.bag = {{StackState::Bound, 1, 3, 1},                         // from Brook
              {StackState::Bound, (std::uint64_t{7} << 32) | 1, 2, 1},  // from Brook, town word set
              {StackState::Bound, 0, 5, 1},                         // from Ashford
              {StackState::Loose, 1, 4, 1}};                        // own goods
  w.record(p).follower = Follower{.active = 1, .guard = 0, .place = 1};
  EXPECT_EQ(w.view(p).demand_stolen, 5);
}

// The factor is 1 + 0.75 × d / 25, where d is how far the lower standing lies below 0, held to 25.
// So −30 gives 1.75 and not 1.9, and −5 gives 1.15. Notoriety, reached at 10 owed in the town,
// multiplies by 1.25, and the result is rounded to two places. Good standing earns no rebate.
TEST(LawView, PriceFactorTakesTheWorseStandingAndNotoriety) {
  struct Case {
    std::string_view name;
    double people;                 // in Ashford
    std::optional<double> region;  // the record's standing with region 0
    double bounty;                 // in Ashford
    double factor;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<Case> cases = {
      {"standing −30, notorious: 1.75 × 1.25 = 2.1875", -30.0, std::nullopt, 10.0, 2.19},
      {"+5 and region −5, not notorious", 5.0, -5.0, 9.0, 1.15},
      {"−1 and notorious: 1.03 × 1.25 = 1.2875", -1.0, std::nullopt, 10.0, 1.29},
      {"liked everywhere", 5.0, 8.0, 0.0, 1.0},
      {"a region standing that is not a number is left out", -5.0, nan, 0.0, 1.15},
      {"owing 9.9 there is not notorious", 0.0, std::nullopt, 9.9, 1.0},
  };
  for (const Case& c : cases) {
    LawViewWorld w;
    const std::uint32_t p = w.add_player(0.0, 0.0);
    w.people().standing[{0, p}] = c.people;
    LawRecord& r = w.record(p);
    // Keyed by law region, while the standing in `People` above is keyed by town; both keys happen
    // to be 0 here.
    if (c.region) r.standing[0] = *c.region;
    if (c.bounty > 0.0) r.wanted[0] = c.bounty;
    EXPECT_DOUBLE_EQ(w.view(p).price_factor, c.factor) << c.name;
    EXPECT_DOUBLE_EQ(price_factor(w.law(), w.people(), p, 0), c.factor) << c.name;
    EXPECT_DOUBLE_EQ(price_factor(w.law(), w.people(), p, std::nullopt), 1.0) << c.name;
  }
}

TEST(LawView, NotorietyCountsTheRegionBeforeAllTowns) {
  LawViewWorld w;
  const std::uint32_t p = w.add_player(0.0, 0.0);
  LawRecord& r = w.record(p);
  // 9 in Ashford falls short of the 10 that counts in a single town, so the factor of 1.25 can
  // come only from the region's sum.
  r.wanted = {{0, 9.0}, {1, 21.0}};  // 30 in region 0
  EXPECT_DOUBLE_EQ(price_factor(w.law(), w.people(), p, 0), 1.25);
  EXPECT_DOUBLE_EQ(price_factor(w.law(), w.people(), p, 2), 1.0) << "Carrow has no region and 30 is below 100";
  // Dunn has no region and adds only to the sum over all towns, 9 + 21 + 70 = 100. Carrow itself
  // is owed nothing.
  w.record(p).wanted[3] = 70.0;
  EXPECT_DOUBLE_EQ(price_factor(w.law(), w.people(), p, 2), 1.25) << "100 over all towns";
}

// The first two circles overlap: x = 10 is 10 from the first centre and 20 from the second, x = 20
// the reverse, and x = 15 is 15 from both. The small third circle gives an exact edge, 210 − 200
// being its radius of 10.
TEST(TownAt, TakesTheNearestCentreAmongStrictlyHoldingCircles) {
  ov_realm::sample::RealmBuilder b;
  b.add_place({.kind = b.text("town"), .centre = {0, 0}, .radius = 50});
  b.add_place({.kind = b.text("town"), .centre = {30, 0}, .radius = 50});
  b.add_place({.kind = b.text("town"), .centre = {200, 0}, .radius = 10});
  const auto realm = b.decode();
  EXPECT_EQ(town_at(*realm, 10.0, 0.0), 0u);
  EXPECT_EQ(town_at(*realm, 20.0, 0.0), 1u);
  EXPECT_EQ(town_at(*realm, 15.0, 0.0), 0u) << "equally near: the first";
  EXPECT_EQ(town_at(*realm, 210.0, 0.0), std::nullopt) << "on the circle is outside";
  EXPECT_EQ(town_at(*realm, 100.0, 100.0), std::nullopt);
}

// Stage 0 is the way to the cell, stage 1 the stay in it. The time left is the sentence less the
// time served, to one decimal and not below 0: 6 − 2.46 = 3.54 shows as 3.5, and 6 − 7.5 as 0.
TEST(LawView, TheCellStayShowsTheWayThereThenTheTimeLeft) {
  struct Case {
    std::string_view name;
    std::uint8_t stage;
    std::uint32_t led;
    double served;
    bool door_open;
    // Keeps three answers apart: a name when a watchman leads, an empty string when the prisoner
    // walks alone, and no value once he is inside.
    std::optional<std::string> escort;
    double left;
  };
  const std::vector<Case> cases = {
      {"led by the watchman", 0, 1, 0.0, false, "Wat", 6.0},
      {"walking there alone", 0, 0, 0.0, false, "", 6.0},
      {"inside, door open", 1, 0, 2.46, true, std::nullopt, 3.5},
      {"served beyond the sentence", 1, 0, 7.5, false, std::nullopt, 0.0},
  };
  for (const Case& c : cases) {
    LawViewWorld w;
    const std::uint32_t p = w.add_player(0.0, 0.0);
    LawRecord& r = w.record(p);
    r.custody = Custody{.door_key = 77, .cell_place_name = "Ashford", .guard = 0, .hours = 6.0, .served = c.served,
                        .waiting = 1, .stage = c.stage};
    r.custody->led = c.led;
    // Goods can be held during the custody. The view still counts them, 2 + 3 = 5, and the coins,
    // but names no keeping town as long as the custody lasts.
    r.held_goods.emplace();
    r.held_goods->items = {{.tag = 0, .count = 2}, {.tag = 1, .count = 3}};
    r.held_goods->place = 1;
    r.held_goods->coins = 40;
    // Whether the cell is open is looked up in `OpenDoors` by the custody's `door_key`; the
    // custody does not store it.
    if (c.door_open) w.world.resource_mut<ground::OpenDoors>().ids.insert(77);
    const LawView v = w.view(p);
    EXPECT_EQ(v.cell_label, "Ashford") << c.name;
    EXPECT_EQ(v.cell_escort, c.escort) << c.name;
    EXPECT_DOUBLE_EQ(v.cell_sentence_hours, 6.0) << c.name;
    EXPECT_DOUBLE_EQ(v.cell_hours_left, c.left) << c.name;
    EXPECT_TRUE(v.cell_asleep) << c.name;
    EXPECT_EQ(v.cell_door_open, c.door_open) << c.name;
    EXPECT_FALSE(v.kept_town_name) << "things kept while in the cell: " << c.name;
    EXPECT_EQ(v.kept_things, 5) << c.name;
    EXPECT_EQ(v.kept_gold, 40) << c.name;
  }
}

TEST(LawView, ShowsTheKeptThingsTheHuntTheLockAndTheNotes) {
  LawViewWorld w;
  const std::uint32_t p = w.add_player(0.0, 0.0);
  LawRecord& r = w.record(p);
  r.held_goods.emplace();
  r.held_goods->items = {{.count = 4}};
  r.held_goods->place = 1;
  r.held_goods->coins = 9;
  r.hunt.emplace();
  r.hunt->hunters = {0, 1, 2};
  r.hunt->last_seen = 941;
  r.hunt->place = 0;
  r.hunt->armed = 1;
  const auto errand = [](std::int64_t started, std::int64_t duration) {
    Errand e;
    e.started = started;
    e.duration = duration;
    return e;
  };
  // Progress is the time run over the duration: (1000 − 900) / 400 = 0.25.
  r.errand = errand(900, 400);
  // The number in the key carries the town above its low 11 bits: (1 << 11) | 3 is in Brook, 0 <<
  // 11 in Ashford. Notes are expected by rising key, so Ashford's comes first though it is written
  // second, and the text passes through unchanged, line break included.
  r.marks = {{{(1u << 11) | 3, "\nhousehold:4"}, 1}, {{0u << 11, "a key"}, 0}};
  r.last_deed = 880;
  r.seen = 0;
  LawView v = w.view(p);
  EXPECT_EQ(v.kept_town_name, "Brook");
  EXPECT_EQ(v.kept_things, 4);
  EXPECT_EQ(v.hunt_town_name, "Ashford");
  EXPECT_EQ(v.hunt_seers, 3u);
  EXPECT_TRUE(v.hunt_seen_now);  // 59 ticks ago
  EXPECT_TRUE(v.hunt_fighting);
  EXPECT_FALSE(v.hunt_yielded);
  EXPECT_DOUBLE_EQ(v.lock_progress.value_or(-1.0), 0.25);
  EXPECT_EQ(v.notes, (std::vector<std::string>{"a key (Ashford)", "\nhousehold:4 (Brook)"}));
  EXPECT_EQ(v.seen_tick, 880);
  EXPECT_EQ(v.watched, false);

  r.hunt->last_seen = 940;  // 60 ticks ago
  r.errand = errand(1000 - 30, 1);
  v = w.view(p);
  EXPECT_FALSE(v.hunt_seen_now);
  EXPECT_DOUBLE_EQ(v.lock_progress.value_or(-1.0), 1.0) << "capped at 1; a duration below 2 counts as 1";
  r.errand = errand(1010, 20);
  // A start 10 ticks ahead of the clock gives (1000 − 1010) / 20. The fallback of 0.0 makes an
  // absent progress fail as well.
  EXPECT_DOUBLE_EQ(w.view(p).lock_progress.value_or(0.0), -0.5) << "no lower cap";
}

// A body too far below drops out however near it is: in the first row the one at 1.0 m lies 2 m
// lower, so Hob at 1.2 m is taken. A height of 1.4 m still passes. On equal distance the lower key
// wins.
TEST(LawView, TakesTheNearestBodyWithinReachAndHeight) {
  struct Case {
    std::string_view name;
    std::vector<std::tuple<std::uint32_t, std::uint32_t, double, double>> bodies;  // key, person, distance, y
    std::optional<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"the nearer one lies 2 m lower", {{5, 0, 1.0, -2.0}, {6, 1, 1.2, 0.0}}, "Hob"},
      {"equally near: the earlier key stays", {{5, 2, 1.5, 0.0}, {6, 0, 1.5, 0.0}}, "Ann"},
      {"1.9 m is out of reach", {{5, 0, 1.9, 0.0}}, std::nullopt},
      {"nearest of two", {{5, 0, 1.5, 0.0}, {6, 2, 0.5, 1.4}}, "Ann"},
  };
  for (const Case& c : cases) {
    LawViewWorld w;
    const std::uint32_t p = w.add_player(0.0, 0.0);
    // Only Hob, person 1, is entered as robbed, so `body_flag` must be set exactly when his body
    // is the one chosen.
    for (const auto& [key, person, d, y] : c.bodies) w.add_body(key, person, d, 0.0, y, person == 1);
    const LawView v = w.view(p);
    EXPECT_EQ(v.body_name, c.expected) << c.name;
    EXPECT_EQ(v.body_flag, c.expected == "Hob") << c.name;
  }
}

TEST(LawView, ChangesNothingInTheWorld) {
  LawViewWorld w;
  const std::uint32_t p = w.add_player(0.0, 0.0);
  w.record(p).wanted[0] = 3.0;
  // A copy, because a reference would follow a change and still compare equal.
  const auto before = w.world.resource<Law>().records;
  const ov_ecs::Tick tick = w.world.change_tick();
  (void)w.view(p);
  EXPECT_FALSE(law_view(w.world, 999));
  EXPECT_EQ(w.world.resource<Law>().records, before);
  EXPECT_FALSE(w.world.resource<Law>().records.contains(999)) << "no record is made for a stranger";
  EXPECT_EQ(w.world.change_tick(), tick);
}

// `EXPECT_DEATH` runs its statement in a child process and matches the pattern against the error
// output. The pattern wants the resource's name and then view.cpp, so the message has to point to
// the code that asked for the resource.
TEST(LawViewDeathTest, StopsWhenTheLawOrTheFightsAreMissing) {
  {
    LawViewWorld w;
    const std::uint32_t p = w.add_player(0.0, 0.0);
    w.world.remove_resource<Law>();
    EXPECT_DEATH((void)law_view(w.world, p), "Resource does not exist: .*Law.*view\\.cpp");
  }
  {
    LawViewWorld w;
    const std::uint32_t p = w.add_player(0.0, 0.0);
    w.world.remove_resource<fighters::Fights>();
    EXPECT_DEATH((void)law_view(w.world, p), "Resource does not exist: .*Fights.*view\\.cpp");
  }
}

}  // namespace
}  // namespace ov_sim::systems::law::view
