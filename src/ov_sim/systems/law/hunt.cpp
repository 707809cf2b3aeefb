#include "ov_sim/systems/law/hunt.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/numeric.hpp"
#include "ov_sim/systems/climb/probe.hpp"
#include "ov_sim/systems/law/cell.hpp"
#include "ov_sim/systems/law/guard_word.hpp"
#include "ov_sim/systems/law/internal/common.hpp"
#include "ov_sim/systems/law/poses.hpp"
#include "ov_sim/systems/law/reckoning.hpp"
#include "ov_sim/systems/law/sight.hpp"
#include "ov_sim/systems/law/yielding.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <vector>

namespace ov_sim::systems::law {

using namespace internal;

namespace {

// A yielded player is taken away this long after yielding, fined at least 1 gold.
constexpr std::int64_t kYieldTakenAfter = 49;
constexpr double kLeastFine = 1.0;
// The hunters look, call and get their orders in one tick of five per player.
constexpr std::int64_t kHuntEvery = 5;
// A hunter this near sees the player through walls; farther he needs the sight distance and a clear view.
constexpr double kFeelReach = 3.0;
constexpr double kDaySight = 34.0;
constexpr double kDarkSight = 20.0;
// Call-outs come at most every 4 s and bring free guards from 75 m round.
constexpr std::int64_t kCallEvery = 120;
constexpr double kCallReach = 75.0;
// The hunt is lost 22 s after the last sighting with nobody within 26 m; the watch then waits 45 s.
constexpr std::int64_t kLostAfter = 661;
constexpr double kLostReach = 26.0;
constexpr std::int64_t kLostPeace = 1350;
// A sighting is fresh for 2 s.
constexpr std::int64_t kFresh = 60;
// An armed player is struck within 9 m; an unarmed one seized within 2.6 m once the hunt is 46 ticks old.
constexpr double kStrikeReach = 9.0;
constexpr double kSeizeReach = 2.6;
constexpr std::int64_t kSeizeAfter = 46;
// The close chase over rough ground.
constexpr double kChaseReach = 14.0;
constexpr double kProbeHalfWidth = 0.36;
constexpr double kClimbLow = 0.35;
constexpr double kClimbHigh = 2.4;
constexpr double kRouteOff = 4.0;
// A hunter with a route replans in five ticks of every fifteen, staggered by his number.
constexpr std::int64_t kReplanCycle = 15;
constexpr std::int64_t kHuntReplanTicks = 5;
// Hunters run; those behind the first aim ahead of the player, by at most 4 s of his way.
constexpr double kHuntPace = 7.5;
constexpr double kLeadMost = 4.0;

constexpr std::uint8_t kStrike = 1;
constexpr std::uint8_t kTakeHold = 4;
constexpr std::uint8_t kHuntStopLine = 13;
constexpr std::uint8_t kToMeLine = 21;
constexpr std::uint8_t kGotYouLine = 25;
constexpr std::uint8_t kLostLine = 26;
constexpr std::uint8_t kLostNotice = 21;
constexpr std::uint8_t kTakerFlag = 2;

struct Chaser {
  double d = 0.0;
  std::uint32_t hunter = 0;
  double x = 0.0;
  double z = 0.0;
};

Hunt& stored_hunt(Law& law, std::uint32_t player) {
  LawRecord& record = law_record(law, player);
  if (!record.hunt) ov_base::fatal("the hunt");
  return *record.hunt;
}

void fight_order(LawParams& params, std::uint32_t player, std::uint32_t hunter, std::uint8_t style) {
  params.forders.list.push_back(
      {.kind = fighters::FightOrderKind::FightPlayer, .player = player, .person = hunter, .style = style});
  params.touched.forders = true;
}

void take_yielded(LawStep& step, std::uint32_t player, const Hunt& hunt) {
  const LawRecord& record = law_record(step.params.law, player);
  const auto owed = record.wanted.find(hunt.place);
  const double fine = ov_base::max_num(owed == record.wanted.end() ? kLeastFine : owed->second, kLeastFine);
  end_hunt(step, player, false, std::nullopt);
  std::size_t cursor = 0;
  while (const std::optional<std::uint32_t> person = next_fighter_on(step.params, cursor, player)) {
    step.params.forders.list.push_back({.kind = fighters::FightOrderKind::StopFighting,
                                        .person = *person,
                                        .style = static_cast<std::uint8_t>(*person == hunt.taker ? kTakerFlag : 0)});
    step.params.touched.forders = true;
  }
  take_to_cell(step, player, hunt.place, fine, hunt.taker.has_value(), hunt.taker.value_or(0), false);
}

// Whether the hunter sees the player at distance d.
bool hunter_sees(const LawStep& step, double x, double z, double d, const sight::SightPose& seen) {
  if (d < kFeelReach) return true;
  if (!(d < (step.dark ? kDarkSight : kDaySight))) return false;
  // The hunter looks from where he stands outdoors, with the daylight reach.
  const sight::SightPose from{.x = x, .z = z};
  return sight::can_see(step.r(), *step.buildings, step.params.doors, from, seen, false);
}

void walk_order(LawStep& step, const PlayerEntry& entry, const Hunt& hunt, const Chaser& c, std::size_t rank) {
  const double px = entry.position_x;
  const double pz = entry.position_z;
  double tx = 0.0;
  double tz = 0.0;
  if (step.tick - hunt.last_seen < kFresh) {
    const double lead = rank == 0 ? 0.0 : ov_base::min_num(std::hypot(px - c.x, pz - c.z) / kHuntPace, kLeadMost);
    tx = px + lead * hunt.seen_vx;
    tz = pz + lead * hunt.seen_vz;
  } else {
    const double lead = 0.5 * ov_base::min_num(std::hypot(hunt.seen_x - c.x, hunt.seen_z - c.z) / kHuntPace, kLeadMost);
    tx = hunt.seen_x + lead * hunt.seen_vx;
    tz = hunt.seen_z + lead * hunt.seen_vz;
  }
  const ground::WorldAccess& world = step.params.world;
  const double ground = world.height_at(tx, tz);
  const double player_y = std::isnan(entry.position_y) ? ground : entry.position_y;
  const sight::WayOut out = sight::way_out(world, step.r(), tx, ov_base::max_num(ground, player_y), tz);
  step.params.porders.list.push_back(
      {.realm_index = c.hunter,
       .values = people::SummonOrder{.target = entry.player, .speed = kHuntPace, .walk = 1, .x = out.x, .z = out.z}});
  step.params.touched.porders = true;
}

// Whether the ground between the hunter and the player asks for a climb the fighters make: a rise of more
// than 0.35 m and less than 2.4 m.
bool climb_between(LawStep& step, const people::Person& p, const Chaser& c, double px, double pz,
                   std::vector<ground::Solid>& solids) {
  const double reach = ov_base::max_num(c.d, 1.0);
  const double dx = (px - c.x) / reach;
  const double dz = (pz - c.z) / reach;
  const double start = p.ground_y ? *p.ground_y : step.params.world.height_at(c.x, c.z);
  const climb::probe::ProbeContext context{
      .world = step.params.world, .open_doors = step.params.doors, .solids = solids};
  const climb::ClimbTarget found = climb::probe::ground_under(context, c.x, c.z, start, kProbeHalfWidth, dx, dz, reach);
  if (found.kind == 2) return false;
  const double rise = found.top - start;
  return rise > kClimbLow && rise < kClimbHigh;
}

// Whether the hunter's route ends more than 4 m from the player.
bool route_astray(const people::Person& p, double px, double pz) {
  if (!p.path || p.path->path.points.size() < 2) return false;
  const auto& last = p.path->path.points.back();
  return std::hypot(last.x - px, last.z - pz) > kRouteOff;
}

// Orders for every hunter, nearest first; true when a hunter seized the player.
bool give_orders(LawStep& step, const PlayerEntry& entry, const Hunt& hunt, std::vector<Chaser>& chasers) {
  LawParams& params = step.params;
  // The guards a call-out brought are hunters now too.
  chasers.clear();
  for (const std::uint32_t hunter : hunt.hunters) {
    const std::optional<std::pair<double, double>> at = position_of(step, hunter);
    if (!at) continue;
    chasers.push_back({.d = std::hypot(at->first - entry.position_x, at->second - entry.position_z),
                       .hunter = hunter,
                       .x = at->first,
                       .z = at->second});
  }
  const bool on_foot = entry.horse == 0;
  const bool fresh = step.tick - hunt.last_seen < kFresh;
  const std::uint8_t chase_style = hunt.armed != 0 ? kStrike : kTakeHold;
  std::vector<ground::Solid> solids;
  std::stable_sort(chasers.begin(), chasers.end(),
                   [](const Chaser& a, const Chaser& b) { return ov_base::total_cmp(a.d, b.d) < 0; });
  for (std::size_t rank = 0; rank < chasers.size(); ++rank) {
    const Chaser& c = chasers[rank];
    if (params.fights.fighters.contains(c.hunter)) continue;
    if (hunt.armed != 0 && fresh && c.d < kStrikeReach) {
      fight_order(params, entry.player, c.hunter, kStrike);
      continue;
    }
    if (hunt.armed == 0 && c.d < kSeizeReach && on_foot && step.tick - hunt.started >= kSeizeAfter) {
      end_hunt(step, entry.player, true, c.hunter);
      say_line(step, kGotYouLine, c.hunter, entry.player, kCalledOut);
      stop_player(step, entry.player, c.hunter, hunt.place);
      return true;
    }
    const std::optional<PersonState> state = person_state(params.people, c.hunter);
    if (!state) {
      walk_order(step, entry, hunt, c, rank);
      continue;
    }
    if (state->absent()) continue;
    const people::Person& p = *state->person;
    // A person held by another system is busy: it takes no part in a close chase.
    const bool free = p.held == 0;
    if (fresh && c.d < kChaseReach && free && !state->night_sleeper() && on_foot) {
      if (climb_between(step, p, c, entry.position_x, entry.position_z, solids) ||
          route_astray(p, entry.position_x, entry.position_z)) {
        fight_order(params, entry.player, c.hunter, chase_style);
        continue;
      }
    }
    const std::int64_t phase = (std::int64_t{c.hunter} + step.tick) % kReplanCycle;
    if (phase < kHuntReplanTicks || !p.path) walk_order(step, entry, hunt, c, rank);
  }
  return false;
}

}  // namespace

void hunt_step(LawStep& step, std::uint32_t player) {
  const PlayerEntry* found = roster_entry(step, player);
  if (found == nullptr) return;
  const PlayerEntry entry = *found;
  LawRecord& record = law_record(step.params.law, player);
  if (!record.hunt) return;
  Hunt hunt = *record.hunt;
  if (hunt.yielded == 1) {
    if (step.tick - hunt.yielded_at >= kYieldTakenAfter) take_yielded(step, player, hunt);
    return;
  }
  if ((step.tick + std::int64_t{player}) % kHuntEvery != 0) return;
  const double px = entry.position_x;
  const double pz = entry.position_z;
  const sight::SightPose seen = player_pose(step, entry);

  std::vector<Chaser> chasers;
  double nearest = std::numeric_limits<double>::infinity();
  std::optional<Chaser> caller;
  const std::set<std::uint32_t> hunters = hunt.hunters;
  for (const std::uint32_t hunter : hunters) {
    const std::optional<std::pair<double, double>> at = position_of(step, hunter);
    if (!at) {
      hunt.hunters.erase(hunter);
      continue;
    }
    const double d = std::hypot(at->first - px, at->second - pz);
    nearest = ov_base::min_num(nearest, d);
    chasers.push_back({.d = d, .hunter = hunter, .x = at->first, .z = at->second});
    if (!hunter_sees(step, at->first, at->second, d, seen)) continue;
    hunt.last_seen = step.tick;
    hunt.seen_x = px;
    hunt.seen_z = pz;
    hunt.seen_vx = entry.velocity_x;
    hunt.seen_vz = entry.velocity_z;
    if (!caller) caller = chasers.back();
  }

  if (caller && step.tick >= hunt.next_call) {
    hunt.next_call = step.tick + kCallEvery;
    say_line(step, hunt.armed != 0 ? kToMeLine : kHuntStopLine, caller->hunter, player, kCalledOut);
    law_record(step.params.law, player).hunt = hunt;
    send_guards(step, player, caller->x, caller->z, kCallReach);
    hunt = stored_hunt(step.params.law, player);
  }

  if (step.tick - hunt.last_seen >= kLostAfter && nearest > kLostReach) {
    if (!hunt.hunters.empty()) {
      const std::uint32_t first = *hunt.hunters.begin();
      if (person_state(step.params.people, first)) say_line(step, kLostLine, first, player, kSaid);
    }
    send_notice(step, events::LawNotice{.goods = {},
                                        .place_name = place_name(step.r(), hunt.place),
                                        .detail = std::nullopt,
                                        .place = hunt.place,
                                        .amount = std::nullopt,
                                        .person = std::nullopt,
                                        .player = player,
                                        .flag = 0,
                                        .crime = 255,
                                        .kind = kLostNotice});
    law_record(step.params.law, player).hunt = hunt;
    end_hunt(step, player, true, std::nullopt);
    law_record(step.params.law, player).free_after = step.tick + kLostPeace;
    return;
  }

  law_record(step.params.law, player).hunt = hunt;
  give_orders(step, entry, hunt, chasers);
}

}  // namespace ov_sim::systems::law
