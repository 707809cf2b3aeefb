/*
 * Runs one tick of wolf behaviour, pack by pack. `wolves_system` gathers the wolves as views,
 * picks prey for each, then lets packs share an alarm, wounded wolves break off and one wolf per
 * pack start an attack. Only after that does each wolf move according to its state, and its view
 * is written back. Entry k of the choices belongs to view k, so the two lists must stay in step
 * for the whole tick. Bites are queued during movement and dealt at the end. `nearest_threat` and
 * `flee_step` supply the fear of threat points and fires that both turn-taking and movement
 * respect.
 */
#include "ov_sim/systems/life/wolves.hpp"

#include "ov_base/angle.hpp"
#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"
#include "ov_base/sorting.hpp"
#include "ov_sim/systems/fighters/blows.hpp"
#include "ov_sim/systems/foes/skeletons.hpp"
#include "ov_sim/tick.hpp"
#include "ov_world/chunk_coord.hpp"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace ov_sim::systems::life::wolves {

namespace {

using hunters::HunterContext;
using hunters::HunterView;
using hunters::Neighbour;
using hunters::Prey;
namespace tune = hunters::tune;

// The side of a chunk, metres.
constexpr double kWolfChunkSide = 64.0;
// Seconds a wolf keeps fleeing once a threat came near it while it hunted.
constexpr double kWolfFleeTime = 1.2;
// Turn rate of a lunging wolf toward its prey, rad/s.
constexpr double kWolfLungeTurnRate = 2.5;
// Wander radius around the pack's home.
constexpr double kWolfWanderRadius = 8.0;

// The state each wolf of a pack would take a turn from.
bool wolf_can_take_turn(std::uint8_t state) {
  // The other states, such as winding up, recovering or fleeing, have to finish before the wolf
  // can attack again.
  return state == fighting::kFoeReady || state == foes::skeletons::kFoeCircling;
}

// Wolves without a home all share the key -1 and so take turns as one pack. The key is 64 bits
// wide so that -1 can't match a 32-bit camp number.
std::int64_t wolf_pack_key(const HunterView& view) {
  return view.mind.home ? std::int64_t{view.mind.home->camp} : std::int64_t{-1};
}

// A straight blend: with a day value of 10, a night value of 14 and `night` at 0.5 it gives 12.
// `night` isn't clamped here.
double wolf_by_night(double day, double night_value, double night) { return day + (night_value - day) * night; }

// Heading 0 looks along -z and π/2 along -x. This undoes the velocity formula of the lunge, vx =
// -sin(heading) and vz = -cos(heading).
double wolf_heading_along(const components::Body& body) { return ov_base::atan2(-body.vx, -body.vz); }

// The chunk coordinate of a world coordinate: floor(v / 64) held to the 32-bit range, 0 for not a number.
std::int32_t wolf_chunk_of(double v) { return ov_base::saturating_cast<std::int32_t>(std::floor(v / kWolfChunkSide)); }

// The unit vector (dx, dz) / its length, times `speed`; a zero vector stays zero.
std::pair<double, double> wolf_toward(double dx, double dz, double speed) {
  const double length = std::sqrt(dx * dx + dz * dz);
  // Written as a negation so that a length that is not a number also gives a zero vector. For
  // example, (3, 4) at speed 10 gives (6, 8).
  if (!(length > 0.0)) return {0.0, 0.0};
  return {dx / length * speed, dz / length * speed};
}


// What the phases of one tick share. It holds references and this tick's blended ring and pause,
// so it must not outlive the `wolves_system` call that makes it.
struct WolfTick {
  HunterContext& cx;
  WolfScratch& s;
  double ring = 0.0;
  double pause = 0.0;
};

// Null means the wolf has no prey now. The choice is read afresh at each call, so prey passed on
// by a packmate or dropped on breaking off counts at once in the later phases.
const Prey* wolf_prey(const WolfTick& wt, std::size_t k) {
  const WolfChoice& choice = wt.s.choices[k];
  return choice.found ? &wt.s.hunt.prey[choice.prey] : nullptr;
}

// Phase 2: a wolf that has prey alerts its calm packmates, who take the same prey.
void wolf_alert_packs(WolfTick& wt) {
  std::vector<HunterView>& views = wt.s.hunt.views;
  for (std::size_t c = 0; c < views.size(); ++c) {
    if (!wt.s.choices[c].found || !views[c].mind.home) continue;
    const std::uint32_t camp = views[c].mind.home->camp;
    for (std::size_t k = 0; k < views.size(); ++k) {
      fighting::Mind& mind = views[k].mind;
      // Only calm wolves are roused: one already hunting keeps its own prey, and one running home
      // isn't called back. If only wolf 1 of wolves 0, 1 and 2 has prey, both others take its
      // choice. Homeless wolves neither give nor get the alarm.
      if (k == c || !mind.home || mind.home->camp != camp || mind.alert != 0) continue;
      mind.alert = 1;
      mind.reach_time = 0.0;
      wt.s.choices[k] = wt.s.choices[c];
    }
  }
}

// Phase 3: wounded hunting wolves break off. The first wolf of a pack, its leader, gives up sooner when it has
// a home to run to.
void wolf_break_off(WolfTick& wt) {
  const Tuning& t = wt.cx.tuning;
  std::vector<HunterView>& views = wt.s.hunt.views;
  for (std::size_t k = 0; k < views.size(); ++k) {
    HunterView& view = views[k];
    // A wolf in mid-lunge is let through and can break off only once the lunge is over.
    if (view.mind.alert != 1 || view.foe.state == hunters::kFoeRush) continue;
    const std::int64_t key = wolf_pack_key(view);
    // The leader is the first view with its pack key. This is worked out anew each tick, so when
    // the leader is gone the next wolf in view order takes the part.
    bool leader = true;
    for (std::size_t j = 0; j < k && leader; ++j) leader = wolf_pack_key(views[j]) != key;
    const double health = view.health.current;
    const bool weak = health < tune::wolf_flee_health(t) * view.health.maximum;
    // With a maximum health of 100, a leader that has a home breaks off below 60. The others, and
    // a leader without a home, wait for the tuned flee share.
    const bool breaks = leader ? weak || (view.mind.home && health < 0.6 * view.health.maximum) : weak;
    if (!breaks) continue;
    // Alert 2 sends the wolf home. A homeless wolf keeps alert 1, so the test above catches it
    // again while it stays weak.
    if (view.mind.home) {
      view.mind.alert = 2;
      view.foe.engaged = 0;
    }
    // Without this, the wolf could still be picked to attack or go on moving toward its prey in
    // this same tick.
    wt.s.choices[k].found = false;
    // A staggering wolf finishes its stagger first; entering another state here would cut it
    // short.
    if (view.foe.state != fighting::kFoeStagger) view.foe.enter(hunters::kFoeFlee, 0.0);
  }
}

// Phase 4: each pack picks at most one wolf to wind up, the one best placed behind its prey.
void wolf_take_turns(WolfTick& wt) {
  const Tuning& t = wt.cx.tuning;
  std::vector<HunterView>& views = wt.s.hunt.views;
  std::vector<PackMember>& packs = wt.s.packs;
  packs.clear();
  // Pairs each view with its pack key, so that sorting brings packmates next to each other without
  // moving the views, whose indices the choices depend on.
  for (std::size_t k = 0; k < views.size(); ++k) packs.push_back({wolf_pack_key(views[k]), k});
  // By key, keeping view order within a key.
  ov_base::stable_sort_small(packs, [](const PackMember& a, const PackMember& b) { return a.key < b.key; });
  const double cycle = tune::wolf_lunge_time(t) + tune::wolf_windup(t) + wt.pause;
  for (std::size_t first = 0; first < packs.size();) {
    std::size_t end = first;
    while (end < packs.size() && packs[end].key == packs[first].key) ++end;
    bool busy = false;
    // One packmate winding up or lunging blocks the whole pack, which keeps a pack to a single
    // attacker at a time.
    for (std::size_t m = first; m < end; ++m) {
      const std::uint8_t state = views[packs[m].view].foe.state;
      busy = busy || state == fighting::kFoeWindUp || state == hunters::kFoeRush;
    }
    std::optional<std::size_t> winner{};
    double best = 0.0;
    for (std::size_t m = first; m < end && !busy; ++m) {
      const std::size_t k = packs[m].view;
      const HunterView& view = views[k];
      const Prey* prey = wolf_prey(wt, k);
      if (prey == nullptr || !wolf_can_take_turn(view.foe.state)) continue;
      if (view.hunter.cooldown > 0.0 || view.hunter.flee_time > 0.0 || view.foe.knockback_time > 0.0 ||
          view.foe.hold_time > 0.0 || !hunters::same_level(view, *prey)) {
        continue;
      }
      const double d = hunters::flat_distance(view.body.x, view.body.z, prey->x, prey->z);
      // Closer than 1 m there is no room to leap, and beyond the ring plus 2 m the prey is too
      // far. The negated form also rejects a distance that is not a number.
      if (!(1.0 <= d && d <= wt.ring + 2.0)) continue;
      // Prey close to a threat point or a fire is left alone, though the distance is shorter than
      // the one at which a wolf itself takes fright.
      if (nearest_threat(wt.cx, prey->x, prey->z, 0.7 * tune::wolf_threat_radius(t))) continue;
      // 0 straight in front of the prey, π straight behind it.
      const double behind = std::fabs(ov_base::wrap_angle(
          hunters::heading_toward(prey->x, prey->z, view.body.x, view.body.z) - prey->heading));
      // A wolf straight behind at 4 m scores 3.14 - 0.6 = 2.54, one straight in front at 2 m
      // scores -0.3. The id adds at most 0.006, just enough to settle near ties the same way each
      // time.
      const double score = behind - 0.15 * d + static_cast<double>(view.id % 7) * 0.001;
      if (!winner || score > best) {
        winner = k;
        best = score;
      }
    }
    if (winner) {
      HunterView& w = views[*winner];
      w.foe.enter(fighting::kFoeWindUp, tune::wolf_windup(t));
      w.hunter.charge = false;
      w.body.vx = 0.0;
      w.body.vz = 0.0;
      fighters::send_fighting_event_14(*wt.cx.fight.events, w.id);
      for (std::size_t m = first; m < end; ++m) {
        const std::size_t k = packs[m].view;
        // With a cycle of 3 s and a pause of 2 s, the winner waits 2.5 × 2 + 3 = 8 s and its
        // packmates 3 s, so the next turn tends to go to another wolf. Taking the larger value
        // keeps a longer wait that is already running.
        const double q = k == *winner ? 2.5 * wt.pause + cycle : cycle;
        views[k].hunter.cooldown = ov_base::max_num(views[k].hunter.cooldown, q);
      }
    }
    first = end;
  }
}

void wolf_ready(WolfTick& wt, HunterView& view, const Prey* prey, const hunters::HuntClock& clock) {
  HunterContext& cx = wt.cx;
  const Tuning& t = cx.tuning;
  components::Body& body = view.body;
  const std::vector<Neighbour>& list = wt.s.hunt.neighbours;
  // A pushed wolf keeps the velocity of the push; steering here would cancel it.
  if (clock.pushed) return;
  if (prey == nullptr) {
    view.foe.state = fighting::kFoeReady;
    hunters::roam_or_return(cx, view, list, clock.dt, tune::wolf_trot_speed(t), tune::wolf_wander_speed(t),
                            kWolfWanderRadius, tune::wolf_accel(t), tune::wolf_turn_rate(t));
    return;
  }
  // Fear comes before the hunt. The first fleeing step is taken in this same tick, and the flee
  // time then holds the wolf to it for 1.2 s.
  if (nearest_threat(cx, body.x, body.z, tune::wolf_threat_radius(t))) {
    view.hunter.flee_time = kWolfFleeTime;
    view.foe.enter(hunters::kFoeFlee, 0.0);
    flee_step(cx, view, list, clock.dt);
    return;
  }
  const foes::cave_nav::CaveStep way =
      foes::cave_nav::next_cave_step(cx.world, cx.ways, {body.x, body.y, body.z}, {prey->x, prey->y, prey->z});
  const double d = hunters::flat_distance(body.x, body.z, prey->x, prey->z);
  const double most = tune::wolf_turn_rate(t) * clock.dt;
  // The exact comparison is meant: a next step that equals the prey's own position marks a direct
  // way. Otherwise the wolf runs to the way point below instead of circling.
  if (d <= wt.ring + 3.0 && way.x == prey->x && way.z == prey->z) {
    view.foe.state = foes::skeletons::kFoeCircling;
    // On average a change of direction every 7 s.
    if (clock.dt / 7.0 > combat::next_unit(cx.fight)) view.mind.circle_sign = -view.mind.circle_sign;
    // Aims half a radian further round the prey than the wolf stands now. With a ring of 4 m, a
    // wolf due +x of its prey heads for about (3.5, 1.9) from it. The aim moves along with the
    // wolf, so it keeps circling while being drawn onto the ring.
    const double a = ov_base::atan2(body.z - prey->z, body.x - prey->x) + 0.5 * view.mind.circle_sign;
    const double px = prey->x + wt.ring * ov_base::cos(a);
    const double pz = prey->z + wt.ring * ov_base::sin(a);
    // It hurries when more than 1.5 m off the ring, inside or outside, and slows down once on it.
    const double speed = tune::wolf_trot_speed(t) * (std::fabs(d - wt.ring) > 1.5 ? 1.2 : 0.7);
    const auto [dvx, dvz] = wolf_toward(px - body.x, pz - body.z, speed);
    hunters::steer_hunter(cx, view, dvx, dvz, clock.dt, tune::wolf_accel(t), list);
    const double hv = wolf_heading_along(body);
    const double hp = hunters::heading_toward(body.x, body.z, prey->x, prey->z);
    // Running, it looks along its way and a little toward the prey; slow, it watches the prey.
    const double moving = std::sqrt(body.vx * body.vx + body.vz * body.vz);
    const double facing = moving > 1.5 ? hv + 0.25 * ov_base::wrap_angle(hp - hv) : hp;
    body.heading = hunters::turn_toward(body.heading, facing, most);
    return;
  }
  // Ready serves for running up as well as resting, so a wolf still closing in can be given a turn
  // as soon as it is in range.
  view.foe.state = fighting::kFoeReady;
  const auto [dvx, dvz] = wolf_toward(way.x - body.x, way.z - body.z, tune::wolf_run_speed(t));
  hunters::steer_hunter(cx, view, dvx, dvz, clock.dt, tune::wolf_accel(t), list);
  body.heading = hunters::turn_toward(body.heading, wolf_heading_along(body), most);
}

void wolf_wind_up(WolfTick& wt, HunterView& view, const Prey* prey, const hunters::HuntClock& clock) {
  const Tuning& t = wt.cx.tuning;
  components::Body& body = view.body;
  if (!clock.pushed) {
    body.vx = 0.0;
    body.vz = 0.0;
  }
  if (prey == nullptr) {
    // When the prey is lost, the wind-up simply runs out and no leap follows.
    if (clock.time_up) view.foe.enter(fighting::kFoeReady, 0.0);
    return;
  }
  body.heading = hunters::turn_toward(body.heading, hunters::heading_toward(body.x, body.z, prey->x, prey->z),
                                      1.5 * tune::wolf_turn_rate(t) * clock.dt);
  // Until the time is up the wolf only turns, at a limited rate. The leap then sets its heading
  // outright: prey running at 4 m/s is led by 1 m.
  if (!clock.time_up) return;
  // It leaps at where the prey will be a quarter second on.
  body.heading = hunters::heading_toward(body.x, body.z, prey->x + 0.25 * prey->vx, prey->z + 0.25 * prey->vz);
  body.vx = -ov_base::sin(body.heading) * tune::wolf_lunge_speed(t);
  body.vz = -ov_base::cos(body.heading) * tune::wolf_lunge_speed(t);
  // Cleared at the start of each lunge, as it limits the lunge to a single bite.
  view.hunter.struck = false;
  view.foe.enter(hunters::kFoeRush, tune::wolf_lunge_time(t));
  fighters::send_fighting_event_15(*wt.cx.fight.events, view.id);
}

void wolf_recover(WolfTick& wt, HunterView& view, const Prey* prey, const hunters::HuntClock& clock) {
  HunterContext& cx = wt.cx;
  const Tuning& t = cx.tuning;
  components::Body& body = view.body;
  if (!clock.pushed) {
    if (prey == nullptr) {
      hunters::steer_hunter(cx, view, 0.0, 0.0, clock.dt, tune::wolf_accel(t), wt.s.hunt.neighbours);
    } else {
      // Backs off to the ring, facing the prey.
      const double d = hunters::flat_distance(body.x, body.z, prey->x, prey->z);
      // Inside the ring it trots straight away from the prey; at the ring or beyond, the wanted
      // speed is zero and it only turns to face it.
      const auto [dvx, dvz] =
          wolf_toward(body.x - prey->x, body.z - prey->z, d < wt.ring ? tune::wolf_trot_speed(t) : 0.0);
      hunters::steer_hunter(cx, view, dvx, dvz, clock.dt, tune::wolf_accel(t), wt.s.hunt.neighbours);
      body.heading = hunters::turn_toward(body.heading, hunters::heading_toward(body.x, body.z, prey->x, prey->z),
                                          0.6 * tune::wolf_turn_rate(t) * clock.dt);
    }
  }
  if (clock.time_up) view.foe.enter(fighting::kFoeReady, 0.0);
}

void wolf_flee(WolfTick& wt, HunterView& view, const hunters::HuntClock& clock) {
  HunterContext& cx = wt.cx;
  const Tuning& t = cx.tuning;
  if (clock.pushed) return;
  // There are two kinds of flight. A wolf with alert 2 runs home and stays in this state until its
  // alert is back at 0, while any other flees from threats until its flee time runs out.
  if (view.mind.alert == 2 && view.mind.home) {
    hunters::roam_or_return(cx, view, wt.s.hunt.neighbours, clock.dt, tune::wolf_run_speed(t),
                            tune::wolf_wander_speed(t), kWolfWanderRadius, tune::wolf_accel(t),
                            tune::wolf_turn_rate(t));
    if (view.mind.alert == 0) view.foe.state = fighting::kFoeReady;  // home and healed
    return;
  }
  flee_step(cx, view, wt.s.hunt.neighbours, clock.dt);
  if (view.hunter.flee_time <= 0.0) view.foe.state = fighting::kFoeReady;
}

void wolf_rush(WolfTick& wt, HunterView& view, const Prey* prey, const hunters::HuntClock& clock) {
  const Tuning& t = wt.cx.tuning;
  components::Body& body = view.body;
  if (prey != nullptr && !view.hunter.struck) {
    body.heading = hunters::turn_toward(body.heading, hunters::heading_toward(body.x, body.z, prey->x, prey->z),
                                        kWolfLungeTurnRate * clock.dt);
    // The gap is measured between the bodies' edges: centres 1.5 m apart with radii 0.5 and 0.4
    // leave 0.6 m.
    const double gap = hunters::flat_distance(body.x, body.z, prey->x, prey->z) - body.radius - prey->radius;
    if (gap <= tune::wolf_bite_reach(t) && hunters::same_level(view, *prey)) {
      // Set before the rest of the lunge runs, so later ticks neither bite again nor turn after
      // the prey. The bite itself is only queued here.
      view.hunter.struck = true;
      wt.s.hunt.strikes.push_back({view.entity, prey->entity, hunters::StrikeKind::Bite, 0.0});
    }
  }
  if (!clock.pushed) {
    // After a bite the wolf carries on at about a third of its speed; after a miss it goes on at
    // full speed until the time is up.
    const double speed = tune::wolf_lunge_speed(t) * (view.hunter.struck ? 0.35 : 1.0);
    body.vx = -ov_base::sin(body.heading) * speed;
    body.vz = -ov_base::cos(body.heading) * speed;
  }
  // Hit or miss, a lunge ends in recovery, never directly in a new attack.
  if (clock.time_up) view.foe.enter(foes::skeletons::kFoeRecover, tune::wolf_recover(t));
}

void wolf_state_step(WolfTick& wt, HunterView& view, const Prey* prey, const hunters::HuntClock& clock) {
  static const std::vector<Neighbour> kNoWolfNeighbours{};
  switch (view.foe.state) {
    case fighting::kFoeWindUp:
      wolf_wind_up(wt, view, prey, clock);
      return;
    case foes::skeletons::kFoeRecover:
      wolf_recover(wt, view, prey, clock);
      return;
    case fighting::kFoeStagger:
      if (!clock.pushed) {
        // The empty list makes a staggering wolf slow to a stop without being steered aside by its
        // neighbours.
        hunters::steer_hunter(wt.cx, view, 0.0, 0.0, clock.dt, tune::wolf_accel(wt.cx.tuning), kNoWolfNeighbours);
      }
      if (clock.time_up) view.foe.state = fighting::kFoeReady;
      return;
    case hunters::kFoeFlee:
      wolf_flee(wt, view, clock);
      return;
    case hunters::kFoeRush:
      wolf_rush(wt, view, prey, clock);
      return;
    case fighting::kFoeReady:
    case foes::skeletons::kFoeCircling:
      break;
    // A state that wolves don't use is reset to ready, and the wolf still moves this tick through
    // `wolf_ready`.
    default:
      view.foe.enter(fighting::kFoeReady, 0.0);
      break;
  }
  wolf_ready(wt, view, prey, clock);
}

}  // namespace

// The ring also sets how far away a wolf may stand and still be given a turn, and how near counts
// as close when choosing prey, so changing it shifts those limits too.
double wolf_ring(const Tuning& t, double night) {
  return wolf_by_night(tune::wolf_circle_day(t), tune::wolf_circle_night(t), night);
}

double wolf_pause(const Tuning& t, double night) {
  return wolf_by_night(tune::wolf_pause_day(t), tune::wolf_pause_night(t), night);
}

std::optional<hunters::ThreatPoint> nearest_threat(const HunterContext& cx, double x, double z, double r) {
  // Starting at `r` with a strict comparison, the search leaves out a point exactly `r` away and
  // keeps the first of two equally near ones.
  double best = r;
  std::optional<hunters::ThreatPoint> found{};
  for (const hunters::ThreatPoint& point : cx.threats) {
    const double d = hunters::flat_distance(point.x, point.z, x, z);
    if (best > d) {
      best = d;
      found = point;
    }
  }
  const auto& chunks = cx.props.props;
  if (chunks.empty()) return found;
  // Finds the chunks that the square around the point touches. For x = 60 and r = 10 the range is
  // floor(50 / 64) = 0 to floor(70 / 64) = 1.
  const std::int64_t i0 = wolf_chunk_of(x - r);
  const std::int64_t i1 = wolf_chunk_of(x + r);
  const std::int64_t j0 = wolf_chunk_of(z - r);
  const std::int64_t j1 = wolf_chunk_of(z + r);
  // Shares `best` and `found` with the loop above, so a fire is returned only if it is nearer than
  // every threat point.
  const auto look = [&](const world_data::PropsRecord& record) {
    for (const ov_world::chunk_data::FireProp& fire : record->props.fires) {
      const double d = hunters::flat_distance(fire.x, fire.z, x, z);
      if (best > d) {
        best = d;
        found = hunters::ThreatPoint{fire.x, fire.z};
      }
    }
  };
  // Rows outer, columns inner: the order of the props' own map. A square wider than the loaded chunks (a
  // radius out of all proportion) walks the map instead of every coordinate in it.
  const std::int64_t span = (i1 - i0 + 1) * (j1 - j0 + 1);
  if (span > static_cast<std::int64_t>(chunks.size())) {
    for (const auto& [coord, record] : chunks) {
      if (coord.i >= i0 && coord.i <= i1 && coord.j >= j0 && coord.j <= j1) look(record);
    }
    return found;
  }
  // The counters are 64 bits wide because the bounds may sit at the very end of the 32-bit range,
  // where a 32-bit counter could never pass `i1`.
  for (std::int64_t j = j0; j <= j1; ++j) {
    for (std::int64_t i = i0; i <= i1; ++i) {
      const auto at = chunks.find(ov_world::ChunkCoord{static_cast<std::int32_t>(i), static_cast<std::int32_t>(j)});
      if (at != chunks.end()) look(at->second);
    }
  }
  return found;
}

void flee_step(HunterContext& cx, HunterView& view, const std::vector<Neighbour>& neighbours, double dt) {
  const Tuning& t = cx.tuning;
  components::Body& body = view.body;
  // Looks 2 m further than the distance that starts the flight, so a wolf doesn't stop right at
  // the edge and take fright again.
  const auto threat = nearest_threat(cx, body.x, body.z, tune::wolf_threat_radius(t) + 2.0);
  if (!threat) {
    hunters::steer_hunter(cx, view, 0.0, 0.0, dt, tune::wolf_accel(t), neighbours);
    return;
  }
  const double dx = body.x - threat->x;
  const double dz = body.z - threat->z;
  const double length = std::sqrt(dx * dx + dz * dz);
  // Divides by the distance to get a direction, at 1.3 times the trot. Standing exactly on the
  // threat, dx and dz are zero and the divisor becomes 1, so the wolf stays put instead of getting
  // a velocity that is not a number.
  const double scale = 1.3 * tune::wolf_trot_speed(t) / (length == 0.0 ? 1.0 : length);
  hunters::steer_hunter(cx, view, dx * scale, dz * scale, dt, tune::wolf_accel(t), neighbours);
  body.heading = hunters::turn_toward(body.heading, wolf_heading_along(body), tune::wolf_turn_rate(t) * dt);
}

void wolves_system(combat::FightParam fight, ov_ecs::Res<spatial::Nearby> nearby,
                   ov_ecs::Res<foes::cave_nav::CaveWays> ways, ov_ecs::Res<combat::status::PlayWeather> weather,
                   ov_ecs::Res<fighting::Projectiles> projectiles, ov_ecs::Res<world_data::Props> props,
                   hunters::HunterQuery hunter_rows, hunters::FootingQuery footings,
                   ov_ecs::Local<WolfScratch> scratch) {
  WolfScratch& s = *scratch;
  if (!hunters::prepare_hunters(components::kKindWolf, *nearby, *projectiles, fight, hunter_rows, footings, s.hunt)) {
    return;
  }
  const Tuning& t = *fight.tuning;
  const ground::WorldAccess& world = **fight.ground;
  const hunters::HuntLight light = hunters::hunt_light(fight.clock->day_phase, *weather);
  HunterContext cx{.fight = fight,
                   .tuning = t,
                   .world = world,
                   .ways = *ways,
                   .props = *props,
                   .threats = s.hunt.threats,
                   .solids = s.hunt.solids};
  WolfTick wt{.cx = cx, .s = s, .ring = wolf_ring(t, light.night), .pause = wolf_pause(t, light.night)};
  const hunters::SenseParams sense{
      .radius = wolf_by_night(tune::wolf_sense_day(t), tune::wolf_sense_night(t), light.night),
      .give_up = wolf_by_night(tune::wolf_give_up_day(t), tune::wolf_give_up_night(t), light.night),
      .close = {.measure = hunters::CloseTest::Measure::CentreBelow, .limit = wt.ring + 2.5, .rush_is_close = false}};
  std::vector<HunterView>& views = s.hunt.views;

  // Choices.
  s.choices.clear();
  for (HunterView& view : views) {
    // Timers run down before the phases, so a cooldown that ends in this tick already allows a
    // turn in it.
    view.hunter.cooldown = ov_base::max_num(view.hunter.cooldown - kTickSeconds, 0.0);
    view.hunter.flee_time = ov_base::max_num(view.hunter.flee_time - kTickSeconds, 0.0);
    const auto chosen = hunters::choose_prey(cx, view, s.hunt.prey, sense, light);
    // The 0 is only a filler for wolves without prey; `found` must be checked before the index is
    // used.
    s.choices.push_back({chosen.has_value(), chosen.value_or(0)});
  }
  // The order matters: a wounded wolf roused by its pack can still break off in this tick, and one
  // that breaks off is out before turns are given.
  wolf_alert_packs(wt);
  wolf_break_off(wt);
  wolf_take_turns(wt);

  // Movement.
  for (std::size_t k = 0; k < views.size(); ++k) {
    HunterView& view = views[k];
    components::Body& body = view.body;
    // A held wolf, or one whose surroundings within 4 m aren't loaded, stands still and its state
    // is not stepped. The view is still stored, because the phases above may have changed it.
    if (view.foe.hold_time > 0.0 || !world.area_loaded(body.x - 4.0, body.z - 4.0, body.x + 4.0, body.z + 4.0)) {
      body.vx = 0.0;
      body.vz = 0.0;
      hunters::store_hunter_view(fight, hunter_rows, view);
      continue;
    }
    const hunters::HuntClock clock = hunters::clock_step(wt.cx.tuning, view);
    wolf_state_step(wt, view, wolf_prey(wt, k), clock);
    hunters::store_hunter_view(fight, hunter_rows, view);
  }

  // Dealt only once all views are written back, so no store in this tick can overwrite what a bite
  // changes.
  for (const hunters::Strike& strike : s.hunt.strikes) {
    hunters::deal_strike(fight, strike, tune::wolf_bite_damage(t), light.day_factor);
  }
}

}  // namespace ov_sim::systems::life::wolves
