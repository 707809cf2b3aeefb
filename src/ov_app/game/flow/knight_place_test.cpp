/*
 * Checks which player states `place_of` accepts as a place to wake in, and what the kept record
 * then holds. The fixture builds a fresh simulation for each test, and its helpers change one
 * component of an entity or take the place again from the world as it then stands. The test first
 * pins the full record, then breaks and restores one condition at a time, and last covers the
 * saddle and a dead horse.
 */
#include "ov_app/game/flow/knight_place.hpp"

#include "ov_sim/boating.hpp"
#include "ov_sim/builder.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/kept_place.hpp"
#include "ov_sim/lookups.hpp"
#include "ov_sim/records/collision.hpp"
#include "ov_sim/riding.hpp"
#include "ov_sim/spawn.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace ov_app::play::flow {
namespace {

using ov_sim::kept_place::place_of;

constexpr std::string_view kRealm = "00c0ffee12345678";

// A player standing in a small world, his horse beside him, the realm's centre at 2048.
struct Standing : ::testing::Test {
  ov_sim::Simulation sim = ov_sim::new_simulation(
      ov_sim::OptionsRecord{.seed = 5, .options = ov_sim::WorldOptions::offline_start()});
  std::uint32_t player = ov_sim::spawn_player(sim.world, 2050.0, 4.5, 2040.0, 0.75);
  std::uint32_t horse = ov_sim::spawn_horse(sim.world, 2052.0, 2041.0, -0.5);

  void SetUp() override { ov_sim::give_horse(sim.world, horse, player); }
  // Dereferences both lookups unchecked: the entity must exist and already carry a `T`.
  template <class T>
  T& part(std::uint32_t id) {
    return *ov_sim::find_entity_mut(sim.world, id)->template get_mut<T>();
  }
  std::optional<saves::KnightPlace> place() { return place_of(sim.world, player, kRealm, 2048.0); }
};

TEST_F(Standing, APlayerOnHisFeetIsKeptWithHisHorsesAndNotWhereHeCannotWake) {
  // The spawn call gives the horse only x and z, so its height is read back from the world for the
  // saddle check further down.
  const double horse_y = ov_sim::find_entity(sim.world, horse)->get<ov_sim::components::Body>()->y;
  // The player's x and z are kept as world coordinates, but the horse's are offsets from the
  // realm's centre: 2052 - 2048 = 4 and 2041 - 2048 = -7.
  const saves::KnightPlace kept{.realm = std::string(kRealm), .x = 2050.0, .y = 4.5, .z = 2040.0, .heading = 0.75,
                         .horses = {{.x = 4.0, .z = -7.0, .heading = -0.5}}};
  EXPECT_EQ(place(), kept);
  EXPECT_EQ(saves::wake_of(kept), (ov_sim::save::Wake{.horses = kept.horses, .x = 2050.0, .y = 4.5, .z = 2040.0,
                                               .heading = 0.75}));
  EXPECT_FALSE(place_of(sim.world, player, "not a realm's hash", 2048.0));
  EXPECT_FALSE(place_of(sim.world, player + 9, kRealm, 2048.0)) << "no such player";

  struct Case {
    const char* name;
    std::function<void()> make, undo;
  };
  using ov_sim::components::Body;
  // The cases share one world, so each `undo` must put back exactly what its `make` changed, or
  // the later cases would be refused for the wrong reason.
  const Case cases[] = {
      {"fallen", [&] { part<ov_sim::fighting::Combat>(player).state = ov_sim::fighting::kCombatFallen; },
       [&] { part<ov_sim::fighting::Combat>(player).state = 0; }},
      {"down", [&] { part<ov_sim::fighting::Combat>(player).state = ov_sim::fighting::kCombatDown; },
       [&] { part<ov_sim::fighting::Combat>(player).state = 0; }},
      {"in the air", [&] { part<Body>(player).on_ground = 0; }, [&] { part<Body>(player).on_ground = 1; }},
      {"swimming", [&] { part<ov_sim::systems::collision::Footing>(player).swimming = true; },
       [&] { part<ov_sim::systems::collision::Footing>(player).swimming = false; }},
      {"aboard", [&] { part<ov_sim::boating::Aboard>(player).aboard = 1; },
       [&] { part<ov_sim::boating::Aboard>(player).aboard = 0; }},
      {"asleep", [&] { ov_sim::find_entity_mut(sim.world, player)->insert(ov_sim::save::Wake{}); },
       [&] { ov_sim::find_entity_mut(sim.world, player)->remove<ov_sim::save::Wake>(); }},
  };
  for (const Case& c : cases) {
    c.make();
    EXPECT_FALSE(place()) << c.name;
    c.undo();
    // Getting the same record again shows that the one change caused the refusal and that nothing
    // of it lingers into the next case.
    EXPECT_EQ(place(), kept) << c.name << ", and back";
  }

  // In the saddle, off the ground, he is kept at his horse's feet; a dead horse is not kept.
  part<ov_sim::riding::Rider>(player).horse = horse;
  // The same flag was refused in the table above; with a horse under him it no longer counts. His
  // own height, 1.4 above the horse, must not reach the record.
  part<Body>(player).on_ground = 0;
  part<Body>(player).y = horse_y + 1.4;
  ASSERT_TRUE(place());
  EXPECT_EQ(place()->y, horse_y);
  // He dismounts and stands again first, so that the horse's death is the only thing left that can
  // empty the list.
  part<ov_sim::riding::Rider>(player).horse = 0;
  part<Body>(player).on_ground = 1;
  part<ov_sim::components::Health>(horse).current = 0.0;
  ASSERT_TRUE(place());
  EXPECT_TRUE(place()->horses.empty());
}

}  // namespace
}  // namespace ov_app::play::flow
