/*
 * Runs the shared parts of a hunting animal's tick on working copies: `prepare_hunters` takes a
 * view of each living hunter of one kind and, if there is one, gathers prey, threat points and
 * start-of-tick positions. A view's target comes from `choose_prey`, its motion from
 * `steer_hunter` or `roam_or_return`, and `store_hunter_view` puts the result back into the world.
 * `mind.alert` carries the hunt from tick to tick: 0 is calm, 1 hunting, 2 walking home, and
 * arrival sets it to 0 again. Random draws come from the fight's shared stream, so their number
 * and order affect whatever draws next.
 */
#include "ov_sim/systems/life/hunters.hpp"

#include "ov_base/angle.hpp"
#include "ov_base/fatal.hpp"
#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"
#include "ov_rules/weather.hpp"
#include "ov_sim/systems/fighters/blows.hpp"
#include "ov_sim/systems/foes/blow_strength.hpp"
#include "ov_sim/tick.hpp"

#include <cmath>
#include <tuple>
#include <utility>

namespace ov_sim::systems::life::hunters {

namespace {

// A state's time is up this close to its length.
constexpr double kHuntTimeSlack = 1e-9;
// Height difference within which a hunter and its prey under different roofs still stand on one level.
constexpr double kHuntSameLevel = 2.0;
// Half side of the square around a body in which caves make a calm hunter look for a clear line of sight.
constexpr double kHuntCaveSquare = 3.0;
// A hunter going home is home this near to it.
constexpr double kHuntHomeReached = 2.0;
// A roaming hunter stands this near to its wander point.
constexpr double kHuntWanderReached = 0.6;

// Moves `from` into `to` field by field, the contribution list by swapping its storage rather than copying
// it: the list goes back and forth between the component and the view every tick, and a copy would allocate.
void hunt_move_foe(fighting::Foe& to, fighting::Foe& from) {
  // Afterwards `from` has no contributions. A view that is taken but never stored therefore leaves
  // its component with an empty list, and a view that has been stored no longer holds one.
  std::vector<fighting::Contribution> list;
  list.swap(from.contributions);
  to = from;  // `from`'s list is empty now: nothing is copied
  to.contributions.swap(list);
}

// Heading 0 looks along −z and a quarter turn along −x: a velocity of (−1, 0) gives atan2(1, 0) =
// π/2.
double hunt_heading_along(double vx, double vz) { return ov_base::atan2(-vx, -vz); }

// Expects `s` within 0..1, so callers clamp first. 0.25 gives 0.0625 × 2.5 = 0.156, and 0.5 stays
// 0.5.
double hunt_smoothstep(double s) { return s * s * (3.0 - 2.0 * s); }

// The two measures differ in more than name: the gap takes both radii off and includes its limit,
// the centre distance ignores the radii and excludes it. With centres 3 m apart and radii 0.8 and
// 0.4 the gap is 1.8.
bool hunt_is_close(const HunterView& view, const Prey& prey, const CloseTest& close) {
  if (close.rush_is_close && view.foe.state == kFoeRush) return true;
  const double centre = flat_distance(view.body.x, view.body.z, prey.x, prey.z);
  switch (close.measure) {
    case CloseTest::Measure::GapAtMost:
      return centre - view.body.radius - prey.radius <= close.limit;
    case CloseTest::Measure::CentreBelow:
      return centre < close.limit;
  }
  // Reached only when `measure` holds a value outside the enum, since both named cases return.
  ov_base::fatal("unknown close test {}", static_cast<int>(close.measure));
}

// The prey nearest to the hunter among those `counts` lets through; a later prey replaces the best only when
// strictly nearer.
template <class Counts>
std::optional<std::size_t> hunt_nearest(const HunterView& view, const std::vector<Prey>& prey, Counts&& counts) {
  // `best_d` means nothing until `best` is set, which is why the test below asks for `best` first.
  std::optional<std::size_t> best{};
  double best_d = 0.0;
  for (std::size_t i = 0; i < prey.size(); ++i) {
    if (!counts(prey[i])) continue;
    const double d = flat_distance(view.body.x, view.body.z, prey[i].x, prey[i].z);
    if (!best || d < best_d) {
      best = i;
      best_d = d;
    }
  }
  return best;
}

// While alert is 2, `choose_prey` returns nothing for a hunter with a home, so a hunt that was
// given up cannot restart before `roam_or_return` has brought the hunter home.
void hunt_give_up(HunterView& view) {
  view.mind.alert = 2;
  view.foe.engaged = 0;
}

}  // namespace

double heading_toward(double x, double z, double px, double pz) { return ov_base::atan2(-(px - x), -(pz - z)); }

double flat_distance(double x0, double z0, double x1, double z1) {
  const double dx = x1 - x0;
  const double dz = z1 - z0;
  return std::sqrt(dx * dx + dz * dz);
}

// Without the wrap, headings of 3.1 and −3.1 would count as 6.2 apart, though they differ by only
// 0.083.
double angle_off(const components::Body& body, double px, double pz) {
  return std::fabs(ov_base::wrap_angle(heading_toward(body.x, body.z, px, pz) - body.heading));
}

std::optional<HunterView> take_hunter_view(combat::FightParam& fight, HunterQuery& hunter_rows, FootingQuery& footings,
                                           ov_ecs::Entity entity) {
  auto row = combat::foe_of(fight, entity);
  if (!row) return std::nullopt;
  HunterView view{};
  view.entity = entity;
  view.id = std::get<0>(*row).value;
  view.body = std::get<2>(*row);
  view.health = std::get<3>(*row);
  // From here until the view is stored, the component's own contribution list is empty.
  hunt_move_foe(view.foe, std::get<4>(*row));
  if (const auto mind = fight.minds.get(entity)) view.mind = std::get<0>(*mind);
  if (const auto footing = footings.get(entity)) view.footing = std::get<0>(*footing);
  if (const auto hunter = hunter_rows.get(entity)) {
    view.hunter = std::get<0>(*hunter);
  } else {
    view.hunter = Hunter{.last_x = view.body.x, .last_z = view.body.z};
  }
  return view;
}

void store_hunter_view(combat::FightParam& fight, HunterQuery& hunter_rows, HunterView& view) {
  // The rows are looked up again because the entity may have gone since the view was taken; the
  // view's changes are then dropped.
  auto row = combat::foe_of(fight, view.entity);
  if (!row) return;
  std::get<2>(*row) = view.body;
  std::get<3>(*row) = view.health;
  hunt_move_foe(std::get<4>(*row), view.foe);
  if (auto mind = fight.minds.get(view.entity)) std::get<0>(*mind) = view.mind;
  if (auto hunter = hunter_rows.get(view.entity)) std::get<0>(*hunter) = view.hunter;
}

void gather_prey(const spatial::Nearby& nearby, combat::FightParam& fight, FootingQuery& footings,
                 std::vector<Prey>& prey) {
  prey.clear();
  // `players` holds indices into the nearby entries, not entities.
  for (const std::uint32_t index : nearby.players) {
    const spatial::NearbyEntry& entry = nearby.entry_at(index);
    if (!entry.active) continue;
    const auto player = combat::player_of(fight, entry.entity);
    if (!player) continue;
    const fighting::Combat& combat = std::get<3>(*player);
    // Relies on the numeric order of the combat states: a knocked-down player can still be hunted,
    // every state numbered above that cannot.
    if (combat.state > fighting::kCombatKnockedDown) continue;
    const components::Body& body = std::get<1>(*player);
    const auto footing = footings.get(entry.entity);
    prey.push_back({.x = body.x,
                    .y = body.y,
                    .z = body.z,
                    .vx = body.vx,
                    .vy = body.vy,
                    .vz = body.vz,
                    .heading = body.heading,
                    .radius = body.radius,
                    .entity = entry.entity,
                    .id = entry.id,
                    .under_roof = footing && std::get<0>(*footing).in_cave != 0,
                    .sheathed = combat.sheathed});
  }
}

// Fire bolts count wherever they fly, while foes must be in the nearby index. A burning hunter is
// listed too, so its own position can be among the threats.
void gather_threats(const fighting::Projectiles& projectiles, const spatial::Nearby& nearby, combat::FightParam& fight,
                    std::vector<ThreatPoint>& threats) {
  threats.clear();
  for (const fighting::Projectile& shot : projectiles.list) {
    if (shot.kind == fighting::ProjectileKind::FireBolt) threats.push_back({shot.x, shot.z});
  }
  for (const spatial::NearbyEntry& entry : nearby.entries) {
    const auto foe = combat::foe_of(fight, entry.entity);
    if (!foe) continue;
    const fighting::Foe& f = std::get<4>(*foe);
    if (f.burn_time > 0.0 && f.state != fighting::kFoeKilled) {
      threats.push_back({std::get<2>(*foe).x, std::get<2>(*foe).z});
    }
  }
}

double hunt_daylight(double day_phase) { return ov_rules::weather::daylight(day_phase); }

HuntLight hunt_light(double day_phase, const combat::status::PlayWeather& weather) {
  HuntLight light{};
  light.daylight = hunt_daylight(day_phase);
  light.night = 1.0 - light.daylight;
  light.day_factor = 1.0 - 0.25 * light.daylight;
  // A fog that is not a number leaves the rain alone to count. With rain 0.5 and fog 0.2 the
  // weather factor is 1 − 0.3 × 0.5 = 0.85.
  const double wet = std::isnan(weather.fog) ? weather.rain : ov_base::max_num(weather.rain, weather.fog);
  light.weather_factor = 1.0 - 0.3 * wet;
  return light;
}

bool same_level(const HunterView& view, const Prey& prey) {
  // A hunter without footing counts as standing in the open, the same reading `gather_prey` gives
  // a player without one.
  const bool roofed = view.footing && view.footing->in_cave != 0;
  return roofed == prey.under_roof || std::fabs(view.body.y - prey.y) <= kHuntSameLevel;
}

// Turns the short way round: from 3.0 toward −3.0 the wrapped difference is +0.283, so with `most`
// 0.1 the result is 3.1. The sum is not wrapped and may pass π.
double turn_toward(double h, double desired, double most) {
  return h + ov_base::clamp(ov_base::wrap_angle(desired - h), -most, most);
}

void steer_hunter(HunterContext& cx, HunterView& view, double desired_vx, double desired_vz, double dt, double accel,
                  const std::vector<Neighbour>& neighbours) {
  const Tuning& t = cx.tuning;
  components::Body& body = view.body;
  for (const Neighbour& other : neighbours) {
    if (other.entity == view.entity) continue;
    const double ox = body.x - other.x;
    const double oz = body.z - other.z;
    const double d = std::sqrt(ox * ox + oz * oz);
    const double c = other.radius + body.radius + 0.35;
    // The lower bound keeps the division by `d` from blowing up; two hunters on the very same spot
    // do not push each other.
    if (d < c && d > 1e-6) {
      // Multiplied by the offset of length `d`, this adds a speed of 4 × (c − d) / c. Two hunters
      // of radius 0.5 have c = 1.35, so at 0.675 apart each is pushed at 2.
      const double push = (c - d) / c * 4.0 / d;
      desired_vx += push * ox;
      desired_vz += push * oz;
    }
  }
  // Measured after the separation, so that the look ahead follows the direction the hunter is
  // really being pushed in. Below 0.1 that direction means little and solids are not looked for.
  const double s = std::sqrt(desired_vx * desired_vx + desired_vz * desired_vz);
  if (s > 0.1) {
    const double ahead = 0.25 * s + 1.6;
    cx.world.solids_near(body.x, body.z, 1.0 + ahead, cx.solids);
    const double ux = desired_vx / s;
    const double uz = desired_vz / s;
    for (const ground::Solid& solid : cx.solids) {
      const double rx = solid.x - body.x;
      const double rz = solid.z - body.z;
      const double along = rx * ux + rz * uz;
      // Skips solids behind the hunter or beyond its look-ahead, which is 2.6 m at speed 4.
      if (!(along > 0.0 && along <= ahead)) continue;
      const double side = rz * ux - rx * uz;
      const double clearance = solid.radius + body.radius + 0.25;
      if (std::fabs(side) < clearance) {
        // Steps away from the side the solid lies on; one dead ahead has `side` 0 and gets −1, so
        // there is always a choice. With clearance 1.0, `side` 0.3 and speed 4 the sidestep is 0.7
        // × 4 × 1.2 = 3.36.
        const double k = side < 0.0 ? 1.0 : -1.0;
        const double push = k * (clearance - std::fabs(side)) / clearance * s * 1.2;
        desired_vx += push * -uz;
        desired_vz += push * ux;
      }
    }
  }
  const double depth = view.footing ? view.footing->water_depth : 0.0;
  const double wade =
      hunt_smoothstep(ov_base::clamp((depth - tune::wade_from(t)) / (tune::wade_to(t) - tune::wade_from(t)), 0.0, 1.0));
  // Chill and water multiply. With a wade factor of 0.6, halfway up the ramp the water leaves 1 −
  // 0.4 × 0.5 = 0.8 of the desired speed.
  const double m =
      (view.foe.slow_time > 0.0 ? tune::slow_factor(t) : 1.0) * (1.0 - (1.0 - tune::wade_factor(t)) * wade);
  // The limit holds for each axis apart, so a diagonal change can be up to about 1.41 times as
  // large.
  const double most = accel * dt;
  body.vx += ov_base::clamp(m * desired_vx - body.vx, -most, most);
  body.vz += ov_base::clamp(m * desired_vz - body.vz, -most, most);
}

void roam_or_return(HunterContext& cx, HunterView& view, const std::vector<Neighbour>& neighbours, double dt,
                    double home_speed, double wander_speed, double wander_radius, double accel, double turn_rate) {
  components::Body& body = view.body;
  fighting::Mind& mind = view.mind;
  if (!mind.home) {
    // A desired velocity of zero brakes within the acceleration limit, though neighbours can still
    // push the hunter aside.
    steer_hunter(cx, view, 0.0, 0.0, dt, accel, neighbours);
    return;
  }
  const fighting::Home& home = *mind.home;
  if (mind.alert == 2) {
    if (flat_distance(body.x, body.z, home.home_x, home.home_z) <= kHuntHomeReached) {
      // Healing waits for arrival, so a hunter on its way back keeps its wounds. The wait drawn
      // here delays the next wander point by 2 to 5 seconds.
      view.health.current = view.health.maximum;
      mind.alert = 0;
      mind.wander_wait = 2.0 + 3.0 * combat::next_unit(cx.fight);
      return;
    }
    // The path needs a height to aim at: the camp's floor when the home names a listed camp that
    // has one, otherwise the hunter's own height.
    double goal_y = body.y;
    const auto& camps = cx.fight.camps->camps;
    if (home.camp < camps.size() && camps[home.camp].floor) goal_y = *camps[home.camp].floor;
    const foes::cave_nav::CaveStep step =
        foes::cave_nav::next_cave_step(cx.world, cx.ways, {body.x, body.y, body.z}, {home.home_x, goal_y, home.home_z});
    const double dx = step.x - body.x;
    const double dz = step.z - body.z;
    const double length = std::sqrt(dx * dx + dz * dz);
    // A next step that falls exactly on the body gives scale 0 instead of a division by zero.
    const double scale = length > 0.0 ? home_speed / length : 0.0;
    steer_hunter(cx, view, dx * scale, dz * scale, dt, accel, neighbours);
    // Turned after steering, so the body faces the way it now moves, sidesteps included, rather
    // than straight at the goal.
    body.heading = turn_toward(body.heading, hunt_heading_along(body.vx, body.vz), turn_rate * dt);
    return;
  }
  // The wait also runs while the hunter walks, so a new point may replace one it has not reached.
  mind.wander_wait -= dt;
  if (mind.wander_wait <= 0.0) {
    // Three draws in this order: the angle, the distance, the wait.
    const double u1 = combat::next_unit(cx.fight);
    const double u2 = combat::next_unit(cx.fight);
    const double u3 = combat::next_unit(cx.fight);
    const double angle = u1 * ov_base::kTwoPi - ov_base::kPi;
    // The draw is even in distance, not in area, so wander points crowd toward the home.
    const double distance = u2 * wander_radius;
    mind.wander_x = home.home_x + distance * ov_base::cos(angle);
    mind.wander_z = home.home_z + distance * ov_base::sin(angle);
    mind.wander_wait = 5.0 + 7.0 * u3;
  }
  const double dx = mind.wander_x - body.x;
  const double dz = mind.wander_z - body.z;
  const double length = std::sqrt(dx * dx + dz * dz);
  // Standing still inside this radius also keeps `length` away from zero for the division below.
  if (length < kHuntWanderReached) {
    steer_hunter(cx, view, 0.0, 0.0, dt, accel, neighbours);
    return;
  }
  const double scale = wander_speed / length;
  steer_hunter(cx, view, dx * scale, dz * scale, dt, accel, neighbours);
  body.heading = turn_toward(body.heading, hunt_heading_along(body.vx, body.vz), turn_rate * dt);
}

std::optional<std::size_t> choose_prey(HunterContext& cx, HunterView& view, const std::vector<Prey>& prey,
                                       const SenseParams& sense, const HuntLight& light) {
  fighting::Mind& mind = view.mind;
  // A hunter without a home has no leash, senses or give-up clock: it takes the nearest prey at
  // any distance, and its alert stays as it is.
  if (!mind.home) return hunt_nearest(view, prey, [](const Prey&) { return true; });
  if (mind.alert == 2) return std::nullopt;
  const fighting::Home home = *mind.home;
  const double leash = tune::leash_radius(cx.tuning);
  // A distance that is not a number is not beyond the leash.
  const auto on_leash = [&](const Prey& p) { return !(flat_distance(home.home_x, home.home_z, p.x, p.z) > leash); };
  const foes::cave_nav::CavePos here{view.body.x, view.body.y, view.body.z};
  if (mind.alert == 1) {
    // A hunt under way asks for a walkable route, not for sight, so prey that slips round a corner
    // is still followed. The leash is tested first, which spares the route search for prey beyond
    // it.
    const auto best = hunt_nearest(view, prey, [&](const Prey& p) {
      return on_leash(p) && foes::cave_nav::cave_reachable(cx.world, cx.ways, here, {p.x, p.y, p.z});
    });
    if (best && hunt_is_close(view, prey[*best], sense.close)) {
      mind.reach_time = 0.0;
    } else {
      // Counts full ticks even for a chilled hunter. The clock belongs to the hunt, not to one
      // prey: a change of target does not reset it, only coming close does.
      mind.reach_time += kTickSeconds;
    }
    // With no prey left on the leash and reachable, the hunt ends at once, whatever the clock
    // says.
    if (!best || mind.reach_time > sense.give_up) {
      hunt_give_up(view);
      return std::nullopt;
    }
    return best;
  }
  const auto best = hunt_nearest(view, prey, [&](const Prey& p) {
    if (!on_leash(p)) return false;
    // Sight is tested only when caves lie near either end; in open country the nearest prey on the
    // leash passes without it.
    if (!cx.world.caves_near(here.x, here.z, kHuntCaveSquare) && !cx.world.caves_near(p.x, p.z, kHuntCaveSquare)) {
      return true;
    }
    return foes::cave_nav::eye_line_clear(cx.world, here, {p.x, p.y, p.z}, foes::cave_nav::kReachLift);
  });
  if (!best) return std::nullopt;
  // Only this nearest prey is measured against the sense radius, so a sheathed player who stands
  // nearest decides the outcome for the whole list.
  const Prey& p = prey[*best];
  double radius = sense.radius * light.weather_factor;
  if (p.sheathed) radius *= foes::skeletons::kStealthFactor;
  // Written as a negation so that a distance that is not a number goes unnoticed.
  if (!(flat_distance(view.body.x, view.body.z, p.x, p.z) <= radius)) return std::nullopt;
  mind.alert = 1;
  mind.reach_time = 0.0;
  return best;
}

HuntClock clock_step(const Tuning& t, HunterView& view) {
  fighting::Foe& foe = view.foe;
  HuntClock clock{};
  // Chill slows the hunter's whole clock, so its states and pushes last longer in real time.
  if (foe.slow_time > 0.0) clock.dt = kTickSeconds * tune::slow_factor(t);
  foe.state_time += clock.dt;
  // Summed ticks can end a hair short of the length, as ten steps of 0.1 give 0.9999999999999999;
  // the slack stops that from costing another tick. A length of 0 means the state has no end of
  // its own.
  clock.time_up = foe.state_length > 0.0 && foe.state_time >= foe.state_length - kHuntTimeSlack;
  if (foe.knockback_time > 0.0) {
    foe.knockback_time -= clock.dt;
    if (foe.knockback_time <= 0.0) {
      // The push lives in the velocity, so it is cleared when the push ends; otherwise the hunter
      // would keep sliding.
      view.body.vx = 0.0;
      view.body.vz = 0.0;
    }
  }
  // Read after the countdown, so the hunter is free to act in the very tick its push runs out.
  clock.pushed = foe.knockback_time > 0.0;
  return clock;
}

bool prepare_hunters(std::uint8_t kind, const spatial::Nearby& nearby, const fighting::Projectiles& projectiles,
                     combat::FightParam& fight, HunterQuery& hunter_rows, FootingQuery& footings, HunterScratch& s) {
  s.views.clear();
  for (const spatial::NearbyEntry& entry : nearby.entries) {
    if (entry.kind != kind) continue;
    // A dead hunter takes no part; its contribution list stays where the kill's awards read it.
    const auto row = combat::foe_of(fight, entry.entity);
    if (!row || std::get<4>(*row).state == fighting::kFoeKilled) continue;
    if (auto view = take_hunter_view(fight, hunter_rows, footings, entry.entity)) s.views.push_back(std::move(*view));
  }
  // On this return the prey, threats, neighbours and strikes still hold an earlier tick's
  // contents, so the caller must not use them.
  if (s.views.empty()) return false;
  gather_prey(nearby, fight, footings, s.prey);
  gather_threats(projectiles, nearby, fight, s.threats);
  s.neighbours.clear();
  // Every hunter steers by these start-of-tick positions, so the order in which they step does not
  // change the separation.
  for (const HunterView& view : s.views) {
    s.neighbours.push_back({view.entity, view.body.x, view.body.z, view.body.radius});
  }
  s.strikes.clear();
  return true;
}

std::uint8_t deal_strike(combat::FightParam& fight, const Strike& strike, double base, double day_factor) {
  // Strength is worked out when the blow is dealt, not when it was recorded. Strength 1, base 20
  // and full daylight (0.75) deal 15. `kind` is not read here, so the caller must pass the base
  // that fits it.
  const double strength = foes::blow_strength(fight, strike.attacker, strike.prey);
  return fighters::blow_reaches(fight, strike.attacker, strike.prey, strength * base * day_factor);
}

}  // namespace ov_sim::systems::life::hunters
