/*
 * Drives the death-drops system tick by tick and checks the health, packs, sacks and events it
 * leaves, then calls `choose_wake_place` directly on a small realm. `Fall` prepares a fallen
 * knight with a pack and a place to wake at, and `Reading` adds a second player who reads a scroll
 * over him. Their helpers treat events differently: `run_until` lets them gather over the whole
 * run, while `read` clears them before each tick, so that only the last tick's events remain to be
 * checked. Expected tick numbers depend on how the timers add up, so a change of tick length or of
 * the order of additions moves them.
 */
#include "ov_sim/systems/acts/death_drops.hpp"

#include "ov_realm/realm.hpp"
#include "ov_rules/items.hpp"
#include "ov_sim/systems/acts/coop.hpp"
#include "ov_sim/testing/acts_world.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace ov_sim::systems::acts {
namespace {

using testing::ActsWorld;
using ov_rules::items::kScrollRevive;

// A realm with a found waystone at (100, 0); a knight "Ser Ash" fallen at the origin with 5 gold and a potion.
struct Fall {
  // Must stay declared before `schedule`, whose initialiser calls into it: members are initialised
  // in declaration order.
  ActsWorld w;
  std::uint32_t fallen = 0;
  ov_ecs::Schedule schedule;

  // The defaults satisfy the waking rule; a test that wants it broken passes another game type or
  // respawn option.
  explicit Fall(GameType type = GameType::Exploration,
                ov_rules::options::Respawn respawn = ov_rules::options::Respawn::Yes)
      : schedule(w.schedule<&death_system>()) {
    w.world.resource_mut<WorldOptions>().type = type;
    w.world.resource_mut<WorldOptions>().respawn = respawn;
    w.set_realm(ActsWorld::waystones({{100.0, 0.0}}));
    w.found().found = {0};
    fallen = w.add_player(0.0, 0.0, fighting::Combat{.state = fighting::kCombatFallen});
    // `Gear` has to be inserted before `gear` is called below, since that helper dereferences the
    // component. The `Knight` name is the one sacks are matched to as owner.
    w.world.insert(w.entity(fallen), fighting::Gear{}, belongings::Knight{"Ser Ash"});
    gear(fallen).gold = 5;
    ov_rules::items::inventory_add(gear(fallen), 1, 1);
  }
  fighting::Gear& gear(std::uint32_t id) { return *w.get<fighting::Gear>(id); }
  // Runs ticks until `done` holds or `limit` ticks ran; the first tick confirms the prompt. Returns the ticks.
  template <class Done>
  int run_until(Done done, int limit) {
    for (int tick = 1; tick <= limit; ++tick) {
      w.clear_inputs();
      // Confirming on one tick is enough: the later ticks carry no input, so the waking must go on
      // from what the knight's own record holds.
      if (tick == 1) w.input(fallen).confirm = true;
      schedule.run(w.world);
      if (done()) return tick;
    }
    // 0 means that `done` never held, which cannot be confused with a tick because ticks count
    // from 1.
    return 0;
  }
  bool awake() { return w.get<fighting::Combat>(fallen)->state == 0; }
};

// Loaded ground still costs the 0.8 s wait, whose sum is reached on the 25th addition. Ground that
// never loads holds him only until tick 600, when he wakes regardless; the limit of 700 leaves
// room to notice a later waking.
TEST(DeathDrops, AKnightWhoGivesUpWakesOnTheTwentyFifthTickOrTheSixHundredth) {
  struct Case {
    const char* name;
    bool loaded;
    bool empty_pack;
    int wakes_on;
  };
  const Case cases[] = {
      {"loaded destination", true, false, 25},
      {"never loaded", false, false, 600},
      {"an empty pack leaves no sack", true, true, 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fall f;
    *f.w.loaded = c.loaded;
    // Replaces the gold and potion given by the constructor, so both counts in `WokeUp` must be 0
    // and no sack may appear, while the waking itself is unchanged.
    if (c.empty_pack) f.gear(f.fallen) = fighting::Gear{};
    // Starting from 0 makes the 100 checked below proof that waking restores the health.
    f.w.get<components::Health>(f.fallen)->current = 0.0;
    EXPECT_EQ(f.run_until([&] { return f.awake(); }, 700), c.wakes_on);
    // No event is cleared during the run, so a list of exactly one also proves that the start is
    // not announced again on the ticks spent waiting.
    EXPECT_EQ(f.w.sent<WakeStarted>(), (std::vector{WakeStarted{"Stone", 100.0, 0.0, f.fallen}}));
    const std::uint32_t gold = c.empty_pack ? 0 : 5;
    const std::uint32_t stacks = c.empty_pack ? 0 : 1;
    EXPECT_EQ(f.w.sent<WokeUp>(), (std::vector{WokeUp{"Stone", 100.0, 3.0, 0.0, f.fallen, gold, stacks}}));
    EXPECT_EQ(f.w.world.resource<belongings::Sacks>().list.size(), c.empty_pack ? 0u : 1u);
    EXPECT_EQ(f.w.get<components::Health>(f.fallen)->current, 100.0);
    EXPECT_FALSE(f.w.get<belongings::Mortal>(f.fallen)->death.has_value());
  }
}

TEST(DeathDrops, AFourthSackOfTheSameOwnerPushesTheOldestOut) {
  Fall f;
  auto& sacks = f.w.world.resource_mut<belongings::Sacks>().list;
  // Ids 900 to 902 go in oldest first. The owner's name must equal the fallen knight's, because
  // the limit of three counts sacks per owner.
  for (std::uint32_t k = 0; k < 3; ++k) sacks.push_back({.owner = "Ser Ash", .id = 900 + k});
  // One tick suffices: the sack is made when the knight confirms, not when he wakes.
  f.run_until([] { return true; }, 1);
  ASSERT_EQ(sacks.size(), 3u);
  EXPECT_EQ(sacks.front().id, 901u);
  const auto changed = f.w.sent<belongings::SackChanged>();
  // The new sack brings the list to four and 900 is taken from the front, leaving 901 first. The
  // removal is the second of the tick's two events.
  ASSERT_EQ(changed.size(), 2u);
  EXPECT_EQ(changed[1].change, belongings::SackChange::Removed);
  EXPECT_EQ(changed[1].sack, 900u);
}

TEST(DeathDrops, WithoutTheWakingRuleAFallenKnightCannotGiveUp) {
  const std::pair<GameType, ov_rules::options::Respawn> rules[] = {
      {GameType::Waves, ov_rules::options::Respawn::Yes},
      {GameType::Exploration, ov_rules::options::Respawn::Never},
  };
  // Each pair breaks one half of the rule and keeps the other. The 30 ticks go past the 25 that a
  // permitted waking takes, so a result of 0 means refusal and not merely a wait.
  for (const auto& [type, respawn] : rules) {
    Fall f(type, respawn);
    EXPECT_EQ(f.run_until([&] { return f.awake(); }, 30), 0);
    EXPECT_TRUE(f.w.sent<WakeStarted>().empty());
  }
}

// A reader with a scroll in bag place 2, standing 1 m from the fallen knight, reading over him.
struct Reading : Fall {
  std::uint32_t reader = 0;

  explicit Reading(GameType type = GameType::Exploration) : Fall(type) {
    reader = w.add_player(1.0, 0.0);
    w.world.insert(w.entity(reader), fighting::Gear{});
    gear(reader).bag[2] = {.state = ov_rules::items::StackState::Loose, .count = 1, .kind = kScrollRevive};
    // Puts the reading in progress directly, with nothing elapsed, instead of going through the
    // use of the scroll.
    w.get<belongings::Mortal>(reader)->mark = belongings::MortalMark{.id = fallen, .kind = 2, .value = 0.0};
    // 40 percent of 101 is 40.4, so the result shows the rounding, which a maximum of 100 would
    // hide.
    w.get<components::Health>(fallen)->maximum = 101.0;
  }
  // Returns the tick on which the reader's mark disappeared, whether the reading succeeded or was
  // stopped, or 0 if it outlasted `limit`. With `disturb_on` at 0 the empty `disturb` is never
  // called, as ticks start at 1.
  int read(int limit, int disturb_on = 0, std::function<void()> disturb = {}) {
    for (int tick = 1; tick <= limit; ++tick) {
      w.clear_inputs();
      w.clear_events();
      // Comes after the clearing and before the run, so that an event sent by `disturb` is still
      // there for the system to see in the same tick.
      if (tick == disturb_on) disturb();
      schedule.run(w.world);
      if (!w.get<belongings::Mortal>(reader)->mark) return tick;
    }
    return 0;
  }
};

// The reading lasts 3.0 s, which the running sum first reaches on the 91st addition.
TEST(DeathDrops, AReadingRaisesTheFallenOnTheNinetyFirstTickAtFortyPercent) {
  Reading r;
  EXPECT_EQ(r.read(200), 91);
  EXPECT_EQ(r.w.get<fighting::Combat>(r.fallen)->state, 0);
  EXPECT_EQ(r.w.get<components::Health>(r.fallen)->current, 40.0) << "40.4 rounds to 40";
  EXPECT_TRUE(r.gear(r.reader).bag[2].is_empty());
  EXPECT_EQ(r.w.sent<Revived>(), (std::vector{Revived{r.fallen, r.reader, 1}}));
  ASSERT_EQ(r.w.world.resource<events::Events>().log.size(), 2u);
  EXPECT_EQ(r.w.world.resource<events::Events>().log[0].kind(), 0x42) << "the scroll is used, then he rises";
}

TEST(DeathDrops, AReadingStopsWithItsReasonAndTheProgressFallsBack) {
  struct Case {
    const char* name;
    std::function<void(Reading&)> disturb;
    ReadingChange want;
  };
  const Case cases[] = {
      {"the reader is hurt",
       [](Reading& r) { events::send(r.w.events(), combat::PlayerHurt{.damage = 1.0, .player = r.reader}); },
       ReadingChange::ReaderDownOrHurt},
      {"the reader strays beyond radius + 3.5 m",
       [](Reading& r) { r.w.get<components::Body>(r.reader)->x = 3.91; }, ReadingChange::OutOfReach},
      {"the scroll leaves the pack", [](Reading& r) { r.gear(r.reader).bag[2] = {}; }, ReadingChange::Gone},
      {"the fallen knight gives up",
       [](Reading& r) { r.w.get<belongings::Mortal>(r.fallen)->death = belongings::DeathRecord{}; },
       ReadingChange::Gone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reading r;
    r.read(40);
    // After 40 of the 91 ticks the progress is about 0.44, so there is something to lose when the
    // reading stops.
    EXPECT_GT(r.w.get<belongings::Mortal>(r.fallen)->revive, 0.4);
    // A single tick with the disturbance in it must end the reading at once; 0 here would mean
    // that the mark survived.
    EXPECT_EQ(r.read(1, 1, [&] { c.disturb(r); }), 1);
    EXPECT_EQ(r.w.sent<ScrollReading>(), (std::vector{ScrollReading{r.reader, r.fallen, c.want}}));
    // The fall back to 0 is required when harm or distance stops the reading; for `Gone` the
    // progress is left unchecked.
    if (c.want != ReadingChange::Gone) {
      EXPECT_EQ(r.w.get<belongings::Mortal>(r.fallen)->revive, 0.0);
    }
  }
}

TEST(DeathDrops, ACarriedSackIsDroppedWhereItsCarrierFallsOrSetDownAtItsOwnersFeet) {
  struct Case {
    const char* name;
    double carrier_x;
    std::uint8_t carrier_state;
    bool owner_carries;
    std::vector<belongings::SackChange> want;
  };
  // The owner stands at the origin, so `carrier_x` is the distance between the two: 2.5 still
  // counts as reached and 2.6 does not. In the last case the holder is the owner himself, at
  // distance 0 from his own feet, and the sack must stay with him.
  const Case cases[] = {
      {"the carrier falls", 10.0, fighting::kCombatFallen, false, {belongings::SackChange::Dropped}},
      {"the carrier reaches the standing owner", 2.5, 0, false, {belongings::SackChange::SetDown}},
      {"the carrier is still far", 2.6, 0, false, {}},
      {"the owner carries his own", 0.0, 0, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ActsWorld w;
    const std::uint32_t owner = w.add_player(0.0, 0.0);
    w.world.insert(w.entity(owner), fighting::Gear{}, belongings::Knight{"Ser Ash"});
    const std::uint32_t carrier = w.add_player(c.carrier_x, 0.0, fighting::Combat{.state = c.carrier_state});
    w.world.insert(w.entity(carrier), fighting::Gear{});
    w.world.resource_mut<belongings::Sacks>().list = {
        {.owner = "Ser Ash", .id = 77, .coins = 3, .holder = c.owner_carries ? owner : carrier}};
    w.run<&death_system>();
    std::vector<belongings::SackChange> got;
    for (const belongings::SackChanged& changed : w.sent<belongings::SackChanged>()) {
      got.push_back(changed.change);
      EXPECT_EQ(changed.knight, owner);
      // `word` names the carrier who brought the sack back, and is 0 when the sack was dropped;
      // `knight` is the owner in both cases.
      EXPECT_EQ(changed.word, changed.change == belongings::SackChange::SetDown ? carrier : 0u);
    }
    EXPECT_EQ(got, c.want);
  }
}

namespace wake_places {

// A realm with a waystone "Cairn" at (0, 100), a village "Brook" centred at (100, 0) and a hamlet "Thorpe"
// whose two buildings stand side by side: "A" at (-50, 0) facing +z, 6 m wide and 4 m deep, and "B" right
// in front of it at (-50, 4.5), turned to face +x, 4 m by 4 m.
std::shared_ptr<ov_realm::Realm> realm() {
  auto r = std::make_shared<ov_realm::Realm>();
  // Sites and places refer to these strings by index, for their names and for the places' kinds:
  // `.kind = 4` is "hamlet". Reordering the list changes which places count as settlements to wake
  // in directly.
  r->strings = {"Cairn", "Brook", "village", "Thorpe", "hamlet"};
  r->discovery_sites = {{.position = {0.0, 0.0, 100.0}, .name = 0}};
  r->places = {{.name = 1, .kind = 2, .centre = {100.0, 0.0}},
               {.name = 3, .kind = 4, .centre = {-50.0, 0.0}, .first_building = 0, .building_count = 2}};
  // `.place = 1` is Thorpe's index in `places`, not its name index, which is 3.
  r->buildings = {{.place = 1, .origin = {-50.0, 0.0}, .footprint_size = {6.0, 4.0}},
                  {.place = 1, .origin = {-50.0, 4.5}, .rot_cos = 0.0, .rot_sin = 1.0, .footprint_size = {4.0, 4.0}}};
  // One number serves for both axes, so the shrine lies at (7, 7).
  r->header.centre = 7;
  return r;
}

TEST(ChooseWakePlace, TheNearestFoundPlaceWinsAndAHamletGivesASpotBeforeABuilding) {
  struct Case {
    const char* name;
    // Indices into `discovery_sites`; `places` below holds indices into the realm's `places`, so
    // {0, 1} there means Brook and Thorpe.
    std::vector<std::uint32_t> waystones;
    std::set<std::uint32_t> places;
    double x, z;
    WakePlace expected;
  };
  // Buildings compete by the spot before them, not by their origin. From (-50, 10) B's origin is
  // nearer (5.5 m against 10 m), yet A wins, because its spot at (-50, 7) is 3 m away and B's at
  // (-47, 4.5) about 6.3 m. In the last case Cairn, about 103 m off, beats Brook at about 150 m.
  const Case cases[] = {
      {"nothing found: the shrine at the realm's centre", {}, {}, 0.0, 0.0,
       {.kind = 0, .name = "the shrine", .dest_x = 7.0, .dest_z = 7.0}},
      {"a found waystone", {0}, {0, 1}, 0.0, 90.0,
       {.kind = 0, .name = "Cairn", .dest_x = 0.0, .dest_z = 100.0, .known = true}},
      {"a found village", {0}, {0, 1}, 90.0, 0.0, {.kind = 0, .name = "Brook", .dest_x = 100.0, .dest_z = 0.0}},
      // A's front wall is at z 2; 1 m past it lies inside B (which spans z 2.5 to 6.5 and x -52 to -48),
      // so the point steps on until it clears B by half a metre, at z 7.
      {"a hamlet: before building A, stepped out past B", {0}, {0, 1}, -50.0, 10.0,
       {.kind = 1, .ref_x = -50.0, .ref_z = 0.0, .name = "Thorpe", .dest_x = -50.0, .dest_z = 7.0}},
      // B faces +x: its front wall is at x -48, and 1 m past it is already clear of both buildings.
      {"a hamlet: before building B", {}, {1}, -40.0, 4.5,
       {.kind = 1, .ref_x = -50.0, .ref_z = 4.5, .name = "Thorpe", .dest_x = -47.0, .dest_z = 4.5}},
      {"an unfound hamlet offers nothing", {0}, {0}, -50.0, 10.0,
       {.kind = 0, .name = "Cairn", .dest_x = 0.0, .dest_z = 100.0, .known = true}},
  };
  const auto r = realm();
  for (const Case& c : cases) {
    world_data::Found found;
    found.found = c.waystones;
    found.discovered = c.places;
    const WakePlace place = choose_wake_place(world_data::Realm{r}, found, c.x, c.z);
    EXPECT_EQ(place.kind, c.expected.kind) << c.name;
    EXPECT_EQ(place.name, c.expected.name) << c.name;
    EXPECT_NEAR(place.dest_x, c.expected.dest_x, 1e-9) << c.name;
    EXPECT_NEAR(place.dest_z, c.expected.dest_z, 1e-9) << c.name;
    EXPECT_NEAR(place.ref_x, c.expected.ref_x, 1e-9) << c.name;
    EXPECT_NEAR(place.ref_z, c.expected.ref_z, 1e-9) << c.name;
    EXPECT_EQ(place.known, c.expected.known) << c.name;
  }
}

TEST(ChooseWakePlace, WithoutARealmTheShrineIsAtTheOrigin) {
  // The asking position is away from the origin, so a result that merely echoed it would fail.
  const WakePlace place = choose_wake_place(world_data::Realm{}, world_data::Found{}, 30.0, 40.0);
  EXPECT_EQ(place.name, "the shrine");
  EXPECT_EQ(place.dest_x, 0.0);
  EXPECT_EQ(place.dest_z, 0.0);
  EXPECT_EQ(place.kind, 0u);
}

}  // namespace wake_places

}  // namespace
}  // namespace ov_sim::systems::acts
