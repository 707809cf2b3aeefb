/*
 * Runs the pass that decides which herds near watchers have live beasts, and fills or empties
 * them. spawn_pass collects the herds whose home place lies near a watcher, asks herd_mode_at
 * where each belongs at this hour, and sends active ones that are away or too far to retire_herd.
 * Herds close enough queue nearest first and pass cap, crowding and loaded-area checks before
 * spawn_herd builds them slot by slot. HerdState outlives the beasts and links passes together,
 * while SpawnScratch is shared working memory that is reset before use. Random draws come from one
 * generator in the context, so their order shapes the result.
 */
#include "ov_sim/systems/life/herd_spawn.hpp"

#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"
#include "ov_realm/queries.hpp"
#include "ov_sim/rules/beast_motion.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace ov_sim::systems::life {

namespace {

// Retiring farther out than spawning stops a herd flickering at the edge: at 150 an active herd
// stays, but an inactive one does not spawn.
constexpr double kRetireDistance = 175.0;
constexpr double kSpawnDistance = 140.0;

// With no watchers the result stays infinite, which is past both distances, so nothing spawns and
// an active herd retires.
double nearest_watcher(std::span<const residency::Watcher> watchers, Point p) {
  double best = std::numeric_limits<double>::infinity();
  for (const residency::Watcher& w : watchers) best = ov_base::min_num(best, distance(p, Point{w.x, w.z}));
  return best;
}

// The flags of one spawn that every slot reads.
struct SpawnFlags {
  bool bed_down = false;
  bool roost_morning = false;
  bool leaving = false;
  bool use_stalls = false;
  bool dark = false;
  const Path* pasture = nullptr;  // the pasture in use
};

// Works out once per herd what the hour means for placement. Pen mode leaves bed_down,
// roost_morning, leaving and pasture unset, since each of them needs mode Out.
SpawnFlags spawn_flags(HerdView herd, HerdMode mode, double hour) {
  SpawnFlags f;
  const bool out = mode == HerdMode::Out;
  f.bed_down = out && (hour < 6.3 || hour >= 17.6) && !herd.free_ground() && !herd.has_pen() &&
               herd.kind() != kPig && herd.kind() != kHen;
  f.roost_morning = out && herd.kind() == kHen && herd.roost() && hour >= 6.2 && hour < 6.6000000000000005;
  f.leaving = out && herd.has_pen() && hour >= 6.3 && hour < 7.0;
  // Stalls also serve herds that are leaving, so a stalled herd spawned at 6.5 starts in its
  // stalls; the stall case is tested before the leaving case wherever both could apply.
  f.use_stalls = !herd.stalls().empty() && (mode == HerdMode::Pen || f.leaving);
  f.dark = hour < 5.4 || hour > 21.3;
  f.pasture = out ? herd.pasture() : nullptr;
  return f;
}

std::span<const Path> no_go_of(HerdView herd) {
  const std::vector<Path>* no_go = herd.no_go();
  return no_go != nullptr ? std::span<const Path>(*no_go) : std::span<const Path>();
}

// Where slot `s` (not a young beast beside its mother) is placed, by the first case that applies.
Point place_grown(HerdView herd, const SpawnFlags& f, bool dog, std::uint64_t s, Point p, double scatter,
                  std::uint32_t& rng) {
  // The order of these cases matters, because flags can overlap: use_stalls and leaving may both
  // be set, and the stall must win.
  if (f.use_stalls && !dog) return stall_for_slot(herd, herd.kind(), s).inner;
  if (f.leaving && !dog) {
    const double back = random_between(rng, 0.0, 2.2);
    const double side = random_between(rng, -0.8, 0.8);
    const Point q = herd.pen_path().back();
    const Point out = herd.pen_out();
    // Steps back from the last path point against the out direction, then sideways along its
    // perpendicular. With q (10, 5), out (1, 0), back 2 and side 0.5 the result is (8, 5.5).
    return Point{q.x - back * out.x - side * out.z, q.z - back * out.z + side * out.x};
  }
  if (f.roost_morning) {
    // The dereference relies on roost_morning, which is set only when the herd has a roost.
    const Point roost = *herd.roost();
    const double dx = random_between(rng, -1.2, 1.2);
    const double dz = random_between(rng, -1.2, 1.2);
    return Point{roost.x + dx, roost.z + dz};
  }
  if (f.bed_down && !dog) {
    if (herd.has_fold()) return random_point_in_area(rng, herd.fold(), 0.45, std::nullopt, {}).value_or(p);
    if (f.pasture != nullptr) {
      // The bed circle's radius grows with the square root of the adults, so area per beast stays
      // roughly even: 9 adults give 0.7 * 3 + 1.2 = 3.3.
      const Circle bed{herd.bed_ground(), 0.7 * std::sqrt(static_cast<double>(herd.adults())) + 1.2};
      return random_point_in_area(rng, *f.pasture, 0.8, bed, {}).value_or(p);
    }
    return p;
  }
  // Dogs, and herds with no pasture in use, get a plain square offset of at most 0.6 * scatter on
  // each axis, without any area or no-go test.
  if (dog || f.pasture == nullptr) {
    const double u1 = random_unit(rng);
    const double u2 = random_unit(rng);
    return Point{p.x + 0.6 * (2 * u1 - 1) * scatter, p.z + 0.6 * (2 * u2 - 1) * scatter};
  }
  const Circle around{p, scatter};
  // Tries for a pasture point outside the no-go areas with 1.0, then again with 0.8, and settles
  // for the gathering point itself if both fail.
  if (auto q = random_point_in_area(rng, *f.pasture, 1.0, around, no_go_of(herd))) return *q;
  if (auto q = random_point_in_area(rng, *f.pasture, 0.8, around, no_go_of(herd))) return *q;
  return p;
}

}  // namespace

// Returns the mode and the point that watcher distance is measured from. The answer depends on
// `active`: at 19.0 a herd with a pen that is already active and not otherwise away stays Out,
// while an inactive one counts as penned, so it does not appear outside just before going in.
// Penned herds without stalls are Away, meaning no beasts at all.
std::pair<HerdMode, Point> herd_mode_at(HerdView herd, bool active, double hour) {
  const bool night_pen = hour < 6.3 || hour >= 19.6;
  const bool night_away = hour < 6.6 || hour >= 18.4;
  const bool pen_time = herd.has_pen() && (night_pen || (hour >= 18.4 && !active));
  if (pen_time && !herd.stalls().empty()) return {HerdMode::Pen, herd.stalls().front().a};
  const bool away = pen_time || (herd.free_ground() && night_away) ||
                    (herd.kind() == kHen && herd.roost() && (hour >= 19.0 || hour < 6.2));
  return {away ? HerdMode::Away : HerdMode::Out, herd.home()};
}

// Removes the beasts but keeps the HerdState entry, so gone_slots survives to the next spawn and
// callers may retire while iterating over the herds. Ids of 0 mark slots that were never filled.
void retire_herd(Beasts& beasts, HerdState& state, ground::OpenDoors& open_doors) {
  for (const std::uint32_t id : state.ids) {
    if (id != 0) beasts.beasts.erase(id);
  }
  if (state.door && state.door->found) open_doors.ids.erase(state.door->door);
  state.ids.clear();
  state.active = false;
}

void spawn_pass(Beasts& beasts, const ov_realm::Realm& realm, const world_data::Props& props,
                residency::LifeIds& life_ids, ground::OpenDoors& open_doors, const BeastStepContext& ctx,
                SpawnScratch& scratch) {
  beasts.next_pass = ctx.tick + 15;
  std::vector<std::uint32_t>& candidates = scratch.candidates;
  candidates.clear();
  for (const residency::Watcher& w : ctx.watchers) {
    for (const std::uint32_t place : ov_realm::places_at(realm, w.x, w.z, 200.0)) {
      for (std::uint32_t h = 0; h < realm.herds.size(); ++h) {
        if (realm.herds[h].home_place == place) candidates.push_back(h);
      }
    }
  }
  // Two watchers, or two places, can yield the same herd. Sorting allows the duplicates to be
  // dropped and is also what the binary search in is_candidate requires.
  std::sort(candidates.begin(), candidates.end());
  candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
  const auto is_candidate = [&](std::uint32_t h) { return std::binary_search(candidates.begin(), candidates.end(), h); };

  scratch.waiting.clear();
  for (const std::uint32_t h : candidates) {
    const HerdView herd{realm.herds[h]};
    if (herd.drove()) continue;
    // try_emplace leaves an existing state untouched and creates one at home only on first sight.
    HerdState& state = beasts.herds.try_emplace(h, HerdState::at(herd.home())).first->second;
    // Must read state.active before this pass retires the herd, as the mode depends on it.
    const auto [mode, anchor] = herd_mode_at(herd, state.active, ctx.hour);
    state.mode = mode;
    const double d = nearest_watcher(ctx.watchers, anchor);
    if (state.active) {
      if (d > kRetireDistance || mode == HerdMode::Away) retire_herd(beasts, state, open_doors);
    } else if (mode != HerdMode::Away && d <= kSpawnDistance) {
      scratch.waiting.emplace_back(d, h);
    }
  }
  // Catches active herds that no watcher's surroundings list any more; the loop above never visits
  // them.
  for (auto& [h, state] : beasts.herds) {
    if (state.active && !is_candidate(h)) retire_herd(beasts, state, open_doors);
  }
  // An inactive state with gone slots is kept, because dropping it would bring those beasts back
  // at the next spawn. Candidates are kept too, which makes the later at(h) lookup valid.
  std::erase_if(beasts.herds, [&](const auto& entry) {
    const auto& [h, state] = entry;
    return !state.active && !is_candidate(h) && state.gone_slots.empty();
  });

  // Equal distances fall back to the herd index, so the spawn order is fully determined.
  std::sort(scratch.waiting.begin(), scratch.waiting.end(), [](const auto& a, const auto& b) {
    const auto order = ov_base::total_cmp(a.first, b.first);
    return order != 0 ? order < 0 : a.second < b.second;
  });
  for (const auto& [d, h] : scratch.waiting) {
    const HerdView herd{realm.herds[h]};
    const std::uint64_t size = herd.size();
    // Stops the whole queue rather than skipping, so a smaller herd farther away does not take the
    // room of a nearer one. The full size is counted, including slots that will be left empty.
    if (beasts.beasts.size() + size > kBeastCap) break;
    const Point home = herd.home();
    bool crowded = false;
    // Checks each watcher within spawn distance of the herd's home. The count is redone for every
    // herd, so beasts spawned earlier in this pass are included.
    for (const residency::Watcher& w : ctx.watchers) {
      const Point at{w.x, w.z};
      if (!(distance(at, home) < kSpawnDistance)) continue;
      std::uint64_t near = 0;
      for (const auto& [id, beast] : beasts.beasts) {
        if (distance(at, Point{beast.from_x, beast.from_z}) < kSpawnDistance) ++near;
      }
      if (size + near > kBeastsNearCap) crowded = true;
    }
    if (crowded) continue;
    const double x0 = home.x - 50, z0 = home.z - 50, x1 = home.x + 50, z1 = home.z + 50;
    // Needs both ground and props over a 100 by 100 square centred on home. A herd skipped here
    // stays inactive and is considered again at a later pass.
    if (!ctx.ground.area_loaded(x0, z0, x1, z1) || !props_cover_area(props, x0, z0, x1, z1)) continue;
    spawn_herd(h, herd, beasts.herds.at(h), beasts, life_ids, ctx, scratch);
  }
}

// Expects state.mode to be set for the current hour, as spawn_pass does. Slots run adults first,
// then dogs, then young, so grown beasts are placed before the young that look them up.
void spawn_herd(std::uint32_t index, HerdView herd, HerdState& state, Beasts& beasts, residency::LifeIds& life_ids,
                const BeastStepContext& ctx, SpawnScratch& scratch) {
  std::uint32_t& rng = ctx.rng;
  const double hour = ctx.hour;
  const std::int64_t tick = ctx.tick;
  state.active = true;
  state.ids.clear();
  const SpawnFlags f = spawn_flags(herd, state.mode, hour);
  const std::uint64_t grown = std::uint64_t{herd.adults()} + herd.dogs();
  const std::uint64_t size = herd.size();
  // Scatter is the smaller of a share of the kind's range and a size-based limit: 9 adults allow
  // at most 1.4 * 3 + 2 = 6.2.
  double scatter = 0.55 * beast_kind(herd.kind()).range;
  if (const double second = 1.4 * std::sqrt(static_cast<double>(herd.adults())) + 2; !std::isnan(second)) {
    scatter = std::min(scatter, second);
  }

  // The gathering point.
  Point gather = herd.home();
  if (f.bed_down) {
    gather = herd.bed_ground();
  } else if (f.pasture != nullptr) {
    gather = random_point_in_area(rng, *f.pasture, 2.5, std::nullopt, {}).value_or(herd.home());
  }
  state.gather_x = gather.x;
  state.gather_z = gather.z;
  state.regroup_at = tick + secs_to_ticks(random_between(rng, 20, 60));

  const auto killed = beasts.killed_today.find(index);
  // Clears positions left by the previous herd; otherwise a young beast could be put beside a
  // stranger.
  scratch.placed.assign(size, std::nullopt);
  for (std::uint64_t s = 0; s < size; ++s) {
    if ((killed != beasts.killed_today.end() && killed->second.contains(s)) || state.gone_slots.contains(s)) {
      // The 0 keeps state.ids aligned with slot numbers. A skipped slot uses no life id and leaves
      // its placed entry empty.
      state.ids.push_back(0);
      continue;
    }
    const bool dog = herd.dogs() == 1 && s == herd.adults();
    const std::uint8_t kind = dog ? kDog : s < grown ? herd.kind() : herd.young_kind();
    Point p = gather;
    bool beside_mother = false;
    if (s >= grown) {
      const std::uint32_t m = mother_of(herd, s - grown);
      // If the mother's slot is empty, the young beast is placed like a grown one instead.
      if (m < scratch.placed.size() && scratch.placed[m]) {
        const double a = random_between(rng, -kPi, kPi);
        const double d = random_between(rng, 0.3, 0.8) + beast_kind(scratch.placed[m]->second).radius;
        p = Point{scratch.placed[m]->first.x + d * ov_base::cos(a), scratch.placed[m]->first.z + d * ov_base::sin(a)};
        beside_mother = true;
      }
    }
    if (!beside_mother) p = place_grown(herd, f, dog, s, p, scatter, rng);
    // Stall and gateway positions are used exactly as given; the others move to a nearby clear
    // spot if something solid is in the way.
    if ((!f.use_stalls && !f.leaving) || dog) {
      const double r = beast_kind(kind).radius;
      if (!spot_clear(ctx.ground, ctx.scratch, p.x, p.z, r)) {
        // A beast that starts inside the pasture must not be pushed out of it by the search. For
        // dogs, bedded herds and points already outside, the search is unrestricted.
        const Path* polygon = f.pasture != nullptr && !dog && !f.bed_down && point_in_polygon(p.x, p.z, *f.pasture)
                                  ? f.pasture
                                  : nullptr;
        p = ring_search(ctx.ground, ctx.scratch, p.x, p.z, r, polygon);
      }
    }
    bool lying = false;
    if (state.mode == HerdMode::Pen) {
      lying = f.dark || random_unit(rng) < 0.4;
    } else if (!f.leaving) {
      // A herd at its bed ground lies down from 18.4, so one spawned at 18.0 is gathered there but
      // still up. The same holds between 5.4 and 6.3.
      lying = f.dark || (f.bed_down && hour >= 18.400000000000002);
    }
    const double back = random_unit(rng) * 30;
    const double heading = random_between(rng, -kPi, kPi);
    BeastState beast_state = BeastState::Lying;
    if (!lying) beast_state = random_unit(rng) < 0.6 ? BeastState::Grazing : BeastState::Standing;
    const double think = random_between(rng, 0.5, 6.0);
    const std::uint32_t life_id = residency::take_life_id(life_ids);

    Beast b;
    b.slot = s;
    b.from_x = b.target_x = p.x;
    b.from_z = b.target_z = p.z;
    // Backdating the phase by up to 30 seconds keeps the herd from changing in step.
    b.phase_start = tick - secs_to_ticks(back);
    if (lying) b.lying_since = b.phase_start;
    b.heading = heading;
    b.next_think = tick + secs_to_ticks(think);
    b.health = beast_kind(kind).health;
    b.life_id = life_id;
    b.herd = index;
    // Using s + 1 keeps slot 0 from contributing zero, and the odd multiplier gives each slot of a
    // herd a different seed.
    b.seed = (static_cast<std::uint32_t>(s + 1) * 0x9E3779B1u) ^ ((herd.seed() ^ 0x3C6EF372u) * 0x01000193u);
    b.state = beast_state;
    b.kind = kind;
    b.looks = herd.looks();
    if (f.use_stalls && !dog) {
      b.heading = stall_for_slot(herd, herd.kind(), s).heading;
      b.penned = true;
      // Halves grazing in stalls: of the beasts that are up, 60% grazing becomes 30%, and standing
      // rises to 70%.
      if (b.state == BeastState::Grazing && random_unit(rng) < 0.5) b.state = BeastState::Standing;
    }
    if (f.leaving && herd.has_pen() && !dog && !f.use_stalls) {
      const Point out = herd.pen_out();
      b.heading = ov_base::atan2(-out.x, -out.z);
      b.state = BeastState::Standing;
      b.lying_since.reset();
      // The size is cast to signed before subtracting, since the step is zero or negative: a path
      // of 4 points gives -3.
      b.path_step = 1 - static_cast<std::int32_t>(herd.pen_path().size());
      b.next_think =
          tick + secs_to_ticks(random_between(rng, 3, 4.5) * slot_stagger(herd, herd.kind(), s) + 2);
    }
    state.ids.push_back(life_id);
    scratch.placed[s] = std::pair{p, kind};
    beasts.beasts.insert_or_assign(life_id, std::move(b));
  }
}

// Tells whether a beast of radius r fits at the point, keeping 1.8 * r from the edge of each solid
// found: r 0.5 needs a gap of 0.9. The scratch vector receives the query result, so its earlier
// contents should not be relied on.
bool spot_clear(const ground::WorldAccess& ground, std::vector<ground::Solid>& scratch, double x, double z, double r) {
  ground.solids_near(x, z, 0.4 + 1.8 * r, scratch);
  for (const ground::Solid& s : scratch) {
    if (std::hypot(s.x - x, s.z - z) < s.radius + 1.8 * r) return false;
  }
  return true;
}

// Tries 12 directions on each of 12 rings spaced 0.35 apart, so the first hit is on the nearest
// ring that has one and no point is farther than 4.2. If nothing fits, the starting point comes
// back even though it is blocked.
Point ring_search(const ground::WorldAccess& ground, std::vector<ground::Solid>& scratch, double x, double z, double r,
                  const Path* polygon) {
  for (int k = 1; k <= 12; ++k) {
    for (int i = 0; i < 12; ++i) {
      const double a = i * 2 * kPi / 12;
      const double cx = x + 0.35 * k * ov_base::cos(a);
      const double cz = z + 0.35 * k * ov_base::sin(a);
      if (polygon != nullptr && !point_in_polygon(cx, cz, *polygon)) continue;
      if (spot_clear(ground, scratch, cx, cz, r)) return Point{cx, cz};
    }
  }
  return Point{x, z};
}

}  // namespace ov_sim::systems::life
