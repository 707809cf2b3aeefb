/*
 * Checks how people leave a horse, by running `dismount` and `law_dismounts` as systems in a small
 * riding world and reading back bodies, riders, the horse and the event log. `Saddle` builds the
 * mounted group and `off` makes one call of `dismount`, while the law's orders go in through the
 * `law::Dismounts` resource. The cases cover getting off, a passenger taking the reins, being
 * thrown, and orders that match no rider.
 */
#include "ov_sim/systems/horse/dismount.hpp"

#include "ov_sim/records/horse_events.hpp"
#include "ov_sim/testing/riding_world.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

namespace ov_sim::systems::horse {
namespace {

using ::ov_sim::riding::Horse;
using ::ov_sim::riding::Rider;
using components::Body;

// A knight (id 4, radius 0.3) on a horse (id 9, radius 0.6) facing -z at the origin, moving at 5 m/s, with
// an optional passenger (id 5).
struct Saddle {
  // Must stay the first member: the entities below are made by calls on `w` in their initialisers,
  // and members are initialised in the order they are declared.
  testing::RidingWorld w;
  ov_ecs::Entity knight = w.player(4, {.vx = 1.0});
  ov_ecs::Entity back = w.player(5, {});
  ov_ecs::Entity horse = w.horse(9, {.vz = -5.0, .radius = 0.6});

  explicit Saddle(bool passenger) {
    w.mount(knight, horse);
    if (passenger) w.mount(back, horse, true);
    w.horse_of(horse).speed = 8.5;
    w.horse_of(horse).gait = 3;
  }

  // The queries that `dismount` needs are handed out only to a system, so the arguments travel as
  // a `Call` resource that `call_dismount` reads when it runs. The log is not emptied between
  // calls, so two calls in one test add up in `dismounted()`.
  void off(ov_ecs::Entity person, bool thrown, std::optional<ThreatPoint> threat = std::nullopt) {
    w.world.insert_resource(std::optional<Call>{Call{person, thrown, threat}});
    w.run<&call_dismount>();
  }

  struct Call {
    ov_ecs::Entity person;
    bool thrown;
    std::optional<ThreatPoint> threat;
  };
  static void call_dismount(ov_ecs::Res<Tuning> tuning, ov_ecs::Res<ids::Ids> ids,
                            ov_ecs::ResMut<events::Events> events, ov_ecs::Res<std::optional<Call>> call,
                            DismountRiders riders, DismountHorses horses) {
    dismount(tuning->seat_offset, tuning->thrown_stagger_time, *events, *ids, riders, horses, (*call)->person,
             (*call)->thrown, (*call)->threat);
  }

  std::vector<Dismounted> dismounted() {
    std::vector<Dismounted> out;
    for (const events::Event& e : w.events().log) {
      if (const Dismounted* d = e.get<Dismounted>()) out.push_back(*d);
    }
    return out;
  }
};

TEST(Dismount, PeopleArePutDownBesideTheHorse) {
  Saddle s(true);
  s.off(s.back, false);
  // The passenger: 1.2 m to the left (-x) and 0.62 m behind (+z).
  EXPECT_NEAR(s.w.body(s.back).x, -1.2, 1e-12);
  // At z 0 the passenger would stand level with the horse's centre. The horse faces -z, so the
  // seat offset of 0.62 m behind it is +z.
  EXPECT_NEAR(s.w.body(s.back).z, 0.62, 1e-12);
  EXPECT_EQ(s.w.rider_of(s.back), Rider{});
  EXPECT_EQ(s.w.horse_of(s.horse).passenger, 0u);
  EXPECT_EQ(s.w.horse_of(s.horse).rider, 4u) << "the rider in front keeps riding";
  EXPECT_EQ(s.w.horse_of(s.horse).speed, 8.5);

  s.off(s.knight, false);
  const Body& body = s.w.body(s.knight);
  // The front rider goes to the other side, +x, level with the horse. The radii 0.3 and 0.6 add up
  // to 0.9, so 1.2 m leaves 0.3 m between the two.
  EXPECT_NEAR(body.x, 1.2, 1e-12);
  EXPECT_NEAR(body.z, 0.0, 1e-12);
  EXPECT_EQ(body.vx, 0.0);
  const Horse& horse = s.w.horse_of(s.horse);
  // Only now does the horse stop; the passenger's leaving kept its speed at 8.5.
  EXPECT_EQ(horse.speed, 0.0);
  EXPECT_EQ(horse.mode, ::ov_sim::riding::kModeWalk);
  EXPECT_EQ(horse.gait, 0);
  EXPECT_EQ(s.dismounted(), (std::vector<Dismounted>{{5, 9, false}, {4, 9, false}}));
}

TEST(Dismount, APassengerTakesOverWhenTheFrontRiderIsOrderedOff) {
  Saddle s(true);
  // Id 77 belongs to nobody in this world: the order for it must neither disturb the one for the
  // knight nor stay in the queue.
  s.w.world.resource_mut<law::Dismounts>().ids = {4, 77};
  s.w.run<&law_dismounts>();
  EXPECT_TRUE(s.w.world.resource<law::Dismounts>().ids.empty());
  const Horse& horse = s.w.horse_of(s.horse);
  EXPECT_EQ(horse.rider, 5u);
  EXPECT_EQ(horse.owner, 5u);
  EXPECT_EQ(horse.mode, ::ov_sim::riding::kModeRidden);
  EXPECT_EQ(horse.speed, 0.0) << "the horse stopped before the take-over";
  EXPECT_EQ(s.w.rider_of(s.back), (Rider{.horse = 9, .passenger = false}));
  // The passenger was never put down; getting off would have moved it to x -1.2, as in the test
  // above.
  EXPECT_EQ(s.w.body(s.back).x, 0.0);
  EXPECT_EQ(s.w.kinds(), (std::vector<std::uint8_t>{Dismounted::kKind, Mounted::kKind}));
}

TEST(Dismount, AThrownRiderMakesTheHorseBoltSixMetresFromTheThreat) {
  struct Case {
    const char* name;
    std::optional<ThreatPoint> threat;
    double x, z;  // the bolt's target
  };
  // The bolt runs 6 m along the line from the threat through the horse at the origin. With no
  // threat that point is 1 m behind, at (0, 1), which gives (0, -6); a threat at (3, 0) gives (-6,
  // 0).
  const Case cases[] = {
      {"no threat: straight ahead", std::nullopt, 0.0, -6.0},
      {"a threat to the right: off to the left", ThreatPoint{3.0, 0.0}, -6.0, 0.0},
  };
  for (const Case& c : cases) {
    Saddle s(true);
    s.off(s.knight, true, c.threat);
    const Horse& horse = s.w.horse_of(s.horse);
    EXPECT_EQ(horse.mode, ::ov_sim::riding::kModeBolt) << c.name;
    EXPECT_NEAR(horse.target_x, c.x, 1e-9) << c.name;
    EXPECT_NEAR(horse.target_z, c.z, 1e-9) << c.name;
    // Unlike a rider who gets off, a thrown one leaves the horse at its full speed.
    EXPECT_EQ(horse.speed, 8.5) << c.name;
    EXPECT_EQ(horse.rider, 0u) << c.name;
    EXPECT_EQ(s.w.world.get<fighting::Combat>(s.knight)->state, fighting::kCombatKnockedDown) << c.name;
    EXPECT_EQ(s.w.world.get<fighting::Combat>(s.back)->state, fighting::kCombatKnockedDown) << c.name;
    // Both lie down for the stagger time and no longer: a knock-down without a duration never ends.
    for (const ov_ecs::Entity fallen : {s.knight, s.back}) {
      const fighting::Combat& combat = *s.w.world.get<fighting::Combat>(fallen);
      EXPECT_EQ(combat.state_time, 0.0) << c.name;
      EXPECT_EQ(combat.state_duration, Tuning{}.thrown_stagger_time) << c.name;
    }
    // The passenger's event comes before the rider's.
    EXPECT_EQ(s.dismounted(), (std::vector<Dismounted>{{5, 9, true}, {4, 9, true}})) << c.name;
  }
}

// The journeys and the horse acts take a horse with nobody at the reins for one nobody sits on.
TEST(Dismount, NoWayOffLeavesAPassengerWithNobodyAtTheReins) {
  for (const bool thrown : {false, true}) {
    SCOPED_TRACE(thrown ? "thrown" : "getting off");
    Saddle s(true);
    s.off(s.knight, thrown);
    const Horse& horse = s.w.horse_of(s.horse);
    EXPECT_FALSE(horse.passenger != 0 && horse.rider == 0)
        << "passenger " << horse.passenger << ", rider " << horse.rider;
    // Compares two truths: thrown, the passenger has no horse and the rider is 0, so both are
    // false; getting off, it has horse 9 and the rider is 5, so both are true.
    EXPECT_EQ(s.w.rider_of(s.back).horse != 0, horse.rider == 5) << "the passenger rides on only at the reins";
  }
}

// Person 4 exists but rides nothing and 12 has no entity; both orders are used up without an
// event.
TEST(Dismount, AnOrderForSomeoneOnFootOrUnknownDoesNothing) {
  testing::RidingWorld w;
  w.player(4, {.x = 2.0});
  w.world.resource_mut<law::Dismounts>().ids = {4, 12};
  w.run<&law_dismounts>();
  EXPECT_TRUE(w.events().log.empty());
  EXPECT_TRUE(w.world.resource<law::Dismounts>().ids.empty());
}

}  // namespace
}  // namespace ov_sim::systems::horse
