/*
 * Runs single steps of `mounted_mode` in a small world and checks what they leave behind. A bench
 * puts a player, a horse and a mounted watchman in an open town, a test then bends one piece of
 * that state, and `step` runs the mode inside a one-system schedule. Results are read back from
 * the components, so state that must last from one step to the next has to live in the world. Many
 * cases come in pairs on either side of a limit, which pins down whether the limit itself counts.
 */
#include "ov_sim/systems/fighters/mounted/mode.hpp"

#include "ov_realm/realm.hpp"
#include "ov_sim/clock.hpp"
#include "ov_sim/spawn.hpp"
#include "ov_sim/systems/fighters/enlist.hpp"
#include "ov_sim/testing/fight_world.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace ov_sim::systems::fighters::mounted {
namespace saddle_cases {

// An open town of radius 60 around (0, 0) with no buildings.
std::shared_ptr<const ov_realm::Realm> open_field() {
  ov_realm::Realm realm;
  realm.strings = {""};
  ov_realm::RealmPlace place;
  place.radius = 60.0;
  realm.places.push_back(place);
  // This becomes person 0, the index the bench's `PersonFight::person` refers to.
  ov_realm::RealmPerson watchman;
  realm.persons.push_back(watchman);
  return std::make_shared<const ov_realm::Realm>(std::move(realm));
}

// A world with one player and one mounted watchman (person 0, class 0) on its own horse.
struct SaddleBench {
  testing::FightWorld w;
  ov_ecs::Entity player_entity{};
  std::uint32_t player = 0;
  std::uint32_t horse = 0;
  std::uint32_t rider = 0;
  ov_ecs::Entity rider_entity{};

  // (rx, rz) places horse and rider on the same spot, (px, pz) places the target. The tie between
  // rider and horse is held in three fields that must agree: `PersonFight::horse`, `Rider::horse`
  // and `Horse::rider`.
  SaddleBench(double rx, double rz, double px, double pz) {
    w.world().resource_mut<world_data::Realm>().realm = open_field();
    player_entity = w.player(px, pz);
    player = w.id_of(player_entity);
    horse = spawn_horse(w.world(), rx, rz, 0.0);
    rider = ids::next_id(w.world().resource_mut<ids::Ids>());
    PersonFight pf;
    pf.person = 0;
    pf.target = player;
    pf.horse = horse;
    pf.mode = kModeMounted;
    fighting::Foe foe;
    foe.state = kActionReady;
    foe.can_act = 1;
    rider_entity = w.world().spawn(components::Id{rider}, components::Kind{components::kKindFighter},
                                   components::Body{.x = rx, .z = rz, .radius = kFighterRadius, .on_ground = 1},
                                   components::Health{150.0, 150.0}, foe, collision::Footing{},
                                   riding::Rider{.horse = horse}, pf, RiderWay{});
    // The rider is spawned directly with an id drawn by hand, so its entry in the id map has to be
    // made by hand too.
    w.world().resource_mut<ids::Ids>().map.emplace(rider, rider_entity);
    // Closes the tie from the horse's side. Without it the rider would count as having lost its
    // horse and the first step would put it on foot.
    w.get<riding::Horse>(w.entity(horse)).rider = rider;
  }

  PersonFight& pf() { return w.get<PersonFight>(rider_entity); }
  fighting::Foe& foe() { return w.get<fighting::Foe>(rider_entity); }
  RiderWay& way() { return w.get<RiderWay>(rider_entity); }
  // Gives the player a hunt in stage 1. `armed` decides whether the watch may use force, which is
  // what permits strikes from the saddle.
  void hunt(std::uint8_t armed) {
    law::Hunt h;
    h.form = 1;
    h.armed = armed;
    w.world().resource_mut<law::Law>().records[player].hunt = h;
  }

  // One mode step at `tick`; `done` says whether the running action has reached its length.
  ModeOutcome step(std::int64_t tick, bool done = false) {
    // The clock and the step's own tick come from the same number, so code that reads either one
    // sees the same time.
    w.world().resource_mut<SimClock>().ticks = static_cast<std::uint64_t>(tick);
    ModeOutcome outcome = kContinue;
    const ov_ecs::Entity fighter = rider_entity;
    const std::uint32_t id = rider;
    ov_ecs::Schedule schedule("saddle");
    // The mode needs system parameters, which a plain call can't supply, so a throwaway schedule
    // is built around it for a single run.
    schedule.add_systems(ov_ecs::system(
        "saddle", [&](FightersParam fp, combat::FightParam fight, ov_ecs::Res<ground::OpenDoors> doors) {
          std::vector<PlayerView> views;
          collect_player_views(fp, fight, views);
          law::BuildingIndexCache cache;
          const auto index = law::building_index(cache, fp.realm->realm);
          FighterScratch scratch;
          // The step works on a copy of `PersonFight` that is written back after the mode returns.
          // Body and foe are references into the world, so changes to them land at once.
          PersonFight pf = std::get<0>(*fight.person_fights.get(fighter));
          auto foe_item = fight.foes.get(fighter);
          components::Body& body = std::get<2>(*foe_item);
          const PlayerView* target = find_view(views, pf.target);
          // A missing target gives a distance of 0, which looks like point-blank range. The null
          // `target` is what tells the two apart.
          const double d = target != nullptr ? std::hypot(target->x - body.x, target->z - body.z) : 0.0;
          FighterStep s{fp,           fight,  *doors, *index, views, scratch, fighter, id, pf, body,
                        std::get<3>(*foe_item), std::get<4>(*foe_item), target, d, tick, 1.0, false, done};
          outcome = mounted_mode(s);
          std::get<0>(*fight.person_fights.get(fighter)) = pf;
        }));
    if (!schedule.initialize(w.world())) ov_base::fatal("the saddle schedule doesn't build");
    schedule.run(w.world());
    return outcome;
  }
};

// Both ways of losing the horse must end alike: the fight goes on (`kContinue`), but in chase
// mode, with the mode's start set to this tick and both references to the horse cleared.
TEST(MountedMode, ARiderWithoutItsHorseChasesOnFoot) {
  struct Case {
    const char* name;
    bool despawn;  // the horse is gone; else it is left without a rider
  };
  for (const Case c : {Case{"horse gone", true}, Case{"horse loose", false}}) {
    SaddleBench b(0.0, 0.0, 10.0, 0.0);
    if (c.despawn) {
      b.w.world().despawn(b.w.entity(b.horse));
      // The id entry goes together with the entity, otherwise the id would still lead to a
      // despawned horse.
      b.w.world().resource_mut<ids::Ids>().map.erase(b.horse);
    } else {
      // The horse still exists and the rider still names it, so this case passes only if the
      // horse's own `rider` field is checked.
      b.w.get<riding::Horse>(b.w.entity(b.horse)).rider = 0;
    }
    EXPECT_EQ(b.step(100), kContinue) << c.name;
    EXPECT_EQ(b.pf().horse, 0u) << c.name;
    EXPECT_EQ(b.pf().mode, kModeChase) << c.name;
    EXPECT_EQ(b.pf().mode_since, 100) << c.name;
    EXPECT_EQ(b.w.get<riding::Rider>(b.rider_entity), riding::Rider{}) << c.name;
  }
}

TEST(MountedMode, AGoneTargetEndsTheFight) {
  SaddleBench b(0.0, 0.0, 10.0, 0.0);
  // No player view carries this id, so `find_view` returns null and the step reports outcome 2.
  b.pf().target = 424242;
  EXPECT_EQ(b.step(100), ModeOutcome{2});
}

// A rider counts as stuck after more than 45 ticks without getting away from its `aim` point. With
// `stuck_since` at 100, tick 145 is exactly 45 and changes nothing, while tick 146 is 46 and
// triggers. What follows depends on the distance: at 16 m it stays mounted and tries a way around,
// below 16 m it gets down.
TEST(MountedMode, AStuckRiderRidesAroundFarAwayAndGetsDownNearby) {
  struct Case {
    const char* name;
    double target_x;
    bool dismounts;
  };
  const Case cases[] = {{"16 m away", 16.0, false}, {"15.9 m away", 15.9, true}};
  for (const Case& c : cases) {
    SaddleBench b(0.0, 0.0, c.target_x, 0.0);
    b.hunt(0);
    b.way().aim = GroundPoint{0.3, 0.3};  // within 0.8 m: it has not moved
    b.pf().stuck_since = 100;
    b.step(145);  // 45 ticks: not yet stuck
    EXPECT_EQ(b.pf().horse, b.horse) << c.name;
    EXPECT_EQ(b.pf().stuck_since, 100) << c.name;
    b.step(146);
    if (c.dismounts) {
      EXPECT_EQ(b.pf().horse, 0u) << c.name;
      EXPECT_EQ(b.pf().mode, kModeFight) << c.name;
      // Getting down must undo the tie on both sides and also reset the reins, so that the horse
      // isn't left with the last riding order.
      const riding::Horse& horse = b.w.get<riding::Horse>(b.w.entity(b.horse));
      EXPECT_EQ(horse.rider, 0u) << c.name;
      EXPECT_EQ(b.w.get<riding::Reins>(b.w.entity(b.horse)), riding::Reins{}) << c.name;
      EXPECT_EQ(b.w.get<riding::Rider>(b.rider_entity), riding::Rider{}) << c.name;
    } else {
      EXPECT_EQ(b.pf().horse, b.horse) << c.name;
      // The count restarts at 146, so the new way around gets its own 45 ticks before the rider
      // counts as stuck again.
      EXPECT_EQ(b.pf().stuck_since, 146) << c.name;
      EXPECT_EQ(b.way().side, -1.0) << c.name;
      ASSERT_TRUE(b.way().hold.has_value()) << c.name;
      // `aim` moves to the rider's present position, from which further progress is measured.
      EXPECT_EQ(b.way().aim, (GroundPoint{0.0, 0.0})) << c.name;
    }
  }
}

// Both limits are strict: 0.6 m up triggers and 0.5 m doesn't, and at 16 m the rider keeps riding
// even though the target is up high. No stuck time is needed, since a single step is enough.
TEST(MountedMode, ATargetAboveTheFloorMakesTheRiderGetDownAtOnce) {
  struct Case {
    const char* name;
    double height;
    double target_x;
    bool dismounts;
  };
  const Case cases[] = {
      {"0.6 m up, near", 0.6, 10.0, true},
      {"0.5 m up, near", 0.5, 10.0, false},
      {"0.6 m up, 16 m away", 0.6, 16.0, false},
  };
  for (const Case& c : cases) {
    SaddleBench b(0.0, 0.0, c.target_x, 0.0);
    b.hunt(0);
    b.w.get<components::Body>(b.player_entity).y = c.height;
    b.step(100);
    EXPECT_EQ(b.pf().horse == 0, c.dismounts) << c.name;
    EXPECT_EQ(b.pf().mode, c.dismounts ? kModeFight : kModeMounted) << c.name;
  }
}

// A strike needs an armed hunt, a target within reach (3.5 m is, 4.2 m isn't) and a cooldown that
// has run out. Without force the rider leaves a note for the law instead, when the target is near
// enough: 2.5 m is, 3.0 m isn't.
TEST(MountedMode, StrikesFromTheSaddleOnlyWhenTheWatchHuntsByForce) {
  struct Case {
    const char* name;
    double target_x;
    bool hunt, armed;
    double cooldown;
    std::uint8_t action;
    std::size_t notes;
  };
  const Case cases[] = {
      {"armed hunt, in reach", 3.5, true, true, 0.0, kActionWindUp, 0},
      {"armed hunt, out of reach", 4.2, true, true, 0.0, kActionReady, 0},
      {"armed hunt, cooling down", 3.5, true, true, 0.1, kActionReady, 0},
      {"hunt without force, near", 2.5, true, false, 0.0, kActionReady, 1},
      {"no hunt, near", 2.5, false, false, 0.0, kActionReady, 1},
      {"no hunt, 3 m", 3.0, false, false, 0.0, kActionReady, 0},
  };
  for (const Case& c : cases) {
    SaddleBench b(0.0, 0.0, c.target_x, 0.0);
    if (c.hunt) b.hunt(c.armed ? 1 : 0);
    b.foe().reload_time = c.cooldown;
    b.step(100);
    EXPECT_EQ(b.foe().state, c.action) << c.name;
    const auto& notes = b.w.world().resource<law::LawNotes>().list;
    ASSERT_EQ(notes.size(), c.notes) << c.name;
    if (c.notes == 1) {
      // The note carries the watchman's person index in `a` and the player's id in `b`, two
      // different kinds of number.
      EXPECT_EQ(notes[0].kind, 5) << c.name;
      EXPECT_EQ(notes[0].a, 0u) << c.name;
      EXPECT_EQ(notes[0].b, b.player) << c.name;
    }
    if (c.action == kActionWindUp) {
      EXPECT_DOUBLE_EQ(b.foe().state_length, 0.62) << c.name;
      EXPECT_EQ(b.pf().strike_count, 1u) << c.name;
      EXPECT_EQ(b.pf().heavy, 1) << c.name;  // from farther than 1.944
    }
  }
}

TEST(MountedMode, ARecoveryEndsWithTheStrikeCooldown) {
  SaddleBench b(0.0, 0.0, 3.5, 0.0);
  b.hunt(1);
  // The recovery is set by hand and `done` is passed as true, so this step sees it as finished.
  // The target is in reach of an armed hunt, yet the state ends at ready: the new cooldown of 0.9
  // holds back the next strike.
  set_action(b.foe(), kActionRecovery, 0.85);
  b.step(100, true);
  EXPECT_EQ(b.foe().state, kActionReady);
  EXPECT_DOUBLE_EQ(b.foe().reload_time, 0.9);
}

// At 40 m the rider asks for the fastest gait, which shows up as an order in the horse's reins,
// while the rider's own position stays as it was.
TEST(MountedMode, RidingSteersTheHorseAndNotTheRider) {
  SaddleBench b(0.0, 0.0, 40.0, 0.0);
  b.hunt(1);
  const components::Body before = b.w.get<components::Body>(b.rider_entity);
  b.step(100);
  const riding::Reins& reins = b.w.get<riding::Reins>(b.w.entity(b.horse));
  EXPECT_EQ(reins.mode, riding::kReinsHeading);
  EXPECT_TRUE(reins.canter);  // a gallop is asked for beyond 30 m
  EXPECT_EQ(b.w.get<components::Body>(b.rider_entity).x, before.x);
  EXPECT_TRUE(b.way().aim.has_value());
  EXPECT_FALSE(b.way().path.empty());
  // A distance exactly on a limit belongs to the slower gait: 30.0 gives 3, 30.01 gives 4, and 4.0
  // still gives 1.
  EXPECT_EQ(chase_gait(30.0), 3);
  EXPECT_EQ(chase_gait(30.01), 4);
  EXPECT_EQ(chase_gait(4.0), 1);
}

}  // namespace saddle_cases
}  // namespace ov_sim::systems::fighters::mounted
