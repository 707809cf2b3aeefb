// This file defines the fighting components and resources: `Combat`, the state of a being that fights;
// `Vitals`, a player's mana; `Gear`, what a knight carries and wears; `Foe`, the state of a foe of the waves,
// the camps or the wild; and `Projectiles`, the arrows and bolts in flight.
#pragma once

#include "ov_rules/items.hpp"

#include <cstdint>
#include <vector>

namespace ov_sim::fighting {

// The combat state of a dodge, along `Combat`'s dodge direction.
inline constexpr std::uint8_t kCombatDodge = 9;
// The combat state from which a player's input is not used (knocked down, downed, dead).
inline constexpr std::uint8_t kCombatKnockedDown = 10;

// The combat state code from which a being is down: states below it are those of a being that is up; 11
// and 13 are entered when its health runs out.
inline constexpr std::uint8_t kCombatDown = 11;
// The combat state of a fallen knight, whose belongings the death system takes.
inline constexpr std::uint8_t kCombatFallen = 13;

// The foe state code of a killed foe.
inline constexpr std::uint8_t kFoeKilled = 7;

// Weapon selections: the sword, the bow, then 2 + k for the k-th known page of `Gear`.
inline constexpr std::uint8_t kWeaponSword = 0;
inline constexpr std::uint8_t kWeaponBow = 1;
inline constexpr std::uint8_t kWeaponFirstPage = 2;

// The state of a being that fights. The player-actions step copies `exploration` and `weapon` into their
// `_seen` twins at its end, so the next step can tell what changed.
//
// Names: the fighting-state Part calls `weapon` the `hand` and `marks` the `struck` list; the wire form
// (`ov_sim/component_wire.hpp`) writes them in those places. `exploration` and the `_seen` twins are this
// game's own and are not replicated.
struct Combat {
  std::uint8_t state = 0;                   // below kCombatDown while the being is up; kCombatFallen once fallen
  bool exploration = false;                 // the game is the exploration game (not the waves mode)
  bool exploration_seen = false;            // `exploration` at the end of the last player-actions step
  std::uint8_t weapon = kWeaponSword;       // the selected weapon (kWeapon*): the held hand
  std::uint8_t weapon_seen = kWeaponSword;  // `weapon` at the end of the last player-actions step
  std::vector<std::uint32_t> marks{};       // beings already hit by the running attack; empty for a new being
  bool blocking = false;                    // the shield is up: walking at the blocking speed, no sprint
  bool crouching = false;                   // slower walk, no sprint, no climbing start
  bool sprinting = false;                   // sprinting this tick; the player controls write it every tick
  double dodge_x = 0.0;                     // direction of the running dodge (state 9) on the ground
  double dodge_z = 0.0;
  double state_time = 0.0;      // s in the current state
  double state_duration = 0.0;  // s; the state ends when `state_time` reaches it
  std::uint8_t combo = 0;       // the running attack in the chain, 0 to 2; 3 for the charged attack
  bool queued = false;          // an attack press waits for the end of the current state
  double charge = 0.0;          // charge of the charged attack, 0 to 1
  std::uint8_t aux_flag = 0;    // the fighting systems'; cleared with `blocking`
  double aux_time = 0.0;        // the fighting systems'
  std::uint32_t marked = 0;     // the being the next blow hits twice as hard; 0 for none
  double dodge_wait = 0.0;      // s until the next dodge is allowed
  std::uint8_t next_weapon = kWeaponSword;  // the hand being switched to; `weapon` when no switch runs
  bool sheathed = false;                    // the weapons are put away
  bool next_sheathed = false;               // the sheathed state being switched to
  bool drawing = false;                     // the bow is being drawn
  std::uint32_t aux_count = 0;              // the fighting systems'
  friend bool operator==(const Combat&, const Combat&) = default;
};

// A player's magic reserve.
struct Vitals {
  double mana = 0.0;
  double spent = 0.0;                // kept by the spell systems; 0 for a new player
  std::int64_t stamp = -1000000000;  // tick of the last spell; far before any tick for a new player
  friend bool operator==(const Vitals&, const Vitals&) = default;
};

// What a knight carries and wears: the items rules' record, so that the rules work on it in place, with the
// travelling trader's visit and the goods bought during it. Its fields against the gear Part's names (the wire
// form, `ov_sim/component_wire.hpp`, writes them in that Part's order): `worn` the ten worn places (the ninth
// the lantern's, the tenth the pack's), `bag` the `pack` (a stack `Bound` to an owner is a stolen one, its
// owner's low and high halves the two theft marks), `gold` the `coins`, `quick_item` the `quick` slot,
// `book_places` the `pages`, `strongbox` and `strongbox_gold` the `stash` and `stash_coins`, `experience` the
// four `xp` totals. The wire Part calls `visit` `bought_at`.
struct Gear : ov_rules::items::Gear {
  std::uint32_t visit = 0;             // the trader's visit number of the last purchase from its goods list
  std::vector<std::uint8_t> bought{};  // indexes of its goods bought during that visit

  friend bool operator==(const Gear& a, const Gear& b) {
    return a.bag == b.bag && a.book_places == b.book_places && a.strongbox == b.strongbox &&
           a.strongbox_gold == b.strongbox_gold && a.gold == b.gold && a.quick_item == b.quick_item &&
           a.worn == b.worn && a.experience == b.experience && a.visit == b.visit && a.bought == b.bought;
  }
};

// A foe's state.
struct Foe {
  std::uint8_t state = 0;       // kFoeKilled once a blow has killed it
  double hold_time = 0.0;       // seconds the foe stays held; not zero while it is held
  double knockback_time = 0.0;  // seconds left of a knockback, during which it keeps the blow's velocity
  friend bool operator==(const Foe&, const Foe&) = default;
};

// One arrow, bolt or spell in flight.
struct Projectile {
  double x = 0.0;  // position, world metres
  double y = 0.0;
  double z = 0.0;
  double vx = 0.0;  // velocity, metres a second
  double vy = 0.0;
  double vz = 0.0;
  double age = 0.0;         // seconds since it was loosed
  std::uint32_t owner = 0;  // simulation id of who loosed it
  std::uint8_t kind = 0;    // the projectile systems' code
  friend bool operator==(const Projectile&, const Projectile&) = default;
};

// The projectiles in flight, in the order they were loosed. Empty in a new world and after a run restart.
struct Projectiles {
  std::vector<Projectile> list{};
  friend bool operator==(const Projectiles&, const Projectiles&) = default;
};

}  // namespace ov_sim::fighting
