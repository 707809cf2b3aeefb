/*
 * Chooses what an interact press does with horses and boats, then carries it out. The searches
 * write only to the caller's scratch vector and hand back a choice or a place. The acts change
 * rider, horse, body, seat and combat data in place, then send an event. A choice can be stale by
 * the time its act runs, so take_reins and embark check again that the horse or seat is free
 * before they write anything. Both boat searches measure nearness with the same hull distance, and
 * disembark runs the landing search itself before it touches any state.
 */
#include "ov_sim/systems/horse/acts.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"
#include "ov_sim/records/horse_events.hpp"
#include "ov_sim/systems/boats/seats.hpp"

#include <cmath>
#include <limits>

namespace ov_sim::systems::horse {

namespace {

constexpr double kFacedAnyway = 0.5;
constexpr double kAllowance = 1.1344640137963142;  // 65°
constexpr double kGatherHeight = 1.6;
constexpr double kLastResortMargin = 0.3;
// Half the length of the hull's centre line, not of the whole hull: hull_gap rounds the ends by
// the half-width, so the boat reaches 1.2843 + 0.6841 = 1.9684 from its centre along its heading.
constexpr double kHullHalfLength = 1.2843;
constexpr double kHullHalfWidth = 0.6841;
// Serves two limits: how far from the hull a player may board, and how far from it good_landing
// lets one step out.
constexpr double kBoardReach = 3.0;
constexpr double kBoardHeight = 2.1;
constexpr double kRingStep = 0.25;
// Bounds the search around the seat only; good_landing also rejects points more than kBoardReach
// from the hull, so many points on the outer rings fail there.
constexpr double kLargestRing = 5.652500001;
constexpr int kRingDirections = 32;
constexpr double kNearerBy = 1e-9;
constexpr double kLandingHeight = 1.6;   // the floor within this of the boat, and the reference above it
constexpr double kLandingWater = 0.05;   // deepest water to step out into
constexpr double kHeadroomFrom = 0.3;    // a solid in this band above the floor blocks the place
constexpr double kHeadroomTo = 1.8;
constexpr double kOtherBoatHeight = 1.5;  // boats nearer than this in height block the place

// Distance from (x, z) to the boat's hull line, less its half-width.
double hull_gap(double x, double z, const boating::Boat& boat) {
  const double s = ov_base::sin(boat.heading);
  const double c = ov_base::cos(boat.heading);
  const double ax = boat.x + kHullHalfLength * s;
  const double az = boat.z + kHullHalfLength * c;
  const double bx = boat.x - kHullHalfLength * s;
  const double bz = boat.z - kHullHalfLength * c;
  const double lx = bx - ax;
  const double lz = bz - az;
  // Projects the point onto the centre line and clamps to its ends, which makes the hull a
  // capsule. With the boat at the origin and heading 0, the point (2, 0) gives t = 0.5 and a gap
  // of 2 - 0.6841 = 1.3159; the point (0, 3) clamps to t = 0 and gives 1.7157 - 0.6841 = 1.0316.
  // Points inside the hull come out negative.
  const double t = ov_base::clamp(((x - ax) * lx + (z - az) * lz) / (lx * lx + lz * lz), 0.0, 1.0);
  return std::hypot(x - (ax + t * lx), z - (az + t * lz)) - kHullHalfWidth;
}

bool may_start_act(const Actor& actor) { return actor.state == 0 || actor.state == 3; }

// Accepts null, so the acts can pass on a player without a climber unchecked.
void end_climb(climb::Climber* climber) {
  if (climber == nullptr) return;
  climber->climb.reset();
  climber->wait = 0.0;
  climber->active = false;
}

// Whether any of `solids` reaches into the height band (lo, hi).
bool solid_in_band(const std::vector<ground::Solid>& solids, double lo, double hi) {
  for (const ground::Solid& solid : solids) {
    // Strict on both sides, so a solid that merely touches the band does not count. With a floor
    // at 10 the landing band is 10.3 to 11.8: a step with its top at 10.25 passes, a beam with its
    // base at 11.5 blocks.
    if (solid.base < hi && solid.top > lo) return true;
  }
  return false;
}

// Writes floor only when it returns true. The limits are written as negated comparisons so that a
// NaN gap, height or depth rejects the place.
bool good_landing(const ground::WorldAccess& world, const boating::Boats& boats, const boating::Boat& own,
                  double x, double z, double radius, std::vector<ground::Solid>& scratch, double& floor) {
  const double gap = hull_gap(x, z, own);
  // The rings are centred on a seat, not on the hull, so a ring point can lie on or inside the
  // boat; the lower limit removes those.
  if (!(gap <= kBoardReach && gap >= radius)) return false;
  // Must stay ahead of the floor, water, slope and solid queries, so that they are asked only
  // about loaded ground.
  if (!world.area_loaded(x - 1.0, z - 1.0, x + 1.0, z + 1.0)) return false;
  const double f = world.floor_height(x, z, own.y + kLandingHeight);
  if (!(std::fabs(f - own.y) <= kLandingHeight)) return false;
  if (!(world.water_depth(x, z, f) <= kLandingWater)) return false;
  if (world.too_steep(x, z, f).first) return false;
  world.solids_near(x, z, radius, scratch);
  if (solid_in_band(scratch, f + kHeadroomFrom, f + kHeadroomTo)) return false;
  for (const boating::Boat& boat : boats.list) {
    // The list includes the player's own boat, which cannot block here because its gap was already
    // found to be at least radius.
    if (hull_gap(x, z, boat) < radius && std::fabs(boat.y - f) < kOtherBoatHeight) return false;
  }
  floor = f;
  return true;
}

}  // namespace

std::uint32_t pick_faced_horse(double x, double z, double yaw, std::span<const GatheredHorse> horses, double reach) {
  std::uint32_t best = 0;
  double best_gap = std::numeric_limits<double>::infinity();
  for (const GatheredHorse& horse : horses) {
    const double dx = horse.x - x;
    const double dz = horse.z - z;
    const double d = std::hypot(dx, dz);
    const double gap = d - horse.radius;
    if (gap > reach) continue;
    // At the horse's centre there is no direction to divide by, so the horse counts as faced.
    if (d > 1e-6) {
      // Looking along yaw means the direction (-sin, -cos), so yaw 0 looks towards -z. The clamp
      // matters: rounding just past 1 would make acos NaN, the comparison below would be false,
      // and the angle test would be skipped.
      const double facing = ov_base::clamp((-ov_base::sin(yaw) * dx - ov_base::cos(yaw) * dz) / d, -1.0, 1.0);
      // The allowed angle grows as the horse gets nearer. A radius of 0.7 at distance 2 gives
      // atan(0.35), about 19.3°, plus 65°, so the horse's centre may lie up to about 84° off the
      // view.
      if (gap > kFacedAnyway && ov_base::acos(facing) > ov_base::atan(horse.radius / d) + kAllowance) continue;
    }
    if (gap < best_gap) {
      best_gap = gap;
      best = horse.id;
    }
  }
  return best;
}

HorseChoice horse_act(double reach, double speed_limit, const Actor& actor, std::span<const HorseEntry> horses,
                      std::uint32_t id) {
  const HorseEntry* entry = nullptr;
  for (const HorseEntry& candidate : horses) {
    if (candidate.id == id) {
      entry = &candidate;
      break;
    }
  }
  if (entry == nullptr) return HorseChoice{HorseAct::NoHorseAct, id};
  // Each entry must carry a non-null body and horse; the searches dereference both unchecked.
  const components::Body& body = *entry->body;
  const riding::Horse& horse = *entry->horse;
  const double gap = std::hypot(body.x - actor.x, body.z - actor.z) - body.radius;
  const bool able = actor.grounded && may_start_act(actor) && gap <= reach;
  if (horse.rider == 0) return HorseChoice{able ? HorseAct::TakeReins : HorseAct::NoHorseAct, id};
  const bool along = able && horse.rider != actor.id && entry->held_by_player && horse.passenger == 0 &&
                     actor.horse == 0 && std::fabs(horse.speed) <= speed_limit && !entry->in_water;
  return HorseChoice{along ? HorseAct::RideAlong : HorseAct::NoHorseAct, id};
}

std::optional<HorseChoice> faced_horse(double reach, double speed_limit, const Actor& actor,
                                       std::span<const HorseEntry> horses, std::vector<GatheredHorse>& scratch) {
  scratch.clear();
  for (const HorseEntry& entry : horses) {
    const components::Body& body = *entry.body;
    // Ridden horses are dropped here, so this search can yield TakeReins or NoHorseAct but never
    // RideAlong.
    if (entry.horse->rider != 0 || !(std::fabs(body.y - actor.y) < kGatherHeight)) continue;
    scratch.push_back(GatheredHorse{body.x, body.y, body.z, body.radius, entry.id});
  }
  const std::uint32_t picked = pick_faced_horse(actor.x, actor.z, actor.yaw, scratch, reach);
  if (picked == 0) return std::nullopt;
  return horse_act(reach, speed_limit, actor, horses, picked);
}

std::optional<HorseChoice> horse_target(double reach, double speed_limit, const Actor& actor,
                                        std::span<const HorseEntry> horses, std::vector<GatheredHorse>& scratch) {
  if (actor.state > 9) return std::nullopt;
  if (actor.horse != 0) return HorseChoice{HorseAct::Release, 0};
  // A faced horse ends the search even when its act is NoHorseAct, for instance because the actor
  // is off the ground; the nearest-horse search below runs only when no horse is faced.
  if (auto faced = faced_horse(reach, speed_limit, actor, horses, scratch)) return faced;
  const HorseEntry* nearest = nullptr;
  double nearest_d = std::numeric_limits<double>::infinity();
  for (const HorseEntry& entry : horses) {
    const components::Body& body = *entry.body;
    const double d = std::hypot(body.x - actor.x, body.z - actor.z);
    const bool stabled = entry.horse->stall.has_value();
    // Qualifying here does not promise an act, since horse_act still applies the plain reach. With
    // reach 2 and radius 0.7, a horse at distance 2.9 passes the limit of 3.0, but its gap of 2.2
    // gives NoHorseAct. A stabled horse competes at any distance. Ridden horses stay in, which is
    // how RideAlong can be chosen.
    if (!stabled && !(d <= body.radius + reach + kLastResortMargin)) continue;
    if (d < nearest_d) {
      nearest_d = d;
      nearest = &entry;
    }
  }
  if (nearest == nullptr) return std::nullopt;
  return horse_act(reach, speed_limit, actor, horses, nearest->id);
}

std::optional<SeatChoice> find_seat(double x, double y, double z, const boating::Boats& boats) {
  std::optional<SeatChoice> best;
  double best_gap = std::numeric_limits<double>::infinity();
  for (const boating::Boat& boat : boats.list) {
    const double gap = hull_gap(x, z, boat);
    if (gap > kBoardReach || std::fabs(y - boat.y) > kBoardHeight) continue;
    std::optional<std::uint8_t> seat;
    if (boat.seats[0] == 0) {
      seat = 0;
    } else if (boat.seats[1] == 0) {
      seat = 1;
    }
    // A full boat is skipped before it can set best_gap, so it does not hide a boat with room
    // farther away.
    if (!seat || !(gap < best_gap)) continue;
    best_gap = gap;
    best = SeatChoice{*seat, boat.number};
  }
  return best;
}

std::optional<Point3> find_landing(const ground::WorldAccess& world, const boating::Boats& boats, std::uint32_t boat,
                                   std::uint8_t seat, double radius, std::vector<ground::Solid>& scratch) {
  if (boat >= boats.list.size()) return std::nullopt;
  const boating::Boat& own = boats.list[boat];
  const Point3 centre = ::ov_sim::systems::boats::seat_position(own, seat <= 1 ? seat : 1);
  // With a radius of 0.3 the rings run from 0.9841 to 5.4841, 19 in all. Growing outwards lets the
  // first ring with a good place end the search.
  for (double ring = kHullHalfWidth + radius; ring <= kLargestRing; ring += kRingStep) {
    std::optional<Point3> best;
    double best_d = std::numeric_limits<double>::infinity();
    for (int i = 0; i < kRingDirections; ++i) {
      const double a = static_cast<double>(i) * ov_base::kTwoPi / kRingDirections;
      const double x = centre[0] + ring * ov_base::sin(a);
      const double z = centre[2] + ring * ov_base::cos(a);
      double floor = 0.0;
      if (!good_landing(world, boats, own, x, z, radius, scratch, floor)) continue;
      const double d = std::hypot(x - centre[0], z - centre[2]);
      // Points on one ring differ in distance only by rounding. The margin ignores that noise, so
      // the lowest direction index wins, counting from +z in steps of 11.25° towards +x.
      if (!best || d < best_d - kNearerBy) {
        best_d = d;
        best = Point3{x, floor, z};
      }
    }
    if (best) return best;
  }
  return std::nullopt;
}

void take_reins(events::Events& events, RidingPerson player, RiddenHorse horse) {
  riding::Horse& h = *horse.horse;
  // Someone took the reins first, or the player holds a horse already: the press finds nothing to do.
  if (h.rider != 0 || player.rider->horse != 0) return;
  *player.rider = riding::Rider{.horse = horse.id, .passenger = false};
  player.body->vx = 0.0;
  player.body->vz = 0.0;
  player.body->heading = horse.body->heading;
  end_climb(player.climber);
  h.rider = player.id;
  h.owner = player.id;
  h.mode = riding::kModeRidden;
  h.mode_time = 0.0;
  h.shown_gait = 0;
  h.gait = 0;
  h.asked_gait = 0;
  events::send(events, ReinsTaken{.player = player.id, .horse = horse.id});
}

void ride_along(double passenger_offset, events::Events& events, RidingPerson player, RiddenHorse horse) {
  riding::Horse& h = *horse.horse;
  // Stops on a riderless horse before anything is written. That the passenger place is empty is
  // not checked here; horse_act establishes it when it chooses RideAlong.
  if (h.rider == 0) ov_base::fatal("ridden");
  *player.rider = riding::Rider{.horse = horse.id, .passenger = true};
  end_climb(player.climber);
  h.passenger = player.id;
  const components::Body& hb = *horse.body;
  components::Body& body = *player.body;
  body.x = hb.x;
  body.y = hb.y;
  body.z = hb.z;
  body.vx = hb.vx;
  body.vz = hb.vz;
  body.heading = hb.heading;
  body.on_ground = 1;
  // Positive offsets lie behind the horse, since forward is (-sin, -cos) of the heading: at
  // heading 0, an offset of 0.6 adds 0.6 to z.
  body.x += passenger_offset * ov_base::sin(hb.heading);
  body.z += passenger_offset * ov_base::cos(hb.heading);
  events::send(events, RodeAlong{.player = player.id, .horse = horse.id, .rider = h.rider});
}

void release_horse(double passenger_offset, double throw_value, events::Events& events, RidingPerson player,
                   RiddenHorse horse, std::optional<RidingPerson> passenger) {
  // A passenger getting off may be handed in as both player and passenger. Clearing the second
  // keeps one person from being treated as two in the dismount.
  if (passenger && passenger->id == player.id) passenger.reset();
  dismount_person(passenger_offset, throw_value, events, player, horse, passenger, false, std::nullopt);
}

void embark(events::Events& events, boating::Boats& boats, std::uint32_t player, components::Body& body,
            boating::Aboard* aboard, fighting::Combat& combat, std::uint32_t boat, std::uint8_t seat) {
  // All refusals come before the first write, so a rejected call leaves seat, body and combat as
  // they were.
  if (aboard == nullptr || boat >= boats.list.size() || seat > 1) return;
  boating::Boat& b = boats.list[boat];
  if (b.seats[seat] != 0) return;
  b.seats[seat] = player;
  *aboard = boating::Aboard{.boat = boat, .aboard = 1, .seat = seat};

  // Calm the fighting state: the weapon is put away unless a switch between two held slots runs, and any
  // guard, crouch, queued attack or running act ends.
  if (!(combat.weapon != 0 && combat.next_weapon != 0)) {
    combat.sheathed = true;
    combat.next_sheathed = true;
    // Settles a half-done change at once: with weapon 2 and next_weapon 0 the hand ends empty.
    combat.weapon = combat.next_weapon;
  }
  combat.blocking = false;
  combat.aux_flag = 0;
  combat.crouching = false;
  combat.queued = false;
  switch (combat.state) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 6:
    case 9:
      combat.state = 0;
      combat.state_time = 0.0;
      combat.state_duration = 0.0;
      break;
    default:
      break;
  }

  const Point3 at = ::ov_sim::systems::boats::seat_position(b, seat);
  body.x = at[0];
  body.y = at[1];
  body.z = at[2];
  body.vx = b.vx;
  body.vy = b.vy;
  body.vz = b.vz;
  body.heading = b.heading;
  body.on_ground = 1;
  events::send(events, Embarked{.x = at[0], .y = at[1], .z = at[2], .boat = boat, .player = player, .seat = seat});
}

void disembark(events::Events& events, const ground::WorldAccess& world, boating::Boats& boats,
               std::uint32_t player, components::Body& body, boating::Aboard* aboard,
               std::vector<ground::Solid>& scratch) {
  if (aboard == nullptr) return;
  const std::uint32_t boat = aboard->boat;
  // Searched first, so a failed landing leaves the player seated. It also returns none for a boat
  // index out of range, which the indexing of the boat list below relies on.
  const std::optional<Point3> landing = find_landing(world, boats, boat, aboard->seat, body.radius, scratch);
  if (!landing) {
    send_stranded(events, player, boat);
    return;
  }
  boating::Boat& b = boats.list[boat];
  // Clears by player id rather than by the recorded seat, so no seat of this boat keeps naming the
  // player.
  for (std::uint32_t& seated : b.seats) {
    if (seated == player) seated = 0;
  }
  // Has to run before aboard->seat is reset to 0; otherwise a player leaving seat 1 would also
  // clear the stroke and steering set from seat 0.
  if (aboard->seat == 0) {
    b.stroke = 0.0;
    b.steer = 0.0;
  }
  aboard->aboard = 0;
  aboard->seat = 0;
  body.x = (*landing)[0];
  body.y = (*landing)[1];
  body.z = (*landing)[2];
  body.vx = 0.0;
  body.vy = 0.0;
  body.vz = 0.0;
  body.on_ground = 1;
  events::send(events, Disembarked{.x = (*landing)[0], .y = (*landing)[1], .z = (*landing)[2], .boat = boat,
                                   .player = player});
}

void send_stranded(events::Events& events, std::uint32_t player, std::uint32_t boat) {
  events::send(events, NoLanding{.player = player, .boat = boat});
}

}  // namespace ov_sim::systems::horse
