// This file defines the events the blows, kills, projectiles and the swing send, each with its log kind and,
// for the types other systems read, the channel name the builder opens. Fields are in log order.
#pragma once

#include <cstdint>
#include <string_view>

namespace ov_sim::systems::combat {

// A blow landed on a foe: what it dealt and where the number shows (1.2 m above the feet).
struct BlowLanded {
  static constexpr std::uint8_t kKind = 0x05;
  static constexpr std::string_view kName = "hit";
  double damage = 0.0;
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  std::uint32_t attacker = 0;
  std::uint32_t target = 0;
  bool marked = false;
  bool ranged = false;
  friend bool operator==(const BlowLanded&, const BlowLanded&) = default;
};

// A blow broke a foe's freeze.
struct FoeShattered {
  static constexpr std::uint8_t kKind = 0x0d;
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  std::uint32_t foe = 0;
  bool fire = false;
  friend bool operator==(const FoeShattered&, const FoeShattered&) = default;
};

// A guard caught a light blow.
struct BlowBlocked {
  static constexpr std::uint8_t kKind = 0x10;
  std::uint32_t defender = 0;
  std::uint32_t attacker = 0;
  friend bool operator==(const BlowBlocked&, const BlowBlocked&) = default;
};

// A guard raised in time turned a blow aside.
struct BlowParried {
  static constexpr std::uint8_t kKind = 0x11;
  std::uint32_t defender = 0;
  std::uint32_t attacker = 0;
  friend bool operator==(const BlowParried&, const BlowParried&) = default;
};

// A heavy blow broke a guard.
struct GuardBroken {
  static constexpr std::uint8_t kKind = 0x12;
  std::uint32_t defender = 0;
  std::uint32_t attacker = 0;
  friend bool operator==(const GuardBroken&, const GuardBroken&) = default;
};

// A player took harm.
struct PlayerHurt {
  static constexpr std::uint8_t kKind = 0x13;
  static constexpr std::string_view kName = "hurt";
  double damage = 0.0;
  std::uint32_t source = 0;  // 0 none
  std::uint32_t player = 0;
  friend bool operator==(const PlayerHurt&, const PlayerHurt&) = default;
};

// A player's health ran out where nobody can revive it.
struct PlayerDied {
  static constexpr std::uint8_t kKind = 0x1f;
  static constexpr std::string_view kName = "died";
  std::uint32_t player = 0;
  friend bool operator==(const PlayerDied&, const PlayerDied&) = default;
};

// A player's health ran out and a teammate can revive it.
struct PlayerDowned {
  static constexpr std::uint8_t kKind = 0x2d;
  static constexpr std::string_view kName = "downed";
  std::uint32_t player = 0;
  friend bool operator==(const PlayerDowned&, const PlayerDowned&) = default;
};

// A foe was slain. `worthy` is the kill award's answer; `camp_flag` the flag byte of its camp when worthy.
struct FoeSlain {
  static constexpr std::uint8_t kKind = 0x17;
  static constexpr std::string_view kName = "enemyDied";
  double dir_x = 0.0;
  double dir_z = 0.0;
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  double heading = 0.0;
  std::uint32_t attacker = 0;
  std::uint32_t foe = 0;
  bool worthy = false;
  std::uint8_t camp_flag = 0;
  friend bool operator==(const FoeSlain&, const FoeSlain&) = default;
};

// An ice shard froze a foe.
struct FoeFrozen {
  static constexpr std::uint8_t kKind = 0x0c;
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  std::uint32_t foe = 0;
  friend bool operator==(const FoeFrozen&, const FoeFrozen&) = default;
};

// Lightning leapt from one foe to another.
struct LightningLeap {
  static constexpr std::uint8_t kKind = 0x48;
  double from_x = 0.0;
  double from_y = 0.0;
  double from_z = 0.0;
  double to_x = 0.0;
  double to_y = 0.0;
  double to_z = 0.0;
  std::uint32_t owner = 0;
  std::uint32_t first = 0;
  std::uint32_t second = 0;
  friend bool operator==(const LightningLeap&, const LightningLeap&) = default;
};

// Brambles took hold of a foe.
struct FoeRooted {
  static constexpr std::uint8_t kKind = 0x49;
  double seconds = 0.0;
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  std::uint32_t foe = 0;
  std::uint32_t owner = 0;
  friend bool operator==(const FoeRooted&, const FoeRooted&) = default;
};

// A projectile stopped: where, flying which way, and what it met (hit code: ground 1, 3, 4, a solid's code,
// 5 a body, 6 removed without a hit).
struct ProjectileHit {
  static constexpr std::uint8_t kKind = 0x0f;
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  double dir_x = 0.0;
  double dir_y = 0.0;
  double dir_z = 0.0;
  std::uint32_t shot = 0;
  std::uint32_t target = 0;  // 0 unless a body was hit
  std::uint32_t owner = 0;
  std::uint8_t code = 0;
  std::uint8_t kind = 0;
  friend bool operator==(const ProjectileHit&, const ProjectileHit&) = default;
};

// A wild animal was hit (shown 0.5 m above its feet).
struct AnimalHit {
  static constexpr std::uint8_t kKind = 0x3a;
  double damage = 0.0;
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  std::uint32_t animal = 0;
  std::uint32_t attacker = 0;
  std::uint8_t kind = 0;
  std::uint8_t ranged = 0;
  friend bool operator==(const AnimalHit&, const AnimalHit&) = default;
};

// A wild animal died.
struct WildKilled {
  static constexpr std::uint8_t kKind = 0x3b;
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  std::uint32_t life_id = 0;
  std::uint32_t killer = 0;  // 0 none
  std::uint8_t kind = 0;
  friend bool operator==(const WildKilled&, const WildKilled&) = default;
};

// A herd beast was hit (shown at 0.6 of its height).
struct BeastHit {
  static constexpr std::uint8_t kKind = 0x3c;
  double damage = 0.0;
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  std::uint32_t beast = 0;
  std::uint32_t attacker = 0;
  std::uint8_t kind = 0;
  friend bool operator==(const BeastHit&, const BeastHit&) = default;
};

// A herd beast was slain, with whose herd it was.
struct BeastSlain {
  static constexpr std::uint8_t kKind = 0x3d;
  static constexpr std::string_view kName = "beastKilled";
  std::uint32_t herd_known = 0;    // 0 or 1
  std::uint32_t owner = 0;         // the herd's home place
  std::uint32_t second_known = 0;  // 0 or 1: the herd has a household
  std::uint32_t second = 0;        // that household
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  std::uint32_t beast = 0;
  std::uint32_t attacker = 0;
  std::uint32_t worth = 0;
  std::uint8_t kind = 0;
  friend bool operator==(const BeastSlain&, const BeastSlain&) = default;
};

// A strike that hit nothing met a wall or the ground.
struct SwingImpact {
  static constexpr std::uint8_t kKind = 0x04;
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  std::uint32_t player = 0;
  std::uint8_t code = 0;
  friend bool operator==(const SwingImpact&, const SwingImpact&) = default;
};

// A player's skill reached a new level (one event even when several levels were passed).
struct SkillLevelUp {
  static constexpr std::uint8_t kKind = 0x09;
  std::uint32_t player = 0;
  std::uint32_t level = 0;
  std::uint8_t skill = 0;
  friend bool operator==(const SkillLevelUp&, const SkillLevelUp&) = default;
};

// A player's title text changed.
struct TitleChanged {
  static constexpr std::uint8_t kKind = 0x0a;
  std::string_view title{};
  std::uint32_t player = 0;
  std::uint32_t level = 0;
  friend bool operator==(const TitleChanged&, const TitleChanged&) = default;
};

}  // namespace ov_sim::systems::combat
