/*
 * Holds the movement rules that herd animals share: where a beast is, where it may go and which
 * place in the fold is its own. A walk is stored as a start, a target, a speed and a start tick,
 * and `beast_position_at` works out the position from these on demand; `set_beast_activity`
 * therefore fixes the current position before it begins a new phase. The spot finders draw random
 * candidates and pass each through `spot_taken` and `beast_can_step`. Random draws advance a state
 * the caller owns, so the number and order of draws are part of the result.
 */
#include "ov_sim/rules/beast_motion.hpp"

#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"
#include "ov_base/random.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ov_sim::systems::life {

namespace {


// The ground kinds a herd bound to its ground never steps on (bits 7, 15 and 16).
constexpr std::uint32_t kBadGround = 0x18080;

// Projects p onto the line through a and b and clamps to the segment, so beyond an end the
// distance is to that end.
double distance_to_segment(Point p, Point a, Point b) {
  const double dx = b.x - a.x;
  const double dz = b.z - a.z;
  // The floor keeps the division defined when a and b coincide; t is then 0 and the result is the
  // distance to a.
  const double len2 = std::max(dx * dx + dz * dz, 1e-9);
  const double t = ov_base::clamp(((p.x - a.x) * dx + (p.z - a.z) * dz) / len2, 0.0, 1.0);
  return std::hypot(p.x - (a.x + t * dx), p.z - (a.z + t * dz));
}

// The record of member `id`: the beast's own when it is the one taken out, else the map's; null when gone.
const Beast* member(const BeastMap& beasts, const Beast* own, std::uint32_t id) {
  // The own record is tried first, so a caller can pass a beast that is not in the map at that
  // moment.
  if (own != nullptr && id == own->life_id) return own;
  const auto it = beasts.find(id);
  return it == beasts.end() ? nullptr : &it->second;
}

}  // namespace

// At 30 ticks a second, 0.05 s is 1.5 ticks and rounds up to 2.
std::int64_t secs_to_ticks(double seconds) { return whole_ticks(seconds * 30.0); }

std::int64_t whole_ticks(double ticks) {
  return ov_base::saturating_cast<std::int64_t>(ov_base::round_half_up(ticks));
}

double random_unit(std::uint32_t& rng) { return ov_base::mulberry32_draw(rng); }

double random_between(std::uint32_t& rng, double a, double b) { return a + random_unit(rng) * (b - a); }

std::int64_t get_up_ticks(std::uint8_t kind) { return whole_ticks(beast_kind(kind).get_up_ticks); }
std::int64_t get_up_step_ticks(std::uint8_t kind) { return whole_ticks(0.7 * beast_kind(kind).get_up_ticks); }
std::int64_t get_up_flee_ticks(std::uint8_t kind) { return whole_ticks(0.6 * beast_kind(kind).get_up_ticks); }

double distance(Point a, Point b) { return std::hypot(b.x - a.x, b.z - a.z); }

// Example: 10 m to walk at 1.5 m/s, 60 ticks after the start, gives 3 m walked and f = 0.3. Once
// the distance is covered f stays at 1, so a beast that is not thought about again waits at its
// target.
Point beast_position_at(const Beast& beast, std::int64_t now) {
  // Written as a negated test so that a NaN speed counts as standing too.
  if (!(beast.speed > 0.0)) return Point{beast.from_x, beast.from_z};
  const double dx = beast.target_x - beast.from_x;
  const double dz = beast.target_z - beast.from_z;
  const double d = std::hypot(dx, dz);
  double f = 1.0;
  // A walk of almost no length would divide by nearly zero, so it counts as finished.
  if (d > 0.000001) {
    const double walked = static_cast<double>(now - beast.phase_start) * beast.speed / 30.0;
    f = std::isnan(walked) ? 1.0 : ov_base::min_num(d, walked) / d;
  }
  return Point{beast.from_x + dx * f, beast.from_z + dz * f};
}

// Starts a walk when the speed is above 0 and the target is more than 5 cm away; otherwise the
// beast stands where it is now, whatever target was passed.
void set_beast_activity(Beast& beast, std::int64_t now, BeastState state, double tx, double tz, double speed,
                        std::int64_t next) {
  // Must be read before any field changes, because the position depends on the old start, target,
  // speed and phase start.
  const Point p = beast_position_at(beast, now);
  const bool was_standing = !(beast.speed > 0.0);
  const BeastState old_state = beast.state;
  bool moving = false;
  if (speed > 0.0) {
    beast.from_x = p.x;
    beast.from_z = p.z;
    if (std::hypot(tx - p.x, tz - p.z) > 0.05) {
      beast.target_x = tx;
      beast.target_z = tz;
      // Inverts the facing rule (−sin, −cos): a target straight along −x gives atan2(1, 0), a
      // heading of pi/2.
      beast.heading = ov_base::atan2(-(tx - p.x), -(tz - p.z));
      beast.speed = speed;
      moving = true;
    }
  }
  if (!moving) {
    beast.from_x = beast.target_x = p.x;
    beast.from_z = beast.target_z = p.z;
    beast.speed = 0.0;
    // A beast that goes on standing in the same state only gets a new think time, so `phase_start`
    // and `lying_since` keep the tick at which the state began.
    if (was_standing && old_state == state) {
      beast.next_think = next;
      return;
    }
  }
  beast.phase_start = now;
  if (state == BeastState::Lying) {
    // Lying down again after a move in the lying state keeps the first tick.
    if (old_state != BeastState::Lying) beast.lying_since = now;
  } else {
    beast.lying_since.reset();
  }
  beast.state = state;
  beast.next_think = next;
}

void stand(Beast& beast, std::int64_t now, BeastState state, std::int64_t next) {
  // The zero target is never used, since a speed of 0 takes the standing path.
  set_beast_activity(beast, now, state, 0.0, 0.0, 0.0, next);
}

// Averages the present positions of the living members without the dogs, taking the caller's own
// record in place of the map's. With nobody left to count, the gather point stands in and the
// division by n is avoided.
Point herd_centre(const HerdState& state, const BeastMap& beasts, const Beast& own, std::int64_t now) {
  double sx = 0.0;
  double sz = 0.0;
  std::uint32_t n = 0;
  for (const std::uint32_t id : state.ids) {
    if (id == 0) continue;
    const Beast* b = member(beasts, &own, id);
    if (b == nullptr || b->kind == kDog || b->state == BeastState::Dead) continue;
    const Point p = beast_position_at(*b, now);
    sx += p.x;
    sz += p.z;
    ++n;
  }
  if (n == 0) return Point{state.gather_x, state.gather_z};
  return Point{sx / n, sz / n};
}

// Even-odd rule: each edge crossed by a ray from the point towards +x flips the answer. Fewer than
// three corners never contain a point.
bool point_in_polygon(double x, double z, std::span<const Point> points) {
  bool inside = false;
  const std::size_t n = points.size();
  for (std::size_t i = 0, j = n == 0 ? 0 : n - 1; i < n; j = i++) {
    const Point a = points[i];
    const Point b = points[j];
    // The first test holds only when the edge's ends lie on different sides of z, so b.z − a.z
    // cannot be 0 in the division.
    if ((z < a.z) != (z < b.z) && x < (z - a.z) * (b.x - a.x) / (b.z - a.z) + a.x) inside = !inside;
  }
  return inside;
}

bool inside_with_margin(double x, double z, std::span<const Point> points, double margin) {
  if (!point_in_polygon(x, z, points)) return false;
  if (!(margin > 0.0)) return true;
  const std::size_t n = points.size();
  for (std::size_t i = 0; i < n; ++i) {
    const Point a = points[i];
    // The modulo closes the outline with the edge from the last corner to the first.
    const Point b = points[(i + 1) % n];
    if (distance_to_segment(Point{x, z}, a, b) < margin) return false;
  }
  return true;
}

// Checks the end point against the areas first, then walks the straight line for water, slope and
// solids. A `quick` step skips the daytime fold ban, the ground kinds and the wider clearance at
// the end, but still obeys the polygon, the no-go areas and the line walk.
bool beast_can_step(const BeastStepContext& ctx, HerdView herd, std::uint8_t kind, Point from, Point to,
                    const Path* polygon, bool quick) {
  const double g = beast_kind(kind).radius;
  if (polygon != nullptr && polygon->size() >= 3 && !inside_with_margin(to.x, to.z, *polygon, 0.7)) return false;
  if (const std::vector<Path>* no_go = herd.no_go()) {
    for (const Path& area : *no_go) {
      if (point_in_polygon(to.x, to.z, area)) return false;
    }
  }
  if (!quick && herd.has_fold() && ctx.hour >= 6.3 && ctx.hour < 17.6 && point_in_polygon(to.x, to.z, herd.fold())) {
    return false;
  }
  if (!quick && !herd.free_ground()) {
    const std::uint8_t k = ctx.ground.ground_class_at(to.x, to.z);
    // Classes above 16 pass; the bound also keeps the shift below the width of the mask.
    if (k <= 16 && ((kBadGround >> k) & 1u) != 0) return false;
  }
  // The line walk: one sample every 1.2 m at most.
  const double length = distance(from, to);
  // A 3 m step gives ceil(2.5) = 3 samples 1 m apart, and at slope 0.75 the height may change by
  // 0.75 m between two of them. A step of no length still takes one sample.
  const auto n = std::max<std::int64_t>(1, ov_base::saturating_cast<std::int64_t>(std::ceil(length / 1.2)));
  const double slope = herd.steep_ok() || kind == kGoat ? 1.6 : 0.75;
  const double rise = length / static_cast<double>(n) * slope;
  double h_prev = ctx.ground.height_at(from.x, from.z);
  Point previous = from;
  for (std::int64_t i = 1; i <= n; ++i) {
    const double f = static_cast<double>(i) / static_cast<double>(n);
    const Point p{from.x + (to.x - from.x) * f, from.z + (to.z - from.z) * f};
    const double h = ctx.ground.height_at(p.x, p.z);
    if (const std::optional<double> w = ctx.ground.water_level_at(p.x, p.z); w && *w - h > 0.06) return false;
    if (std::fabs(h - h_prev) > rise) return false;
    const Point mid{(previous.x + p.x) * 0.5, (previous.z + p.z) * 0.5};
    ctx.ground.solids_near(mid.x, mid.z, distance(previous, p) / 2 + g + 0.4, ctx.scratch);
    for (const ground::Solid& s : ctx.scratch) {
      const Point c{s.x, s.z};
      const double r = s.radius + 0.8 * g;
      // A beast that already stands within r of a solid may walk out of it, but not to an end
      // point that is still within r.
      if (distance_to_segment(c, previous, p) < r && (distance(c, from) >= r || distance(c, to) < r)) return false;
    }
    h_prev = h;
    previous = p;
  }
  if (quick) return true;
  // Stopping needs more room than passing: 1.8 radii from a solid's edge here against 0.8 along
  // the way.
  ctx.ground.solids_near(to.x, to.z, 0.4 + 1.8 * g, ctx.scratch);
  for (const ground::Solid& s : ctx.scratch) {
    if (distance(Point{s.x, s.z}, to) < s.radius + 1.8 * g) return false;
  }
  return true;
}

// Tests a place against onlookers, nearby persons and the other members. Members are judged by
// their targets, not their present positions, so two beasts do not choose the same place while
// both are still walking.
bool spot_taken(const BeastStepContext& ctx, std::span<const std::uint32_t> ids, const BeastMap& beasts,
                std::uint32_t own_id, std::uint8_t kind, Point p, bool check_onlookers) {
  const BeastKind& row = beast_kind(kind);
  if (check_onlookers) {
    for (const Onlooker& o : ctx.onlookers) {
      // A tenth beyond the shy distance, so the chosen spot is not right at the edge of it.
      const double d = (o.mounted ? row.shy_mounted : row.shy_on_foot) * 1.1;
      if (distance(Point{o.x, o.z}, p) < d) return true;
    }
  }
  for (const NearPerson& e : ctx.others) {
    const double dx = e.x - p.x;
    const double dz = e.z - p.z;
    // The limit is a squared distance: about 1.48 m.
    if (dx * dx + dz * dz < 2.2) return true;
  }
  const double room = row.radius * (kind >= kFirstYoung ? 1.4 : 2.1);
  for (const std::uint32_t id : ids) {
    if (id == 0 || id == own_id) continue;
    const auto it = beasts.find(id);
    if (it == beasts.end() || it->second.state == BeastState::Dead) continue;
    if (distance(Point{it->second.target_x, it->second.target_z}, p) < room) return true;
  }
  return false;
}

std::optional<Point> find_spot_near(const BeastStepContext& ctx, HerdView herd, std::span<const std::uint32_t> ids,
                                    const BeastMap& beasts, std::uint32_t own_id, std::uint8_t kind, Point from,
                                    Point centre, double radius, const Path* polygon) {
  for (int attempt = 0; attempt < 6; ++attempt) {
    const double a = 2 * kPi * random_unit(ctx.rng) - kPi;
    const double r = random_unit(ctx.rng) * radius;
    Point c{centre.x + r * ov_base::cos(a), centre.z + r * ov_base::sin(a)};
    const double d = distance(from, c);
    if (d > 9.0) {
      // A candidate more than 9 m away is pulled back along the same line to 9 m, which can leave
      // it outside the radius around the centre; it is checked only after that.
      c = Point{from.x + (c.x - from.x) * 9.0 / d, from.z + (c.z - from.z) * 9.0 / d};
    }
    if (!spot_taken(ctx, ids, beasts, own_id, kind, c, true) && beast_can_step(ctx, herd, kind, from, c, polygon, false)) {
      return c;
    }
  }
  return std::nullopt;
}

std::optional<Point> find_spot_ahead(const BeastStepContext& ctx, HerdView herd, std::span<const std::uint32_t> ids,
                                     const BeastMap& beasts, const Beast& beast, Point from, Point toward, double lo,
                                     double hi, const Path* polygon) {
  // Converts the heading to an angle for cos and sin: heading 0 faces −z and becomes −pi/2.
  const double a0 = ov_base::atan2(-ov_base::cos(beast.heading), -ov_base::sin(beast.heading));
  const double a1 = ov_base::atan2(toward.z - from.z, toward.x - from.x);
  for (int attempt = 0; attempt < 5; ++attempt) {
    // Separate statements fix the order of the three draws, which C++ would leave open between the
    // operands of one expression.
    const double u1 = random_unit(ctx.rng);
    const double u2 = random_unit(ctx.rng);
    const double u3 = random_unit(ctx.rng);
    // Six times in ten the candidate lies ahead of the beast, otherwise towards the given point,
    // in both cases within 0.9 rad to either side.
    const double angle = (u1 < 0.6 ? a0 : a1) + 1.8 * u2 - 0.9;
    const double d = lo + u3 * (hi - lo);
    const Point c{from.x + d * ov_base::cos(angle), from.z + d * ov_base::sin(angle)};
    if (!spot_taken(ctx, ids, beasts, beast.life_id, beast.kind, c, true) &&
        beast_can_step(ctx, herd, beast.kind, from, c, polygon, false)) {
      return c;
    }
  }
  return std::nullopt;
}

// Maps the j-th young to an adult's index, capped at the last adult. For kind 0 and goats, 3 * j /
// 4 gives 0, 0, 1, 2, 3, 3 for the first six, so some adults have two; pigs and hens put all young
// with adult 0.
std::uint32_t mother_of(HerdView herd, std::uint64_t j) {
  const std::uint32_t last = herd.adults() == 0 ? 0 : herd.adults() - 1;
  switch (herd.kind()) {
    case 0:
    case kGoat:
      return static_cast<std::uint32_t>(std::min<std::uint64_t>(3 * j / 4, last));
    case kPig:
    case kHen:
      return 0;
    default:
      return static_cast<std::uint32_t>(std::min<std::uint64_t>(j, last));
  }
}

// Slots run adults, dogs, young. A young one gets its mother's number plus a half, which falls
// between her and the next adult; 0.5 for pigs and hens is the same rule with mother 0.
double slot_stagger(HerdView herd, std::uint8_t herd_kind, std::uint64_t slot) {
  const std::uint64_t grown = std::uint64_t{herd.adults()} + herd.dogs();
  if (slot < grown) return static_cast<double>(slot);
  if (herd_kind == kPig || herd_kind == kHen) return 0.5;
  return mother_of(herd, slot - grown) + 0.5;
}

StallSpot stall_for_slot(HerdView herd, std::uint8_t herd_kind, std::uint64_t slot) {
  (void)herd_kind;  // the mother rule reads the herd's own kind
  const std::span<const ov_realm::HerdMark> stalls = herd.stalls();
  const std::uint64_t n = stalls.size();
  // Without stalls the modulo and the index below would have no valid value.
  if (n == 0) ov_base::fatal("stall_for_slot: herd without stalls");
  const std::uint64_t grown = std::uint64_t{herd.adults()} + herd.dogs();
  std::uint64_t g = slot < grown ? slot : slot - herd.dogs();
  std::uint64_t lap = 0;
  bool guest = false;
  // With 4 adults, no dogs and 6 stalls, slot 4 gets g = 4 and a stall of its own, stalls[1]. With
  // only 4 stalls it becomes a guest in its mother's, stalls[3].
  if (slot < grown || g < n) {
    lap = g / n;
    g %= n;
  } else {
    g = mother_of(herd, slot - grown) % n;
    guest = true;
  }
  const ov_realm::HerdMark& stall = stalls[n - 1 - g];
  const double s = ov_base::sin(stall.heading);
  const double c = ov_base::cos(stall.heading);
  double m = 0.0;
  double o = 0.0;
  if (guest) {
    m = 0.42;
    o = 0.35;
  } else if (lap >= 1) {
    // Grown beasts beyond the number of stalls share: the second round stands 0.38 to one side,
    // the third 0.38 to the other.
    m = lap % 2 == 1 ? 0.38 : -0.38;
  }
  // Seen along the stall's heading, m moves the spot to the right and o moves it back; the entry
  // takes the sideways shift only.
  return StallSpot{.inner = Point{stall.a.x + m * c + o * s, stall.a.z + o * c - m * s},
                   .entry = Point{stall.b.x + m * c, stall.b.z - m * s},
                   .heading = stall.heading};
}

std::optional<Point> random_point_in_area(std::uint32_t& rng, std::span<const Point> polygon, double margin,
                                          std::optional<Circle> circle, std::span<const Path> avoid) {
  return random_point_in_area(rng, polygon, margin, circle, avoid, {});
}

// Draws points in the polygon's bounding box, cut down to the circle's box if there is one, and
// returns the first that passes every test. An empty polygon contains nothing, so it ends in no
// point after 24 tries.
std::optional<Point> random_point_in_area(std::uint32_t& rng, std::span<const Point> polygon, double margin,
                                          std::optional<Circle> circle, std::span<const Path> avoid,
                                          std::span<const Path> avoid_too) {
  double min_x = INFINITY, min_z = INFINITY, max_x = -INFINITY, max_z = -INFINITY;
  for (const Point& p : polygon) {
    min_x = ov_base::min_num(min_x, p.x);
    min_z = ov_base::min_num(min_z, p.z);
    max_x = ov_base::max_num(max_x, p.x);
    max_z = ov_base::max_num(max_z, p.z);
  }
  if (circle) {
    min_x = ov_base::max_num(min_x, circle->centre.x - circle->radius);
    max_x = ov_base::min_num(max_x, circle->centre.x + circle->radius);
    min_z = ov_base::max_num(min_z, circle->centre.z - circle->radius);
    max_z = ov_base::min_num(max_z, circle->centre.z + circle->radius);
  }
  for (int attempt = 0; attempt < 24; ++attempt) {
    // Both draws come before any test, so each attempt advances the generator by two however it
    // ends.
    const double u1 = random_unit(rng);
    const double u2 = random_unit(rng);
    const Point p{min_x + u1 * (max_x - min_x), min_z + u2 * (max_z - min_z)};
    if (circle) {
      const double dx = p.x - circle->centre.x;
      const double dz = p.z - circle->centre.z;
      if (dx * dx + dz * dz > circle->radius * circle->radius) continue;
    }
    const auto in_any = [&](std::span<const Path> areas) {
      return std::any_of(areas.begin(), areas.end(), [&](const Path& a) { return point_in_polygon(p.x, p.z, a); });
    };
    if (in_any(avoid) || in_any(avoid_too)) continue;
    if (!inside_with_margin(p.x, p.z, polygon, margin)) continue;
    return p;
  }
  return std::nullopt;
}

// Both edges are inclusive: x from −10 to 70 needs chunks −1, 0 and 1. An area whose end chunk
// lies before its start chunk checks nothing and counts as covered.
bool props_cover_area(const world_data::Props& props, double x0, double z0, double x1, double z1) {
  const auto chunk = [](double v) { return ov_base::saturating_cast<std::int32_t>(std::floor(v / 64.0)); };
  for (std::int32_t j = chunk(z0); j <= chunk(z1); ++j) {
    for (std::int32_t i = chunk(x0); i <= chunk(x1); ++i) {
      if (!props.props.contains(ov_world::ChunkCoord{i, j})) return false;
      // Saturated coordinates can reach INT32_MAX, where the loop's increment would overflow.
      if (i == INT32_MAX) break;
    }
    if (j == INT32_MAX) break;
  }
  return true;
}

}  // namespace ov_sim::systems::life
