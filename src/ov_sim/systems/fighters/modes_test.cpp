/*
 * Runs the foot modes one tick at a time in a small test town and checks the limits at which they
 * change a fighter's mode, action, motion or outcome. `ModeTown` enlists one person against one
 * player. Its `step` gathers the same pieces that a mode reads from the simulation, calls the mode
 * and stores the result. A test first writes the fighter's components, then steps, then reads the
 * components again. Most cases come in pairs on either side of a limit, so a change from "more
 * than" to "at least" shows up.
 */
#include "ov_sim/systems/fighters/modes.hpp"

#include "ov_base/math.hpp"
#include "ov_sim/systems/fighters/blows.hpp"
#include "ov_sim/systems/law/building_index.hpp"
#include "ov_sim/testing/fighters_town.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>

namespace ov_sim::systems::fighters {
namespace {

using testing::FightersTown;

// The persons of the test town by what the modes care about.
constexpr std::uint32_t kSmith = 0;     // resolve 1, weapon class 3
constexpr std::uint32_t kGoodwife = 1;  // resolve 2
constexpr std::uint32_t kGuard = 5;     // resolve 0, weapon class 1, shield
constexpr std::uint32_t kWatchman = 6;  // resolve 0, weapon class 0, no shield

// A town with one player and one fighter of `person`, enlisted against it in `mode`, standing at (x, z).
struct ModeTown {
  FightersTown t;
  std::uint32_t player = 0;
  std::uint32_t person = 0;

  // By default the fighter stands 2 m from the player, on the line x = 0. Tests that need another
  // distance move the fighter to z = 25 - distance and leave the player where it is.
  ModeTown(std::uint32_t who, std::uint8_t mode, double x = 0.0, double z = 23.0, double player_x = 0.0,
           double player_z = 25.0) {
    person = who;
    player = t.add_player(player_x, player_z);
    t.set_tick(10);
    t.enlist(person, mode, player);
    // The place is written after enlisting, so it overrides whatever position the fighter was
    // given there.
    components::Body& body = *t.get<components::Body>(t.fighter_of(person));
    body.x = x;
    body.z = z;
    body.y = 0.0;
    body.on_ground = 1;
  }

  // Each call looks the component up anew, so after a step it shows the state that step left
  // behind, including the written-back working copy.
  PersonFight& fight() { return *t.get<PersonFight>(t.fighter_of(person)); }
  fighting::Foe& foe() { return *t.get<fighting::Foe>(t.fighter_of(person)); }
  components::Body& body() { return *t.get<components::Body>(t.fighter_of(person)); }
  components::Health& health() { return *t.get<components::Health>(t.fighter_of(person)); }
  components::Body& player_body() { return *t.get<components::Body>(player); }

  // One step of the fighter's mode at `tick`, or of `mode_step` when given; the working copy is written back
  // and the step's commands applied.
  ModeOutcome step(std::uint64_t tick, std::function<ModeOutcome(FighterStep&)> mode_step = {}) {
    t.set_tick(tick);
    ModeOutcome out;
    t.with([&](FightersParam& fp, combat::FightParam& f) {
      // A new scratch for each step means that no cached index, route or solid list carries over
      // from one step to the next.
      FighterScratch scratch;
      collect_player_views(fp, f, scratch.views);
      // The shared pointer must outlive the step, because `FighterStep` holds only a reference to
      // the index.
      const std::shared_ptr<const law::BuildingIndex> index = law::building_index(scratch.index_cache, fp.realm->realm);
      // Tests name a person, but the components hang on an entity: the person leads to the
      // fighter's id, and the id to the entity.
      const std::uint32_t id = fp.st->fighters.at(person);
      const ov_ecs::Entity e = f.ids->map.at(id);
      // This is a copy, while body, health and foe are reached by reference and change in place.
      // Without the write-back after the mode has run, a changed mode, strike count or call time
      // would be lost.
      PersonFight pf = std::get<0>(*f.person_fights.get(e));
      auto item = f.foes.get(e);
      components::Body& body = std::get<2>(*item);
      // Null when no player has the target's id. The step then gets a distance of 0, so a mode
      // must test the target before it trusts the distance.
      const PlayerView* target = find_view(scratch.views, pf.target);
      const ground::OpenDoors doors;
      // It is full daylight in each step, so a target can be seen from up to 30 m. `done` is
      // worked out before the mode runs and tells whether the action the fighter came in with has
      // ended.
      FighterStep step{.fp = fp,
                       .fight = f,
                       .doors = doors,
                       .index = *index,
                       .views = scratch.views,
                       .scratch = scratch,
                       .entity = e,
                       .id = id,
                       .pf = pf,
                       .body = body,
                       .health = std::get<3>(*item),
                       .foe = std::get<4>(*item),
                       .target = target,
                       .distance = target != nullptr ? std::hypot(body.x - target->x, body.z - target->z) : 0.0,
                       .now = static_cast<std::int64_t>(tick),
                       .daylight = 1.0,
                       .dark = false,
                       .done = action_done(std::get<4>(*item))};
      // An empty function counts as false, so a call without `mode_step` goes through the normal
      // choice of mode.
      out = mode_step ? mode_step(step) : run_foot_mode(step);
      std::get<0>(*f.person_fights.get(e)) = pf;
    });
    // The outcome is only handed back and does not dismiss the fighter here, so a test can step
    // the same fighter again after an outcome.
    return out;
  }

  // The town has a single player and 999 is not its id, so the next step finds no view and runs
  // with a null target.
  void lose_target() { fight().target = 999; }
};

// With `mode_since` at 0 the tick equals the time waited: 75 ticks still wait and 76 end the
// fight. The outcome depends on the person, 2 for the guard and 0 for the smith.
TEST(FightMode, LeavesWhenTheTargetStaysAwayFor76Ticks) {
  const struct {
    const char* name;
    std::uint32_t person;
    std::uint64_t tick;
    ModeOutcome want;
  } cases[] = {
      {"a guard after 75 ticks waits", kGuard, 75, kContinue},
      {"a guard after 76 ticks leaves for good", kGuard, 76, 2},
      {"the smith after 75 ticks waits", kSmith, 75, kContinue},
      {"the smith after 76 ticks goes home", kSmith, 76, 0},
  };
  for (const auto& c : cases) {
    ModeTown m(c.person, kModeFight);
    m.fight().mode_since = 0;
    m.lose_target();
    m.body().vx = 3.0;
    EXPECT_EQ(m.step(c.tick), c.want) << c.name;
    // `kContinue` is the empty outcome, while 0 is a real one. The smith who goes home therefore
    // skips this check.
    if (!c.want) {
      EXPECT_NEAR(m.body().vx, 3.0 - 0.5333, 1e-9) << c.name;  // it slows while it waits
    }
  }
}

// The limits are those of `give_up_distance`, 14 m for the watch and 9 m for others. A wind-up
// already begun is exempt, even at 30 m.
TEST(FightMode, GivesUpForDistanceUnlessWindingUp) {
  const struct {
    const char* name;
    std::uint32_t person;
    double distance;
    std::uint8_t action;
    ModeOutcome want;
  } cases[] = {
      {"a guard 13.9 m away fights on", kGuard, 13.9, kActionReady, kContinue},
      {"a guard 14.1 m away gives up", kGuard, 14.1, kActionReady, 2},
      {"a guard winding up 30 m away strikes on", kGuard, 30.0, kActionWindUp, kContinue},
      {"the smith 8.9 m away fights on", kSmith, 8.9, kActionReady, kContinue},
      {"the smith 9.1 m away goes home", kSmith, 9.1, kActionReady, 0},
      {"the goodwife 9.1 m away goes home", kGoodwife, 9.1, kActionReady, 0},
  };
  for (const auto& c : cases) {
    ModeTown m(c.person, kModeFight, 0.0, 25.0 - c.distance);
    // The wind-up gets half a second and has just begun, so it cannot end within this step and
    // turn into a recovery.
    set_action(m.foe(), c.action, c.action == kActionWindUp ? 0.5 : 0.0);
    EXPECT_EQ(m.step(100), c.want) << c.name;
    if (c.action == kActionWindUp) {
      EXPECT_EQ(m.foe().state, kActionWindUp) << c.name;
    }
  }
}

TEST(FightMode, AFighterOfResolveOneFleesBelowAThirdOfItsHealth) {
  // The limit itself does not count: at 0.35 of its health the smith fights on, at 0.3499 it
  // flees.
  for (const auto& [share, flees] : {std::pair{0.35, false}, std::pair{0.3499, true}}) {
    ModeTown m(kSmith, kModeFight);
    m.health().current = m.health().maximum * share;
    // The step that loses heart still returns `kContinue` and only changes mode and action. The
    // outcome comes from the flee mode on a later step, tested below.
    EXPECT_EQ(m.step(100), kContinue);
    EXPECT_EQ(m.fight().mode == kModeFlee, flees) << share;
    EXPECT_EQ(m.foe().state == kActionFleeing, flees) << share;
  }
  ModeTown fled(kSmith, kModeFlee);
  EXPECT_EQ(fled.step(100), 1);  // a fleeing fighter hands the person back, afraid of its target
  fled.lose_target();
  EXPECT_EQ(fled.step(101), 0);
}

// At 1.5 m only the count matters, so strikes 3 and 6 are heavy. At 2.0 m the distance, above
// 1.944 m, makes each one heavy. Class 1 is neither counted nor heavy.
TEST(FightMode, ClassZeroMakesEveryThirdStrikeHeavyAndAnyFromAfar) {
  const struct {
    const char* name;
    double distance;
    std::uint8_t weapon_class;
    std::vector<std::uint8_t> heavy;
  } cases[] = {
      {"class 0 from 1.5 m", 1.5, 0, {0, 0, 1, 0, 0, 1}},
      {"class 0 from 2.0 m", 2.0, 0, {1, 1, 1, 1}},
      {"class 1 from 2.0 m", 2.0, 1, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    ModeTown m(kWatchman, kModeFight, 0.0, 25.0 - c.distance);
    m.fight().weapon_class = c.weapon_class;
    std::vector<std::uint8_t> heavy;
    for (std::size_t k = 0; k < c.heavy.size(); ++k) {
      // Calling `start_strike` directly leaves out the fight mode's own conditions, so strikes can
      // follow on successive ticks though the last wind-up is still running.
      m.step(100 + k, [](FighterStep& s) {
        start_strike(s);
        return kContinue;
      });
      heavy.push_back(m.fight().heavy);
      EXPECT_EQ(m.foe().state, kActionWindUp) << c.name;
      EXPECT_DOUBLE_EQ(m.foe().state_length, weapon_of(c.weapon_class).wind_up) << c.name;
      EXPECT_EQ(m.t.sent<AttackWindUp>().size(), 1u) << c.name;
    }
    EXPECT_EQ(heavy, c.heavy) << c.name;
    // Strikes that are heavy by distance count too, so the four from 2.0 m leave the count at 4.
    EXPECT_EQ(m.fight().strike_count, c.weapon_class == 0 ? c.heavy.size() : 0u) << c.name;
  }
}

// For the guard, person 5, tick 2 gives 14 + 5 = 19, so 9 tenths of 0.7 plus 0.25 makes 0.88. Tick
// 5 gives 40, no tenths, and the bare 0.25.
TEST(FightMode, StrikeCooldownsAfterRecoveryStepByTenthsFromAQuarterSecond) {
  const struct {
    const char* name;
    std::uint32_t person;
    std::uint64_t tick;
    double want;
  } cases[] = {
      // (tick × 7 + person) mod 10 tenths of c, plus 0.25; c = 0.7 for the watch, 0.4 for others.
      {"the guard's shortest", kGuard, 5, 0.25},
      {"the guard's longest", kGuard, 2, 0.88},
      {"the guard's middle", kGuard, 10, 0.6},
      {"the smith's shortest", kSmith, 10, 0.25},
      {"the smith's longest", kSmith, 7, 0.61},
  };
  for (const auto& c : cases) {
    ModeTown m(c.person, kModeFight);
    set_action(m.foe(), kActionRecovery, 0.5);
    // The time spent equals the action's length, so the recovery is done on this very step and the
    // cooldown is set.
    m.foe().state_time = 0.5;
    m.fight().last_call = static_cast<std::int64_t>(c.tick);  // no call for help this tick
    EXPECT_EQ(m.step(c.tick), kContinue) << c.name;
    EXPECT_EQ(m.foe().state, kActionReady) << c.name;
    EXPECT_NEAR(m.foe().reload_time, c.want, 1e-12) << c.name;
  }
}

TEST(FightMode, BlocksASwingOnlyWithAShieldAndFacingTheSwinger) {
  const struct {
    const char* name;
    std::uint32_t person;
    std::uint8_t swing;         // the player's combat state
    double player_heading;      // 0 faces the fighter
    // Time left before the shield can be raised again; at 0 it is ready.
    double guard_cooldown;
    std::optional<double> block;  // the block's length, none for no block
  } cases[] = {
      {"the guard blocks a wind-up", kGuard, 1, 0.0, 0.0, 0.55},
      {"the guard blocks a strike", kGuard, 2, 0.0, 0.0, 0.55},
      {"the guard blocks a charged swing longer", kGuard, 6, 0.0, 0.0, 0.9},
      {"no swing, no block", kGuard, 0, 0.0, 0.0, std::nullopt},
      {"a swing the other way", kGuard, 2, 3.14159, 0.0, std::nullopt},
      {"the shield still down", kGuard, 2, 0.0, 0.4, std::nullopt},
      {"the watchman has no shield", kWatchman, 2, 0.0, 0.0, std::nullopt},
  };
  for (const auto& c : cases) {
    ModeTown m(c.person, kModeFight, 0.0, 23.0);
    m.body().heading = ov_base::kPi;  // facing the player at (0, 25)
    m.player_body().heading = c.player_heading;
    m.t.get<fighting::Combat>(m.player)->state = c.swing;
    m.foe().guard_cooldown = c.guard_cooldown;
    m.foe().reload_time = 5.0;  // no strike of its own
    m.fight().may_attack = 1;
    m.step(100);
    // Compares both ways, so a block where none is expected fails as well.
    EXPECT_EQ(m.foe().state == kActionBlock, c.block.has_value()) << c.name;
    if (c.block) {
      EXPECT_DOUBLE_EQ(m.foe().state_length, *c.block) << c.name;
    }
  }
}

TEST(FightMode, AGuardOfTheWatchCallsForHelpAndStandsOffAYieldingPlayer) {
  ModeTown m(kGuard, kModeFight);
  // The last call lies 241 ticks before tick 100, just long enough for a new one.
  m.fight().last_call = 100 - 241;
  m.step(100);
  const std::vector<law::LawNote>& notes = m.t.world().resource<law::LawNotes>().list;
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0], (law::LawNote{.kind = 1, .a = 0, .b = kGuard, .c = m.player}));
  EXPECT_EQ(m.fight().last_call, 100);
  ASSERT_EQ(m.t.sent<events::PersonCall>().size(), 1u);
  m.step(101);
  EXPECT_EQ(m.t.world().resource<law::LawNotes>().list.size(), 1u);  // 240 ticks later it keeps quiet

  ModeTown yielding(kGuard, kModeFight);
  law::Hunt hunt;
  hunt.form = 1;
  hunt.yielded = 1;
  // The hunt is stored under the player's id, where the fight mode looks for its target's
  // surrender. The same step then changes both mode and action.
  yielding.t.world().resource_mut<law::Law>().records[yielding.player].hunt = hunt;
  EXPECT_EQ(yielding.step(100), kContinue);
  EXPECT_EQ(yielding.fight().mode, kModeStandOff);
  EXPECT_EQ(yielding.foe().state, kActionAtEase);
}

TEST(ChaseMode, StepsAsideWhenHeldUpAndCatchesUpClose) {
  ModeTown m(kGuard, kModeChase, 0.0, 15.0);  // 10 m behind the player
  m.fight().stuck_since = 100;
  m.fight().side_step_until = 0;
  const double flank = m.fight().flank;
  EXPECT_EQ(m.step(115), kContinue);
  EXPECT_EQ(m.fight().flank, flank);  // 15 slow ticks: not yet
  // The step before may have set the fighter moving. Speed is cleared so that it still counts as
  // held up, since a fast one restarts the count, as the case with 5 m/s shows.
  m.body().vx = 0.0;
  m.body().vz = 0.0;
  EXPECT_EQ(m.step(116), kContinue);
  EXPECT_EQ(m.fight().flank, -flank);  // 16: it steps the other way than before
  EXPECT_EQ(m.fight().side_step_until, 116 + 36);
  EXPECT_NE(m.body().vx, 0.0);  // sideways, mostly
  m.body().vx = 0.0;
  m.body().vz = 0.0;
  // The side-step begun at 116 runs until 152. At 140 the fighter has been slow long enough for
  // another, and only the running one prevents it.
  m.step(140);
  EXPECT_EQ(m.fight().flank, -flank);  // no new side-step while one runs

  ModeTown fast(kGuard, kModeChase, 0.0, 15.0);
  fast.fight().stuck_since = 100;
  fast.body().vz = 5.0;
  fast.step(130);
  EXPECT_EQ(fast.fight().stuck_since, 130);

  ModeTown close(kGuard, kModeChase, 0.0, 23.0);
  // At 2 m the guard has caught up: it leaves a law note of kind 5 naming itself and the player,
  // and goes on.
  EXPECT_EQ(close.step(130), kContinue);
  const std::vector<law::LawNote>& notes = close.t.world().resource<law::LawNotes>().list;
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0], (law::LawNote{.kind = 5, .a = kGuard, .b = close.player}));

  ModeTown far(kGuard, kModeChase, 0.0, 4.0);  // 21 m
  EXPECT_EQ(far.step(130), 2);
}

TEST(DownedMode, RisesAtItsTickAndAGuardFightsOnWithin14Metres) {
  ModeTown lying(kGuard, kModeDowned);
  set_action(lying.foe(), kActionDown);
  lying.fight().rise_at = 200;
  // Starts below a quarter of full health, so the rise has to lift it to exactly that share.
  lying.health().current = 0.5;
  EXPECT_EQ(lying.step(199), kContinue);
  EXPECT_EQ(lying.foe().state, kActionDown);
  EXPECT_EQ(lying.step(200), kContinue);
  EXPECT_EQ(lying.foe().state, kActionRising);
  EXPECT_DOUBLE_EQ(lying.foe().state_length, 2.4);
  EXPECT_DOUBLE_EQ(lying.health().current, 0.25 * lying.health().maximum);

  const struct {
    const char* name;
    std::uint32_t person;
    double distance;
    bool target;
    ModeOutcome want;
  } cases[] = {
      {"a guard 13 m from its target fights on", kGuard, 13.0, true, kContinue},
      {"a guard 14 m from its target leaves", kGuard, 14.0, true, 1},
      {"the smith leaves", kSmith, 2.0, true, 1},
      {"a guard with no target goes home", kGuard, 2.0, false, 0},
  };
  // The guard's limit is exclusive: 13 m keeps it in the fight, exactly 14 m does not. Without a
  // target the outcome is 0 rather than 1.
  for (const auto& c : cases) {
    ModeTown m(c.person, kModeDowned, 0.0, 25.0 - c.distance);
    set_action(m.foe(), kActionRising, 2.4);
    m.foe().state_time = 2.4;
    if (!c.target) m.lose_target();
    EXPECT_EQ(m.step(300), c.want) << c.name;
    if (!c.want) {
      EXPECT_EQ(m.fight().mode, kModeFight) << c.name;
    }
  }
}

TEST(HoldPostMode, WalksToThePostAndStandsOnItExactly) {
  ModeTown m(kGuard, kModeHoldPost, 3.0, 30.0);
  // The post is about 0.11 m away, near enough to be put exactly on it and stopped, which is why
  // the checks compare without tolerance.
  m.fight().post = FightPost{.x = 3.1, .z = 30.05, .heading = 0.5};
  EXPECT_EQ(m.step(100), kContinue);
  EXPECT_EQ(m.body().x, 3.1);
  EXPECT_EQ(m.body().z, 30.05);
  EXPECT_EQ(m.body().vx, 0.0);
  EXPECT_NE(m.t.get<components::Stationary>(m.t.fighter_of(kGuard)), nullptr);

  ModeTown away(kGuard, kModeHoldPost, 0.0, 30.0);
  away.fight().post = FightPost{.x = 5.0, .z = 30.0, .heading = 0.5};
  away.step(100);
  EXPECT_EQ(away.foe().state, kActionToPost);
  EXPECT_GT(away.body().vx, 0.0);
  EXPECT_EQ(away.t.get<components::Stationary>(away.t.fighter_of(kGuard)), nullptr);

  ModeTown postless(kGuard, kModeHoldPost);
  postless.fight().post.reset();
  EXPECT_EQ(postless.step(100), 0);
}

// Standing off began at tick 10, so tick 28 is 18 ticks in and stays, while tick 29 is 19 and goes
// home. The guard is still there after 490.
TEST(StandOffMode, OthersThanTheWatchGoHomeAfter18Ticks) {
  const struct {
    const char* name;
    std::uint32_t person;
    std::uint64_t tick;
    ModeOutcome want;
  } cases[] = {
      {"the smith after 18 ticks", kSmith, 28, kContinue},
      {"the smith after 19 ticks", kSmith, 29, 0},
      {"a guard stays", kGuard, 500, kContinue},
  };
  for (const auto& c : cases) {
    ModeTown m(c.person, kModeStandOff);
    m.fight().mode_since = 10;
    EXPECT_EQ(m.step(c.tick), c.want) << c.name;
  }
}

}  // namespace
}  // namespace ov_sim::systems::fighters
