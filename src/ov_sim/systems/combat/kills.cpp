/*
 * Turns a foe at its end into a dead one with awards, an event and loot. `loot_on_kill` first
 * marks the foe killed, then settles the award shares, sends `FoeSlain` and last picks a loot
 * routine by the foe's kind. The loot routines share one generator, so the number and order of
 * their draws also decide later rolls. `Scatter` turns a drawn angle and distance into a drop near
 * the body.
 */
#include "ov_sim/systems/combat/kills.hpp"

#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"
#include "ov_sim/records/fight_events.hpp"
#include "ov_sim/systems/combat/awards.hpp"

#include <cmath>
#include <limits>
#include <numbers>

namespace ov_sim::systems::combat {

namespace {

namespace items = ov_rules::items;

constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr items::ItemKind kHides = 46;
// `foe_loot` adds its drawn index to this kind, so the pages it can give must have consecutive
// numbers.
constexpr items::ItemKind kPageFire = 50;
constexpr items::ItemKind kFirstGear = 11;  // sword1; each line's tier 1 follows at steps of three

// Lays `count` of `kind` at the angle and distance from the foe, with the foe as the fallback point.
struct Scatter {
  // A reference, so a `Scatter` must not outlive the `FightParam` it was made with.
  FightParam& fight;
  double x;
  double y;
  double z;

  void drop(items::ItemKind kind, std::uint32_t count, double angle, double distance) const {
    belongings::drop_loot(*fight.ids, *fight.loot, *fight.events, **fight.ground, kind, count,
                          x + ov_base::cos(angle) * distance, z + ov_base::sin(angle) * distance, 0,
                          belongings::DropPoint{x, y, z});
  }
};

// A count of whole items: halves go up; held to the u32 range.
std::uint32_t whole(double value) { return ov_base::saturating_cast<std::uint32_t>(ov_base::round_half_up(value)); }

// Levels 0 and 1 both give 1.0; each level above 1 adds `loot_gold_per_level`.
double gold_level_factor(const Tuning& t, double level) {
  return 1.0 + (ov_base::max_num(level, 1.0) - 1.0) * tune::loot_gold_per_level(t);
}

// The draws go into locals before `drop` is called because C++ does not fix the order in which
// arguments are evaluated. Written inside the call, angle and distance could swap their numbers
// from one compiler to another.
void wolf_loot(FightParam& fight, const Scatter& at) {
  // Hides: chance, angle, distance.
  bool hides = false;
  if (next_unit(fight) < 0.6) {
    hides = true;
    const double a = next_unit(fight) * kTwoPi;
    const double d = 0.3 + 0.6 * next_unit(fight);
    at.drop(kHides, 1, a, d);
  }
  // Small meat: chance, count, angle, distance.
  if (next_unit(fight) < 0.7) {
    // One or two pieces: 0.3 gives floor(0.6) + 1 = 1, and 0.7 gives floor(1.4) + 1 = 2.
    const auto count = static_cast<std::uint32_t>(std::floor(2.0 * next_unit(fight))) + 1;
    // The turn applies only after hides fell and takes no draw, so it leaves the sequence of
    // numbers alone.
    const double a = next_unit(fight) * kTwoPi + (hides ? 2.0 : 0.0);
    const double d = 0.3 + 0.6 * next_unit(fight);
    at.drop(items::kMeatSmall, count, a, d);
  }
}

void bear_loot(FightParam& fight, const Scatter& at, double level) {
  // Hides and large meat: count, angle, distance each.
  for (const auto& [kind, turn] : {std::pair{kHides, 0.0}, std::pair{items::kMeatLarge, 2.0}}) {
    const auto count = static_cast<std::uint32_t>(std::floor(2.0 * next_unit(fight))) + 2;
    const double a = next_unit(fight) * kTwoPi + turn;
    const double d = (0.3 + 0.6 * next_unit(fight)) * 1.5;
    at.drop(kind, count, a, d);
  }
  // Gold: chance, count, angle, distance.
  if (next_unit(fight) < 0.5) {
    // The base is 6 to 14 gold, before the level factor and the rounding.
    const double base = std::floor(9.0 * next_unit(fight)) + 6.0;
    const std::uint32_t count = whole(gold_level_factor(*fight.tuning, level) * base);
    const double a = next_unit(fight) * kTwoPi + 4.0;
    const double d = (0.3 + 0.6 * next_unit(fight)) * 1.5;
    at.drop(items::kGold, count, a, d);
  }
}

// Serves the kinds that are neither wolf nor bear. An empty level counts as 1 for gold and gear
// but rules out a spell page, while a level of 0 allows one.
void foe_loot(FightParam& fight, const Scatter& at, std::uint8_t kind, bool shield, std::optional<std::uint32_t> level) {
  const Tuning& t = *fight.tuning;
  const std::uint8_t setting = tune::loot_setting(*fight.options);
  // A setting beyond the table uses entry 1, whose factor is 1.0.
  const double factor = kLootFactors[setting < 5 ? setting : 1];
  const double g = shield ? 1.0 : 0.0;
  const double l = level ? static_cast<double>(*level) : 1.0;

  // Gold: chance, angle, distance, count.
  if (next_unit(fight) < std::min(1.0, (shield ? 0.85 : 0.7) * factor)) {
    const double a = next_unit(fight) * kTwoPi;
    const double d = 0.3 + 0.5 * next_unit(fight);
    const double n = shield ? 6.0 : 5.0;
    // A shield gives 5 to 10 gold and no shield 2 to 6, before the level factor. The chance above
    // is held to 1: 0.85 × 1.25 is 1.0625, so on that setting a shielded foe is sure to drop gold.
    const double base = std::floor(n * next_unit(fight)) + 3.0 * g + 2.0;
    at.drop(items::kGold, whole(gold_level_factor(t, l) * base), a, d);
  }
  // A potion: chance, angle, distance, choice.
  if (next_unit(fight) < std::min(1.0, factor * (shield ? 0.18 : 0.1))) {
    const double a = next_unit(fight) * kTwoPi + 2.0;
    const double d = 0.3 + 0.5 * next_unit(fight);
    // The inner minimum keeps the choice at 2 even for a draw of 1, so the kind stays within the
    // three that start at `kHealthPotion`.
    const auto choice = static_cast<items::ItemKind>(std::min(std::floor(3.0 * next_unit(fight)), 2.0));
    at.drop(static_cast<items::ItemKind>(items::kHealthPotion + choice), 1, a, d);
  }
  // A gear piece: chance, angle, distance, then the two draws of the pick.
  if (next_unit(fight) < std::min(1.0, factor * (shield ? 0.05 : 0.02))) {
    const double a = next_unit(fight) * kTwoPi + 4.0;
    const double d = 0.3 + 0.5 * next_unit(fight);
    // 0 at level 1 and 1 from `loot_tier_levels` on; the three odds move in a straight line
    // between their two ends. With top odds of 0.1, 0.3 and 0.6, a value of 0.5 gives 0.475, 0.22
    // and 0.305.
    const double s = std::min(1.0, (ov_base::max_num(l, 1.0) - 1.0) / (tune::loot_tier_levels(t) - 1.0));
    const items::ItemKind piece = pick_gear_drop(*fight.rng, 0.85 + s * (tune::loot_tier1_top(t) - 0.85),
                                                 0.14 + s * (tune::loot_tier2_top(t) - 0.14),
                                                 0.01 + s * (tune::loot_tier3_top(t) - 0.01));
    at.drop(piece, 1, a, d);
  }
  // A spell page, only from a levelled skeleton: chance, angle, distance, choice.
  if (kind == components::kKindSkeleton && level) {
    if (next_unit(fight) < factor * tune::loot_page_chance(t)) {
      const double a = next_unit(fight) * kTwoPi + 6.0;
      const double d = 0.3 + 0.5 * next_unit(fight);
      // The number of pages to choose from: level 0 has only the first, levels 1 to 5 the first
      // two, higher levels three. Level 0 still takes the choice draw, so the count of draws does
      // not depend on the level.
      const double k = *level == 0 ? 0.0 : (*level <= 5 ? 2.0 : 3.0);
      const auto index = static_cast<items::ItemKind>(std::floor(k * next_unit(fight)));
      at.drop(static_cast<items::ItemKind>(kPageFire + index), 1, a, d);
    }
  }
}

}  // namespace

items::ItemKind pick_gear_drop(SimRng& rng, double tier1, double tier2, double tier3) {
  const auto line = static_cast<items::ItemKind>(std::min(std::floor(5.0 * rng.draw()), 4.0));
  const double r = rng.draw();
  std::uint8_t tier = 0;
  if (r < tier1) {
    tier = 0;
  } else if (r - tier1 < tier2) {
    tier = 1;
  } else if (r - tier1 - tier2 < tier3) {
    tier = 2;
  }
  return static_cast<items::ItemKind>(kFirstGear + 3 * line + tier);
}

void loot_on_kill(FightParam& fight, ov_ecs::Entity target, double dir_x, double dir_z, std::uint32_t attacker_id) {
  // A fighter's health and state are not touched here; the `Felled` entry passes the death on, and
  // the return skips award, event and loot.
  if (fight.person_fights.get(target)) {
    if (const auto foe = fight.foes.get(target)) {
      fight.blows->list.push_back({.kind = PersonBlowKind::Felled, .struck = std::get<0>(*foe).value,
                                   .attacker = attacker_id, .dir_x = dir_x, .dir_z = dir_z});
    }
    return;
  }
  const auto found = fight.foes.get(target);
  if (!found) return;
  auto& [id, kind, body, health, foe, stationary, dummy] = *found;
  if (foe.state == ov_sim::fighting::kFoeKilled) return;
  // The foe is marked killed ahead of awards and loot, so a further call for it stops at the state
  // check above.
  health.current = 0.0;
  foe.state = ov_sim::fighting::kFoeKilled;
  foe.engaged = 0;
  body.vx = 0.0;
  body.vz = 0.0;

  // An attacker id of 0, a foe flagged `no_award` or another kind than these three pays nothing,
  // but the event is still sent and the loot still falls.
  const bool award_allowed = attacker_id != 0 && foe.no_award == 0 &&
                             (kind.code == components::kKindSkeleton || kind.code == components::kKindWolf ||
                              kind.code == components::kKindBear);
  // Taken out even when no award is allowed, so no shares stay behind on the dead foe. A
  // moved-from vector has unspecified contents, hence the explicit clear.
  std::vector<ov_sim::fighting::Contribution> contributions = std::move(foe.contributions);
  foe.contributions.clear();
  bool worthy = false;
  std::uint8_t camp_flag = 0;
  if (award_allowed) {
    worthy = award_shares(fight, contributions, foe.foe_level, attacker_id);
    if (worthy) {
      // The flag stays 0 unless the kill was worthy and the foe has a home whose camp index lies
      // within the list.
      if (const auto mind = fight.minds.get(target); mind && std::get<0>(*mind).home) {
        const std::uint32_t camp = std::get<0>(*mind).home->camp;
        if (camp < fight.camps->camps.size()) camp_flag = fight.camps->camps[camp].named;
      }
    }
  }
  // Sent before the loot is scattered, so it precedes the events that the drops may add.
  events::send(*fight.events, FoeSlain{.dir_x = dir_x, .dir_z = dir_z, .x = body.x, .y = body.y, .z = body.z,
                                       .heading = body.heading, .attacker = attacker_id, .foe = id.value,
                                       .worthy = worthy, .camp_flag = camp_flag});

  const Scatter at{fight, body.x, body.y, body.z};
  switch (kind.code) {
    case components::kKindWolf: wolf_loot(fight, at); break;
    case components::kKindBear: bear_loot(fight, at, static_cast<double>(foe.foe_level)); break;
    default: foe_loot(fight, at, kind.code, foe.guard != 0, foe.level()); break;
  }
}

}  // namespace ov_sim::systems::combat
