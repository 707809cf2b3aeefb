// The sample town's doors as the chunks draw them and the realm keeps them, and as the knight and the
// townsfolk use them in play: every doorway of a building of the town holds a door (a door prop whose id is
// its door key, the link of the doorway's posts, the number of its building's opening and of its walking
// graph's entrance, and the key of its leaf), which the knight opens by day and walks through into the room
// (where the camera's boom stops at the walls), and shuts behind him; he talks with the smith and the
// innkeeper in their shops; the townsfolk pass the same doors; a house's door bars him while its household
// sleeps, and at the shut Forge his press is a knock the smith answers through the door. The HUD prompts what
// a press would do, and the inn and the smithy carry their signs.
#include "ov_app/game/hud_step.hpp"
#include "ov_app/play/camera.hpp"
#include "ov_app/play/notices.hpp"
#include "ov_app/sample/sample_people.hpp"
#include "ov_app/testing/sample_town_game.hpp"
#include "ov_platform/testing/job_workers.hpp"
#include "ov_realm/decode.hpp"
#include "ov_realm/sample/realm_writer.hpp"
#include "ov_rules/sample/people_town.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/lookups.hpp"
#include "ov_sim/realm_world.hpp"
#include "ov_sim/records/doors.hpp"
#include "ov_sim/records/talk_events.hpp"
#include "ov_sim/systems/items/fixtures.hpp"
#include "ov_sim/systems/law/sight.hpp"
#include "ov_sim/systems/trade/talks.hpp"
#include "ov_world/chunk_file.hpp"
#include "ov_world/sample/chunk_writer.hpp"
#include "ov_world/sample/sample_town.hpp"
#include "ov_world/sample/sample_world.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ov_app::testing {
namespace {

namespace chunk_data = ov_world::chunk_data;
using ov_world::sample::TownHouse;
using ov_world::sample::TownTrade;

std::shared_ptr<const chunk_data::ChunkData> door_chunk(ov_world::ChunkCoord c) {
  chunk_data::ChunkRead read = ov_world::chunk_file::read_chunk_file(
      ov_world::sample::write_chunk_file(ov_world::sample::sample_chunk_file(c, ov_world::sample::kProgramSampleWorld)),
      c);
  return std::make_shared<const chunk_data::ChunkData>(std::move(read.data));
}

// The realm as the game reads it from its file.
std::shared_ptr<const ov_realm::Realm> doors_realm() {
  const auto decoded = ov_realm::decode::decode_realm(ov_realm::sample::encode_realm(sample::sample_people_realm()));
  if (!decoded) ov_base::fatal("the sample realm does not decode: {}", decoded.error());
  return std::make_shared<const ov_realm::Realm>(*decoded);
}

const TownHouse& trade_house(TownTrade trade) {
  for (const TownHouse& h : ov_world::sample::sample_town_houses()) {
    if (h.trade == trade) return h;
  }
  ov_base::fatal("the town has no such building");
}

std::uint32_t building_index(const ov_realm::Realm& realm, const TownHouse& house) {
  return realm.places.at(house.place).first_building + house.building;
}

std::array<double, 2> doorway_point(const TownHouse& house, std::size_t door) {
  const std::array<double, 2> at = ov_world::sample::doorway_at(house.drawn, door);
  return house.drawn.world(at[0], at[1]);
}

// Every building of the town stands in a house whose two doorways are its two doors, on both sides.
TEST(SampleWorldDoors, EveryDoorwayOfTheTownsBuildingsHoldsADoorWhoseIdIsItsKeyOnEverySide) {
  const std::shared_ptr<const ov_realm::Realm> realm = doors_realm();
  ov_sim::RealmWorld world(realm);
  for (std::int32_t j = ov_world::sample::kSampleFirst; j <= ov_world::sample::kSampleLast; ++j) {
    for (std::int32_t i = ov_world::sample::kSampleFirst; i <= ov_world::sample::kSampleLast; ++i) {
      world.insert_chunk(door_chunk({i, j}));
    }
  }
  ASSERT_EQ(ov_world::sample::sample_town_houses().size(), 9u);
  std::vector<ov_sim::ground::DoorHit> hits;
  for (const TownHouse& house : ov_world::sample::sample_town_houses()) {
    const std::uint32_t b = building_index(*realm, house);
    const ov_realm::RealmBuilding& building = realm->buildings.at(b);
    SCOPED_TRACE("building " + std::to_string(house.building));
    ASSERT_TRUE(building.interior.has_value());
    const ov_realm::RealmInterior& interior = realm->interiors.at(*building.interior);
    const ov_realm::IndoorGraph& graph = realm->indoor_graphs.at(*building.interior);
    const auto chunk = door_chunk(house.drawn.chunk);
    ASSERT_TRUE(chunk->solids);
    const std::uint32_t room_key = house.place << 11 | house.building;
    ASSERT_EQ(interior.openings.size(), 2u);
    for (std::uint32_t k = 0; k < 2; ++k) {
      SCOPED_TRACE("door " + std::to_string(k));
      const std::uint32_t key = house.place << 17 | house.building << 6 | k;
      // The door prop: the one door with this id the world lists (flag bits 1 and 2 clear; the chunk's props of
      // other kinds and its hidden test doors keep ids of their own), an entrance, lock 1, facing out.
      std::vector<chunk_data::DoorProp> props;
      for (const chunk_data::DoorProp& d : chunk->solids->props.doors) {
        if (d.id == key && !d.bit1 && d.not_bit2) props.push_back(d);
      }
      ASSERT_EQ(props.size(), 1u);
      const chunk_data::DoorProp& prop = props.front();
      EXPECT_TRUE(prop.bit0);
      EXPECT_FALSE(prop.bit1);
      EXPECT_TRUE(prop.not_bit2);
      EXPECT_EQ(chunk_data::value_byte(prop.lock), 1);
      EXPECT_EQ(prop.r, room_key);
      const bool house_door = house.trade == TownTrade::House;
      EXPECT_EQ(chunk_data::value_byte(prop.key_kind), house_door ? 1 : 0);
      EXPECT_EQ(prop.b, house_door ? 1 : 0);
      if (house_door) {
        EXPECT_EQ(prop.a, k) << "the household of its slot";
      }
      EXPECT_NEAR(std::abs(prop.y - building.base_height), 0.0, 0.05) << "at the floor";
      // Its posts: the posts standing in the doorway carry its key, and they are the only ones that do.
      std::size_t posts = 0;
      for (const chunk_data::Collider& c : chunk->solids->colliders) {
        if (!c.link || *c.link != key) continue;
        ++posts;
        EXPECT_LT(std::hypot(c.x - prop.x, c.z - prop.z), ov_world::sample::kDoorwayWidth / 2 + 0.01);
      }
      EXPECT_GE(posts, 5u);
      // The opening of the same number: outer, in its room, where the prop is, facing where it faces.
      const auto opening = std::find_if(interior.openings.begin(), interior.openings.end(),
                                        [&](const ov_realm::InteriorOpening& o) { return o.code == k; });
      ASSERT_NE(opening, interior.openings.end());
      EXPECT_TRUE(opening->lit);
      EXPECT_FALSE(opening->flag_b);
      EXPECT_EQ(opening->side_a, 0);
      EXPECT_NE(realm->text(opening->label), "none") << "a door, with a leaf";
      const auto pose = ov_sim::systems::law::sight::opening_pose(*realm, b, static_cast<std::uint32_t>(opening - interior.openings.begin()));
      ASSERT_TRUE(pose.has_value());
      EXPECT_EQ(pose->door_key, key);
      EXPECT_NEAR(pose->x, prop.x, 0.01);
      EXPECT_NEAR(pose->z, prop.z, 0.01);
      EXPECT_NEAR(pose->nx, prop.facing[0], 0.001);
      EXPECT_NEAR(pose->nz, prop.facing[1], 0.001);
      // The walking graph's entrance of group k, 0.9 m before the door, from the door node marked k.
      const auto entry = std::find_if(graph.entries.begin(), graph.entries.end(),
                                      [&](const ov_realm::IndoorEntry& e) { return e.value == static_cast<std::int32_t>(k); });
      ASSERT_NE(entry, graph.entries.end());
      const ov_realm::Point out = building.to_world(entry->at);
      EXPECT_NEAR(std::hypot(out.x - prop.x, out.z - prop.z), ov_world::sample::kEntranceOut, 0.01);
      EXPECT_GT((out.x - prop.x) * prop.facing[0] + (out.z - prop.z) * prop.facing[1], 0.0) << "outside";
      ASSERT_LT(entry->node, graph.nodes.size());
      EXPECT_TRUE(std::any_of(graph.tagged.begin(), graph.tagged.end(), [&](const ov_realm::IndoorTag& t) {
        return t.node == entry->node && (t.tag & 0xFF) == k;
      }));
      const ov_realm::Point door_node = building.to_world({graph.nodes[entry->node].x, graph.nodes[entry->node].z});
      EXPECT_NEAR(std::hypot(door_node.x - prop.x, door_node.z - prop.z), 0.0, 0.01);
      // Its leaf: the inside of the building's key holds a leaf of the door's key, hinged at the doorway's side.
      const auto inside = std::find_if(chunk->insides.begin(), chunk->insides.end(),
                                       [&](const chunk_data::Inside& in) { return in.key == room_key; });
      ASSERT_NE(inside, chunk->insides.end());
      const auto leaf = std::find_if(inside->groups.begin(), inside->groups.end(),
                                     [&](const chunk_data::InsideGroup& g) { return g.key == key; });
      ASSERT_NE(leaf, inside->groups.end());
      EXPECT_FALSE(leaf->placements.empty());
      // (Settling bends a leaning house and its leaves together by a few centimetres.)
      const double hx = chunk->coord.origin_x() + leaf->point[0], hz = chunk->coord.origin_z() + leaf->point[2];
      EXPECT_NEAR(std::hypot(hx - prop.x, hz - prop.z), ov_world::sample::kDoorLeafWidth / 2, 0.15);
      // The world lists it to a knight a metre before it, as the fixtures system reads it.
      world.doors_near(prop.x + prop.facing[0], prop.y, prop.z + prop.facing[1], 1.9, hits);
      const auto hit = std::find_if(hits.begin(), hits.end(), [&](const auto& h) { return h.door.id == key; });
      ASSERT_NE(hit, hits.end());
      const ov_sim::systems::items::Door door = ov_sim::systems::items::door_of(*hit);
      EXPECT_EQ(door.place_code, room_key);
      EXPECT_EQ(door.locking, 1);
      const std::uint8_t hours = house.trade == TownTrade::House ? 0 : house.trade == TownTrade::Inn ? 1
                                 : house.trade == TownTrade::WatchHouse                            ? 2
                                                                                                   : 3;
      EXPECT_EQ(door.hours, hours);
    }
  }
}

// The houses no building of the town stands in keep their doorways shut for good: no door the world lists
// stands in them, and their posts' links lie outside every door key (the top bit set).
TEST(SampleWorldDoors, TheOtherHousesDoorwaysStayShutForGood) {
  const std::shared_ptr<const ov_realm::Realm> realm = doors_realm();
  std::size_t shut = 0;
  for (const ov_world::sample::DrawnHouse& house : ov_world::sample::sample_drawn_houses()) {
    if (ov_world::sample::town_house_at(house.chunk, house.house) != nullptr) continue;
    ov_sim::RealmWorld world(realm);
    world.insert_chunk(door_chunk(house.chunk));
    const auto doorways = ov_world::sample::typical_house_doorways(house.chunk);
    std::vector<ov_sim::ground::DoorHit> hits;
    for (std::size_t k = 0; k < 2; ++k) {
      const ov_world::sample::HouseDoorway& d = doorways[2 * house.house + k];
      EXPECT_NE(d.link & 0x80000000u, 0u);
      const double x = house.chunk.origin_x() + d.x, z = house.chunk.origin_z() + d.z;
      world.doors_near(x, world.height_at(x, z - 1.0), z - 1.0, 1.9, hits);
      EXPECT_TRUE(hits.empty()) << "at " << x << ", " << z;
      ++shut;
    }
  }
  EXPECT_EQ(shut, 2u * (4u * 48u - 9u));
}

// In the smithy's room the camera's boom stops at the walls: behind the knight in the room's middle, toward
// the back wall 3 m off, it holds a 4 m boom short of the wall's posts; toward the shut west door 1.5 m off it
// stops at the door, and with the door open it runs on out through the doorway.
TEST(SampleWorldDoors, InARoomTheCamerasBoomStopsAtTheWallsAndTheShutDoorButNotTheOpenOne) {
  const std::shared_ptr<const ov_realm::Realm> realm = doors_realm();
  const TownHouse& forge = trade_house(TownTrade::Smithy);
  ov_sim::RealmWorld world(realm);
  for (std::int32_t j = -1; j <= 1; ++j) {
    for (std::int32_t i = -1; i <= 1; ++i) world.insert_chunk(door_chunk({forge.drawn.chunk.i + i, forge.drawn.chunk.j + j}));
  }
  const ov_realm::RealmBuilding& building = realm->buildings.at(building_index(*realm, forge));
  const double eye = building.base_height + 1.6;
  ov_sim::ground::OpenDoors doors;
  std::vector<ov_sim::ground::Solid> scratch;
  std::vector<play::Obstacle> obstacles;
  play::SweepContext context{world, doors, scratch};
  const std::array<double, 2> middle = forge.drawn.world(0.0, 0.0);
  // yaw 0 swings the boom out along +z (to the back wall), π along −z (to the front).
  const double back = play::boom_length({middle[0], eye, middle[1]}, 0.0, 0.0, 4.0, 0.0, context, obstacles);
  EXPECT_GT(back, 2.0);
  EXPECT_LT(back, 3.0 - ov_world::sample::kWallPostRadius) << "short of the back wall";
  const std::array<double, 2> door = ov_world::sample::doorway_at(forge.drawn, 0);
  const std::array<double, 2> before = forge.drawn.world(door[0], door[1] + 1.5);
  const double shut = play::boom_length({before[0], eye, before[1]}, std::numbers::pi, 0.0, 4.0, 0.0, context, obstacles);
  EXPECT_LT(shut, 1.5) << "the shut door stops it";
  doors.ids.insert(forge.place << 17 | forge.building << 6);
  const double open = play::boom_length({before[0], eye, before[1]}, std::numbers::pi, 0.0, 4.0, 0.0, context, obstacles);
  EXPECT_GT(open, 3.5) << "out through the open doorway";
}

// The inn and the smithy carry their signs over their doors (the tankard the talk names, and the anvil), and
// the town's notice board stands where the realm puts the board the knight reads.
TEST(SampleWorldDoors, TheInnAndTheSmithyCarryTheirSignsAndTheNoticeBoardStandsWhereItIsRead) {
  const std::shared_ptr<const ov_realm::Realm> realm = doors_realm();
  // The placements of `model` in the chunk at world (x, z), world metres.
  const auto placed = [](double x, double z, std::string_view model) {
    const ov_world::ChunkCoord c = ov_world::ChunkCoord::containing(x, z);
    const auto chunk = door_chunk(c);
    std::vector<std::array<double, 3>> out;
    for (const chunk_data::Placement& p : chunk->placements) {
      if (p.model < chunk->model_names.size() && chunk->model_names[p.model] == model) {
        out.push_back({c.origin_x() + p.position[0], p.position[1], c.origin_z() + p.position[2]});
      }
    }
    return out;
  };
  struct Case {
    TownTrade trade;
    const char* sign;
  };
  for (const Case& c : {Case{TownTrade::Inn, "town/sign#v0"}, Case{TownTrade::Smithy, "town/sign#v1"}}) {
    const TownHouse& shop = trade_house(c.trade);
    const std::array<double, 2> front = shop.drawn.world(0.0, -shop.drawn.width / 2);
    const auto signs = placed(front[0], front[1], c.sign);
    ASSERT_EQ(signs.size(), 1u) << c.sign;
    // (Settling bends a leaning house and what hangs on it together by a few centimetres.)
    EXPECT_LT(std::hypot(signs[0][0] - front[0], signs[0][2] - front[1]), 0.15) << "over the middle of the front";
    EXPECT_GT(signs[0][1], realm->buildings.at(building_index(*realm, shop)).base_height + 2.2) << "over the doors";
  }
  const auto& board_spots = realm->places_trade.at(ov_rules::sample::kTown).spots;
  ASSERT_EQ(board_spots.size(), 1u);
  const auto boards = placed(board_spots[0].x, board_spots[0].z, "town/board");
  ASSERT_EQ(boards.size(), 1u);
  EXPECT_LT(std::hypot(boards[0][0] - board_spots[0].x, boards[0][2] - board_spots[0].z), 0.01);
  // Those are the block's only signs and board.
  std::size_t pieces = 0;
  for (std::int32_t j = ov_world::sample::kSampleFirst; j <= ov_world::sample::kSampleLast; ++j) {
    for (std::int32_t i = ov_world::sample::kSampleFirst; i <= ov_world::sample::kSampleLast; ++i) {
      const double x = 64.0 * i + 32.0, z = 64.0 * j + 32.0;
      pieces += placed(x, z, "town/sign#v0").size() + placed(x, z, "town/sign#v1").size() + placed(x, z, "town/board").size();
    }
  }
  EXPECT_EQ(pieces, 3u);
}

// One tick of the sample town's game with the knight's input `in` (its player filled in).
void step_doors(play::sim_host::SimHost& host, ov_sim::resources::PlayerInput in = {}) {
  in.player = host.player;
  const std::uint32_t count = play::sim_host::start_ticks(host, 1.0 / 30.0, false);
  play::sim_host::run_local_ticks(host, count, [&](std::uint32_t) { return in; });
  play::sim_host::finish_ticks(host);
}

ov_sim::components::Body& door_knight(play::sim_host::SimHost& host) {
  auto knight = ov_sim::find_entity_mut(host.sim.world, host.player);
  if (!knight) ov_base::fatal("no knight");
  return *knight->get_mut<ov_sim::components::Body>();
}

ov_sim::systems::doors::Indoors knight_room(play::sim_host::SimHost& host) {
  auto knight = ov_sim::find_entity_mut(host.sim.world, host.player);
  if (!knight) ov_base::fatal("no knight");
  return *knight->get<ov_sim::systems::doors::Indoors>();
}

// Puts the knight `out` metres before doorway `door` of `house`, facing it.
void stand_at_door(play::sim_host::SimHost& host, const TownHouse& house, std::size_t door, double out) {
  const std::array<double, 2> at = ov_world::sample::doorway_at(house.drawn, door);
  const std::array<double, 2> p = house.drawn.world(at[0], at[1] - out);
  const ov_sim::ground::WorldAccess& world = *host.sim.world.resource<ov_sim::ground::Ground>();
  ov_sim::components::Body& body = door_knight(host);
  body.x = p[0];
  body.z = p[1];
  body.y = world.floor_height(p[0], p[1], std::nullopt);
  body.vx = body.vz = 0.0;
  body.heading = std::numbers::pi;  // facing +z, the house's front faces −z
}

bool door_open(const play::sim_host::SimHost& host, std::uint32_t key) {
  return host.sim.world.resource<ov_sim::ground::OpenDoors>().ids.contains(key);
}

template <class E>
std::vector<E> door_events(const play::sim_host::SimHost& host) {
  std::vector<E> out;
  for (const ov_sim::events::Event& e : host.events) {
    if (const E* found = e.get<E>()) out.push_back(*found);
  }
  return out;
}

// By day the knight presses the use key a metre before the Forge's west door: it opens, he walks in and stands
// in the smithy's room, turns and presses again, and it shuts behind him.
TEST(SampleWorldDoors, TheKnightOpensTheForgesDoorByDayWalksInAndShutsItBehindHim) {
  ov_platform::testing::ScopedJobWorkers pool(2);
  ov_sim::WorldOptions options;
  options.timeOfDay = ov_sim::TimeOfDay::Day;
  play::sim_host::SimHost host = sample_town_start(options);
  const TownHouse& forge = trade_house(TownTrade::Smithy);
  const std::uint32_t key = forge.place << 17 | forge.building << 6 | 0;
  for (int f = 0; f < 10; ++f) step_doors(host);
  stand_at_door(host, forge, 0, 1.0);
  step_doors(host);
  EXPECT_FALSE(door_open(host, key));
  ov_sim::resources::PlayerInput press;
  press.yaw = std::numbers::pi;
  press.interact_pressed = true;
  step_doors(host, press);
  ASSERT_TRUE(door_open(host, key)) << "the door opens";
  const auto opened = door_events<ov_sim::events::DoorOpened>(host);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].door.door_id, key);
  EXPECT_EQ(opened[0].door.player, host.player);

  // In through the doorway until he stands a metre inside the front wall.
  ov_sim::resources::PlayerInput walk;
  walk.yaw = std::numbers::pi;
  walk.move_y = 1.0;
  const ov_realm::Point front = {doorway_point(forge, 0)[0], doorway_point(forge, 0)[1]};
  for (int f = 0; f < 120 && door_knight(host).z < front.z + 1.0; ++f) step_doors(host, walk);
  for (int f = 0; f < 10; ++f) step_doors(host);
  EXPECT_GE(door_knight(host).z, front.z + 1.0) << "he walked in";
  const ov_sim::systems::doors::Indoors indoors = knight_room(host);
  EXPECT_EQ(indoors.inside, 1u);
  EXPECT_EQ(indoors.room, forge.place << 11 | forge.building) << "in the smithy's room";

  // Facing the door from inside, a press shuts it.
  ov_sim::resources::PlayerInput shut;
  shut.yaw = 0.0;
  shut.interact_pressed = true;
  step_doors(host, shut);
  EXPECT_FALSE(door_open(host, key)) << "shut behind him";
  const auto closed = door_events<ov_sim::events::DoorClosed>(host);
  ASSERT_EQ(closed.size(), 1u);
  EXPECT_EQ(closed[0].door.door_id, key);
}

// In opening hours the knight opens the Forge's and the Crown's doors, walks in up to the keeper where his
// day puts him and presses the use key facing him: a talk opens with the keeper, face to face, at the keeper's
// shop. (From dawn of a short day, the knight waits till the keeper's day takes him into his shop.)
TEST(SampleWorldDoors, ByDayTheKnightWalksIntoTheForgeAndTheCrownAndTalksWithTheirKeepers) {
  struct Case {
    const char* name;
    TownTrade trade;
    const char* role;
  };
  const Case cases[] = {{"the Forge", TownTrade::Smithy, "smith"}, {"the Crown", TownTrade::Inn, "innkeeper"}};
  const std::shared_ptr<const ov_realm::Realm> realm = doors_realm();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ov_platform::testing::ScopedJobWorkers pool(2);
    ov_sim::WorldOptions options;
    options.timeOfDay = ov_sim::TimeOfDay::Cycle;
    options.dayLength = ov_rules::options::DayLength::Short;
    play::sim_host::SimHost host = sample_town_start(options);
    const TownHouse& shop = trade_house(c.trade);
    ov_sim::resources::PlayerInput press;
    press.yaw = std::numbers::pi;
    press.interact_pressed = true;
    // The keeper.
    std::optional<std::uint32_t> keeper;
    for (std::uint32_t p = 0; p < realm->persons.size(); ++p) {
      if (realm->persons[p].place == shop.place && realm->text(realm->persons[p].role) == c.role) {
        keeper = p;
        break;
      }
    }
    ASSERT_TRUE(keeper.has_value());
    const auto keeper_view = [&]() -> std::optional<ov_sim::view::PersonView> {
      for (const ov_sim::view::PersonView& p : host.current.people) {
        if (p.realm_index == *keeper) return p;
      }
      return std::nullopt;
    };
    const ov_realm::RealmBuilding& building = realm->buildings.at(building_index(*realm, shop));
    const auto in_shop = [&] {
      const auto at = keeper_view();
      if (!at || at->has_height == 0) return false;
      const ov_realm::Point local = building.to_local({at->x, at->z});
      return std::abs(local.x) < shop.drawn.length / 2 && std::abs(local.z) < shop.drawn.width / 2;
    };
    int waited = 0;
    for (; waited < 9000 && !in_shop(); ++waited) step_doors(host);
    ASSERT_TRUE(in_shop()) << "his day takes him into his shop";
    for (int f = 0; f < 60; ++f) step_doors(host);
    ASSERT_TRUE(in_shop()) << "and keeps him there";
    stand_at_door(host, shop, 0, 1.0);
    step_doors(host);
    step_doors(host, press);
    ASSERT_TRUE(door_open(host, shop.place << 17 | shop.building << 6)) << "open in its hours";
    // In through the door, then on up to him.
    ov_sim::resources::PlayerInput walk;
    walk.move_y = 1.0;
    walk.yaw = std::numbers::pi;
    const double front = doorway_point(shop, 0)[1];
    for (int f = 0; f < 60 && door_knight(host).z < front + 0.8; ++f) step_doors(host, walk);
    double d = 1e9;
    for (int f = 0; f < 150; ++f) {
      const auto him = keeper_view();
      ASSERT_TRUE(him.has_value());
      const ov_sim::components::Body& body = door_knight(host);
      d = std::hypot(him->x - body.x, him->z - body.z);
      if (d < 1.4) break;
      walk.yaw = std::atan2(-(him->x - body.x), -(him->z - body.z));
      step_doors(host, walk);
    }
    ASSERT_LT(d, 1.4) << "up to the keeper";
    EXPECT_EQ(knight_room(host).inside, 1u);
    ov_sim::resources::PlayerInput talk;
    const auto him = keeper_view();
    talk.yaw = std::atan2(-(him->x - door_knight(host).x), -(him->z - door_knight(host).z));
    talk.interact_pressed = true;
    step_doors(host, talk);
    step_doors(host);
    const auto& talks = host.sim.world.resource<ov_sim::systems::trade::Trade>().talks;
    const auto open_talk = talks.find(host.player);
    ASSERT_NE(open_talk, talks.end()) << "a talk opened";
    EXPECT_EQ(open_talk->second.person, *keeper);
    EXPECT_FALSE(open_talk->second.door.has_value()) << "face to face";
    EXPECT_TRUE(open_talk->second.site.has_value()) << "at his shop, to trade";
  }
}

// The HUD prompts what a press at the door before the knight would do: by day at the Forge "Open the door",
// with it open "Shut the door"; at midnight the shut Forge is barred with a knock, and a house is barred
// without one.
TEST(SampleWorldDoors, TheHudPromptsWhatAPressAtTheDoorWouldDo) {
  using Kind = play::hud::ActionPrompt::Kind;
  struct Case {
    const char* name;
    ov_sim::TimeOfDay time;
    TownTrade trade;
    bool open;
    Kind kind;
    bool knock;
  };
  const Case cases[] = {
      {"the Forge by day", ov_sim::TimeOfDay::Day, TownTrade::Smithy, false, Kind::OpenDoor, false},
      {"the Forge by day, open", ov_sim::TimeOfDay::Day, TownTrade::Smithy, true, Kind::ShutDoor, false},
      {"the Forge at midnight", ov_sim::TimeOfDay::Night, TownTrade::Smithy, false, Kind::Barred, true},
      {"a house at midnight", ov_sim::TimeOfDay::Night, TownTrade::House, false, Kind::Barred, false},
      {"a house by day", ov_sim::TimeOfDay::Day, TownTrade::House, false, Kind::OpenDoor, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ov_platform::testing::ScopedJobWorkers pool(2);
    ov_sim::WorldOptions options;
    options.timeOfDay = c.time;
    play::sim_host::SimHost host = sample_town_start(options);
    step_doors(host);
    const TownHouse& house = trade_house(c.trade);
    stand_at_door(host, house, 0, 1.0);
    step_doors(host);
    if (c.open) host.sim.world.resource_mut<ov_sim::ground::OpenDoors>().ids.insert(house.place << 17 | house.building << 6);
    game::DoorPromptScratch scratch;
    const auto prompt = game::door_prompt(host.sim.world, host.player, scratch);
    ASSERT_TRUE(prompt.has_value());
    EXPECT_EQ(prompt->kind, c.kind);
    EXPECT_EQ(prompt->flag, c.knock);
  }
}

// Beside a household's container, out of every door's reach, the HUD prompts "Look in the <word>" with the
// word the fixtures system names it by, facing any way (the press that searches it needs no facing). Within a
// door's reach the door's prompt stands and the container's gives way.
TEST(SampleWorldDoors, TheHudPromptsALookInAHouseholdsContainerOutOfTheDoorsReach) {
  namespace items = ov_sim::systems::items;
  ov_platform::testing::ScopedJobWorkers pool(2);
  play::sim_host::SimHost host = sample_town_start();
  step_doors(host);
  const ov_sim::ground::WorldAccess& world = *host.sim.world.resource<ov_sim::ground::Ground>();
  // A container of a town house with both its doorways more than 2.5 m off.
  std::optional<items::Container> chest;
  std::vector<ov_sim::ground::Chest> found;
  for (const TownHouse& house : ov_world::sample::sample_town_houses()) {
    const double floor = world.floor_height(house.drawn.x, house.drawn.z, std::nullopt);
    world.chests_near(house.drawn.x, floor, house.drawn.z, 8.0, found);
    for (const ov_sim::ground::Chest& c : found) {
      const std::optional<items::Container> container = items::container_of(c);
      if (!container || chest) continue;
      bool clear = true;
      for (std::size_t d = 0; d < 2; ++d) {
        const std::array<double, 2> door = doorway_point(house, d);
        clear = clear && std::hypot(door[0] - container->x, door[1] - container->z) > 2.5;
      }
      if (clear) chest = container;
    }
  }
  ASSERT_TRUE(chest.has_value()) << "a household container away from the doors";
  // Half a metre from it, towards the middle of its house.
  ov_sim::components::Body& body = door_knight(host);
  const ov_world::sample::DrawnHouse* home = nullptr;
  double best = 1e9;
  for (const TownHouse& house : ov_world::sample::sample_town_houses()) {
    const double d = std::hypot(house.drawn.x - chest->x, house.drawn.z - chest->z);
    if (d < best) best = d, home = &house.drawn;
  }
  ASSERT_NE(home, nullptr);
  const double ux = (home->x - chest->x) / best, uz = (home->z - chest->z) / best;
  body.x = chest->x + 0.5 * ux;
  body.z = chest->z + 0.5 * uz;
  body.y = world.floor_height(body.x, body.z, chest->y + 0.5);
  body.vx = body.vz = 0.0;
  // Facing away from the container, into the room: the press needs no facing.
  body.heading = std::atan2(-ux, -uz);
  step_doors(host, ov_sim::resources::PlayerInput{.yaw = body.heading});
  game::DoorPromptScratch scratch;
  EXPECT_FALSE(game::door_prompt(host.sim.world, host.player, scratch).has_value()) << "no door in reach";
  const auto prompt = game::container_prompt(host.sim.world, host.player, scratch);
  ASSERT_TRUE(prompt.has_value());
  EXPECT_EQ(prompt->kind, play::hud::ActionPrompt::Kind::LookIn);
  EXPECT_EQ(prompt->name, items::container_kind_name(chest->kind));
  // Before a door, its prompt stands and the container's gives way.
  stand_at_door(host, trade_house(TownTrade::House), 0, 1.0);
  EXPECT_FALSE(game::container_prompt(host.sim.world, host.player, scratch).has_value());
}

// From dawn of a short day the townsfolk open and shut the doors the knight uses: within the first minute the
// smith comes to the Forge, opens its west door, the one the knight opens, and shuts it behind him; every
// door a townsperson opens is one of the town's doors, which the world lists.
TEST(SampleWorldDoors, TheSmithOpensTheForgesDoorOnHisWayToWorkAndShutsItBehindHim) {
  ov_platform::testing::ScopedJobWorkers pool(2);
  ov_sim::WorldOptions options;
  options.timeOfDay = ov_sim::TimeOfDay::Cycle;
  options.dayLength = ov_rules::options::DayLength::Short;
  play::sim_host::SimHost host = sample_town_start(options);
  const std::shared_ptr<const ov_realm::Realm> realm = doors_realm();
  std::vector<std::uint32_t> town_doors;
  for (const TownHouse& h : ov_world::sample::sample_town_houses()) {
    for (std::uint32_t k = 0; k < 2; ++k) town_doors.push_back(h.place << 17 | h.building << 6 | k);
  }
  const TownHouse& forge = trade_house(TownTrade::Smithy);
  const std::uint32_t key = forge.place << 17 | forge.building << 6 | 0;
  std::optional<std::uint32_t> opener;
  bool shut_after = false;
  std::size_t opened = 0;
  for (int f = 0; f < 1800; ++f) {
    step_doors(host);
    for (const ov_sim::events::DoorOpened& e : door_events<ov_sim::events::DoorOpened>(host)) {
      if (e.door.by != 1) continue;
      ++opened;
      EXPECT_NE(std::find(town_doors.begin(), town_doors.end(), e.door.door_id), town_doors.end()) << e.door.door_id;
      EXPECT_EQ(e.door.place_code, e.door.door_id >> 6) << "the room key of its building";
      if (e.door.door_id == key && !opener) opener = e.door.person;
    }
    for (const ov_sim::events::DoorClosed& e : door_events<ov_sim::events::DoorClosed>(host)) {
      if (opener && e.door.by == 1 && e.door.door_id == key && e.door.person == *opener) shut_after = true;
    }
  }
  EXPECT_GE(opened, 5u);
  ASSERT_TRUE(opener.has_value()) << "someone came through the Forge's door";
  EXPECT_EQ(realm->text(realm->persons.at(*opener).role), "smith");
  EXPECT_TRUE(shut_after);
  EXPECT_FALSE(door_open(host, key));
}

// At midnight a house's household sleeps and its door bars the knight from outside, and the Forge, shut
// outside its hours, bars him too: his press is a knock, which the smith answers through the door as a keeper
// in trade does when the player stands well with the town ("knock"), and talks with him through it. The feed
// says the same: asleep at the house, a knock at the Forge.
TEST(SampleWorldDoors, AtMidnightAHouseDoorBarsTheKnightAndTheSmithAnswersHisKnockAtTheShutForge) {
  ov_platform::testing::ScopedJobWorkers pool(2);
  play::sim_host::SimHost host = sample_town_start();  // midnight, the town asleep
  for (int f = 0; f < 10; ++f) step_doors(host);
  ov_sim::resources::PlayerInput press;
  press.yaw = std::numbers::pi;
  press.interact_pressed = true;

  const TownHouse& home = *ov_world::sample::town_house_at({0, 1}, 0);
  ASSERT_EQ(home.trade, TownTrade::House);
  const std::uint32_t home_key = home.place << 17 | home.building << 6 | 0;
  stand_at_door(host, home, 0, 1.0);
  step_doors(host);
  step_doors(host, press);
  EXPECT_FALSE(door_open(host, home_key));
  const auto barred = door_events<ov_sim::events::DoorBarred>(host);
  ASSERT_EQ(barred.size(), 1u);
  EXPECT_EQ(barred[0].door_id, home_key);
  EXPECT_TRUE(door_events<ov_sim::systems::trade::TalkLine>(host).empty()) << "nobody answers at the house";
  const std::shared_ptr<const ov_realm::Realm> realm = doors_realm();
  play::notices::NoticeContext feed;
  feed.realm = realm.get();
  EXPECT_EQ(play::notices::make_notice(ov_sim::events::Event(barred[0]), host.player, feed),
            play::notices::Notice::line("Barred from inside: they are asleep"));

  const TownHouse& forge = trade_house(TownTrade::Smithy);
  stand_at_door(host, forge, 0, 1.0);
  step_doors(host);
  step_doors(host, press);
  EXPECT_FALSE(door_open(host, forge.place << 17 | forge.building << 6));
  const auto knock = door_events<ov_sim::events::DoorBarred>(host);
  ASSERT_EQ(knock.size(), 1u);
  const auto lines = door_events<ov_sim::systems::trade::TalkLine>(host);
  ASSERT_EQ(lines.size(), 1u) << "the keeper's answer through the door";
  EXPECT_EQ(lines[0].unseen, 1);
  EXPECT_EQ(lines[0].talk_mode, static_cast<std::uint8_t>(ov_sim::systems::trade::TalkMode::ThroughDoor));
  const std::string_view knocks[] = {"Who's knocking at this hour? ...Oh. A customer. Be quick about it.",
                                      "We're shut! ...Well. You'll pay for the trouble.",
                                      "Hold your noise, you will wake the street. What do you want?"};
  EXPECT_NE(std::find(std::begin(knocks), std::end(knocks), lines[0].text), std::end(knocks)) << lines[0].text;
  const auto& talks = host.sim.world.resource<ov_sim::systems::trade::Trade>().talks;
  const auto talk = talks.find(host.player);
  ASSERT_NE(talk, talks.end());
  EXPECT_TRUE(talk->second.door.has_value()) << "held through the door";
  EXPECT_EQ(talk->second.person, lines[0].person);
  EXPECT_EQ(realm->text(realm->persons.at(lines[0].person).role), "smith");
  EXPECT_EQ(play::notices::make_notice(ov_sim::events::Event(knock[0]), host.player, feed),
            play::notices::Notice::line("You knock"))
      << "the feed tells the knock the smith answers";
}

}  // namespace
}  // namespace ov_app::testing
