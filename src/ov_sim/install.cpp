/*
 * Turns a loaded realm into the resources the simulation works on: camps with their finds, cave
 * ways, the explored grid, boats and waters. `install_realm` reads the options, tuning and seed
 * from the world, has one builder make each resource from the realm, and inserts the results; the
 * builders themselves never touch the world. Only the camps involve random draws, taken in realm
 * order from a state derived from the seed, so equal inputs give equal camps.
 */
#include "ov_sim/install.hpp"

#include "ov_base/log.hpp"
#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"
#include "ov_base/random.hpp"
#include "ov_rules/items.hpp"
#include "ov_sim/boating.hpp"
#include "ov_sim/options.hpp"
#include "ov_sim/plans.hpp"
#include "ov_sim/seed.hpp"
#include "ov_sim/systems/foes/camps.hpp"
#include "ov_sim/systems/foes/cave_nav.hpp"
#include "ov_sim/tuning.hpp"
#include "ov_sim/world_data.hpp"

#include <cmath>
#include <cstddef>
#include <limits>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace ov_sim {

namespace {

namespace camps = systems::foes::camps;
namespace cave_nav = systems::foes::cave_nav;

// XOR-ed into the world seed for the camps' draws.
constexpr std::uint32_t kCampSeedTag = 0x5EED;
// Half extent from which the realm counts as large: coarser explored cells, wider exploring.
constexpr double kLargeRealm = 1024.0;
// Landmarks within this squared distance (30 m) of the reference point count as found from the start.
constexpr double kFoundNearSquared = 900.0;
// Margin around a cave way's points, metres.
constexpr double kCaveWayMargin = 3.0;
// How far a boat lies out from its landing along its direction, metres.
constexpr double kBoatOffset = 1.9684;
// A landing direction shorter than this (squared) has none; the boat faces along +x.
constexpr double kNoDirectionSquared = 1e-9;

// Both ends are inclusive, and the count is taken before the density factor is applied.
struct CountRange {
  double lo;
  double hi;
};

// Size classes above 2 are treated as 2. In a graded realm with base 3 and large 6, classes 0, 1
// and 2 give 3 to 4, 4 to 6 and exactly 6; otherwise the fixed ranges below apply.
CountRange count_range(const CampCountRule& rule) {
  const std::uint8_t size = rule.size_class > 2 ? std::uint8_t{2} : rule.size_class;
  if (rule.graded) {
    const double base = rule.base;
    const double large = rule.large;
    switch (size) {
      case 0:
        return {base, base + 1.0};
      case 1:
        return {base + 1.0, large};
      default:
        return {large, large};
    }
  }
  switch (size) {
    case 0:
      return {2.0, 3.0};
    case 1:
      return {4.0, 5.0};
    default:
      return {6.0, 8.0};
  }
}

// The camps that take part in the game, with the realm index each came from. Sparse games take every other
// record.
struct SelectedCamp {
  std::uint32_t realm_index;
  const ov_realm::CampSite* site;
};

std::vector<SelectedCamp> select_camps(const ov_realm::Realm& realm, ov_rules::options::Density density) {
  std::vector<SelectedCamp> selected;
  const std::size_t step = density == ov_rules::options::Density::Sparse ? 2 : 1;
  for (std::size_t i = 0; i < realm.camp_sites.size(); i += step) {
    // The realm index is kept because it differs from the place in this list in a sparse game:
    // realm camp 4 becomes entry 2.
    selected.push_back({static_cast<std::uint32_t>(i), &realm.camp_sites[i]});
  }
  return selected;
}

// Lays out the selected camps, one draw each whatever its kind, in realm order.
void lay_out_camps(camps::Camps& out, const std::vector<SelectedCamp>& selected, const ov_realm::Realm& realm,
                   const CampCountRule& common, std::uint32_t seed) {
  std::uint32_t state = seed ^ kCampSeedTag;
  out.camps.reserve(selected.size());
  for (const SelectedCamp& camp : selected) {
    // Drawn before the kind is looked at, so a kind that ignores `r` does not shift the draws of
    // later camps. Camps left out by the density take no draw: in a sparse game realm camp 2 gets
    // the second draw, not the third.
    const double r = ov_base::mulberry32_draw(state);
    CampCountRule rule = common;
    rule.kind = camp.site->dwellers;
    rule.size_class = camp.site->size;
    const std::uint32_t count = camp_foe_count(rule, r);
    out.camps.push_back(camps::Camp{
        .floor = camp.site->extra,
        .refill_pending = false,
        .refill_in = 0.0,
        .foes = {},
        .x = camp.site->position.x,
        .z = camp.site->position.z,
        .level = camp.site->code,
        .size = count,
        .remaining = count,
        .named = !realm.text(camp.site->name).empty(),
        .active = false,
        .tier = camp.site->size,
        .band = camp.site->dwellers,
    });
  }
}

// One find per cave of the realm: guarded by its first flagged camp when that camp takes part.
void list_finds(camps::Camps& out, const std::vector<SelectedCamp>& selected, const ov_realm::Realm& realm) {
  std::map<std::uint32_t, std::size_t> entry_of;  // realm camp index -> entry in `out.camps`
  // `out.camps` holds one entry per selected camp in the same order, so `i` serves for both. The
  // camps must therefore be laid out before the finds are listed.
  for (std::size_t i = 0; i < selected.size(); ++i) entry_of.emplace(selected[i].realm_index, i);
  out.finds.reserve(realm.caves.size());
  for (const ov_realm::Cave& cave : realm.caves) {
    camps::CampFind find;
    for (const ov_realm::CampLink& link : cave.camp_links) {
      if (!link.active) continue;
      if (const auto found = entry_of.find(link.camp); found != entry_of.end()) {
        const camps::Camp& camp = out.camps[found->second];
        find.camp = static_cast<std::uint32_t>(found->second);
        find.x = camp.x;
        find.y = camp.floor.value_or(0.0);
        find.z = camp.z;
      }
      // Stands outside the lookup, so the first active link decides even when its camp was left
      // out. The find then keeps its default camp and position instead of moving on to another
      // link.
      break;
    }
    find.name = std::string(realm.text(cave.name));
    // The realm's caves carry no chest spots of their own: `spots` stays empty.
    find.item = ov_rules::items::find_item_kind(realm.text(cave.item)).value_or(ov_rules::items::kNoItem);
    out.finds.push_back(std::move(find));
  }
}

camps::Camps build_camps(const ov_realm::Realm& realm, const WorldOptions& options, const Tuning& tuning,
                         std::uint32_t seed) {
  camps::Camps out;
  // Set before the early return, so games of other types still learn whether the realm has a level
  // grid, though they get no camps and no finds.
  out.level_grid = realm.level_grid.has_value();
  if (options.type != GameType::Exploration) return out;
  const std::vector<SelectedCamp> selected = select_camps(realm, options.density);
  // The part of the rule shared by all camps. The zeros for kind and size class are overwritten
  // for each camp in `lay_out_camps`.
  const CampCountRule common{
      .kind = 0,
      .size_class = 0,
      .graded = realm.level_grid.has_value(),
      .factor = camp_density_factor(static_cast<std::uint8_t>(options.density)),
      .base = tuning.camp_foes_base,
      .large = tuning.camp_foes_large,
  };
  lay_out_camps(out, selected, realm, common, seed);
  list_finds(out, selected, realm);
  return out;
}

cave_nav::CaveWays build_cave_ways(const ov_realm::Realm& realm) {
  cave_nav::CaveWays out;
  for (const ov_realm::Cave& cave : realm.caves) {
    // Without points the box below would stay inside out at infinity. Skipping such caves also
    // means that an index into `ways` is not a cave index.
    if (cave.tunnel.empty()) continue;
    constexpr double kInf = std::numeric_limits<double>::infinity();
    // The infinities let the first point set all four sides. A point at x 10 with radius 2 reaches
    // 5 metres to either side, so on its own it gives 5 to 15.
    cave_nav::CaveWay way{.points = cave.tunnel, .min_x = kInf, .min_z = kInf, .max_x = -kInf, .max_z = -kInf};
    for (const ov_realm::TunnelPoint& p : cave.tunnel) {
      const double reach = p.radius + kCaveWayMargin;
      way.min_x = ov_base::min_num(way.min_x, p.x - reach);
      way.min_z = ov_base::min_num(way.min_z, p.z - reach);
      way.max_x = ov_base::max_num(way.max_x, p.x + reach);
      way.max_z = ov_base::max_num(way.max_z, p.z + reach);
    }
    out.ways.push_back(std::move(way));
  }
  return out;
}

world_data::Found build_found(const ov_realm::Realm& realm) {
  const double v = realm.header.half_extent;
  const double c = realm.header.centre;
  const ExploredGrid grid = explored_grid(v);
  if (grid.too_large) {
    ov_base::log(ov_base::LogLevel::Warn, "ov_sim",
                 "the realm's half extent {} asks for an explored grid of more than {} bytes; none is kept", v,
                 kMaxExploredBytes);
  }
  world_data::Found found;
  // A grid that was refused has 0 bytes, so the list is empty and `side` is 0, while the cell size
  // and radius are still filled in.
  found.explored.assign(grid.bytes, 0);
  found.side = grid.side;
  found.cell = grid.cell;
  // The low corner of the realm, one value for both axes: centre 512 and half extent 512 give 0.
  found.origin = c - v;
  found.radius = grid.radius;
  const ov_realm::Point home = realm.header.centre_point.value_or(ov_realm::Point{c, c});
  for (std::size_t i = 0; i < realm.discovery_sites.size(); ++i) {
    const ov_realm::Point3& p = realm.discovery_sites[i].position;
    const double dx = p.x - home.x;
    const double dz = p.z - home.z;
    // Height plays no part, and the comparison is strict, so a site exactly 30 m away is not found
    // yet.
    if (dx * dx + dz * dz < kFoundNearSquared) found.found.push_back(static_cast<std::uint32_t>(i));
  }
  return found;
}

boating::Boats build_boats(const ov_realm::Realm& realm) {
  boating::Boats out;
  out.list.reserve(realm.landings.size());
  for (std::size_t j = 0; j < realm.landings.size(); ++j) {
    const ov_realm::Landing& landing = realm.landings[j];
    double dx = 1.0;
    double dz = 0.0;
    // The heading formula below applied to the default direction (1, 0), which gives -π/2.
    double heading = ov_base::atan2(-1.0, -0.0);
    const double length_squared = landing.dir_x * landing.dir_x + landing.dir_z * landing.dir_z;
    // Keeps a near-zero length out of the divisions. A direction of (3, 4) becomes (0.6, 0.8),
    // which puts the boat about 1.18 m along x and 1.57 m along z from the berth.
    if (length_squared > kNoDirectionSquared) {
      const double length = std::sqrt(length_squared);
      dx = landing.dir_x / length;
      dz = landing.dir_z / length;
      heading = ov_base::atan2(-dx, -dz);
    }
    // A negative index, or one past the realm's waters, counts as no water, so the level lookup
    // below stays in range.
    const bool on_water = landing.water >= 0 && static_cast<std::size_t>(landing.water) < realm.waters.size();
    // The boat lies at the berth; `spot` is the landing's point ashore and only lends its height where the
    // landing names no water the boat could float on.
    const double x = landing.berth.x + dx * kBoatOffset;
    const double z = landing.berth.z + dz * kBoatOffset;
    out.list.push_back(boating::Boat{
        .x = x,
        .y = on_water ? realm.waters[static_cast<std::size_t>(landing.water)].level : landing.spot.y,
        .z = z,
        .heading = heading,
        .mooring_x = landing.berth.x,
        .mooring_z = landing.berth.z,
        .number = static_cast<std::uint32_t>(j),
    });
  }
  return out;
}

boating::WaterWaves build_water(const ov_realm::Realm& realm) {
  boating::WaterWaves out;
  out.bodies.reserve(realm.waters.size());
  for (const ov_realm::Water& water : realm.waters) {
    std::vector<boating::Xz> outline;
    outline.reserve(water.outline.size());
    for (const ov_realm::Point& p : water.outline) outline.push_back({p.x, p.z});
    out.bodies.push_back(boating::WaterBody::from_outline(std::move(outline), water.level));
  }
  // Sized once all bodies are in, so that `heights[i]` belongs to `bodies[i]`, which in turn
  // follows the order of the realm's waters.
  out.heights.assign(out.bodies.size(), 0.0);
  return out;
}

}  // namespace

// A middle count of 3 becomes 2, 3 or 4 under the three densities. Any other value stops the
// program, so no caller has to handle a missing factor.
double camp_density_factor(std::uint8_t density) {
  switch (density) {
    case 0:
      return 2.0 / 3.0;
    case 1:
      return 1.0;
    case 2:
      return 4.0 / 3.0;
    default:
      ov_base::fatal("density {} is not 0, 1 or 2", density);
  }
}

// Kinds 1 and 2 return early and ignore the density factor; kind 1 with size class 1 gives 4 foes,
// or 5 from `r` 0.5 up. For the rest, an ungraded class 2 camp has the range 6 to 8: `r` 0.5 picks
// 7, and a factor of 4/3 makes that 9.33, rounded to 9.
std::uint32_t camp_foe_count(const CampCountRule& rule, double r) {
  if (rule.kind == 2) return 1;
  if (rule.kind == 1) return std::uint32_t{rule.size_class} + 3 + (r >= 0.5 ? 1 : 0);
  const CountRange range = count_range(rule);
  // The added 1 gives the upper end a share equal to the others: over 6 to 8, `r` 0.9 gives
  // floor(2.7) = 2 and so 8. It needs `r` below 1, as exactly 1 would give 9.
  const auto k = ov_base::saturating_cast<std::uint32_t>(std::floor(r * (range.hi - range.lo + 1.0)));
  const auto m = ov_base::saturating_cast<std::uint32_t>(ov_base::round_half_up((range.lo + k) * rule.factor));
  return m < 1 ? 1 : m;
}

// Small realms use 8 m cells, and those from `kLargeRealm` up use 32 m cells. A half extent of 100
// gives 25 cells a side and 625 bits, so 79 bytes; 1024 gives 64 a side and 512 bytes.
ExploredGrid explored_grid(double half_extent) {
  const bool large = half_extent >= kLargeRealm;
  ExploredGrid grid{
      .side = ov_base::saturating_cast<std::uint64_t>(std::ceil(2.0 * half_extent * (large ? 1.0 / 32.0 : 1.0 / 8.0))),
      .bytes = 0,
      .cell = large ? 32.0 : 8.0,
      .radius = large ? 150.0 : 45.0,
      .too_large = false,
  };
  // side² / 8 rounded up, computed only where side² cannot overflow; any side past that bound is far over
  // the limit anyway (2^20 cells a side already make 2^37 bytes).
  constexpr std::uint64_t kSideBound = std::uint64_t{1} << 20;
  const std::uint64_t bytes = grid.side < kSideBound ? (grid.side * grid.side + 7) / 8 : kMaxExploredBytes + 1;
  if (bytes > kMaxExploredBytes) {
    // `bytes` is still 0 here, so a refused grid reports no cells and no storage, and `too_large`
    // tells it apart from an empty realm.
    grid.side = 0;
    grid.too_large = true;
    return grid;
  }
  grid.bytes = bytes;
  return grid;
}

// The world must already hold `WorldOptions`, `Tuning`, `WorldSeed` and `Plans`, and `realm` must
// not be null, since the builders dereference it unchecked.
void install_realm(ov_ecs::World& world, std::shared_ptr<const ov_realm::Realm> realm) {
  const WorldOptions options = world.resource<WorldOptions>();
  const Tuning& tuning = world.resource<Tuning>();
  const std::uint32_t seed = world.resource<WorldSeed>().value;

  // `tuning` refers into the world and is used for the last time here, before the first resource
  // is inserted.
  camps::Camps camps = build_camps(*realm, options, tuning, seed);
  world.insert_resource(std::move(camps));
  world.insert_resource(build_cave_ways(*realm));
  world.insert_resource(build_found(*realm));
  // The pointer is not moved here or in the next line, because the boats and waters are still
  // built from `*realm` afterwards.
  plans::reset_plans_for_realm(world.resource_mut<plans::Plans>(), realm);
  world.insert_resource(world_data::Realm{realm});
  world.insert_resource(build_boats(*realm));
  world.insert_resource(build_water(*realm));
}

}  // namespace ov_sim
