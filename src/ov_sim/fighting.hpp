// This file defines the fighting components and resources: `Combat`, the state of a being that fights;
// `Vitals`, a player's mana; `Gear`, what a knight carries and wears; `Foe`, the state of a foe of the waves,
// the camps or the wild, with its `Contribution`s; `Mind`, a foe's home and hunt; the `Dummy` marker; and
// `Projectiles`, the arrows and bolts in flight. The blows, kills and projectiles that change them are in
// systems/fighting/. docs/fighting.md maps the names other descriptions use for these fields.
#pragma once

#include "ov_rules/items.hpp"

#include <cstdint>
#include <optional>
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

// The combat states a player's acts move through (`Combat::state`); from `kCombatDown` up the player is
// down and acts no more.
enum class ActState : std::uint8_t {
  Idle = 0,
  WindUp = 1,     // a swing winds up; the attack held to its end turns it into a charge
  Strike = 2,     // the blow system strikes
  Recover = 3,    // after a strike, a shot or a spell
  Switch = 4,     // drawing, sheathing or changing the held slot
  BowDraw = 5,    // the bow is drawn
  Charge = 6,     // a heavy swing charges
  Cast = 7,       // a spell is cast (its cast time), then charges (duration 0)
  Staggered = 8,  // a blow landed on the player
  Dodge = 9,
  Thrown = 10,    // thrown off a horse: blocks every act while it lasts
};
static_assert(static_cast<std::uint8_t>(ActState::Dodge) == kCombatDodge);
static_assert(static_cast<std::uint8_t>(ActState::Thrown) == kCombatKnockedDown);

constexpr std::uint8_t code(ActState state) { return static_cast<std::uint8_t>(state); }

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
// game's own and are not replicated. A field's place in the wire record, which views name fields by, is
// given in brackets.
struct Combat {
  std::uint8_t state = 0;                   // below kCombatDown while the being is up; kCombatFallen once fallen [1st]
  bool exploration = false;                 // the game is the exploration game (not the waves mode)
  bool exploration_seen = false;            // `exploration` at the end of the last player-actions step
  std::uint8_t weapon = kWeaponSword;       // the selected weapon (kWeapon*): the held hand [15th]
  std::uint8_t weapon_seen = kWeaponSword;  // `weapon` at the end of the last player-actions step
  std::vector<std::uint32_t> marks{};       // beings already hit by the running attack; empty for a new being
  bool blocking = false;                    // the shield is up: walking at the blocking speed, no sprint [9th]
  bool crouching = false;                   // slower walk, no sprint, no climbing start [20th]
  bool sprinting = false;                   // sprinting this tick; the player controls write it every tick [21st]
  double dodge_x = 0.0;                     // direction of the running dodge (state 9) on the ground
  double dodge_z = 0.0;
  // The strike and guard fields of the blows and the swing; `marks` holds the ids the running strike hit
  // and `blocking` is the raised guard.
  double state_time = 0.0;      // seconds in the current state [2nd]
  double state_duration = 0.0;  // length of the current state, s; the state ends when `state_time` reaches it [3rd]
  std::uint8_t combo = 0;       // the running attack: 0 to 2 the light profiles, 3 the charged one [4th]
  bool queued = false;          // an attack press waits for the end of the current state
  double charge = 0.0;          // charge of the charged attack, 0 to 1 [6th]
  std::uint8_t aux_flag = 0;    // 1 once the running strike's impact check was made, at half its length [8th]
  double aux_time = 0.0;        // seconds the guard has been up
  std::uint32_t marked = 0;     // the being the next blow hits harder; 0 for none
  double dodge_wait = 0.0;      // s until the next dodge is allowed
  std::uint8_t next_weapon = kWeaponSword;  // the hand being switched to; `weapon` when no switch runs [16th]
  bool sheathed = false;                    // the weapons are put away [17th]
  bool next_sheathed = false;               // the sheathed state being switched to
  bool drawing = false;                     // the bow is being drawn [19th]
  std::uint32_t aux_count = 0;              // projectiles this being has launched; numbers its shots [21st]
  friend bool operator==(const Combat&, const Combat&) = default;
};

// A player's magic reserve.
struct Vitals {
  double mana = 0.0;
  double spent = 0.0;                // kept by the spell systems; 0 for a new player
  std::int64_t stamp = -1000000000;  // tick of the last spell; far before any tick for a new player
  double mana_wait = 0.0;            // seconds before mana comes back
  // Tick of the last harm; far before any tick for a new player. Signed as the replication carries it;
  // readers take the tick difference in wrapping u64 arithmetic.
  std::int64_t last_hurt = -1000000000;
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

// The codes of `Foe::state`, for the foes and for the persons' fighters, who fight as foes (the fighters name
// them `kAction*`); `kFoeKilled` (7) is above.
inline constexpr std::uint8_t kFoeStill = 0;     // the state of a foe no system has moved yet
inline constexpr std::uint8_t kFoeWaiting = 1;   // waiting for its turn or its wake-up
inline constexpr std::uint8_t kFoeReady = 2;
inline constexpr std::uint8_t kFoeCircling = 3;  // on the ring around its player; a fighter at ease
inline constexpr std::uint8_t kFoeWindUp = 4;
inline constexpr std::uint8_t kFoeRecover = 5;   // getting over its own blow
inline constexpr std::uint8_t kFoeStagger = 6;   // flinching
inline constexpr std::uint8_t kFoeBlock = 8;
inline constexpr std::uint8_t kFoeDown = 9;      // a fighter knocked down
inline constexpr std::uint8_t kFoeRising = 10;   // a fighter getting up
inline constexpr std::uint8_t kFoeFleeing = 11;
inline constexpr std::uint8_t kFoeToPost = 13;   // a fighter walking back to its post

// One player's part in wearing a foe down: the summed shares of its full health taken with one skill.
struct Contribution {
  std::uint32_t id = 0;     // the player's id
  std::uint8_t skill = 0;   // 0 melee, 1 ranged, 2 nature magic, 3 combat magic
  double share = 0.0;       // summed fractions of the foe's full health
  friend bool operator==(const Contribution&, const Contribution&) = default;
};

// A foe's state. A foe has a level exactly when it has a `damage_factor`; `level()` reads the pair. Timers are
// seconds and count down in the foes' own systems; the blows only set them.
struct Foe {
  std::uint8_t state = 0;       // kFoeKilled once a blow has killed it; kFoeStagger while it flinches
  double hold_time = 0.0;       // seconds the foe stays held (frozen); not zero while it is held
  double knockback_time = 0.0;  // seconds left of a knockback, during which it keeps the blow's velocity
  std::optional<double> damage_factor{};   // present for a levelled foe
  std::uint32_t foe_level = 0;             // meaningful only with `damage_factor`
  std::vector<Contribution> contributions{};
  double state_time = 0.0;      // seconds in `state`
  double state_length = 0.0;    // length of `state`; 0 open-ended
  double reload_time = 0.0;     // seconds before the next attack may start
  double since_hit = 0.0;       // seconds since it was last struck
  double engage_cooldown = 0.0; // set to the tuning's value at the first flinch
  double guard_cooldown = 0.0;  // seconds before its shield guards again
  double burn_time = 0.0;       // seconds of burning left
  std::uint32_t burner = 0;     // who set it burning
  double slow_time = 0.0;       // the chill an ice shard put on it
  double root_time = 0.0;       // seconds brambles still hold it
  double root_harm = 0.0;       // the brambles' harm while they hold it
  double root_held = 0.0;       // seconds the brambles have held it
  std::uint32_t rooter = 0;     // whose brambles hold it
  double stored_health = 0.0;   // health at the last award; the next award is for what fell below it
  std::uint8_t can_act = 0;     // 1: may start attacks
  std::uint8_t engaged = 0;     // 1 until its first flinch
  std::uint8_t stuck = 0;
  std::uint8_t guard = 0;       // 1: carries a shield and can guard
  std::uint8_t no_award = 0;    // 1: blows on it give no experience

  // Starts `next` afresh, lasting `length` seconds (0: open-ended).
  void enter(std::uint8_t next, double length = 0.0) {
    state = next;
    state_time = 0.0;
    state_length = length;
  }

  std::optional<std::uint32_t> level() const {
    if (!damage_factor) return std::nullopt;
    return foe_level;
  }

  friend bool operator==(const Foe&, const Foe&) = default;
};

// Marks a training dummy: a foe that can be hit but never dies.
struct Dummy {
  friend bool operator==(const Dummy&, const Dummy&) = default;
};

// Marks a skeleton foe (of a camp or a wave).
struct Skeleton {
  friend bool operator==(const Skeleton&, const Skeleton&) = default;
};

// Where a foe belongs: its home point and camp.
struct Home {
  double home_x = 0.0;
  double home_z = 0.0;
  std::uint32_t camp = 0;  // index into `Camps::camps`
  friend bool operator==(const Home&, const Home&) = default;
};

// A foe's mind: its home and how its hunt goes. A blow on a calm camp foe sets `alert` to 1 (hunting).
struct Mind {
  std::optional<Home> home{};
  std::uint8_t progress_seen = 0;
  double best_distance = 0.0;
  double stuck_time = 0.0;
  double circle_sign = 1.0;
  double wander_x = 0.0;
  double wander_z = 0.0;
  double wander_wait = 0.0;
  double reach_time = 0.0;   // seconds the prey has stayed out of reach; 0 when provoked
  std::uint8_t role = 0;     // 0 plain, 1 can guard, 2 archer
  std::uint8_t alert = 0;    // 0 calm, 1 hunting, 2 going home
  friend bool operator==(const Mind&, const Mind&) = default;
};

// What flies: the code of `Projectile::kind`.
enum class ProjectileKind : std::uint8_t { Arrow = 0, FireBolt = 1, IceShard = 2, Lightning = 3, Brambles = 4 };

// One arrow, bolt or spell in flight, as its shooter appends it.
struct Projectile {
  std::uint64_t foe_shot = 0;  // 1: a foe's shot, with `damage` and `level`; 0: a player's
  double damage = 0.0;         // harm of a foe's shot
  std::uint32_t level = 0;     // level of the shooting foe; 0: not scaled
  double x = 0.0;  // position, world metres
  double y = 0.0;
  double z = 0.0;
  double vx = 0.0;  // velocity, metres a second
  double vy = 0.0;
  double vz = 0.0;
  double power = 1.0;       // draw or charge of a player's shot; 1 for foes
  double age = 0.0;         // seconds since it was loosed
  double lifetime = 4.0;    // seconds after which it is removed
  std::uint32_t id = 0;     // its own id, from the id counter
  std::uint32_t owner = 0;  // simulation id of who loosed it
  std::uint32_t shot = 0;   // the shooter's running count of shots
  ProjectileKind kind = ProjectileKind::Arrow;
  std::uint8_t roofed = 0;  // 1 under a cave roof
  friend bool operator==(const Projectile&, const Projectile&) = default;
};

// The projectiles in flight, in the order they were loosed. Empty in a new world and after a run restart.
struct Projectiles {
  std::vector<Projectile> list{};
  friend bool operator==(const Projectiles&, const Projectiles&) = default;
};

}  // namespace ov_sim::fighting
