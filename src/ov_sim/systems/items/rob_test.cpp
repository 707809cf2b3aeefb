/*
 * Runs `rob_fighters` alone in a schedule over a small hand-made world and checks the rob records
 * and the list of taken presses it leaves behind. `RobWorld` inserts the resources the system asks
 * for, and its helpers enter players and bodies both as entities and in the id map, because the
 * system finds them through that map. A test sets up the world, calls `run` and compares the
 * returned records; the refusals change a single condition of a setup that would otherwise rob.
 */
#include "ov_sim/systems/items/rob.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace ov_sim::systems::items {
namespace {

// A world with a realm of ten persons, players pressing interact and the bodies of persons fallen in fights.
struct RobWorld {
  ov_ecs::World world;
  ov_ecs::Schedule schedule{"rob"};

  RobWorld() {
    auto realm = std::make_shared<ov_realm::Realm>();
    // Ten persons make the indices 0 to 9 valid, which a later test uses by naming person 12.
    realm->persons.resize(10);
    world.insert_resource(world_data::Realm{std::move(realm)});
    world.insert_resource(resources::Inputs{});
    world.insert_resource(UseTaken{});
    world.insert_resource(law::Robs{});
    world.insert_resource(ids::Ids{});
    world.insert_resource(fighters::Fights{});
    schedule.add_systems(ov_ecs::system<rob_fighters>());
    EXPECT_TRUE(schedule.initialize(world).has_value());
  }

  // A player at (x, y, z) pressing interact, with the given combat state and, when given, a `Rider`.
  void add_player(std::uint32_t id, double x, double y, double z, std::uint8_t state = 0,
                  std::optional<std::uint32_t> horse = std::nullopt) {
    ov_ecs::Entity e = world.spawn(components::Id{id}, components::Body{.x = x, .y = y, .z = z},
                                   fighting::Combat{.state = state}, components::Player{});
    // Without `horse` the entity has no `Rider` at all, which is a different case from a `Rider`
    // whose horse is 0; both count as on foot.
    if (horse) world.insert(e, ::ov_sim::riding::Rider{.horse = *horse});
    world.resource_mut<ids::Ids>().map.emplace(id, e);
    auto& inputs = world.resource_mut<resources::Inputs>().list;
    resources::PlayerInput in;
    in.player = id;
    in.interact_pressed = true;
    // The system looks a player's input up by binary search, so the list must stay ascending by
    // player even when a test adds the higher id first.
    inputs.insert(std::lower_bound(inputs.begin(), inputs.end(), id,
                                   [](const resources::PlayerInput& a, std::uint32_t p) { return a.player < p; }),
                  in);
  }

  // The fallen fighter `id` standing in for realm person `person` of town `town`, its body at (x, y, z).
  void add_body(std::uint32_t id, std::uint32_t person, std::uint32_t town, double x, double y, double z,
                std::uint8_t robbed = 0) {
    // The entity gets no `Player` component, since the bodies' query leaves players out.
    const ov_ecs::Entity e = world.spawn(components::Id{id}, components::Body{.x = x, .y = y, .z = z},
                                         fighters::PersonFight{.person = person, .robbed = robbed});
    world.resource_mut<ids::Ids>().map.emplace(id, e);
    // The record is keyed by person, so a second body of the same person would replace the first
    // one here.
    world.resource_mut<fighters::Fights>().fallen[person] = fighters::Fallen{.person = person, .town = town,
                                                                            .fighter = id};
  }

  // Returns a copy of the records. `rob_fighters` only appends, so a second run in the same world
  // would return the first run's records as well.
  std::vector<law::RobEntry> run() {
    schedule.run(world);
    return world.resource<law::Robs>().list;
  }
  const std::vector<std::uint32_t>& taken() const { return world.resource<UseTaken>().ids; }
};

TEST(RobFighters, APressReachesABodyOnlyWithinReachAndHeightOnFootAndStanding) {
  struct Case {
    std::string_view name;
    double dx, dy;
    std::uint8_t state;
    std::optional<std::uint32_t> horse;
    bool robs;
  };
  // Body heights are offsets from the player's 0.0, so 1.5 and -1.5 both sit on the height limit
  // and are refused, while -1.49 passes. States 10 and 11 stand on either side of `kCombatDown`.
  const Case cases[] = {
      {"at 1.89 m", 1.89, 0.0, 0, std::nullopt, true},
      {"at exactly 1.9 m", 1.9, 0.0, 0, std::nullopt, false},
      {"1.49 m below", 1.0, -1.49, 0, std::nullopt, true},
      {"1.5 m above", 0.5, 1.5, 0, std::nullopt, false},
      {"1.5 m below", 0.5, -1.5, 0, std::nullopt, false},
      {"dodging (state 9)", 1.0, 0.0, 9, std::nullopt, true},
      {"knocked down (state 10)", 1.0, 0.0, 10, std::nullopt, true},
      {"downed (state 11)", 1.0, 0.0, 11, std::nullopt, false},
      {"on horseback", 1.0, 0.0, 0, 40u, false},
      {"a rider record with no horse", 1.0, 0.0, 0, 0u, true},
  };
  for (const Case& c : cases) {
    // A new world for each case keeps records and taken presses from carrying over.
    RobWorld w;
    w.add_player(1, 10.0, 0.0, 5.0, c.state, c.horse);
    w.add_body(20, 4, 2, 10.0 + c.dx, c.dy, 5.0);
    const auto robs = w.run();
    if (c.robs) {
      ASSERT_EQ(robs.size(), 1u) << c.name;
      EXPECT_EQ(robs[0], (law::RobEntry{.player = 1, .body = 20, .person = 4, .place = 2, .take = 0})) << c.name;
      EXPECT_EQ(w.taken(), std::vector<std::uint32_t>{1}) << c.name;
    } else {
      EXPECT_TRUE(robs.empty()) << c.name;
      // A press that robs nobody must stay free for the systems that run afterwards.
      EXPECT_TRUE(w.taken().empty()) << c.name;
    }
  }
}

TEST(RobFighters, NothingIsRobbedWithoutARealmOrAFallenBodyOrWhenThePressWasTaken) {
  {
    RobWorld w;
    // An empty realm pointer makes the system return before it looks at players or bodies.
    w.world.resource_mut<world_data::Realm>().realm.reset();
    w.add_player(1, 0, 0, 0);
    w.add_body(20, 4, 2, 1, 0, 0);
    EXPECT_TRUE(w.run().empty()) << "no realm";
  }
  {
    RobWorld w;
    w.add_player(1, 0, 0, 0);
    w.add_body(20, 4, 2, 1, 0, 0);
    // The body keeps its `PersonFight`, but the search goes through `fallen`, so the component
    // alone does not make it a target.
    w.world.resource_mut<fighters::Fights>().fallen.clear();
    EXPECT_TRUE(w.run().empty()) << "a person with a fight record but no fight";
  }
  {
    RobWorld w;
    w.add_player(1, 0, 0, 0);
    w.add_body(20, 4, 2, 1, 0, 0);
    w.world.resource_mut<fighters::Fights>().fallen[4].fighter = 0;
    EXPECT_TRUE(w.run().empty()) << "a body already removed";
  }
  {
    RobWorld w;
    w.add_player(1, 0, 0, 0);
    w.add_body(20, 4, 2, 1, 0, 0);
    w.world.resource_mut<UseTaken>().ids = {1};
    EXPECT_TRUE(w.run().empty()) << "the use system took the press";
  }
  {
    RobWorld w;
    w.add_player(1, 0, 0, 0);
    // Index 12 is past the ten persons, so the body is found but the press is dropped before a
    // record is written.
    w.add_body(20, 12, 2, 1, 0, 0);
    EXPECT_TRUE(w.run().empty()) << "a body naming no person of the realm (the law would stop on it)";
  }
}

TEST(RobFighters, TwoPlayersRobOneBodyInIdOrderAndTheTakenListStaysAscending) {
  RobWorld w;
  // Player 9 is added before player 3, so the order expected below comes from the ids and not from
  // the order of adding.
  w.add_player(9, 0.0, 0.0, 1.0);
  w.add_player(3, 0.0, 0.0, -1.0);
  w.add_body(20, 4, 2, 0.0, 0.0, 0.0, /*robbed=*/1);
  w.world.resource_mut<UseTaken>().ids = {5, 12};  // presses the use system took for other players
  const auto robs = w.run();
  ASSERT_EQ(robs.size(), 2u);
  EXPECT_EQ(robs[0].player, 3u);
  EXPECT_EQ(robs[1].player, 9u);
  EXPECT_EQ(robs[0].take, 1) << "a body already robbed can be searched again; the record says so";
  // Player 3 goes in front of 5, and player 9 between 5 and 12; plain appending would break the
  // order that the binary searches on this list need.
  EXPECT_EQ(w.taken(), (std::vector<std::uint32_t>{3, 5, 9, 12}));
  EXPECT_TRUE(w.world.resource<UseTaken>().contains(9));
}

TEST(RobFighters, TheNearestBodyWinsAndATieKeepsTheEarlierFight) {
  RobWorld w;
  w.add_player(1, 0.0, 0.0, 0.0);
  w.add_body(30, 7, 1, 1.2, 0.0, 0.0);
  w.add_body(31, 2, 1, 0.0, 0.0, -1.2);  // the same distance; person 2 comes first in the fights' key order
  w.add_body(32, 5, 1, 0.0, 0.0, 1.5);
  // The search goes by person: person 2 lowers the best distance to 1.2, then person 5 at 1.5 and
  // person 7 at 1.2 both fail the strict comparison. Body 30 loses although it was added first and
  // has the lower id.
  const auto robs = w.run();
  ASSERT_EQ(robs.size(), 1u);
  EXPECT_EQ(robs[0].body, 31u);
  EXPECT_EQ(robs[0].person, 2u);
}

}  // namespace
}  // namespace ov_sim::systems::items
