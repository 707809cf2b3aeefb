/*
 * Applies harm to beings and wild animals and reports it as events. Both player blows find the
 * attacker's id and end in `hurt`, which owns the health, death and event rules; animals are kept
 * in a plain map with their own state and mode, and follow a separate path through `hurt_animal`.
 */
#include "ov_sim/systems/horse/least_blows.hpp"

#include "ov_base/numeric.hpp"

#include <cmath>

namespace ov_sim::fighting {

void hurt(events::Events& events, const BlowTargets& targets, ov_ecs::Entity target, double harm,
          std::uint32_t attacker) {
  auto item = targets.get(target);
  if (!item) return;
  auto [id, health, combat, is_player] = *item;
  if (combat != nullptr && combat->state > kCombatKnockedDown) return;
  health.current = ov_base::max_num(health.current - harm, 0.0);
  // Carries the full harm, not the health lost: 25 harm on 10 health leaves 0 but reports 25. It
  // goes out before `Died`, so readers of the log see the blow first.
  events::send(events, Hurt{.damage = harm, .source = attacker, .player = id.value});
  if (health.current > 0.0) return;
  if (combat != nullptr) combat->state = kCombatFallen;
  events::send(events, Died{.player = id.value});
}

void strike_player(events::Events& events, const BlowTargets& targets, ov_ecs::Entity attacker,
                   ov_ecs::Entity target, double harm, std::uint32_t flags) {
  (void)flags;
  if (attacker == target) return;
  auto by = targets.get(attacker);
  // Only the attacker has to be a player; the target's kind is not checked here.
  if (!by || !std::get<3>(*by)) return;
  hurt(events, targets, target, harm, std::get<0>(*by).value);
}

void apply_blow(events::Events& events, const BlowTargets& targets, ov_ecs::Entity attacker, ov_ecs::Entity target,
                double harm, double push) {
  (void)push;
  auto by = targets.get(attacker);
  // An attacker outside the query, such as one without health, still lands the blow, but in the
  // name of 0.
  hurt(events, targets, target, harm, by ? std::get<0>(*by).value : 0);
}

void animals_near(const StandInWildlife& wildlife, double x, double z, double radius,
                  std::vector<std::uint32_t>& out) {
  out.clear();
  for (const auto& [id, animal] : wildlife.animals) {
    // Distance is horizontal, so height does not count, and an animal exactly at `radius` is
    // included. The map's order makes the ids ascending.
    if (animal.state < 2 && animal.mode != 9 && std::hypot(animal.x - x, animal.z - z) <= radius) out.push_back(id);
  }
}

void hurt_animal(StandInWildlife& wildlife, events::Events& events, std::uint32_t attacker, std::uint32_t animal,
                 double harm, std::uint32_t flags) {
  const auto found = wildlife.animals.find(animal);
  if (found == wildlife.animals.end()) return;
  WildAnimal& a = found->second;
  if (a.state > 1 || a.mode == 9) return;
  a.health -= harm;
  // Sent before the state changes, so even a killing blow reports the state the animal had while
  // alive.
  events::send(events, AnimalHurt{.harm = harm, .x = a.x, .y = a.y + 0.5, .z = a.z, .animal = animal,
                                  .attacker = attacker, .state = a.state,
                                  .flags = static_cast<std::uint8_t>(flags & 0xff)});
  if (a.health <= 0.0) {
    a.state = 2;
  } else {
    a.mode = 3;
  }
}

}  // namespace ov_sim::fighting
