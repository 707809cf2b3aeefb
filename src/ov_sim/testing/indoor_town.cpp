#include "ov_sim/testing/indoor_town.hpp"

#include "ov_sim/ground.hpp"
#include "ov_sim/realm_world.hpp"
#include "ov_sim/spawn.hpp"
#include "ov_sim/testing/law_town.hpp"

#include <fmt/format.h>

#include <vector>

namespace ov_sim::testing {

namespace {
// Named apart from the other hosts' scripts, which share this namespace in a unity build.
namespace indoor_cases_parts {

using systems::people::Person;

// Two of household 0 in their house (one walking across the bedroom on a path with its floor's heights),
// one before its door, one at home next door and a guard come in who lives elsewhere.
void five_persons(IndoorTown& town) {
  town.add_inside(2, kIndoorHouse, -2.5, 0.0);  // in the hall
  Person& walker = town.add_inside(3, kIndoorHouse, 1.0, -2.0);
  systems::people::Walk walk;
  const ov_realm::Point from = town.at(kIndoorHouse, 1.0, -2.0);
  const ov_realm::Point to = town.at(kIndoorHouse, 4.0, 2.0);
  walk.path.points = {{from.x, from.z}, {to.x, to.z}};
  walk.path.heights = std::vector<double>{0.0, 0.0};
  walk.start_tick = static_cast<double>(kIndoorTick) - 60.0;
  walk.speed = 1.0;
  walker.path = walk;
  town.add(4, town.at(kIndoorHouse, -2.5, 7.0));          // before the door, out of doors
  town.add_inside(5, kIndoorOtherHouse, -2.5, 0.0);  // at home next door
  town.add_inside(6, kIndoorHouse, 3.0, 1.0);        // a guard come in, who lives elsewhere
}

// Everyone but the one next door out before the house.
void five_persons_out(IndoorTown& town) {
  for (Person& p : town.people().persons) {
    if (p.realm_index == 5) continue;
    const ov_realm::Point out = town.at(kIndoorHouse, -2.5, 8.0 + p.realm_index);
    p.x = out.x;
    p.z = out.z;
    p.path.reset();
    p.ground_y.reset();
    p.indoors = 0;
  }
}

// A householder idle at his spot in his hall, his housemate and a neighbour out of doors.
void idle_householder(IndoorTown& town) {
  Person& idle = town.add_inside(2, kIndoorHouse, -2.5, 0.0);
  idle.at_spot = 1;
  town.add(3, town.at(kIndoorHouse, -2.5, 20.0));
  town.add(4, town.at(kIndoorOtherHouse, -2.5, 20.0));
}

// He gets up and walks out.
void idle_householder_out(IndoorTown& town) {
  Person& idle = town.people().persons.front();
  idle.at_spot = 0;
  idle.indoors = 0;
  idle.ground_y.reset();
  const ov_realm::Point out = town.at(kIndoorHouse, -2.5, 9.0);
  idle.x = out.x;
  idle.z = out.z;
}

constexpr IndoorStep kFivePersons[] = {{"in and before the houses", five_persons},
                                       {"all out but the neighbour", five_persons_out, kIndoorTick + 30}};
constexpr IndoorStep kIdleHouseholder[] = {{"idle at his spot", idle_householder},
                                           {"walked out", idle_householder_out, kIndoorTick + 30}};
constexpr IndoorCase kCases[] = {{"five persons", kFivePersons}, {"an idle householder", kIdleHouseholder}};

}  // namespace indoor_cases_parts
}  // namespace

IndoorTown::IndoorTown() : realm(law_town()) {
  host.world.insert_resource(ground::Ground{std::make_unique<RealmWorld>(realm)});
  const ov_realm::Point door = at(kIndoorHouse, -2.5, 7.0);
  knight = spawn_player(host.world, door.x, 0.0, door.z, 0.0);
  people().views_realm = realm;
  people().persons.reserve(20);  // the cases hold on to the persons they add
}

ov_realm::Point IndoorTown::at(std::uint32_t building, double u, double v) const {
  return realm->buildings[building].to_world({u, v});
}

systems::people::Person& IndoorTown::add(std::uint32_t realm_index, ov_realm::Point where) {
  systems::people::Person p;
  p.realm_index = realm_index;
  p.x = where.x;
  p.z = where.z;
  people().persons.push_back(p);
  return people().persons.back();
}

systems::people::Person& IndoorTown::add_inside(std::uint32_t realm_index, std::uint32_t building, double u, double v) {
  systems::people::Person& p = add(realm_index, at(building, u, v));
  p.indoors = 1;
  p.room = static_cast<std::int32_t>(building);
  p.ground_y = 0.0;
  return p;
}

std::span<const IndoorCase> indoor_cases() { return indoor_cases_parts::kCases; }

std::string indoor_step_name(std::string_view case_name, std::string_view step_name) {
  return fmt::format("indoor people/{}/{}", case_name, step_name);
}

}  // namespace ov_sim::testing
