#include "ov_app/sample/sample_people.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/math.hpp"
#include "ov_realm/sample/realm_writer.hpp"
#include "ov_rules/sample/people_realm.hpp"
#include "ov_rules/sample/people_town.hpp"
#include "ov_world/chunk_file.hpp"
#include "ov_world/sample/chunk_writer.hpp"
#include "ov_world/sample/cliff_chunk.hpp"
#include "ov_world/sample/sample_town.hpp"
#include "ov_world/sample/sample_world.hpp"
#include "ov_world/terrain.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <memory>
#include <numbers>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ov_app::sample {

namespace {

// The sample world's ground as the simulation reads it: the terrain map over the sample block's chunks,
// each read from its file the first time a point over it is asked for. Outside the block no chunk is ever
// loaded and the ground reads 0 there, as it does in play. Its chunks are the program's sample world's.
class SampleGround {
 public:
  double at(ov_realm::Point p) {
    const ov_world::ChunkCoord c = ov_world::ChunkCoord::containing(p.x, p.z);
    if (c.i >= ov_world::sample::kSampleFirst && c.i <= ov_world::sample::kSampleLast &&
        c.j >= ov_world::sample::kSampleFirst && c.j <= ov_world::sample::kSampleLast &&
        loaded_.insert({c.i, c.j}).second) {
      ov_world::chunk_data::ChunkRead read =
          ov_world::chunk_file::read_chunk_file(ov_world::sample::write_chunk_file(ov_world::sample::sample_chunk_file(
                                                    c, ov_world::sample::kProgramSampleWorld)),
                                                c);
      map_.insert_chunk(std::make_shared<const ov_world::chunk_data::ChunkData>(std::move(read.data)));
    }
    return map_.height_at(p.x, p.z);
  }

 private:
  ov_world::terrain::TerrainMap map_;
  std::set<std::pair<std::int32_t, std::int32_t>> loaded_;
};

// Calls `f` on every spot of a place's layout.
template <class F>
void for_each_spot(ov_realm::PlaceSpots& spots, F&& f) {
  const auto list = [&](std::vector<ov_realm::Spot>& v) {
    for (ov_realm::Spot& s : v) f(s);
  };
  for (ov_realm::KeyedSpot& k : spots.keyed_1) f(k.spot);
  for (ov_realm::KeyedSpotList& g : spots.groups_2) list(g.spots);
  for (ov_realm::KeyedSpot& k : spots.keyed_3) f(k.spot);
  list(spots.spots_4);
  list(spots.spots_5);
  for (std::vector<ov_realm::Spot>& v : spots.spot_sets_6) list(v);
  list(spots.spots_7);
  list(spots.spots_8);
  list(spots.spots_9);
  list(spots.spots_10);
  list(spots.spots_11);
  for (ov_realm::KeyedSpotList& g : spots.groups_12) list(g.spots);
  for (ov_realm::KeyedSpotList& g : spots.groups_13) list(g.spots);
  for (ov_realm::SpotCluster& c : spots.clusters_14) {
    list(c.first);
    list(c.second);
    f(c.spot_a);
    f(c.spot_b);
  }
  for (ov_realm::KeyedSpot& k : spots.keyed_16) f(k.spot);
}

// How far out of a drawn house's walls the town's open-air spots and walk nodes keep, and how far out one
// that lay inside or against them is put.
constexpr double kOutside = 0.5;
constexpr double kPutOut = 1.0;

// Moves a point that lies in a drawn house, or within `kOutside` of its walls, out through the nearest wall
// to `kPutOut` outside it.
ov_realm::Point out_of_houses(ov_realm::Point p, const std::vector<ov_world::sample::DrawnHouse>& houses) {
  for (const ov_world::sample::DrawnHouse& h : houses) {
    const double dx = p.x - h.x, dz = p.z - h.z;
    double lx = dx * h.c - dz * h.s, lz = dx * h.s + dz * h.c;  // the realm's building frame
    const double ax = h.length / 2 + kOutside - std::abs(lx), az = h.width / 2 + kOutside - std::abs(lz);
    if (ax <= 0 || az <= 0) continue;
    if (ax < az) {
      lx = std::copysign(h.length / 2 + kPutOut, lx);
    } else {
      lz = std::copysign(h.width / 2 + kPutOut, lz);
    }
    const std::array<double, 2> w = h.world(lx, lz);
    return {w[0], w[1]};
  }
  return p;
}

// How far from a building's reference point the town's outdoor spots belong to it (its gathering spots,
// posts, benches) and move with it.
constexpr double kBelongs = 12.0;

// Lays the town's buildings into the houses the sample chunks draw. The people's town was laid out on its
// own, and over the sample world its houses stood between the drawn ones: the townsfolk slept and sat in the
// open beside them. So each of the town's buildings takes its drawn house (`sample_town_houses`, the nearest
// its reference point that no building before it took): its reference point is the house's middle, its turn
// the house's, its footprint and rectangle the house's walls, and its interior is fitted inside them (a
// building without one, the watch house, is given an empty one, furnished with the rest below). Each
// household's door is on its house's front wall (the two slots 3 m apart) and its yard spots keep their place
// before the door; every other spot of the town within `kBelongs` of a building keeps its place against that
// building, and none of them, nor a node of the town's walk graph, lies in a drawn house.
void lay_into_houses(ov_realm::Realm& realm) {
  const std::vector<ov_world::sample::DrawnHouse> houses = ov_world::sample::sample_drawn_houses();
  const ov_realm::RealmPlace& town = realm.places.at(ov_rules::sample::kTown);
  const std::vector<ov_realm::RealmBuilding> before(
      realm.buildings.begin() + town.first_building,
      realm.buildings.begin() + town.first_building + town.building_count);
  const std::vector<ov_world::sample::TownHouse>& laid = ov_world::sample::sample_town_houses();
  if (laid.size() != before.size())
    ov_base::fatal("the town has {} buildings, {} laid into houses", before.size(), laid.size());
  for (std::uint32_t b = 0; b < before.size(); ++b) {
    const ov_world::sample::DrawnHouse& house = laid[b].drawn;
    ov_realm::RealmBuilding& building = realm.buildings[town.first_building + b];
    building.origin = {house.x, house.z};
    building.rot_cos = house.c;
    building.rot_sin = house.s;
    building.footprint_offset = {0, 0};
    building.footprint_size = {house.length, house.width};
    if (town.first_building + b < realm.building_rects.size()) {
      // Far side, near side, left side, right side (z, z, x, x): the order the guards' ring reads.
      realm.building_rects[town.first_building + b] = {
          .a = house.width / 2, .b = -house.width / 2, .c = -house.length / 2, .d = house.length / 2};
    }
    if (!building.interior) {
      realm.interiors.emplace_back();
      realm.indoor_graphs.emplace_back();
      building.interior = static_cast<std::uint32_t>(realm.interiors.size() - 1);
    }
    ov_world::sample::fit_town_interior(realm.interiors.at(*building.interior),
                                        realm.indoor_graphs.at(*building.interior), house.length, house.width);
  }
  const auto building_of = [&](ov_realm::Point p) {
    std::optional<std::uint32_t> nearest;
    double distance = kBelongs;
    for (std::uint32_t b = 0; b < before.size(); ++b) {
      const double d = std::hypot(p.x - before[b].origin.x, p.z - before[b].origin.z);
      if (d <= distance) nearest = b, distance = d;
    }
    return nearest;
  };
  const auto moved = [&](std::uint32_t b, ov_realm::Point p) {
    return realm.buildings[town.first_building + b].to_world(before[b].to_local(p));
  };
  if (ov_rules::sample::kTown >= realm.place_spots.size()) return;
  ov_realm::PlaceSpots& spots = realm.place_spots[ov_rules::sample::kTown];
  const ov_realm::PlaceSpots was = spots;
  for_each_spot(spots, [&](ov_realm::Spot& spot) {
    if (const auto b = building_of(spot.position)) spot.position = moved(*b, spot.position);
  });
  // What stood in the open may now lie in a drawn house (the houses stand elsewhere than the people's town
  // had them): it is put out of doors, and so is every node of the town's walk graph.
  for_each_spot(spots, [&](ov_realm::Spot& spot) { spot.position = out_of_houses(spot.position, houses); });
  if (ov_rules::sample::kTown < realm.nets.size()) {
    for (ov_realm::Point& node : realm.nets[ov_rules::sample::kTown].nodes) node = out_of_houses(node, houses);
  }
  for (std::size_t d = 0; d < spots.keyed_1.size(); ++d) {
    ov_realm::KeyedSpot& door = spots.keyed_1[d];
    const std::uint32_t b = door.key / 4, slot = door.key % 4;
    if (b >= before.size()) continue;
    const ov_realm::RealmBuilding& building = realm.buildings[town.first_building + b];
    const ov_realm::Point at{(static_cast<double>(slot) - 0.5) * 3.0, -building.footprint_size.z / 2};
    door.spot.position = building.to_world(at);
    // Each yard spot keeps where it stood from its door, in the building's frame.
    const ov_realm::Point from = before[b].to_local(was.keyed_1[d].spot.position);
    for (std::size_t g = 0; g < spots.groups_2.size(); ++g) {
      if (spots.groups_2[g].key != door.key) continue;
      for (std::size_t k = 0; k < spots.groups_2[g].spots.size(); ++k) {
        const ov_realm::Point to = before[b].to_local(was.groups_2[g].spots[k].position);
        spots.groups_2[g].spots[k].position = building.to_world({at.x + to.x - from.x, at.z + to.z - from.z});
      }
    }
  }
}

// A height as the realm file keeps it, in whole centimetres.
double to_cm(double metres) { return std::round(metres * 100.0) / 100.0; }

// Lays every building with an interior on the sample world's ground. The people's town was made for flat
// ground at height 0: its buildings' floors (`base_height`) are at 0, and every bed, seat and work spot
// stands 0.2 m over a level floor. Over the sample world's hills that floor lies some 20 m under the grass,
// and the persons in their houses would be shown there. So each building's floor is the ground under its
// reference point, and each spot, fixture and indoor node keeps its height over the ground under itself,
// which is the house's own floor on the levelled ground of the sample's houses and follows the slope where
// a house reaches into the hills.
void lay_on_ground(ov_realm::Realm& realm) {
  SampleGround ground;
  for (ov_realm::RealmBuilding& building : realm.buildings) {
    if (!building.interior) continue;
    if (*building.interior >= realm.interiors.size() || *building.interior >= realm.indoor_graphs.size()) {
      ov_base::fatal("the sample town's building has interior {} of {}", *building.interior, realm.interiors.size());
    }
    building.base_height = to_cm(ground.at(building.origin));
    // The ground under a point of the building's frame, over its floor.
    const auto rise = [&](double x, double z) {
      return to_cm(ground.at(building.to_world({x, z})) - building.base_height);
    };
    ov_realm::RealmInterior& inside = realm.interiors[*building.interior];
    for (ov_realm::InteriorSpot& spot : inside.spots) {
      spot.at.y += rise(spot.at.x, spot.at.z);
      spot.height_b += rise(spot.point_b.x, spot.point_b.z);
    }
    for (ov_realm::InteriorFixture& fixture : inside.fixtures) fixture.at.y += rise(fixture.at.x, fixture.at.z);
    for (ov_realm::Point3& node : realm.indoor_graphs[*building.interior].nodes) node.y += rise(node.x, node.z);
  }
}

// One of the hamlets' and the inn's people, with the rising offset and outing value its id gives.
void add_villager(ov_rules::sample::PeopleRealmBuilder& b, std::uint32_t home, std::uint32_t id, std::string_view role,
                  std::string_view standing, std::uint8_t stage, std::uint8_t age, bool woman) {
  b.add_person(home, {.id = id,
                      .flag_a = woman,
                      .age = stage,
                      .day_order = age,
                      .role = b.text(role),
                      .kin = b.text(standing),
                      .value_a = static_cast<double>(id % 7) * 0.1 - 0.3,
                      .value_b = (id % 10) * 0.1});
}

// Adds the carters' hamlet, "Vognby", on the road 1 km east of the town, past the pond: one house of a farmer,
// his wife and two children. The farmer heads its only household, so he is the one the hamlet sends to the
// town's market, which he walks to with his cart team along the road in the morning and from after midday
// (every cart of the realm is a market-goer's). No one else of the hamlet visits the town.
void add_carters(ov_realm::Realm& realm) {
  ov_rules::sample::PeopleRealmBuilder b;
  b.realm() = std::move(realm);
  const auto spot = [&](double x, double z, std::string_view kind, std::int32_t number = -1, bool flag = false) {
    return ov_realm::Spot{.position = {x, z}, .kind = b.text(kind), .number = number, .flag = flag};
  };
  constexpr double kX = 1000.0;
  const std::uint32_t hamlet =
      b.add_place({.name = b.text("Vognby"), .kind = b.text("village"), .centre = {kX, 0}, .radius = 40});
  b.add_building(hamlet, {.trade = b.text("hut"), .origin = {kX, 20}});
  b.realm().building_rects.resize(b.realm().buildings.size(), ov_realm::BuildingRect{.a = -4, .b = 4, .c = -5, .d = 5});
  ov_realm::RealmInterior house;
  house.rooms = {ov_realm::InteriorRoom{}};
  house.fixtures = {{.kind = b.text("table"), .at = {0, 0, 0}}, {.kind = b.text("hearth"), .at = {3, 0, 0}}};
  for (std::int32_t bed = 0; bed < 4; ++bed) house.spots.push_back(b.indoor("sleep", "", -3.0 + bed, 3, 0, bed + 1));
  for (int seat = 0; seat < 4; ++seat) house.spots.push_back(b.indoor("sit", "", -1.5 + 0.6 * seat, 0.5, 0));
  house.spots.push_back(b.indoor("work", "cook", 3, 0.5, 0));
  b.add_interior(hamlet, 0, house);
  ov_realm::PlaceSpots& layout = b.layout(hamlet);
  layout.keyed_1.push_back({.key = 0, .spot = spot(kX, 14, "door", 0, true)});
  layout.groups_2.push_back({.key = 0, .spots = {spot(kX, 10, "yard")}});
  layout.keyed_3 = {{.key = 0, .spot = spot(kX + 30, 40, "field")}};
  layout.spots_7 = {spot(kX, -8, "green")};
  ov_realm::Path nodes;
  for (int j = -1; j <= 1; ++j) {
    for (int i = -1; i <= 1; ++i) nodes.push_back({kX + 20.0 * i, 20.0 * j});
  }
  b.walk(hamlet) = ov_rules::sample::walk_record(
      nodes, {{0, 1}, {1, 2}, {3, 4}, {4, 5}, {6, 7}, {7, 8}, {0, 3}, {3, 6}, {1, 4}, {4, 7}, {2, 5}, {5, 8}});
  const std::uint32_t home = b.add_household(hamlet, {.value_a = 0, .value_b = 0, .value_c = 0, .value_d = -1});
  const auto person = [&](std::uint32_t id, std::string_view role, std::string_view standing, std::uint8_t stage,
                          std::uint8_t age,
                          bool woman) { add_villager(b, home, id, role, standing, stage, age, woman); };
  person(2000, "farmer", "head", 2, 42, false);
  person(2001, "farmer", "spouse", 2, 39, true);
  person(2002, "child", "child", 0, 9, false);
  person(2003, "child", "child", 0, 6, true);
  realm = *b.build();
}

// Adds the inn's guards: a household of the town (in the last house, slot 0) whose three day guards share
// four posts at the inn's corners, 2 m out from its walls, and walk the ring round it by turns; their wives and
// a child live with them. The household works at the inn and keeps nothing (its no-keeper bit). It comes after
// the carters, so every other person keeps his index (the carter's cart team is chosen by his).
void add_inn_guards(ov_realm::Realm& realm) {
  ov_rules::sample::PeopleRealmBuilder b;
  b.realm() = std::move(realm);
  const ov_realm::RealmPlace& town = b.realm().places.at(ov_rules::sample::kTown);
  const ov_realm::RealmBuilding& inn = b.realm().buildings.at(town.first_building + ov_rules::sample::kTownInn);
  std::vector<ov_realm::Spot> posts;
  const double x = inn.footprint_size.x / 2 + 2.0, z = inn.footprint_size.z / 2 + 2.0;
  for (const ov_realm::Point corner : {ov_realm::Point{-x, -z}, {x, -z}, {x, z}, {-x, z}}) {
    const ov_realm::Point at = inn.to_world(corner);
    posts.push_back({.position = at,
                     .heading = ov_base::atan2(inn.origin.x - at.x, inn.origin.z - at.z),
                     .kind = b.text("post"),
                     .number = ov_rules::sample::kTownInn});
  }
  b.layout(ov_rules::sample::kTown).groups_12.push_back({.key = ov_rules::sample::kTownInn, .spots = posts});
  const std::uint32_t home =
      b.add_household(ov_rules::sample::kTown,
                      {.value_a = 8, .value_b = 0, .value_c = -1, .value_d = ov_rules::sample::kTownInn, .flag = true});
  const auto person = [&](std::uint32_t id, std::string_view role, std::string_view standing, std::uint8_t stage,
                          std::uint8_t age,
                          bool woman) { add_villager(b, home, id, role, standing, stage, age, woman); };
  // Day guards take even person indices: a child first when the next index is odd.
  std::uint32_t id = 3000;
  if (b.realm().persons.size() % 2 == 1) person(id++, "child", "child", 0, 7, false);
  person(id++, "guard", "head", 2, 36, false);
  person(id++, "goodwife", "spouse", 2, 34, true);
  person(id++, "guard", "kin", 1, 26, false);
  person(id++, "goodwife", "kin", 1, 25, true);
  person(id++, "guard", "kin", 1, 22, false);
  realm = *b.build();
}

// Gives every person of the realm who has none a given name, so that the knight knows whom he talks to: by
// the person's index from a list of men's or women's names (the people's town marks a woman with `flag_a`),
// the lists long enough that no two of one house share a name. The name is also the child name, which the
// talk's title reads for a person whose `flag_a` is clear.
void name_townsfolk(ov_realm::Realm& realm) {
  static constexpr std::string_view kMen[] = {"Arne",  "Bjorn", "Eirik",  "Gunnar",  "Halvard",  "Ivar",
                                              "Leif",  "Olav",  "Ragnar", "Sigurd",  "Torstein", "Ulf",
                                              "Vidar", "Knut",  "Haakon", "Asbjorn", "Sverre"};
  static constexpr std::string_view kWomen[] = {"Astrid", "Bergljot", "Dagny", "Frida",    "Gudrun", "Helga",
                                                "Ingrid", "Kari",     "Liv",   "Ragnhild", "Sigrid", "Solveig",
                                                "Thora",  "Unn",      "Ylva",  "Brynhild", "Signe"};
  for (std::size_t p = 0; p < realm.persons.size(); ++p) {
    ov_realm::RealmPerson& person = realm.persons[p];
    if (!realm.text(person.name).empty()) continue;
    const std::string_view name = person.flag_a ? kWomen[p % std::size(kWomen)] : kMen[p % std::size(kMen)];
    realm.strings.emplace_back(name);
    person.name = static_cast<std::uint32_t>(realm.strings.size() - 1);
    if (realm.text(person.name_b).empty()) person.name_b = person.name;
  }
}

// Sets the town's market stalls out in the first street. The people's town keeps them at its middle, 10 m
// south of it, which the sample block puts on the hill of the chunk south of the town's houses, 4.5 m over
// their levelled ground and cut off from it by the step where the two chunks' grounds meet: the merchant kept
// his stall where no one of the first street could walk up to him.
void set_out_stalls(ov_realm::Realm& realm) {
  if (ov_rules::sample::kTown >= realm.place_spots.size()) return;
  ov_realm::PlaceSpots& spots = realm.place_spots[ov_rules::sample::kTown];
  const auto set_out = [](std::vector<ov_realm::Spot>& stalls) {
    for (std::size_t k = 0; k < stalls.size(); ++k) {
      stalls[k].position = {kStallX + kStallGap * static_cast<double>(k), kStallZ};
    }
  };
  set_out(spots.spots_5);
  for (std::vector<ov_realm::Spot>& stalls : spots.spot_sets_6) set_out(stalls);
}

// The first person of `role` living in `place`.
std::uint32_t person_of_role(const ov_realm::Realm& realm, std::string_view role, std::uint32_t place) {
  for (std::uint32_t p = 0; p < realm.persons.size(); ++p) {
    if (realm.persons[p].place == place && realm.text(realm.persons[p].role) == role) return p;
  }
  ov_base::fatal("no {} in place {}", role, place);
}

// Gives the town its trade: the smithy, kept by the smith in his forge; the inn, kept by its innkeeper; the
// merchant's stall, a general store in no building; and a notice board in the first street, 3 m before the
// knight's start, its face to the north where he comes from. The other places keep no trade. Without a trade
// list no one of the realm is there to talk to and no board is read. A site's number is its place's index
// times 4096 and its count within the place.
void add_trade(ov_realm::Realm& realm) {
  const auto text = [&](const char* s) {
    realm.strings.emplace_back(s);
    return static_cast<std::uint32_t>(realm.strings.size() - 1);
  };
  constexpr std::uint32_t kTown = ov_rules::sample::kTown;
  realm.places_trade.assign(realm.places.size(), ov_realm::PlaceTrade{});
  ov_realm::PlaceTrade& town = realm.places_trade[kTown];
  town.shops = {
      {.value_a = kTown * 4096 + 1,
       .value_b = ov_rules::sample::kTownSmithy,
       .keeper = person_of_role(realm, "smith", kTown),
       .label = text("The Forge"),
       .trade_kind = 0,
       .flag_b = true},
      {.value_a = kTown * 4096 + 2,
       .value_b = ov_rules::sample::kTownInn,
       .keeper = person_of_role(realm, "innkeeper", kTown),
       .label = text("The Crown"),
       .trade_kind = 3,
       .flag_b = true},
      {.value_a = kTown * 4096 + 3,
       .keeper = person_of_role(realm, "merchant", kTown),
       .label = text("The Stall"),
       .trade_kind = 1},
  };
  town.spots = {{.x = kBoardX, .z = kBoardZ, .dx = 0.0, .dz = 1.0}};
}

// Furnishes every building of the town for play in its drawn house (`furnish_town_building`): its room, floor
// and walls, its two doors as openings with their entrances, its light and its walking graph, on the floor
// `lay_on_ground` found for it. The chunks draw the same doors, leaves and furniture from the same layout.
void furnish_town(ov_realm::Realm& realm) {
  const ov_realm::RealmPlace& town = realm.places.at(ov_rules::sample::kTown);
  for (const ov_world::sample::TownHouse& house : ov_world::sample::sample_town_houses()) {
    const std::uint32_t index = town.first_building + house.building;
    ov_world::sample::furnish_town_building(realm, index, house, realm.buildings.at(index).base_height);
  }
}

// Gives the realm its one foe camp: a pack of wolves (the camp's dwellers 1) of the smallest size and the first
// level on the wolves' ground, its floor the sample world's ground there. Wolves, bears and skeletons come only
// from foe camps: without one the knight meets no foe in the sample world.
void add_wolf_ground(ov_realm::Realm& realm) {
  SampleGround ground;
  realm.strings.emplace_back("The Wolves' Ground");
  realm.camp_sites.push_back({.position = {kWolfGroundX, kWolfGroundZ},
                              .extra = to_cm(ground.at({kWolfGroundX, kWolfGroundZ})),
                              .size = 0,
                              .dwellers = 1,
                              .code = 1,
                              .flag = false,
                              .name = static_cast<std::uint32_t>(realm.strings.size() - 1),
                              .number = 0});
}

// How far before a stall building's front wall its stand spot lies: its stalls stand 2.6 m farther out, 5.5 m
// before the front, in the lane between the yard's kit pieces (2.5 m out) and the back wall of the house
// across it (10 m out).
constexpr double kStandOut = 2.9;

// Gives each building of the town with stalls (the inn) a stand spot before its front wall, keyed by the
// building's ordinal as the horse stalls read it. Without one the stalls stand 2.6 m from the building's
// middle towards its back: inside a drawn house that is the back of the room, and the horses were spawned
// there, half in the wall, where a knight found them and could not ride them out. (The same keyed list holds
// the households' field plots by plot number; no household of the town has a plot.)
void stand_stall_horses(ov_realm::Realm& realm) {
  const ov_realm::RealmPlace& town = realm.places.at(ov_rules::sample::kTown);
  ov_realm::PlaceSpots& spots = realm.place_spots.at(ov_rules::sample::kTown);
  realm.strings.emplace_back("stand");
  const auto kind = static_cast<std::uint32_t>(realm.strings.size() - 1);
  for (std::uint32_t ordinal = 0; ordinal < town.building_count; ++ordinal) {
    const ov_realm::RealmBuilding& building = realm.buildings.at(town.first_building + ordinal);
    // The kinds the game stalls horses at: stables, inns and byres.
    const std::string_view word = building.kind < realm.strings.size() ? realm.text(building.kind) : "";
    if (word != "stable" && word != "inn" && word != "byre") continue;
    const ov_realm::Point at = building.to_world({0.0, -(building.footprint_size.z / 2 + kStandOut)});
    spots.keyed_3.push_back(
        {.key = 4 * ordinal,
         .spot = {.position = at, .heading = ov_base::atan2(building.origin.x - at.x, building.origin.z - at.z),
                  .kind = kind}});
  }
}

}  // namespace

ov_realm::Realm sample_people_realm() {
  ov_realm::Realm realm = *ov_rules::sample::town_realm();
  lay_into_houses(realm);
  lay_on_ground(realm);
  furnish_town(realm);
  set_out_stalls(realm);
  add_carters(realm);
  add_inn_guards(realm);
  stand_stall_horses(realm);
  add_trade(realm);
  name_townsfolk(realm);
  add_wolf_ground(realm);
  const auto text = [&](const char* s) {
    realm.strings.emplace_back(s);
    return static_cast<std::uint32_t>(realm.strings.size() - 1);
  };
  // The file's graph count takes four bytes a graph, which a graph of no nodes (three bytes) does not fill:
  // every empty indoor graph gets one lone node, reached from no entry, so that it walks as before.
  for (ov_realm::IndoorGraph& g : realm.indoor_graphs) {
    if (!g.nodes.empty()) continue;
    g.nodes.push_back({0, 0, 0});
    g.offsets = {0, 0};
  }
  ov_realm::RealmHeader& h = realm.header;
  h.name_a = text("Ombrevel");
  h.map_name = text("The Vale");
  // The square holds the town, the village 2 km east and the hamlet 3.5 km east.
  h.half_extent = 4096;
  h.centre = 0;
  h.centre_point = ov_realm::Point{0, 0};
  h.player_start = {kPeopleStartX, kPeopleStartZ, 0.0};
  h.horse_start = {kPeopleStartX - 2.5, kPeopleStartZ + 1.5, 0.0};
  // A flock of sheep with two lambs on a pasture north-east of the knight's start, in sight of it.
  ov_realm::Herd sheep;
  sheep.kind = 0;
  sheep.home_place = 0;
  sheep.count = 5;
  sheep.second_count = 2;
  sheep.extra = 0x5eed;
  sheep.area = {{kSheepX - 12, kSheepZ - 10},
                {kSheepX + 12, kSheepZ - 10},
                {kSheepX + 12, kSheepZ + 10},
                {kSheepX - 12, kSheepZ + 10}};
  sheep.anchor = {kSheepX, kSheepZ};
  sheep.span = 12;
  sheep.gather_point = {kSheepX, kSheepZ};
  realm.herds.push_back(sheep);
  // The pond in the hills east of the market, and a rowboat moored at its west shore, its bow to the water.
  const ov_world::sample::PondShape& pond = ov_world::sample::kSamplePond;
  static_assert(kPondX == 64.0 * ov_world::sample::kSamplePondChunk.i + ov_world::sample::kSamplePond.x &&
                kPondZ == 64.0 * ov_world::sample::kSamplePondChunk.j + ov_world::sample::kSamplePond.z);
  ov_realm::Water water;
  water.name = text("Marketmere");
  water.level = pond.level;
  for (int k = 0; k < 16; ++k) {
    const double a = 2.0 * std::numbers::pi * k / 16.0;
    water.outline.push_back({kPondX + pond.half_x * ov_base::cos(a), kPondZ + pond.half_z * ov_base::sin(a)});
  }
  realm.waters.push_back(std::move(water));
  realm.landings.push_back({.kind = 0,
                            .water = 0,
                            .number = 0,
                            .spot = {kMooringX, pond.level, kPondZ},
                            .berth = {kMooringX, kPondZ},
                            .dir_x = 1.0,
                            .dir_z = 0.0});
  return realm;
}

void write_sample_people(const std::filesystem::path& folder) {
  // The program's realm: the town's people over the block, with the block's places to find on the map.
  ov_realm::Realm realm = sample_people_realm();
  ov_world::sample::add_sample_places(realm);
  const std::vector<std::uint8_t> bytes = ov_realm::sample::encode_realm(realm);
  const std::filesystem::path path = folder / "chunks/realm.bin";
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) ov_base::fatal("cannot write {}", path.string());
}

}  // namespace ov_app::sample
