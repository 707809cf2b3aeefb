#include "ov_sim/systems/fighters/dummies.hpp"

#include "ov_base/angle.hpp"
#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"
#include "ov_sim/systems/combat/blows.hpp"
#include "ov_sim/systems/fighters/blows.hpp"
#include "ov_sim/tick.hpp"

#include <cmath>
#include <optional>

namespace ov_sim::systems::fighters {

namespace {

// A state whose timer has reached its length, up to rounding of the summed ticks.
constexpr double kDummyTimeSlack = 1e-9;

// The player a dummy fights: the nearest one, the smaller id on a tie.
struct DummyTarget {
  ov_ecs::Entity entity;
  double x = 0.0;
  double z = 0.0;
  double radius = 0.0;
  double distance = 0.0;
};

std::optional<DummyTarget> dummy_nearest_player(const combat::FightParam& fight, const DummyScratch& scratch, double x,
                                          double z) {
  std::optional<DummyTarget> best;
  for (const auto& [id, entity] : scratch.beings) {
    const auto player = fight.players.get(entity);
    if (!player) continue;
    if (std::get<3>(*player).state > 10) continue;
    const components::Body& body = std::get<1>(*player);
    const double dx = body.x - x;
    const double dz = body.z - z;
    const double distance = std::sqrt(dx * dx + dz * dz);
    if (best && !(distance < best->distance)) continue;
    best = DummyTarget{.entity = entity, .x = body.x, .z = body.z, .radius = body.radius, .distance = distance};
  }
  return best;
}

// The heading from which a body at (x, z) faces the target.
double dummy_heading_to(const DummyTarget& target, double x, double z) {
  return ov_base::atan2(-(target.x - x), -(target.z - z));
}

}  // namespace

double turn_towards(double heading, double wanted, double max_turn) {
  const double step = ov_base::wrap_angle(wanted - heading);
  return heading + ov_base::clamp(step, -max_turn, max_turn);
}

void swing_dummies(combat::FightParam fight, ov_ecs::Local<DummyScratch> scratch) {
  DummyScratch& s = *scratch;
  const Tuning& tuning = *fight.tuning;
  s.beings.clear();
  for (const auto& pair : fight.ids.read().map) s.beings.push_back(pair);

  for (const auto& [id, entity] : s.beings) {
    double dt = kTickSeconds;
    double x = 0.0;
    double z = 0.0;
    {
      const std::optional<combat::FoeItem> first = fight.foes.get(entity);
      if (!first || !std::get<6>(*first)) continue;
      auto& [fid, kind, body, health, foe, stationary, dummy] = *first;
      if (foe.hold_time > 0.0) {
        body.vx = 0.0;
        body.vz = 0.0;
        continue;
      }
      if (foe.slow_time > 0.0) dt = fight.tuning->slowed_time_factor * kTickSeconds;
      x = body.x;
      z = body.z;
    }
    const std::optional<DummyTarget> target = dummy_nearest_player(fight, s, x, z);

    const std::optional<combat::FoeItem> found = fight.foes.get(entity);
    if (!found) continue;
    auto& [fid, kind, body, health, foe, stationary, dummy] = *found;
    const std::uint32_t dummy_id = fid.value;
    foe.state_time += dt;
    foe.since_hit += dt;
    foe.reload_time = ov_base::max_num(foe.reload_time - dt, 0.0);
    if (foe.since_hit >= dummy_tune::heal_delay(tuning)) health.current = health.maximum;

    const double max_turn = dummy_tune::turn_rate(tuning) * dt;
    const auto turn = [&] { body.heading = turn_towards(body.heading, dummy_heading_to(*target, x, z), max_turn); };
    const auto in_reach = [&] { return target->distance - target->radius <= dummy_tune::reach(tuning); };

    switch (foe.state) {
      case kDummyReady:
        if (!target) break;
        turn();
        if (foe.can_act == 1 && foe.reload_time <= 0.0 && in_reach()) {
          foe.enter(kDummyWindup, dummy_tune::windup(tuning));
          send_fighting_event_14(*fight.events, dummy_id);
        }
        break;
      case kDummyWindup: {
        if (target) turn();
        if (foe.state_time < foe.state_length - kDummyTimeSlack) break;
        send_fighting_event_15(*fight.events, dummy_id);
        const bool lands =
            target && in_reach() &&
            std::fabs(ov_base::wrap_angle(dummy_heading_to(*target, x, z) - body.heading)) <=
                dummy_tune::arc_deg(tuning) * ov_base::kPi / 180.0 * 0.5;
        if (!lands) {
          foe.enter(kDummyRecover, dummy_tune::recovery(tuning));
          break;
        }
        const ov_ecs::Entity target_entity = target->entity;
        blow_reaches(fight, entity, target_entity, dummy_tune::damage(tuning));
        // The blow's resolution may have set the dummy flinching (a parry); that stands.
        if (auto again = fight.foes.get(entity); again && std::get<4>(*again).state == kDummyWindup) {
          std::get<4>(*again).enter(kDummyRecover, dummy_tune::recovery(tuning));
        }
        break;
      }
      case kDummyRecover:
      case kDummyRecoverAlt:
        if (foe.state_time >= foe.state_length - kDummyTimeSlack) {
          foe.enter(kDummyReady, 0.0);
          foe.reload_time = dummy_tune::cooldown(tuning);
        }
        break;
      default:
        break;
    }
  }
}

}  // namespace ov_sim::systems::fighters
