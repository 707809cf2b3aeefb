#include "ov_app/sample/sample_people.hpp"

#include "ov_app/testing/sample_town_game.hpp"
#include "ov_buildings/build_meshes.hpp"
#include "ov_buildings/settle.hpp"
#include "ov_platform/testing/helpers.hpp"
#include "ov_realm/decode.hpp"
#include "ov_realm/queries.hpp"
#include "ov_realm/sample/realm_writer.hpp"
#include "ov_rules/people/builder.hpp"
#include "ov_rules/people/realm.hpp"
#include "ov_rules/people/realm_fields.hpp"
#include "ov_rules/sample/people_town.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/riding.hpp"
#include "ov_sim/step.hpp"
#include "ov_world/chunk_file.hpp"
#include "ov_world/sample/chunk_writer.hpp"
#include "ov_world/sample/sample_world.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <numbers>
#include <optional>
#include <string_view>
#include <vector>

namespace ov_app::testing {
namespace {

// How far above the floor under them a person may be shown: a bed or a seat is 0.2 m over its floor, and
// the realm keeps heights in whole centimetres.
constexpr double kOverFloor = 0.25;

// The ground plan of a house a chunk draws: the box its walls' feet span, world metres.
struct DrawnFootprint {
  double x0 = 0, z0 = 0, x1 = 0, z1 = 0;

  bool holds(double x, double z, double margin = 0.0) const {
    return x >= x0 + margin && x <= x1 - margin && z >= z0 + margin && z <= z1 - margin;
  }
  // How far (x, z) lies from the nearest wall.
  double from_walls(double x, double z) const {
    const double dx = std::max({x0 - x, 0.0, x - x1}), dz = std::max({z0 - z, 0.0, z - z1});
    if (dx > 0 || dz > 0) return std::hypot(dx, dz);
    return std::min({x - x0, x1 - x, z - z0, z1 - z});
  }
};

// Every house the sample block's chunks draw, from the walls they build: each chunk file read as the game
// reads it, its kit draws settled and built as the walls presenter builds them, and the walls' feet (the
// built points within half a metre of the house's floor) of each frame boxed.
std::vector<DrawnFootprint> drawn_footprints() {
  std::vector<DrawnFootprint> out;
  for (std::int32_t i = ov_world::sample::kSampleFirst; i <= ov_world::sample::kSampleLast; ++i) {
    for (std::int32_t j = ov_world::sample::kSampleFirst; j <= ov_world::sample::kSampleLast; ++j) {
      const ov_world::ChunkCoord c{i, j};
      const ov_world::chunk_data::ChunkRead read = ov_world::chunk_file::read_chunk_file(
          ov_world::sample::write_chunk_file(ov_world::sample::typical_chunk(c)), c);
      EXPECT_TRUE(read.data.kit_draws) << "chunk " << i << ", " << j;
      if (!read.data.kit_draws) continue;
      const ov_buildings::draws::KitDraws& draws = *read.data.kit_draws;
      const ov_buildings::settle::SettleSet settles = ov_buildings::settle::plan_settling(draws);
      const auto built = ov_buildings::build::build_meshes(draws, settles.records);
      for (std::uint32_t f = 0; f < draws.frames.size(); ++f) {
        std::optional<DrawnFootprint> box;
        for (const auto& v : built) {
          if (v.frame != f || v.position[1] > draws.frames[f][7] + 0.5f) continue;
          const double x = c.origin_x() + v.position[0], z = c.origin_z() + v.position[2];
          if (!box) box = DrawnFootprint{x, z, x, z};
          box->x0 = std::min(box->x0, x), box->x1 = std::max(box->x1, x);
          box->z0 = std::min(box->z0, z), box->z1 = std::max(box->z1, z);
        }
        if (box) out.push_back(*box);
      }
    }
  }
  return out;
}

// Every building of the sample town stands in a house the chunks draw: its beds, seats and every other spot
// inside it, as the people rules read them, lie within that house's walls, each household's door on its
// walls, and its yard spots and everything else of the town in the open out of doors. (The people's town was
// laid out on its own: its houses stood between the drawn ones, and the townsfolk slept and sat in the open.)
TEST(SamplePeople, EveryBuildingOfTheTownStandsInAHouseTheChunksDraw) {
  const std::vector<DrawnFootprint> houses = drawn_footprints();
  ASSERT_EQ(houses.size(), 4u * 49u);
  const auto realm = ov_realm::decode::decode_realm(ov_realm::sample::encode_realm(sample::sample_people_realm()));
  ASSERT_TRUE(realm.has_value()) << realm.error();
  const ov_rules::people::realm::PeopleRealm view(std::make_shared<const ov_realm::Realm>(*realm));
  const ov_rules::people::realm::PlaceSpots& town = view.place(ov_rules::sample::kTown);
  const ov_realm::RealmPlace& place = realm->places[ov_rules::sample::kTown];
  const auto house_at = [&](double x, double z) -> const DrawnFootprint* {
    for (const DrawnFootprint& h : houses) {
      if (h.holds(x, z)) return &h;
    }
    return nullptr;
  };
  std::size_t beds = 0, seats = 0, doors = 0, yards = 0;
  for (std::uint32_t b = 0; b < place.building_count; ++b) {
    const ov_realm::RealmBuilding& building = realm->buildings[place.first_building + b];
    const DrawnFootprint* house = house_at(building.origin.x, building.origin.z);
    ASSERT_NE(house, nullptr) << "building " << b << " at " << building.origin.x << ", " << building.origin.z;
    if (b < town.building_spots.size() && town.building_spots[b]) {
      for (const ov_rules::people::realm::IndoorSpot& s : *town.building_spots[b]) {
        EXPECT_TRUE(house->holds(s.pos.x, s.pos.z, 0.2))
            << "building " << b << ": spot at " << s.pos.x << ", " << s.pos.z;
        beds += s.action == ov_rules::people::realm::kActSleep;
        seats += s.action == ov_rules::people::realm::kActSit;
      }
    }
    for (std::uint32_t slot = 0; slot < 2; ++slot) {
      const auto key = static_cast<std::int32_t>(b * 4 + slot);
      if (const auto door = town.home_spots.find(key); door != town.home_spots.end()) {
        EXPECT_LE(house->from_walls(door->second.point.x, door->second.point.z), 0.15)
            << "building " << b << ": door at " << door->second.point.x << ", " << door->second.point.z;
        ++doors;
      }
      if (const auto yard = town.home_spot_lists.find(key); yard != town.home_spot_lists.end()) {
        for (const auto& spot : yard->second) {
          EXPECT_EQ(house_at(spot.point.x, spot.point.z), nullptr)
              << "building " << b << ": yard spot at " << spot.point.x << ", " << spot.point.z;
          ++yards;
        }
      }
    }
  }
  // Nothing of the town that is out of doors lies in a drawn house: its open-air spots and its walk graph's
  // nodes (the doors, on the walls, aside).
  const ov_realm::PlaceSpots& open = realm->place_spots.at(ov_rules::sample::kTown);
  std::vector<ov_realm::Point> outdoors;
  for (const auto* list :
       {&open.spots_4, &open.spots_5, &open.spots_7, &open.spots_8, &open.spots_9, &open.spots_10, &open.spots_11}) {
    for (const ov_realm::Spot& spot : *list) outdoors.push_back(spot.position);
  }
  for (const auto* groups : {&open.groups_2, &open.groups_12, &open.groups_13}) {
    for (const ov_realm::KeyedSpotList& g : *groups) {
      for (const ov_realm::Spot& spot : g.spots) outdoors.push_back(spot.position);
    }
  }
  for (const ov_realm::SpotCluster& c : open.clusters_14) {
    for (const auto* list : {&c.first, &c.second}) {
      for (const ov_realm::Spot& spot : *list) outdoors.push_back(spot.position);
    }
    outdoors.push_back(c.spot_a.position);
    outdoors.push_back(c.spot_b.position);
  }
  const std::size_t spots_outdoors = outdoors.size();
  for (const ov_realm::Point& node : realm->nets.at(ov_rules::sample::kTown).nodes) outdoors.push_back(node);
  for (std::size_t k = 0; k < outdoors.size(); ++k) {
    const ov_realm::Point p = outdoors[k];
    EXPECT_EQ(house_at(p.x, p.z), nullptr)
        << (k < spots_outdoors ? "open-air spot at " : "walk node at ") << p.x << ", " << p.z;
  }
  EXPECT_GE(outdoors.size(), 60u);

  // The town's five houses have two households' beds and seats each, the inn its guests' beds.
  EXPECT_GE(beds, 23u);
  EXPECT_GE(seats, 66u);
  EXPECT_EQ(doors, 18u);
  EXPECT_EQ(yards, 36u);
}

// The sample town's inn has three day guards who share its posts and walk a ring round it out of doors, and
// its smith works at the forge inside the smithy: both show in play.
TEST(SamplePeople, TheInnsGuardsWalkARingOutOfDoorsAndTheSmithWorksAtHisForge) {
  namespace people = ov_rules::people;
  const std::vector<DrawnFootprint> houses = drawn_footprints();
  const auto realm = ov_realm::decode::decode_realm(ov_realm::sample::encode_realm(sample::sample_people_realm()));
  ASSERT_TRUE(realm.has_value()) << realm.error();
  const auto view = people::realm::PeopleRealm::create(std::make_shared<const ov_realm::Realm>(*realm));
  people::travel::TravelCache cache;
  const auto travel = cache.get(view, 1);
  const auto plan_of = [&](std::uint32_t p) {
    const people::schedule::PersonRef ref = people::schedule::person_ref(*view, p);
    const std::uint32_t place = ref.person.place;
    const people::children::PlacePeople folk = people::children::place_people(*view, place, travel->day);
    const people::schedule::PlanContext context{*view, *travel, folk, view->place(place), travel->day};
    return people::schedule::build_day_plan(context, ref);
  };
  const auto indoors = [&](double x, double z) {
    return std::any_of(houses.begin(), houses.end(), [&](const DrawnFootprint& h) { return h.holds(x, z); });
  };
  std::size_t ring_points = 0;
  std::size_t hammering = 0;
  for (std::uint32_t p = 0; p < realm->persons.size(); ++p) {
    const people::realm::PersonEntry& e = view->person(p);
    if (e.person.place != ov_rules::sample::kTown) continue;
    const ov_realm::Household& household = realm->households[e.person.household];
    if (e.role == people::realm::Role::Guard &&
        people::fields::work_building(household) == ov_rules::sample::kTownInn) {
      for (const people::schedule::PlanEntry& stay : plan_of(p).entries) {
        if (!stay.tour) continue;
        for (const people::schedule::PlanLocation& point : *stay.tour) {
          ++ring_points;
          EXPECT_FALSE(indoors(point.point.x, point.point.z))
              << "a ring point at " << point.point.x << ", " << point.point.z;
        }
      }
    }
    if (e.role == people::realm::Role::Smith) {
      for (const people::schedule::PlanEntry& stay : plan_of(p).entries) {
        // At the forge: the smithy's indoor work spot.
        hammering += stay.activity == people::schedule::ActivityCode::Hammer &&
                     stay.place.building == ov_rules::sample::kTownSmithy && stay.place.height.has_value();
      }
    }
  }
  EXPECT_GE(ring_points, 3u * 2u) << "two ring tours of at least three points";
  EXPECT_GE(hammering, 1u);
}

// The inn's stall horses stand in its yard, out of every house the chunks draw and clear of the walls, and a
// knight who takes the reins of one rides it off at a walk.
TEST(SamplePeople, TheInnsHorsesStandInItsYardAndRideOff) {
  const std::vector<DrawnFootprint> houses = drawn_footprints();
  play::sim_host::SimHost host = sample_town_start();
  ov_sim::Simulation& sim = host.sim;
  const std::uint32_t knight = host.player;
  // The stalls are filled at the first tick, their horses spawned as it ends.
  ov_sim::step(sim, ov_sim::resources::PlayerInput{.player = knight});
  const ov_sim::ground::WorldAccess& world = *sim.world.resource<ov_sim::ground::Ground>();
  std::vector<ov_sim::ground::Solid> solids;
  std::vector<std::uint32_t> horses;
  for (const auto& [id, entity] : sim.world.resource<ov_sim::ids::Ids>().map) {
    const auto* horse = sim.world.get<ov_sim::riding::Horse>(entity);
    if (horse == nullptr || !horse->stall) continue;
    horses.push_back(id);
    const auto& body = *sim.world.get<ov_sim::components::Body>(entity);
    for (const DrawnFootprint& h : houses) {
      EXPECT_FALSE(h.holds(body.x, body.z)) << "horse " << id << " at " << body.x << ", " << body.z;
      EXPECT_GE(h.from_walls(body.x, body.z), body.radius + ov_world::sample::kWallPostRadius)
          << "horse " << id << " at " << body.x << ", " << body.z;
    }
    world.solids_near(body.x, body.z, body.radius, solids);
    for (const ov_sim::ground::Solid& solid : solids) {
      EXPECT_GE(std::hypot(solid.x - body.x, solid.z - body.z), solid.radius + body.radius)
          << "horse " << id << " in a solid at " << solid.x << ", " << solid.z;
    }
  }
  ASSERT_EQ(horses.size(), 2u) << "the inn's two stalls";

  // The knight takes the reins of the first and rides it off (the second stands in its way ahead).
  const std::uint32_t horse = horses[0];
  const ov_ecs::Entity he = sim.world.resource<ov_sim::ids::Ids>().map.at(horse);
  const ov_ecs::Entity ke = sim.world.resource<ov_sim::ids::Ids>().map.at(knight);
  const ov_sim::components::Body start = *sim.world.get<ov_sim::components::Body>(he);
  // He stands at the horse's left flank, facing it.
  ov_sim::components::Body& kb = *sim.world.get_mut<ov_sim::components::Body>(ke);
  kb.x = start.x - 1.5 * std::cos(start.heading);
  kb.z = start.z + 1.5 * std::sin(start.heading);
  const double yaw = std::atan2(-(start.x - kb.x), -(start.z - kb.z));
  ov_sim::step(sim, ov_sim::resources::PlayerInput{.player = knight, .yaw = yaw});
  ov_sim::step(sim, ov_sim::resources::PlayerInput{.player = knight, .yaw = yaw, .interact_pressed = true});
  ASSERT_EQ(sim.world.get<ov_sim::riding::Rider>(ke)->horse, horse);
  for (int tick = 0; tick < 90; ++tick) {
    ov_sim::step(sim, ov_sim::resources::PlayerInput{.player = knight, .move_y = 0.5, .yaw = start.heading});
  }
  const ov_sim::components::Body& now = *sim.world.get<ov_sim::components::Body>(he);
  EXPECT_GE(std::hypot(now.x - start.x, now.z - start.z), 4.0) << "three seconds at a walk";
}


// Every townsperson in play, asleep in bed, at table or out of doors, is shown on the floor or the ground
// under them: none at the flat test town's floor height of 0, 20 m under the sample world's grass.
TEST(SamplePeople, EveryTownspersonInPlayStandsOnTheFloorOrTheGroundUnderThem) {
  play::sim_host::SimHost host = sample_town_game(30);
  const ov_sim::ground::WorldAccess& world = *host.sim.world.resource<ov_sim::ground::Ground>();
  ASSERT_GE(host.current.people.size(), 20u);
  std::size_t indoors = 0;
  for (const ov_sim::view::PersonView& p : host.current.people) {
    const double floor = world.floor_height(p.x, p.z, p.y);
    EXPECT_GE(p.y, floor - 0.01) << "person " << p.realm_index << " at " << p.x << ", " << p.z;
    EXPECT_LE(p.y, floor + kOverFloor) << "person " << p.realm_index << " at " << p.x << ", " << p.z;
    indoors += p.has_height;
  }
  // Most of the town is at home at this hour: the case the floors decide.
  EXPECT_GE(indoors, 15u);
}

// The realm's one boat lies moored on the pond the program's sample world digs east of the market: afloat
// at the pond's level, bow east, still there after three seconds of play, with water under its whole hull.
TEST(SamplePeople, TheRowboatFloatsOnThePondEastOfTheMarket) {
  play::sim_host::SimHost host = sample_town_game(90);
  const ov_sim::ground::WorldAccess& world = *host.sim.world.resource<ov_sim::ground::Ground>();
  ASSERT_EQ(host.current.boats.size(), 1u);
  const ov_sim::view::BoatView& boat = host.current.boats[0];
  const double level = ov_world::sample::kSamplePond.level;
  EXPECT_NEAR(boat.pos[0], sample::kMooringX + 1.9684, 0.3);
  EXPECT_NEAR(boat.pos[2], sample::kPondZ, 0.3);
  EXPECT_NEAR(boat.pos[1], level, 0.3) << "afloat, the waves at most 0.3 m";
  EXPECT_NEAR(boat.heading, -std::numbers::pi / 2, 0.1) << "facing +x, into the pond";
  EXPECT_EQ(boat.seats, (std::array<std::uint32_t, 2>{0, 0}));
  // Water over the ground under the bow, the middle and the stern (the hull is 3.6 m long).
  for (const double along : {-1.8, 0.0, 1.8}) {
    const double x = boat.pos[0] + along, z = boat.pos[2];
    const std::optional<double> water = world.water_level_at(x, z);
    ASSERT_TRUE(water.has_value()) << along;
    EXPECT_TRUE(world.open_water(x, z)) << along;
    EXPECT_NEAR(*water, level, 0.01) << along;
    EXPECT_LT(world.height_at(x, z), level - 0.2) << along;
  }
}

// Every spot inside the town's buildings, as the people rules read it from the realm file, lies in reach of
// the sample world's ground under its approach point, whether its house stands on the levelled block or
// reaches into the hills.
TEST(SamplePeople, EverySpotInsideTheTownsBuildingsLiesOnTheSampleGround) {
  const auto realm = ov_realm::decode::decode_realm(ov_realm::sample::encode_realm(sample::sample_people_realm()));
  ASSERT_TRUE(realm.has_value()) << realm.error();
  const play::sim_host::SimHost host = sample_town_game(0);
  const ov_sim::ground::WorldAccess& world = *host.sim.world.resource<ov_sim::ground::Ground>();
  const ov_rules::people::realm::PeopleRealm view(std::make_shared<const ov_realm::Realm>(*realm));
  std::size_t spots = 0;
  for (std::uint32_t place = 0; place < realm->places.size(); ++place) {
    for (const auto& building : view.place(place).building_spots) {
      if (!building) continue;
      for (const ov_rules::people::realm::IndoorSpot& s : *building) {
        // Beds, seats and work spots are 0.2 m over their floor, the tables' own spots on it.
        const double over = s.approach_y - world.height_at(s.approach.x, s.approach.z);
        EXPECT_GE(over, -0.02) << "spot at " << s.approach.x << ", " << s.approach.z;
        EXPECT_LE(over, 0.22) << "spot at " << s.approach.x << ", " << s.approach.z;
        EXPECT_NEAR(s.pos.y, world.height_at(s.pos.x, s.pos.z), 0.02) << "spot at " << s.pos.x << ", " << s.pos.z;
        ++spots;
      }
    }
  }
  EXPECT_GE(spots, 100u);
}

}  // namespace
}  // namespace ov_app::testing

namespace ov_app::testing {
namespace {

// The program's realm file lists the block's places to find and names the town and the village, which the
// map's header and its places list read; the realm kept in memory for the town's games stays without them.
TEST(SamplePeople, TheWrittenRealmHoldsTheBlocksPlacesToFind) {
  ov_platform::testing::ScratchDir dir;
  std::filesystem::create_directories(dir.path() / "chunks");
  sample::write_sample_people(dir.path());
  std::ifstream in(dir.path() / "chunks/realm.bin", std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const auto realm = ov_realm::decode::decode_realm(bytes);
  ASSERT_TRUE(realm.has_value()) << realm.error();
  const std::size_t before = sample::sample_people_realm().sites.size();
  ASSERT_EQ(realm->sites.size(), before + ov_world::sample::kSamplePlaces.size());
  for (std::size_t k = 0; k < ov_world::sample::kSamplePlaces.size(); ++k) {
    const ov_world::sample::SamplePlace& place = ov_world::sample::kSamplePlaces[k];
    const ov_realm::RealmSite& site = realm->sites[before + k];
    EXPECT_EQ(realm->text(site.name), place.name);
    EXPECT_EQ(realm->text(site.kind), place.kind);
    EXPECT_DOUBLE_EQ(site.x, place.x);
    EXPECT_DOUBLE_EQ(site.z, place.z);
  }
  const auto named = [&](std::string_view name) {
    return std::ranges::any_of(realm->named_points,
                               [&](const ov_realm::NamedPoint& p) { return realm->text(p.name) == name; });
  };
  EXPECT_TRUE(named("Konungsheim"));
  EXPECT_TRUE(named("Holloway"));
  EXPECT_FALSE(named("Frog Pond"));
}

// One name a place: where the map's places to find (its town and village sites) and its locales (the named
// points, which the law's towns are too) lie within a realm place, they go by that place's name, which the
// HUD, the notice board and the talk say.
TEST(SamplePeople, TheMapsPlacesGoByTheNamesOfTheRealmsPlaces) {
  ov_platform::testing::ScratchDir dir;
  std::filesystem::create_directories(dir.path() / "chunks");
  sample::write_sample_people(dir.path());
  std::ifstream in(dir.path() / "chunks/realm.bin", std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const auto realm = ov_realm::decode::decode_realm(bytes);
  ASSERT_TRUE(realm.has_value()) << realm.error();
  std::size_t both = 0;
  const auto agrees = [&](double x, double z, std::string_view name, std::string_view what) {
    for (const std::uint32_t place : ov_realm::places_at(*realm, x, z, 0.0)) {
      ++both;
      EXPECT_EQ(name, realm->text(realm->places[place].name)) << what << " at (" << x << ", " << z << ")";
    }
  };
  for (const ov_realm::RealmSite& site : realm->sites) {
    const std::string_view kind = realm->text(site.kind);
    if (kind == "town" || kind == "village" || kind == "hamlet" || kind == "city") {
      agrees(site.x, site.z, realm->text(site.name), "a site");
    }
  }
  for (const ov_realm::NamedPoint& point : realm->named_points)
    agrees(point.x, point.z, realm->text(point.name), "a locale");
  EXPECT_EQ(both, 2u) << "the town's site and locale";
}

}  // namespace
}  // namespace ov_app::testing
