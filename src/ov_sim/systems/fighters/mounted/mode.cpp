#include "ov_sim/systems/fighters/mounted/mode.hpp"

#include "ov_base/angle.hpp"
#include "ov_base/numeric.hpp"
#include "ov_realm/realm.hpp"
#include "ov_rules/people/realm.hpp"
#include "ov_sim/systems/climb/over.hpp"
#include "ov_sim/systems/combat/blows.hpp"
#include "ov_sim/systems/fighters/blows.hpp"
#include "ov_sim/systems/fighters/commands.hpp"
#include "ov_sim/systems/fighters/enlist.hpp"
#include "ov_sim/systems/fighters/mounted/way_finding.hpp"
#include "ov_sim/systems/fighters/steering.hpp"
#include "ov_sim/systems/law/sight.hpp"

#include <algorithm>
#include <cmath>
#include <memory>

namespace ov_sim::systems::fighters::mounted {

const std::array<SaddleWeapon, 7> kSaddleWeapons = {{
    {16.0, 0.85, 0.62, 4.1},
    {12.0, 0.7, 0.5, 3.9},
    {13.0, 0.65, 0.45, 3.25},
    {9.0, 0.8, 0.6, 3.0},
    {10.0, 0.9, 0.75, 3.6},
    {4.0, 0.6, 0.5, 3.3},
    {4.0, 0.55, 0.4, 2.65},
}};

std::uint8_t chase_gait(double d) {
  if (d > 30.0) return 4;
  if (d > 12.0) return 3;
  if (d > 4.0) return 2;
  return 1;
}

namespace saddle {

constexpr double kTurnPerTick = 0.1167;      // radians a striking rider turns a tick
constexpr double kStrikeCooldown = 0.9;      // seconds after a recovery
constexpr double kMovedEnough = 0.8;         // metres a rider must move not to count as stuck
constexpr std::int64_t kStuckTicks = 46;     // ticks without moving before it acts
constexpr double kHorseReach = 16.0;         // nearer than this a stuck rider gets down
constexpr double kRaised = 0.5;              // a target this far above the floor is out of a horse's reach
constexpr double kVaultFrom = 1.5;           // a dismounted rider farther than this tries to vault
constexpr double kCatchReach = 3.0;          // a rider this near takes a target that gave in
constexpr double kHoldTurn = 1.5;            // most the rider looks away from its horse's heading
constexpr double kSightClose = 3.0;
constexpr double kSightDay = 30.0;
constexpr double kSightDark = 18.0;
constexpr double kHeavyFrom = 1.944;
constexpr std::uint8_t kNoRiders = 2;
constexpr std::uint8_t kCaughtUp = 5;         // law note: a guard caught up with a player

// The people view of the realm for the riders' routes, kept in the fighter scratch and made anew only when the
// realm changes.
const ov_rules::people::realm::PeopleRealm* route_view(FighterStep& step) {
  const std::shared_ptr<const ov_realm::Realm>& realm = step.fp.realm->realm;
  std::shared_ptr<const ov_rules::people::realm::PeopleRealm>& view = step.scratch.route_view;
  if (!realm) return nullptr;
  if (!view || view->realm_handle() != realm) view = ov_rules::people::realm::PeopleRealm::create(realm);
  return view.get();
}

// Sight update: a target near enough, and not hidden behind a building, is seen now.
void look_at_target(FighterStep& step) {
  const PlayerView& target = *step.target;
  const double d = step.distance;
  bool seen = d < kSightClose;
  if (!seen && d <= (step.dark ? kSightDark : kSightDay)) {
    seen = !law::sight::line_blocked(step.index, *step.fp.realm->realm, step.body.x, step.body.z, target.x, target.z);
  }
  if (seen) step.pf.last_seen = step.now;
}

std::uint8_t own_footing(FighterStep& step) {
  const auto footing = step.fp.footings.get(step.entity);
  return footing ? std::get<0>(*footing).in_cave : 0;
}

// The law's hunt of player `id` when it calls for force (not a hunt without riders), else null.
const law::Hunt* forceful_hunt(FighterStep& step, std::uint32_t id) {
  const auto& records = step.fp.law.read().records;
  const auto found = records.find(id);
  if (found == records.end() || !found->second.hunt) return nullptr;
  const law::Hunt& hunt = *found->second.hunt;
  return hunt.form != kNoRiders && hunt.armed != 0 ? &hunt : nullptr;
}

steering::SteerContext saddle_steer_context(FighterStep& step) {
  return steering::SteerContext{*step.fight.ground->access, step.scratch.solids, *step.fight.tuning, step.now};
}

// Runs the horse steering with a rider way's side and hold, which it may change.
steering::ReinCommand steer(FighterStep& step, double& side, std::optional<WayHold>& way_hold, double speed, double px,
                            double pz, std::uint8_t gait) {
  steering::ReinCommand command;
  std::optional<steering::HeadingHold> hold;
  if (way_hold) hold = steering::HeadingHold{.heading = way_hold->heading, .until = way_hold->until};
  steering::steer_horse(command, saddle_steer_context(step), side, hold, step.body, speed, px, pz, gait);
  way_hold.reset();
  if (hold) way_hold = WayHold{.heading = hold->heading, .until = hold->until};
  return command;
}

// The rider's way state, worked on in place so that its route and fine grid keep their storage; a rider
// without one yet works on a new one, which `write` hands to `set_rider_way`.
struct WorkingWay {
  RiderWay spare{};
  RiderWay* way = nullptr;
  bool held = false;

  void write(FighterStep& step) {
    if (!held) set_rider_way(step.fp, step.entity, *way);
  }
};

// Gets the rider down from its horse to fight on foot, vaulting toward the target when it is not at hand.
void dismount(FighterStep& step, WorkingWay& working) {
  working.write(step);
  leave_horse(step.fight, step.fp.horses, step.entity);
  step.pf.horse = 0;
  queue_insert_rider(step.fp.commands, step.entity, 0, 0);
  set_mode(step.pf, kModeFight, step.now);
  reset_to_ready(step.foe);
  if (step.distance > kVaultFrom) {
    climb::over::VaultContext context{*step.fight.ground->access, step.doors, *step.fight.tuning, step.scratch.solids};
    std::optional<climb::over::VaultPath> path;
    if (climb::over::plan_vault(context, step.body, path, step.target->x - step.body.x, step.target->z - step.body.z)) {
      VaultPath vault;
      for (const climb::over::VaultKey& key : path->keys) vault.keys.push_back({key.t, key.x, key.y, key.z});
      vault.duration = path->duration;
      vault.hands = path->hands;
      vault.elapsed = path->elapsed;
      vault.heading = path->heading;
      step.pf.vault = std::move(vault);
      queue_insert_own_motion(step.fp.commands, step.entity);
    }
  }
}

}  // namespace saddle

ModeOutcome mounted_mode(FighterStep& step) {
  using saddle::kTurnPerTick, saddle::kStrikeCooldown, saddle::kMovedEnough, saddle::kStuckTicks, saddle::kHorseReach,
      saddle::kRaised, saddle::kCatchReach, saddle::kHoldTurn, saddle::kHeavyFrom, saddle::kCaughtUp,
      saddle::route_view, saddle::look_at_target, saddle::own_footing, saddle::forceful_hunt,
      saddle::saddle_steer_context, saddle::steer, saddle::WorkingWay, saddle::dismount;
  if (step.target == nullptr) return std::uint8_t{2};
  FightersParam& fp = step.fp;
  combat::FightParam& fight = step.fight;
  PersonFight& pf = step.pf;
  const PlayerView& target = *step.target;

  // The horse: known by its id, still a horse, and still ridden.
  std::optional<HorsesQuery::Item> horse;
  ov_ecs::Entity horse_entity{};
  if (pf.horse != 0) {
    const auto found = fight.ids.read().map.find(pf.horse);
    if (found != fight.ids.read().map.end()) {
      horse_entity = found->second;
      horse = fp.horses.get(horse_entity);
    }
  }
  if (!horse || std::get<1>(*horse).rider == 0) {
    queue_insert_rider(fp.commands, step.entity, 0, 0);
    pf.horse = 0;
    set_mode(pf, kModeChase, step.now);
    return kContinue;
  }
  const components::Body& horse_body = std::get<0>(*horse);
  const double horse_speed = std::get<1>(*horse).speed;

  WorkingWay working;
  if (const auto kept = fp.ways.get(step.entity)) {
    working.way = &std::get<0>(*kept);
    working.held = true;
  } else {
    working.way = &working.spare;
  }
  RiderWay& way = *working.way;
  look_at_target(step);

  const SaddleWeapon& weapon = kSaddleWeapons[std::min<std::size_t>(pf.weapon_class, kSaddleWeapons.size() - 1)];
  const double d = step.distance;
  fighting::Foe& foe = step.foe;
  components::Body& body = step.body;

  // Striking: keep the horse on the target and finish the blow.
  if (foe.state == kActionWindUp || foe.state == kActionRecovery) {
    // The striking rider's way state is not written back: the steering works on copies.
    double side = way.side;
    std::optional<WayHold> hold = way.hold;
    const steering::ReinCommand command = steer(step, side, hold, horse_speed, target.x, target.z, d > 3.0 ? 2 : 1);
    set_reins(fp, horse_entity, command.reins);
    turn_toward(body.heading, heading_to(body.x, body.z, target.x, target.z), kTurnPerTick);
    if (step.done) {
      if (foe.state == kActionWindUp) {
        send_fighting_event_15(*fight.events, step.id);
        fighter_blow(step.views.size(), fp, fight, step.entity, pf, target, weapon.damage);
        set_action(foe, kActionRecovery, weapon.recovery);
      } else {
        set_action(foe, kActionReady);
        foe.reload_time = kStrikeCooldown;
      }
    }
    return kContinue;
  }

  if (foe.state != kActionReady) set_action(foe, kActionReady);
  if (!way.aim || std::hypot(way.aim->first - body.x, way.aim->second - body.z) > kMovedEnough) {
    way.aim = GroundPoint{body.x, body.z};
    pf.stuck_since = step.now;
  }
  if (step.now - pf.stuck_since < kStuckTicks) {
    if (d < kHorseReach) {
      const double floor = fight.ground->access->floor_height(target.x, target.z, target.y);
      if (target.y > floor + kRaised ||
          steering::segment_blocked(saddle_steer_context(step), body.x, body.z, target.x, target.z)) {
        dismount(step, working);
        return kContinue;
      }
    }
  } else if (d >= kHorseReach) {
    std::optional<steering::HeadingHold> hold;
    if (way.hold) hold = steering::HeadingHold{.heading = way.hold->heading, .until = way.hold->until};
    steering::find_way_around(saddle_steer_context(step), hold, body, heading_to(body.x, body.z, target.x, target.z));
    way.hold.reset();
    if (hold) way.hold = WayHold{.heading = hold->heading, .until = hold->until};
    way.side = way.side == 0.0 ? -1.0 : -way.side;
    way.aim = GroundPoint{body.x, body.z};
    pf.stuck_since = step.now;
  } else {
    dismount(step, working);
    return kContinue;
  }

  // Strike from the saddle while the watch hunts the target by force; else take a target that gave in.
  const law::Hunt* hunt = forceful_hunt(step, target.id);
  if (hunt != nullptr) {
    const bool same_ground = own_footing(step) == target.footing || std::fabs(body.y - target.y) <= 2.0;
    if (foe.reload_time <= 0.0 && d < weapon.reach && same_ground) {
      set_action(foe, kActionWindUp, weapon.wind_up);
      if (pf.weapon_class == 0) {
        ++pf.strike_count;
        pf.heavy = d > kHeavyFrom || pf.strike_count % 3 == 0 ? 1 : 0;
      } else {
        pf.heavy = 0;
      }
      send_fighting_event_14(*fight.events, step.id);
      working.write(step);
      return kContinue;
    }
  } else if (d < kCatchReach && target.riding == 0) {
    fp.notes->list.push_back(law::LawNote{.kind = kCaughtUp, .a = pf.person, .b = target.id});
    working.write(step);
    return kContinue;
  }

  // Ride at where the target will be, passing beside it when close.
  const double lead = std::min(d / 12.0, 1.5);
  double aim_x = target.x + target.vx * lead;
  double aim_z = target.z + target.vz * lead;
  if (d < 8.0) {
    const double ux = body.x - aim_x;
    const double uz = body.z - aim_z;
    const double len = ov_base::max_num(std::hypot(ux, uz), 1e-9);
    aim_x += 1.6 * (uz / len);
    aim_z += 1.6 * (-ux / len);
  }
  WayContext context{*fight.ground->access, step.doors, *fp.realm->realm, route_view(step), step.now,
                     step.scratch.way};
  const MountedStep next = find_mounted_way(context, way, body, aim_x, aim_z, pf.town);
  steering::ReinCommand command;
  double heading = 0.0;
  if (way.hold && step.now < way.hold->until) {
    const double held = way.hold->heading;
    command = steer(step, way.side, way.hold, horse_speed, next.x, next.z, 1);
    heading = horse_body.heading +
              ov_base::clamp(ov_base::wrap_angle(held - horse_body.heading), -kHoldTurn, kHoldTurn);
  } else {
    std::optional<std::pair<double, double>> after;
    if (next.has_next != 0) after = std::pair<double, double>{next.next_x, next.next_z};
    const std::uint8_t gait =
        std::min({steering::corner_gait(*fight.tuning, body.x, body.z, horse_speed, next.x, next.z, after),
                  chase_gait(d), steering::clearance_gait(saddle_steer_context(step), body, horse_speed)});
    command = steer(step, way.side, way.hold, horse_speed, next.x, next.z, gait);
    heading = command.rider_heading;
  }
  set_reins(fp, horse_entity, command.reins);
  body.heading = heading;
  working.write(step);
  return kContinue;
}

}  // namespace ov_sim::systems::fighters::mounted
