/*
 * Builds one fixed realm: a town, a village and a hamlet along a straight road, with side lanes,
 * interiors, outdoor spots, households, persons and herds. Work runs place by place, since each
 * place's buildings must follow one another in the shared list, while footprints and person ids
 * run on across places. Building numbers count within a place, but the numbers `add_household`
 * returns count across the realm. The result is made once and shared as a const record.
 */
#include "ov_rules/sample/people_town.hpp"

#include "ov_base/math.hpp"
#include "ov_rules/sample/people_realm.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

namespace ov_rules::sample {

namespace {

using ov_realm::Point;
using ov_realm::Spot;

// Wraps the realm builder with shorthands that turn words into text indexes and lay out the parts
// that places have in common.
struct Builder {
  PeopleRealmBuilder b;

  Spot spot(double x, double z, std::string_view kind, std::int32_t number = -1, bool flag = false) {
    return Spot{.position = {x, z}, .kind = b.text(kind), .number = number, .flag = flag};
  }
  Spot worded(double x, double z, std::string_view kind, std::string_view word) {
    Spot s = spot(x, z, kind);
    s.alt_name = b.text(word);
    return s;
  }
  // A house interior for households in slots 0 and 1: two beds, six seats at a table, a hearth and a
  // spinning spot each (every member of the realm's largest household has a seat for meals).
  ov_realm::RealmInterior house() {
    ov_realm::RealmInterior in;
    in.rooms = {ov_realm::InteriorRoom{}};
    in.fixtures = {{.kind = b.text("table"), .at = {0, 0, 0}}, {.kind = b.text("hearth"), .at = {3, 0, 0}}};
    for (std::int32_t slot = 0; slot < 2; ++slot) {
      // Slot 1 repeats slot 0 moved 6 m along x: beds at −2 and −1 become 4 and 5, seats from −1.5
      // to 1.5 become 4.5 to 7.5. The claim on each spot is the slot number, which must match the
      // slot passed to `household` for the family living there.
      const double o = slot * 6.0;
      in.spots.push_back(b.indoor("sleep", "", o - 2, 3, slot, 1));
      in.spots.push_back(b.indoor("sleep", "", o - 1, 3, slot, 2));
      // The largest households have five members, so one seat is spare; a household of seven would
      // need another.
      for (int seat = 0; seat < 6; ++seat) in.spots.push_back(b.indoor("sit", "", o - 1.5 + 0.6 * seat, 0.5, slot));
      in.spots.push_back(b.indoor("work", "cook", o + 3, 0.5, slot));
      in.spots.push_back(b.indoor("work", "spin", o + 2, -2, slot));
    }
    return in;
  }
  // A small walk graph: a 3 × 3 grid 25 m apart around (cx, cz).
  void walk(std::uint32_t place, double cx, double cz) {
    ov_realm::Path nodes;
    for (int j = -1; j <= 1; ++j) {
      // Rows run along x, so node (i, j) has number 3·(j + 1) + (i + 1): the centre is 4 and (1,
      // −1) is 2. The edge list below relies on this numbering.
      for (int i = -1; i <= 1; ++i) nodes.push_back({cx + 25.0 * i, cz + 25.0 * j});
    }
    b.walk(place) = walk_record(
        nodes, {{0, 1}, {1, 2}, {3, 4}, {4, 5}, {6, 7}, {7, 8}, {0, 3}, {3, 6}, {1, 4}, {4, 7}, {2, 5}, {5, 8}});
  }
  // A household at `place` living in slot `slot` of building `home`; `work` is the building it works at and
  // keeps (−1 none).
  std::uint32_t household(std::uint32_t place, std::uint32_t home, std::uint32_t slot, std::int32_t plot = -1,
                          std::int32_t work = -1) {
    return b.add_household(place, {.value_a = home, .value_b = slot, .value_c = plot, .value_d = work});
  }
  // The stage is stored in `age` and the age in `day_order`; nothing checks that they agree.
  // Callers here use stage 0 up to 12, 1 from 17 to 29, 2 from 31 to 52 and 3 from 61. The two
  // values drawn from the id vary between persons but repeat on every run: id 1003 has 1003 % 7 =
  // 2, so −0.1, and 1003 % 10 = 3, so 0.3.
  std::uint32_t person(std::uint32_t h, std::uint32_t id, std::string_view role, std::string_view standing,
                       std::uint8_t stage, std::uint8_t age, bool woman = false, bool fiddler = false,
                       std::string_view craft = "") {
    return b.add_person(h, {.id = id,
                            .flag_a = woman,
                            .age = stage,
                            .day_order = age,
                            .role = b.text(role),
                            .name_d = craft.empty() ? 0u : b.text(craft),
                            .kin = b.text(standing),
                            .value_a = static_cast<double>(id % 7) * 0.1 - 0.3,
                            .value_b = (id % 10) * 0.1,
                            .fiddler = fiddler});
  }
};

std::shared_ptr<const ov_realm::Realm> build() {
  Builder t;
  PeopleRealmBuilder& b = t.b;
  b.realm().header.seed = 0x0BADCAFE;

  // ---- Way network: a road along z = 0 from x = −500 to 4000, every 250 m; flagged up to the village.
  ov_realm::WayGraph& g = b.realm().way_graph;
  const int n = 19;
  // Road node i stands at x = −500 + 250·i, so node 2 is at the town's centre, node 10 at the
  // village's and node 16 at the hamlet's. The edges and way nodes below use these numbers
  // directly, so another spacing or count would part them from the places.
  for (int i = 0; i < n; ++i) g.nodes.push_back({-500.0 + 250.0 * i, 0.0});
  // Two side lanes into open country, north of the village and of the hamlet.
  for (int i = 1; i <= 4; ++i) g.nodes.push_back({2000.0, 250.0 * i});
  // The lanes take nodes 19–22 and 23–26, in the order they are added here.
  for (int i = 1; i <= 4; ++i) g.nodes.push_back({3500.0, -250.0 * i});
  std::vector<std::vector<std::pair<std::uint32_t, bool>>> adj(g.nodes.size());
  const auto edge = [&](std::uint32_t a, std::uint32_t c, bool flagged) {
    adj[a].push_back({c, flagged});
    adj[c].push_back({a, flagged});
  };
  for (int i = 0; i + 1 < n; ++i) edge(i, i + 1, i + 1 <= 10);
  edge(10, n, false);
  for (int i = 0; i < 3; ++i) edge(n + i, n + i + 1, false);
  edge(16, n + 4, false);
  for (int i = 0; i < 3; ++i) edge(n + 4 + i, n + 5 + i, false);
  // The entries of node i lie from `offsets[i]` up to `offsets[i + 1]`, and `flags` runs parallel
  // to `neighbours`. Sorted by node number, node 10 lists 9, 11 and 19 with flags 1, 0 and 0.
  g.offsets = {0};
  for (auto& list : adj) {
    std::sort(list.begin(), list.end());
    for (const auto& [to, flagged] : list) {
      g.neighbours.push_back(to);
      g.flags.push_back(flagged ? 1 : 0);
    }
    g.offsets.push_back(static_cast<std::uint32_t>(g.neighbours.size()));
  }
  for (std::uint32_t i = 0; i < g.nodes.size(); ++i) {
    // One entry per graph node, at the same index; nodes below 14 keep pointing at themselves.
    ov_realm::WayNode node{.first = i};
    // The far road nodes and every side-lane node may end an open-country trip; each points back along
    // its way.
    const auto side_start = static_cast<std::uint32_t>(n);
    if (i >= 14) {
      // Each lane's first node leads back to the road, not to the node numbered before it: 19 goes
      // to 10 and 23 to 16. Plain i − 1 would send 19 to the road's far end, 18, and 23 to the tip
      // of the other lane, 22. For the rest, such as 14 or 20, i − 1 is the previous node on the
      // same way.
      node.first = i == side_start ? 10u : i == side_start + 4 ? 16u : i - 1;
      node.has_first = true;
      node.side = (i % 2) == 0;
    }
    b.realm().way_nodes.push_back(node);
  }

  // ---- The town.
  b.add_place({.name = b.text("Konungsheim"), .kind = b.text("town"), .centre = {0, 0}, .radius = 120});
  // The index `add_place` returns is not kept, so the places must be added in the order of their
  // constants. The order of buildings matters too, because interiors, doors, posts and households
  // below name them by number: inn 0, church 1, smithy 2, watch house 3, houses 4 to 8.
  b.add_building(kTown, {.trade = b.text("inn"), .origin = {-30, 30}});
  b.add_building(kTown, {.trade = b.text("church"), .origin = {30, 40}});
  b.add_building(kTown, {.trade = b.text("smithy"), .origin = {40, -30}});
  b.add_building(kTown, {.trade = b.text("watch house"), .origin = {-40, -40}});
  for (int i = 0; i < 5; ++i) b.add_building(kTown, {.trade = b.text("house"), .origin = {-60.0 + 30.0 * i, 70}});
  // A footprint holds its far side, near side, left side and right side in the building's frame (z, z, x, x),
  // the order the guards' ring reads them.
  b.realm().building_rects.assign(9, ov_realm::BuildingRect{.a = 4, .b = -4, .c = -5, .d = 5});
  {
    ov_realm::RealmInterior inn;
    inn.rooms = {ov_realm::InteriorRoom{}};
    inn.fixtures = {{.kind = b.text("bar"), .at = {0, 0, -3}}};
    for (int i = 0; i < 6; ++i) inn.spots.push_back(t.b.indoor("sit", "", -3.0 + i, 2));
    inn.spots.push_back(t.b.indoor("stand", "", -1, -3, -1, 0, 0));
    inn.spots.push_back(t.b.indoor("stand", "", 1, -3, -1, 0, 0));
    inn.spots.push_back(t.b.indoor("play", "", 4, 4));
    // Claim 0 keeps this spot and the three beds for the household in slot 0, the innkeeper's
    // family of three living in the inn; the seats, the bar and the play spot stay open to anyone.
    inn.spots.push_back(t.b.indoor("serve", "", 0, -4, 0));
    inn.spots.push_back(t.b.indoor("sleep", "", -4, 6, 0, 1));
    inn.spots.push_back(t.b.indoor("sleep", "", -3, 6, 0, 2));
    inn.spots.push_back(t.b.indoor("sleep", "", -2, 6, 0, 3));
    b.add_interior(kTown, kTownInn, inn);
    ov_realm::RealmInterior church;
    church.rooms = {ov_realm::InteriorRoom{}};
    for (int i = 0; i < 4; ++i) church.spots.push_back(t.b.indoor("pray", "", -2.0 + i, 2));
    church.spots.push_back(t.b.indoor("work", "preach", 0, -4));
    b.add_interior(kTown, kTownChurch, church);
    ov_realm::RealmInterior smithy;
    smithy.rooms = {ov_realm::InteriorRoom{}};
    smithy.spots.push_back(t.b.indoor("work", "smith", 0, 0));
    b.add_interior(kTown, kTownSmithy, smithy);
    for (std::uint32_t h = 4; h < 9; ++h) b.add_interior(kTown, h, t.house());
  }
  ov_realm::PlaceSpots& town = b.layout(kTown);
  for (std::uint32_t h = 0; h < 9; ++h) {
    // The town's run starts at 0, so a building number is also the realm-wide index here; for a
    // later place `first_building` would have to be added.
    const Point o = b.realm().buildings[h].origin;
    for (std::uint32_t slot = 0; slot < 2; ++slot) {
      // Keys are spaced four to a building, with two in use: building 5, slot 1 has key 21. The
      // door's own number is the building.
      town.keyed_1.push_back(
          {.key = h * 4 + slot, .spot = t.spot(o.x + slot * 3.0, o.z - 6, "door", static_cast<std::int32_t>(h), true)});
      town.groups_2.push_back(
          {.key = h * 4 + slot,
           .spots = {t.spot(o.x + slot * 3.0 - 2, o.z - 9, "yard"), t.spot(o.x + slot * 3.0 + 2, o.z - 9, "yard")}});
    }
  }
  town.spots_4 = {t.spot(5, 5, "bench"), t.spot(-5, 5, "bench"), t.spot(38, -22, "bench")};
  town.spots_5 = {t.spot(10, -10, "stall"), t.spot(14, -10, "stall")};
  town.spot_sets_6 = {{t.spot(10, -10, "stall"), t.spot(14, -10, "stall")}};
  // Steps of 0.8 radians put eight spots on a circle of radius 20 m, the last at 5.6, short of the
  // full turn at about 6.28; a ninth would land some 2 m from the first.
  for (int i = 0; i < 8; ++i)
    town.spots_7.push_back(
        t.spot(20.0 * ov_base::cos(i * 0.8), 20.0 * ov_base::sin(i * 0.8), i % 2 ? "market" : "green"));
  town.spots_8 = {t.spot(0, -50, "yard")};
  town.spots_9 = {t.spot(32, 34, "church"), t.spot(28, 34, "church")};
  town.spots_10 = {t.worded(90, 90, "field", "garden"), t.worded(-90, 90, "field", "")};
  town.spots_11 = {t.spot(100, -100, "shore")};
  // The keys are building numbers: 1 the church, 3 the watch house, 2 the smithy, each with spots
  // close to its building.
  town.groups_12 = {{.key = 1, .spots = {t.spot(30, 33, "church"), t.spot(31, 33, "church")}},
                    {.key = 3, .spots = {t.spot(-40, -33, "post"), t.spot(-45, -33, "post"), t.spot(-35, -33, "post")}},
                    {.key = 2, .spots = {t.worded(40, -24, "work", "smith")}}};
  town.groups_13 = {{.key = 3, .spots = {t.spot(-40, -33, "post"), t.spot(-45, -33, "post")}}};
  town.clusters_14 = {{.key = 0,
                       .first = {t.spot(-28, 22, "innSeat"), t.spot(-30, 22, "innSeat"), t.spot(-32, 22, "innSeat")},
                       .second = {t.spot(-26, 24, "innStand"), t.spot(-34, 24, "innStand")},
                       .spot_a = t.spot(-30, 24, "innBar", 0),
                       .spot_b = t.spot(-27, 27, "innStage", 0)}};
  b.realm().places[kTown].areas = {{.kind = b.text("market"), .outline = {{-15, -15}, {15, -15}, {15, 15}, {-15, 15}}}};
  t.walk(kTown, 0, 0);

  // One counter serves all three places and every person is added through it, so ids are unique
  // and equal 1000 plus the person's index: the town takes 1000–1026, the village 1027–1040, the
  // hamlet 1041–1046. A person put in earlier shifts every later id, and with it the values
  // derived from the id.
  std::uint32_t id = 1000;
  {
    const std::uint32_t inn = t.household(kTown, 0, 0);
    t.person(inn, id++, "innkeeper", "head", 2, 44);
    t.person(inn, id++, "innkeeper", "spouse", 2, 41, true);
    t.person(inn, id++, "child", "child", 0, 9);
    // This household lives in house 4 but works at the smithy; the −1 leaves it without a plot.
    const std::uint32_t smith = t.household(kTown, 4, 0, -1, kTownSmithy);
    t.person(smith, id++, "smith", "head", 2, 38);
    t.person(smith, id++, "goodwife", "spouse", 2, 35, true);
    t.person(smith, id++, "child", "child", 0, 8);
    t.person(smith, id++, "child", "child", 0, 4, true);
    t.person(smith, id++, "child", "child", 0, 11, true);
    const std::uint32_t priest = t.household(kTown, 4, 1);
    t.person(priest, id++, "priest", "head", 3, 61);
    t.person(priest, id++, "elder", "elder", 3, 72, true);
    const std::uint32_t watch = t.household(kTown, 5, 0);
    t.person(watch, id++, "watchman", "head", 2, 40);
    t.person(watch, id++, "watchman", "kin", 1, 22);
    t.person(watch, id++, "watchman", "kin", 1, 25);
    const std::uint32_t guards = t.household(kTown, 5, 1);
    t.person(guards, id++, "guard", "head", 2, 33);
    t.person(guards, id++, "guard", "kin", 1, 24);
    t.person(guards, id++, "beaconwatch", "kin", 1, 27);
    const std::uint32_t trade = t.household(kTown, 6, 0);
    t.person(trade, id++, "merchant", "head", 2, 45);
    t.person(trade, id++, "porter", "kin", 1, 26);
    t.person(trade, id++, "servant", "kin", 1, 19, true);
    const std::uint32_t craft = t.household(kTown, 6, 1);
    t.person(craft, id++, "craftsman", "head", 2, 39, false, false, "carpenter");
    t.person(craft, id++, "musician", "kin", 1, 23, false, true);
    t.person(craft, id++, "steward", "kin", 2, 50);
    const std::uint32_t more = t.household(kTown, 7, 0);
    t.person(more, id++, "baker", "head", 2, 36);
    t.person(more, id++, "fisher", "kin", 1, 28);
    t.person(more, id++, "hermit", "kin", 3, 66);
    t.person(more, id++, "ferryman", "kin", 2, 41);
    t.person(more, id++, "child", "child", 0, 7);
  }

  // ---- The village.
  b.add_place({.name = b.text("Bakkeby"), .kind = b.text("village"), .centre = {2000, 0}, .radius = 80});
  for (int i = 0; i < 4; ++i) b.add_building(kVillage, {.trade = b.text("hut"), .origin = {1970.0 + 20.0 * i, 30}});
  // Footprints follow the realm-wide building order: the town's 9 stay and 4 are added for the
  // huts, so the new size must equal the number of buildings so far.
  b.realm().building_rects.resize(13, ov_realm::BuildingRect{.a = -4, .b = 4, .c = -5, .d = 5});
  for (std::uint32_t h = 0; h < 4; ++h) b.add_interior(kVillage, h, t.house());
  ov_realm::PlaceSpots& village = b.layout(kVillage);
  // Doors stand at z = 24, 6 m from the huts' origins as in the town, with one yard spot for each
  // slot. The x values repeat the origins given above and must change with them.
  for (std::uint32_t h = 0; h < 4; ++h) {
    const double x = 1970.0 + 20.0 * h;
    for (std::uint32_t slot = 0; slot < 2; ++slot) {
      village.keyed_1.push_back(
          {.key = h * 4 + slot, .spot = t.spot(x + slot * 3.0, 24, "door", static_cast<std::int32_t>(h), true)});
      village.groups_2.push_back({.key = h * 4 + slot, .spots = {t.spot(x + slot * 3.0, 18, "yard")}});
    }
  }
  village.keyed_3 = {{.key = 0, .spot = t.worded(2050, 60, "field", "roots")},
                     {.key = 1, .spot = t.worded(1950, 60, "field", "pasture")}};
  village.spots_4 = {t.spot(2005, 5, "bench"), t.spot(1995, 5, "bench")};
  village.spots_7 = {t.spot(2000, -10, "green"), t.spot(2010, -12, "green")};
  village.spots_10 = {t.worded(2100, 80, "field", "flax"), t.worded(1900, 80, "field", ""),
                      t.worded(2000, 150, "field", "fallow")};
  village.spots_11 = {t.spot(2000, -200, "shore")};
  b.realm().places[kVillage].areas = {
      {.kind = b.text("green"), .outline = {{1990, -20}, {2010, -20}, {2010, 0}, {1990, 0}}}};
  t.walk(kVillage, 2000, 0);
  {
    const std::uint32_t a = t.household(kVillage, 0, 0, 0);
    t.person(a, id++, "farmer", "head", 2, 40);
    t.person(a, id++, "goodwife", "spouse", 2, 38, true);
    t.person(a, id++, "child", "child", 0, 10);
    t.person(a, id++, "child", "child", 0, 6, true);
    const std::uint32_t c = t.household(kVillage, 0, 1, 1);
    t.person(c, id++, "cottar", "head", 1, 29);
    t.person(c, id++, "farmer", "kin", 1, 24);
    t.person(c, id++, "elder", "elder", 3, 70);
    const std::uint32_t d = t.household(kVillage, 1, 0);
    t.person(d, id++, "fisher", "head", 2, 44);
    t.person(d, id++, "goodwife", "spouse", 2, 40, true);
    t.person(d, id++, "sawyer", "kin", 1, 21);
    t.person(d, id++, "charcoal", "kin", 2, 35);
    const std::uint32_t e = t.household(kVillage, 2, 0);
    t.person(e, id++, "farmer", "head", 2, 52);
    t.person(e, id++, "elder", "elder", 3, 77, true);
    t.person(e, id++, "child", "child", 0, 12);
  }

  // ---- The hamlet: a byre and two huts; its herd goes to a pasture north-east.
  b.add_place({.name = b.text("Fossheim"), .kind = b.text("hamlet"), .centre = {3500, 0}, .radius = 60});
  b.add_building(kHamlet, {.trade = b.text("byre"), .origin = {3480, 20}});
  b.add_building(kHamlet, {.trade = b.text("hut"), .origin = {3500, 25}});
  b.add_building(kHamlet, {.trade = b.text("hut"), .origin = {3520, 25}});
  b.realm().building_rects.resize(16, ov_realm::BuildingRect{.a = -4, .b = 4, .c = -5, .d = 5});
  b.add_interior(kHamlet, 1, t.house());
  b.add_interior(kHamlet, 2, t.house());
  ov_realm::PlaceSpots& hamlet = b.layout(kHamlet);
  // Starts at 1 because building 0 is the byre, which gets no interior or door. With slot 0 alone
  // in use, the keys are 4 and 8.
  for (std::uint32_t h = 1; h < 3; ++h) {
    const double x = 3480.0 + 20.0 * h;
    hamlet.keyed_1.push_back({.key = h * 4, .spot = t.spot(x, 19, "door", static_cast<std::int32_t>(h), true)});
  }
  hamlet.spots_7 = {t.spot(3505, -8, "yard")};
  hamlet.spots_10 = {t.worded(3550, 80, "field", "pasture")};
  t.walk(kHamlet, 3500, 0);
  // Declared outside the block because the herd below refers to the household by the realm-wide
  // number `add_household` returns: 12, after the town's 8 households and the village's 4.
  std::uint32_t herders = 0;
  {
    herders = t.household(kHamlet, 1, 0);
    t.person(herders, id++, "herder", "head", 2, 46);
    t.person(herders, id++, "goodwife", "spouse", 2, 44, true);
    t.person(herders, id++, "herder", "child", 1, 17);
    const std::uint32_t f = t.household(kHamlet, 2, 0);
    t.person(f, id++, "hunter", "head", 2, 31);
    t.person(f, id++, "farmer", "kin", 1, 27);
    t.person(f, id++, "child", "child", 0, 5);
  }
  b.realm().herds.push_back({.kind = 3,
                             .variant = 7,
                             .home_place = kHamlet,
                             .household = static_cast<std::int32_t>(herders),
                             .extra = 0x1234,
                             .option_4 = ov_realm::HerdPointPlace{.point = {3480, 30}, .place = kHamlet},
                             .option_5 = ov_realm::HerdPlacePath{.place = kHamlet, .path = {}, .point = {3500, -600}}});
  b.realm().herds.push_back({.kind = 0, .variant = 2, .home_place = kVillage, .household = 0, .extra = 0x777});
  return b.build();
}

}  // namespace

std::shared_ptr<const ov_realm::Realm> town_realm() {
  // Initialised on the first call, with other threads waiting until it is done. All callers then
  // share this one record, which is const because a change would reach every one of them.
  static const std::shared_ptr<const ov_realm::Realm> realm = build();
  return realm;
}

}  // namespace ov_rules::sample
