// This file defines `Tuning`, the read-only table of the game's numeric rules (speeds, reaches, times, health
// and damage, gaits, wading, reviving, the level curve, loot odds, camps, waves, notices and the position
// history), and `RegionLevel`, the level that goes with each kind of ground region.
//
// The simulation builder makes one table per simulation: `Tuning::defaults()`, then `apply_options` with the
// world's options, and inserts it as a resource that nothing changes again. Systems read it as
// `ov_ecs::Res<ov_sim::Tuning>`. The fields are listed once, in `tuning_fields.inc`.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace ov_sim {

struct WorldOptions;

// One ground region kind and the level that goes with it.
struct RegionLevel {
  std::string_view name;
  double level = 0.0;

  friend bool operator==(const RegionLevel&, const RegionLevel&) = default;
};

// The region kinds of the world's region map, each with its level.
inline constexpr std::array<RegionLevel, 20> kRegionLevels{{
    {"meadow", 3.0},    {"fields", 2.0},   {"blossom", 3.0},     {"downs", 4.0},    {"shore", 4.0},
    {"water", 6.0},     {"forest", 7.0},   {"autumn", 8.0},      {"pines", 9.0},    {"moor", 8.0},
    {"fen", 9.0},       {"redrock", 10.0}, {"gorgefloor", 10.0}, {"dark", 14.0},    {"drowned", 14.0},
    {"urskogen", 12.0}, {"glowcap", 12.0}, {"rock", 14.0},       {"snow", 22.0},    {"ice", 24.0},
}};

// Further region names, some of them other names for kinds of `kRegionLevels`, with the same levels where
// the two lists share a name.
inline constexpr std::array<RegionLevel, 11> kRegionLevelAliases{{
    {"meadow", 3.0},
    {"fields", 2.0},
    {"blossom", 3.0},
    {"oldForest", 7.0},
    {"pines", 9.0},
    {"moor", 8.0},
    {"marsh", 9.0},
    {"lake", 6.0},
    {"mountains", 14.0},
    {"ice", 24.0},
    {"canyon", 10.0},
}};

// The numeric rules of the whole game in one plain record: two static region lists, then 457 numbers in 22
// groups (442 64-bit floats and 15 unsigned 32-bit numbers). It owns no memory, so a copy is a byte-for-byte
// duplicate; the fighters, bears, wolves and skeletons copy it into their working context once per run.
struct Tuning {
  std::span<const RegionLevel> region_levels = kRegionLevels;
  std::span<const RegionLevel> region_level_aliases = kRegionLevelAliases;

#define OV_TUNING_F64(group, position, name, value) double name = value;
#define OV_TUNING_U32(group, position, name, value) std::uint32_t name = value;
#define OV_TUNING_F64_ARRAY(group, position, name, count, ...) std::array<double, count> name{__VA_ARGS__};
#include "ov_sim/tuning_fields.inc"
#undef OV_TUNING_F64
#undef OV_TUNING_U32
#undef OV_TUNING_F64_ARRAY

  // The table with every built-in default: the game's balance.
  static Tuning defaults() { return Tuning{}; }

  // Replaces the fourteen entries that the world's options decide (foe, wolf and bear health and damage, the
  // wave timings and limit, reviving, bleeding out, mana regeneration and the wave growth with players).
  // With the options of a new offline game every replaced entry equals its default.
  void apply_options(const WorldOptions& options);
};

// The kind of number a tuning field holds.
enum class TuningKind : std::uint8_t { kF64, kU32 };

// Where one number of `Tuning` lives: its group and position as the table lists them, the element within a
// short array (0 for a single number), its name and its byte offset in `Tuning`. Used to check the table
// against its list and to show or compare tables field by field.
struct TuningField {
  std::uint8_t group = 0;
  std::uint8_t position = 0;
  std::uint8_t element = 0;
  std::string_view name;
  TuningKind kind = TuningKind::kF64;
  std::size_t offset = 0;

  // The field's value in `tuning`, widened to a 64-bit float (exact for every u32).
  double value_in(const Tuning& tuning) const;
};

// Every number of `Tuning` in table order: 457 descriptors, one per element of the short arrays.
std::span<const TuningField> tuning_fields();

}  // namespace ov_sim
