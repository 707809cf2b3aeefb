/*
 * Exercises the wild animals on a small fixed world, from cell planning and spawning to senses,
 * behaviour and wounds. The fixture `WildWorld` owns a real simulation and the wildlife state, and
 * `fight` runs a callback inside a one-system schedule to get at the fight parameter. Some tests
 * drive whole ticks through `run`, so planning and forgetting build up over several calls. Others
 * fill a roster by hand and step one local animal that is never added to the wildlife's own map.
 * Seeds are fixed at 3, so the results repeat.
 */
#include "ov_sim/systems/life/wildlife.hpp"

#include "ov_rules/items.hpp"
#include "ov_sim/builder.hpp"
#include "ov_sim/empty_world.hpp"
#include "ov_sim/lookups.hpp"
#include "ov_sim/spawn.hpp"
#include "ov_sim/systems/combat/animals.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace ov_sim::systems::life {
namespace {

// The flat plain with a pond: water 2 m deep where x < −60.
struct PondWorld : EmptyWorld {
  // The shore is exclusive: x = -60 itself is dry. z is ignored, so the pond runs without end
  // along that axis.
  std::optional<double> water_level_at(double x, double) const override {
    return x < -60 ? std::optional(2.0) : std::nullopt;
  }
};

// Both bounds are inclusive, so (-8, 7) gives 16 × 16 = 256 chunk records, each with its own
// default-made solids.
world_data::Props props_around(std::int32_t lo, std::int32_t hi) {
  world_data::Props props;
  for (std::int32_t j = lo; j <= hi; ++j) {
    for (std::int32_t i = lo; i <= hi; ++i) {
      props.props[ov_world::ChunkCoord{i, j}] = std::make_shared<const ov_world::chunk_data::ChunkSolids>();
    }
  }
  return props;
}

// A simulation world standing on `world` (the pond by default) for the fight parameter, with one player at the
// origin.
struct WildWorld {
  // The ground is swapped in the constructor body, after the members are built, so the player is
  // spawned before `world` takes its place. The simulation owns the ground from then on.
  explicit WildWorld(std::unique_ptr<ground::WorldAccess> world = std::make_unique<PondWorld>()) {
    sim.world.resource_mut<ground::Ground>().access = std::move(world);
  }
  // Members are built in the order they are declared, and spawning the player needs `sim.world`,
  // so `sim` must stay above `player`.
  Simulation sim = new_simulation(OptionsRecord{.seed = 3, .options = WorldOptions{}});
  std::uint32_t player = spawn_player(sim.world, 0, 0, 0, 0);
  Wildlife wildlife = starting_wildlife(3);
  residency::LifeIds life_ids;
  WildScratch scratch;
  world_data::Props props = props_around(-8, 7);
  std::vector<residency::Watcher> watchers;

  const ground::WorldAccess& ground() { return *sim.world.resource<ground::Ground>(); }
  void watch(double x, double z) { watchers.push_back({.x = x, .z = z, .facing_x = 0, .facing_z = -1, .id = 1}); }
  // Runs `body` once inside a system holding the fight parameter.
  void fight(std::function<void(combat::FightParam&)> body) {
    // A new schedule is built for each call. The system holds `body` by reference, which works
    // because the schedule runs and is destroyed before this method returns.
    ov_ecs::Schedule schedule("test");
    schedule.add_systems(ov_ecs::system("fight", [&body](combat::FightParam f) { body(f); }));
    if (!schedule.initialize(sim.world)) ov_base::fatal("the test schedule doesn't build");
    schedule.run(sim.world);
  }
  // The default phase of 0.2 is full daylight, as the first test checks. `wildlife`, `life_ids`
  // and `scratch` carry over between calls, so repeated runs act as successive ticks.
  void run(double phase = 0.2) {
    fight([&](combat::FightParam& f) {
      WildlifeTick in{.fight = f, .watchers = watchers, .props = props, .realm = nullptr, .seed = 3, .phase = phase};
      run_wildlife(in, wildlife, life_ids, scratch);
    });
  }
};

// Makes a healthy animal at rest, with its home and target where it stands. It belongs to no
// roster until a test sets `cell`, and every animal made here has the same life id.
WildAnimal animal(WildKind kind, double x, double z) {
  WildAnimal a;
  a.kind = kind;
  a.x = a.home_x = a.target_x = x;
  a.z = a.home_z = a.target_z = z;
  a.health = a.max_health = a.credited_health = wild_kind(kind).health;
  a.timer = 100;
  a.life_id = 0x90000000u;
  a.state = kind == WildKind::Owl ? WildState::Perched : kind == WildKind::Fish ? WildState::Swimming : WildState::Idle;
  return a;
}

TEST(Wildlife, DaylightAndWhoIsAwake) {
  struct Case {
    double phase;
    double light;
  };
  // Light is still full at 0.46 and half gone at 0.48, which pins down the evening fade; 0.98
  // checks the half-lit point on the morning side.
  for (const Case c : {Case{0.2, 1.0}, Case{0.48, 0.5}, Case{0.7, 0.0}, Case{0.98, 0.5}, Case{0.46, 1.0}}) {
    EXPECT_NEAR(daylight(c.phase), c.light, 1e-12) << c.phase;
  }
}

TEST(WildCells, AWatcherAtTheOriginWatchesSixteenCellsAndPlansFourATick) {
  WildWorld w;
  w.watch(0, 0);
  w.run();
  // Cells are 40 m wide: cell (0, 0) has its centre at (20, 20) and cell (-3, 0) at (-100, 20).
  // Indices -2 to 1 on both axes therefore cover -80 m to 80 m, 4 × 4 = 16 cells.
  EXPECT_EQ(w.scratch.cells.size(), 16u);
  EXPECT_EQ(w.scratch.cells.front(), (CellKey{-2, -2}));
  EXPECT_EQ(w.scratch.cells.back(), (CellKey{1, 1}));
  EXPECT_EQ(w.wildlife.rosters.size(), 4u);
  // Four cells are planned each tick, so three more ticks bring 4 rosters to 16.
  for (int i = 0; i < 3; ++i) w.run();
  EXPECT_EQ(w.wildlife.rosters.size(), 16u);
}

TEST(WildCells, TheArenaKeepsThirtyMetresEmptyAndFarCellsAreForgotten) {
  // Cell (−3, 0) lies in the pond (centre (−100, 20)): surveyed, it has fish.
  WildWorld w;
  w.watch(-100, 20);
  for (int i = 0; i < 4; ++i) w.run();
  ASSERT_TRUE(w.wildlife.rosters.contains(CellKey{-3, 0}));
  const auto& roster = w.wildlife.rosters.at(CellKey{-3, 0});
  EXPECT_FALSE(roster.empty());
  // The cell spans x from -120 to -80, wholly inside the pond, so no land animal may be planned
  // there.
  for (const WildSlot& s : roster) EXPECT_EQ(s.kind, WildKind::Fish);

  struct Arena : PondWorld {
    double at;
    std::optional<ground::Circle> arena() const override { return ground::Circle{-100 + at, 20, 50}; }
  };
  // Only the distance between the arena's centre and the cell's centre changes. 29.9 m leaves the
  // roster empty and exactly 30.0 m does not, so the limit is exclusive.
  for (const auto& [at, empty] : {std::pair{29.9, true}, std::pair{30.0, false}}) {
    auto world = std::make_unique<Arena>();
    // The offset must be set before the world is moved into the fixture, as the pointer is empty
    // afterwards.
    world->at = at;
    WildWorld a(std::move(world));
    a.watch(-100, 20);
    for (int i = 0; i < 4; ++i) a.run(0.0);
    EXPECT_EQ(a.wildlife.rosters.at(CellKey{-3, 0}).empty(), empty) << at;
  }

  // The same world and seed plan the same roster again after the cell is forgotten.
  const std::vector<WildSlot> first = roster;
  // Live ids and animals are cleared together, so that no slot names an animal that is gone.
  for (auto& [key, slots] : w.wildlife.rosters) {
    for (WildSlot& s : slots) s.live_id = 0;
  }
  w.wildlife.animals.clear();
  // The watcher stands `d` metres from the centre of cell (0, 0). An empty roster still counts as
  // a planned cell, so `contains` tells kept from forgotten.
  for (const auto& [d, kept] : {std::pair{280.0, true}, std::pair{281.0, false}}) {
    WildWorld f;
    f.wildlife.rosters[CellKey{0, 0}] = {};
    f.watch(20 + d, 20);
    plan_cells(f.watchers, f.wildlife, f.scratch, f.ground(), world_data::Props{}, nullptr, 3);
    EXPECT_EQ(f.wildlife.rosters.contains(CellKey{0, 0}), kept) << d;
  }
  w.watchers.clear();
  w.run();
  EXPECT_FALSE(w.wildlife.rosters.contains(CellKey{-3, 0}));
  w.watch(-100, 20);
  for (int i = 0; i < 4; ++i) w.run();
  std::vector<WildSlot> again = w.wildlife.rosters.at(CellKey{-3, 0});
  // Live ids depend on which animals happened to spawn, not on the plan, so both copies have them
  // zeroed before the comparison.
  for (WildSlot& s : again) s.live_id = 0;
  std::vector<WildSlot> before = first;
  for (WildSlot& s : before) s.live_id = 0;
  EXPECT_EQ(again, before);
}

TEST(WildSpawning, ThePopulationCapStopsTheTick) {
  WildWorld w;
  w.watch(0, 0);
  w.wildlife.rosters[CellKey{5, 5}] = {WildSlot{.x = 1, .z = 0, .kind = WildKind::Fish},
                                        WildSlot{.x = 2, .z = 0, .kind = WildKind::Rabbit},
                                        WildSlot{.x = 3, .z = 0, .kind = WildKind::Fish}};
  // The last number of each candidate is its index in the roster above, so fish, rabbit and fish
  // are offered in that order.
  w.scratch.candidates = {{1, CellKey{5, 5}, 0}, {2, CellKey{5, 5}, 1}, {3, CellKey{5, 5}, 2}};
  // The count starts at 29.0 and a fish adds 0.5. The rabbit would pass the cap, and that ends the
  // pass, so the second fish stays unspawned although it is as small as the first.
  spawn_candidates(w.wildlife, w.scratch, {}, 29.0, w.life_ids, w.ground());
  ASSERT_EQ(w.wildlife.animals.size(), 1u) << "the fish fits at 29.5; the rabbit does not, nor anything after";
  EXPECT_EQ(w.wildlife.animals.begin()->second.kind, WildKind::Fish);
  EXPECT_EQ(w.wildlife.rosters.at(CellKey{5, 5})[2].live_id, 0u);
}

TEST(WildSenses, TheNearestThreatByRatio) {
  const WildAnimal deer = animal(WildKind::Deer, 0, 0);
  struct Case {
    const char* name;
    WildAnimal who;
    std::vector<Threat> threats;
    bool found;
    bool mount;
  };
  // 11.7 m and 11.8 m bracket the distance at which a deer notices a sheathed threat. In the last
  // case both threats are 5 m away, so plain distance would tie and only the ratio can put the
  // horse first.
  const Case cases[] = {
      {"sheathed at 11.7 m", deer, {Threat{.x = 11.7, .sheathed = true}}, true, false},
      {"sheathed at 11.8 m", deer, {Threat{.x = 11.8, .sheathed = true}}, false, false},
      {"on foot at 18 m", deer, {Threat{.x = 18}}, true, false},
      {"a horse at 28 m", deer, {Threat{.x = 28, .mount = true}}, true, true},
      {"a fish ignores the bank", animal(WildKind::Fish, 0, 0), {Threat{.x = 1}}, false, false},
      {"a fish flees a wader", animal(WildKind::Fish, 0, 0), {Threat{.x = 3.9, .wading = true}}, true, false},
      {"the horse's ratio wins", animal(WildKind::Rabbit, 0, 0), {Threat{.x = 5}, Threat{.z = 5, .mount = true}},
       true, true},
  };
  for (const Case& c : cases) {
    const auto t = nearest_threat(c.who, c.threats, 1.0, kWildStealthFactor);
    EXPECT_EQ(t.has_value(), c.found) << c.name;
    if (t) {
      EXPECT_EQ(t->mount, c.mount) << c.name;
    }
  }
}

TEST(WildBehaviour, TheOwlLeavesAtDawnAndItsSlotRests) {
  WildWorld w;
  w.wildlife.rosters[CellKey{0, 0}] = {WildSlot{.x = 10, .z = 10, .kind = WildKind::Owl}};
  WildAnimal owl = animal(WildKind::Owl, 10, 10);
  // The cell links this local owl to the roster entry above, which is where its departure is
  // recorded.
  owl.cell = CellKey{0, 0};
  w.fight([&](combat::FightParam& f) {
    WildStepContext ctx{.fight = f, .wildlife = w.wildlife, .threats = {}, .solids = w.scratch.solids,
                        .daylight = 0.5};
    EXPECT_TRUE(step_animal(owl, ctx));
    EXPECT_EQ(owl.state, WildState::FlyingOff);
    EXPECT_LT(owl.vel_x, 0) << "startled from +x, it flies toward −x";
    // The final call, which returns false, is not counted. 120 steps at 30 ticks a second make the
    // 4 s.
    int ticks = 0;
    while (step_animal(owl, ctx)) ++ticks;
    EXPECT_EQ(ticks, 120);  // 4 s later, gone
  });
  EXPECT_EQ(w.wildlife.rosters.at(CellKey{0, 0})[0].resting, 1u);
  EXPECT_EQ(w.wildlife.rosters.at(CellKey{0, 0})[0].rest_left, 120);
}

// The pond with a jetty: a deck 1.5 m above the ground over the shore and the water by x = -60. A body is
// lifted onto the deck only from within 0.6 m below its top, or when no height of its own is given.
struct JettyPond : PondWorld {
  static constexpr double kDeck = 1.5;
  // The deck reaches 3 m over the water and 4 m over the shore, edges excluded, so the frog at x =
  // -59 starts beneath it.
  static bool on_jetty(double x, double z) { return x > -63 && x < -56 && std::fabs(z) < 2; }
  std::optional<double> raised_top_at(double x, double z, std::optional<double>) const override {
    return on_jetty(x, z) ? std::optional(kDeck) : std::nullopt;
  }
  double raise_by_deck(double x, double z, double h, std::optional<double> body) const override {
    // With ground at 0, a body at 1.0 is above 1.5 - 0.6 = 0.9 and is lifted to 1.5, while one at
    // 0.5 stays at 0. A surface already higher than the deck is never lowered.
    const std::optional<double> top = raised_top_at(x, z, body);
    return top && *top > h && (!body || *body >= *top - 0.6) ? *top : h;
  }
};

TEST(WildBehaviour, AFrogLeapsUnderAJettyNotOntoIt) {
  WildWorld w(std::make_unique<JettyPond>());
  w.wildlife.rosters[CellKey{-2, 0}] = {WildSlot{.x = -59, .z = 0, .kind = WildKind::Frog}};
  WildAnimal frog = animal(WildKind::Frog, -59, 0);
  frog.cell = CellKey{-2, 0};
  double highest = frog.y;
  // A person on foot 2 m inland sends it leaping for the water.
  const std::vector<Threat> threats{Threat{.x = -57, .z = 0}};
  w.fight([&](combat::FightParam& f) {
    WildStepContext ctx{.fight = f, .wildlife = w.wildlife, .threats = threats, .solids = w.scratch.solids};
    // A failed ASSERT in here leaves only the lambda, and the test goes on after `fight`. The loop
    // below ends when the step reports that the frog is gone.
    ASSERT_TRUE(step_animal(frog, ctx));
    ASSERT_EQ(frog.state, WildState::Leaping);
    EXPECT_LT(frog.vel_x, 0) << "toward the pond";
    while (step_animal(frog, ctx)) highest = std::max(highest, frog.y);
  });
  // From the shore's ground the arc rises 0.6 m at most, well below the deck over it.
  EXPECT_LT(highest, 0.61);
}

TEST(WildWounds, SharesBleedingAndMeat) {
  WildWorld w;
  w.wildlife.rosters[CellKey{0, 0}] = {WildSlot{.x = 10, .z = 10, .kind = WildKind::Deer}};
  WildAnimal deer = animal(WildKind::Deer, 10, 10);
  deer.cell = CellKey{0, 0};
  deer.health -= 10;
  w.fight([&](combat::FightParam& f) { combat::credit_wild_damage(f, deer, w.player, 1); });
  ASSERT_EQ(deer.shares.size(), 1u);
  EXPECT_DOUBLE_EQ(deer.shares[0].share, 0.25);
  // Health falls from 30 to -10, but only the 30 that was left earns a share, so the overkill adds
  // nothing.
  deer.health -= 40;
  w.fight([&](combat::FightParam& f) { combat::credit_wild_damage(f, deer, w.player, 1); });
  EXPECT_DOUBLE_EQ(deer.shares[0].share, 1.0) << "0.25 + min(30 / 40, 1)";

  struct Case {
    double rain;
    double lost;
  };
  for (const Case c : {Case{0.0, 20.0}, Case{1.0, 10.0}}) {
    WildAnimal bleeding = animal(WildKind::Deer, 10, 10);
    bleeding.bleed_left = 4.0;
    bleeding.attacker = w.player;
    w.fight([&](combat::FightParam& f) {
      WildStepContext ctx{.fight = f, .wildlife = w.wildlife, .threats = {}, .solids = w.scratch.solids,
                          .rain = c.rain};
      // 200 ticks are about 6.7 s, longer than the 4 s of bleeding, so the wound has run out. Dry
      // weather costs 5 health a second, 20 in all, and full rain halves that.
      for (int i = 0; i < 200; ++i) step_animal(bleeding, ctx);
    });
    // 4 s lose 1/30 a tick in floating point: the count may run one tick over.
    EXPECT_NEAR(40 - bleeding.health, c.lost, 5.0 / 30 + 1e-9) << c.rain;
    ASSERT_FALSE(bleeding.shares.empty());
    EXPECT_EQ(bleeding.shares[0].skill, 3);
  }

  // A kill with a Hunter's Charm worn drops two pieces of meat; without one, one.
  for (const bool charm : {false, true}) {
    auto entity = find_entity_mut(w.sim.world, w.player);
    ASSERT_TRUE(entity);
    // The slot is written in both passes, so the case without a charm doesn't depend on what the
    // player wears at the start.
    entity->get_mut<fighting::Gear>()->worn[5] =
        charm ? *ov_rules::items::find_item_kind("huntersCharm") : ov_rules::items::kNoItem;
    WildAnimal rabbit = animal(WildKind::Rabbit, 3, 3);
    rabbit.cell = CellKey{0, 0};
    w.fight([&](combat::FightParam& f) { combat::kill_wild_animal(f, w.wildlife, rabbit, w.player); });
    EXPECT_EQ(rabbit.state, WildState::Dead);
    const auto& loot = w.sim.world.resource<belongings::Loot>();
    ASSERT_FALSE(loot.list.empty());
    // The newest drop is last in the list. The charm raises the count of that one drop.
    EXPECT_EQ(loot.list.back().count, charm ? 2u : 1u);
    EXPECT_EQ(w.wildlife.rosters.at(CellKey{0, 0})[0].rest_left, 300);
  }
}

}  // namespace
}  // namespace ov_sim::systems::life
