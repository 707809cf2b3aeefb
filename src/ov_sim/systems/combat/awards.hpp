// This file defines the experience awards of the fighting: `award_by_rank_gap` for one hit on a levelled foe
// or wild creature, `award_shares` (the kill award) when it dies, and `gain_experience`, through which every
// award reaches a player's totals with its level-ups, new maximum health and mana cap, and title. The
// multiplier grows to the curve's `above_gain` for foes above the player's level and falls to `below_gain` for
// foes below it (ov_rules::progress::award_factor).
#pragma once

#include "ov_rules/level_finder.hpp"
#include "ov_sim/systems/combat/fight_param.hpp"

#include <cmath>
#include <cstdint>
#include <tuple>
#include <vector>

namespace ov_sim::systems::combat {

// Adds `amount` of experience in `skill` to the player `player` (its id is `player_id`). Sends `SkillLevelUp`
// once when the skill's level changes, sets the new maximum health (a player above 0 health gains the rise,
// held to [1, max]; one at 0 stays at 0), holds mana to the new cap and sends `TitleChanged` when the title's
// text changes. An amount that is not a finite number above 0 does nothing.
void gain_experience(const LevelCurve& curve, const Tuning& tuning, events::Events& events,
                     std::uint32_t player_id, PlayerItem player, std::uint8_t skill, double amount);

// The same, finding the levels through `levels`, a finder over the curve's thresholds that a caller keeps
// across many small awards.
void gain_experience(ov_rules::progress::LevelFinder& levels, const LevelCurve& curve, const Tuning& tuning,
                     events::Events& events, std::uint32_t player_id, PlayerItem player, std::uint8_t skill,
                     double amount);

// The award for one hit: `amount` (the share of the foe's health taken, at most 1) of a foe of `foe_level`,
// less the share kept for the kill. Nothing when `attacker` is no player.
void award_by_rank_gap(FightParam& fight, ov_ecs::Entity attacker, std::uint8_t skill, std::uint32_t foe_level,
                       double amount);

// The same for a player already looked up, finding the levels through `levels` (a finder over the curve's
// thresholds).
void award_by_rank_gap(FightParam& fight, PlayerItem player, ov_rules::progress::LevelFinder& levels,
                       std::uint8_t skill, std::uint32_t foe_level, double amount);

// `award_by_rank_gap` for the many small hits of one run: it remembers the multiplier of the last foe level and
// skill level it met, and an award that moves no level goes straight onto the total, skipping the rest of
// `gain_experience`. Same results as `award_by_rank_gap`, in the same order. Holds nothing across runs.
class RankGapAwards {
 public:
  explicit RankGapAwards(const LevelCurve& curve);

  void award(FightParam& fight, PlayerItem player, ov_rules::progress::LevelFinder& levels, std::uint8_t skill,
             std::uint32_t foe_level, double amount) {
    if (skill > 3) return;
    double& total = std::get<5>(player).experience[skill];
    const std::uint32_t level = levels.level(skill, total);
    if (!known_ || level != level_ || foe_level != foe_level_) learn(foe_level, level);
    const double experience = multiplier_ * amount * rank_ * per_level_ * unshared_;
    if (!(experience > 0.0) || !std::isfinite(experience)) return;
    const double after = total + experience;
    if (levels.level(skill, after) == level) {
      total = after;
      return;
    }
    gain_experience(levels, *fight.curve, *fight.tuning, *fight.events, std::get<0>(player).value, player, skill,
                    experience);
  }

 private:
  void learn(std::uint32_t foe_level, std::uint32_t level);

  const LevelCurve& curve_;
  double per_level_;  // the curve's award per level
  double unshared_;   // 1 − the share kept for the kill
  bool known_ = false;
  std::uint32_t foe_level_ = 0;
  std::uint32_t level_ = 0;
  double multiplier_ = 0.0;
  double rank_ = 0.0;
};

// The kill award: pays every contribution of a player still in the world its share of the kill, in list
// order, and empties the list. True when `killer` (0 none) is among them with a share above 0 and a
// multiplier above the curve's worthiness floor: the kill was worth the killer's while.
bool award_shares(FightParam& fight, std::vector<ov_sim::fighting::Contribution>& contributions,
                  std::uint32_t foe_level, std::uint32_t killer);

// Adds `share` to the contribution of (`id`, `skill`), appending one when there is none.
inline void add_contribution(std::vector<ov_sim::fighting::Contribution>& contributions, std::uint32_t id,
                             std::uint8_t skill, double share) {
  for (ov_sim::fighting::Contribution& c : contributions) {
    if (c.id == id && c.skill == skill) {
      c.share += share;
      return;
    }
  }
  contributions.push_back({.id = id, .skill = skill, .share = share});
}

}  // namespace ov_sim::systems::combat
