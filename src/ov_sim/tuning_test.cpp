/*
 * Checks the built-in numbers of `Tuning` and what `apply_options` does to them. `tuning_fields()`
 * supplies one descriptor per number, and the table tests walk these in order, comparing place,
 * name, kind, default and byte offset with constants written in this file. The options tests take
 * a fresh default table, apply a `WorldOptions` to it and ask `differing` which names have
 * changed, so they lean on the unique names that an earlier test establishes. The tests share
 * constant data only and build their own tables, so they can run in any order. A new field in the
 * table needs a row in `kExpected`, a new count in `kGroupSizes` and new totals in the tests that
 * state them.
 */
#include "ov_sim/tuning.hpp"

#include "ov_sim/options.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace ov_sim {
namespace {

using Kind = TuningKind;

// The tuning table as the game's balance sheet lists it: group, position, element of a short array, name
// ("" for a field whose role is not settled), kind and default. Written apart from `tuning_fields.inc`, so
// a line dropped, doubled, moved or mistyped there fails here.
struct ExpectedField {
  // Held as plain int, while `TuningField` keeps its place numbers in 8 bits. The comparison
  // widens the smaller type to int, so no value is cut off on the way.
  int group;
  // Counts from 1 within the group. The elements of a short array share one position: the six
  // `gait_speed` rows are all group 10, position 1.
  int position;
  // 0 for a single number and for the first element of an array, then 1, 2 and so on.
  // `gait_turn_rate` has five rows, with elements 0 to 4.
  int element;
  // An empty name is not a wildcard. The comparison builds the name the descriptor must carry from
  // the group and position, so such a row still checks it.
  std::string_view name;
  // Checked apart from the value, because `value_in` widens a u32 to a double and the number alone
  // would not show which type the field has.
  Kind kind;
  // Held as a double for both kinds, to match what `value_in` returns. The bare integers in the
  // `kU32` rows, such as 3 for `skeleton_attackers`, convert exactly.
  double value;
};

// The rows are matched with `tuning_fields()` by index, so their order is part of the check: a row
// put in the wrong place makes the rows between its old and new place disagree as well. Fractions
// that have no short decimal form are written as divisions, such as 1.0 / 150.0, because the
// values are compared without a tolerance and a rounded decimal would be a different double.
const ExpectedField kExpected[] = {
    {1, 1, 0, "", Kind::kF64, 2000.0},
    {1, 2, 0, "", Kind::kF64, 1000.0},
    {1, 3, 0, "", Kind::kF64, 7.0},
    {1, 4, 0, "", Kind::kF64, 6000.0},
    {1, 5, 0, "", Kind::kF64, 350.0},
    {1, 6, 0, "", Kind::kF64, 12.0},
    {1, 7, 0, "", Kind::kF64, 28.0},
    {1, 8, 0, "", Kind::kF64, 380.0},
    {1, 9, 0, "", Kind::kF64, 1100.0},
    {1, 10, 0, "", Kind::kF64, 15.0},
    {1, 11, 0, "", Kind::kF64, 1.0},
    {1, 12, 0, "", Kind::kF64, 2.0},
    {1, 13, 0, "", Kind::kF64, 2.0},
    {1, 14, 0, "", Kind::kF64, 3.0},
    {1, 15, 0, "", Kind::kF64, 3.0},
    {1, 16, 0, "", Kind::kF64, 1.0},
    {1, 17, 0, "", Kind::kF64, 250.0},
    {1, 18, 0, "", Kind::kF64, 150.0},
    {1, 19, 0, "", Kind::kF64, 100.0},
    {1, 20, 0, "", Kind::kF64, 90.0},
    {1, 21, 0, "", Kind::kF64, 90.0},
    {1, 22, 0, "", Kind::kF64, 250.0},
    {1, 23, 0, "", Kind::kF64, 0.65},
    {1, 24, 0, "", Kind::kF64, 0.8},
    {1, 25, 0, "", Kind::kF64, 0.85},
    {1, 26, 0, "", Kind::kF64, 1.0},
    {1, 27, 0, "", Kind::kF64, 250.0},
    {1, 28, 0, "", Kind::kF64, 11.0},
    {1, 29, 0, "", Kind::kF64, 190.0},
    {1, 30, 0, "", Kind::kF64, 800.0},
    {1, 31, 0, "", Kind::kF64, 0.0},
    {1, 32, 0, "", Kind::kF64, 5.0},
    {1, 33, 0, "", Kind::kF64, 10.0},
    {1, 34, 0, "", Kind::kF64, 17.0},
    {1, 35, 0, "", Kind::kF64, 700.0},
    {1, 36, 0, "", Kind::kF64, 128.0},
    {1, 37, 0, "", Kind::kF64, 2.0},
    {1, 38, 0, "", Kind::kF64, 5.0},
    {1, 39, 0, "", Kind::kF64, 8.0},
    {1, 40, 0, "", Kind::kF64, 6.0},
    {1, 41, 0, "", Kind::kF64, 13.0},
    {1, 42, 0, "", Kind::kF64, 21.0},
    {2, 1, 0, "player_radius", Kind::kF64, 0.4},
    {2, 2, 0, "eye_height", Kind::kF64, 1.6},
    {2, 3, 0, "run_speed", Kind::kF64, 5.0},
    {2, 4, 0, "sprint_speed", Kind::kF64, 7.5},
    {2, 5, 0, "block_speed", Kind::kF64, 2.5},
    {2, 6, 0, "move_accel", Kind::kF64, 45.0},
    {2, 7, 0, "stop_accel", Kind::kF64, 35.0},
    {2, 8, 0, "air_control", Kind::kF64, 0.35},
    {2, 9, 0, "jump_speed", Kind::kF64, 5.2},
    {2, 10, 0, "gravity", Kind::kF64, 16.0},
    {2, 11, 0, "player_health", Kind::kF64, 100.0},
    {2, 12, 0, "health_regen", Kind::kF64, 1.0 / 150.0},
    {2, 13, 0, "health_regen_delay", Kind::kF64, 6.0},
    {2, 14, 0, "crouch_speed", Kind::kF64, 2.5},
    {2, 15, 0, "crouch_eye_height", Kind::kF64, 1.0},
    {2, 16, 0, "player_mana", Kind::kF64, 100.0},
    {2, 17, 0, "mana_regen", Kind::kF64, 6.0},
    {2, 18, 0, "mana_regen_delay", Kind::kF64, 1.5},
    {3, 1, 0, "slot_switch_time", Kind::kF64, 0.3},
    {3, 2, 0, "draw_time", Kind::kF64, 0.5},
    {3, 3, 0, "", Kind::kF64, 0.65},
    {3, 4, 0, "", Kind::kF64, 0.75},
    {3, 5, 0, "spell_charge_time", Kind::kF64, 1.0},
    {4, 1, 0, "fire_bolt_base_cost", Kind::kF64, 30.0},
    {4, 2, 0, "fire_bolt_charge_cost", Kind::kF64, 20.0},
    {4, 3, 0, "fire_bolt_cast_time", Kind::kF64, 0.35},
    {4, 4, 0, "fire_bolt_recover_time", Kind::kF64, 0.3},
    {4, 5, 0, "ice_shard_base_cost", Kind::kF64, 20.0},
    {4, 6, 0, "ice_shard_charge_cost", Kind::kF64, 14.0},
    {4, 7, 0, "ice_shard_cast_time", Kind::kF64, 0.25},
    {4, 8, 0, "ice_shard_recover_time", Kind::kF64, 0.25},
    {4, 9, 0, "lightning_base_cost", Kind::kF64, 35.0},
    {4, 10, 0, "lightning_charge_cost", Kind::kF64, 20.0},
    {4, 11, 0, "lightning_cast_time", Kind::kF64, 0.3},
    {4, 12, 0, "lightning_recover_time", Kind::kF64, 0.35},
    {4, 13, 0, "mend_base_cost", Kind::kF64, 25.0},
    {4, 14, 0, "mend_charge_cost", Kind::kF64, 15.0},
    {4, 15, 0, "mend_cast_time", Kind::kF64, 0.5},
    {4, 16, 0, "mend_recover_time", Kind::kF64, 0.3},
    {4, 17, 0, "healing_wind_base_cost", Kind::kF64, 40.0},
    {4, 18, 0, "healing_wind_charge_cost", Kind::kF64, 25.0},
    {4, 19, 0, "healing_wind_cast_time", Kind::kF64, 0.6},
    {4, 20, 0, "healing_wind_recover_time", Kind::kF64, 0.4},
    {4, 21, 0, "brambles_base_cost", Kind::kF64, 35.0},
    {4, 22, 0, "brambles_charge_cost", Kind::kF64, 20.0},
    {4, 23, 0, "brambles_cast_time", Kind::kF64, 0.5},
    {4, 24, 0, "brambles_recover_time", Kind::kF64, 0.4},
    {5, 1, 0, "fire_bolt_speed", Kind::kF64, 28.0},
    {5, 2, 0, "fire_bolt_lifetime", Kind::kF64, 3.0},
    {5, 3, 0, "fire_bolt_damage", Kind::kF64, 20.0},
    {5, 4, 0, "burst_harm", Kind::kF64, 10.0},
    {5, 5, 0, "burst_radius", Kind::kF64, 2.5},
    {5, 6, 0, "burn_time", Kind::kF64, 4.0},
    {5, 7, 0, "burn_damage_per_second", Kind::kF64, 5.0},
    {5, 8, 0, "", Kind::kF64, 0.5},
    {5, 9, 0, "ice_shard_speed", Kind::kF64, 40.0},
    {5, 10, 0, "ice_shard_lifetime", Kind::kF64, 3.0},
    {5, 11, 0, "ice_shard_damage", Kind::kF64, 15.0},
    {5, 12, 0, "chill_per_power", Kind::kF64, 4.0},
    {5, 13, 0, "slowed_time_factor", Kind::kF64, 0.5},
    {5, 14, 0, "freeze_time", Kind::kF64, 2.0},
    {5, 15, 0, "shatter_factor", Kind::kF64, 2.0},
    {5, 16, 0, "lightning_damage", Kind::kF64, 24.0},
    {5, 17, 0, "lightning_speed", Kind::kF64, 110.0},
    {5, 18, 0, "lightning_lifetime", Kind::kF64, 0.6},
    {5, 19, 0, "leap_range", Kind::kF64, 7.0},
    {5, 20, 0, "leap_share", Kind::kF64, 0.6},
    {5, 21, 0, "mend_power", Kind::kF64, 28.0},
    {5, 22, 0, "healing_wind_power", Kind::kF64, 22.0},
    {5, 23, 0, "healing_wind_radius", Kind::kF64, 8.0},
    {5, 24, 0, "healing_wind_self_share", Kind::kF64, 0.5},
    {5, 25, 0, "brambles_speed", Kind::kF64, 26.0},
    {5, 26, 0, "brambles_lifetime", Kind::kF64, 2.5},
    {5, 27, 0, "hold_time", Kind::kF64, 4.0},
    {5, 28, 0, "brambles_damage", Kind::kF64, 6.0},
    {5, 29, 0, "", Kind::kF64, 0.5},
    {5, 30, 0, "brambles_reach", Kind::kF64, 2.5},
    {6, 1, 0, "arrow_speed_min", Kind::kF64, 15.0},
    {6, 2, 0, "arrow_speed_max", Kind::kF64, 45.0},
    {6, 3, 0, "arrow_damage_min", Kind::kF64, 12.0},
    {6, 4, 0, "arrow_damage_max", Kind::kF64, 45.0},
    {6, 5, 0, "full_draw_time", Kind::kF64, 1.0},
    {6, 6, 0, "min_draw", Kind::kF64, 0.15},
    {6, 7, 0, "full_draw_mark", Kind::kF64, 0.95},
    {6, 8, 0, "arrow_knock", Kind::kF64, 0.4},
    {6, 9, 0, "shot_state_time", Kind::kF64, 0.25},
    {6, 10, 0, "bow_draw_speed", Kind::kF64, 2.5},
    {6, 11, 0, "arrow_gravity", Kind::kF64, 9.8},
    {6, 12, 0, "arrow_lifetime", Kind::kF64, 4.0},
    {6, 13, 0, "sway_start", Kind::kF64, 3.0},
    {6, 14, 0, "sway_full", Kind::kF64, 5.0},
    {6, 15, 0, "sway_angle", Kind::kF64, 1.5},
    {6, 16, 0, "steady_factor", Kind::kF64, 0.5},
    {6, 17, 0, "", Kind::kF64, 0.15},
    {7, 1, 0, "charge_a_min", Kind::kF64, 35.0},
    {7, 2, 0, "charge_a_max", Kind::kF64, 90.0},
    {7, 3, 0, "charge_b_min", Kind::kF64, 1.0},
    {7, 4, 0, "charge_b_max", Kind::kF64, 3.0},
    {7, 5, 0, "charge_c_min", Kind::kF64, 0.6},
    {7, 6, 0, "charge_c_max", Kind::kF64, 1.4},
    {7, 7, 0, "heavy_charge_time", Kind::kF64, 1.0},
    {7, 8, 0, "heavy_strike_time", Kind::kF64, 0.18},
    {7, 9, 0, "heavy_recover_time", Kind::kF64, 0.55},
    {7, 10, 0, "heavy_reach", Kind::kF64, 2.5},
    {7, 11, 0, "heavy_arc", Kind::kF64, 140.0},
    {7, 12, 0, "charge_speed_factor", Kind::kF64, 0.5},
    {7, 13, 0, "swing1_wind_up", Kind::kF64, 0.15},
    {7, 14, 0, "swing1_strike", Kind::kF64, 0.12},
    {7, 15, 0, "swing1_recover", Kind::kF64, 0.25},
    {7, 16, 0, "swing1_damage", Kind::kF64, 25.0},
    {7, 17, 0, "swing1_push", Kind::kF64, 0.5},
    {7, 18, 0, "swing1_reach", Kind::kF64, 2.2},
    {7, 19, 0, "swing1_arc", Kind::kF64, 100.0},
    {7, 20, 0, "swing2_wind_up", Kind::kF64, 0.15},
    {7, 21, 0, "swing2_strike", Kind::kF64, 0.12},
    {7, 22, 0, "swing2_recover", Kind::kF64, 0.25},
    {7, 23, 0, "swing2_damage", Kind::kF64, 25.0},
    {7, 24, 0, "swing2_push", Kind::kF64, 0.5},
    {7, 25, 0, "swing2_reach", Kind::kF64, 2.2},
    {7, 26, 0, "swing2_arc", Kind::kF64, 100.0},
    {7, 27, 0, "swing3_wind_up", Kind::kF64, 0.25},
    {7, 28, 0, "swing3_strike", Kind::kF64, 0.15},
    {7, 29, 0, "swing3_recover", Kind::kF64, 0.4},
    {7, 30, 0, "swing3_damage", Kind::kF64, 40.0},
    {7, 31, 0, "swing3_push", Kind::kF64, 1.5},
    {7, 32, 0, "swing3_reach", Kind::kF64, 2.2},
    {7, 33, 0, "swing3_arc", Kind::kF64, 100.0},
    {7, 34, 0, "swing_reach", Kind::kF64, 2.2},
    {7, 35, 0, "swing_arc", Kind::kF64, 100.0},
    {7, 36, 0, "guard_arc_deg", Kind::kF64, 120.0},
    {7, 37, 0, "guard_chip", Kind::kF64, 0.2},
    {7, 38, 0, "parry_window", Kind::kF64, 0.2},
    {7, 39, 0, "", Kind::kF64, 1.2},
    {7, 40, 0, "marked_hit_factor", Kind::kF64, 2.0},
    {7, 41, 0, "guard_break_time", Kind::kF64, 0.8},
    {7, 42, 0, "knockback_time", Kind::kF64, 0.15},
    {7, 43, 0, "stagger_time", Kind::kF64, 0.4},
    {7, 44, 0, "commit_time", Kind::kF64, 0.2},
    {7, 45, 0, "dodge_distance", Kind::kF64, 3.0},
    {7, 46, 0, "dodge_time", Kind::kF64, 0.2},
    {7, 47, 0, "dodge_cooldown", Kind::kF64, 0.8},
    {8, 1, 0, "foe_radius", Kind::kF64, 0.4},
    {8, 2, 0, "foe_health", Kind::kF64, 60.0},
    {8, 3, 0, "skeleton_spacing_push", Kind::kF64, 3.5},
    {8, 4, 0, "skeleton_accel", Kind::kF64, 20.0},
    {8, 5, 0, "skeleton_turn_rate", Kind::kF64, 7.0},
    {8, 6, 0, "skeleton_reach", Kind::kF64, 1.8},
    {8, 7, 0, "skeleton_strike_arc", Kind::kF64, 120.0},
    {8, 8, 0, "foe_damage", Kind::kF64, 10.0},
    {8, 9, 0, "skeleton_windup", Kind::kF64, 0.6},
    {8, 10, 0, "skeleton_recover", Kind::kF64, 0.8},
    {8, 11, 0, "rise_time", Kind::kF64, 1.2},
    {8, 12, 0, "skeleton_retry", Kind::kF64, 1.0},
    {8, 13, 0, "skeleton_ring", Kind::kF64, 4.0},
    {8, 14, 0, "skeleton_ring_slow", Kind::kF64, 0.55},
    {8, 15, 0, "skeleton_spacing", Kind::kF64, 0.9},
    {8, 16, 0, "skeleton_attackers", Kind::kU32, 3},
    {9, 1, 0, "first_wave_delay", Kind::kF64, 4.0},
    {9, 2, 0, "wave_break", Kind::kF64, 5.0},
    {9, 3, 0, "wave_spawn_interval", Kind::kF64, 0.35},
    {9, 4, 0, "wave_spawn_clearance", Kind::kF64, 10.0},
    {9, 5, 0, "max_alive", Kind::kU32, 20},
    {10, 1, 0, "gait_speed", Kind::kF64, -1.4},
    {10, 1, 1, "gait_speed", Kind::kF64, 0.0},
    {10, 1, 2, "gait_speed", Kind::kF64, 2.0},
    {10, 1, 3, "gait_speed", Kind::kF64, 5.5},
    {10, 1, 4, "gait_speed", Kind::kF64, 8.5},
    {10, 1, 5, "gait_speed", Kind::kF64, 12.0},
    {10, 2, 0, "gait_accel", Kind::kF64, 1.2},
    {10, 2, 1, "gait_accel", Kind::kF64, 3.0},
    {10, 2, 2, "gait_accel", Kind::kF64, 1.5},
    {10, 2, 3, "gait_accel", Kind::kF64, 3.2},
    {10, 2, 4, "gait_accel", Kind::kF64, 4.5},
    {10, 2, 5, "gait_accel", Kind::kF64, 5.0},
    {10, 3, 0, "turn_fade_start", Kind::kF64, 100.0},
    {10, 4, 0, "turn_fade_end", Kind::kF64, 125.0},
    {10, 5, 0, "horse_radius", Kind::kF64, 0.7},
    {10, 6, 0, "accel_gain", Kind::kF64, 3.0},
    {10, 7, 0, "brake_stand", Kind::kF64, 3.5},
    {10, 8, 0, "brake_gait", Kind::kF64, 3.5},
    {10, 9, 0, "brake_hard", Kind::kF64, 7.0},
    {10, 10, 0, "gait_change_time", Kind::kF64, 0.15},
    {10, 11, 0, "gait_change_time_back", Kind::kF64, 0.35},
    {10, 12, 0, "horse_gravity", Kind::kF64, 30.0},
    {10, 13, 0, "horse_jump_height", Kind::kF64, 1.6},
    {10, 14, 0, "look_ahead_speed", Kind::kF64, 3.5},
    {10, 15, 0, "look_ahead_time", Kind::kF64, 0.3},
    {10, 16, 0, "loose_accel", Kind::kF64, 6.0},
    {10, 17, 0, "loose_brake", Kind::kF64, 10.0},
    {10, 18, 0, "gait_turn_rate", Kind::kF64, 2.4},
    {10, 18, 1, "gait_turn_rate", Kind::kF64, 2.4},
    {10, 18, 2, "gait_turn_rate", Kind::kF64, 1.9},
    {10, 18, 3, "gait_turn_rate", Kind::kF64, 1.35},
    {10, 18, 4, "gait_turn_rate", Kind::kF64, 0.9},
    {10, 19, 0, "turn_gain", Kind::kF64, 2.5},
    {10, 20, 0, "turn_smoothing", Kind::kF64, 0.1},
    {10, 21, 0, "horse_reach", Kind::kF64, 2.2},
    {10, 22, 0, "ride_along_max_speed", Kind::kF64, 2.2},
    {10, 23, 0, "seat_offset", Kind::kF64, 0.62},
    {10, 24, 0, "", Kind::kF64, 2.4},
    {10, 25, 0, "riding_look_limit_deg", Kind::kF64, 150.0},
    {10, 26, 0, "mounted_reach", Kind::kF64, 2.8},
    {10, 27, 0, "mounted_arc", Kind::kF64, 140.0},
    {10, 28, 0, "mounted_charge", Kind::kF64, 1.5},
    {10, 29, 0, "trample_min_speed", Kind::kF64, 7.0},
    {10, 30, 0, "trample_harm", Kind::kF64, 10.0},
    {10, 31, 0, "trample_push", Kind::kF64, 2.5},
    {10, 32, 0, "trample_interval", Kind::kF64, 2.0},
    {10, 33, 0, "throw_speed_limit", Kind::kF64, 3.0},
    {10, 34, 0, "throw_chance", Kind::kF64, 1.0 / 3.0},
    {10, 35, 0, "thrown_stagger_time", Kind::kF64, 0.8},
    {10, 36, 0, "sidestep_distance", Kind::kF64, 2.5},
    {10, 37, 0, "sidestep_time", Kind::kF64, 0.25},
    {10, 38, 0, "sidestep_cooldown", Kind::kF64, 0.6},
    {10, 39, 0, "loose_wander_radius", Kind::kF64, 4.0},
    {11, 1, 0, "player_height", Kind::kF64, 1.8},
    {11, 2, 0, "skeleton_height", Kind::kF64, 1.85},
    {11, 3, 0, "person_height", Kind::kF64, 1.8},
    {11, 4, 0, "horse_height", Kind::kF64, 2.0},
    {11, 5, 0, "ridden_horse_height", Kind::kF64, 2.7},
    {11, 6, 0, "fighter_height", Kind::kF64, 1.75},
    {11, 7, 0, "wolf_height", Kind::kF64, 0.9},
    {11, 8, 0, "bear_height", Kind::kF64, 1.5},
    {11, 9, 0, "step_slope", Kind::kF64, 1.0},
    {11, 10, 0, "step_allowance", Kind::kF64, 0.05},
    {12, 1, 0, "vault_min", Kind::kF64, 0.45},
    {12, 2, 0, "vault_max", Kind::kF64, 1.3},
    {12, 3, 0, "ladder_speed", Kind::kF64, 2.2},
    {12, 4, 0, "climb_height", Kind::kF64, 2.4},
    {12, 5, 0, "roof_slip_pitch", Kind::kF64, 0.75},
    {12, 6, 0, "vault_depth", Kind::kF64, 1.4},
    {12, 7, 0, "climb_reach", Kind::kF64, 0.75},
    {12, 8, 0, "vault_time_sprint", Kind::kF64, 0.5},
    {12, 9, 0, "vault_time_walk", Kind::kF64, 1.0},
    {12, 10, 0, "vault_time", Kind::kF64, 0.3},
    {12, 11, 0, "mantle_time", Kind::kF64, 0.5},
    {12, 12, 0, "mantle_time_per_metre", Kind::kF64, 0.28},
    // Two fields of group 12 were both called climb_height; the ledge height keeps a name of its own.
    {12, 13, 0, "climb_ledge_height", Kind::kF64, 1.6},
    {12, 14, 0, "wall_up_speed", Kind::kF64, 1.1},
    {12, 15, 0, "wall_down_speed", Kind::kF64, 1.6},
    {12, 16, 0, "wall_side_speed", Kind::kF64, 0.9},
    {12, 17, 0, "boost_rise", Kind::kF64, 1.1},
    {12, 18, 0, "boost_time", Kind::kF64, 0.3},
    {12, 19, 0, "climb_up_max_height", Kind::kF64, 2.2},
    {12, 20, 0, "boost_rest", Kind::kF64, 0.6},
    {12, 21, 0, "safe_fall_speed", Kind::kF64, 11.0},
    {12, 22, 0, "fall_damage", Kind::kF64, 6.0},
    {13, 1, 0, "wade_start", Kind::kF64, 0.25},
    {13, 2, 0, "wade_full", Kind::kF64, 1.3},
    {13, 3, 0, "swim_float_depth", Kind::kF64, 1.35},
    {13, 4, 0, "wade_factor", Kind::kF64, 0.55},
    {13, 5, 0, "swim_speed", Kind::kF64, 1.8},
    {13, 6, 0, "swim_sprint_speed", Kind::kF64, 3.0},
    {13, 7, 0, "wade_jump_factor", Kind::kF64, 0.6},
    {13, 8, 0, "deep_water_limit", Kind::kF64, 1.1},
    {13, 9, 0, "horse_swim_depth", Kind::kF64, 1.25},
    {13, 10, 0, "horse_float_depth", Kind::kF64, 1.25},
    {13, 11, 0, "horse_swim_speed", Kind::kF64, 2.6},
    {13, 12, 0, "horse_wade_factor", Kind::kF64, 0.4},
    {13, 13, 0, "foe_wade_factor", Kind::kF64, 0.5},
    {13, 14, 0, "water_flag_depth", Kind::kF64, 0.1},
    {13, 15, 0, "footing_factor", Kind::kF64, 0.68},
    {13, 16, 0, "horse_footing_factor", Kind::kF64, 0.75},
    {13, 17, 0, "horse_water_gait", Kind::kU32, 2},
    {14, 1, 0, "revive_time", Kind::kF64, 2.0},
    {14, 2, 0, "revive_reach", Kind::kF64, 1.6},
    {14, 3, 0, "revive_health", Kind::kF64, 0.4},
    {14, 4, 0, "bleed_out", Kind::kF64, 15.0},
    {14, 5, 0, "run_end_delay", Kind::kF64, 5.0},
    {14, 6, 0, "wave_size_per_player", Kind::kF64, 0.5},
    {14, 7, 0, "", Kind::kF64, 0.35},
    {14, 8, 0, "", Kind::kF64, 200.0},
    {14, 9, 0, "other_attack_interval", Kind::kF64, 3.0},
    {14, 10, 0, "other_attack_reach", Kind::kF64, 1.8},
    {14, 11, 0, "other_attack_arc", Kind::kF64, 120.0},
    {14, 12, 0, "other_attack_damage", Kind::kF64, 10.0},
    {14, 13, 0, "", Kind::kF64, 0.6},
    {14, 14, 0, "", Kind::kF64, 0.8},
    {14, 15, 0, "", Kind::kF64, 1.2},
    {14, 16, 0, "", Kind::kF64, 5.0},
    {15, 1, 0, "curve_scale", Kind::kF64, 0.035},
    {15, 2, 0, "curve_exponent", Kind::kF64, 1.85},
    {15, 3, 0, "curve_factor", Kind::kF64, 10.0},
    {15, 4, 0, "curve_base", Kind::kF64, 50.0},
    {15, 5, 0, "", Kind::kF64, 0.2},
    {15, 6, 0, "", Kind::kF64, 1.5},
    {15, 7, 0, "", Kind::kF64, 5.0},
    {15, 8, 0, "", Kind::kF64, 0.05},
    {15, 9, 0, "", Kind::kF64, 10.0},
    {15, 10, 0, "", Kind::kF64, 0.02},
    {15, 11, 0, "", Kind::kF64, 2.0},
    {15, 12, 0, "", Kind::kF64, 0.02},
    {15, 13, 0, "", Kind::kF64, 0.01},
    {15, 14, 0, "", Kind::kF64, 0.6},
    {15, 15, 0, "mana_per_stat", Kind::kF64, 2.0},
    {15, 16, 0, "regen_per_stat", Kind::kF64, 0.02},
    {15, 17, 0, "", Kind::kF64, 0.02},
    {15, 18, 0, "", Kind::kF64, 4.0},
    {16, 1, 0, "wolf_chest_chance", Kind::kF64, 0.12},
    {16, 2, 0, "bear_chest_chance", Kind::kF64, 0.35},
    {16, 3, 0, "chest_value_a", Kind::kF64, 0.08},
    {16, 4, 0, "chest_value_b", Kind::kF64, 0.06},
    {16, 5, 0, "archer_near", Kind::kF64, 7.0},
    {16, 6, 0, "archer_far", Kind::kF64, 15.0},
    {16, 7, 0, "archer_range", Kind::kF64, 26.0},
    {16, 8, 0, "archer_draw", Kind::kF64, 1.1},
    {16, 9, 0, "archer_recover", Kind::kF64, 0.5},
    {16, 10, 0, "archer_reload", Kind::kF64, 1.4},
    {16, 11, 0, "archer_arrow_speed", Kind::kF64, 30.0},
    {16, 12, 0, "archer_arrow_damage", Kind::kF64, 8.0},
    {16, 13, 0, "archer_arrow_spread", Kind::kF64, 1.6},
    {16, 14, 0, "archer_backoff", Kind::kF64, 0.75},
    {16, 15, 0, "camp_foe_health", Kind::kF64, 2.0},
    {16, 16, 0, "foe_health_growth", Kind::kF64, 0.05},
    {16, 17, 0, "camp_foe_damage", Kind::kF64, 1.25},
    {16, 18, 0, "foe_damage_growth", Kind::kF64, 0.03},
    {16, 19, 0, "level_step_factor", Kind::kF64, 1.12},
    {16, 20, 0, "level_gap_cap", Kind::kF64, 10.0},
    {16, 21, 0, "", Kind::kF64, -5.0},
    {16, 22, 0, "", Kind::kF64, 3.0},
    {16, 23, 0, "", Kind::kF64, 6.0},
    {16, 24, 0, "", Kind::kF64, 5.0},
    {16, 25, 0, "leash_radius", Kind::kF64, 60.0},
    {16, 26, 0, "home_regen", Kind::kF64, 0.15},
    {16, 27, 0, "loot_coin_per_level", Kind::kF64, 0.15},
    {16, 28, 0, "loot_top_level", Kind::kF64, 20.0},
    {16, 29, 0, "loot_weight_end_a", Kind::kF64, 0.1},
    {16, 30, 0, "loot_weight_end_b", Kind::kF64, 0.3},
    {16, 31, 0, "loot_weight_end_c", Kind::kF64, 0.6},
    {16, 32, 0, "loot_extra_chance", Kind::kF64, 0.012},
    {16, 33, 0, "camp_foes_base", Kind::kU32, 3},
    {16, 34, 0, "camp_foes_large", Kind::kU32, 5},
    {16, 35, 0, "camp_kind2_share", Kind::kF64, 0.3},
    {16, 36, 0, "camp_kind1_share", Kind::kF64, 0.3},
    {16, 37, 0, "stuck_after", Kind::kF64, 2.5},
    {16, 38, 0, "progress_step", Kind::kF64, 0.6},
    {17, 1, 0, "wolf_radius", Kind::kF64, 0.4},
    {17, 2, 0, "wolf_health", Kind::kF64, 75.0},
    {17, 3, 0, "wolf_wander_speed", Kind::kF64, 1.5},
    {17, 4, 0, "wolf_trot_speed", Kind::kF64, 4.6},
    {17, 5, 0, "wolf_run_speed", Kind::kF64, 8.6},
    {17, 6, 0, "wolf_accel", Kind::kF64, 22.0},
    {17, 7, 0, "wolf_turn_rate", Kind::kF64, 9.0},
    {17, 8, 0, "wolf_circle_day", Kind::kF64, 6.5},
    {17, 9, 0, "wolf_circle_night", Kind::kF64, 4.6},
    {17, 10, 0, "wolf_windup", Kind::kF64, 0.45},
    {17, 11, 0, "wolf_lunge_speed", Kind::kF64, 11.0},
    {17, 12, 0, "wolf_lunge_time", Kind::kF64, 0.38},
    {17, 13, 0, "wolf_bite_reach", Kind::kF64, 0.9},
    {17, 14, 0, "wolf_damage", Kind::kF64, 8.0},
    {17, 15, 0, "wolf_recover", Kind::kF64, 0.7},
    {17, 16, 0, "wolf_pause_day", Kind::kF64, 1.7},
    {17, 17, 0, "wolf_pause_night", Kind::kF64, 0.85},
    {17, 18, 0, "wolf_sense_day", Kind::kF64, 16.0},
    {17, 19, 0, "wolf_sense_night", Kind::kF64, 26.0},
    {17, 20, 0, "wolf_give_up_day", Kind::kF64, 9.0},
    {17, 21, 0, "wolf_give_up_night", Kind::kF64, 16.0},
    {17, 22, 0, "wolf_threat_radius", Kind::kF64, 7.0},
    {17, 23, 0, "wolf_flee_health", Kind::kF64, 0.3},
    {18, 1, 0, "bear_charge_min", Kind::kF64, 6.0},
    {18, 2, 0, "bear_charge_max", Kind::kF64, 22.0},
    {18, 3, 0, "bear_radius", Kind::kF64, 0.85},
    {18, 4, 0, "bear_health", Kind::kF64, 300.0},
    {18, 5, 0, "bear_wander_speed", Kind::kF64, 1.3},
    {18, 6, 0, "bear_walk_speed", Kind::kF64, 3.6},
    {18, 7, 0, "bear_charge_speed", Kind::kF64, 10.0},
    {18, 8, 0, "bear_accel", Kind::kF64, 9.0},
    {18, 9, 0, "bear_turn_rate", Kind::kF64, 1.7},
    {18, 10, 0, "bear_charge_turn_rate", Kind::kF64, 0.45},
    {18, 11, 0, "bear_bite_reach", Kind::kF64, 1.5},
    {18, 12, 0, "bear_bite_arc", Kind::kF64, 140.0},
    {18, 13, 0, "bear_damage", Kind::kF64, 24.0},
    {18, 14, 0, "bear_bite_windup", Kind::kF64, 0.75},
    {18, 15, 0, "bear_bite_recover", Kind::kF64, 0.9},
    {18, 16, 0, "bear_charge_windup", Kind::kF64, 0.95},
    {18, 17, 0, "bear_charge_time", Kind::kF64, 2.4},
    {18, 18, 0, "bear_damage_heavy", Kind::kF64, 30.0},
    {18, 19, 0, "bear_charge_recover", Kind::kF64, 1.4},
    {18, 20, 0, "bear_charge_cooldown", Kind::kF64, 7.0},
    {18, 21, 0, "bear_knockdown_time", Kind::kF64, 1.1},
    {18, 22, 0, "bear_knockback_speed", Kind::kF64, 7.0},
    {18, 23, 0, "bear_sense_radius", Kind::kF64, 15.0},
    {18, 24, 0, "bear_give_up_time", Kind::kF64, 14.0},
    {18, 25, 0, "bear_knockback", Kind::kF64, 0.15},
    {19, 1, 0, "revive_item_reach", Kind::kF64, 3.0},
    {19, 2, 0, "revive_item_time", Kind::kF64, 3.0},
    {19, 3, 0, "sacks_per_owner", Kind::kU32, 3},
    {19, 4, 0, "pack_slot_limit", Kind::kU32, 40},
    {20, 1, 0, "postings_min", Kind::kU32, 3},
    {20, 2, 0, "postings_max", Kind::kU32, 5},
    {20, 3, 0, "posting_days", Kind::kF64, 3.0},
    {20, 4, 0, "reward_base", Kind::kF64, 250.0},
    {20, 5, 0, "reward_per_level", Kind::kF64, 17.0},
    {20, 6, 0, "reward_per_km", Kind::kF64, 10.0},
    {20, 7, 0, "camp_pay_factor_dead", Kind::kF64, 0.8},
    {20, 8, 0, "camp_pay_factor_wolves", Kind::kF64, 1.0},
    {20, 9, 0, "camp_pay_factor_bear", Kind::kF64, 1.25},
    {20, 10, 0, "beast_pay_factor", Kind::kF64, 1.0},
    {20, 11, 0, "letter_pay_factor", Kind::kF64, 0.4},
    {20, 12, 0, "posted_camp_health", Kind::kF64, 2.0},
    {20, 13, 0, "posted_camp_health_b", Kind::kF64, 2.5},
    {20, 14, 0, "posted_camp_health_c", Kind::kF64, 1.25},
    {20, 15, 0, "posting_chance", Kind::kF64, 0.15},
    {20, 16, 0, "watch_pair_score_step", Kind::kF64, 2.0},
    {20, 17, 0, "open_limit", Kind::kU32, 5},
    {21, 1, 0, "", Kind::kF64, 4.0},
    {21, 2, 0, "camp_return_days", Kind::kF64, 3.0},
    {21, 3, 0, "", Kind::kF64, 40.0},
    {21, 4, 0, "barber_cut_price", Kind::kU32, 20},
    {21, 5, 0, "barber_colour_price", Kind::kU32, 10},
    {21, 6, 0, "barber_beard_price", Kind::kU32, 15},
    {21, 7, 0, "barber_full_price", Kind::kU32, 35},
    {22, 1, 0, "", Kind::kF64, 0.35},
    {22, 2, 0, "", Kind::kF64, 0.08},
    {22, 3, 0, "history_ticks", Kind::kU32, 12},
};

// Fields per group, in group order.
constexpr int kGroupSizes[22] = {42, 18, 5, 24, 30, 17, 47, 16, 5, 53, 10, 22, 17, 16, 18, 38, 23, 25, 4, 17, 7, 3};

// Builds the text that failure messages use to point at a field, for example "group 10 position 1
// element 2 (gait_speed)". The place numbers are 8-bit integers; fmt prints them as numbers, where
// an output stream would print them as characters.
std::string label(const TuningField& field) {
  return fmt::format("group {} position {} element {} ({})", field.group, field.position, field.element, field.name);
}

// Counts descriptors, not positions, so an array adds one for each element. Group 10 shows the
// difference: it has 39 positions, three of which are arrays of 6, 6 and 5 elements, which gives
// 36 + 17 = 53 fields.
TEST(TuningTable, HasTheFieldCountsOfEveryGroup) {
  const auto fields = tuning_fields();
  ASSERT_EQ(fields.size(), 457u);
  // A map accepts whatever group number a descriptor carries, so a wrong number becomes an extra
  // key that the size check reports, where a fixed array would be indexed out of range.
  std::map<int, int> per_group;
  int f64 = 0;
  int u32 = 0;
  for (const TuningField& field : fields) {
    ++per_group[field.group];
    (field.kind == Kind::kF64 ? f64 : u32) += 1;
  }
  // The two totals add up to the 457 asserted above. Changing a field from one kind to the other
  // keeps that sum but moves both of these numbers.
  EXPECT_EQ(f64, 442);
  EXPECT_EQ(u32, 15);
  // Twenty-two distinct keys alone do not prove that they are 1 to 22. If 23 stood in for 5, the
  // loop below would look up 5, `operator[]` would create it with a count of 0, and the comparison
  // with 30 would fail.
  ASSERT_EQ(per_group.size(), 22u);
  // Groups are numbered from 1 and the array from 0, hence the `group - 1`: group 10 is compared
  // with `kGroupSizes[9]`, which is 53.
  for (int group = 1; group <= 22; ++group) EXPECT_EQ(per_group[group], kGroupSizes[group - 1]) << "group " << group;
}

// Walks the descriptors and the expected rows side by side and compares six things for each pair.
// The checks inside the loop are EXPECTs, so one run reports all the fields that disagree and not
// just the first.
TEST(TuningTable, EveryFieldHasItsPlaceNameKindAndDefault) {
  const auto fields = tuning_fields();
  // Has to be an ASSERT: the loop indexes `kExpected` with the descriptor's index, and a longer
  // descriptor list would read past the end of the array.
  ASSERT_EQ(fields.size(), std::size(kExpected));
  const Tuning defaults = Tuning::defaults();
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const TuningField& field = fields[i];
    const ExpectedField& want = kExpected[i];
    // Carries both the index, which finds the row in `kExpected`, and the descriptor's own idea of
    // its place. When rows have shifted the two stop matching, which tells a shift from a single
    // wrong entry.
    const std::string where = fmt::format("field {}: {}", i, label(field));
    EXPECT_EQ(field.group, want.group) << where;
    EXPECT_EQ(field.position, want.position) << where;
    EXPECT_EQ(field.element, want.element) << where;
    const std::string name =
        want.name.empty() ? fmt::format("g{}_{:02}", want.group, want.position) : std::string(want.name);
    EXPECT_EQ(field.name, name) << where;
    // A field changed from u32 to double with the same number would pass the value check below,
    // since both are read as doubles. This comparison is what catches it.
    EXPECT_EQ(field.kind, want.kind) << where;
    // Exact equality is meant. Both sides come from constants, and the same constant gives the
    // same double, so a tolerance would only hide small typing errors. `value_in` reads from
    // `defaults` at the descriptor's offset, so an offset that leads to a field with another value
    // fails here as well.
    EXPECT_EQ(field.value_in(defaults), want.value) << where;
  }
}

// Checks the numbering by its own logic, without `kExpected`: groups rise by one, positions
// restart at 1 in each group and rise by one, and further array elements stay on the position of
// their first. A numbering slip copied into both lists would pass the row-by-row comparison but
// fail here.
TEST(TuningTable, PositionsRunFromOneWithinEachGroup) {
  // Starting both counters at 0 makes the first descriptor obey the same rule as the later ones:
  // group 0 + 1, position 0 + 1.
  int group = 0;
  int position = 0;
  for (const TuningField& field : tuning_fields()) {
    // A change of group is handled before the position is looked at, because the position has to
    // be reset first. Without the reset, group 2 position 1 would be compared with 42 + 1, left
    // over from group 1.
    if (field.group != group) {
      EXPECT_EQ(field.group, group + 1) << label(field);
      // Takes over the group that was found, not the one that was expected, so a single gap is
      // reported once and the fields after it are judged from there.
      group = field.group;
      position = 0;
    }
    // Only element 0 moves the position on. In group 10 the first `gait_speed` row takes the
    // position from 0 to 1, its elements 1 to 5 must repeat 1, and the first `gait_accel` row must
    // then carry 2.
    if (field.element == 0) {
      EXPECT_EQ(field.position, position + 1) << label(field);
      position = field.position;
    } else {
      EXPECT_EQ(field.position, position) << label(field);
    }
  }
  // Together with the step-by-one rule this shows that the groups 1 to 22 were met in order. An
  // empty list would leave the counter at 0 and fail here, although the loop had nothing to
  // complain about.
  EXPECT_EQ(group, 22);
}

// `differing` collects names in a set and the option cases look up their values by name, so two
// fields with one name would melt into one there and a change to the wrong one could go unnoticed.
TEST(TuningTable, NamesAreUnique) {
  std::set<std::string_view> names;
  for (const TuningField& field : tuning_fields()) {
    // The elements of an array share its name on purpose. Counting only element 0 lets
    // `gait_speed` enter the set once and not six times.
    if (field.element != 0) continue;
    EXPECT_TRUE(names.insert(field.name).second) << "doubled name " << field.name;
  }
}

// The descriptors must follow the memory layout as well as the table order: each field has to
// begin at or after the end of the one before it. A descriptor with the offset of another field,
// or two that are swapped, breaks this rising sequence.
TEST(TuningTable, FieldsFollowEachOtherInMemoryWithoutOverlap) {
  // The two region lists are the first members of `Tuning`, so the numbers can begin only behind
  // them. Where a span takes 16 bytes, the first offset must be 32 or more. A member added ahead
  // of the numbers has to be added to this sum to keep the check tight.
  std::size_t end = 2 * sizeof(std::span<const RegionLevel>);
  for (const TuningField& field : tuning_fields()) {
    // At least, not equal, because alignment may leave gaps. With 8-byte aligned doubles, a lone
    // u32 such as `max_alive` is followed by 4 unused bytes before `gait_speed` begins.
    EXPECT_GE(field.offset, end) << label(field);
    end = field.offset + (field.kind == Kind::kF64 ? sizeof(double) : sizeof(std::uint32_t));
  }
  // Also an inequality: the last field, `history_ticks`, is a lone u32, and the struct's size is
  // rounded up to its alignment behind it.
  EXPECT_LE(end, sizeof(Tuning));
}

// Fixes how the u32 fields are spread, which decides the padding in `Tuning`. Two neighbouring u32
// fill the space of one double, while a single one before a double leaves a gap where doubles are
// aligned to 8 bytes. Five singles and five pairs make up the 15 u32 fields.
TEST(TuningTable, U32FieldsAreFiveSinglesAndFiveAdjacentPairs) {
  const auto fields = tuning_fields();
  int singles = 0;
  int pairs = 0;
  // The step is left out of the loop header because it varies: one for a double, the whole run for
  // u32 fields. A run that starts on a u32 holds at least that field, so the index moves on in
  // both branches and the loop ends.
  for (std::size_t i = 0; i < fields.size();) {
    if (fields[i].kind != Kind::kU32) {
      ++i;
      continue;
    }
    std::size_t run = 0;
    // The bound is tested first, and it matters: `history_ticks` is the last descriptor, so its
    // run ends at the end of the list and the next index must not be read. The group test splits
    // neighbours that belong to different groups: the two u32 fields closing group 19 stand
    // directly before the two opening group 20, and they count as two runs of two, not one of
    // four.
    while (i + run < fields.size() && fields[i + run].kind == Kind::kU32 &&
           fields[i + run].group == fields[i].group) {
      ++run;
    }
    // Group 21 ends with two pairs side by side.
    if (run == 1) ++singles;
    // The pairs are groups 16, 19 and 20 with one each and group 21 with two. The four barber
    // prices of group 21 form one run, so the next line counts it as two pairs.
    if (run == 2) ++pairs;
    if (run == 4) pairs += 2;
    // A run of three, or one longer than four, adds to neither counter. This names the place where
    // it begins, which the totals at the end could not do.
    EXPECT_TRUE(run == 1 || run == 2 || run == 4) << label(fields[i]);
    i += run;
  }
  EXPECT_EQ(singles, 5);
  EXPECT_EQ(pairs, 5);
}

// Checks the two lists that have no descriptors and so are not covered by the field tests. Sizes
// come first, then a few entries at the ends and in the middle, then the rule that a name found in
// both lists has the same level in both.
TEST(TuningTable, RegionListsKeepTheirOrderAndAgreeOnSharedNames) {
  const Tuning tuning = Tuning::defaults();
  // The two size checks are ASSERTs because the lines below use `front`, `back` and fixed indexes,
  // which are undefined on a span that is too short.
  ASSERT_EQ(tuning.region_levels.size(), 20u);
  ASSERT_EQ(tuning.region_level_aliases.size(), 11u);
  // The parentheses around the braced value are needed: the preprocessor does not treat braces as
  // grouping, so the comma between name and level would otherwise split the macro's arguments.
  EXPECT_EQ(tuning.region_levels.front(), (RegionLevel{"meadow", 3.0}));
  EXPECT_EQ(tuning.region_levels[11], (RegionLevel{"redrock", 10.0}));
  EXPECT_EQ(tuning.region_levels.back(), (RegionLevel{"ice", 24.0}));
  EXPECT_EQ(tuning.region_level_aliases[3], (RegionLevel{"oldForest", 7.0}));
  EXPECT_EQ(tuning.region_level_aliases.back(), (RegionLevel{"canyon", 10.0}));

  std::map<std::string_view, double> first;
  for (const RegionLevel& region : tuning.region_levels) {
    // `emplace` leaves an existing key alone and returns false in `second`, so a kind listed twice
    // fails here. Otherwise only the first of its levels would be compared with the aliases.
    EXPECT_TRUE(first.emplace(region.name, region.level).second) << region.name;
  }
  std::vector<std::string_view> shared;
  for (const RegionLevel& alias : tuning.region_level_aliases) {
    // Names that occur only among the aliases, such as "oldForest" or "marsh", are passed over:
    // the first list has no level to compare them with.
    if (auto it = first.find(alias.name); it != first.end()) {
      shared.push_back(alias.name);
      EXPECT_EQ(it->second, alias.level) << alias.name;
    }
  }
  // Spelling out the shared names keeps the loop honest. If a name were changed in one list it
  // would simply stop matching and its level would no longer be compared; here it would be missed.
  // The order is that of the alias list.
  EXPECT_EQ(shared, (std::vector<std::string_view>{"meadow", "fields", "blossom", "pines", "moor", "ice"}));
}

// The names of the fields that differ between two tables.
std::set<std::string_view> differing(const Tuning& a, const Tuning& b) {
  // A set, so an array with several changed elements yields its name once, and the result can be
  // compared with an expected set whatever the field order.
  std::set<std::string_view> names;
  for (const TuningField& field : tuning_fields()) {
    // Compares the widened numbers exactly, so the smallest change counts. The region lists have
    // no descriptors and are not compared.
    if (field.value_in(a) != field.value_in(b)) names.insert(field.name);
  }
  return names;
}

// Applying the offline options must give back the default numbers bit for bit. That asks something
// of the conversion in `apply_options`: a percentage has to land on the very double that the
// literal 0.4 stands for, not on a neighbour.
TEST(TuningOptions, OfflineStartOptionsLeaveTheDefaults) {
  Tuning tuning = Tuning::defaults();
  tuning.apply_options(WorldOptions::offline_start());
  EXPECT_TRUE(differing(tuning, Tuning::defaults()).empty());
  // These literals cover ten of the fourteen replaced entries. The comparison above only says that
  // the two tables agree, while these say what they agree on. The other four, the damage entries,
  // have a test of their own below.
  EXPECT_EQ(tuning.foe_health, 60.0);
  EXPECT_EQ(tuning.wolf_health, 75.0);
  EXPECT_EQ(tuning.bear_health, 300.0);
  EXPECT_EQ(tuning.max_alive, 20u);
  EXPECT_EQ(tuning.first_wave_delay, 4.0);
  EXPECT_EQ(tuning.wave_break, 5.0);
  EXPECT_EQ(tuning.revive_health, 0.4);
  EXPECT_EQ(tuning.bleed_out, 15.0);
  EXPECT_EQ(tuning.mana_regen, 6.0);
  EXPECT_EQ(tuning.wave_size_per_player, 0.5);
}

// Starts from a default-constructed `WorldOptions`, not from `offline_start()`, so it also
// requires that the other default options leave their entries at the table's defaults. Were one of
// them different, its entry would turn up in the set of changed names.
TEST(TuningOptions, HalfDamageHalvesTheFourDamageEntriesAndNothingElse) {
  WorldOptions options;
  // The option is a percentage, so 50 gives a factor of 0.5: 10 becomes 5, 8 becomes 4, 24 becomes
  // 12 and 30 becomes 15. Halves of these numbers are exact in binary, which lets the checks below
  // use plain equality.
  options.enemyDamage = 50;
  Tuning tuning = Tuning::defaults();
  tuning.apply_options(options);
  // Comparing the whole set works both ways: a damage entry that was left out and an unrelated
  // entry that was touched both show up as a difference.
  EXPECT_EQ(differing(tuning, Tuning::defaults()),
            (std::set<std::string_view>{"foe_damage", "wolf_damage", "bear_damage", "bear_damage_heavy"}));
  EXPECT_EQ(tuning.foe_damage, 5.0);
  EXPECT_EQ(tuning.wolf_damage, 4.0);
  EXPECT_EQ(tuning.bear_damage, 12.0);
  EXPECT_EQ(tuning.bear_damage_heavy, 15.0);
}

// Runs one changed option at a time and demands both that exactly the listed entries move and that
// they reach the listed values. A case must use a value that differs from the default: with
// `bleedOut` at 15 the entry would stay as it is, and the name comparison would fail.
TEST(TuningOptions, EachOptionReachesOnlyItsOwnEntries) {
  // One row of the test: a label for failure messages, the change to make, and the outcome that
  // the change must have.
  struct Case {
    std::string_view name;
    // A plain function pointer is enough because the lambdas below capture nothing, and such
    // lambdas convert to it.
    void (*change)(WorldOptions&);
    // Keyed by field name, with the value after the change, widened to a double also for
    // `max_alive`. An empty map means that the table must stay exactly as it was.
    std::map<std::string_view, double> entries;
  };
  // Percentages scale the defaults: `enemyHealth` 150 turns 60, 75 and 300 into 90, 112.5 and 450,
  // and `manaRegen` 50 turns 6 into 3. `reviveHealth` becomes a share, 25 giving 0.25, while the
  // wave times, `bleedOut` and `maxAlive` pass through unchanged. The edges are included: a
  // `waveBreak` of 0 stays 0, and 4294967295, the largest 32-bit unsigned number, must arrive
  // without clamping or wrapping; a double holds it exactly.
  const Case cases[] = {
      {"enemyHealth 150", [](WorldOptions& o) { o.enemyHealth = 150; },
       {{"foe_health", 90.0}, {"wolf_health", 112.5}, {"bear_health", 450.0}}},
      {"enemyDamage 200", [](WorldOptions& o) { o.enemyDamage = 200; },
       {{"foe_damage", 20.0}, {"wolf_damage", 16.0}, {"bear_damage", 48.0}, {"bear_damage_heavy", 60.0}}},
      {"maxAlive 7", [](WorldOptions& o) { o.maxAlive = 7; }, {{"max_alive", 7.0}}},
      {"maxAlive 4294967295", [](WorldOptions& o) { o.maxAlive = 4294967295u; }, {{"max_alive", 4294967295.0}}},
      {"firstWaveDelay 9", [](WorldOptions& o) { o.firstWaveDelay = 9; }, {{"first_wave_delay", 9.0}}},
      {"waveBreak 0", [](WorldOptions& o) { o.waveBreak = 0; }, {{"wave_break", 0.0}}},
      {"reviveHealth 25", [](WorldOptions& o) { o.reviveHealth = 25; }, {{"revive_health", 0.25}}},
      {"bleedOut 30", [](WorldOptions& o) { o.bleedOut = 30; }, {{"bleed_out", 30.0}}},
      {"manaRegen 50", [](WorldOptions& o) { o.manaRegen = 50; }, {{"mana_regen", 3.0}}},
      {"scaleWithPlayers off", [](WorldOptions& o) { o.scaleWithPlayers = false; }, {{"wave_size_per_player", 0.0}}},
      // Options that the table does not read change nothing.
      {"other options", [](WorldOptions& o) {
         o.startWave = 9; o.endWave = 12; o.respawnWait = 3; o.levelMin = 5; o.levelMax = 7;
         // `healthRegen` belongs here although the table has a `health_regen` entry: switching the
         // option off must leave that number at 1.0 / 150.0.
         o.timeOfDay = TimeOfDay::Cycle; o.horses = true; o.healthRegen = false; o.type = GameType::Waves;
       }, {}},
  };
  for (const Case& c : cases) {
    // Options and table are made anew for each case, so a change from one case cannot reach the
    // next and each result belongs to one row.
    WorldOptions options;
    c.change(options);
    Tuning tuning = Tuning::defaults();
    tuning.apply_options(options);
    std::set<std::string_view> expected_names;
    for (const auto& [name, value] : c.entries) expected_names.insert(name);
    // Also guards the rows themselves. A misspelt entry name matches no field and would be skipped
    // by the loop below, but here it appears among the expected names and not among the changed
    // ones.
    EXPECT_EQ(differing(tuning, Tuning::defaults()), expected_names) << c.name;
    // The set above shows only that an entry moved; this pass checks where it moved to. It goes
    // through the descriptors because they can read a value by name, and ignores the fields that
    // the case does not list.
    for (const TuningField& field : tuning_fields()) {
      if (auto it = c.entries.find(field.name); it != c.entries.end()) {
        EXPECT_EQ(field.value_in(tuning), it->second) << c.name << ": " << field.name;
      }
    }
  }
}

}  // namespace
}  // namespace ov_sim
