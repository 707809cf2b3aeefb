// This file defines a character's progress: the table of level thresholds built from a curve, the levels of
// the four skills (Melee, Ranged, Nature Magic, Combat Magic) read from their experience totals, the
// overall level, the title, the three attributes and the combat numbers the fighting systems apply, and
// the factor of an experience award. The simulation and the play flow each build a `ProgressTable` once
// from the same parameters; everything else here is a pure function of it.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace ov_rules::progress {

// The highest level; the threshold table has one entry per level from 0 to this.
inline constexpr std::uint32_t kMaxLevel = 1000;

// Number of curve and combat parameters carried by a `ProgressTable`.
inline constexpr std::size_t kParamCount = 18;

// The 18 parameters of progress, indexed as follows (defaults in brackets):
//  0 curve scale (0.035), 1 curve exponent (1.85), 2 curve factor and experience per foe rank (10),
//  3 curve factor (50), 4 carried, read by no rule (0.2), 5 award factor for a foe 5 or more levels above
//  the skill (1.5), 6 level gap reaching factor 5 (5), 7 award factor for a foe 10 or more levels below
//  (0.05), 8 level gap reaching factor 7 (10), 9 sword damage per Strength point (0.02), 10 health per
//  Strength point (2), 11 arrow damage per Dexterity point (0.02), 12 draw time per Dexterity point
//  (0.01), 13 floor of the draw time factor (0.6), 14 mana per Intelligence point (2), 15 mana
//  regeneration per Intelligence point (0.02), 16 spell damage per Intelligence point (0.02), 17 carried,
//  read by no rule (4).
using ProgressParams = std::array<double, kParamCount>;

// The parameters as the simulation's tuning sets them.
inline constexpr ProgressParams kDefaultProgressParams = {0.035, 1.85, 10.0, 50.0, 0.2, 1.5, 5.0,  0.05, 10.0,
                                                          0.02,  2.0,  0.02, 0.01, 0.6, 2.0, 0.02, 0.02, 4.0};

// The skills, in the order of experience totals and levels everywhere.
enum class Skill : std::uint8_t { Melee = 0, Ranged = 1, NatureMagic = 2, CombatMagic = 3 };

// The display names of the four skills, in skill order.
inline constexpr std::array<std::string_view, 4> kSkillNames = {"Melee", "Ranged", "Nature Magic", "Combat Magic"};
// The display names of the three attributes: Strength, Dexterity, Intelligence.
inline constexpr std::array<std::string_view, 3> kAttributeNames = {"Strength", "Dexterity", "Intelligence"};

// Four experience totals in skill order.
using Experience = std::array<double, 4>;
// Four levels in skill order.
using SkillLevels = std::array<std::uint32_t, 4>;

// The thresholds of levels 0 to 1000 (strictly increasing, the first 0) and the parameters they were
// built from.
struct ProgressTable {
  std::vector<double> thresholds;
  ProgressParams params{};
};

// A character's title: the text, the level it rests on (the highest skill level), the dominant skills
// (bit 0 Melee, 1 Ranged, 2 Nature Magic, 3 Combat Magic), whether a title was earned at all and its
// tier 0..5.
struct Title {
  std::string_view text;
  std::uint32_t level = 0;
  std::uint8_t dominant = 0;
  std::uint8_t earned = 0;
  std::uint8_t tier = 0;
};

// The three attributes as fractions; displays and wear requirements use them rounded down.
struct Attributes {
  double strength = 0.0;
  double dexterity = 0.0;
  double intelligence = 0.0;
};

// The seven combat numbers of a character.
struct CombatStats {
  double sword_damage = 1.0;  // 0: sword damage factor
  double arrow_damage = 1.0;  // 1: arrow damage factor
  double draw_time = 1.0;     // 2: bow draw time factor
  double spell_damage = 1.0;  // 3: spell damage factor
  double mana_regen = 1.0;    // 4: mana regeneration factor
  double max_health = 0.0;    // 5: maximum health
  double max_mana = 0.0;      // 6: maximum mana
};

// Builds the 1,001 thresholds from the curve parameters: t[0] = 0 and each step the curve's growth
// rounded half away from zero. With the defaults the table begins 0, 18, 64, 205, 487, 952.
ProgressTable level_thresholds(const ProgressParams& params);

// The level of one experience total (the "level for experience" of the fighting and sheet code): the
// largest level whose threshold is at or below it; 0 for a total that is not above 0 or not a number, and
// the all-ones value for an empty threshold list.
std::uint32_t level_of(std::span<const double> thresholds, double total);

// The levels of the four skills.
SkillLevels skill_levels(std::span<const double> thresholds, const Experience& totals);

// The overall level: the highest of the four skill levels.
std::uint32_t overall_level(std::span<const double> thresholds, const Experience& totals);

// The title of four skill levels; "Wanderer" (not earned) when every level is 0.
Title title_for(const SkillLevels& levels);

// The title text of a dominant-skill set (1..15) and tier (0..5); "Wanderer" for set 0. A set above 15
// or a tier above 5 stops the program.
std::string_view title_text(std::uint8_t dominant, std::uint8_t tier);

// The attributes of four experience totals.
Attributes attributes(std::span<const double> thresholds, const Experience& totals);

// The attributes of four skill levels.
Attributes attributes_of_levels(const SkillLevels& levels);

// The combat numbers of four experience totals, with the base health and base mana of the simulation's
// tuning.
CombatStats combat_stats(const ProgressTable& table, const Experience& totals, double base_health, double base_mana);

// The factor of an experience award for beating a foe of rank `foe_rank` with a skill of level
// `skill_level`: rising to parameter 5 for a foe parameter 6 levels above or more, falling to parameter
// 7 for a foe parameter 8 levels below or more.
double award_factor(const ProgressParams& params, std::uint32_t foe_rank, std::uint32_t skill_level);

// The experience awarded: award factor × base amount × max(rank, 1) × parameter 2 × (1 − share), where
// share is the tuning value held beside these parameters.
double experience_award(const ProgressParams& params, std::uint32_t foe_rank, std::uint32_t skill_level,
                        double base_amount, double share);

}  // namespace ov_rules::progress
