/*
 * Runs `horse_stalls` on a small realm of three buildings and checks which slots fill, where the
 * horses stand, when an untaken horse goes and when a ridden one counts as taken. Apart from the
 * check of the slot pattern, the tests build a `Stables`, add a player, set the clock and run the
 * system through `tick`, then read the `Stalls` resource, whose keys lead to the horses by way of
 * the id map. Ticks between two calls are not run, so a test jumps straight to the tick it is
 * about.
 */
#include "ov_sim/systems/horse/stalls.hpp"

#include "ov_realm/sample/realm_writer.hpp"
#include "ov_sim/empty_world.hpp"
#include "ov_sim/testing/riding_world.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace ov_sim::systems::horse {
namespace {

using ::ov_sim::riding::Horse;

// A world whose realm has `far` empty places far away, then one place at the origin with a stable, an inn
// and a byre (ordinals 0, 1, 2), all facing +z.
struct Stables {
  testing::RidingWorld w;

  // The far places are added first, so `far` is also the index of the place at the origin: with
  // `far` = 1 its keys start at 8192.
  explicit Stables(std::uint32_t far = 0) {
    ov_realm::sample::RealmBuilder b;
    for (std::uint32_t i = 0; i < far; ++i) b.add_place({.centre = {10000.0 + 1000.0 * i, 0.0}, .radius = 10});
    const std::uint32_t place = b.add_place();
    b.add_building(place, {.place = place, .kind = b.text("stable")});
    b.add_building(place, {.place = place, .kind = b.text("inn"), .origin = {100.0, 0.0}});
    b.add_building(place, {.place = place, .kind = b.text("byre"), .origin = {-100.0, 0.0}});
    w.world.insert_resource(world_data::Realm{std::make_shared<ov_realm::Realm>(b.build())});
    // `next_check` starts at 0, so the first `tick` runs a full pass whatever its number.
    w.world.insert_resource(Stalls{});
  }

  // Sets the clock rather than advancing it, and runs the system once. The despawn and spawn pass
  // happens only if `now` has reached `next_check`.
  void tick(std::uint64_t now) {
    w.world.resource_mut<SimClock>().ticks = now;
    w.run<&horse_stalls>();
  }
  const Stalls& stalls() { return w.world.resource<Stalls>(); }
  // The keys come out ascending, as a `std::map` walks them, so a test can compare them with a
  // sorted list.
  std::vector<std::uint64_t> keys() {
    std::vector<std::uint64_t> out;
    for (const auto& [key, id] : stalls().slots) out.push_back(key);
    return out;
  }
  // Goes from key to horse id to entity. `slots.at` throws for an empty slot, so ask only for one
  // known to be filled.
  ov_ecs::Entity horse_at(std::uint64_t key) { return w.world.resource<ids::Ids>().map.at(stalls().slots.at(key)); }
};

TEST(HorseStalls, SlotsAreLeftEmptyByThePlaceAndOrdinalPattern) {
  struct Case {
    const char* name;
    std::uint32_t place, ordinal, slot;
    bool empty;
  };
  // Place 2, ordinal 0, slot 2 gives 3 × 2 + 2 = 8, a multiple of 4, so it stays empty; place 1,
  // ordinal 0, slot 2 gives 3 + 2 = 5 and is filled.
  const Case cases[] = {
      {"place 0, ordinal 0, slot 1", 0, 0, 1, false}, {"place 0, ordinal 0, slot 2", 0, 0, 2, false},
      {"place 1, ordinal 0, slot 1", 1, 0, 1, true},  {"place 2, ordinal 0, slot 2", 2, 0, 2, true},
      {"place 0, ordinal 1, slot 1", 0, 1, 1, true},  {"place 1, ordinal 0, slot 2", 1, 0, 2, false},
  };
  for (const Case& c : cases) EXPECT_EQ(slot_left_empty(c.place, c.ordinal, c.slot), c.empty) << c.name;
  EXPECT_EQ(stall_key(1, 2, 3), 8192u + 8u + 3u);
}

TEST(HorseStalls, APlayerNearbyFillsTheStallsBesideTheStable) {
  Stables s;
  s.w.player(1, {});
  s.tick(0);
  // Place 0: the stable's three slots, the inn's slot 0 only (ordinal 1, slot 1 is left out), the byre's one.
  EXPECT_EQ(s.keys(), (std::vector<std::uint64_t>{0, 1, 2, 4, 8}));
  struct Spot {
    std::uint64_t key;
    double x, z, heading;
  };
  const double pi = std::numbers::pi;
  // atan2(-0, -1) is -pi: the outward direction +z has a negative zero x part once negated.
  const Spot spots[] = {{0, -3.4, 2.6, -pi + 1.4}, {1, 3.4, 2.6, -pi - 1.4}, {2, -5.1, 2.6, -pi + 1.4}};
  // Slots 0 and 2 share a side and a heading, slot 2 standing 1.7 m farther out. Slot 1 mirrors
  // slot 0 in x and turns the 1.4 the other way.
  for (const Spot& spot : spots) {
    const components::Body& body = s.w.body(s.horse_at(spot.key));
    EXPECT_NEAR(body.x, spot.x, 1e-12) << spot.key;
    EXPECT_NEAR(body.z, spot.z, 1e-12) << spot.key;
    EXPECT_NEAR(body.heading, spot.heading, 1e-12) << spot.key;
    EXPECT_EQ(body.radius, 0.7);
    const Horse& horse = s.w.horse_of(s.horse_at(spot.key));
    // Ends the test if the horse has no stall, because the next check dereferences the optional.
    ASSERT_TRUE(horse.stall.has_value());
    EXPECT_EQ(horse.stall->x, body.x);
    EXPECT_EQ(horse.mode, ::ov_sim::riding::kModeStand);
  }
  EXPECT_EQ(s.stalls().next_check, 60u);
}

TEST(HorseStalls, ThePlacePatternSkipsSlotOneOfTheSecondPlace) {
  Stables s(1);
  s.w.player(1, {});
  s.tick(0);
  // Place 1: stable slots 0 and 2 (3 + 1 = 4 leaves slot 1 out), inn 0 and 1, byre 0.
  EXPECT_EQ(s.keys(), (std::vector<std::uint64_t>{8192, 8194, 8196, 8197, 8200}));
}

TEST(HorseStalls, UntakenHorsesGoBeyondFourHundredTwentyMetres) {
  struct Case {
    const char* name;
    double distance;  // from the horse at slot 0
    std::uint8_t state;
    bool stays;
  };
  const Case cases[] = {
      {"420 m", 420.0, 0, true},
      {"420.01 m", 420.01, 0, false},
      {"a player in state 12 keeps nothing", 1.0, 12, false},
  };
  for (const Case& c : cases) {
    Stables s;
    const auto knight = s.w.player(1, {});
    s.tick(0);
    const std::uint32_t id = s.stalls().slots.at(0);
    // The player gets slot 0's own x, so the whole distance to that horse lies along z.
    s.w.body(knight).x = -3.4;
    s.w.body(knight).z = 2.6 + c.distance;
    s.w.world.get_mut<fighting::Combat>(knight)->state = c.state;
    // Tick 59 is still below the `next_check` of 60 set at tick 0, so even a horse that is too far
    // away stays.
    s.tick(59);
    EXPECT_TRUE(s.stalls().slots.contains(0)) << "no pass before tick 60: " << c.name;
    s.tick(60);
    EXPECT_EQ(s.stalls().slots.contains(0), c.stays) << c.name;
    // The id must leave the map together with the horse, or it would lead to an entity that is
    // gone.
    EXPECT_EQ(s.w.world.resource<ids::Ids>().map.contains(id), c.stays) << c.name;
  }
}

TEST(HorseStalls, AHorseRiddenThirtyMetresAwayIsTakenAndNeverRemoved) {
  struct Case {
    const char* name;
    double distance;
    std::uint64_t tick;
    bool taken;
  };
  // Ticks 5 and 6 both come before the next pass at 60, so marking a horse taken does not wait for
  // that pass; it happens on tick 5 but not on tick 6.
  const Case cases[] = {{"29.9 m", 29.9, 5, false}, {"30 m", 30.0, 5, true}, {"30 m off the check tick", 30.0, 6, false}};
  for (const Case& c : cases) {
    Stables s;
    const auto knight = s.w.player(1, {});
    s.tick(0);
    const auto horse = s.horse_at(0);
    s.w.mount(knight, horse);
    // Only the body moves. The spot kept in `stall` stays behind, and the distance is measured
    // from it.
    s.w.body(horse).z += c.distance;
    s.tick(c.tick);
    EXPECT_EQ(s.w.horse_of(horse).stall->taken, c.taken) << c.name;
  }
  Stables s;
  const auto knight = s.w.player(1, {});
  s.tick(0);
  s.w.horse_of(s.horse_at(0)).stall->taken = true;
  // No player is near any more. Slot 1, not taken, shows that the pass really did remove horses.
  s.w.body(knight).x = 5000.0;
  s.tick(60);
  EXPECT_TRUE(s.stalls().slots.contains(0)) << "a taken horse stays";
  EXPECT_FALSE(s.stalls().slots.contains(1));
}

TEST(HorseStalls, AKilledHorsesSlotIsFilledAgainAtTheNextPass) {
  Stables s;
  s.w.player(1, {});
  s.tick(0);
  const std::uint32_t old = s.stalls().slots.at(0);
  // The entity and its id both go while `slots` still names the old id, so the pass has to find
  // the dead entry before it can fill the slot.
  s.w.world.despawn(s.horse_at(0));
  s.w.world.resource_mut<ids::Ids>().map.erase(old);
  s.tick(60);
  ASSERT_TRUE(s.stalls().slots.contains(0));
  EXPECT_NE(s.stalls().slots.at(0), old);
}

// A world loaded nowhere.
class Unloaded : public EmptyWorld {
 public:
  bool area_loaded(double, double, double, double) const override { return false; }
};

TEST(HorseStalls, SpotsOnUnloadedGroundStayEmpty) {
  Stables s;
  // Must come before the first `tick`, or the horses would already have been spawned on loaded
  // ground.
  ground::insert_ground(s.w.world, Unloaded{});
  s.w.player(1, {});
  s.tick(0);
  EXPECT_TRUE(s.stalls().slots.empty());
}

}  // namespace
}  // namespace ov_sim::systems::horse
