/*
 * Turns one tick's event records into particle and ice requests appended to the shared `Effects`.
 * `event_effects` walks the list in order, picks a branch by the record type an event holds, and
 * either pushes requests directly or hands the record to a helper such as `blow`, `missile_strike`
 * or `bolt`. The helpers look bodies up in the views for directions and places, and a missing view
 * gives a weaker or default effect, or none, instead of an error. Requests leave in the order they
 * were pushed, and `bolt` also draws from the random state in `Effects`, so reordering events or
 * draws changes the output.
 */
#include "ov_app/present/effects/events.hpp"

#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"
#include "ov_sim/records/collision.hpp"
#include "ov_sim/records/fight_events.hpp"
#include "ov_sim/records/foe_events.hpp"
#include "ov_sim/records/horse_events.hpp"
#include "ov_sim/records/item_events.hpp"
#include "ov_sim/records/spell_events.hpp"
#include "ov_sim/records/use_events.hpp"
#include "ov_sim/records/wild_events.hpp"

#include <algorithm>
#include <cmath>

namespace ov_app::effects {
namespace {

using Point = std::array<double, 3>;

using ov_sim::view::find_view;

// Unit direction in the ground plane, height dropped: (3, 4) gives (0.6, 0, 0.8). Two points one
// above the other give the zero vector, which callers take as "no direction", so an offset along
// it moves nothing.
std::array<float, 3> flat_dir(double dx, double dz) {
  const double len = std::sqrt(dx * dx + dz * dz);
  // Written as a negation so that a NaN length is turned away along with zero, before the
  // division.
  if (!(len > 0.0)) return {0.0f, 0.0f, 0.0f};
  return {static_cast<float>(dx / len), 0.0f, static_cast<float>(dz / len)};
}

// From a body's view towards a point; 0 without the view.
std::array<float, 3> dir_from(const ov_sim::view::EntityView* from, const Point& p) {
  if (from == nullptr) return {0.0f, 0.0f, 0.0f};
  return flat_dir(p[0] - from->pos[0], p[2] - from->pos[2]);
}

Point up(const Point& p, double h) { return {p[0], p[1] + h, p[2]}; }

// Appends a request and returns it so that the caller can fill in the rest. Every caller finishes
// with the reference before the next push, because a growing list may move its elements.
EffectRequest& push(Effects& e, std::uint64_t kind, const Point& at) {
  e.requests.push_back(request_at(kind, at));
  return e.requests.back();
}

constexpr std::array<std::array<float, 3>, 4> kSurfaceTints{
    {{0.52f, 0.494f, 0.468f}, {0.39f, 0.39f, 0.442f}, {0.312f, 0.52f, 0.208f}, {0.572f, 0.364f, 0.208f}}};

// Chips of the struck surface, lifted 0.05 so they start clear of it, then a second effect for
// codes 1 to 3. Any other code gets the chips alone.
void surface_chips(Effects& e, std::uint8_t m, const Point& p, std::array<float, 3> d) {
  EffectRequest& chips = push(e, 3, up(p, 0.05));
  chips.dir = d;
  chips.count = m == 2 ? 4 : 12;
  // Codes 1 to 3 take rows 0 to 2; 0 and everything above 3 share the last row. The range test
  // comes first, so code 0 never reaches `m - 1`.
  chips.tint = kSurfaceTints[m >= 1 && m <= 3 ? m - 1 : 3];
  if (m == 1) {
    EffectRequest& s = push(e, 0, p);
    s.count = 9;
    s.tint = {1.1f, 1.1f, 1.21f};
  } else if (m == 2) {
    EffectRequest& s = push(e, 0, p);
    s.count = 16;
    s.tint = {1.3f, 1.3f, 1.69f};
  } else if (m == 3) {
    EffectRequest& s = push(e, 49, p);
    s.strength = 0.4f;
    s.speed = 1.2f;
  }
}

// Drops and spray over a water surface, all scaled from one strength: 0.12 gives drops of speed
// 0.62 and rise 0.72, and spray of speed 0.92.
void splash(Effects& e, float s, const Point& p) {
  EffectRequest& drops = push(e, 4, up(p, 0.02));
  drops.strength = s;
  drops.speed = s + 0.5f;
  drops.rise = s + 0.6f;
  push(e, 6, up(p, 0.03)).speed = s + 0.8f;
}

// One crystal shatter and five particle kinds at the same point. A shard that freezes its foe sets
// this off twice in a tick, once for the freeze and once for the strike; the feed test expects
// both, with the kinds in this order.
void ice_burst(Effects& e, const Point& p) {
  e.ice_requests.push_back({IceKind::Shatter, 0, p});
  for (const std::uint64_t kind : {37u, 35u, 38u, 36u, 39u}) push(e, kind, p);
}

void fire_burst(Effects& e, const Point& p) {
  push(e, 57, up(p, 0.2));
  push(e, 7, up(p, 0.1));
  EffectRequest& embers = push(e, 8, p);
  embers.count = 26;
  embers.speed = 2.4f;
  push(e, 9, p);
}

// The same numbers as `dust` at strength 0.5, whose speed would be 1 + 0.25.
void heavy_dust(Effects& e, const Point& p) {
  EffectRequest& d = push(e, 49, p);
  d.strength = 0.5f;
  d.speed = 1.25f;
}

void flash(Effects& e, const Point& p) {
  push(e, 27, p);
  EffectRequest& s = push(e, 0, p);
  s.count = 22;
  s.tint = {1.5f, 1.5f, 2.25f};
  push(e, 28, p);
}

// Effects of a blow by what the struck body is made of. Without the attacker's view the direction
// is zero and the effects sit exactly on the point of impact; without the target's view they are
// those of class 1.
void blow(Effects& e, const ov_sim::systems::combat::BlowLanded& b, std::span<const ov_sim::view::EntityView> views) {
  const Point p{b.x, b.y, b.z};
  const std::array<float, 3> d = dir_from(find_view(views, b.attacker), p);
  // Pulled back a quarter unit towards the attacker, so the effects start in front of the body and
  // not inside it: a blow from the west landing at x = 2 shows at x = 1.75.
  const Point q{p[0] - 0.25 * d[0], p[1], p[2] - 0.25 * d[2]};
  // The damage threshold is inclusive, and a marked blow counts as heavy however little it does.
  const bool heavy = b.damage >= 40.0 || b.marked;
  const ov_sim::view::EntityView* target = find_view(views, b.target);
  const std::uint8_t body_class = target != nullptr ? target->kind : 1;
  // Serves the classes that show only bits. It sets no count, so that stays as `request_at` made
  // it, unlike case 0, which chooses its own.
  const auto bits = [&](std::array<float, 3> tint) {
    EffectRequest& r = push(e, 45, q);
    r.dir = d;
    r.strength = heavy ? 1.0f : 0.0f;
    r.tint = tint;
  };
  switch (body_class) {
    case 0: {
      push(e, 0, q).count = heavy ? 14 : 8;
      EffectRequest& r = push(e, 45, q);
      r.dir = d;
      r.count = heavy ? 6 : 3;
      r.tint = {0.42f, 0.05f, 0.04f};
      break;
    }
    case 1:
    case 2: {
      EffectRequest& chips = push(e, body_class == 1 ? 1 : 2, q);
      chips.dir = d;
      chips.strength = heavy ? 1.0f : 0.0f;
      EffectRequest& s = push(e, 0, q);
      if (body_class == 1) {
        s.count = heavy ? 10 : 5;
        s.tint = {0.8f, 0.8f, 0.64f};
      } else {
        // No tint is set here: class 2's sparks keep the one the request starts with.
        s.count = heavy ? 12 : 6;
      }
      break;
    }
    case 5: bits({0.34f, 0.31f, 0.28f}); break;
    case 6: bits({0.25f, 0.17f, 0.1f}); break;
    // Classes 3, 4 and anything above 6 end here, with the same tint as the bits of class 0.
    default: bits({0.42f, 0.05f, 0.04f}); break;
  }
}

// Chooses by what was struck (`code`) first and by the missile's kind second: code 6 shows
// nothing, code 4 is water, and the rest go to the second switch.
void missile_strike(Effects& e, const ov_sim::systems::combat::ProjectileHit& h) {
  const Point p{h.x, h.y, h.z};
  const std::array<float, 3> d = flat_dir(h.dir_x, h.dir_z);
  const std::uint8_t s = h.code, k = h.kind;
  // Must come before the switch, where kinds 1, 2 and 3 burst whatever the code.
  if (s == 6) return;
  if (s == 4) {
    // In water kind 0 only splashes, and kind 4 and above leave no effect.
    if (k == 0) splash(e, 0.12f, p);
    else if (k == 1) push(e, 40, p).count = 14;
    else if (k == 2) ice_burst(e, p);
    else if (k == 3) flash(e, p);
    return;
  }
  switch (k) {
    case 0:
      // Only codes 0 to 3 are surfaces that chip, so with code 5 a missile of kind 0 shows
      // nothing, and one of kind 4 raises no dust.
      if (s < 4) surface_chips(e, s, p, d);
      break;
    case 1: fire_burst(e, p); break;
    case 3: flash(e, p); break;
    case 4:
      if (s < 4) heavy_dust(e, p);
      break;
    default: ice_burst(e, p); break;
  }
}

// Maps two numbers in 0..1 to a point on the unit sphere. Taking the height evenly from -1 to 1
// spreads points evenly over the surface, where an even angle would crowd them at the poles. For
// example (0.5, 0) gives (1, 0, 0) and (0, 0) gives the lowest point, (0, -1, 0).
std::array<double, 3> sphere_point(double u1, double u2) {
  const double z = 2.0 * u1 - 1.0;
  const double theta = ov_base::kTwoPi * u2;
  // Rounding can take 1 - z² just below zero near the poles; the clamp keeps the root from
  // becoming NaN.
  const double ring = std::sqrt(std::max(0.0, 1.0 - z * z));
  return {ring * std::cos(theta), z, ring * std::sin(theta)};
}

// A dust puff of strength w, its speed 1 + 0.5 w.
void dust(Effects& e, const Point& p, float w) {
  EffectRequest& d = push(e, 49, p);
  d.strength = w;
  d.speed = 1.0f + 0.5f * w;
}

void green_glints(Effects& e, const Point& p) {
  push(e, 47, p);
  push(e, 48, p);
}

// The horizontal way from body A to body B; A's facing when B is missing or stands where A stands.
std::array<float, 3> facing(const ov_sim::view::EntityView& a, const ov_sim::view::EntityView* b) {
  if (b != nullptr) {
    const std::array<float, 3> d = flat_dir(b->pos[0] - a.pos[0], b->pos[2] - a.pos[2]);
    // An exact comparison is enough: `flat_dir` returns either exact zeros or a unit vector.
    if (d != std::array<float, 3>{}) return d;
  }
  // Forward is (-sin h, -cos h), so heading 0 looks along -z and -π/2 along +x.
  return {static_cast<float>(-std::sin(a.heading)), 0.0f, static_cast<float>(-std::cos(a.heading))};
}

// Sparks where two bodies met: nothing when A is not in the views.
void sparks_between(Effects& e, std::span<const ov_sim::view::EntityView> views, std::uint32_t a, std::uint32_t b,
                    std::uint32_t count, std::array<float, 3> tint) {
  const ov_sim::view::EntityView* from = find_view(views, a);
  if (from == nullptr) return;
  const std::array<float, 3> d = facing(*from, find_view(views, b));
  // 0.75 in front of A and 1.3 above its position. B's view only turns the direction, so sparks
  // still appear when B is gone.
  EffectRequest& r = push(e, 0, {from->pos[0] + 0.75 * d[0], from->pos[1] + 1.3, from->pos[2] + 0.75 * d[2]});
  r.count = count;
  r.tint = tint;
}

// The view of a body by an id the log carries signed; none for ids that cannot be one.
const ov_sim::view::EntityView* find_signed(std::span<const ov_sim::view::EntityView> views, std::int32_t id) {
  // The sign test comes before the cast, so a negative id cannot wrap round to a large
  // valid-looking one.
  return id > 0 ? find_view(views, static_cast<std::uint32_t>(id)) : nullptr;
}

// The colours of the wild animals by their kind number; kinds past the table take kind 0's.
constexpr std::array<std::array<float, 3>, 8> kAnimalColours{{{0.5f, 0.42f, 0.32f},
                                                              {0.58f, 0.38f, 0.2f},
                                                              {0.42f, 0.3f, 0.2f},
                                                              {0.08f, 0.08f, 0.1f},
                                                              {0.5f, 0.4f, 0.28f},
                                                              {0.6f, 0.65f, 0.6f},
                                                              {0.3f, 0.45f, 0.2f},
                                                              {0.6f, 0.3f, 0.16f}}};
std::array<float, 3> animal_colour(unsigned kind) { return kAnimalColours[kind < kAnimalColours.size() ? kind : 0]; }

// Blood of a struck animal or beast, a little back towards the attacker.
void animal_struck(Effects& e, std::span<const ov_sim::view::EntityView> views, double force, const Point& p,
                   std::uint32_t attacker, std::array<float, 3> tint) {
  // Works like the blood in `blow` but with a shorter pull back, 0.15, and a lower threshold for
  // full strength, 25.
  const std::array<float, 3> d = dir_from(find_view(views, attacker), p);
  EffectRequest& r = push(e, 45, {p[0] - 0.15 * d[0], p[1], p[2] - 0.15 * d[2]});
  r.dir = d;
  r.strength = force >= 25.0 ? 1.0f : 0.0f;
  r.tint = tint;
}

// A heart of 22 sparkles over `c` drawn in the plane of `side`, and its glow.
void heart(Effects& e, const Point& c, std::array<float, 3> side) {
  constexpr double kTwoPi = 6.28318530717958647692;
  // Steps once round the curve x = 16 sin³t, y = 13 cos t - 5 cos 2t - 2 cos 3t - cos 4t, scaled
  // by 0.0125. Step 0 is the notch at the top, 0.0625 above `c`; step 11 is the tip, 0.2125 below
  // it. Stopping at 21 keeps the first point from being drawn twice.
  for (int i = 0; i < 22; ++i) {
    const double t = kTwoPi * i / 22.0;
    const double s = std::sin(t);
    const double x = 0.0125 * 16.0 * s * s * s;
    const double y = 0.0125 * (13.0 * std::cos(t) - 5.0 * std::cos(2.0 * t) - 2.0 * std::cos(3.0 * t) - std::cos(4.0 * t));
    push(e, 52, {c[0] + side[0] * x, c[1] + y, c[2] + side[2] * x}).count = 1;
  }
  push(e, 53, c);
}

// The heart over body `a` facing `b`: none when `a` is not in the views.
void heart_over(Effects& e, std::span<const ov_sim::view::EntityView> views, std::uint32_t a, std::uint32_t b) {
  const ov_sim::view::EntityView* over = find_view(views, a);
  if (over == nullptr) return;
  const ov_sim::view::EntityView* towards = find_view(views, b);
  // Without the other body's view the heart lies along the x axis.
  const std::array<float, 3> side =
      towards == nullptr ? std::array<float, 3>{1.0f, 0.0f, 0.0f}
                         : flat_dir(towards->pos[0] - over->pos[0], towards->pos[2] - over->pos[2]);
  heart(e, up(over->pos, 2.0), side);
}

}  // namespace

// Splits the line into segments, shifts each inner joint by a random offset, and pushes a core and
// a glow for each segment, sometimes a branch, and sparks at the end.
void bolt(Effects& e, std::array<double, 3> a, std::array<double, 3> b) {
  const Point ab{b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  const double length = std::sqrt(ab[0] * ab[0] + ab[1] * ab[1] + ab[2] * ab[2]);
  std::uint32_t n = ov_base::saturating_cast<std::uint32_t>(std::round(1.6 * length));
  // At least four segments, even for a bolt of no length: length 2 rounds to 3 and becomes 4,
  // length 10 gives 16.
  if (n < 5) n = 4;
  // The shift grows with the length and reaches its cap of 0.5 at 6.25.
  const double jitter = std::min(0.08 * length, 0.5);
  Point previous = a;
  for (std::uint32_t m = 1; m <= n; ++m) {
    // The last joint is `b` itself, neither interpolated nor shifted, so the bolt ends exactly on
    // its target.
    Point point = m == n ? b
                      : Point{a[0] + ab[0] * m / n, a[1] + ab[1] * m / n, a[2] + ab[2] * m / n};
    if (m < n) {
      // Each draw is its own statement because C++ leaves the order of argument evaluation open;
      // drawn inside the call, the two numbers could change places between compilers.
      const double u1 = draw(e.rng);
      const double u2 = draw(e.rng);
      const Point off = sphere_point(u1, u2);
      for (int c = 0; c < 3; ++c) point[c] += jitter * off[c];
    }
    const double seg = std::sqrt((point[0] - previous[0]) * (point[0] - previous[0]) +
                                 (point[1] - previous[1]) * (point[1] - previous[1]) +
                                 (point[2] - previous[2]) * (point[2] - previous[2]));
    // One particle for every 0.035 of the segment, rounded up, and at least two: a segment of 0.6
    // gets 18.
    const std::uint32_t c = std::max<std::uint32_t>(2, ov_base::saturating_cast<std::uint32_t>(std::ceil(seg / 0.035)));
    EffectRequest& core = push(e, 24, previous);
    core.to = point;
    core.count = c;
    EffectRequest& glow = push(e, 25, previous);
    glow.to = point;
    // A quarter of the core's count, rounded up so it never reaches zero: 18 gives 5, and 2 gives
    // 1.
    glow.count = (c + 3) / 4;
    // This draw is used up for every segment, the three below only when a branch grows, so
    // changing the threshold shifts all later random numbers too.
    if (draw(e.rng) < 0.3) {
      const double u4 = draw(e.rng);
      const double u5 = draw(e.rng);
      const double u6 = draw(e.rng);
      const Point off = sphere_point(u4, u5);
      // Branches reach 0.4 to 0.8 from the joint in any direction, up and down included.
      const double reach = 0.4 + 0.4 * u6;
      EffectRequest& branch = push(e, 26, point);
      branch.to = {point[0] + reach * off[0], point[1] + reach * off[1], point[2] + reach * off[2]};
    }
    previous = point;
  }
  EffectRequest& sparks = push(e, 0, b);
  sparks.count = 14;
  sparks.tint = {1.4f, 1.4f, 1.96f};
}

void event_effects(Effects& e, std::span<const ov_sim::events::Event> events,
                   std::span<const ov_sim::view::EntityView> views, std::uint32_t player) {
  namespace combat = ov_sim::systems::combat;
  namespace horse = ov_sim::systems::horse;
  namespace items = ov_sim::systems::items;
  // The first branch whose record type the event holds takes it; an event with none of these
  // records adds nothing.
  for (const ov_sim::events::Event& event : events) {
    if (const auto* sw = event.get<combat::SwingImpact>()) {
      const Point p{sw->x, sw->y, sw->z};
      surface_chips(e, sw->code, p, dir_from(find_view(views, sw->player), p));
    } else if (const auto* sh = event.get<combat::FoeShattered>()) {
      const Point p{sh->x, sh->y, sh->z};
      if (sh->fire) {
        push(e, 40, p).count = 14;
      } else {
        e.ice_requests.push_back({IceKind::Shatter, 0, p});
        for (const std::uint64_t kind : {37u, 43u, 44u, 38u, 39u}) push(e, kind, p);
        // Clear names the foe by id and carries no place, while the Shatter above has a place and
        // id 0. The feed test expects the ice on the body to be gone in this same frame.
        e.ice_requests.push_back({IceKind::Clear, sh->foe, {}});
      }
    } else if (const auto* bb = event.get<combat::BlowBlocked>()) {
      sparks_between(e, views, bb->defender, bb->attacker, 8, {1.0f, 1.0f, 1.0f});
    } else if (const auto* bp = event.get<combat::BlowParried>()) {
      // The host player's own parry throws more and brighter sparks than anyone else's; for a
      // broken guard below it is the other way round, 14 plain against 22 bright.
      const bool mine = bp->defender == player;
      sparks_between(e, views, bp->defender, bp->attacker, mine ? 26 : 20,
                     mine ? std::array<float, 3>{1.6f, 1.6f, 2.56f} : std::array<float, 3>{1.4f, 1.4f, 1.96f});
    } else if (const auto* gb = event.get<combat::GuardBroken>()) {
      const bool mine = gb->defender == player;
      sparks_between(e, views, gb->defender, gb->attacker, mine ? 14 : 22,
                     mine ? std::array<float, 3>{1.0f, 1.0f, 1.0f} : std::array<float, 3>{1.5f, 1.5f, 2.25f});
    } else if (const auto* ld = event.get<ov_sim::systems::collision::Landed>()) {
      const ov_sim::view::EntityView* v = find_view(views, ld->id);
      // Landings at speed 4 or less raise nothing. Above that the strength is an eighth of the
      // speed, capped at 1: speed 6 gives 0.75, and 8 or more gives 1.
      if (v != nullptr && ld->speed > 4.0) dust(e, v->pos, static_cast<float>(std::min(ld->speed / 8.0, 1.0)));
    } else if (const auto* dg = event.get<horse::Dodged>()) {
      if (const ov_sim::view::EntityView* v = find_signed(views, dg->player)) heavy_dust(e, v->pos);
    } else if (const auto* dm = event.get<horse::Dismounted>()) {
      const ov_sim::view::EntityView* v = find_signed(views, dm->rider);
      // Only a rider who was thrown raises dust; getting down by choice shows nothing.
      if (v != nullptr && dm->thrown) dust(e, v->pos, 1.0f);
    } else if (const auto* tr = event.get<horse::HorseTrampled>()) {
      if (const ov_sim::view::EntityView* v = find_view(views, tr->target)) {
        EffectRequest& chips = push(e, 2, up(v->pos, 0.8));
        chips.dir = {0.0f, 1.0f, 0.0f};
        chips.strength = 1.0f;
        push(e, 0, up(v->pos, 0.8)).count = 12;
      }
    } else if (const auto* bs = event.get<combat::BeastSlain>()) {
      dust(e, {bs->x, bs->y, bs->z}, 0.6f);
    } else if (const auto* lt = event.get<items::LootTaken>()) {
      green_glints(e, up({lt->x, lt->y, lt->z}, 0.1));
    } else if (const auto* hw = event.get<ov_sim::systems::player::HealingWindCast>()) {
      for (const std::uint64_t kind : {31u, 32u, 33u}) {
        // The speed follows the spell's radius, so a wider cast spreads faster: radius 3.5 gives
        // 5.
        push(e, kind, {hw->x, hw->y, hw->z}).speed = static_cast<float>(hw->radius / 0.7);
      }
    } else if (const auto* fr = event.get<combat::FoeRooted>()) {
      push(e, 34, {fr->x, fr->y, fr->z});
      dust(e, {fr->x, fr->y, fr->z}, 0.8f);
    } else if (const auto* co = event.get<items::ChestOpened>()) {
      green_glints(e, up({co->x, co->y, co->z}, 0.5));
      dust(e, up({co->x, co->y, co->z}, 0.4), 0.4f);
    } else if (const auto* ff = event.get<ov_sim::systems::fighters::FighterFelled>()) {
      dust(e, {ff->x, ff->y, ff->z}, ff->died != 0 ? 0.7f : 0.5f);
    } else if (const auto* b = event.get<combat::BlowLanded>()) {
      blow(e, *b, views);
    } else if (const auto* f = event.get<combat::FoeFrozen>()) {
      ice_burst(e, {f->x, f->y, f->z});
    } else if (const auto* h = event.get<combat::ProjectileHit>()) {
      missile_strike(e, *h);
    } else if (const auto* s = event.get<ov_sim::systems::foes::spawn::FoeSpawned>()) {
      push(e, 51, {s->x, s->y, s->z});
      EffectRequest& d = push(e, 49, {s->x, s->y, s->z});
      d.strength = 1.0f;
      d.speed = 1.5f;
    } else if (const auto* k = event.get<combat::FoeSlain>()) {
      EffectRequest& d = push(e, 49, {k->x, k->y, k->z});
      d.strength = 0.8f;
      d.speed = 1.4f;
    } else if (const auto* w = event.get<ov_sim::systems::collision::Splashed>()) {
      splash(e, static_cast<float>(w->strength), {w->x, w->y, w->z});
    } else if (const auto* a = event.get<ov_sim::systems::life::WildSplash>()) {
      const auto c = a->kind;
      using ov_sim::systems::life::WildKind;
      // A splash by the animal's size: drops leave at 0.85 for a deer, 0.65 for a fish and 0.58
      // for the rest.
      splash(e, c == WildKind::Deer ? 0.35f : c == WildKind::Fish ? 0.15f : 0.08f, {a->x, a->y, a->z});
    } else if (const auto* ah = event.get<combat::AnimalHit>()) {
      animal_struck(e, views, ah->damage, {ah->x, ah->y, ah->z}, ah->attacker, animal_colour(ah->kind));
    } else if (const auto* bh = event.get<combat::BeastHit>()) {
      animal_struck(e, views, bh->damage, {bh->x, bh->y, bh->z}, bh->attacker, {0.62f, 0.55f, 0.45f});
    } else if (const auto* wk = event.get<combat::WildKilled>()) {
      const Point p{wk->x, wk->y, wk->z};
      const float w = wk->kind == 1 ? 0.8f : 0.3f;
      // This local hides the function `dust` for the rest of the branch, which is why its speed
      // formula is written out here.
      EffectRequest& dust = push(e, 49, p);
      dust.strength = w;
      dust.speed = 1.0f + 0.5f * w;
      // Killer 0 means no killer, so the lookup is skipped and the blood gets no direction.
      const ov_sim::view::EntityView* source = wk->killer != 0 ? find_view(views, wk->killer) : nullptr;
      EffectRequest& blood = push(e, 45, up(p, wk->kind == 1 ? 0.8 : 0.2));
      blood.dir = dir_from(source, p);
      blood.strength = 1.0f;
      blood.tint = animal_colour(wk->kind);
    } else if (const auto* ws = event.get<ov_sim::systems::life::WildStartled>()) {
      const auto c = static_cast<unsigned>(ws->kind);
      // Only kinds 2 to 4 leave something behind when startled, in counts of 2, 4 and 3.
      if (c >= 2 && c <= 4) {
        EffectRequest& r = push(e, 46, {ws->x, ws->y, ws->z});
        r.count = c == 2 ? 2 : c == 3 ? 4 : 3;
        r.tint = animal_colour(c);
      }
    } else if (const auto* pt = event.get<items::PartnersTended>()) {
      // Called once each way, so each partner in the views gets a heart, turned along the line to
      // the other.
      heart_over(e, views, pt->player, pt->partner);
      heart_over(e, views, pt->partner, pt->player);
    } else if (const auto* hd = event.get<ov_sim::systems::player::Healed>()) {
      // A healing that restored nothing shows no glow.
      if (hd->amount > 0.0) {
        if (const ov_sim::view::EntityView* v = find_view(views, hd->target)) {
          // The host player's own healing uses a kind of its own, 30 instead of 29; from an amount
          // of 30 upwards either one shows at full strength.
          push(e, hd->target == player ? 30 : 29, v->pos).strength = hd->amount >= 30.0 ? 1.0f : 0.0f;
        }
      }
    } else if (const auto* l = event.get<combat::LightningLeap>()) {
      bolt(e, {l->from_x, l->from_y, l->from_z}, {l->to_x, l->to_y, l->to_z});
    }
  }
}

}  // namespace ov_app::effects
