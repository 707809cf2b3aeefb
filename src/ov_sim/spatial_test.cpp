#include "ov_sim/spatial.hpp"

#include "ov_base/random.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string_view>
#include <tuple>
#include <vector>

namespace ov_sim::spatial {
namespace {

using components::Body;
using components::Kind;
using components::Player;
using fighting::Combat;
using fighting::Foe;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A world with the nearby system's resources and a schedule holding only that system.
struct NearbyWorld {
  ov_ecs::World world;
  ov_ecs::Schedule schedule{"nearby"};

  NearbyWorld() {
    world.insert_resource(ids::Ids{});
    world.insert_resource(Nearby{});
    schedule.add_systems(ov_ecs::system<rebuild_nearby>());
    const auto built = schedule.initialize(world);
    EXPECT_TRUE(built.has_value());
  }

  ov_ecs::Entity spawn_with_id(std::uint32_t id, auto... components) {
    const ov_ecs::Entity entity = world.spawn(components::Id{id}, components...);
    world.resource_mut<ids::Ids>().map[id] = entity;
    return entity;
  }

  const Nearby& rebuild() {
    schedule.run(world);
    return world.resource<Nearby>();
  }
};

Body at(double x, double z, double y = 0.0) { return Body{.x = x, .y = y, .z = z, .vx = 1, .vy = 2, .vz = 3, .radius = 0.5}; }

TEST(NearbyKey, ColumnsOfFourMetresCountDownwardsBelowZero) {
  struct Case {
    double x;
    std::int64_t column;
  };
  const Case cases[] = {{0.0, 0},     {3.999, 0},  {4.0, 1},    {-0.0, 0},    {-0.001, -1},
                        {-4.0, -1},   {-4.001, -2}, {kNaN, 0},  {1e300, std::numeric_limits<std::int64_t>::max()},
                        {-kInf, std::numeric_limits<std::int64_t>::min()}};
  for (const Case& c : cases) {
    EXPECT_EQ(internal::cell_of(c.x), c.column) << c.x;
    EXPECT_EQ(cell_key(c.x, 0.0), std::uint64_t{static_cast<std::uint32_t>(c.column)}) << c.x;
    EXPECT_EQ(cell_key(0.0, c.x), std::uint64_t{static_cast<std::uint32_t>(c.column)} << 32) << c.x;
  }
}

TEST(NearbyKey, NegativeRowsAndColumnsTakeTheirLow32Bits) {
  EXPECT_EQ(cell_key(1, 1), 0u);
  EXPECT_EQ(cell_key(-1, 1), 4294967295u);                   // column -1, row 0
  EXPECT_EQ(cell_key(1, -1), 18446744069414584320u);         // column 0, row -1
  EXPECT_EQ(cell_key(-1, -1), 18446744073709551615u);        // column -1, row -1
  EXPECT_EQ(cell_key(8.5, -4.5), 18446744065119617026u);     // column 2, row -2
}

TEST(Nearby, AnEmptyWorldGivesThreeEmptyLists) {
  NearbyWorld w;
  const Nearby& nearby = w.rebuild();
  EXPECT_TRUE(nearby.entries.empty());
  EXPECT_TRUE(nearby.cells.empty());
  EXPECT_TRUE(nearby.players.empty());
}

TEST(Nearby, EntriesFollowIdsAndCellsSortByKeyThenEntry) {
  NearbyWorld w;
  const ov_ecs::Entity c = w.spawn_with_id(30, Kind{5}, at(1, -1));
  const ov_ecs::Entity a = w.spawn_with_id(10, Kind{0}, Player{}, at(1, 1, 7));
  const ov_ecs::Entity b = w.spawn_with_id(20, Kind{3}, at(-1, 1));
  const ov_ecs::Entity d = w.spawn_with_id(40, Kind{0}, at(2, 2));  // same cell as id 10
  const Nearby& nearby = w.rebuild();

  ASSERT_EQ(nearby.entries.size(), 4u);
  EXPECT_EQ(nearby.entries[0],
            (NearbyEntry{.position = {1, 7, 1}, .velocity = {1, 2, 3}, .radius = 0.5, .entity = a, .id = 10, .kind = 0,
                         .active = true}));
  EXPECT_EQ(nearby.entries[1].entity, b);
  EXPECT_EQ(nearby.entries[2].entity, c);
  EXPECT_EQ(nearby.entries[3].entity, d);
  EXPECT_EQ(nearby.cells, (std::vector<NearbyCell>{
                              {0, 0}, {0, 3}, {4294967295u, 1}, {18446744069414584320u, 2}}));
  EXPECT_EQ(nearby.players, (std::vector<std::uint32_t>{0, 3}));
}

TEST(Nearby, SkipsBeingsWithoutKindOrBodyOrOutsideTheIdMap) {
  NearbyWorld w;
  w.spawn_with_id(1, Kind{0});                 // no body
  w.spawn_with_id(2, at(0, 0));                // no kind
  const ov_ecs::Entity gone = w.spawn_with_id(3, Kind{3}, at(0, 0));
  w.world.despawn(gone);                       // dead but still mapped
  w.world.spawn(Kind{0}, at(0, 0));            // alive but without an id
  w.spawn_with_id(4, Kind{3}, at(kNaN, -5));   // kept, filed in column 0
  const Nearby& nearby = w.rebuild();
  ASSERT_EQ(nearby.entries.size(), 1u);
  EXPECT_EQ(nearby.entries[0].id, 4u);
  EXPECT_EQ(nearby.cells, (std::vector<NearbyCell>{{cell_key(0, -5), 0}}));
}

TEST(Nearby, ActiveWhenUpAndCombatDecidesOverTheFoeState) {
  struct Case {
    std::string_view name;
    std::optional<Combat> combat;
    std::optional<Foe> foe;
    bool active;
  };
  const Case cases[] = {
      {"neither", std::nullopt, std::nullopt, true},
      {"combat up", Combat{3}, std::nullopt, true},
      {"combat 10", Combat{10}, std::nullopt, true},
      {"combat down 11", Combat{11}, std::nullopt, false},
      {"combat down 13", Combat{13}, std::nullopt, false},
      {"live foe", std::nullopt, Foe{.state = 2}, true},
      {"killed foe", std::nullopt, Foe{.state = 7}, false},
      {"up but killed foe state", Combat{3}, Foe{.state = 7}, true},
      {"down foe with live state", Combat{11}, Foe{.state = 1}, false},
  };
  NearbyWorld w;
  std::uint32_t id = 1;
  for (const Case& c : cases) {
    const ov_ecs::Entity e = w.spawn_with_id(id++, Kind{0}, at(0, 0));
    if (c.combat) w.world.insert(e, *c.combat);
    if (c.foe) w.world.insert(e, *c.foe);
  }
  const Nearby& nearby = w.rebuild();
  ASSERT_EQ(nearby.entries.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(nearby.entries[i].active, cases[i].active) << cases[i].name;
  EXPECT_EQ(nearby.players.size(), std::size(cases));  // a down player is still listed
}

TEST(Nearby, KeepsTheRebuildsPositionsUntilTheNextRebuild) {
  NearbyWorld w;
  const ov_ecs::Entity e = w.spawn_with_id(1, Kind{0}, at(1, 1));
  w.rebuild();
  w.world.get_mut<Body>(e)->x = 9;
  EXPECT_EQ(w.world.resource<Nearby>().entries[0].position[0], 1.0);
  EXPECT_EQ(w.rebuild().entries[0].position[0], 9.0);
  EXPECT_EQ(w.world.resource<Nearby>().cells[0].key, cell_key(9, 1));
}

TEST(Nearby, ForgetsBeingsThatLostTheirBodyOrWereReplacedInTheirSlot) {
  NearbyWorld w;
  const ov_ecs::Entity a = w.spawn_with_id(1, Kind{0}, at(1, 1));
  const ov_ecs::Entity b = w.spawn_with_id(2, Kind{0}, at(2, 2));
  ASSERT_EQ(w.rebuild().entries.size(), 2u);
  w.world.remove<Body>(a);
  w.world.despawn(b);
  const ov_ecs::Entity c = w.world.spawn(Kind{0}, at(3, 3));  // may take b's slot; id 2 still names b
  ASSERT_NE(c, b);
  EXPECT_TRUE(w.rebuild().entries.empty());
  w.world.resource_mut<ids::Ids>().map[3] = c;
  const Nearby& nearby = w.rebuild();
  ASSERT_EQ(nearby.entries.size(), 1u);
  EXPECT_EQ(nearby.entries[0].entity, c);
  EXPECT_EQ(nearby.entries[0].id, 3u);
}

// Checks the invariants of the cells: one per entry, each under the key of its entry's position, sorted by
// key and then entry.
void expect_cells_sorted(const Nearby& nearby) {
  ASSERT_EQ(nearby.cells.size(), nearby.entries.size());
  std::vector<int> filed(nearby.entries.size(), 0);
  for (std::size_t i = 0; i < nearby.cells.size(); ++i) {
    const NearbyCell& cell = nearby.cells[i];
    ASSERT_LT(cell.entry, nearby.entries.size());
    ++filed[cell.entry];
    const auto& p = nearby.entries[cell.entry].position;
    EXPECT_EQ(cell.key, cell_key(p[0], p[2])) << i;
    if (i > 0) {
      const NearbyCell& before = nearby.cells[i - 1];
      EXPECT_TRUE(before.key < cell.key || (before.key == cell.key && before.entry < cell.entry)) << i;
    }
  }
  EXPECT_EQ(filed, std::vector<int>(nearby.entries.size(), 1));
}

TEST(Nearby, SortsTheCellsOfCrowdedAndOfWidelySpreadWorlds) {
  struct Case {
    std::string_view name;
    double spread;
  };
  const Case cases[] = {{"one cell", 1.0}, {"a town", 60.0}, {"a realm", 5000.0}, {"far apart", 1e9}, {"huge", 1e300}};
  for (const Case& c : cases) {
    NearbyWorld w;
    ov_base::Mulberry32 rng(11);
    for (std::uint32_t id = 1; id <= 300; ++id) {
      // Every third being shares the spot of the one before, so equal keys are common.
      const double x = id % 3 == 0 ? 0.5 : rng.jitter(0.0, c.spread);
      const double z = id % 3 == 0 ? -0.5 : rng.jitter(0.0, c.spread);
      w.spawn_with_id(id, Kind{1}, at(x, z));
    }
    w.spawn_with_id(301, Kind{1}, at(kNaN, -kInf));
    SCOPED_TRACE(c.name);
    expect_cells_sorted(w.rebuild());
    expect_cells_sorted(w.rebuild());  // again, with the sort's storage already grown
  }
}

// Tick after tick, the cells follow the beings as they move: a few steps within their cells, some across
// cell edges, beings trading places or sharing one, everyone jumping far (more
// moves than mending the last order is allowed), beings leaving and arriving (another count of entries).
TEST(Nearby, EachTickFilesTheBeingsWhereTheyHaveMoved) {
  struct Step {
    std::string_view name;
    double step;      // each moved being moves up to this far on each axis
    int every;        // one being in `every` moves
    int despawn;      // one being in `despawn` leaves (0: none)
    std::uint32_t arrivals;
  };
  const Step steps[] = {{"still", 0.0, 1, 0, 0},          {"steps within cells", 0.05, 1, 0, 0},
                        {"a few cross edges", 3.0, 40, 0, 0}, {"everyone crosses", 5.0, 1, 0, 0},
                        {"everyone jumps far", 400.0, 1, 0, 0}, {"some leave", 0.5, 3, 25, 0},
                        {"some arrive", 0.5, 3, 0, 30},     {"still again", 0.0, 1, 0, 0}};
  for (const double spread : {30.0, 500.0}) {
    NearbyWorld w;
    ov_base::Mulberry32 rng(static_cast<std::uint32_t>(spread));
    std::vector<ov_ecs::Entity> beings;
    std::uint32_t next_id = 1;
    // Each draw in a statement of its own, z before x as these cases were first made: the order of two draws
    // in one argument list is each compiler's own.
    auto arrive = [&] {
      const double z = rng.jitter(0.0, spread);
      const double x = rng.jitter(0.0, spread);
      beings.push_back(w.spawn_with_id(next_id++, Kind{1}, at(x, z)));
    };
    for (int k = 0; k < 800; ++k) arrive();
    expect_cells_sorted(w.rebuild());
    for (const Step& step : steps) {
      SCOPED_TRACE(step.name);
      SCOPED_TRACE(spread);
      for (std::size_t k = 0; k < beings.size(); ++k) {
        if (k % static_cast<std::size_t>(step.every) != 0) continue;
        Body* body = w.world.get_mut<Body>(beings[k]);
        if (body == nullptr) continue;
        body->x += rng.jitter(0.0, step.step);
        body->z += rng.jitter(0.0, step.step);
      }
      // Two beings trade places, and a third steps onto a fourth's spot (equal keys, the entries' order
      // deciding).
      Body* a = w.world.get_mut<Body>(beings[1]);
      Body* b = w.world.get_mut<Body>(beings[2]);
      if (a != nullptr && b != nullptr) std::swap(*a, *b);
      Body* c = w.world.get_mut<Body>(beings[9]);
      const Body* d = w.world.get<Body>(beings[3]);
      if (c != nullptr && d != nullptr) *c = *d;
      if (step.despawn > 0) {
        for (std::size_t k = 5; k < beings.size(); k += static_cast<std::size_t>(step.despawn)) {
          w.world.despawn(beings[k]);
        }
      }
      for (std::uint32_t k = 0; k < step.arrivals; ++k) arrive();
      expect_cells_sorted(w.rebuild());
    }
  }
}

// Coordinates around the edges of cells and around +-2^33 m, where cell numbers stop fitting 32 bits,
// each paired with every other as (x, z): each being is filed under `cell_key` of its position.
TEST(Nearby, FilesBeingsNearCellEdgesAndThe32BitLimitUnderTheirKeys) {
  const double coordinates[] = {0.0,          -0.0,         -1e-300,      3.9999999999999996, 4.0,
                                -4.0,         -4.000000000000001,         0x1p33 - 4,         0x1p33 - 0.5,
                                0x1p33,       0x1p33 + 4,   -0x1p33,      -0x1p33 + 0.5,      -0x1p33 - 0.5,
                                -0x1p33 - 4,  1e15,         kNaN,         kInf};
  NearbyWorld w;
  std::uint32_t id = 1;
  for (const double x : coordinates) {
    for (const double z : coordinates) w.spawn_with_id(id++, Kind{1}, at(x, z));
  }
  expect_cells_sorted(w.rebuild());
}

// The whole index of random worlds against one built the plain way: beings spawned in a shuffled id order,
// of every kind, some up and some down, some despawned or with an id left pointing at a dead entity,
// spread over one cell, towns on either side of the one-pass sort's reach (about 2,500 and 5,000 cells),
// a realm and past the dense sort's reach.
TEST(Nearby, RebuildsRandomWorldsLikeAPlainReference) {
  struct Being {
    std::uint32_t id;
    Body body;
    std::uint8_t kind;
    bool active;
  };
  const double spreads[] = {1.0, 60.0, 100.0, 140.0, 3000.0, 2e7};
  for (const double spread : spreads) {
    NearbyWorld w;
    ov_base::Mulberry32 rng(static_cast<std::uint32_t>(spread) + 5);
    std::vector<std::uint32_t> ids(1500);
    for (std::uint32_t k = 0; k < ids.size(); ++k) ids[k] = 3 * k + 1;
    for (std::size_t k = ids.size() - 1; k > 0; --k) std::swap(ids[k], ids[rng.index(k + 1)]);
    std::vector<Being> live;
    for (const std::uint32_t id : ids) {
      // y, z, x: the order these cases were first drawn in (see `arrive` above).
      const double y = rng.jitter(0.0, 5.0);
      const double z = rng.jitter(0.0, spread);
      const double x = rng.jitter(0.0, spread);
      const Body body = at(x, z, y);
      const auto roll = rng.index(8);
      ov_ecs::Entity e;
      Being being{id, body, 0, true};
      if (roll == 0) {
        const auto state = static_cast<std::uint8_t>(rng.index(2) == 0 ? 3 : fighting::kCombatDown);
        e = w.spawn_with_id(id, Kind{0}, body, Player{}, Combat{state});
        being.active = state < fighting::kCombatDown;
      } else if (roll <= 3) {
        const auto state = static_cast<std::uint8_t>(rng.index(4) == 0 ? fighting::kFoeKilled : 1);
        e = w.spawn_with_id(id, Kind{7}, body, Foe{.state = state});
        being.kind = 7;
        being.active = state != fighting::kFoeKilled;
      } else {
        being.kind = static_cast<std::uint8_t>(1 + roll);
        e = w.spawn_with_id(id, Kind{being.kind}, body);
      }
      if (rng.index(10) == 0) {
        w.world.despawn(e);  // its id stays in the map, pointing at a dead entity
        continue;
      }
      live.push_back(being);
    }
    std::sort(live.begin(), live.end(), [](const Being& a, const Being& b) { return a.id < b.id; });

    const Nearby& nearby = w.rebuild();
    SCOPED_TRACE(spread);
    ASSERT_EQ(nearby.entries.size(), live.size());
    std::vector<NearbyCell> cells;
    std::vector<std::uint32_t> players;
    for (std::uint32_t i = 0; i < live.size(); ++i) {
      const Being& b = live[i];
      const NearbyEntry& e = nearby.entries[i];
      EXPECT_EQ(e.id, b.id);
      EXPECT_EQ(e.position, (std::array<double, 3>{b.body.x, b.body.y, b.body.z}));
      EXPECT_EQ(e.velocity, (std::array<double, 3>{b.body.vx, b.body.vy, b.body.vz}));
      EXPECT_EQ(e.radius, b.body.radius);
      EXPECT_EQ(e.kind, b.kind);
      EXPECT_EQ(e.active, b.active) << b.id;
      EXPECT_EQ(e.entity, w.world.resource<ids::Ids>().map.at(b.id));
      cells.push_back({cell_key(b.body.x, b.body.z), i});
      if (b.kind == 0) players.push_back(i);
    }
    std::sort(cells.begin(), cells.end(), [](const NearbyCell& a, const NearbyCell& b) {
      return a.key != b.key ? a.key < b.key : a.entry < b.entry;
    });
    EXPECT_EQ(nearby.cells, cells);
    EXPECT_EQ(nearby.players, players);
  }
}

// The entries within r of (x, z), in the order a walk over the cells meets them: rows, columns, entry.
std::vector<std::uint32_t> brute_force(const Nearby& nearby, double x, double z, double r) {
  std::vector<std::tuple<std::int64_t, std::int64_t, std::uint32_t>> found;
  for (std::uint32_t i = 0; i < nearby.entries.size(); ++i) {
    const auto& p = nearby.entries[i].position;
    const std::int64_t column = internal::cell_of(p[0]);
    const std::int64_t row = internal::cell_of(p[2]);
    if (column < internal::cell_of(x - r) || column > internal::cell_of(x + r) || row < internal::cell_of(z - r) ||
        row > internal::cell_of(z + r)) {
      continue;
    }
    if ((p[0] - x) * (p[0] - x) + (p[2] - z) * (p[2] - z) <= r * r) found.emplace_back(row, column, i);
  }
  std::sort(found.begin(), found.end());
  std::vector<std::uint32_t> indices;
  for (const auto& f : found) indices.push_back(std::get<2>(f));
  return indices;
}

TEST(Nearby, LookupsFindEachEntryWithinTheRadiusOnceInCellOrder) {
  NearbyWorld w;
  ov_base::Mulberry32 rng(7);
  for (std::uint32_t id = 1; id <= 400; ++id) {
    const double x = rng.index(16000) / 100.0 - 80.0;
    const double z = rng.index(16000) / 100.0 - 80.0;
    w.spawn_with_id(id, Kind{static_cast<std::uint8_t>(id % 4)}, at(x, z));
  }
  w.spawn_with_id(401, Kind{1}, at(4.0, -4.0));  // on cell borders
  w.spawn_with_id(402, Kind{1}, at(-4.0, 0.0));
  const Nearby& nearby = w.rebuild();
  expect_cells_sorted(nearby);

  struct Query {
    double x, z, r;
  };
  const Query queries[] = {{0, 0, 10},  {-3.5, 2.25, 4},   {4, -4, 0},     {-40, -40, 25}, {79, 79, 6},
                           {0, 0, 0.5}, {0, 0, 1e6},       {0, 0, kInf},   {0, 0, -1},     {kNaN, 0, 5},
                           {0, 0, kNaN}, {-4, 0, 1e-9},    {1e300, 0, 1e300}};
  for (const Query& q : queries) {
    std::vector<std::uint32_t> seen;
    nearby.visit_near(q.x, q.z, q.r, [&](std::uint32_t index, const NearbyEntry& entry) {
      EXPECT_EQ(&entry, &nearby.entries[index]);
      seen.push_back(index);
    });
    EXPECT_EQ(seen, brute_force(nearby, q.x, q.z, q.r)) << q.x << ", " << q.z << " r " << q.r;
  }
  std::size_t all = 0;
  nearby.visit_near(0, 0, kInf, [&](std::uint32_t, const NearbyEntry&) { ++all; });
  EXPECT_EQ(all, nearby.entries.size());
}

TEST(NearbyDeathTest, AnIndexPastTheEntriesStops) {
  Nearby nearby;
  nearby.entries.resize(2);
  EXPECT_DEATH((void)nearby.entry_at(2), "nearby entry 2 of 2");
}

}  // namespace
}  // namespace ov_sim::spatial
