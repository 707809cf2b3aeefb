/*
 * Drives `player_actions_system` alone, tick by tick, with scripted input, and checks the combat
 * state, the events sent and the projectiles launched. Each case builds a fresh `Field`, which
 * holds the world, one knight and the schedule; a test sets the knight's starting components,
 * feeds inputs through `tick` and reads the results back. Events pile up over a whole run, so the
 * counts cover everything since the field was made. Since no other system runs, shots stay where
 * they were launched, and the expected tick numbers follow from steps of 1/30 s.
 */
#include "ov_sim/systems/player/actions.hpp"

#include "ov_sim/records/horse_events.hpp"
#include "ov_sim/testing/acts_world.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <set>
#include <vector>

namespace ov_sim::systems::player::actions_cases {
namespace {

using fighting::Combat;
using resources::PlayerInput;
using testing::ActsWorld;

constexpr std::uint8_t kIdle = code(ActState::Idle);
constexpr std::uint8_t kRecover = code(ActState::Recover);
constexpr std::uint8_t kSwitch = code(ActState::Switch);
constexpr std::uint8_t kBowDraw = code(ActState::BowDraw);
constexpr std::uint8_t kCast = code(ActState::Cast);
constexpr std::uint8_t kDodge = code(ActState::Dodge);

// A knight (id 1) on an empty plain, run tick by tick through the player actions alone.
struct Field {
  ActsWorld w;
  std::uint32_t knight = 0;
  ov_ecs::Schedule schedule;

  // The comma makes `prepare` insert the resources before the schedule that uses them is built. It
  // relies on `w` being declared before `schedule`, because members are initialised in the order
  // of their declaration.
  explicit Field(Combat combat = {}) : schedule((prepare(), w.schedule<&player_actions_system>())) {
    knight = add_knight(0.0, 0.0, combat);
  }
  void prepare() {
    w.world.insert_resource(fighting::Projectiles{});
    w.world.insert_resource(ground::OpenDoors{});
    w.world.insert_resource(climb::edges::ClimbEdges{});
  }
  std::uint32_t add_knight(double x, double z, Combat combat = {}) {
    const std::uint32_t id = w.add_player(x, z, std::move(combat));
    // The extra components are needed for the system to find the knight at all or to let him act;
    // the gear starts empty and the mana at 100.
    w.world.insert(w.entity(id), fighting::Vitals{.mana = 100.0}, fighting::Gear{}, belongings::Wounds{});
    return id;
  }
  // A horse the knight holds the reins of.
  void mount() {
    const std::uint32_t horse = w.enter(w.world.spawn(components::Body{.heading = 0.0, .radius = 0.7},
                                                      riding::Horse{}));
    w.get<riding::Rider>(knight)->horse = horse;
  }

  Combat& combat() { return *w.get<Combat>(knight); }
  fighting::Gear& gear() { return *w.get<fighting::Gear>(knight); }
  fighting::Vitals& vitals() { return *w.get<fighting::Vitals>(knight); }
  std::vector<fighting::Projectile>& shots() { return w.world.resource_mut<fighting::Projectiles>().list; }

  // One tick with this input (none for a knight who gave none).
  void tick(std::optional<PlayerInput> input) {
    // Last tick's input is cleared first, so that passing none really leaves the knight without a
    // record instead of repeating the old one.
    w.clear_inputs();
    if (input) {
      input->player = knight;
      w.input(knight) = *input;
    }
    schedule.run(w.world);
  }
  void ticks(int n, std::optional<PlayerInput> input) {
    for (int k = 0; k < n; ++k) tick(input);
  }
  // Ticks with the input until the state is `state`; the number of ticks it took (at most 200).
  int until(std::uint8_t state, std::optional<PlayerInput> input) {
    for (int k = 1; k <= 200; ++k) {
      tick(input);
      if (combat().state == state) return k;
    }
    // Running out of ticks gives -1, which fails the callers' checks for a count above 0.
    return -1;
  }
  std::vector<std::uint8_t> combos() {
    std::vector<std::uint8_t> out;
    for (const SwingStarted& s : w.sent<SwingStarted>()) out.push_back(s.combo);
    return out;
  }
};

const PlayerInput kPress{.attack = true, .attack_pressed = true};
const PlayerInput kHold{.attack = true};
// An input with nothing pressed, which is not the same as no input: it takes the branches where
// `in_` is set and attack is let go.
const PlayerInput kRelease{};

TEST(PlayerActions, TheComboQueuesOneFollowUpPerSwingAndEndsIdleAfterAHeavySwing) {
  struct Case {
    const char* name;
    std::set<int> presses;  // ticks with a fresh attack press
    std::set<int> held;     // ticks with the attack held without a press
    std::vector<std::uint8_t> want;
  };
  // In the last case attack is held through tick 25, so the wind-up turns into a charge and the
  // release on tick 26 strikes as step 3. The press on tick 35 is queued during that swing but
  // starts nothing, since step 3 does not chain.
  const Case cases[] = {
      {"one press gives one swing", {0}, {}, {0}},
      {"a press during the swing queues the next step", {0, 3}, {}, {0, 1}},
      {"a second press in the same swing changes nothing", {0, 3, 4}, {}, {0, 1}},
      {"presses through every swing run 0, 1, 2, 0",
       {0, 4, 8, 12, 16, 20, 24, 28, 32, 36, 40, 44, 48, 52, 56, 60},
       {},
       {0, 1, 2, 0, 1}},
      {"a heavy swing ends idle though a press waits", {0, 35}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
                                                                16, 17, 18, 19, 20, 21, 22, 23, 24, 25},
       {3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Field f;
    for (int t = 0; t < 90; ++t) {
      if (c.presses.contains(t)) {
        f.tick(kPress);
      } else if (c.held.contains(t)) {
        f.tick(kHold);
      } else {
        f.tick(kRelease);
      }
    }
    // The long run of presses may start more swings than are listed, so only the first ones are
    // compared. The short cases are checked for their exact number further down, together with the
    // return to idle.
    std::vector<std::uint8_t> got = f.combos();
    if (got.size() > c.want.size()) got.resize(c.want.size());
    EXPECT_EQ(got, c.want);
    if (c.want.size() < 3) {
      EXPECT_EQ(f.w.sent<SwingStarted>().size(), c.want.size());
      EXPECT_EQ(f.combat().state, kIdle);
      EXPECT_EQ(f.combat().combo, 0);
    }
  }
}

TEST(PlayerActions, ASwingStartClearsItsImpactCheckButNotTheCountOfShots) {
  Field f(Combat{.aux_flag = 1, .aux_count = 3});
  // A press from idle goes through `start_combo`, which clears the flag and leaves the count
  // alone.
  f.tick(kPress);
  ASSERT_EQ(f.combat().state, code(ActState::WindUp));
  EXPECT_EQ(f.combat().aux_flag, 0);
  EXPECT_EQ(f.combat().aux_count, 3u);
}

TEST(PlayerActions, AReleaseWithinATenthOfASecondOfTheChargeIsATap) {
  struct Case {
    int held_after_charge;  // ticks the attack stays held once the charge began
    std::optional<std::uint8_t> heavy;  // none: a tap strikes as combo step 0
    bool full = false;
  };
  // `until` returns on the tick the charge begins, with its timer at 0. One more held tick and the
  // release make 2/30, about 0.067 s, which is a tap; two held ticks and the release make 0.1 s,
  // which is no longer below the limit and strikes heavy. Holding for 45 ticks, 1.5 s, fills the
  // charge, and `ChargeFull` is still sent just once.
  for (const Case& c : {Case{1, std::nullopt}, Case{2, 3}, Case{45, 3, true}}) {
    SCOPED_TRACE(c.held_after_charge);
    Field f;
    f.tick(kPress);
    ASSERT_GT(f.until(code(ActState::Charge), kHold), 0);
    ASSERT_EQ(f.w.sent<ChargeStarted>().size(), 1u);
    f.ticks(c.held_after_charge, kHold);
    f.tick(kRelease);
    const std::vector<SwingStarted> swings = f.w.sent<SwingStarted>();
    ASSERT_EQ(swings.size(), 1u);
    EXPECT_EQ(swings[0].combo, c.heavy.value_or(0));
    EXPECT_EQ(swings[0].heavy_charge.has_value(), c.heavy.has_value());
    if (c.full) {
      EXPECT_EQ(*swings[0].heavy_charge, 1.0);
    }
    EXPECT_EQ(f.w.sent<ChargeFull>().size(), c.full ? 1u : 0u);
  }
}

TEST(PlayerActions, MountedKnightsNeitherChargeNorGuardNorDodge) {
  Field f(Combat{.weapon = fighting::kWeaponSword});
  f.mount();
  f.tick(kPress);
  // Attack is held past the end of the wind-up, where a knight on foot would begin to charge; on a
  // horse the swing goes straight to its strike.
  f.ticks(12, kHold);
  EXPECT_EQ(f.w.sent<ChargeStarted>().size(), 0u);
  ASSERT_EQ(f.combos(), std::vector<std::uint8_t>{0});
  f.until(kIdle, kRelease);
  f.ticks(3, PlayerInput{.crouch = true, .dodge = true, .block = true});
  EXPECT_FALSE(f.combat().blocking);
  EXPECT_FALSE(f.combat().crouching);
  EXPECT_EQ(f.w.sent<horse::Dodged>().size(), 0u);
}

TEST(PlayerActions, ABlockCutsTheRecoveryAndCountsItsTimeFromZero) {
  Field f;
  f.tick(kPress);
  ASSERT_GT(f.until(kRecover, kRelease), 0);
  const PlayerInput block{.block = true};
  // This one tick ends the recovery and raises the shield. The guard was not up before, so its
  // time starts at 0, and the three ticks that follow bring it to 0.1 s.
  f.tick(block);
  EXPECT_EQ(f.combat().state, kIdle);
  EXPECT_TRUE(f.combat().blocking);
  EXPECT_EQ(f.combat().aux_time, 0.0);
  f.ticks(3, block);
  EXPECT_NEAR(f.combat().aux_time, 3.0 / 30.0, 1e-12);
  f.tick(kRelease);
  EXPECT_FALSE(f.combat().blocking);
  EXPECT_EQ(f.combat().aux_time, 0.0);
}

TEST(PlayerActions, ADodgeAtRestStepsBackAndTheNextWaitsASecond) {
  struct Case {
    double heading;
    double move_x;
    double move_y;
    double want_x;
    double want_z;
  };
  // Heading 0 faces -z. With the stick at rest the step is (0, -1), straight back, which at
  // heading 0 comes out as z +1.
  const Case cases[] = {
      {0.0, 0.0, 0.0, 0.0, 1.0},                       // back from -z
      {std::acos(-1.0), 0.0, 0.0, 0.0, -1.0},          // facing +z, back is -z
      {0.0, 0.0, 1.0, 0.0, -1.0},                      // forward
      {0.0, 1.0, 0.0, 1.0, 0.0},                       // to the right
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.heading + c.move_x * 10 + c.move_y * 100);
    Field f;
    f.w.get<components::Body>(f.knight)->heading = c.heading;
    f.tick(PlayerInput{.move_x = c.move_x, .move_y = c.move_y, .dodge = true});
    EXPECT_EQ(f.combat().state, kDodge);
    EXPECT_NEAR(f.combat().dodge_x, c.want_x, 1e-12);
    EXPECT_NEAR(f.combat().dodge_z, c.want_z, 1e-12);
  }
  Field f;
  std::vector<int> dodges;
  for (int t = 0; t < 70; ++t) {
    // The events are never cleared during the run, so a growing count marks the tick of a new
    // dodge although the input is held throughout.
    const std::size_t before = f.w.sent<horse::Dodged>().size();
    f.tick(PlayerInput{.dodge = true});
    if (f.w.sent<horse::Dodged>().size() > before) dodges.push_back(t);
  }
  // 1.0 s less thirty steps of 1/30 leaves a sliver above 0, so the dodge comes again on the 31st tick.
  EXPECT_EQ(dodges, (std::vector<int>{0, 31, 62}));
}

TEST(PlayerActions, WaterDropsADrawOrACastAndEndsTheTick) {
  struct Case {
    const char* name;
    Combat combat;
    std::uint8_t want;
  };
  // The timed states have more than one tick left, so none of them ends before the water is looked
  // at. The strike keeps its state after 1/30 of its 0.12 s, while the draw and the cast go idle
  // without launching anything.
  const Case cases[] = {
      {"a bow draw", {.state = kBowDraw, .weapon = fighting::kWeaponBow}, kIdle},
      {"a cast", {.state = kCast, .weapon = 2, .state_duration = 0.35}, kIdle},
      {"a swing runs on", {.state = code(ActState::Strike), .state_duration = 0.12}, code(ActState::Strike)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Field f(c.combat);
    f.w.get<systems::collision::Footing>(f.knight)->swimming = true;
    f.tick(PlayerInput{.block = true, .attack = true, .attack_pressed = true});
    EXPECT_EQ(f.combat().state, c.want);
    EXPECT_FALSE(f.combat().blocking);
    EXPECT_FALSE(f.combat().queued);
    EXPECT_TRUE(f.shots().empty());
  }
}

TEST(PlayerActions, TheNewSlotIsInHandHalfwayThroughTheSwitch) {
  struct Case {
    const char* name;
    bool sheathed;
    int in_hand;  // ticks after the choice when the bow is in hand
    int idle;     // ticks after the choice when the switch has ended
  };
  // 0.3 s from a drawn sword; 0.5 s from a sheathed one.
  for (const Case& c : {Case{"drawn", false, 5, 9}, Case{"sheathed", true, 8, 15}}) {
    SCOPED_TRACE(c.name);
    Field f(Combat{.sheathed = c.sheathed, .next_sheathed = c.sheathed});
    // The choice starts the timer at 0 and is not counted. Half of 0.3 s is 4.5 ticks, so the bow
    // is in hand on the 5th and the switch ends on the 9th; half of 0.5 s is 7.5 ticks, which
    // gives the 8th and the 15th.
    f.tick(PlayerInput{.weapon_chosen = true, .weapon = fighting::kWeaponBow});
    ASSERT_EQ(f.combat().state, kSwitch);
    int in_hand = 0;
    int idle = 0;
    for (int k = 1; k <= 30 && idle == 0; ++k) {
      f.tick(kRelease);
      if (in_hand == 0 && f.combat().weapon == fighting::kWeaponBow) in_hand = k;
      if (f.combat().state == kIdle) idle = k;
    }
    EXPECT_EQ(in_hand, c.in_hand);
    EXPECT_EQ(idle, c.idle);
    EXPECT_FALSE(f.combat().sheathed);
  }
}

TEST(PlayerActions, ForbiddenOrUnusableSlotsAreIgnored) {
  struct Case {
    const char* name;
    std::uint8_t slot;
    bool bow_allowed;
  };
  for (const Case& c : {Case{"bows forbidden", fighting::kWeaponBow, false},
                        Case{"no page at that place", 2, true}}) {
    SCOPED_TRACE(c.name);
    // The weapon is drawn here, so a refused choice leaves nothing to do; the empty gear has no
    // page for slot 2.
    Field f;
    f.w.world.resource_mut<WorldOptions>().bow = c.bow_allowed;
    f.tick(PlayerInput{.weapon_chosen = true, .weapon = c.slot});
    EXPECT_EQ(f.combat().state, kIdle);
    EXPECT_EQ(f.combat().weapon, fighting::kWeaponSword);
  }
}

TEST(PlayerActions, AnAttackPressedSheathedDrawsThenSwings) {
  Field f(Combat{.sheathed = true, .next_sheathed = true});
  // The press is stored while the weapon is drawn. After 15 ticks, 0.5 s, the switch ends and the
  // wind-up begins within the same tick, with no new press.
  f.tick(kPress);
  EXPECT_EQ(f.combat().state, kSwitch);
  EXPECT_TRUE(f.combat().queued);
  EXPECT_EQ(f.until(code(ActState::WindUp), kRelease), 15);
  EXPECT_FALSE(f.combat().sheathed);
}

// The yaw of the arrow's flight from its velocity.
double flight_yaw(const fighting::Projectile& p) { return std::atan2(-p.vx, -p.vz); }

TEST(PlayerActions, ABowHeldLongSwaysAndCrouchingAndAimingSteadyIt) {
  struct Case {
    const char* name;
    int ticks;  // held before the release
    bool crouch;
    bool aim;
    double share;  // of the standing sway at the same time
  };
  const Case cases[] = {
      {"before 3 s no sway", 89, false, false, 0.0},
      {"standing at 4 s", 120, false, false, 1.0},
      {"crouched at 4 s", 120, true, false, 0.5},
      {"crouched and aiming at 4 s", 120, true, true, 0.25},
  };
  // Filled by the case with share 1, so that case has to stand before the crouched ones that are
  // measured against it.
  double standing = 0.0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Field f(Combat{.weapon = fighting::kWeaponBow, .next_weapon = fighting::kWeaponBow});
    const PlayerInput hold{.crouch = c.crouch, .block = c.aim, .attack = true};
    f.tick(PlayerInput{.crouch = c.crouch, .block = c.aim, .attack = true, .attack_pressed = true});
    ASSERT_EQ(f.combat().state, kBowDraw);
    // The press tick leaves the draw's timer at 0, so the release below comes at exactly `ticks`
    // steps: 89 make about 2.97 s, just short of the sway, and 120 make 4 s. The release keeps
    // crouch and aim set, because the shot reads both as they are on that tick.
    f.ticks(c.ticks - 1, hold);
    f.tick(PlayerInput{.crouch = c.crouch, .block = c.aim});
    ASSERT_EQ(f.shots().size(), 1u);
    const double yaw = flight_yaw(f.shots()[0]);
    if (c.share == 1.0) standing = yaw;
    if (c.share == 0.0) {
      EXPECT_NEAR(yaw, 0.0, 1e-12);
    } else {
      EXPECT_NEAR(yaw, c.share * standing, 1e-12);
      // Without this, a sway of 0 would let every share pass.
      EXPECT_GT(std::fabs(standing), 1e-4);
    }
    EXPECT_EQ(f.combat().state, kRecover);
  }
}

TEST(PlayerActions, ShotsLeaveFromTheEyeOfHowTheKnightStands) {
  struct Case {
    const char* name;
    bool boat;
    bool horse;
    bool crouch;
    double eye;
  };
  const Case cases[] = {
      {"aboard a boat", true, false, false, 0.8},
      {"on horseback", false, true, false, 2.4},
      {"crouched", false, false, true, 1.0},
      {"standing", false, false, false, 1.6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Field f(Combat{.state = kBowDraw, .weapon = fighting::kWeaponBow, .next_weapon = fighting::kWeaponBow});
    if (c.boat) f.w.get<boating::Aboard>(f.knight)->aboard = 1;
    if (c.horse) f.mount();
    // Read after the mount and just before the shot, so that the arrow's id is the one thing that
    // moves it on.
    const std::uint32_t next = f.w.world.resource<ids::Ids>().next;
    // The knight starts in a draw and attack is not held, so the arrow leaves on this first tick.
    // After only 1/30 s the draw is raised to its minimum, hence the power of 0.15 below.
    f.tick(PlayerInput{.crouch = c.crouch});
    ASSERT_EQ(f.shots().size(), 1u);
    const fighting::Projectile& p = f.shots()[0];
    EXPECT_NEAR(p.y, c.eye - 0.05, 1e-12);
    EXPECT_NEAR(p.z, -0.4, 1e-12);  // a shot at yaw 0 flies toward -z
    EXPECT_LT(p.vz, 0.0);
    EXPECT_NEAR(p.vx, 0.0, 1e-12);
    EXPECT_EQ(p.id, next);
    EXPECT_EQ(f.w.world.resource<ids::Ids>().next, next + 1);
    EXPECT_EQ(p.shot, 1u);
    EXPECT_EQ(p.power, 0.15);
    EXPECT_EQ(f.w.sent<ProjectileLaunched>().size(), 1u);
  }
}

TEST(PlayerActions, AKnightWithoutInputLoosesHisDrawAndStartsNothing) {
  Field f(Combat{.state = kBowDraw, .weapon = fighting::kWeaponBow, .next_weapon = fighting::kWeaponBow});
  // The first tick looses the arrow, and the rest let the recovery run out. A second shot would
  // need a press, so there is still one at the end.
  f.ticks(40, std::nullopt);
  EXPECT_EQ(f.shots().size(), 1u);
  EXPECT_EQ(f.combat().state, kIdle);
}

}  // namespace
}  // namespace ov_sim::systems::player::actions_cases
