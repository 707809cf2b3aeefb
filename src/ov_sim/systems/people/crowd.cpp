/*
 * Keeps persons, walkers and players from standing in one another, and finds places for persons to
 * stand in rings round a point. crowd_step files the persons into 2 m cells, settles contact with
 * players, lets walkers clear their way and then walks off the pushes gathered in push_x and
 * push_z. Whether a person has a path decides its treatment: one without is moved aside, one with
 * a path is parked for a while instead. The cells are filled once per step and hold indices into
 * `persons`, so that list must not be reordered in between. The ring search stands apart from
 * crowd_step and keeps its answer in the person.
 */
#include "ov_sim/systems/people/crowd.hpp"

#include "ov_base/math.hpp"
#include "ov_sim/rules/walkable_step.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

namespace ov_sim::systems::people {

namespace {

constexpr double kPersonRadius = 0.24;  // a person's body against solids
constexpr double kStepRadius = 0.3;     // a person's body against the ground
constexpr double kBodyHeight = 1.7;
constexpr double kLevel = 1.2;        // bodies further apart in height do not meet
constexpr double kYieldShare = 0.35;  // of the overlap a calm person takes from a player
constexpr double kMaxPush = 0.6;      // m
// In metres: at 30 ticks a second a push is walked at 1 m/s at most, so the largest, 0.6 m, takes
// 18 ticks.
constexpr double kPushPerTick = 1.0 / 30.0;

double dist_sq(double dx, double dz) { return dx * dx + dz * dz; }

// Takes person `i` out of `persons`, leaving the placeholder, so that it can change while the others are read.
Person take_out(People& people, std::size_t i) {
  // The caller must move the person back into slot `i` on every way out, or the placeholder stays
  // there for good.
  return std::exchange(people.persons[i], placeholder(people.persons[i].realm_index, people.default_plan_entries));
}

// Whether (x, z) is farther than 1 m from the point of the person's entry and farther from it than the person.
bool leaves_entry(const Person& person, double x, double z) {
  const PlanEntry* e = person.current_entry();
  if (e == nullptr) return false;
  const path::Point p = e->place.point;
  const double to = dist_sq(x - p.x, z - p.z);
  // Both conditions are needed so that a person already outside the circle can still be moved
  // inward: from 1.2 m, a step to 1.1 m passes and one to 1.3 m does not. Without a current entry
  // any point passes.
  return to > 1.0 && to > dist_sq(person.x - p.x, person.z - p.z);
}

// The terrain height a push carries along from the person's old point, so the world is not asked again.
void carry_ground(Person& person, double old_height, double x, double z) {
  // A person with a ground_y of its own takes its height from there, so only the others need the
  // cache moved along.
  if (!person.ground_y) person.ground_cache = {1, x, z, old_height};
}

// Short moves add up until they pass 0.12 m before the revision changes: at 1/30 m a tick that is
// every fourth tick. The excess is dropped, not carried over.
void count_move(Person& person, double length) {
  person.moved += length;
  if (person.moved > 0.12) {
    person.revision += 1;
    person.moved = 0.0;
  }
}

// Adds (dx, dz) to the person's push, restarting its checks when it starts from rest, capped at 0.6 m.
void add_push(Person& person, double dx, double dz) {
  // Zero makes walk_pushes test the new target at its next visit instead of waiting for the fifth
  // tick.
  if (person.push_x == 0.0 && person.push_z == 0.0) person.push_checked = 0;
  person.push_x += dx;
  person.push_z += dz;
  const double length = std::sqrt(dist_sq(person.push_x, person.push_z));
  if (length > kMaxPush) {
    person.push_x *= kMaxPush / length;
    person.push_z *= kMaxPush / length;
  }
}

// Keeps one entry per body. The entry is a position, not an offset, and the player already carries
// its earlier corrections, so the latest one covers them all.
void record_player_push(std::vector<PlayerPush>& pushes, std::uint32_t body, double x, double z) {
  std::erase_if(pushes, [&](const PlayerPush& p) { return p.body == body; });
  pushes.push_back({body, x, z});
}

// Splits the overlap between player and person. With a player radius of 0.3 and 0.4 m between
// centres the overlap is 0.2 m: a calm person takes 0.35 of it (0.07 m) and the player half of the
// rest (0.065 m), leaving 0.065 m for later ticks. Someone who does not yield leaves the player
// 0.1 m to give.
void stand_apart(PeopleTick& tick, std::vector<PlayerPush>& pushes, PlayerSighting& player, Person& q, double hq,
                 const StepLimits& limits) {
  const double d = std::sqrt(dist_sq(q.x - player.x, q.z - player.z));
  const double c = player.radius + kStepRadius;
  if (d >= c || player.riding != 0) return;
  const double o = c - d;
  if (o < 0.01) return;
  const double w = q.mode == 0 && !fixed_act(q.act) ? kYieldShare : 0.0;
  // With both centres on one point there is no direction to divide out, so the pair parts along x.
  double ux = 1.0;
  double uz = 0.0;
  if (d > 1e-6) {
    ux = (q.x - player.x) / d;
    uz = (q.z - player.z) / d;
  }
  const double back = 0.5 * (1.0 - w) * o;
  const double px = player.x - back * ux;
  const double pz = player.z - back * uz;
  // A blocked player stays put, but the person may still give its share below; the two moves are
  // tested separately.
  if (!solid_blocks(tick, px, pz, player.y, 0.9 * player.radius) &&
      walkable_step(*tick.world, limits.max_slope, limits.allowance, player.x, player.z, px, pz, player.y, kBodyHeight,
                    player.radius)) {
    player.x = px;
    player.z = pz;
    record_player_push(pushes, player.body, px, pz);
  }
  if (w <= 0.0) return;
  const double qx = q.x + w * o * ux;
  const double qz = q.z + w * o * uz;
  const double foot = q.ground_y.value_or(hq);
  if (solid_blocks(tick, qx, qz, foot, kPersonRadius)) return;
  // The terrain step is tested only outdoors; indoors the solids test alone decides.
  if (q.indoors == 0 && !walkable_step(*tick.world, limits.max_slope, limits.allowance, q.x, q.z, qx, qz, foot,
                                       kBodyHeight, kStepRadius)) {
    return;
  }
  if (leaves_entry(q, qx, qz)) return;
  carry_ground(q, hq, qx, qz);
  q.x = qx;
  q.z = qz;
  count_move(q, w * o);
}

// A walker with the player less than 1.1 m ahead on its way waits 20 ticks.
void wait_for_player(const PeopleTick& tick, const PlayerSighting& player, Person& q) {
  const double s = ov_base::sin(q.heading);
  const double c = ov_base::cos(q.heading);
  // Forward is (−sin, −cos) of the heading, so `a` is negative when the player is ahead: at
  // heading 0 with the player 0.8 m toward −z, `a` is −0.8. `l` is the sideways distance.
  const double a = -(c * (q.z - player.z) + s * (q.x - player.x));
  const double l = std::fabs(s * (q.z - player.z) - c * (q.x - player.x));
  if (!(-1.1 < a && a < 0.0 && l < 0.55) || tick.now < q.sidestep_until) return;
  if (!q.paused_path) {
    park_path(q, tick.now);
    q.resume_at = tick.now + 20;
    q.revision += 1;
  } else {
    // A walk that is already parked keeps its record; the wait can only grow longer.
    q.resume_at = std::max(q.resume_at, tick.now + 20);
  }
}

}  // namespace

// Acts whose persons keep their place: they take no share of an overlap with a player and are not
// pushed aside by walkers. 37 is also the act of the ring spots below.
bool fixed_act(std::uint8_t act) {
  switch (act) {
    case 1:
    case 6:
    case 7:
    case 8:
    case 15:
    case 17:
    case 19:
    case 20:
    case 37:
      return true;
    default:
      return false;
  }
}

void park_path(Person& person, std::int64_t now) {
  if (!person.path) return;
  Walk walk = std::move(*person.path);
  // Moving from an optional leaves it engaged, so without the reset the person would still count
  // as walking.
  person.path.reset();
  // The distance walked so far: speed 1.2 for 45 ticks gives 1.8. It has to be taken before `walk`
  // is moved into the record.
  const double progress = walk.speed * (static_cast<double>(now) - walk.start_tick) / 30.0;
  person.paused_path = ParkedWalk{std::move(walk), progress, now, person.backwards, person.act};
  // The record above already holds the old act, so clearing it loses nothing; acts 14 and 16 carry
  // on during the wait.
  if (person.act != 14 && person.act != 16) person.act = 0;
}

void fill_person_cells(CellLists& cells, const std::vector<Person>& persons) {
  reset_cell_lists(cells, persons.size());
  for (std::uint32_t i = 0; i < persons.size(); ++i) {
    const Person& p = persons[i];
    // Persons left out here can't be found through the cells, so neither players nor walkers react
    // to them.
    if (p.at_spot != 0 || p.gone != 0) continue;
    cells[cell_of(p.x, p.z, 2.0)].push_back(i);
  }
}

void player_contact(PeopleTick& tick, People& people, const StepLimits& limits) {
  // Works on a copy, so a player pushed by one person meets the next from its corrected position
  // while tick.sightings stays as it was.
  people.crowd_players.assign(tick.sightings.begin(), tick.sightings.end());
  if (tick.cells_after.empty()) return;
  for (PlayerSighting& player : people.crowd_players) {
    const Cell at = cell_of(player.x, player.z, 2.0);
    for (std::int64_t dz = -1; dz <= 1; ++dz) {
      for (std::int64_t dx = -1; dx <= 1; ++dx) {
        // The sum is made in 64 bits and clamped, because a cell at the edge of the 32-bit range
        // would overflow when stepped by one.
        const Cell cell{static_cast<std::int32_t>(std::clamp<std::int64_t>(at.first + dx, INT32_MIN, INT32_MAX)),
                        static_cast<std::int32_t>(std::clamp<std::int64_t>(at.second + dz, INT32_MIN, INT32_MAX))};
        const CellLists::List* list = tick.cells_after.find(cell);
        if (list == nullptr) continue;
        for (const std::uint32_t i : *list) {
          if (i >= people.persons.size() || people.persons[i].held != 0) continue;
          Person q = take_out(people, i);
          const double hq = height_of(tick, q);
          if (std::fabs(player.y - hq) <= kLevel) {
            // Parking takes the path away, so a walker stopped here is handled as a standing
            // person at the next contact.
            if (!q.path) {
              stand_apart(tick, people.player_pushes, player, q, hq, limits);
            } else {
              wait_for_player(tick, player, q);
            }
          }
          people.persons[i] = std::move(q);
        }
      }
    }
  }
}

void avoid_walkers(PeopleTick& tick, People& people) {
  std::vector<Person>& persons = people.persons;
  for (std::size_t wi = 0; wi < persons.size(); ++wi) {
    {
      const Person& w = persons[wi];
      if (!w.path || w.at_spot != 0 || w.gone != 0 || w.held != 0) continue;
      const std::int64_t period = w.active != 0 ? 2 : 4;
      // Spreads the work over ticks by realm index: at tick 10 an active walker with index 4 has
      // its turn (14 % 2 = 0), one with index 3 does not; an inactive one with index 4 waits until
      // tick 12.
      const std::int64_t turn = (tick.now + static_cast<std::int64_t>(w.realm_index)) % period;
      if (turn != 0) continue;
    }
    const double s = ov_base::sin(persons[wi].heading);
    const double c = ov_base::cos(persons[wi].heading);
    const double k = persons[wi].active != 0 ? 2.0 : 4.0;  // the push per visit, scaled to the visit rate
    const Cell at = cell_of(persons[wi].x, persons[wi].z, 2.0);
    const double wx = persons[wi].x;
    const double wz = persons[wi].z;
    // The cells beside the walker's own only when its 1.5 m reach crosses into them.
    const std::int64_t x0 = wx - 1.5 < 2.0 * at.first ? at.first - 1 : at.first;
    // For wx = 3.6 in cell 1 (2 m to 4 m), 2.1 stays inside and 5.1 crosses, so cells 1 and 2 are
    // searched. The box tested below reaches only 1.12 m, well within the 1.5 m.
    const std::int64_t x1 = wx + 1.5 >= 2.0 * (static_cast<double>(at.first) + 1.0) ? at.first + 1 : at.first;
    const std::int64_t z0 = wz - 1.5 < 2.0 * at.second ? at.second - 1 : at.second;
    const std::int64_t z1 = wz + 1.5 >= 2.0 * (static_cast<double>(at.second) + 1.0) ? at.second + 1 : at.second;
    std::optional<double> hw;
    for (std::int64_t cx = x0; cx <= x1; ++cx) {
      for (std::int64_t cz = z0; cz <= z1; ++cz) {
        const CellLists::List* list =
            tick.cells_after.find({static_cast<std::int32_t>(std::clamp<std::int64_t>(cx, INT32_MIN, INT32_MAX)),
                                   static_cast<std::int32_t>(std::clamp<std::int64_t>(cz, INT32_MIN, INT32_MAX))});
        if (list == nullptr) continue;
        for (const std::uint32_t oi : *list) {
          if (oi == wi || oi >= persons.size()) continue;
          Person& o = persons[oi];
          Person& w = persons[wi];
          if (o.gone != 0 || o.held != 0) continue;
          const double dx = o.x - w.x;
          const double dz = o.z - w.z;
          // `a` is the distance ahead of the walker and `g` the offset to one side; only persons
          // up to 1 m ahead and 0.5 m to either side are in the way.
          const double a = -c * dz - s * dx;
          const double g = s * dz - c * dx;
          if (!(0.0 < a && a <= 1.0 && std::fabs(g) <= 0.5)) continue;
          if (!hw) hw = height_of(tick, w);
          if (std::fabs(height_of(tick, o) - *hw) > kLevel) continue;
          if (!o.path) {
            if (fixed_act(o.act) || o.mode != 0 || o.paused_path) continue;
            // Pushes the person further to the side it is already on. A person dead ahead has g =
            // 0 and still gets a side, so it can't be left standing in the way.
            const double sign = g >= 0.0 ? 1.0 : -1.0;
            // 0.16 m every second tick or 0.32 m every fourth both come to 0.08 m a tick.
            add_push(o, sign * k * 0.08 * -c, sign * k * 0.08 * s);
            continue;
          }
          const double facing = ov_base::sin(o.heading) * s + ov_base::cos(o.heading) * c;
          // For two walkers meeting roughly head-on, only the one with the higher realm index
          // stops, so they never both wait for each other. The paused_path test keeps a second
          // oncoming walker from parking it again.
          if (facing < -0.2 && o.realm_index < w.realm_index && !w.paused_path) {
            park_path(w, tick.now);
            w.resume_at = tick.now + 24;
            w.revision += 1;
            // A sidestep across its own heading. It works only because the path has just been
            // parked, since walk_pushes drops the push of anyone with a path; 0.45 m takes 14
            // ticks, inside the 24 of the wait.
            add_push(w, 0.45 * c, 0.45 * -s);
          }
        }
      }
    }
  }
}

void walk_pushes(PeopleTick& tick, People& people, const StepLimits& limits) {
  for (std::size_t i = 0; i < people.persons.size(); ++i) {
    if (people.persons[i].push_x == 0.0 && people.persons[i].push_z == 0.0) continue;
    Person p = take_out(people, i);
    const auto stop = [&p] {
      p.push_x = 0.0;
      p.push_z = 0.0;
    };
    if (p.path || p.at_spot != 0 || p.held != 0) {
      stop();
      people.persons[i] = std::move(p);
      continue;
    }
    // The whole remaining push is tested, not just this tick's step, so a push that would end in a
    // solid is refused at the start.
    const double tx = p.x + p.push_x;
    const double tz = p.z + p.push_z;
    bool allowed = true;
    std::optional<double> old_height;
    // Checked when the push starts and then every fifth tick, staggered by realm index.
    if (p.push_checked == 0 || (tick.now + static_cast<std::int64_t>(p.realm_index)) % 5 == 0) {
      const double foot = height_of(tick, p);
      old_height = foot;
      if (solid_blocks(tick, tx, tz, foot, kPersonRadius) ||
          (p.indoors == 0 && !walkable_step(*tick.world, limits.max_slope, limits.allowance, p.x, p.z, tx, tz, foot,
                                            kBodyHeight, kStepRadius)) ||
          leaves_entry(p, tx, tz)) {
        allowed = false;
      }
    }
    if (allowed) {
      const double length = std::sqrt(dist_sq(p.push_x, p.push_z));
      // A push of 0.16 m gives f = 0.21 and is done in five ticks. The length can't be zero, as
      // resting persons were skipped above.
      const double f = std::min(1.0, kPushPerTick / length);
      const double qx = p.push_x * f;
      const double qz = p.push_z * f;
      const bool by_height = p.ground_y.has_value();
      const double y = p.ground_y.value_or(0.0);
      // Refused only when the step leads from a free place into a taken one; someone already in a
      // taken place may still move, or it could never get out.
      if (destination_taken(tick.claims, people.persons, p.realm_index, p.x + qx, p.z + qz, by_height, y) &&
          !destination_taken(tick.claims, people.persons, p.realm_index, p.x, p.z, by_height, y)) {
        allowed = false;
      } else {
        if (!p.ground_y) carry_ground(p, old_height ? *old_height : height_of(tick, p), p.x + qx, p.z + qz);
        p.x += qx;
        p.z += qz;
        p.push_checked = 1;
        count_move(p, std::sqrt(dist_sq(qx, qz)));
        p.push_x -= qx;
        p.push_z -= qz;
        // Ends at exactly zero, which the skip at the top of the loop and the restart in add_push
        // both compare against.
        if (std::fabs(p.push_x) + std::fabs(p.push_z) < 0.001) stop();
      }
    }
    // A refused push is dropped whole, not kept for another try; a walker still in need of room
    // pushes again on its next turn.
    if (!allowed) stop();
    people.persons[i] = std::move(p);
  }
}

// The order matters: the cells must be filled before the two steps that search them, and the
// pushes are walked last so that those given this tick start moving at once.
void crowd_step(PeopleTick& tick, People& people, const StepLimits& limits) {
  fill_person_cells(tick.cells_after, people.persons);
  player_contact(tick, people, limits);
  avoid_walkers(tick, people);
  walk_pushes(tick, people, limits);
}

namespace {

// The footprint of a standing body: (forward, side) offsets in metres, forward-major.
constexpr std::array<double, 9> kFootForward = {-0.7, -0.5, -0.3, -0.1, 0.1, 0.3, 0.5, 0.7, 0.8};
constexpr std::array<double, 5> kFootSide = {0.0, -0.3, 0.3, -0.1, 0.1};
// Tried from the inside out, so a person gets the nearest ring with a fitting place.
constexpr std::array<double, 9> kRingRadii = {1.6, 2.4, 3.2, 4.2, 5.4, 6.8, 8.4, 10.2, 12.2};
using ov_base::kTwoPi;
constexpr std::uint8_t kRingAct = 37;

bool ground_kind_ok(std::uint8_t kind, bool loose) {
  if (kind > 17) return false;
  if (kind == 0 || kind == 1 || kind == 5 || kind == 6 || kind == 17) return true;
  // The loose pass only adds kinds 13 and 15; whatever else is refused stays refused in both
  // passes.
  return loose && (kind == 13 || kind == 15);
}

// The distance from (px, pz) to the segment from a to b.
double segment_gap(double px, double pz, path::Point a, path::Point b) {
  const double ex = b.x - a.x;
  const double ez = b.z - a.z;
  const double len2 = dist_sq(ex, ez);
  // A segment of no length counts as the point `a`, and the clamp measures to the nearer end when
  // the foot of the perpendicular falls outside.
  double t = len2 > 0.0 ? ((px - a.x) * ex + (pz - a.z) * ez) / len2 : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  return std::sqrt(dist_sq(px - (a.x + ex * t), pz - (a.z + ez * t)));
}

}  // namespace

// Tests 45 points under a body 1.5 m long and 0.6 m wide, turned to `heading`, then the ground at
// its sides and the solids along its axis. The first failure ends it.
bool footing_ok(const PeopleTick& tick, double x, double z, double heading, bool loose) {
  const ground::WorldAccess& world = *tick.world;
  const double s = ov_base::sin(heading);
  const double c = ov_base::cos(heading);
  double low = std::numeric_limits<double>::infinity();
  double high = -std::numeric_limits<double>::infinity();
  for (const double f : kFootForward) {
    for (const double d : kFootSide) {
      const double px = x - s * f + c * d;
      const double pz = z - c * f - s * d;
      const double h = world.height_at(px, pz);
      low = std::min(low, h);
      high = std::max(high, h);
      if (high - low > 0.14) return false;
      const std::optional<double> water = world.water_level_at(px, pz);
      // Ground less than 0.1 m above the water is refused too: at height 2.0 a level of 1.95 fails
      // and 1.85 passes.
      if (water && *water > h - 0.1) return false;
      if (!ground_kind_ok(world.ground_class_at(px, pz), loose)) return false;
    }
  }
  // No way or road beside the spot: kinds 7 and 16 a metre to either side just behind it.
  const double bx = x + 0.25 * s;
  const double bz = z + 0.25 * c;
  for (const double side : {-1.0, 1.0}) {
    const std::uint8_t kind = world.ground_class_at(bx + side * c, bz - side * s);
    if (kind == 7 || kind == 16) return false;
  }
  const path::Point ahead{x - 0.8 * s, z - 0.8 * c};
  const path::Point behind{x + 0.7 * s, z + 0.7 * c};
  world.solids_near((ahead.x + behind.x) * 0.5, (ahead.z + behind.z) * 0.5, 1.25, *tick.solids);
  for (const ground::Solid& solid : *tick.solids) {
    const double height = solid.top - solid.base;
    // Solids no more than 5 cm high are ignored, but one whose height is not finite still counts
    // as an obstacle.
    if (!(height > 0.05) && std::isfinite(height)) continue;
    if (segment_gap(solid.x, solid.z, ahead, behind) < solid.radius + 0.42) return false;
  }
  return true;
}

std::optional<RingSpot> ring_spot(const PeopleTick& tick, const std::vector<Person>& persons, Person& person,
                                  std::uint64_t entry_index) {
  if (!person.plan_entries || entry_index >= person.plan_entries->size()) return std::nullopt;
  const PlanEntry& e = (*person.plan_entries)[entry_index];
  if (entry_act(e) != kRingAct || e.place.height || e.place.flag != 0) return std::nullopt;
  // The answer is kept per entry, failures included, so an entry without a place is not searched
  // for again at each call.
  if (person.ring_spot && person.ring_spot->entry == entry_index) {
    if (person.ring_spot->found == 0) return std::nullopt;
    return person.ring_spot;
  }
  const path::Point centre = e.place.point;
  const std::uint32_t seed = tick.realm().persons[person.realm_index].id;
  // Both values come from the person's id, so they are the same on every search. `phase` shifts
  // the places along the ring by part of a step and `turn` is at most 0.55 rad either way: id
  // 32000 gives 0.25 and −0.55.
  const double phase = static_cast<double>((seed >> 7) % 1000) / 1000.0;
  const double turn = (static_cast<double>((seed >> 17) % 1000) / 1000.0 - 0.5) * 1.1;
  const auto taken = [&](double x, double z) {
    for (const Person& other : persons) {
      if (other.gone != 0 || other.realm_index == person.realm_index || !other.ring_spot) continue;
      const RingSpot& r = *other.ring_spot;
      // A spot counts only while its owner's plan is at the entry it was found for, so spots left
      // behind free themselves.
      if (r.found == 0 || !other.plan_entry || *other.plan_entry != r.entry) continue;
      if (dist_sq(r.x - centre.x, r.z - centre.z) > 400.0) continue;
      // Two persons on ring spots stay at least 1.5 m apart.
      if (dist_sq(r.x - x, r.z - z) < 2.25) return true;
    }
    return false;
  };
  RingSpot answer{entry_index, 0.0, 0.0, 0.0, 0};
  // All rings are tried on strict ground first, so a strict place 12.2 m out wins over a loose one
  // at 1.6 m.
  for (const bool loose : {false, true}) {
    for (const double r : kRingRadii) {
      // Places about 1.1 m apart along the ring: ten at 1.6 m, seventy at 12.2 m.
      const int n = std::max(6, static_cast<int>(std::ceil(kTwoPi * r / 1.1)));
      for (int j = 0; j < n; ++j) {
        const double angle = (static_cast<double>(j) + phase) / n * kTwoPi;
        const double x = centre.x + ov_base::cos(angle) * r;
        const double z = centre.z + ov_base::sin(angle) * r;
        const double dx = centre.x - x;
        const double dz = centre.z - z;
        // Negating both differences fits the heading convention, where forward is (−sin, −cos), so
        // the person faces the centre before its own turn is added.
        const double heading = (dx == 0.0 && dz == 0.0 ? 0.0 : ov_base::atan2(-dx, -dz)) + turn;
        if (taken(x, z) || !footing_ok(tick, x, z, heading, loose)) continue;
        answer = {entry_index, x, z, heading, 1};
        person.ring_spot = answer;
        return answer;
      }
    }
  }
  person.ring_spot = answer;
  return std::nullopt;
}

}  // namespace ov_sim::systems::people
