/*
 * Turns damage done into experience and carries a change of level through to health, mana and
 * title. Hits pay at once through award_by_rank_gap or RankGapAwards, less the kill's share;
 * award_shares pays that share from the contributions gathered on the dead foe. Both use the same
 * product of level multiplier, share of health, foe rank and award per level, and gain_experience
 * applies the result to the player's components in place.
 */
#include "ov_sim/systems/combat/awards.hpp"

#include "ov_base/numeric.hpp"
#include "ov_rules/progress.hpp"
#include "ov_sim/records/fight_events.hpp"

#include <cmath>

namespace ov_sim::systems::combat {

namespace {

namespace progress = ov_rules::progress;

double multiplier(const LevelCurve& curve, std::uint32_t foe_level, std::uint32_t player_level) {
  return progress::award_factor(curve.params, foe_level, player_level);
}

// A foe of level 0 counts as level 1, as a rank of 0 would wipe out its whole award.
double foe_rank(std::uint32_t foe_level) { return static_cast<double>(std::max<std::uint32_t>(foe_level, 1)); }

// The combat and magic points that set a player's maximum health and mana cap.
struct Points {
  double combat = 0.0;
  double magic = 0.0;
};

// Skill 2 counts towards both sums. Levels 10, 5, 3 and 2 give 7 + 10 + 1.5 + 0.9 = 19.4, so 9
// combat points, and 2.1 + 1.4 + 10 = 13.5, so 3 magic points.
Points points_of(const progress::SkillLevels& l) {
  const auto d = [](std::uint32_t v) { return static_cast<double>(v); };
  return {std::floor(0.7 * d(l[0]) + 10.0 + 0.3 * d(l[1]) + 0.3 * d(l[2])) - 10.0,
          std::floor(0.7 * d(l[2]) + 0.7 * d(l[3]) + 10.0) - 10.0};
}

}  // namespace

void gain_experience(const LevelCurve& curve, const Tuning& tuning, events::Events& events,
                     std::uint32_t player_id, PlayerItem player, std::uint8_t skill, double amount) {
  progress::LevelFinder levels(curve.thresholds);
  gain_experience(levels, curve, tuning, events, player_id, player, skill, amount);
}

void gain_experience(progress::LevelFinder& levels, const LevelCurve& curve, const Tuning& tuning,
                     events::Events& events, std::uint32_t player_id, PlayerItem player, std::uint8_t skill,
                     double amount) {
  // The negated test also turns away NaN, which would spoil the total for good. Skills above 3,
  // among them 255 for none, have no total to index.
  if (!(amount > 0.0) || !std::isfinite(amount) || skill > 3) return;
  auto& [id, body, health, combat, vitals, gear] = player;
  // Only the gaining skill's level can move; the rest is read when it does.
  const progress::Experience totals_before = gear.experience;
  const std::uint32_t skill_before = levels.level(skill, gear.experience[skill]);
  gear.experience[skill] += amount;
  const std::uint32_t skill_after = levels.level(skill, gear.experience[skill]);
  // Most of the work below depends on levels alone, so without a level change the larger total is
  // the whole effect.
  if (skill_after == skill_before) return;
  const progress::SkillLevels before = progress::skill_levels(curve.thresholds, totals_before);
  const progress::SkillLevels after = progress::skill_levels(curve.thresholds, gear.experience);
  events::send(events, SkillLevelUp{.player = player_id, .level = after[skill], .skill = skill});

  const Points points = points_of(after);
  // The maximum is worked out afresh from the levels, not added to, so repeated calls cannot make
  // it drift.
  const double new_max = tune::base_health(tuning) + points.combat * tune::health_per_point(curve);
  const double old_max = health.maximum;
  health.maximum = new_max;
  if (health.current > 0.0) {
    // A rise in the maximum is given as health too: 60 of 100 becomes 64 of 104. A fall takes
    // nothing here, but the next line holds health to the new maximum.
    health.current += ov_base::max_num(new_max - old_max, 0.0);
    if (!std::isnan(new_max) && health.current > new_max) health.current = new_max;
    if (health.current < 1.0) health.current = 1.0;
  }
  const double mana_cap = tune::base_mana(tuning) + points.magic * tune::mana_per_point(curve);
  // A higher cap gives room and no mana; mana changes here only when it lies above the cap.
  if (!std::isnan(mana_cap) && vitals.mana > mana_cap) vitals.mana = mana_cap;

  const progress::Title old_title = progress::title_for(before);
  const progress::Title new_title = progress::title_for(after);
  // Titles are compared by text, so a new title level under the same text sends nothing.
  if (new_title.text != old_title.text) {
    events::send(events, TitleChanged{.title = new_title.text, .player = player_id, .level = new_title.level});
  }
}

void award_by_rank_gap(FightParam& fight, ov_ecs::Entity attacker, std::uint8_t skill, std::uint32_t foe_level,
                       double amount) {
  const auto player = fight.players.get(attacker);
  if (!player) return;
  progress::LevelFinder levels(fight.curve->thresholds);
  award_by_rank_gap(fight, *player, levels, skill, foe_level, amount);
}

void award_by_rank_gap(FightParam& fight, PlayerItem player, progress::LevelFinder& levels, std::uint8_t skill,
                       std::uint32_t foe_level, double amount) {
  if (skill > 3) return;
  const ov_sim::fighting::Gear& gear = std::get<5>(player);
  const std::uint32_t level = levels.level(skill, gear.experience[skill]);
  const LevelCurve& curve = *fight.curve;
  // At equal multipliers, a quarter of the health of a level 4 foe pays as much as the whole
  // health of a level 1 foe, since 0.25 × 4 = 1 × 1.
  const double experience = multiplier(curve, foe_level, level) * amount * foe_rank(foe_level) *
                            tune::award_per_level(curve) * (1.0 - tune::kill_share(curve));
  gain_experience(levels, curve, *fight.tuning, *fight.events, std::get<0>(player).value, player, skill,
                  experience);
}

// The curve is kept by reference and must outlive this object; the two factors read from it here
// are not read again.
RankGapAwards::RankGapAwards(const LevelCurve& curve)
    : curve_(curve), per_level_(tune::award_per_level(curve)), unshared_(1.0 - tune::kill_share(curve)) {}

void RankGapAwards::learn(std::uint32_t foe_level, std::uint32_t level) {
  // Without this flag, a first award for foe level 0 at skill level 0 would match the initial
  // fields and pay with a multiplier of 0.
  known_ = true;
  foe_level_ = foe_level;
  level_ = level;
  multiplier_ = multiplier(curve_, foe_level, level);
  rank_ = foe_rank(foe_level);
}

bool award_shares(FightParam& fight, std::vector<ov_sim::fighting::Contribution>& contributions,
                  std::uint32_t foe_level, std::uint32_t killer) {
  bool worthy = false;
  const LevelCurve& curve = *fight.curve;
  for (const ov_sim::fighting::Contribution& c : contributions) {
    const std::optional<ov_ecs::Entity> entity = entity_of_id(fight, c.id);
    // A contributor who has left, or an entry without a skill, is passed over; that share is not
    // spread among the others.
    if (!entity || c.skill > 3) continue;
    const auto player = fight.players.get(*entity);
    if (!player) continue;
    const std::uint32_t level =
        ov_rules::progress::level_of(curve.thresholds, std::get<5>(*player).experience[c.skill]);
    const double m = multiplier(curve, foe_level, level);
    // The small margin keeps a multiplier that equals the floor, give or take rounding, from
    // counting as worthy.
    if (killer != 0 && c.id == killer && c.share > 0.0 && m > tune::worthy_floor(curve) + 1e-9) worthy = true;
    const double experience =
        m * c.share * tune::award_per_level(curve) * foe_rank(foe_level) * tune::kill_share(curve);
    gain_experience(curve, *fight.tuning, *fight.events, c.id, *player, c.skill, experience);
  }
  // Emptying the list keeps the same shares from being paid a second time.
  contributions.clear();
  contributions.shrink_to_fit();
  return worthy;
}


}  // namespace ov_sim::systems::combat
