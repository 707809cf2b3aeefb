// The sample world as the simulation meets it: the houses' walls stop the knight and keep their doorways,
// and the wood's trees give the wild animals their homes.
#include "ov_app/sample/sample_people.hpp"
#include "ov_app/testing/sample_town_game.hpp"
#include "ov_buildings/build_meshes.hpp"
#include "ov_buildings/settle.hpp"
#include "ov_platform/testing/job_workers.hpp"
#include "ov_rules/sample/people_town.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/lookups.hpp"
#include "ov_sim/records/trade_sites.hpp"
#include "ov_sim/records/wild.hpp"
#include "ov_sim/seed.hpp"
#include "ov_world/chunk_file.hpp"
#include "ov_world/sample/chunk_writer.hpp"
#include "ov_world/sample/sample_world.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <numbers>
#include <optional>
#include <queue>
#include <string>
#include <utility>
#include <vector>

namespace ov_app::testing {
namespace {

namespace chunk_data = ov_world::chunk_data;

// A chunk of the program's sample world as the game reads it.
chunk_data::ChunkData sample_chunk(ov_world::ChunkCoord c) {
  return ov_world::chunk_file::read_chunk_file(ov_world::sample::write_chunk_file(ov_world::sample::sample_chunk_file(
                                                   c, ov_world::sample::kProgramSampleWorld)),
                                               c)
      .data;
}

// The ground plan of a house a chunk draws, from the walls it builds (the built points within half a metre of
// the house's floor), world metres, and its floor's height.
struct Footprint {
  double x0 = 0, z0 = 0, x1 = 0, z1 = 0, floor = 0;
};

std::vector<Footprint> drawn_footprints(const chunk_data::ChunkData& chunk) {
  std::vector<Footprint> out;
  if (!chunk.kit_draws) return out;
  const ov_buildings::draws::KitDraws& draws = *chunk.kit_draws;
  const auto built = ov_buildings::build::build_meshes(draws, ov_buildings::settle::plan_settling(draws).records);
  for (std::uint32_t f = 0; f < draws.frames.size(); ++f) {
    std::optional<Footprint> box;
    const double floor = draws.frames[f][7];
    for (const auto& v : built) {
      if (v.frame != f || v.position[1] > floor + 0.5) continue;
      const double x = chunk.coord.origin_x() + v.position[0], z = chunk.coord.origin_z() + v.position[2];
      if (!box) box = Footprint{x, z, x, z, floor};
      box->x0 = std::min(box->x0, x), box->x1 = std::max(box->x1, x);
      box->z0 = std::min(box->z0, z), box->z1 = std::max(box->z1, z);
    }
    if (box) out.push_back(*box);
  }
  return out;
}

// What stands at a point of a wall's foot: a wall post, only a door, or nothing that holds a body back.
enum class Cover { Wall, Door, Gap };

// A collider counts for a wall when it stands from the floor to at least a body's height over it.
Cover cover_at(const chunk_data::ChunkSolids& solids, double x, double z, double floor) {
  Cover best = Cover::Gap;
  for (const chunk_data::Collider& c : solids.colliders) {
    if (!(std::hypot(c.x - x, c.z - z) < c.radius) || c.base > floor + 0.05 || c.top < floor + 2.5) continue;
    if (!c.link) return Cover::Wall;
    best = Cover::Door;
  }
  return best;
}

// Every house of the sample block is closed by its chunk's colliders all round the foot of its walls, but for
// its doorways: two on its front, each closed by a door (colliders with a link) wide enough for the knight to
// pass once it is open, and every household door of the sample town lies in one of them.
TEST(SampleWorldSolids, EveryHouseOfTheSampleWorldIsClosedByItsWallsButForItsDoors) {
  const ov_realm::Realm realm = sample::sample_people_realm();
  const auto& town_doors = realm.place_spots.at(ov_rules::sample::kTown).keyed_1;
  std::size_t houses = 0, town_doors_found = 0;
  for (std::int32_t j = ov_world::sample::kSampleFirst; j <= ov_world::sample::kSampleLast; ++j) {
    for (std::int32_t i = ov_world::sample::kSampleFirst; i <= ov_world::sample::kSampleLast; ++i) {
      const chunk_data::ChunkData chunk = sample_chunk({i, j});
      const std::vector<Footprint> footprints = drawn_footprints(chunk);
      if (footprints.empty()) continue;
      ASSERT_TRUE(chunk.solids) << "chunk " << i << ", " << j;
      for (const Footprint& h : footprints) {
        ++houses;
        const std::string where = "house at " + std::to_string(h.x0) + ", " + std::to_string(h.z0);
        // Round the foot of the walls every 5 cm, front first (the wall at the house's least z, facing −z).
        struct Run {
          double from = 0, to = 0;
        };
        std::vector<Run> doorways;
        std::size_t gaps = 0;
        const auto side = [&](double ax, double az, double bx, double bz, bool front) {
          const double length = std::hypot(bx - ax, bz - az);
          const int steps = static_cast<int>(std::round(length / 0.05));
          bool in_door = false;
          for (int k = 0; k <= steps; ++k) {
            const double t = static_cast<double>(k) / steps;
            const Cover c = cover_at(*chunk.solids, ax + t * (bx - ax), az + t * (bz - az), h.floor);
            gaps += c == Cover::Gap;
            if (c == Cover::Door) {
              EXPECT_TRUE(front) << where << ": a door off the front at " << t * length << " m";
              if (!in_door) doorways.push_back({t * length, t * length});
              doorways.back().to = t * length;
            }
            in_door = c == Cover::Door;
          }
        };
        side(h.x0, h.z0, h.x1, h.z0, true);
        side(h.x1, h.z0, h.x1, h.z1, false);
        side(h.x1, h.z1, h.x0, h.z1, false);
        side(h.x0, h.z1, h.x0, h.z0, false);
        EXPECT_EQ(gaps, 0u) << where;
        ASSERT_EQ(doorways.size(), 2u) << where;
        for (const Run& d : doorways) {
          // Open, the doorway leaves the knight (0.4 m round) room between the wall posts at its sides.
          EXPECT_GE(d.to - d.from, 1.0) << where;
        }
        for (const ov_realm::KeyedSpot& door : town_doors) {
          const ov_realm::Point p = door.spot.position;
          if (std::abs(p.z - h.z0) > 0.2 || p.x < h.x0 || p.x > h.x1) continue;
          const double along = p.x - h.x0;
          ++town_doors_found;
          EXPECT_TRUE(std::any_of(doorways.begin(), doorways.end(),
                                  [&](const Run& d) { return d.from + 0.3 <= along && along <= d.to - 0.3; }))
              << where << ": the household door at " << p.x << ", " << p.z << " is not in a doorway";
        }
      }
    }
  }
  // The cliff chunk draws no house.
  EXPECT_EQ(houses, 4u * 48u);
  EXPECT_EQ(town_doors_found, town_doors.size());
  EXPECT_EQ(town_doors.size(), 18u);
}

// The knight walking straight at a house of the town, from each of its four sides (the front between its two
// doors), for four seconds, comes up to its wall and stops outside it. House 6 of the town stands at
// x 8 to 16, z 72 to 78, next to the knight's start.
TEST(SampleWorldSolids, TheKnightWalkingAtAHouseStopsOutsideItsWallOnEachSide) {
  struct Case {
    const char* side;
    double x, z;  // where the knight starts
    double yaw;   // walking straight at the wall: forward is (−sin yaw, −cos yaw)
  };
  constexpr double kPi = std::numbers::pi;
  const Case cases[] = {
      {"front", 12.0, 70.5, kPi}, {"back", 12.0, 81.0, 0.0}, {"west end", 5.0, 75.0, -kPi / 2}, {"east end", 19.0, 75.0, kPi / 2}};
  constexpr double kX0 = 8.0, kX1 = 16.0, kZ0 = 72.0, kZ1 = 78.0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.side);
    ov_platform::testing::ScopedJobWorkers pool(2);
    play::sim_host::SimHost host = sample_town_start();
    {
      auto knight = ov_sim::find_entity_mut(host.sim.world, host.player);
      ASSERT_TRUE(knight);
      auto* body = knight->get_mut<ov_sim::components::Body>();
      body->x = c.x;
      body->z = c.z;
      body->heading = c.yaw;
    }
    double nearest = 1e9;
    for (int f = 0; f < 120; ++f) {
      const std::uint32_t count = play::sim_host::start_ticks(host, 1.0 / 30.0, false);
      play::sim_host::run_local_ticks(host, count, [&](std::uint32_t) {
        ov_sim::resources::PlayerInput in;
        in.player = host.player;
        in.move_y = 1.0;
        in.yaw = c.yaw;
        return in;
      });
      play::sim_host::finish_ticks(host);
      const auto knight = ov_sim::find_entity_mut(host.sim.world, host.player);
      ASSERT_TRUE(knight);
      const auto* body = knight->get<ov_sim::components::Body>();
      // How far the knight's middle stands outside the walls (negative inside).
      const double out = std::max({kX0 - body->x, body->x - kX1, kZ0 - body->z, body->z - kZ1});
      nearest = std::min(nearest, out);
    }
    // Stopped by the wall posts (0.2 m round) with the knight's 0.4 m, having come right up to them.
    EXPECT_GE(nearest, 0.55);
    EXPECT_LE(nearest, 0.75);
  }
}

// By day the merchant keeps his stall in the first street, a few metres before the knight's start, and the
// knight walking straight at him from there comes up to him (within the 2.6 m a talk needs) on the street's
// own ground: no wall, tree or step of the ground stands between them.
TEST(SampleWorldSolids, TheKnightWalksFromHisStartUpToTheMerchantAtHisStallByDay) {
  ov_platform::testing::ScopedJobWorkers pool(2);
  ov_sim::WorldOptions options;
  options.timeOfDay = ov_sim::TimeOfDay::Day;
  play::sim_host::SimHost host = sample_town_start(options);
  std::optional<std::uint32_t> merchant;
  const auto tick = [&](double yaw, double move) {
    const std::uint32_t count = play::sim_host::start_ticks(host, 1.0 / 30.0, false);
    play::sim_host::run_local_ticks(host, count, [&](std::uint32_t) {
      ov_sim::resources::PlayerInput in;
      in.player = host.player;
      in.move_y = move;
      in.yaw = yaw;
      return in;
    });
    play::sim_host::finish_ticks(host);
  };
  const auto keeper = [&]() -> std::optional<ov_sim::view::PersonView> {
    for (const ov_sim::view::PersonView& p : host.current.people) {
      if (p.realm_index == *merchant) return p;
    }
    return std::nullopt;
  };
  for (int f = 0; f < 30; ++f) tick(0.0, 0.0);
  const auto* trade = host.sim.world.get_resource<ov_sim::systems::trade::sites::TradeData>();
  ASSERT_TRUE(trade != nullptr && trade->tables) << "the town has its trade";
  for (const auto& site : trade->tables->sites) {
    if (!site.building) merchant = site.keeper;
  }
  ASSERT_TRUE(merchant.has_value()) << "the stall has its keeper";
  const std::optional<ov_sim::view::PersonView> at_stall = keeper();
  ASSERT_TRUE(at_stall.has_value()) << "the merchant is about";
  EXPECT_LT(std::hypot(at_stall->x - sample::kStallX, at_stall->z - sample::kStallZ), 1.0)
      << at_stall->x << " " << at_stall->z;
  EXPECT_LT(std::hypot(at_stall->x - sample::kPeopleStartX, at_stall->z - sample::kPeopleStartZ), 12.0);
  double nearest = 1e9, start_y = 0, end_y = 0;
  for (int f = 0; f < 300 && nearest > 2.0; ++f) {
    const auto knight = ov_sim::find_entity_mut(host.sim.world, host.player);
    ASSERT_TRUE(knight);
    const auto* body = knight->get<ov_sim::components::Body>();
    if (f == 0) start_y = body->y;
    end_y = body->y;
    const std::optional<ov_sim::view::PersonView> him = keeper();
    ASSERT_TRUE(him.has_value());
    nearest = std::min(nearest, std::hypot(him->x - body->x, him->z - body->z));
    tick(std::atan2(-(him->x - body->x), -(him->z - body->z)), 1.0);
  }
  EXPECT_LE(nearest, 2.0);
  EXPECT_NEAR(end_y, start_y, 0.5) << "the stall stands on the street's ground";
}

// With the walls standing, the townsfolk still go into their houses and out of them by their fronts, where
// their doors are: over two hours of a short day from dawn, at least one townsperson comes out of a house and
// one goes in, each between a point inside the house and one at most 4 m from one of its doorways.
TEST(SampleWorldSolids, TheTownsfolkStillGoInAndOutOfTheirHousesByTheirDoors) {
  std::vector<std::pair<Footprint, ov_world::ChunkCoord>> houses;
  for (std::int32_t j = -1; j <= 1; ++j) {
    for (std::int32_t i = -1; i <= 1; ++i) {
      for (const Footprint& h : drawn_footprints(sample_chunk({i, j}))) houses.emplace_back(h, ov_world::ChunkCoord{i, j});
    }
  }
  ov_platform::testing::ScopedJobWorkers pool(2);
  ov_sim::WorldOptions options;
  options.timeOfDay = ov_sim::TimeOfDay::Cycle;
  options.dayLength = ov_rules::options::DayLength::Short;
  play::sim_host::SimHost host = sample_town_start(options);
  std::vector<ov_sim::view::PersonView> last;
  std::size_t went_in = 0, came_out = 0;
  for (int f = 0; f < 1800; ++f) {
    const std::uint32_t count = play::sim_host::start_ticks(host, 1.0 / 30.0, false);
    play::sim_host::run_local_ticks(host, count, [](std::uint32_t) { return ov_sim::resources::PlayerInput{}; });
    play::sim_host::finish_ticks(host);
    for (const ov_sim::view::PersonView& p : host.current.people) {
      const auto before = std::find_if(last.begin(), last.end(), [&](const auto& q) { return q.realm_index == p.realm_index; });
      if (before == last.end() || before->has_height == p.has_height) continue;
      const ov_sim::view::PersonView& inside = p.has_height ? p : *before;
      const ov_sim::view::PersonView& outside = p.has_height ? *before : p;
      for (const auto& [h, chunk] : houses) {
        if (inside.x < h.x0 || inside.x > h.x1 || inside.z < h.z0 || inside.z > h.z1) continue;
        for (const ov_world::sample::HouseDoorway& d : ov_world::sample::typical_house_doorways(chunk)) {
          const double dx = chunk.origin_x() + d.x - outside.x, dz = chunk.origin_z() + d.z - outside.z;
          if (std::hypot(dx, dz) > 4.0 || std::abs(chunk.origin_z() + d.z - h.z0) > 0.01) continue;
          (p.has_height ? went_in : came_out) += 1;
          break;
        }
      }
    }
    last = host.current.people;
  }
  EXPECT_GE(went_in, 1u);
  EXPECT_GE(came_out, 1u);
}

// A walk of the knight between two points of the sample world: the way a player would steer round what
// stands in it (walls, trunks, posts, and the beings about, each taken for a post of half a metre where it
// stands), found on a grid of quarter metres over the ground about the two points, whatever the ground does
// there. Empty when no way round is found.
std::vector<std::array<double, 2>> way_round(const ov_sim::ground::WorldAccess& world,
                                             const std::vector<std::array<double, 2>>& beings,
                                             std::array<double, 2> from, std::array<double, 2> to) {
  constexpr double kCell = 0.25, kMargin = 12.0;
  // The knight's radius and a little room: a way that brushes a trunk is not one a player steers.
  constexpr double kClear = 0.4 + 0.25;
  const double x0 = std::min(from[0], to[0]) - kMargin, z0 = std::min(from[1], to[1]) - kMargin;
  const auto columns = static_cast<std::size_t>((std::max(from[0], to[0]) + kMargin - x0) / kCell) + 1;
  const auto rows = static_cast<std::size_t>((std::max(from[1], to[1]) + kMargin - z0) / kCell) + 1;
  const auto centre = [&](std::size_t k) {
    return std::array<double, 2>{x0 + kCell * static_cast<double>(k % columns),
                                 z0 + kCell * static_cast<double>(k / columns)};
  };
  const auto cell_of = [&](std::array<double, 2> p) {
    return static_cast<std::size_t>(std::lround((p[1] - z0) / kCell)) * columns +
           static_cast<std::size_t>(std::lround((p[0] - x0) / kCell));
  };
  // Closed: every cell within reach of a solid that stands in a walker's way, from his knees to his head.
  std::vector<std::uint8_t> closed(columns * rows, 0);
  std::vector<ov_sim::ground::Solid> solids;
  const double half_x = 0.5 * kCell * static_cast<double>(columns), half_z = 0.5 * kCell * static_cast<double>(rows);
  world.solids_near(x0 + half_x, z0 + half_z, std::hypot(half_x, half_z) + 2.0, solids);
  for (const auto& [x, z] : beings) solids.push_back({.link = std::nullopt, .edge = std::nullopt, .x = x, .z = z, .radius = 0.5, .base = -1e9, .top = 1e9});
  for (const ov_sim::ground::Solid& s : solids) {
    const double ground = world.height_at(s.x, s.z);
    if (!(s.base < ground + 1.8 && s.top > ground + 0.35)) continue;
    const double reach = s.radius + kClear;
    const auto first = [&](double v, double origin) { return std::max(0.0, std::ceil((v - reach - origin) / kCell)); };
    const auto last = [&](double v, double origin, std::size_t count) {
      return std::min(static_cast<double>(count) - 1.0, std::floor((v + reach - origin) / kCell));
    };
    for (double r = first(s.z, z0); r <= last(s.z, z0, rows); ++r) {
      for (double c = first(s.x, x0); c <= last(s.x, x0, columns); ++c) {
        const std::size_t k = static_cast<std::size_t>(r) * columns + static_cast<std::size_t>(c);
        const auto [x, z] = centre(k);
        if (std::hypot(x - s.x, z - s.z) <= reach) closed[k] = 1;
      }
    }
  }
  // An end that falls by a trunk moves to the nearest open cell within 2 m.
  const auto open_near = [&](std::size_t k) {
    std::size_t best = closed.size();
    double nearest = 2.0;
    const auto [x, z] = centre(k);
    for (std::size_t n = 0; n < closed.size(); ++n) {
      const auto [nx, nz] = centre(n);
      if (closed[n] || std::abs(nx - x) > nearest || std::abs(nz - z) > nearest) continue;
      if (const double d = std::hypot(nx - x, nz - z); d < nearest) best = n, nearest = d;
    }
    return best;
  };
  // The shortest way over the open cells, eight neighbours a cell.
  const std::size_t start = open_near(cell_of(from)), goal = open_near(cell_of(to));
  if (start == closed.size() || goal == closed.size()) return {};
  from = centre(start);
  to = centre(goal);
  std::vector<double> cost(closed.size(), std::numeric_limits<double>::infinity());
  std::vector<std::size_t> came(closed.size(), closed.size());
  using Entry = std::pair<double, std::size_t>;
  std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
  const auto guess = [&](std::size_t k) {
    const auto [x, z] = centre(k);
    return std::hypot(x - to[0], z - to[1]);
  };
  cost[start] = 0;
  open.push({guess(start), start});
  while (!open.empty() && came[goal] == closed.size() && goal != start) {
    const auto [f, k] = open.top();
    open.pop();
    if (f > cost[k] + guess(k) + 1e-9) continue;
    const auto c = static_cast<std::ptrdiff_t>(k % columns), r = static_cast<std::ptrdiff_t>(k / columns);
    for (std::ptrdiff_t dr = -1; dr <= 1; ++dr) {
      for (std::ptrdiff_t dc = -1; dc <= 1; ++dc) {
        const std::ptrdiff_t nc = c + dc, nr = r + dr;
        if ((dc == 0 && dr == 0) || nc < 0 || nr < 0 || nc >= static_cast<std::ptrdiff_t>(columns) ||
            nr >= static_cast<std::ptrdiff_t>(rows)) {
          continue;
        }
        const std::size_t n = static_cast<std::size_t>(nr) * columns + static_cast<std::size_t>(nc);
        // A diagonal step passes between its two side cells only when both are open.
        if (closed[n] || closed[static_cast<std::size_t>(r) * columns + static_cast<std::size_t>(nc)] ||
            closed[static_cast<std::size_t>(nr) * columns + static_cast<std::size_t>(c)]) {
          continue;
        }
        const double g = cost[k] + kCell * ((dc != 0 && dr != 0) ? std::numbers::sqrt2 : 1.0);
        if (g >= cost[n]) continue;
        cost[n] = g;
        came[n] = k;
        open.push({g + guess(n), n});
      }
    }
  }
  if (goal != start && came[goal] == closed.size()) return {};
  std::vector<std::array<double, 2>> way{to};
  for (std::size_t k = came[goal]; k != closed.size() && k != start; k = came[k]) way.push_back(centre(k));
  way.push_back(from);
  std::reverse(way.begin(), way.end());
  return way;
}

// What became of a walk: whether the knight got to its end, and where he was held if he was.
struct Walked {
  bool arrived = false;
  std::optional<std::array<double, 3>> held;
};

// The knight, put down at the walk's first point, steered along it at a full stick's walk (looking a metre
// ahead along it) until he gets to its end. He is held when a second goes by in which he covers less than a
// metre (he walks 5 m in one), or when the walk takes three times as long as it would on flat open ground.
Walked walk_along(play::sim_host::SimHost& host, const std::vector<std::array<double, 2>>& way) {
  const ov_sim::ground::WorldAccess& world = *host.sim.world.resource<ov_sim::ground::Ground>();
  {
    auto knight = ov_sim::find_entity_mut(host.sim.world, host.player);
    auto* body = knight->get_mut<ov_sim::components::Body>();
    body->x = way.front()[0];
    body->z = way.front()[1];
    body->y = world.height_at(body->x, body->z);
    body->vx = body->vy = body->vz = 0.0;
  }
  double length = 0;
  for (std::size_t k = 1; k < way.size(); ++k)
    length += std::hypot(way[k][0] - way[k - 1][0], way[k][1] - way[k - 1][1]);
  const int frames = static_cast<int>(30.0 * (3.0 * length / 5.0 + 2.0));
  std::vector<std::array<double, 3>> trail;
  std::size_t next = 0;
  Walked walked;
  for (int f = 0; f < frames; ++f) {
    const auto knight = ov_sim::find_entity_mut(host.sim.world, host.player);
    const auto* body = knight->get<ov_sim::components::Body>();
    trail.push_back({body->x, body->y, body->z});
    if (std::hypot(way.back()[0] - body->x, way.back()[1] - body->z) < 0.6) {
      walked.arrived = true;
      return walked;
    }
    if (trail.size() > 30) {
      const auto& then = trail[trail.size() - 31];
      if (std::hypot(body->x - then[0], body->z - then[2]) < 1.0) {
        walked.held = trail.back();
        return walked;
      }
    }
    while (next + 1 < way.size() && std::hypot(way[next][0] - body->x, way[next][1] - body->z) < 1.0) ++next;
    const std::array<double, 2> ahead = way[next];
    const double yaw = std::atan2(-(ahead[0] - body->x), -(ahead[1] - body->z));
    const std::uint32_t count = play::sim_host::start_ticks(host, 1.0 / 30.0, false);
    play::sim_host::run_local_ticks(host, count, [&](std::uint32_t) {
      ov_sim::resources::PlayerInput in;
      in.player = host.player;
      in.move_y = 1.0;
      in.yaw = yaw;
      return in;
    });
    play::sim_host::finish_ticks(host);
  }
  return walked;
}

// The knight walks over the seams of the sample world, where one chunk's ground meets the next, and no step
// or gap of the ground holds him there: from his start in the first street down to the old market at the
// town's middle (the world's zero, where four chunks meet); out of the houses' block of each chunk of the
// town, west and south, over the hills into the next chunk; along the first street, across the seams at both
// its ends; along the seam west of it, where the street's ground meets the next chunk's; and through the
// wood north-west of the start, across and along its seams. Each walk goes round the trunks, posts and walls
// in its way, as a player steers; what it never goes round is the ground.
TEST(SampleWorldSolids, TheKnightWalksOverTheSeamsOfTheSampleWorldWithoutBeingHeld) {
  struct Case {
    std::string name;
    std::array<double, 2> from, to;
  };
  std::vector<Case> cases = {
      {"from the start to the old market", {sample::kPeopleStartX, sample::kPeopleStartZ}, {0.0, 0.0}},
      {"along the first street", {-20.0, 83.0}, {84.0, 83.0}},
      {"along the seam west of the first street", {-0.1, 66.0}, {-0.1, 97.0}},
      {"through the wood, east over its seam", {-10.0, 100.0}, {10.0, 104.0}},
      {"along the wood's seam", {-0.1, 99.0}, {-0.1, 126.0}},
      {"through the wood, north over its seam", {-10.0, 100.0}, {-10.0, 140.0}},
  };
  for (std::int32_t j = -1; j <= 1; ++j) {
    for (std::int32_t i = -1; i <= 1; ++i) {
      // From the middle of the chunk's block, between its two rows of houses, 14 m into the next chunk.
      const double x = 64.0 * i + 20.0, z = 64.0 * j + 19.0;
      const std::string block = "the block of chunk (" + std::to_string(i) + ", " + std::to_string(j) + ")";
      cases.push_back({"out of " + block + " west", {x, z}, {64.0 * i - 14.0, z}});
      cases.push_back({"out of " + block + " south", {x, z}, {x, 64.0 * j - 14.0}});
    }
  }
  ov_platform::testing::ScopedJobWorkers pool(2);
  play::sim_host::SimHost host = sample_town_start();
  const ov_sim::ground::WorldAccess& world = *host.sim.world.resource<ov_sim::ground::Ground>();
  // A second of the night for the town to come into play, so that the first walk knows who stands about.
  for (int f = 0; f < 30; ++f) {
    const std::uint32_t count = play::sim_host::start_ticks(host, 1.0 / 30.0, false);
    play::sim_host::run_local_ticks(host, count, [](std::uint32_t) { return ov_sim::resources::PlayerInput{}; });
    play::sim_host::finish_ticks(host);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::array<double, 2>> beings;
    for (const ov_sim::view::EntityView& v : host.views) {
      if (v.id != host.player) beings.push_back({v.pos[0], v.pos[2]});
    }
    for (const ov_sim::view::PersonView& p : host.current.people) beings.push_back({p.x, p.z});
    const std::vector<std::array<double, 2>> way = way_round(world, beings, c.from, c.to);
    ASSERT_FALSE(way.empty()) << "nothing but the ground stands in the way";
    const Walked walked = walk_along(host, way);
    EXPECT_TRUE(walked.arrived) << (walked.held ? fmt::format("held at ({:.2f}, {:.2f}), {:.2f} m high, the ground "
                                                              "{:.2f} m there",
                                                              (*walked.held)[0], (*walked.held)[2], (*walked.held)[1],
                                                              world.height_at((*walked.held)[0], (*walked.held)[2]))
                                                : std::string("not there in time"));
  }
}

// Wild animals live in the sample world's wood near the knight's start: by night an owl perches at one of
// the wood's tall trees, by day a squirrel runs about one (both need trees that stand tall in the chunks'
// props). Ten seconds in, one of them stands within 70 m of the start and within 2 m of a tree the chunks
// plant.
TEST(SampleWorldSolids, WildAnimalsLiveInTheWoodNearTheStartByNightAndByDay) {
  namespace life = ov_sim::systems::life;
  std::vector<std::pair<double, double>> trees;
  for (std::int32_t j = ov_world::sample::kSampleFirst; j <= ov_world::sample::kSampleLast; ++j) {
    for (std::int32_t i = ov_world::sample::kSampleFirst; i <= ov_world::sample::kSampleLast; ++i) {
      const ov_world::sample::ChunkFile file =
          ov_world::sample::sample_chunk_file({i, j}, ov_world::sample::kProgramSampleWorld);
      for (std::size_t m = 0; m < file.model_names.size() && m < file.placements.size(); ++m) {
        if (!file.model_names[m].starts_with("tree/")) continue;
        for (const ov_world::sample::FilePlacement& p : file.placements[m]) {
          trees.emplace_back(64.0 * i + p.x / 512.0 - 32.0, 64.0 * j + p.z / 512.0 - 32.0);
        }
      }
    }
  }
  ASSERT_GE(trees.size(), 1000u);
  struct Case {
    const char* when;
    ov_sim::TimeOfDay time;
    std::vector<life::WildKind> kinds;  // the tree dwellers awake then
  };
  const Case cases[] = {{"by night", ov_sim::TimeOfDay::Night, {life::WildKind::Owl}},
                        {"by day", ov_sim::TimeOfDay::Day, {life::WildKind::Squirrel}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.when);
    ov_platform::testing::ScopedJobWorkers pool(2);
    ov_sim::WorldOptions options;
    options.timeOfDay = c.time;
    play::sim_host::SimHost host = sample_town_start(options);
    for (int f = 0; f < 300; ++f) {
      const std::uint32_t count = play::sim_host::start_ticks(host, 1.0 / 30.0, false);
      play::sim_host::run_local_ticks(host, count, [](std::uint32_t) { return ov_sim::resources::PlayerInput{}; });
      play::sim_host::finish_ticks(host);
    }
    std::size_t in_wood = 0;
    for (const auto& [id, animal] : host.sim.world.resource<ov_sim::Wildlife>().animals) {
      if (std::find(c.kinds.begin(), c.kinds.end(), animal.kind) == c.kinds.end()) continue;
      if (std::hypot(animal.x - sample::kPeopleStartX, animal.z - sample::kPeopleStartZ) > 70.0) continue;
      in_wood += std::any_of(trees.begin(), trees.end(), [&](const auto& t) {
        return std::hypot(t.first - animal.x, t.second - animal.z) <= 2.0;
      });
    }
    EXPECT_GE(in_wood, 1u);
  }
}

}  // namespace
}  // namespace ov_app::testing
