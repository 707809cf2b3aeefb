// Benchmarks of the people view: making it and building every place's spots record and walk graph for a
// realm of 60 places and 20,000 persons, and route searches on a place walk graph of 2,000 nodes.
#include "ov_base/random.hpp"
#include "ov_rules/people/children.hpp"
#include "ov_rules/people/nav.hpp"
#include "ov_rules/people/realm.hpp"
#include "ov_rules/sample/people_realm.hpp"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using ov_realm::Spot;
using ov_rules::sample::PeopleRealmBuilder;

// A walk record: a grid of `columns` × `rows` nodes 4 m apart, joined to their right and lower
// neighbours, with a 3 m obstacle in every fifth cell of every third row.
ov_realm::RealmNet grid_walk(double x0, double z0, std::uint32_t columns, std::uint32_t rows) {
  ov_realm::RealmNet net;
  // Neighbours are first collected in one list per node, because an edge is written to both of its
  // ends, and are flattened afterwards.
  std::vector<std::vector<std::uint32_t>> adjacent(columns * rows);
  for (std::uint32_t r = 0; r < rows; ++r) {
    for (std::uint32_t c = 0; c < columns; ++c) {
      // Nodes are numbered row by row: with 50 columns, row 2 and column 3 give node 103. The
      // order of push_back above the edges must keep to this numbering.
      const std::uint32_t i = r * columns + c;
      net.nodes.push_back({x0 + c * 4.0, z0 + r * 4.0});
      if (r % 3 == 1 && c % 5 == 2) continue;  // a node under an obstacle keeps no edges
      if (c + 1 < columns) {
        adjacent[i].push_back(i + 1);
        adjacent[i + 1].push_back(i);
      }
      if (r + 1 < rows) {
        adjacent[i].push_back(i + columns);
        adjacent[i + columns].push_back(i);
      }
    }
  }
  // The neighbours of node i lie from offsets[i] up to offsets[i + 1], so the leading zero is
  // needed and there is one offset more than there are nodes. If node 0 has neighbours 1 and 50,
  // the offsets begin 0, 2.
  net.offsets = {0};
  for (auto& list : adjacent) {
    std::sort(list.begin(), list.end());
    net.neighbours.insert(net.neighbours.end(), list.begin(), list.end());
    net.offsets.push_back(static_cast<std::uint32_t>(net.neighbours.size()));
  }
  // The starts and steps pick the same cells as the r % 3 and c % 5 test above, rows 1, 4, 7 and
  // columns 2, 7, 12, and must change along with it. Each square is centred on its node.
  for (std::uint32_t r = 1; r < rows; r += 3) {
    for (std::uint32_t c = 2; c < columns; c += 5)
      net.lines.push_back(ov_rules::sample::square(x0 + c * 4.0, z0 + r * 4.0, 1.5));
  }
  return net;
}

std::shared_ptr<const ov_realm::Realm> large_people_realm() {
  PeopleRealmBuilder b;
  // A fixed seed gives the same realm on every run, so timings can be compared.
  ov_base::Mulberry32 random(7);
  const std::uint32_t bench = b.text("bench");
  const std::uint32_t door = b.text("door");
  const std::uint32_t green = b.text("green");
  const char* trades[] = {"inn", "smithy", "bakehouse", "shop", "weaver", "hut", "byre", "mill"};
  const char* roles[] = {"farmer", "smith", "baker", "merchant", "porter", "elder", "child", "guard", "innkeeper"};
  constexpr std::uint32_t kPlaces = 60;
  constexpr std::uint32_t kPersons = 20000;
  constexpr std::uint32_t kBuildings = 40;
  for (std::uint32_t p = 0; p < kPlaces; ++p) {
    // Places stand eight to a row, 2 km apart: p = 13 is in column 5, row 1, at (10000, 2000).
    const double cx = (p % 8) * 2000.0;
    const double cz = (p / 8) * 2000.0;
    ov_realm::RealmPlace place{.kind = b.text(p % 4 == 0 ? "town" : "village"), .centre = {cx, cz}};
    place.areas = {{green, 0, ov_rules::sample::square(cx + 30, cz + 30, 10)}};
    place.lanes = {{b.text("lane"), 3, {{cx - 150, cz}, {cx + 150, cz}, {cx + 150, cz + 150}}}};
    place.fields = {{b.text("pasture"), 0, ov_rules::sample::square(cx - 120, cz - 120, 30)}};
    b.add_place(place);
    for (std::uint32_t i = 0; i < kBuildings; ++i) {
      b.add_building(p, {.trade = b.text(trades[i % 8]), .origin = {cx + (i % 8) * 15.0, cz + (i / 8) * 15.0},
                         .flag_0 = i % 3 == 0});
      // Every fourth building has an interior, which makes 10 interiors and 120 indoor spots for
      // each place.
      if (i % 4 == 0) {
        ov_realm::RealmInterior in;
        in.rooms = {{}};
        in.fixtures = {{.kind = b.text("longTable"), .at = {1, 0, 1}}, {.kind = b.text("bar"), .at = {2, 0, 2}}};
        for (int s = 0; s < 12; ++s) {
          const char* action = s % 4 == 0 ? "sit" : s % 4 == 1 ? "sleep" : s % 4 == 2 ? "work" : "stand";
          // Only the stand spots refer to a fixture, index 1 in the list above, the bar; the
          // others carry -1. That index depends on the order in which the fixtures are listed.
          in.spots.push_back({.activity = b.text(action), .work = b.text(s % 2 ? "tradeA" : "tradeB"),
                              .at = {s * 0.5, 0, 1}, .dir_x = 1, .value_a = -1, .fixture = s % 4 == 3 ? 1 : -1,
                              .point_b = {s * 0.5, 2}, .spot_flag = true});
        }
        b.add_interior(p, i, in);
      }
    }
    ov_realm::PlaceSpots& l = b.layout(p);
    for (std::uint32_t i = 0; i < kBuildings; ++i) {
      l.keyed_1.push_back({i * 4, Spot{.position = {cx + (i % 8) * 15.0, cz + (i / 8) * 15.0 + 5}, .kind = door}});
      l.groups_2.push_back({i * 4, {Spot{.position = {cx + (i % 8) * 15.0, cz + (i / 8) * 15.0 + 8}, .kind = b.text("yard")}}});
    }
    for (int s = 0; s < 20; ++s) l.spots_4.push_back(Spot{.position = {cx + s * 7.0, cz - 20}, .kind = bench});
    for (int s = 0; s < 10; ++s) l.spot_sets_6.push_back({Spot{.position = {cx + s * 5.0, cz + 40}, .kind = b.text("stall")}});
    l.clusters_14 = {{.key = 0, .first = {Spot{.position = {cx, cz + 3}, .kind = bench}}, .spot_a = Spot{.position = {cx, cz}}}};
    // Each place gets 50 × 20 = 1000 walk nodes, so building all the graphs handles 60,000 nodes.
    b.walk(p) = grid_walk(cx - 100, cz - 100, 50, 20);
  }
  // The loop head has no step of its own: the inner loop advances n with each person added. As
  // 20,000 divides by four, this makes 5000 full households.
  for (std::uint32_t n = 0; n < kPersons;) {
    const std::uint32_t place = random.index(kPlaces);
    const std::uint32_t h = b.add_household(place, {.value_a = random.index(kBuildings), .value_d = static_cast<std::int32_t>(random.index(kBuildings))});
    for (int m = 0; m < 4 && n < kPersons; ++m, ++n) {
      // The fourth member has age 0 and draws no random number for it, while the others get 1 plus
      // a draw. Adding or removing a draw here shifts every later value and so changes the whole
      // realm.
      b.add_person(h, {.id = n, .age = static_cast<std::uint8_t>(m == 3 ? 0 : 1 + random.index(3)),
                       .day_order = static_cast<std::uint8_t>(random.index(60)), .role = b.text(roles[random.index(9)]),
                       .kin = b.text(m == 0 ? "head" : m == 1 ? "spouse" : "child"), .value_b = random.next()});
    }
  }
  return b.build();
}

void BM_PeopleViewWithEveryPlace(benchmark::State& state) {
  const auto realm = large_people_realm();
  for (auto _ : state) {
    // The view is made anew in each iteration, so nothing an earlier view has built can be reused
    // and the full cost is timed.
    const ov_rules::people::realm::PeopleRealm view(realm);
    for (std::uint32_t p = 0; p < view.place_count(); ++p) {
      benchmark::DoNotOptimize(&view.place(p));
      benchmark::DoNotOptimize(&view.walk_graph(p));
    }
  }
  state.counters["places"] = static_cast<double>(realm->places.size());
  state.counters["persons"] = static_cast<double>(realm->persons.size());
}
BENCHMARK(BM_PeopleViewWithEveryPlace)->Unit(benchmark::kMillisecond);

void BM_PlacePeopleOfEveryPlace(benchmark::State& state) {
  const auto realm = large_people_realm();
  const ov_rules::people::realm::PeopleRealm view(realm);
  // Every place is asked for once before timing, so that the first request for its record doesn't
  // fall into the measured loop.
  for (std::uint32_t p = 0; p < view.place_count(); ++p) view.place(p);
  std::uint32_t day = 0;
  for (auto _ : state) {
    for (std::uint32_t p = 0; p < view.place_count(); ++p) {
      benchmark::DoNotOptimize(ov_rules::people::place_people(view, p, day));
    }
    // Each iteration asks about the next day, so the same question is never repeated.
    ++day;
  }
}
BENCHMARK(BM_PlacePeopleOfEveryPlace)->Unit(benchmark::kMillisecond);

// A 2,000-node walk graph (50 × 40 nodes, 4 m apart, with obstacles).
const ov_rules::people::nav::WalkGraph& route_graph() {
  // Built on the first call and shared by both route benchmarks, which then time searches alone
  // and not the building of the graph.
  static const ov_rules::people::nav::WalkGraph graph = ov_rules::people::nav::build_walk_graph(grid_walk(0, 0, 50, 40));
  return graph;
}

void BM_NodeRoute(benchmark::State& state) {
  const auto& g = route_graph();
  // The seed is fixed, so each run searches the same sequence of node pairs. The draws themselves
  // are inside the timed loop.
  ov_base::Mulberry32 random(11);
  for (auto _ : state) {
    benchmark::DoNotOptimize(ov_rules::people::nav::node_route(g, random.index(2000), random.index(2000)));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NodeRoute);

void BM_RouteBetween(benchmark::State& state) {
  const auto& g = route_graph();
  ov_base::Mulberry32 random(13);
  for (auto _ : state) {
    // The factors are the extent of the grid: 49 gaps of 4 m make 196 and 39 make 156. The points
    // generally fall between nodes, unlike those of BM_NodeRoute, which start and end on one.
    const ov_rules::people::schedule::Point a{random.next() * 196, random.next() * 156};
    const ov_rules::people::schedule::Point b{random.next() * 196, random.next() * 156};
    benchmark::DoNotOptimize(ov_rules::people::nav::route_between(g, a, b));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RouteBetween);

}  // namespace
