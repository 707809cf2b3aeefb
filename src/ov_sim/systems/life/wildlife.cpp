/*
 * Keeps small animals living around the watchers by dividing the ground into 40 m cells, each with
 * a roster of slots saying where an animal of which kind may appear. A roster comes from one
 * survey whose random stream depends only on the world seed and the cell. A tick plans the cells,
 * then frees and readies slots, then spawns the nearest ready ones, then steps the living animals;
 * this order matters because each stage uses the rosters, animals or scratch lists the earlier
 * ones left. Slot and animal refer to each other by id and by cell and index, and a slot whose
 * animal has vanished is cleared on a later roster pass.
 */
#include "ov_sim/systems/life/wildlife.hpp"

#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"
#include "ov_base/random.hpp"
#include "ov_realm/queries.hpp"
#include "ov_sim/rules/beast_motion.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ov_sim::systems::life {

namespace {

// Cells within this of a watcher are watched.
constexpr double kWatchReach = 70.0;
// A remembered cell farther than this from every watcher, with no living animal, is forgotten.
constexpr double kForgetDistance = 280.0;
constexpr int kSurveysPerTick = 4;
// Both caps are sums of the kinds' weights, not head counts.
constexpr double kPopulationCap = 30.0;
constexpr double kLocalCap = 12.0;

double smooth(double a) {
  const double t = ov_base::clamp(a, 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

// Rounds down rather than toward zero, so -1 falls in cell -1 and not in cell 0 with +1.
std::int32_t cell_index(double v) { return ov_base::saturating_cast<std::int32_t>(std::floor(v / 40.0)); }

Point cell_centre(CellKey k) { return Point{40.0 * (k.cx + 0.5), 40.0 * (k.cz + 0.5)}; }

// A placed object near a cell, as the survey reads it: a tree prop with its radius and height.
struct PlacedObject {
  double x = 0.0;
  double z = 0.0;
  double radius = 0.0;
  double height = 0.0;
  std::uint8_t kind = 0;
  std::uint8_t flags = 0;
};

// Hands over whole 64 m chunks that touch the square, so a visitor must still filter by position.
// Chunks that are not stored are passed over silently.
template <class Visit>
void chunks_around(const world_data::Props& props, double cx, double cz, double half, Visit&& visit) {
  // With a centre at 20 and a half width of 70 the range -50 to 90 covers chunks -1 to 1.
  const auto chunk = [](double v) { return ov_base::saturating_cast<std::int32_t>(std::floor(v / 64.0)); };
  for (std::int32_t j = chunk(cz - half); j <= chunk(cz + half); ++j) {
    for (std::int32_t i = chunk(cx - half); i <= chunk(cx + half); ++i) {
      const auto found = props.props.find(ov_world::ChunkCoord{i, j});
      if (found != props.props.end()) visit(*found->second);
    }
  }
}

// The solids list is only a working buffer for the query, lent by the caller to spare an
// allocation per point. Water exactly level with the ground counts as dry.
bool wet_or_blocked(const ground::WorldAccess& ground, std::vector<ground::Solid>& solids, Point q) {
  if (const auto w = ground.water_level_at(q.x, q.z); w && *w > ground.height_at(q.x, q.z)) return true;
  ground.solids_near(q.x, q.z, 0.5, solids);
  return std::any_of(solids.begin(), solids.end(),
                     [&](const ground::Solid& s) { return std::hypot(s.x - q.x, s.z - q.z) < s.radius + 0.5; });
}

}  // namespace

double daylight(double phase) {
  // Wraps the phase into one day, negative values included: 1.25 becomes 0.25 and -0.02 becomes
  // 0.98, which is halfway through dawn and gives 0.5.
  const double f = phase - std::floor(phase);
  if (f < 0.46) return 1.0;
  if (f < 0.5) return 1.0 - smooth((f - 0.46) / 0.04);
  if (f < 0.96) return 0.0;
  return smooth((f - 0.96) / 0.04);
}

double nearest_watcher(std::span<const residency::Watcher> watchers, double x, double z) {
  // Starting from infinity means that with no watchers each "farther than" test passes and each
  // "within" test fails, so animals retire and none spawn.
  double best = std::numeric_limits<double>::infinity();
  for (const residency::Watcher& w : watchers) best = ov_base::min_num(best, std::hypot(w.x - x, w.z - z));
  return best;
}

void plan_cells(std::span<const residency::Watcher> watchers, Wildlife& wildlife, WildScratch& scratch,
                const ground::WorldAccess& ground, const world_data::Props& props, const ov_realm::Realm* realm,
                std::uint32_t seed) {
  std::vector<CellKey>& cells = scratch.cells;
  cells.clear();
  for (const residency::Watcher& w : watchers) {
    // A watcher at x = 100 reaches from 30 to 170, which is cells 0 to 4.
    for (std::int32_t cx = cell_index(w.x - kWatchReach); cx <= cell_index(w.x + kWatchReach); ++cx) {
      for (std::int32_t cz = cell_index(w.z - kWatchReach); cz <= cell_index(w.z + kWatchReach); ++cz) {
        cells.push_back(CellKey{cx, cz});
      }
    }
  }
  // The order serves twice: it brings duplicates from overlapping watchers together for unique,
  // and the binary search at the end of this function relies on it.
  std::sort(cells.begin(), cells.end());
  cells.erase(std::unique(cells.begin(), cells.end()), cells.end());

  scratch.new_cells.clear();
  for (const CellKey k : cells) {
    if (wildlife.rosters.contains(k)) continue;
    const Point c = cell_centre(k);
    scratch.new_cells.emplace_back(nearest_watcher(watchers, c.x, c.z), k);
  }
  // Nearest cells get the limited surveys first. The key breaks ties, so the choice does not
  // depend on the order of equal distances.
  std::sort(scratch.new_cells.begin(), scratch.new_cells.end(), [](const auto& a, const auto& b) {
    const auto order = ov_base::total_cmp(a.first, b.first);
    return order != 0 ? order < 0 : a.second < b.second;
  });
  int budget = kSurveysPerTick;
  for (const auto& [d, k] : scratch.new_cells) {
    if (budget == 0) break;
    const Point c = cell_centre(k);
    const double x0 = c.x - kWatchReach, z0 = c.z - kWatchReach, x1 = c.x + kWatchReach, z1 = c.z + kWatchReach;
    // A cell is surveyed once and remembered, so a survey over half-loaded ground would leave a
    // wrong roster. Such a cell is skipped without using the budget and comes up again next tick
    // while it stays near a watcher.
    if (!ground.area_loaded(x0, z0, x1, z1) || !props_cover_area(props, x0, z0, x1, z1)) continue;
    --budget;
    // Tests the centre and two opposite corners. The empty roster stored here marks the cell as
    // done, so it is not tried again every tick.
    if (ground.outside_bounds(c.x, c.z, -3) && ground.outside_bounds(40.0 * k.cx, 40.0 * k.cz, -3) &&
        ground.outside_bounds(40.0 * k.cx + 40, 40.0 * k.cz + 40, -3)) {
      wildlife.rosters.insert_or_assign(k, std::vector<WildSlot>{});
      continue;
    }
    // The arena wins over the realm's centre, and with neither the home is the origin. Cells whose
    // centre lies under 30 m from it stay without wildlife.
    Point home{0, 0};
    if (const auto arena = ground.arena()) {
      home = Point{arena->x, arena->z};
    } else if (realm != nullptr) {
      home = realm->header.centre_point.value_or(
          Point{static_cast<double>(realm->header.centre), static_cast<double>(realm->header.centre)});
    }
    if (distance(c, home) < 30) {
      wildlife.rosters.insert_or_assign(k, std::vector<WildSlot>{});
      continue;
    }
    wildlife.rosters.insert_or_assign(k, survey_cell(k, seed, ground, props, realm));
  }

  // A cell with a living animal must stay, because the animal keeps its cell and slot index and
  // roster_pass reaches it through that slot. The forget distance is far beyond the watch reach,
  // so a watcher moving back and forth at the edge does not cause repeated surveys.
  std::erase_if(wildlife.rosters, [&](const auto& entry) {
    const auto& [k, slots] = entry;
    if (std::binary_search(cells.begin(), cells.end(), k)) return false;
    if (std::any_of(slots.begin(), slots.end(), [](const WildSlot& s) { return s.live_id != 0; })) return false;
    const Point c = cell_centre(k);
    return nearest_watcher(watchers, c.x, c.z) > kForgetDistance;
  });
}

std::vector<WildSlot> survey_cell(CellKey cell, std::uint32_t seed, const ground::WorldAccess& ground,
                                  const world_data::Props& props, const ov_realm::Realm* realm) {
  // Unsigned arithmetic keeps negative cells well defined: cell (0, 0) gives 4097000, (1, 0) gives
  // 4101096 and (-1, 0) gives 4092904.
  const std::uint32_t cell_number =
      static_cast<std::uint32_t>(cell.cx) * 4096u + static_cast<std::uint32_t>(cell.cz) + 4097000u;
  // Everything random in the survey comes from this one stream in a fixed order. Adding, removing
  // or moving a draw changes each later choice, and with it the rosters for existing seeds.
  std::uint32_t rng = seed ^ (cell_number * 0x9E3779B1u);
  const double mx = 40.0 * cell.cx;
  const double mz = 40.0 * cell.cz;
  const Point centre{mx + 20, mz + 20};
  // Half open, so a point on a shared border belongs to one cell only: x = 40 is in cell 1, not
  // cell 0.
  const auto in_cell = [&](double x, double z) { return mx <= x && x < mx + 40 && mz <= z && z < mz + 40; };

  std::vector<PlacedObject> objects;
  chunks_around(props, centre.x, centre.z, 70, [&](const ov_world::chunk_data::ChunkSolids& chunk) {
    for (const auto& tree : chunk.props.trees) {
      // Sample points lie within 20 m of the centre on each axis and look at most 14 m for trees,
      // so this square holds all the trees they can count.
      if (std::max(std::fabs(tree.x - centre.x), std::fabs(tree.z - centre.z)) > 70) continue;
      objects.push_back(PlacedObject{.x = tree.x, .z = tree.z, .radius = tree.a, .height = tree.b,
                                     .kind = static_cast<std::uint8_t>(tree.bit1 ? 1 : 0),
                                     .flags = static_cast<std::uint8_t>(tree.bit0 ? 1 : 0)});
    }
  });

  std::vector<Point> deep, shore, open, edge, woods;
  std::vector<ground::Solid> solids;
  for (int b = 0; b < 10; ++b) {
    for (int a = 0; a < 10; ++a) {
      // Both draws come before any rejection, so a sample uses two draws whether or not it is
      // kept. Separate statements fix which comes first.
      const double u1 = ov_base::mulberry32_draw(rng);
      const double u2 = ov_base::mulberry32_draw(rng);
      // A 4 m grid with up to 1.5 m of jitter: along x the first column falls 0.5 to 3.5 m into
      // the cell and the last 36.5 to 39.5 m, so samples never leave it.
      const Point p{mx + 2 + 4 * a + 3 * u1 - 1.5, mz + 2 + 4 * b + 3 * u2 - 1.5};
      if (ground.outside_bounds(p.x, p.z, -3)) continue;
      if (const auto w = ground.water_level_at(p.x, p.z)) {
        const double depth = *w - ground.height_at(p.x, p.z);
        if (depth > 0.8) {
          deep.push_back(p);
          continue;
        }
        // Water up to 0.8 m deep is too shallow for the deep list and too wet for the others, so
        // the point is dropped.
        if (depth > 0) continue;
      }
      // Dry ground is shore when water more than 0.15 m deep lies 2.5 m away in one of four
      // directions. The break keeps the point from being listed twice. This runs before the solids
      // test, so a shore point may touch a solid.
      for (const Point d : {Point{2.5, 0}, Point{0, 2.5}, Point{-2.5, 0}, Point{0, -2.5}}) {
        const auto w = ground.water_level_at(p.x + d.x, p.z + d.z);
        if (w && *w > ground.height_at(p.x + d.x, p.z + d.z) + 0.15) {
          shore.push_back(p);
          break;
        }
      }
      ground.solids_near(p.x, p.z, 0.6, solids);
      if (std::any_of(solids.begin(), solids.end(),
                      [&](const ground::Solid& s) { return std::hypot(s.x - p.x, s.z - p.z) < s.radius + 0.6; })) {
        continue;
      }
      const auto n = std::count_if(objects.begin(), objects.end(),
                                   [&](const PlacedObject& o) { return std::hypot(o.x - p.x, o.z - p.z) <= 10; });
      const std::uint8_t mark = ground.second_class_at(p.x, p.z);
      // Marks 1, 3 and 4 need only few trees nearby, mark 0 also needs a ground class other than
      // 7, and other marks are never open.
      const bool is_open = (mark == 1 || mark == 3 || mark == 4) ? n <= 2
                           : mark == 0                         ? n <= 2 && ground.ground_class_at(p.x, p.z) != 7
                                                               : false;
      if (is_open) open.push_back(p);
      // The lists overlap on purpose of their ranges: a point on mark 1 with two trees within 10 m
      // joins open, edge and woods, and being picked from one does not remove it from the others.
      if (n >= 1 && n <= 6) edge.push_back(p);
      if (n >= 1) woods.push_back(p);
    }
  }
  // Open ground also needs a tree within 14 m, so a treeless cell offers none.
  if (objects.empty()) {
    open.clear();
  } else {
    std::erase_if(open, [&](const Point& p) {
      return std::none_of(objects.begin(), objects.end(),
                          [&](const PlacedObject& o) { return std::hypot(o.x - p.x, o.z - p.z) <= 14; });
    });
  }

  std::vector<WildSlot> slots;
  // Removes what it returns, so one list never yields the same entry twice. The list must not be
  // empty; callers check the size first.
  const auto pick = [&](std::vector<Point>& list) {
    const std::uint32_t i = ov_base::mulberry32_index(rng, list.size());
    const Point p = list[i];
    list.erase(list.begin() + i);
    return p;
  };
  const auto place = [&](WildKind kind, Point p, double extra = 0.0, std::uint32_t group = 0) {
    if (!ground.outside_bounds(p.x, p.z, -3)) {
      slots.push_back(WildSlot{.x = p.x, .z = p.z, .extra = extra, .group = group, .kind = kind});
    }
  };
  const auto chance = [&](double p) { return ov_base::mulberry32_draw(rng) < p; };

  for (int i = 0; i < 2; ++i) {
    // The size test comes first, so a short list uses no draw. Starting from three points, one
    // success leaves two and ends the chance of a second rabbit.
    if (open.size() >= 3 && chance(0.7)) place(WildKind::Rabbit, pick(open));
  }
  if (edge.size() > 7 && chance(0.3)) {
    const Point c = pick(edge);
    // Gives 2 to 5 animals: a draw of 0.6 makes 2 + floor(2.4) = 4. Members on wet or blocked
    // spots are dropped, so the herd can come out smaller.
    const int k = 2 + static_cast<int>(std::floor(4 * ov_base::mulberry32_draw(rng)));
    // Shared by the whole herd. Four times a number plus one is odd, so it never equals the 0 that
    // ungrouped slots carry.
    const std::uint32_t group = cell_number * 4u + 1u;
    for (int i = 0; i < k; ++i) {
      const double u1 = ov_base::mulberry32_draw(rng);
      const double u2 = ov_base::mulberry32_draw(rng);
      const Point q{c.x + 6 * u1 - 3, c.z + 6 * u2 - 3};
      if (!wet_or_blocked(ground, solids, q)) place(WildKind::Deer, q, 0.0, group);
    }
  }
  for (int i = 0; i < 3; ++i) {
    if (!woods.empty() && chance(0.45)) place(WildKind::Songbird, pick(woods));
  }
  std::vector<Point> anchors;
  chunks_around(props, centre.x, centre.z, 40, [&](const ov_world::chunk_data::ChunkSolids& chunk) {
    for (const auto& point : chunk.props.forages) {
      if (point.a <= 2 && in_cell(point.x, point.z)) anchors.push_back(Point{point.x, point.z});
    }
  });
  if (realm != nullptr) {
    for (const std::uint32_t place_index : ov_realm::places_at(*realm, centre.x, centre.z, 40)) {
      for (const ov_realm::RealmBuilding& part : ov_realm::buildings_of(*realm, place_index)) {
        if (in_cell(part.origin.x, part.origin.z)) anchors.push_back(part.origin);
      }
    }
  }
  for (const Point anchor : anchors) {
    // Each anchor tries for 0 to 2 crows, 6 to 12 m away. A spot may lie in the neighbouring cell
    // and still belong to this roster.
    const int k = static_cast<int>(std::floor(3 * ov_base::mulberry32_draw(rng)));
    for (int i = 0; i < k; ++i) {
      const double theta = 2 * kPi * ov_base::mulberry32_draw(rng);
      const double d = 6 + 6 * ov_base::mulberry32_draw(rng);
      const Point q{anchor.x + ov_base::cos(theta) * d, anchor.z + ov_base::sin(theta) * d};
      if (wet_or_blocked(ground, solids, q) || ground.outside_bounds(q.x, q.z, -3)) continue;
      slots.push_back(WildSlot{.x = q.x, .z = q.z, .kind = WildKind::Crow});
    }
  }
  if (!objects.empty()) {
    std::vector<PlacedObject> trees;
    for (const PlacedObject& o : objects) {
      // Owls and squirrels use only trees inside the cell, at least 8 m tall and with the low flag
      // bit clear.
      if (in_cell(o.x, o.z) && (o.flags & 1) == 0 && o.height >= 8) trees.push_back(o);
    }
    const auto pick_tree = [&] {
      const std::uint32_t i = ov_base::mulberry32_index(rng, trees.size());
      const PlacedObject t = trees[i];
      trees.erase(trees.begin() + i);
      return t;
    };
    if (!trees.empty() && chance(0.4)) {
      const PlacedObject t = pick_tree();
      const double theta = 2 * kPi * ov_base::mulberry32_draw(rng) - kPi;
      // Sits 0.35 m outside the trunk, with the perch height kept in extra: a 20 m tree gives 9 m,
      // a 40 m one would give 18 and is held to 14.
      place(WildKind::Owl,
            Point{t.x + ov_base::cos(theta) * (t.radius + 0.35), t.z + ov_base::sin(theta) * (t.radius + 0.35)},
            std::min(0.45 * t.height, 14.0));
    }
    if (!trees.empty() && chance(0.5)) {
      const PlacedObject t = pick_tree();
      const double theta = 2 * kPi * ov_base::mulberry32_draw(rng) - kPi;
      // A 20 m tree gives 6.4 m for kind 1 and 5 m otherwise.
      const double climb = t.kind % 2 == 1 ? std::min(t.height * 0.32, 10.0) : std::min(t.height * 0.25, 10.0);
      place(WildKind::Squirrel,
            Point{t.x + ov_base::cos(theta) * (t.radius + 0.15), t.z + ov_base::sin(theta) * (t.radius + 0.15)},
            climb);
    }
  }
  // The size is checked before each try, so two deep points are always left.
  for (int i = 0; i < 4 && deep.size() >= 3; ++i) {
    if (chance(0.6)) place(WildKind::Fish, pick(deep));
  }
  for (int i = 0; i < 2; ++i) {
    if (!shore.empty() && chance(0.5)) place(WildKind::Frog, pick(shore));
  }
  return slots;
}

// Expects population to hold the weight of all living animals and lowers it for each one retired,
// so that spawn_candidates starts from the right sum.
void roster_pass(Wildlife& wildlife, std::span<const residency::Watcher> watchers, double light,
                 WildScratch& scratch, double& population) {
  scratch.candidates.clear();
  for (auto& [key, slots] : wildlife.rosters) {
    for (std::uint64_t i = 0; i < slots.size(); ++i) {
      WildSlot& slot = slots[i];
      bool ready = slot.resting == 0;
      if (slot.resting == 1) {
        slot.rest_left -= 1.0 / 30.0;
        // A rest ends only when its time has run out and no watcher is within 70 m. Since
        // candidates must be within 70 m, the slot cannot refill until a watcher comes back.
        if (slot.rest_left <= 0 && nearest_watcher(watchers, slot.x, slot.z) > 70) {
          slot.resting = 0;
          ready = true;
        }
      }
      if (slot.live_id != 0) {
        const auto found = wildlife.animals.find(slot.live_id);
        if (found != wildlife.animals.end()) {
          const WildAnimal& animal = found->second;
          // Retiring beyond 80 m while spawning within 70 m leaves a gap that stops animals
          // flickering at the edge. The distance is from the animal, not its slot.
          if (nearest_watcher(watchers, animal.x, animal.z) <= 80) continue;
          if (animal.state == WildState::FlyingOff || animal.state == WildState::Climbing) {
            slot.resting = 1;
            // Counted down by 1/30 each pass, so 45 lasts about 1350 passes.
            slot.rest_left = 45;
          }
          // The weight is read before the erase, because animal refers into the map entry that the
          // erase destroys.
          population -= wild_kind(animal.kind).weight;
          wildlife.animals.erase(found);
          slot.live_id = 0;
          continue;
        }
        // The animal is gone from the map, so the slot is freed and, if not resting, may be a
        // candidate in this same pass.
        slot.live_id = 0;
      }
      if (watchers.empty() || !ready) continue;
      const double d = nearest_watcher(watchers, slot.x, slot.z);
      if (!(d <= 70)) continue;
      // Songbirds and crows need light above 0.3 and owls below it. This limits spawning only;
      // animals already out are not removed here.
      if ((slot.kind == WildKind::Songbird || slot.kind == WildKind::Crow) && !(light > 0.3)) continue;
      if (slot.kind == WildKind::Owl && !(light < 0.3)) continue;
      scratch.candidates.push_back(WildScratch::Candidate{d, key, i});
    }
  }
}

void spawn_candidates(Wildlife& wildlife, WildScratch& scratch, std::span<const residency::Watcher> watchers,
                      double population, residency::LifeIds& life_ids, const ground::WorldAccess& ground) {
  auto& candidates = scratch.candidates;
  // Cell and slot settle equal distances, which keeps the spawn order, and so the ids and random
  // draws, repeatable.
  std::sort(candidates.begin(), candidates.end(), [](const auto& a, const auto& b) {
    const auto order = ov_base::total_cmp(a.distance, b.distance);
    if (order != 0) return order < 0;
    if (a.cell != b.cell) return a.cell < b.cell;
    return a.slot < b.slot;
  });
  for (const WildScratch::Candidate& c : candidates) {
    // The lookup throws on a missing cell, so no roster may be dropped between roster_pass and
    // this call.
    WildSlot& slot = wildlife.rosters.at(c.cell)[c.slot];
    const WildKindRow& row = wild_kind(slot.kind);
    const double w = row.weight;
    // Stops at the first candidate that does not fit, even if a lighter one further down would. A
    // total of exactly 30 is allowed.
    if (population + w > kPopulationCap) break;
    bool crowded = false;
    for (const residency::Watcher& watcher : watchers) {
      // Only watchers within 40 m of the slot count. Animals spawned earlier in this loop are
      // already in the map and add to the sum: 11.5 nearby refuses a weight of 1.
      if (!(std::hypot(watcher.x - slot.x, watcher.z - slot.z) <= 40)) continue;
      double n = 0;
      for (const auto& [id, animal] : wildlife.animals) {
        if (std::hypot(animal.x - watcher.x, animal.z - watcher.z) <= 40) n += wild_kind(animal.kind).weight;
      }
      if (n + w > kLocalCap) crowded = true;
    }
    if (crowded) continue;
    const std::uint32_t id = residency::take_life_id(life_ids);
    const double u1 = ov_base::mulberry32_draw(wildlife.rng);
    const double u2 = ov_base::mulberry32_draw(wildlife.rng);
    WildAnimal a;
    a.x = a.home_x = a.target_x = slot.x;
    a.z = a.home_z = a.target_z = slot.z;
    const double ground_y = ground.raise_by_deck(slot.x, slot.z, ground.floor_height(slot.x, slot.z, std::nullopt),
                                                 std::nullopt);
    if (slot.kind == WildKind::Owl) {
      a.y = ground_y + slot.extra;
    } else if (slot.kind == WildKind::Fish) {
      const double g = ground.height_at(slot.x, slot.z);
      const auto level = ground.water_level_at(slot.x, slot.z);
      // A fish swims below the surface by half the depth, at most 0.6 m, but at least 0.15 m above
      // the bottom. Water 2 m deep puts it 1.4 m up; 1 m deep puts it 0.5 m up.
      a.y = level ? std::max(g + 0.15, *level - std::min((*level - g) * 0.5, 0.6)) : g;
    } else {
      a.y = ground_y;
    }
    a.heading = 2 * kPi * u1 - kPi;
    a.health = a.max_health = a.credited_health = row.health;
    a.cell = c.cell;
    a.slot = c.slot;
    a.extra = slot.extra;
    a.group = slot.group;
    a.timer = 1 + 3 * u2;
    a.life_id = id;
    a.kind = slot.kind;
    a.state = slot.kind == WildKind::Owl ? WildState::Perched
              : slot.kind == WildKind::Fish ? WildState::Swimming
                                            : WildState::Idle;
    wildlife.animals.insert_or_assign(id, std::move(a));
    // Completes the link that roster_pass follows; without it the slot would look free and spawn
    // again.
    slot.live_id = id;
    population += w;
  }
}

void run_wildlife(WildlifeTick& in, Wildlife& wildlife, residency::LifeIds& life_ids, WildScratch& scratch) {
  const double light = daylight(in.phase);
  plan_cells(in.watchers, wildlife, scratch, **in.fight.ground, in.props, in.realm, in.seed);
  double population = 0.0;
  // Summed afresh each tick, so animals lost during the last steps need no bookkeeping.
  for (const auto& [id, animal] : wildlife.animals) population += wild_kind(animal.kind).weight;
  roster_pass(wildlife, in.watchers, light, scratch, population);
  spawn_candidates(wildlife, scratch, in.watchers, population, life_ids, **in.fight.ground);
  WildStepContext ctx{.fight = in.fight,
                      .wildlife = wildlife,
                      .threats = scratch.threats,
                      .solids = scratch.solids,
                      .daylight = light,
                      .rain = in.rain};
  // Walk by key: a step may drop its own animal but never another.
  for (auto it = wildlife.animals.begin(); it != wildlife.animals.end();) {
    // The id is copied before the extract because the iterator is no use for walking on
    // afterwards. During its step the animal is absent from the map, and upper_bound finds the
    // next id whether or not it was put back.
    const std::uint32_t id = it->first;
    auto node = wildlife.animals.extract(it);
    const bool keep = step_animal(node.mapped(), ctx);
    if (keep) wildlife.animals.insert(std::move(node));
    it = wildlife.animals.upper_bound(id);
  }
}

void wildlife_system(combat::FightParam fight, ov_ecs::Res<residency::Watchers> watchers,
                     ov_ecs::Res<spatial::Nearby> nearby, ov_ecs::Res<world_data::Props> props,
                     ov_ecs::Res<world_data::Realm> realm, ov_ecs::Res<WorldSeed> seed,
                     ov_ecs::Res<combat::status::PlayWeather> weather, ov_ecs::ResMut<Wildlife> wildlife,
                     ov_ecs::ResMut<residency::LifeIds> life_ids, ThreatPlayers threat_players,
                     ov_ecs::Local<WildScratch> scratch) {
  // Must come before run_wildlife, which passes these threats to each step without filling them
  // itself.
  build_threats(*nearby, fight, threat_players, scratch->threats);
  WildlifeTick in{.fight = fight,
                  .watchers = watchers->list,
                  .props = *props,
                  .realm = realm->realm.get(),
                  .seed = seed->value,
                  .phase = fight.clock->day_phase,
                  .rain = weather->rain};
  run_wildlife(in, *wildlife, *life_ids, *scratch);
}

}  // namespace ov_sim::systems::life
