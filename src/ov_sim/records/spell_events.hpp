// This file defines the events the player's spells and shots send: `SpellCast`, the two refusals (`NoMana`,
// `NoSpellbook`), `ProjectileLaunched`, `Healed` and `HealingWindCast`, each with its log kind and channel
// name. The acts that send them are in "ov_sim/systems/player/spells.hpp". Fields are in log order.
#pragma once

#include <cstdint>
#include <string_view>

namespace ov_sim::systems::player {

// The source byte of `Healed`.
inline constexpr std::uint8_t kHealedByMend = 0;
inline constexpr std::uint8_t kHealedByWind = 1;

// A spell was cast (its cost paid).
struct SpellCast {
  static constexpr std::uint8_t kKind = 0x06;
  static constexpr std::string_view kName = "spellCast";
  std::uint32_t player = 0;
  std::uint8_t spell = 0;
  friend bool operator==(const SpellCast&, const SpellCast&) = default;
};

// A cast was refused for want of mana.
struct NoMana {
  static constexpr std::uint8_t kKind = 0x07;
  static constexpr std::string_view kName = "noMana";
  std::uint32_t player = 0;
  friend bool operator==(const NoMana&, const NoMana&) = default;
};

// A cast was refused because no spellbook is worn.
struct NoSpellbook {
  static constexpr std::uint8_t kKind = 0x08;
  static constexpr std::string_view kName = "noSpellbook";
  std::uint32_t player = 0;
  friend bool operator==(const NoSpellbook&, const NoSpellbook&) = default;
};

// An arrow or a bolt left a player's hands.
struct ProjectileLaunched {
  static constexpr std::uint8_t kKind = 0x0e;
  static constexpr std::string_view kName = "projectileLaunched";
  double power = 0.0;
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  double vx = 0.0;
  double vy = 0.0;
  double vz = 0.0;
  std::uint32_t owner = 0;
  std::uint32_t shot = 0;
  std::uint8_t kind = 0;
  friend bool operator==(const ProjectileLaunched&, const ProjectileLaunched&) = default;
};

// A knight was healed by `amount` (0 when nothing could be healed), shown one metre above his feet.
struct Healed {
  static constexpr std::uint8_t kKind = 0x46;
  static constexpr std::string_view kName = "healed";
  double amount = 0.0;
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  std::uint32_t target = 0;
  std::uint32_t healer = 0;
  std::uint8_t source = 0;  // kHealedByMend or kHealedByWind
  friend bool operator==(const Healed&, const Healed&) = default;
};

// A Healing wind went out from the caster's position.
struct HealingWindCast {
  static constexpr std::uint8_t kKind = 0x47;
  static constexpr std::string_view kName = "healingWindCast";
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  double radius = 0.0;
  std::uint32_t caster = 0;
  friend bool operator==(const HealingWindCast&, const HealingWindCast&) = default;
};

}  // namespace ov_sim::systems::player
