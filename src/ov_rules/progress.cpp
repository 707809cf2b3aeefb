/*
 * Turns experience totals into levels, titles, attributes and combat figures, and works out how
 * much experience an award brings. `level_thresholds` builds the table once from the parameters;
 * the other steps look totals up in it, and titles and attributes follow from the resulting
 * levels. No state is kept between calls. `params[2]` scales both the thresholds and the awards,
 * so changing it alone leaves the pace of levelling the same apart from rounding.
 */
#include "ov_rules/progress.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"

#include <algorithm>
#include <cmath>

namespace ov_rules::progress {
namespace {

// Titles by dominant-skill set (row 0 is set 1) and tier.
constexpr std::array<std::array<std::string_view, 6>, 15> kTitles = {{
    {"Recruit", "Foot Soldier", "Sword Arm", "Veteran", "Blademaster", "Paragon of Blades"},
    {"Stringer", "Bowhand", "Longbow", "Deadeye", "Hawkeye", "Paragon of the Bow"},
    {"Levy", "Border Guard", "Reaver", "Captain", "War Captain", "High Captain"},
    {"Herb Gatherer", "Hedge Healer", "Greenhand", "Grove Keeper", "Grove Elder", "Voice of the Wild"},
    {"Warden's Hand", "Field Mender", "Oathkeeper", "Warden", "High Warden", "Warden of the Realm"},
    {"Tracker", "Forest Hand", "Pathfinder", "Greenwood Hunter", "Master of the Hunt", "Paragon of the Hunt"},
    {"Wayfarer", "Road Warden", "Wild Knight", "Protector", "High Protector", "Protector of the Realm"},
    {"Spark", "Firehand", "Spellslinger", "Stormcaller", "Tempest", "Heart of the Storm"},
    {"Sparring Adept", "Flameblade", "Spellsword", "Battlemage", "High Battlemage", "Grand Battlemage"},
    {"Kindler", "Ember Archer", "Storm Archer", "Spellbow", "High Spellbow", "Grand Spellbow"},
    {"Sellsword", "Storm Soldier", "War Adept", "Warbringer", "High Warbringer", "Bane of Armies"},
    {"Dabbler", "Charmwright", "Spellweaver", "Loremaster", "High Loremaster", "Keeper of All Lore"},
    {"Seeker", "Rune Reader", "Runeblade", "Rune Knight", "High Rune Knight", "Rune Sovereign"},
    {"Stargazer", "Omen Reader", "Farseer", "Windcaller", "High Windcaller", "Voice of the Winds"},
    {"Odd-jobber", "Roamer", "Far Traveller", "Hero", "Great Hero", "Legend of the Realm"},
}};

constexpr std::string_view kNoTitle = "Wanderer";

// Tests run from the top down, so the first match decides. The tiers begin at levels 5, 11, 20, 50
// and 100; level 10 is still tier 1, since that test is strict.
std::uint8_t tier_of(std::uint32_t level) {
  if (level > 99) return 5;
  if (level > 49) return 4;
  if (level > 19) return 3;
  if (level > 10) return 2;
  if (level >= 5) return 1;
  return 0;
}

}  // namespace

ProgressTable level_thresholds(const ProgressParams& params) {
  ProgressTable table;
  table.params = params;
  table.thresholds.reserve(kMaxLevel + 1);
  // Entry 0 is the start of level 0, so index and level agree and the table has kMaxLevel + 1
  // entries.
  table.thresholds.push_back(0.0);
  for (std::uint32_t n = 1; n <= kMaxLevel; ++n) {
    const double nf = static_cast<double>(n);
    const double d = ov_base::pow(nf, params[1]) * params[0] - ov_base::pow(nf - 1.0, params[1]) * params[0];
    // Without the lower bound of 1 the first step would weigh nothing and level 1 would cost 0. As
    // an example, with params[0] = 10, params[1] = 2 and params[2] * params[3] = 1, the steps are
    // 10, 30 and 50 * 2 = 100, giving thresholds 10, 40 and 140.
    const double w = std::max(nf - 1.0, 1.0) * params[2] * params[3];
    table.thresholds.push_back(table.thresholds.back() + ov_base::round_half_away(d * w));
  }
  return table;
}

std::uint32_t level_of(std::span<const double> thresholds, double total) {
  // The negated test also sends NaN to level 0. The search below needs ascending thresholds: with
  // 0, 10, 40 a total of 10 gives level 1, 39 is still level 1, and anything from 40 up gives 2,
  // the last level in the table.
  if (!(total > 0.0)) return 0;
  // The first threshold above the total; the level is the one before it. An empty table gives the
  // all-ones value, as the unsigned step below wraps.
  const auto above = std::upper_bound(thresholds.begin(), thresholds.end(), total);
  return static_cast<std::uint32_t>(above - thresholds.begin()) - 1u;
}

SkillLevels skill_levels(std::span<const double> thresholds, const Experience& totals) {
  SkillLevels levels{};
  for (std::size_t i = 0; i < totals.size(); ++i) levels[i] = level_of(thresholds, totals[i]);
  return levels;
}

std::uint32_t overall_level(std::span<const double> thresholds, const Experience& totals) {
  const SkillLevels levels = skill_levels(thresholds, totals);
  // The overall level is that of the best single skill, not a sum or an average.
  return *std::max_element(levels.begin(), levels.end());
}

std::string_view title_text(std::uint8_t dominant, std::uint8_t tier) {
  if (dominant > 15 || tier > 5) {
    ov_base::fatal("title of skill set {} and tier {}: the set is at most 15 and the tier at most 5", dominant, tier);
  }
  // Set 0 has no row in the table, so it must be answered before 1 is subtracted.
  if (dominant == 0) return kNoTitle;
  return kTitles[dominant - 1u][tier];
}

Title title_for(const SkillLevels& levels) {
  const std::uint32_t top = *std::max_element(levels.begin(), levels.end());
  if (top == 0) return Title{kNoTitle, 0, 0, 0, 0};
  std::uint8_t dominant = 0;
  for (std::size_t i = 0; i < levels.size(); ++i) {
    const std::uint64_t level = levels[i];
    // Bit i stands for skill i. Levels 20, 10, 9, 2 give set 3: 10 is half of the top and 9 falls
    // short. With 4 and 2, the 2 is half as well but stays out for being under 3. The top skill
    // always sets its own bit, so the row index below cannot wrap. The level is held in 64 bits so
    // that doubling cannot overflow.
    if (level == top || (level >= 3 && 2 * level >= top)) dominant |= static_cast<std::uint8_t>(1u << i);
  }
  const std::uint8_t tier = tier_of(top);
  return Title{kTitles[dominant - 1u][tier], top, dominant, 1, tier};
}

Attributes attributes_of_levels(const SkillLevels& levels) {
  const double l0 = levels[0];
  const double l1 = levels[1];
  const double l2 = levels[2];
  const double l3 = levels[3];
  // Each skill hands out a total weight of 1, as 0.7 to one attribute and 0.3 to another. Level 10
  // in skill 0 alone gives 17, 13 and 10.
  return Attributes{
      0.7 * l0 + 0.3 * l1 + 0.3 * l2 + 10.0,
      0.7 * l1 + 0.3 * l0 + 0.3 * l3 + 10.0,
      0.7 * l2 + 0.7 * l3 + 10.0,
  };
}

Attributes attributes(std::span<const double> thresholds, const Experience& totals) {
  return attributes_of_levels(skill_levels(thresholds, totals));
}

CombatStats combat_stats(const ProgressTable& table, const Experience& totals, double base_health, double base_mana) {
  const ProgressParams& p = table.params;
  const Attributes a = attributes(table.thresholds, totals);
  // Only whole points above the starting value of 10 count: a strength of 13.9 yields 3. With all
  // levels at 0 the bonuses vanish, leaving factors of 1 and the base health and mana.
  const double str = std::floor(a.strength) - 10.0;
  const double dex = std::floor(a.dexterity) - 10.0;
  const double intel = std::floor(a.intelligence) - 10.0;
  CombatStats stats;
  stats.sword_damage = 1.0 + p[9] * str;
  stats.arrow_damage = 1.0 + p[11] * dex;
  // Draw time shrinks as dexterity grows, and params[13] is the shortest it can get.
  stats.draw_time = ov_base::max_num(1.0 - p[12] * dex, p[13]);
  stats.spell_damage = 1.0 + p[16] * intel;
  stats.mana_regen = 1.0 + p[15] * intel;
  stats.max_health = p[10] * str + base_health;
  stats.max_mana = p[14] * intel + base_mana;
  return stats;
}

double award_factor(const ProgressParams& params, std::uint32_t foe_rank, std::uint32_t skill_level) {
  // Converting before subtracting lets a weaker foe give a negative gap instead of a wrapped
  // unsigned number.
  const double gap = static_cast<double>(foe_rank) - static_cast<double>(skill_level);
  // The factor climbs in a straight line from 1 to params[5], reached at a gap of params[6], and
  // then stays flat. With 1.5 and 10, a gap of 5 gives 1.25. The line below falls in the same way
  // to params[7] at a gap of -params[8].
  if (gap >= 0.0) return 1.0 + std::min(gap / params[6], 1.0) * (params[5] - 1.0);
  return 1.0 - std::min(-gap / params[8], 1.0) * (1.0 - params[7]);
}

double experience_award(const ProgressParams& params, std::uint32_t foe_rank, std::uint32_t skill_level,
                        double base_amount, double share) {
  // Rank 0 multiplies as 1, so it does not wipe out the award, while the factor still sees the
  // real 0. A share of 0.25 leaves three quarters of the result.
  const double rank = static_cast<double>(std::max<std::uint32_t>(foe_rank, 1));
  return award_factor(params, foe_rank, skill_level) * base_amount * rank * params[2] * (1.0 - share);
}

}  // namespace ov_rules::progress
