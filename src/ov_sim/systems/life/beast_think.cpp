/*
 * Chooses the next activity of a herd beast whenever it is due to think. `think_beast` sends it to
 * the pen, to flight, to its mother or to the herd's day, and each of those settles on a stand or
 * a straight walk whose end sets the next think. Helpers returning bool or optional report failure
 * without giving the beast an activity, so the caller can fall back to another choice. Beasts of
 * one herd share its `HerdState`: the gathering point, the slots, the alarm and the door. Random
 * numbers are drawn in sequence from `ctx.rng`, so adding, dropping or reordering a draw changes
 * all later decisions.
 */
#include "ov_sim/systems/life/beast_think.hpp"

#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"
#include "ov_sim/rules/beast_motion.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

namespace ov_sim::systems::life {

namespace {


// The spot searches' polygon: the pasture while the herd is out.
const Path* search_polygon(HerdView herd, const HerdState& state) {
  return state.mode == HerdMode::Out ? herd.pasture() : nullptr;
}

// A move to `t` that thinks again on arrival plus `extra` seconds.
void walk_to(const BeastStepContext& ctx, Beast& beast, BeastState state, Point pos, Point t, double speed,
             double extra) {
  // The floor of 0.05 m/s keeps a zero speed from dividing by zero. For example 6 m at 1.2 m/s
  // with 0.5 s extra gives 5.5 s, or 165 ticks at 30 a second.
  const std::int64_t next = ctx.tick + secs_to_ticks(distance(pos, t) / std::max(speed, 0.05) + extra);
  set_beast_activity(beast, ctx.tick, state, t.x, t.z, speed, next);
}

// A stand in place for `seconds`.
void stand_for(const BeastStepContext& ctx, Beast& beast, BeastState state, double seconds) {
  stand(beast, ctx.tick, state, ctx.tick + secs_to_ticks(seconds));
}

// Gets up: Rising for the kind's full get-up time.
void rise(const BeastStepContext& ctx, Beast& beast) {
  stand(beast, ctx.tick, BeastState::Rising, ctx.tick + get_up_ticks(beast.kind));
}

// ---- Pen and flight -------------------------------------------------------------------------------------

void pen_behaviour(const BeastStepContext& ctx, HerdView herd, const HerdState& state, Beast& beast, Point pos) {
  // Without a pen or stalls the beast is only released. It gets no activity here, and its next
  // think takes the branches for free beasts.
  if (!herd.has_pen() || herd.stalls().empty()) {
    beast.penned = false;
    return;
  }
  const double h = ctx.hour;
  const std::uint8_t hk = herd.kind();
  // Beasts leave one after another: a stagger of 10 delays the start from 6.3 to 6.6. From 16.6 on
  // nobody is let out, since the herd is about to come home. One that lies gets up first and stays
  // penned until a later think.
  if (state.mode == HerdMode::Out && h < 16.6 && h >= 6.3 + 0.03 * slot_stagger(herd, hk, beast.slot)) {
    if (beast.state == BeastState::Lying) {
      rise(ctx, beast);
      return;
    }
    const std::span<const Point> path = beast_pen_path(herd, hk, beast);
    beast.penned = false;
    // Negative steps mean the way out, with `path_index` giving the point as −step − 1. On a path
    // of 6 points this stores −5, which is point 4, the same `path[size - 2]` walked to below. The
    // last point is skipped because the beast already stands there.
    beast.path_step = 1 - static_cast<std::int32_t>(path.size());
    walk_to(ctx, beast, BeastState::Walking, pos, path[path.size() - 2], beast_kind(beast.kind).walk_speed, 0.0);
    return;
  }
  const bool daytime = h >= 5.4 && h <= 21.3;
  const double u = random_unit(ctx.rng);
  if (beast.state != BeastState::Lying) {
    // One draw `u` is cut into bands: below `p` it lies down, then grazes up to 0.62, stands up to
    // 0.82 and watches above. By night lying takes 0.55 and grazing is left 0.07; a grown beast by
    // day has 0.18 and 0.44.
    const double p = daytime ? (beast.kind >= kFirstYoung ? 0.3 : 0.18) : 0.55;
    if (u < p) {
      stand_for(ctx, beast, BeastState::Lying, 40 + 120 * random_unit(ctx.rng));
    } else if (u < 0.62) {
      stand_for(ctx, beast, BeastState::Grazing, 4 + 10 * random_unit(ctx.rng));
    } else if (u < 0.82) {
      stand_for(ctx, beast, BeastState::Standing, random_between(ctx.rng, 3, 9));
    } else {
      stand_for(ctx, beast, BeastState::Watching, random_between(ctx.rng, 1.5, 4));
    }
  } else if (daytime && u < 0.55) {
    stand_for(ctx, beast, BeastState::Lying, 25 + 65 * random_unit(ctx.rng));
  } else if (!daytime && u < 0.88) {
    stand_for(ctx, beast, BeastState::Lying, 60 + 140 * random_unit(ctx.rng));
  } else {
    rise(ctx, beast);
  }
  // Set after the choice, so that the beast faces the way of its stall whatever it does there.
  beast.heading = stall_for_slot(herd, hk, beast.slot).heading;
}

// Needs `state.alarm` to be set, which `think_beast` has checked. The beast runs one leg of 5 to 9
// m and then thinks again, so a long flight is a chain of such legs.
void flee(const BeastStepContext& ctx, HerdView herd, const HerdState& state, const BeastMap& beasts, Beast& beast,
          Point pos) {
  if (beast.state == BeastState::Lying) {
    stand(beast, ctx.tick, BeastState::Rising, ctx.tick + get_up_flee_ticks(beast.kind));
    return;
  }
  const double v = beast_kind(beast.kind).run_speed;
  const Point c = herd_centre(state, beasts, beast, ctx.tick);
  const Point t{state.alarm->x, state.alarm->z};
  // Adds the way from the alarm to the beast and half the way from the alarm to the herd's centre,
  // so the herd runs roughly together. With the alarm at (0, 0), the beast at (4, 0) and the
  // centre at (4, 8), the sum is (6, 4).
  double dx = (pos.x - t.x) + 0.5 * (c.x - t.x);
  double dz = (pos.z - t.z) + 0.5 * (c.z - t.z);
  const double len = std::hypot(dx, dz);
  if (len > 0.0) {
    dx /= len;
    dz /= len;
  } else {
    // When the two parts cancel out there is no direction to normalise, so +x is taken.
    dx = 1.0;
    dz = 0.0;
  }
  const Path* polygon = search_polygon(herd, state);
  // Straight away from the alarm is tried first, then wider turns to both sides by turns. The
  // widest is 3 × 0.45 + 0.15 = 1.5 rad, just under a right angle, so no try leads back against
  // the flight direction.
  constexpr int kTurns[] = {0, 1, -1, 2, -2, 3, -3};
  for (const int k : kTurns) {
    const double angle = 0.45 * k + (0.3 * random_unit(ctx.rng) - 0.15);
    const double d = 5 + 4 * random_unit(ctx.rng);
    const double ca = ov_base::cos(angle);
    const double sa = ov_base::sin(angle);
    const Point cand{pos.x + d * (dx * ca - dz * sa), pos.z + d * (dz * ca + dx * sa)};
    if (beast_can_step(ctx, herd, beast.kind, pos, cand, polygon, true)) {
      const double speed = v * (0.85 + 0.2 * random_unit(ctx.rng));
      walk_to(ctx, beast, BeastState::Fleeing, pos, cand, speed, 0.0);
      return;
    }
  }
  // Every direction was blocked: it waits 15 ticks, half a second, and tries again with new draws.
  stand(beast, ctx.tick, BeastState::Watching, ctx.tick + 15);
}

// ---- The fold and the bed ground ------------------------------------------------------------------------

bool is_night(double h) { return h > 18.2 || h < 6.3; }

// The point 2.1 m past the gate on the side away from the approach. With the gate at (0, 0) and
// the approach at (0, 4) it is (0, −2.1). If both coincide there is no direction and −x is used.
// `gather_for_night` and `leave_fold` both go through it, so beasts cross the gate in a straight
// line.
Point fold_entry(HerdView herd) {
  const Point gate = herd.fold_gate();
  const Point approach = herd.fold_approach();
  const double d = distance(gate, approach);
  if (!(d > 0.0)) return Point{gate.x - 2.1, gate.z};
  return Point{gate.x - 2.1 * (approach.x - gate.x) / d, gate.z - 2.1 * (approach.z - gate.z) / d};
}

// A lying beast uses this think to get up and does not walk yet; the caller has to choose the walk
// again at a later think.
void walk_there(const BeastStepContext& ctx, Beast& beast, Point pos, Point t, bool run) {
  if (beast.state == BeastState::Lying) {
    rise(ctx, beast);
    return;
  }
  const BeastKind& row = beast_kind(beast.kind);
  const double speed = run ? 0.6 * row.trot_speed : row.walk_speed;
  const double extra = 0.1 + 0.5 * random_unit(ctx.rng);
  walk_to(ctx, beast, BeastState::Walking, pos, t, speed, extra);
}

void rest_or_stand(const BeastStepContext& ctx, Beast& beast, double lo, double hi) {
  // A beast that lies is never raised here, and after dark the kinds with a `wander` above zero
  // lie down too. The others keep standing or grazing through the night.
  if (beast.state == BeastState::Lying || (is_night(ctx.hour) && beast_kind(beast.kind).wander > 0)) {
    stand_for(ctx, beast, BeastState::Lying, 40 + 120 * random_unit(ctx.rng));
    return;
  }
  // Both draws have their own statement because C++ leaves the order of evaluating call arguments
  // open, and the results must not depend on it.
  const double u1 = random_unit(ctx.rng);
  const double u2 = random_unit(ctx.rng);
  stand_for(ctx, beast, u1 < 0.5 ? BeastState::Grazing : BeastState::Standing, lo + (hi - lo) * u2);
}

// Up to `tries` points deeper in the fold that are free and reachable from `from` in quick mode.
std::optional<Point> fold_spot(const BeastStepContext& ctx, HerdView herd, const HerdState& state,
                               const BeastMap& beasts, const Beast& beast, Point from, int tries) {
  for (int attempt = 0; attempt < tries; ++attempt) {
    const std::optional<Point> p = random_point_in_area(ctx.rng, herd.fold(), 0.45, std::nullopt, {});
    if (p && !spot_taken(ctx, state.ids, beasts, beast.life_id, beast.kind, *p, false) &&
        beast_can_step(ctx, herd, beast.kind, from, *p, nullptr, true)) {
      return p;
    }
  }
  return std::nullopt;
}

// ---- Young beasts -----------------------------------------------------------------------------------------

bool step_toward(const BeastStepContext& ctx, HerdView herd, Beast& beast, Point pos, Point to, double speed,
                 double extra) {
  // Getting up counts as done, so true is returned and the caller tries nothing else in this
  // think.
  if (beast.state == BeastState::Lying) {
    stand(beast, ctx.tick, BeastState::Rising, ctx.tick + get_up_step_ticks(beast.kind));
    return true;
  }
  Point t = to;
  const double d = distance(pos, to);
  // A leg is at most 7 m, so that a young beast soon looks again where its mother is. A goal 21 m
  // away is cut to the first third of the way.
  if (d > 7.0) t = Point{pos.x + (to.x - pos.x) * 7.0 / d, pos.z + (to.z - pos.z) * 7.0 / d};
  if (!beast_can_step(ctx, herd, beast.kind, pos, t, herd.pasture(), false)) return false;
  walk_to(ctx, beast, BeastState::Walking, pos, t, speed, extra);
  return true;
}

// True hands the young beast over to `herd_day`. The hours repeat those in `walk_pen_path` and
// `herd_day` and must be changed together with them, or a young one would keep following its
// mother when it should walk home on its own.
bool stop_following(const BeastStepContext& ctx, HerdView herd, const Beast& beast, Point pos) {
  const double h = ctx.hour;
  const std::uint8_t hk = herd.kind();
  if (herd.free_ground()) return false;
  if (herd.has_pen()) {
    // Once on the pen path it has to finish it, whatever its mother does.
    if (beast.path_step != 0) return true;
    return h >= 17 + 0.03 * slot_stagger(herd, hk, beast.slot) && h < 19.6;
  }
  if (hk != kPig && (h < 6.3 || h >= 17.6)) return true;
  if (hk == kHen && h >= 18.1) return true;
  // Inside the fold it must find the gate by itself through `leave_fold`, as walking straight to a
  // mother outside would lead it against the fence.
  return herd.has_fold() && point_in_polygon(pos.x, pos.z, herd.fold());
}

// ---- The herd's day -----------------------------------------------------------------------------------------

void dog_day(const BeastStepContext& ctx, const HerdState& state, Beast& beast, Point pos) {
  const Point t{state.gather_x, state.gather_z};
  // The dog keeps within 3 m of the herd's gathering point and moves when that point does.
  if (distance(t, pos) > 3) {
    walk_to(ctx, beast, BeastState::Walking, pos, t, beast_kind(beast.kind).trot_speed, 0.3);
    return;
  }
  if (beast.state != BeastState::Lying && random_unit(ctx.rng) < 0.6) {
    stand_for(ctx, beast, BeastState::Lying, 15 + 45 * random_unit(ctx.rng));
    return;
  }
  const double u1 = random_unit(ctx.rng);
  const double u2 = random_unit(ctx.rng);
  stand_for(ctx, beast, u1 < 0.5 ? BeastState::Watching : BeastState::Standing, 3 + 5 * u2);
}

void rest(const BeastStepContext& ctx, HerdView herd, Beast& beast) {
  const double h = ctx.hour;
  // In a herd with a pen, lying beasts get up from 16 on, so that they are on their feet when the
  // walk home begins at about 17.
  const bool evening = herd.has_pen() && h >= 16 && h < 19.6;
  if (evening) {
    rise(ctx, beast);
  } else if (h >= 5.4 && h <= 21.3) {
    // By day a beast that has lain for 40 s gets up for certain; before that, or with no start
    // time stored, it does so with a chance of one in five.
    if (beast.lying_since && ctx.tick - *beast.lying_since >= secs_to_ticks(40)) {
      rise(ctx, beast);
    } else if (random_unit(ctx.rng) >= 0.8) {
      rise(ctx, beast);
    } else {
      stand_for(ctx, beast, BeastState::Lying, random_between(ctx.rng, 15, 50));
    }
  } else {
    stand_for(ctx, beast, BeastState::Lying, 40 + 120 * random_unit(ctx.rng));
  }
}

void graze(const BeastStepContext& ctx, HerdView herd, const HerdState& state, const BeastMap& beasts, Beast& beast,
           Point pos) {
  const double h = ctx.hour;
  const std::int64_t now = ctx.tick;
  const BeastKind& row = beast_kind(beast.kind);
  const Path* polygon = herd.pasture();
  const Point c = herd_centre(state, beasts, beast, now);
  // The herd's centre stands in for the leader when slot 0 is empty or its beast is missing or
  // dead, so the others still have something to keep to.
  Point leader = c;
  if (!state.ids.empty() && state.ids.front() != 0) {
    if (state.ids.front() == beast.life_id) {
      leader = pos;
    } else if (const auto it = beasts.find(state.ids.front());
               it != beasts.end() && it->second.state != BeastState::Dead) {
      leader = beast_position_at(it->second, now);
    }
  }
  const bool is_leader = beast.slot == 0;
  // Only slot 0 heads for the gathering point; the others trail it. With the leader at (10, 0) and
  // the centre at (0, 0) they aim at (6, 0), which pulls the herd along without bunching it on the
  // leader.
  const Point target = is_leader ? Point{state.gather_x, state.gather_z}
                                 : Point{0.6 * leader.x + 0.4 * c.x, 0.6 * leader.z + 0.4 * c.z};
  const double d = distance(target, pos);
  const double s = spread_of(beast.kind);
  const bool daytime = h >= 5.4 && h <= 21.3;
  if (!daytime) {
    if (d > 0.8 * s) {
      if (auto spot = find_spot_near(ctx, herd, state.ids, beasts, beast.life_id, beast.kind, pos, target, 0.5 * s,
                                     polygon)) {
        walk_to(ctx, beast, BeastState::Walking, pos, *spot, row.walk_speed, 0.5);
        return;
      }
    }
    stand_for(ctx, beast, BeastState::Lying, 40 + 120 * random_unit(ctx.rng));
    return;
  }
  // Zero means close enough, so no walk is sought. Beyond the spread `s` every beast comes back,
  // and the leader also drifts closer from 2.5 m on in 60 of 100 thinks.
  double r = 0.0;
  if (d > s) {
    r = is_leader ? 1.5 : 0.45 * s;
  } else if (is_leader && d > 2.5 && random_unit(ctx.rng) < 0.6) {
    r = 1.5;
  }
  if (r > 0.0) {
    if (auto spot =
            find_spot_near(ctx, herd, state.ids, beasts, beast.life_id, beast.kind, pos, target, r, polygon)) {
      const double speed = d > 2 * s ? 0.7 * row.trot_speed : row.walk_speed;
      walk_to(ctx, beast, BeastState::Walking, pos, *spot, speed, random_between(ctx.rng, 0.2, 1));
      return;
    }
  }
  const double u = random_unit(ctx.rng);
  // `q` is the chance of lying down, raised 1.8 times between 12.5 and 16. A `wander` of 1 gives
  // 0.16 in the morning and 0.288 at 14.
  const double q = row.wander * 0.16 * (h > 12.5 && h < 16 ? 1.8 : 1.0);
  const bool evening = herd.has_pen() && h >= 16 && h < 19.6;
  if (u < q) {
    double seconds = 0.0;
    if (evening) {
      seconds = random_between(ctx.rng, 8, 20);
    } else {
      seconds = random_between(ctx.rng, 30, 120);
      // Cuts the rest so that it ends about 2 s after 16.6, when the gathering point moves to the
      // pen path. At hour 15.9 with 60 s to the hour, 0.7 × 60 + 2 = 44 s is the longest rest.
      if (herd.has_pen() && h < 16.6) seconds = std::min(seconds, (16.6 - h) * ctx.secs_per_hour + 2);
    }
    stand_for(ctx, beast, BeastState::Lying, seconds);
    return;
  }
  // The limits from here on are cumulative, so a failed search slides into the next test with the
  // same `u`: no grazing spot close by leads to a longer walk, and no spot for that either leads
  // to watching.
  if (u < q + 0.24) {
    if (auto spot = find_spot_ahead(ctx, herd, state.ids, beasts, beast, pos, target, 0.8, 2.5, polygon)) {
      const double speed = row.walk_speed * random_between(ctx.rng, 0.22, 0.35);
      walk_to(ctx, beast, BeastState::Grazing, pos, *spot, speed, random_between(ctx.rng, 0.5, 3));
      return;
    }
  }
  if (u < q + 0.38) {
    if (auto spot = find_spot_ahead(ctx, herd, state.ids, beasts, beast, pos, target, 2, 5.5, polygon)) {
      walk_to(ctx, beast, BeastState::Walking, pos, *spot, row.walk_speed, random_between(ctx.rng, 0.3, 1.5));
      return;
    }
  }
  if (u < q + 0.5) {
    stand_for(ctx, beast, BeastState::Watching, random_between(ctx.rng, 1.5, 4));
  } else if (u < q + 0.58) {
    stand_for(ctx, beast, BeastState::Standing, random_between(ctx.rng, 2, 6));
  } else {
    stand_for(ctx, beast, BeastState::Grazing, random_between(ctx.rng, 5, 16));
  }
}

// Whether the beast is seen by some watcher at `p`: within 45 m, or within 170 m inside about 75° of its facing.
bool seen(std::span<const residency::Watcher> watchers, Point p) {
  for (const residency::Watcher& w : watchers) {
    const double dx = p.x - w.x;
    const double dz = p.z - w.z;
    const double d2 = dx * dx + dz * dz;
    if (d2 < 2025) return true;
    // Compares the dot product with 0.26 times the distance, which avoids an angle but needs the
    // watcher's facing to have length 1.
    if (d2 <= 28900 && dx * w.facing_x + dz * w.facing_z > 0.26 * std::sqrt(d2)) return true;
  }
  return false;
}

// Decodes `path_step`: a positive step is the point itself on the way home, a negative one is
// −step − 1 on the way out, so 3 gives point 3, −3 gives point 2 and −1 gives point 0. Zero means
// off the path and must be ruled out by the caller.
std::int32_t path_index(std::int32_t step) { return step > 0 ? step : -step - 1; }

}  // namespace

// The dog and herds without stalls use the common path. Any other beast gets its own on first use:
// the common path without its last point, then three points into its stall, so it is two points
// longer. The result is a view into `beast.path` and stays valid only while that path is kept.
std::span<const Point> beast_pen_path(HerdView herd, std::uint8_t herd_kind, Beast& beast) {
  if (herd.stalls().empty() || beast.kind == kDog) return herd.pen_path();
  if (beast.path) return *beast.path;
  const Path& pen = herd.pen_path();
  const StallSpot s = stall_for_slot(herd, herd_kind, beast.slot);
  const Point p = pen[pen.size() - 2];
  const double c = ov_base::cos(s.heading);
  const double sn = ov_base::sin(s.heading);
  // Drops a perpendicular from the last shared point onto the line that runs sideways past the
  // stall entry. With heading 0, the entry at (5, 2) and `p` at (1, 6), `d` is −4 and the added
  // point is (1, 2): the beast walks up to the row, then along it to its entry.
  const double d = (p.x - s.entry.x) * c - (p.z - s.entry.z) * sn;
  Path path(pen.begin(), pen.end() - 1);
  path.push_back(Point{s.entry.x + d * c, s.entry.z - d * sn});
  path.push_back(s.entry);
  path.push_back(s.inner);
  beast.path = std::make_shared<const Path>(std::move(path));
  return *beast.path;
}

// True means the beast has been dealt with, false that the caller should find it something else.
// Starting is bound to the evening hours unless `driven`, but a beast already on the path goes on
// at any hour.
bool walk_pen_path(const BeastStepContext& ctx, std::uint32_t index, HerdState& state, const BeastMap& beasts,
                   Beast& beast, Point pos, bool driven, const world_data::Props& props, ground::OpenDoors& open_doors) {
  const HerdView herd{ctx.herds[index]};
  const std::uint8_t hk = herd.kind();
  const BeastKind& row = beast_kind(beast.kind);
  const std::span<const Point> path = beast_pen_path(herd, hk, beast);
  const auto n = static_cast<std::int32_t>(path.size());
  const std::int64_t now = ctx.tick;
  if (beast.path_step == 0) {
    // The start is spread like the morning's: a stagger of 10 sets off at 17.3 instead of 17. From
    // 19.6 on no beast starts by itself.
    if (!driven && (ctx.hour >= 19.6 || ctx.hour < 17 + 0.03 * slot_stagger(herd, hk, beast.slot))) return false;
    if (beast.state == BeastState::Lying) {
      rise(ctx, beast);
      return true;
    }
    const double d = distance(path[0], pos);
    if (d < 1.3) {
      beast.path_step = 1;
      walk_to(ctx, beast, BeastState::Walking, pos, path[1], 1.3 * row.walk_speed, 0.0);
      return true;
    }
    // Someone stands at the first point, so most of the time the beast queues for a moment instead
    // of pushing in.
    if (d < 4 && spot_taken(ctx, state.ids, beasts, beast.life_id, beast.kind, path[0], false) &&
        random_unit(ctx.rng) < 0.6) {
      stand_for(ctx, beast, BeastState::Standing, random_between(ctx.rng, 0.6, 1.8));
      return true;
    }
    Point t = path[0];
    // From afar it aims at a free spot around the first point and not at the point itself, so that
    // the herd does not converge on one place.
    if (d > 6) {
      const auto spot = find_spot_near(ctx, herd, state.ids, beasts, beast.life_id, beast.kind, pos, path[0], 1.2,
                                       search_polygon(herd, state));
      if (!spot) {
        stand_for(ctx, beast, BeastState::Watching, random_between(ctx.rng, 0.6, 1.5));
        return true;
      }
      t = *spot;
    }
    const double speed = d > 25 ? 0.6 * row.trot_speed : 1.2 * row.walk_speed;
    walk_to(ctx, beast, BeastState::Walking, pos, t, speed, 0.1);
    return true;
  }
  const bool home = beast.path_step > 0;
  std::int32_t i = path_index(beast.path_step);
  // The last point in a stall must be met within 0.25 m for the beast to stand properly inside;
  // elsewhere 0.7 m will do, so corners are cut a little.
  const double r = i >= n - 1 && !herd.stalls().empty() ? 0.25 : 0.7;
  const double gap = 2 * row.radius + 0.9;
  if (distance(path[i], pos) < r) {
    // The way out is over. Up to four free points on the pasture near the path's start are tried,
    // more than 2.5 m off it, to clear the way for those behind. Failing that, false lets
    // `herd_day` go on at once.
    if (!home && i == 0) {
      beast.path_step = 0;
      const Path* pasture = herd.pasture();
      if (state.mode != HerdMode::Out || pasture == nullptr) return false;
      for (int attempt = 0; attempt < 4; ++attempt) {
        const auto p = random_point_in_area(ctx.rng, *pasture, 1.0, Circle{path[0], 8}, {});
        if (p && distance(*p, path[0]) > 2.5 &&
            !spot_taken(ctx, state.ids, beasts, beast.life_id, beast.kind, *p, false)) {
          walk_to(ctx, beast, BeastState::Walking, pos, *p, row.walk_speed, 0.5);
          return true;
        }
      }
      return false;
    }
    if (home && i == n - 1) {
      beast.path_step = 0;
      // Without stalls the beast vanishes into the building: its slot is emptied and noted in
      // `gone_slots`. With stalls it stays in the herd as penned, and `pen_behaviour` takes over.
      if (herd.stalls().empty()) {
        if (beast.slot < state.ids.size()) state.ids[beast.slot] = 0;
        state.gone_slots.insert(beast.slot);
      } else {
        beast.penned = true;
        stand_for(ctx, beast, BeastState::Standing, 2 + 4 * random_unit(ctx.rng));
        beast.heading = stall_for_slot(herd, hk, beast.slot).heading;
      }
      // Must come after `path_step` was changed, as the door is decided from the steps of all
      // beasts.
      hold_herd_door(herd, state, beasts, beast, props, open_doors);
      return true;
    }
    i += home ? 1 : -1;
    beast.path_step = home ? i : -i - 1;
    hold_herd_door(herd, state, beasts, beast, props, open_doors);
  }
  const Point next = path[i];
  // If no watcher sees either end, the beast is put straight onto the next point and thinks again
  // 3 ticks later, passing over the spacing check below. Start and target are made equal and the
  // speed zero, so its position is that point at once. `lying_since` is cleared by hand because
  // the fields are written directly.
  if (!seen(ctx.watchers, pos) && !seen(ctx.watchers, next)) {
    beast.from_x = beast.target_x = next.x;
    beast.from_z = beast.target_z = next.z;
    beast.speed = 0.0;
    beast.phase_start = now;
    beast.state = BeastState::Walking;
    beast.lying_since.reset();
    beast.next_think = now + 3;
    return true;
  }
  const double dist = distance(next, pos);
  for (const std::uint32_t id : state.ids) {
    if (id == 0 || id == beast.life_id) continue;
    const auto it = beasts.find(id);
    if (it == beasts.end() || it->second.state == BeastState::Dead) continue;
    const Beast& other = it->second;
    // Only beasts going the same way count, so two streams that meet never make each other wait.
    if (other.path_step == 0 || (other.path_step > 0) != home) continue;
    const std::int32_t j = path_index(other.path_step);
    const Point q = beast_position_at(other, now);
    // Ahead means a later point on the way home or an earlier one on the way out; with the same
    // point next, the nearer beast goes first. Two can therefore never both wait for each other
    // unless their positions and points disagree.
    const bool ahead = (home ? j > i : j < i) || (j == i && distance(next, q) < dist);
    if (ahead && distance(q, pos) < gap) {
      stand_for(ctx, beast, BeastState::Standing, 0.4 + 0.5 * random_unit(ctx.rng));
      return true;
    }
  }
  // When hours pass quickly the herd walks faster to be home in time: 40 s to the hour gives 1.5,
  // 60 s or more gives 1, and 1.8 is the limit.
  const double hurry = std::min(std::max(60 / ctx.secs_per_hour, 1.0), 1.8);
  const double speed = row.walk_speed * (home ? 1.3 : 1.15) * hurry;
  walk_to(ctx, beast, BeastState::Walking, pos, next, speed, 0.0);
  return true;
}

void hold_herd_door(HerdView herd, HerdState& state, const BeastMap& beasts, const Beast& beast,
                    const world_data::Props& props, ground::OpenDoors& open_doors) {
  if (!herd.has_pen()) return;
  // The door is looked up once, on the first call, which then returns without opening it. The
  // answer is stored even when no door lies within 2.5 m, so later calls do not search again.
  if (!state.door) {
    const Point at = herd.door_point();
    // Chunks are 64 m wide. Rounding down keeps negative places right: −1 m belongs to chunk −1,
    // not 0. Near a border the loops visit the neighbouring chunks too.
    const auto cell = [](double v) { return ov_base::saturating_cast<std::int32_t>(std::floor(v / 64.0)); };
    std::optional<std::uint32_t> best;
    double best_d = 2.5;
    for (std::int32_t j = cell(at.z - 2.5); j <= cell(at.z + 2.5); ++j) {
      for (std::int32_t i = cell(at.x - 2.5); i <= cell(at.x + 2.5); ++i) {
        const auto chunk = props.props.find(ov_world::ChunkCoord{i, j});
        if (chunk == props.props.end()) continue;
        for (const auto& door : chunk->second->props.doors) {
          const double d = distance(at, Point{door.x, door.z});
          if (d <= 2.5 && (!best || d < best_d)) {
            best = door.id;
            best_d = d;
          }
        }
      }
    }
    state.door = best ? HerdDoor{true, *best} : HerdDoor{false, 0};
    return;
  }
  if (!state.door->found) return;
  const auto m = static_cast<std::int64_t>(herd.pen_path().size());
  bool near_door = false;
  for (const std::uint32_t id : state.ids) {
    if (id == 0) continue;
    // For the beast that is thinking, the object passed in is read and not the map's entry, so the
    // step it has just taken counts.
    const Beast* b = id == beast.life_id ? &beast : nullptr;
    if (b == nullptr) {
      const auto it = beasts.find(id);
      if (it == beasts.end()) continue;
      b = &it->second;
    }
    if (b->path_step == 0) continue;
    const std::int64_t k = path_index(b->path_step);
    // `m` is the length of the common path, also for beasts with longer paths of their own. With 8
    // points, steps 4 to 7 hold the door open, while a beast at its stall entry (8) or inside (9)
    // lets it close.
    if (k >= m - 4 && k < m) near_door = true;
  }
  if (near_door) {
    open_doors.ids.insert(state.door->door);
  } else {
    open_doors.ids.erase(state.door->door);
  }
}

void herd_day(const BeastStepContext& ctx, std::uint32_t index, HerdState& state, const BeastMap& beasts, Beast& beast,
              Point pos, const world_data::Props& props, ground::OpenDoors& open_doors) {
  const HerdView herd{ctx.herds[index]};
  const double h = ctx.hour;
  const std::int64_t now = ctx.tick;
  const std::uint8_t hk = herd.kind();
  // In the morning a gathering point still within 7 m of the fold gate is made due for a change at
  // once, so the herd does not hang about the gate.
  if (herd.has_fold() && !herd.has_pen() && h >= 6.3 && h < 17.6 &&
      distance(Point{state.gather_x, state.gather_z}, herd.fold_gate()) < 7) {
    state.regroup_at = std::min(state.regroup_at, now);
  }
  // The first beast to think after the due time moves the point for the whole herd and sets the
  // next change 30 to 80 s ahead. If no place is found on the pasture, the old point stays.
  if (now >= state.regroup_at) {
    state.regroup_at = now + secs_to_ticks(30 + 50 * random_unit(ctx.rng));
    if (const Path* pasture = herd.pasture()) {
      const std::span<const Path> no_go = herd.no_go() ? std::span<const Path>(*herd.no_go()) : std::span<const Path>();
      const std::span<const Path> fold =
          herd.has_fold() ? std::span<const Path>(&herd.fold(), 1) : std::span<const Path>();
      if (auto p = random_point_in_area(ctx.rng, *pasture, 2.5, Circle{Point{state.gather_x, state.gather_z}, 10},
                                        no_go, fold)) {
        state.gather_x = p->x;
        state.gather_z = p->z;
      }
    } else {
      const double u1 = random_unit(ctx.rng);
      const double u2 = random_unit(ctx.rng);
      state.gather_x = herd.home().x + 16 * u1 - 8;
      state.gather_z = herd.home().z + 16 * u2 - 8;
    }
  }
  if (herd.has_pen()) {
    // Runs after the regrouping so that it wins over it: from 16.6 the herd drifts to the start of
    // the pen path, before the first beasts set off at 17.
    if (h >= 16.6 && h < 19.6) {
      state.gather_x = herd.pen_path().front().x;
      state.gather_z = herd.pen_path().front().z;
    }
    if (walk_pen_path(ctx, index, state, beasts, beast, pos, false, props, open_doors)) return;
  }
  if (beast.kind == kDog) {
    dog_day(ctx, state, beast, pos);
    return;
  }
  const BeastKind& row = beast_kind(beast.kind);
  if (hk == kHen && herd.roost() && h >= 18.1) {
    const Point roost = *herd.roost();
    const double d = distance(roost, pos);
    // A hen that reaches the roost leaves the herd's slots. This return also guarantees that `d`
    // is at least 1.1 in the divisions below.
    if (d < 1.1) {
      if (beast.slot < state.ids.size()) state.ids[beast.slot] = 0;
      state.gone_slots.insert(beast.slot);
      return;
    }
    if (random_unit(ctx.rng) >= 0.25) {
      const double step = std::min(d, 3.5);
      const Point t{pos.x + (roost.x - pos.x) * step / d, pos.z + (roost.z - pos.z) * step / d};
      const double speed = row.walk_speed * (h >= 18.4 ? 1.6 : 1.0);
      walk_to(ctx, beast, BeastState::Walking, pos, t, speed, 0.2);
    } else {
      stand_for(ctx, beast, BeastState::Grazing, 0.8 + 1.7 * random_unit(ctx.rng));
    }
    return;
  }
  if (hk != kPig && hk != kHen && !herd.has_pen() && !herd.free_ground()) {
    // The same hours stand in `stop_following`, which sends the young here at that time. By day,
    // beasts still inside the fold are led out before they may graze.
    if (h < 6.3 || h >= 17.6) {
      gather_for_night(ctx, herd, state, beasts, beast, pos);
      return;
    }
    if (herd.has_fold() && point_in_polygon(pos.x, pos.z, herd.fold()) &&
        leave_fold(ctx, herd, state, beasts, beast, pos)) {
      return;
    }
  }
  if (beast.state == BeastState::Lying) {
    rest(ctx, herd, beast);
  } else {
    graze(ctx, herd, state, beasts, beast, pos);
  }
}

bool follow_mother(const BeastStepContext& ctx, HerdView herd, HerdState& state, const BeastMap& beasts, Beast& beast,
                   Point pos) {
  const std::uint64_t grown = std::uint64_t{herd.adults()} + herd.dogs();
  // Slots run adults, dogs, young. With 6 adults and 1 dog, slot 9 is young number 2. The test
  // must come before the subtraction below, which would otherwise wrap around.
  if (beast.slot < grown) return false;
  const std::uint32_t m = mother_of(herd, beast.slot - grown);
  if (m >= state.ids.size() || state.ids[m] == 0) return false;
  const auto found = beasts.find(state.ids[m]);
  if (found == beasts.end() || found->second.state == BeastState::Dead) return false;
  if (stop_following(ctx, herd, beast, pos)) return false;
  const Beast& mother = found->second;
  const std::int64_t now = ctx.tick;
  const BeastKind& row = beast_kind(beast.kind);
  const Point mp = beast_position_at(mother, now);
  const Point mother_target{mother.target_x, mother.target_z};
  const bool mother_moves = mother.speed > 0 && distance(mother_target, mp) > 0.2;
  // Aims at the place the mother is walking to, so the young one does not lag a whole leg behind
  // her.
  const Point g = mother_moves ? mother_target : mp;
  const double gap = row.radius + beast_kind(mother.kind).radius + 0.1;
  const double fx = -ov_base::sin(mother.heading);
  const double fz = -ov_base::cos(mother.heading);
  const double sx = ov_base::cos(mother.heading);
  const double sz = -ov_base::sin(mother.heading);
  double side = beast.slot % 2 == 1 ? 1.0 : -1.0;
  // A place beside and a little behind her. With heading 0, a gap of 1 and `g` at (0, 0), odd
  // slots get (0.85, 0.5) and even ones (−0.85, 0.5). `side` is captured by reference, so flipping
  // it below makes the second call give the other flank.
  const auto place = [&] {
    return Point{g.x + 0.85 * gap * side * sx - 0.5 * gap * fx, g.z + 0.85 * gap * side * sz - 0.5 * gap * fz};
  };
  Point p = place();
  if (spot_taken(ctx, state.ids, beasts, beast.life_id, beast.kind, p, false)) {
    side = -side;
    p = place();
  }
  const double dp = distance(p, pos);
  const double dm = distance(mp, pos);
  const auto lie_down = [&] {
    // A young one too far from its mother first moves closer; if the way is blocked it lies down
    // where it is.
    if (dm > 1.8 * gap && step_toward(ctx, herd, beast, pos, p, dp > 5 ? row.trot_speed : 1.2 * row.walk_speed, 0.2)) {
      return;
    }
    stand_for(ctx, beast, BeastState::Lying, 10 + 40 * random_unit(ctx.rng));
  };
  if (mother.state == BeastState::Fleeing) {
    // If this step is blocked, the choices below are tried instead, starting with the one for a
    // moving mother.
    if (step_toward(ctx, herd, beast, pos, p, std::max(mother.speed, 0.9 * row.run_speed), 0.2)) return true;
  } else if (mother.state == BeastState::Lying ||
             (mother.state == BeastState::Rising && beast.state == BeastState::Lying)) {
    lie_down();
    return true;
  }
  if (mother_moves) {
    // Slightly faster than the mother, with half the trot speed added when more than 2.5 m behind.
    // With her at 1 m/s and a trot of 2 m/s that is 1.12 + 1 = 2.12 m/s, held between the walk and
    // 0.8 of the run.
    const double speed =
        std::min(0.8 * row.run_speed, std::max(row.walk_speed, 1.12 * mother.speed + (dp > 2.5 ? 0.5 * row.trot_speed : 0)));
    if (step_toward(ctx, herd, beast, pos, p, speed, 0)) return true;
  }
  if (dp > 1.9) {
    const double u = random_unit(ctx.rng);
    if (step_toward(ctx, herd, beast, pos, p, dp > 5 ? 0.9 * row.trot_speed : 1.25 * row.walk_speed, 0.1 + 0.5 * u)) {
      return true;
    }
  }
  const double u = random_unit(ctx.rng);
  if (beast.state == BeastState::Lying) {
    if (u < 0.6) {
      stand_for(ctx, beast, BeastState::Lying, 10 + 30 * random_unit(ctx.rng));
    } else {
      rise(ctx, beast);
    }
    return true;
  }
  // A short romp 2 to 4 m around the mother. If the place is taken or blocked, `u` is also below
  // the next limit, so it goes to her side instead.
  if (u < 0.07) {
    const double a = 2 * kPi * random_unit(ctx.rng) - kPi;
    const double r = 2 + 2 * random_unit(ctx.rng);
    const double u3 = random_unit(ctx.rng);
    const double u4 = random_unit(ctx.rng);
    const Point q{mp.x + r * ov_base::cos(a), mp.z + r * ov_base::sin(a)};
    if (!spot_taken(ctx, state.ids, beasts, beast.life_id, beast.kind, q, false) &&
        step_toward(ctx, herd, beast, pos, q, (1 + 0.5 * u3) * row.trot_speed, 0.2 + 0.6 * u4)) {
      return true;
    }
  }
  if (u < 0.22) {
    const Point n{mp.x + 0.55 * gap * side * sx + 0.1 * fx, mp.z + 0.55 * gap * side * sz + 0.1 * fz};
    if (distance(n, pos) > 0.3 && step_toward(ctx, herd, beast, pos, n, row.walk_speed, 0)) return true;
    stand_for(ctx, beast, BeastState::Watching, random_between(ctx.rng, 5, 12));
  } else if (u < 0.5) {
    stand_for(ctx, beast, BeastState::Grazing, random_between(ctx.rng, 3, 9));
  } else if (u < 0.64) {
    stand_for(ctx, beast, BeastState::Lying, random_between(ctx.rng, 15, 50));
  } else {
    if (u < 0.82) {
      if (auto spot = find_spot_ahead(ctx, herd, state.ids, beasts, beast, pos, p, 0.5, 1.4, herd.pasture())) {
        walk_to(ctx, beast, BeastState::Walking, pos, *spot, row.walk_speed, random_between(ctx.rng, 0.3, 1.5));
        return true;
      }
    }
    const bool watch = random_unit(ctx.rng) >= 0.5;
    stand_for(ctx, beast, watch ? BeastState::Watching : BeastState::Standing, random_between(ctx.rng, 1.5, 4));
  }
  return true;
}

void gather_for_night(const BeastStepContext& ctx, HerdView herd, HerdState& state, const BeastMap& beasts,
                      Beast& beast, Point pos) {
  // The root lets the circle's area grow with the herd's size: 16 beasts get 0.55 × 4 + 1.2 = 3.4
  // m.
  const double q = 0.55 * std::sqrt(static_cast<double>(herd.adults()) + herd.young()) + 1.2;
  const Path* polygon = search_polygon(herd, state);
  const bool night = is_night(ctx.hour);
  if (!herd.has_fold()) {
    const Point bed = herd.bed_ground();
    const double d = distance(pos, bed);
    if (d <= q) {
      rest_or_stand(ctx, beast, 3, 9);
    } else if (night && d < 2.5 * q && beast.state == BeastState::Lying) {
      stand_for(ctx, beast, BeastState::Lying, 40 + 120 * random_unit(ctx.rng));
    } else if (auto spot =
                   find_spot_near(ctx, herd, state.ids, beasts, beast.life_id, beast.kind, pos, bed, 0.75 * q, polygon)) {
      walk_there(ctx, beast, pos, *spot, d > 25);
    } else {
      rest_or_stand(ctx, beast, 3, 9);
    }
    return;
  }
  const Point entry = fold_entry(herd);
  const Point gate = herd.fold_gate();
  const Point approach = herd.fold_approach();
  if (!herd.fold().empty() && point_in_polygon(pos.x, pos.z, herd.fold())) {
    // Whoever stands just inside the gate goes deeper into the fold, to leave room for the next.
    if (distance(pos, entry) <= 0.9 && beast.state != BeastState::Lying) {
      if (auto p = fold_spot(ctx, herd, state, beasts, beast, pos, 5)) {
        walk_there(ctx, beast, pos, *p, false);
        return;
      }
    }
    rest_or_stand(ctx, beast, 2, 6);
    return;
  }
  // Between 17.6 and nightfall at 18.2 lying beasts are raised, with up to 6 s added so that they
  // do not all move off together. The ticks are divided by 30 because `stand_for` takes seconds.
  if (!night && beast.state == BeastState::Lying) {
    const double seconds = static_cast<double>(get_up_ticks(beast.kind)) / 30.0 + 6 * random_unit(ctx.rng);
    stand_for(ctx, beast, BeastState::Rising, seconds);
    return;
  }
  const double dg = distance(pos, gate);
  const double da = distance(pos, approach);
  if (dg < 1.6) {
    Point t = entry;
    // A spot deep in the fold is used only when it lies within 1.2 m of the entry; otherwise the
    // beast goes to the entry first, so it crosses the gate straight and not at a slant.
    if (auto p = fold_spot(ctx, herd, state, beasts, beast, entry, 4)) t = distance(*p, entry) > 1.2 ? entry : *p;
    walk_there(ctx, beast, pos, t, false);
  } else if (dg < 4 || da < 2.6) {
    if (spot_taken(ctx, state.ids, beasts, beast.life_id, beast.kind, gate, false) && random_unit(ctx.rng) < 0.6) {
      stand_for(ctx, beast, BeastState::Standing, random_between(ctx.rng, 0.6, 2));
      return;
    }
    const double u1 = random_unit(ctx.rng);
    const double u2 = random_unit(ctx.rng);
    walk_there(ctx, beast, pos, Point{gate.x + 0.6 * u1 - 0.3, gate.z + 0.6 * u2 - 0.3}, false);
  } else if (auto spot = find_spot_near(ctx, herd, state.ids, beasts, beast.life_id, beast.kind, pos, approach, 2.2,
                                        polygon)) {
    walk_there(ctx, beast, pos, *spot, da > 25 || night);
  } else {
    stand_for(ctx, beast, BeastState::Watching, 0.8 + 1.2 * random_unit(ctx.rng));
  }
}

// Returns true once it has chosen an activity. The way out takes two walks: to the entry inside
// the gate, then from there through the gate to about the approach.
bool leave_fold(const BeastStepContext& ctx, HerdView herd, const HerdState& state, const BeastMap& beasts,
                Beast& beast, Point pos) {
  if (!herd.has_fold()) return false;
  const BeastKind& row = beast_kind(beast.kind);
  if (beast.state == BeastState::Lying) {
    if (random_unit(ctx.rng) < 0.5) {
      rise(ctx, beast);
    } else {
      stand_for(ctx, beast, BeastState::Lying, 4 + 16 * random_unit(ctx.rng));
    }
    return true;
  }
  const Point entry = fold_entry(herd);
  if (distance(pos, entry) <= 0.9) {
    const Point a = herd.fold_approach();
    const double u1 = random_unit(ctx.rng);
    const double u2 = random_unit(ctx.rng);
    walk_to(ctx, beast, BeastState::Walking, pos, Point{a.x + 2.4 * u1 - 1.2, a.z + 2.4 * u2 - 1.2},
            1.2 * row.walk_speed, 0.3);
    return true;
  }
  // The entry is occupied, so half the time the beast waits 0.6 to 2.5 s for it to clear.
  if (spot_taken(ctx, state.ids, beasts, beast.life_id, beast.kind, entry, false) && random_unit(ctx.rng) < 0.5) {
    stand_for(ctx, beast, BeastState::Standing, 0.6 + 1.9 * random_unit(ctx.rng));
    return true;
  }
  walk_to(ctx, beast, BeastState::Walking, pos, entry, row.walk_speed, 0.1);
  return true;
}

void think_beast(const BeastStepContext& ctx, std::uint32_t index, HerdState& state, const BeastMap& beasts,
                 Beast& beast, const world_data::Props& props, ground::OpenDoors& open_doors) {
  const HerdView herd{ctx.herds[index]};
  const std::int64_t now = ctx.tick;
  const Point pos = beast_position_at(beast, now);
  // Comes before all else, so every getting up is followed by a short stand, and whoever asked for
  // it has to choose again at the next think.
  if (beast.state == BeastState::Rising) {
    stand_for(ctx, beast, BeastState::Standing, 0.4 + 1.1 * random_unit(ctx.rng));
    return;
  }
  // Tested before the alarm, so penned beasts do not flee.
  if (beast.penned) {
    pen_behaviour(ctx, herd, state, beast, pos);
    return;
  }
  if (state.alarm && beast.kind != kDog && now < state.alarm->until) {
    flee(ctx, herd, state, beasts, beast, pos);
    return;
  }
  if (beast.kind >= kFirstYoung && state.mode == HerdMode::Out) {
    if (!follow_mother(ctx, herd, state, beasts, beast, pos)) herd_day(ctx, index, state, beasts, beast, pos, props, open_doors);
    return;
  }
  switch (state.mode) {
    case HerdMode::Away:
      // No activity is set, so the beast keeps what it was doing.
      return;
    case HerdMode::Pen:
      // Driven home, the beast starts at any hour. The return value is ignored, as there is no
      // other activity to fall back on in this mode.
      if (herd.has_pen() && beast.kind != kDog) walk_pen_path(ctx, index, state, beasts, beast, pos, true, props, open_doors);
      return;
    case HerdMode::Out:
      herd_day(ctx, index, state, beasts, beast, pos, props, open_doors);
      return;
  }
  ov_base::fatal("herd mode {} past the codes", static_cast<int>(state.mode));
}

}  // namespace ov_sim::systems::life
