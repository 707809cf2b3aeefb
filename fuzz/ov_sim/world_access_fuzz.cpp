// Every operation of both world accesses (the plain terrain world and the world with realm interiors) over
// arbitrary doubles (NaN, infinities, ±1e308 and everything between), on a fixed world of nine chunks with
// ground, water, a cave, colliders, doors, chests and decks, and a realm with two-storey interiors and a
// wall line. Each input is a list of operations; chunks also come and go. No input may index outside a
// grid or a realm list, overflow an integer or spend long on a huge range (clean under UBSan and ASan), and
// the answers keep the rules every caller relies on: list results sorted, clearances never NaN and at most
// 1.2 m, water depths never negative.
#include "ov_base/testing/fuzz_input.hpp"
#include "ov_realm/realm.hpp"
#include "ov_sim/plain_world.hpp"
#include "ov_sim/realm_world.hpp"
#include "ov_world/colliders.hpp"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <span>
#include <type_traits>
#include <vector>

using namespace ov_world;
using chunk_data::ChunkData;
using chunk_data::DeckForm;
using chunk_data::DeckProp;
using chunk_data::kGridCells;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

DeckProp deck(DeckForm form, double x, double z, double half_length, double width) {
  DeckProp p;
  p.form = form;
  p.facing = {0.6, 0.8};
  p.x = x;
  p.z = z;
  p.a = half_length;
  p.b = width;
  p.c = 2;
  p.e = 4;
  p.f = 1;
  return p;
}

std::shared_ptr<const ChunkData> make_chunk(ChunkCoord c) {
  ChunkData d;
  d.coord = c;
  d.heights.resize(kGridCells);
  d.water.resize(kGridCells);
  d.ground_a.resize(kGridCells);
  d.ground_b.resize(kGridCells);
  for (std::size_t k = 0; k < kGridCells; ++k) {
    d.heights[k] = static_cast<float>(k % 97) * 0.25f;
    d.water[k] = k % 3 == 0 ? std::numeric_limits<float>::quiet_NaN() : 12.0f;
    d.ground_a[k] = static_cast<std::uint8_t>(k);
    d.ground_b[k] = static_cast<std::uint8_t>(k * 7);
  }
  if ((static_cast<std::int64_t>(c.i) + c.j) % 2 == 0) {
    chunk_data::CaveLayer cave{std::vector<float>(kGridCells, std::numeric_limits<float>::quiet_NaN()),
                               std::vector<float>(kGridCells, 30.0f)};
    for (std::size_t k = 0; k < kGridCells; ++k) {
      if (k % 65 > 20 && k % 65 < 30) cave.floor[k] = 1.0f;
    }
    d.cave = std::move(cave);
  }
  auto solids = std::make_shared<chunk_data::ChunkSolids>();
  const double x0 = c.origin_x();
  const double z0 = c.origin_z();
  for (std::uint32_t k = 0; k < 40; ++k) {
    chunk_data::Collider collider;
    collider.x = x0 + (k * 7) % 64;
    collider.z = z0 + (k * 13) % 64;
    collider.radius = 0.5 + (k % 5);
    collider.id = k + 1;
    if (k % 4 == 0) collider.edge = chunk_data::ColliderEdge{{0.6, 0.8}, 3.0, false};
    solids->colliders.push_back(collider);
  }
  // The grid refuses cells past the i32 range, as for the chunk at the range's far corner: no colliders there.
  if (auto grid = colliders::build_collider_grid(solids->colliders)) {
    solids->grid = std::move(*grid);
  } else {
    solids->colliders.clear();
  }
  for (std::uint32_t k = 0; k < 8; ++k) {
    chunk_data::DoorProp door;
    door.x = x0 + 8 * k;
    door.y = 1;
    door.z = z0 + 32;
    door.id = k;
    door.a = k;
    door.b = static_cast<std::uint8_t>(k % 2);
    door.bit0 = k % 3 == 0;
    door.p = static_cast<std::int32_t>(k) - 2;
    // Room keys of the realm's rooms, past its rooms, and past its places.
    door.r = k < 4 ? (k % 2) : k < 6 ? 40u : 0xFFFFFFFFu;
    solids->props.doors.push_back(door);
    chunk_data::ChestProp chest;
    chest.x = x0 + 8 * k;
    chest.y = 2;
    chest.z = z0 + 40;
    chest.id = k;
    chest.flag = k % 3 == 0;
    solids->props.chests.push_back(chest);
  }
  DeckProp steps = deck(DeckForm::Stairs, x0 + 32, z0 + 32, 3, 4);
  steps.g = -2;
  steps.h = 0.5;
  steps.treads = {1, 2, 3, 4, 5, 6};
  solids->props.decks = {steps, deck(DeckForm::Span, x0 + 20, z0 + 10, 12, 3), deck(DeckForm::Arch, x0, z0, 6, 3),
                         deck(DeckForm::Crown, x0, z0, 1e300, std::numeric_limits<double>::infinity())};
  d.solids = std::move(solids);
  return std::make_shared<const ChunkData>(std::move(d));
}

// A realm of one place with two buildings that have two-storey interiors (one turned, one huge), and one
// without, a wall line and a wall ring.
std::shared_ptr<const ov_realm::Realm> make_realm() {
  auto realm = std::make_shared<ov_realm::Realm>();
  realm->strings = {"inn", "watchHouse", "village"};
  realm->header.centre = 0;
  realm->header.half_extent = 500;
  realm->header.extra_value = 40;
  realm->places.push_back(ov_realm::RealmPlace{.kind = 2, .radius = 100, .first_building = 0, .building_count = 3});
  ov_realm::RealmInterior inside;
  inside.open_flag = true;
  inside.bounds = {-5, -4, 5, 4};
  inside.floors = {{.area = {-5, -4, 5, 4}},
                   {.area = {-5, -4, 0, 4}, .height_start = 3, .height_end = 3},
                   {.area = {1, 2, 1, 4}, .height_start = 0, .height_end = 3},
                   {.area = {1, 2, 3, 4}, .height_start = 0, .height_end = 3, .axis = 1}};
  inside.rooms = {{.area = {-5, -4, 5, 4}, .floor = 0, .top = 3, .link = 0},
                  {.byte_a = 2, .area = {-5, -4, 0, 4}, .floor = 3, .top = kNaN, .link = -1}};
  realm->interiors = {inside, inside};
  realm->indoor_graphs.resize(2);
  realm->buildings.push_back(ov_realm::RealmBuilding{.kind = 0,
                                                     .origin = {10, 12},
                                                     .rot_cos = 0.6,
                                                     .rot_sin = 0.8,
                                                     .base_height = 1,
                                                     .footprint_size = {10, 8},
                                                     .interior = 0});
  realm->buildings.push_back(
      ov_realm::RealmBuilding{.kind = 1, .origin = {-40, 30}, .footprint_size = {1e9, 1e9}, .interior = 1});
  realm->buildings.push_back(ov_realm::RealmBuilding{.kind = 7, .origin = {0, 0}});
  realm->wall_lines.push_back(ov_realm::WallLine{.kind = 0, .width = 2, .line = {{-100, 0}, {100, 50}}});
  realm->wall_rings.push_back(ov_realm::WallRing{.centre = {70, -70}, .radius = 5});
  return realm;
}

template <class World>
const World& base_world() {
  static const World world = [] {
    World w = [] {
      if constexpr (std::is_same_v<World, ov_sim::RealmWorld>) {
        return ov_sim::RealmWorld(make_realm());
      } else {
        return ov_sim::PlainWorld(terrain::Bounds{-128, -128, 128, 128}, terrain::Arena{5, -7, 40});
      }
    }();
    for (std::int32_t j = -1; j <= 1; ++j) {
      for (std::int32_t i = -1; i <= 1; ++i) w.insert_chunk(make_chunk({i, j}));
    }
    w.insert_chunk(make_chunk({std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::min()}));
    return w;
  }();
  return world;
}

using Input = ov_base::testing::FuzzInput;

template <class T, class Key>
void check_sorted(const std::vector<T>& list, Key key) {
  for (std::size_t k = 1; k < list.size(); ++k) {
    if (key(list[k]) < key(list[k - 1])) std::abort();
  }
}

void sink(double v) {
  volatile double s = v;
  (void)s;
}

// Lists kept between operations, as the simulation's systems keep theirs.
struct Lists {
  std::vector<ov_sim::ground::Solid> solids;
  std::vector<ov_sim::ground::Segment> segments;
  std::vector<ov_sim::ground::DoorHit> doors;
  std::vector<ov_sim::ground::Chest> chests;
};

// Asks every operation but the two that change the world, at (x, y, z) with radius r.
void ask(const ov_sim::ground::WorldAccess& w, double x, double y, double z, double r, Lists& lists) {
  sink(w.height_at(x, z));
  sink(w.cave_heights_at(x, z).has_value());
  sink(w.caves_near(x, z, r));
  sink(w.water_level_at(x, z).value_or(0));
  sink(w.ground_class_at(x, z) + w.second_class_at(x, z));
  sink(w.raised_top_at(x, z, std::nullopt).value_or(0) + w.raised_top_at(x, z, y).value_or(0));
  w.solids_near(x, z, r, lists.solids);
  check_sorted(lists.solids, [](const auto& s) { return s.id; });
  sink(w.area_loaded(x, z, r, y));
  sink(w.bounds().has_value() + w.arena().has_value());
  const double clearance = w.cave_wall_clearance(x, z, y);
  if (std::isnan(clearance) || clearance > 1.2) std::abort();
  sink(w.bridge_blocks(x, z, r, y, y, true) + w.bridge_blocks(r, y, x, z, y, false));
  sink(w.bounds_with(ov_sim::ground::Circle{x, z, r}).second->radius);
  w.segments_near(x, z, r, lists.segments);
  check_sorted(lists.segments, [](const auto& s) { return s.id; });
  w.doors_near(x, y, z, r, lists.doors);
  check_sorted(lists.doors, [](const auto& d) { return d.door.id; });
  w.chests_near(x, y, z, r, lists.chests);
  check_sorted(lists.chests, [](const auto& c) { return c.id; });
  sink(w.room_at(x, y, z).has_value());
  sink(w.edge_margin() + w.near_way(x, z));
  sink(w.cave_span_near(x, z).has_value());
  sink(w.cave_span_over(x, z, y).has_value());
  sink(ov_sim::ground::WorldAccess::cave_span_from(ov_sim::ground::CaveHeights{x, z}, y).has_value());
  sink(w.cave_span(x, z).has_value());
  sink(w.floor_height(x, z, y) + w.floor_height(x, z, std::nullopt));
  sink(w.floor_height_with(x, z, y, ov_sim::ground::CaveHeights{r, y}));
  sink(w.raise_by_deck(x, z, y, r) + w.raise_by_deck(x, z, y, std::nullopt));
  sink(w.stand_height(x, z) + w.support_height(x, z, y) + w.roof_above(x, z, y));
  sink(w.in_ground(x, y, z) + w.under_roof(x, z, y) + w.open_water(x, z));
  if (w.water_depth(x, z, y) < 0) std::abort();
  sink(w.slope(x, z, y) + w.too_steep(x, z, y).second);
  sink(static_cast<int>(w.arena_surface(x, z)) + static_cast<int>(w.surface_at(x, y, z)));
  sink(w.may_place(x, z) + w.outside_bounds(x, z, r));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ov_sim::PlainWorld plain = base_world<ov_sim::PlainWorld>();
  ov_sim::RealmWorld interiors = base_world<ov_sim::RealmWorld>();
  Lists lists;
  Input in({data, size});
  for (int steps = 0; steps < 32 && !in.done(); ++steps) {
    const std::uint8_t op = in.next<std::uint8_t>();
    ov_sim::ground::WorldAccess& w = op & 0x80 ? static_cast<ov_sim::ground::WorldAccess&>(interiors) : plain;
    switch (op % 3) {
      case 0: {
        const double x = in.next<double>();
        const double y = in.next<double>();
        const double z = in.next<double>();
        const double r = in.next<double>();
        ask(w, x, y, z, r, lists);
        break;
      }
      case 1: {
        const auto i = in.next<std::int32_t>();
        const auto j = in.next<std::int32_t>();
        w.insert_chunk(make_chunk({i % 3, j % 3}));
        break;
      }
      default: {
        const auto i = in.next<std::int32_t>();
        const auto j = in.next<std::int32_t>();
        w.remove_chunk(i % 3, j % 3);
        break;
      }
    }
  }
  return 0;
}
