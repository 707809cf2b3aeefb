// This file defines the records the fighters share with the blows, the swing, the kills and the law: `Fights`
// (who fights as whom, the fallen, grudges, feuds, mourners, and what the player's running strike handed over),
// `Strikes` (players' strikes on persons not yet fighting), `PersonBlows` (blows and kills that fighters
// suffered, emptied by the fighters each tick), the fighter component `PersonFight` with its post and vault
// path, the `OwnMotion` marker of a vaulting fighter, and the fight orders (`FightOrder` in `FightOrders`).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace ov_sim::systems::fighters {

// The fight modes of `PersonFight::mode`.
inline constexpr std::uint8_t kModeStandOff = 0;
inline constexpr std::uint8_t kModeFight = 1;
inline constexpr std::uint8_t kModeFlee = 2;
inline constexpr std::uint8_t kModeHoldPost = 3;
inline constexpr std::uint8_t kModeChase = 4;
inline constexpr std::uint8_t kModeMounted = 5;
inline constexpr std::uint8_t kModeDowned = 6;
inline constexpr std::uint8_t kModeDead = 7;

// A moment long before any tick: the "never" of the fighters' last-call, last-cry and last-shout ticks.
inline constexpr std::int64_t kLongAgo = -1'000'000'000;

// Where a posted fighter stands and faces.
struct FightPost {
  double x = 0.0;  // world metres
  double z = 0.0;
  double heading = 0.0;        // radians, the way it faces on its post
  std::uint32_t place = 0;     // realm place index
  std::uint32_t building = 0;  // building ordinal within the place
  friend bool operator==(const FightPost&, const FightPost&) = default;
};

// One key of a vault path: where the body is at a fraction of the vault.
struct VaultKey {
  double t = 0.0;  // fraction of the duration, 0..1, rising along the path
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  friend bool operator==(const VaultKey&, const VaultKey&) = default;
};

// A vault under way: while a fighter has one, the fighter system places its body along the keys and the
// fighter does nothing else.
struct VaultPath {
  std::vector<VaultKey> keys{};
  double duration = 0.0;    // seconds
  std::uint8_t hands = 0;   // 1 when the vault puts the hands on the obstacle
  double elapsed = 0.0;     // seconds played so far
  double heading = 0.0;     // radians, held for the whole vault
  friend bool operator==(const VaultPath&, const VaultPath&) = default;
};

// The fighter standing in for a person while it fights: a separate being with its own id, `Body`, `Health`
// and `Foe`. Ticks are `SimClock` tick counts.
//
// Names: the law reads this record under its own words. Its fight "state" (0 or 1 engaged) is `mode` (stand
// off or fight); its `engaged` word is `first_attacker` (not 0 once a blow was exchanged); the byte that must
// be 0 for a fighter to take a surrender is `work_class` (only the watch takes one); `robbed` is the law's own.
struct PersonFight {
  std::optional<FightPost> post{};           // the post of a fighter that holds one (mode 3)
  std::optional<std::int64_t> found_at{};    // tick at which a passer-by found its body
  std::optional<VaultPath> vault{};          // a vault under way
  std::int64_t mode_since = 0;               // tick at which the current mode began
  std::int64_t last_seen = 0;                // tick at which it last saw its target
  std::int64_t rise_at = 0;                  // tick at which a downed fighter gets up
  double flank = 1.0;                        // +1 or -1: the side it takes of its target
  std::int64_t last_call = kLongAgo;         // tick of its last call for help
  std::int64_t last_cry = kLongAgo;          // tick of its last cry when struck
  std::int64_t stuck_since = 0;              // tick since which a chasing fighter has been slow
  std::int64_t side_step_until = 0;          // tick until which a chasing fighter steps sideways
  std::uint32_t person = 0;                  // realm person index
  std::uint32_t town = 0;                    // the person's place index
  std::uint32_t target = 0;                  // player id, 0 for none
  std::uint32_t first_attacker = 0;          // attacker of the first blow it suffered, 0 before any
  std::uint32_t last_attacker = 0;           // attacker of the last blow it suffered
  std::uint32_t strike_count = 0;            // strikes begun (weapon class 0 only)
  std::uint32_t horse = 0;                   // id of the horse it rides, 0 on foot
  std::uint8_t last_blow_heavy = 0;          // heavy flag of the last blow it suffered
  std::uint8_t may_attack = 0;               // 1 when it holds one of the attack places around its target
  std::uint8_t work_class = 0;               // its resolve: 0 a guard or watchman (takes 0.75 of a blow), 1, 2
  std::uint8_t weapon_class = 0;             // 0..6, picks the weapon tables
  std::uint8_t mode = kModeStandOff;         // kMode*
  std::uint8_t heavy = 0;                    // the strike begun is a heavy one (weapon class 0 only)
  std::uint8_t robbed = 0;                   // set by the law on a robbed body
  friend bool operator==(const PersonFight&, const PersonFight&) = default;
};

// Marks a fighter whose body the fighter system itself moves along a vault path; body movement leaves it be.
struct OwnMotion {
  friend bool operator==(const OwnMotion&, const OwnMotion&) = default;
};

// A fighter that died and whose body still lies, or lay.
struct Fallen {
  std::uint64_t found = 0;     // 1 once a person has found the body
  std::uint64_t found_at = 0;  // tick of the finding
  std::optional<std::string> note{};
  std::uint64_t died_at = 0;  // tick of death
  double x = 0.0;             // where the body lies, world metres
  double z = 0.0;
  std::uint32_t person = 0;
  std::uint32_t town = 0;
  std::uint32_t household = 0;
  std::uint32_t killer = 0;
  std::uint32_t fighter = 0;  // 0 once the body is removed
  std::uint8_t done = 0;      // 1 once the body was removed
  friend bool operator==(const Fallen&, const Fallen&) = default;
};

// A mourner called to a body at (x, z) until a tick.
struct Mourner {
  double x = 0.0;
  double z = 0.0;
  std::uint64_t until = 0;
  friend bool operator==(const Mourner&, const Mourner&) = default;
};

// Health a person kept when its fighter was dismissed hurt, and the day it counts for.
struct TodaysWound {
  double health = 0.0;    // at least 1
  std::uint32_t day = 0;  // `DayClock::day` of the dismissal
  friend bool operator==(const TodaysWound&, const TodaysWound&) = default;
};

// A timed grudge: the person attacks `target` on sight until the tick.
struct Provocation {
  std::uint32_t target = 0;  // player id
  std::uint64_t until = 0;   // tick
  friend bool operator==(const Provocation&, const Provocation&) = default;
};

// Who fights as whom, who fell, who avenges and mourns whom, the grudges and the persons each player's running
// strike has handed to the fighters. Maps are walked in ascending key order.
struct Fights {
  std::vector<std::uint32_t> cleared{};               // dead persons whose bodies were removed; the graves drain it
  std::map<std::uint32_t, std::uint32_t> fighters{};  // person id -> fighter id, while it fights
  std::map<std::uint32_t, Fallen> fallen{};           // person id -> its body
  std::map<std::uint32_t, std::uint32_t> grieving{};  // household -> the day until which it mourns
  std::map<std::uint32_t, std::uint32_t> avengers{};  // person id -> the killer it hunts
  std::map<std::uint32_t, Mourner> mourning{};        // person id -> the body it mourns at
  std::map<std::uint32_t, std::set<std::uint32_t>> feuds{};  // household -> killers it holds a feud against
  std::map<std::uint32_t, std::uint64_t> last_shout{};       // person id -> tick of its last shout at a feud enemy
  std::map<std::uint32_t, TodaysWound> wounds_today{};       // person id -> health kept from today's fight
  std::map<std::uint32_t, Provocation> provoked{};           // person id -> whom it attacks on sight, until when
  std::map<std::pair<std::uint32_t, std::uint32_t>, double> sides{};  // (line key, body id) -> +1 or -1
  std::map<std::uint32_t, std::int64_t> rider_horses{};  // horse id -> -1 while ridden, else the tick it idles from
  std::map<std::uint32_t, std::vector<std::uint32_t>> swing_struck{};  // player id -> person ids

  // Whether `person` is a key of any of the four person maps: someone a fight has taken up.
  bool in_fight(std::uint32_t person) const {
    return fighters.contains(person) || fallen.contains(person) || avengers.contains(person) ||
           mourning.contains(person);
  }
  friend bool operator==(const Fights&, const Fights&) = default;
};

// A player's strike that reached a person who does not fight yet; the fighters turn it into a blow.
struct Strike {
  std::uint64_t heavy = 0;    // 1 for the charged attack
  double stagger_time = 0.0;  // meaningful only when heavy
  double damage = 0.0;
  double push = 0.0;
  std::uint32_t striker = 0;  // the player's id
  std::uint32_t person = 0;   // the person's id
  friend bool operator==(const Strike&, const Strike&) = default;
};

// The strikes of this tick, in the order the swing found them.
struct Strikes {
  std::vector<Strike> list{};
  friend bool operator==(const Strikes&, const Strikes&) = default;
};

// What a fighter suffered: a blow landed (kind 0) or its fall (kind 1).
enum class PersonBlowKind : std::uint8_t { Hit = 0, Felled = 1 };

// One record of `PersonBlows`. A hit fills `heavy`, `struck`, `attacker` and `harm`; a fall fills `attacker`,
// `struck` (the felled fighter) and the direction of the killing blow.
struct PersonBlow {
  PersonBlowKind kind = PersonBlowKind::Hit;
  std::uint8_t heavy = 0;
  std::uint32_t struck = 0;
  std::uint32_t attacker = 0;  // 0 when none
  double harm = 0.0;
  double dir_x = 0.0;
  double dir_z = 0.0;
  friend bool operator==(const PersonBlow&, const PersonBlow&) = default;
};

// The blows and falls of fighters this tick, in the order dealt.
struct PersonBlows {
  std::vector<PersonBlow> list{};
  friend bool operator==(const PersonBlows&, const PersonBlows&) = default;
};

// The kinds of fight order, by the codes the law gives them. The fighters carry them out; until their code
// lands nothing drains the list.
enum class FightOrderKind : std::uint8_t {
  LeaveGateLine = 0,  // player, warden
  HoldGatePost = 1,   // x, z, heading, place, building, player, warden
  FightPlayer = 2,    // player, person, style (1 strike, 4 take hold)
  StopFighting = 3,   // person, flag (2: the one who takes the player away)
  StruckDown = 5,     // player
  WatchHunts = 6,     // player, place
  PersonFights = 7,   // player, person
};

// One fight order. Only the fields of its kind mean anything.
struct FightOrder {
  FightOrderKind kind = FightOrderKind::FightPlayer;
  double x = 0.0;
  double z = 0.0;
  double heading = 0.0;  // radians
  std::uint32_t player = 0;
  std::uint32_t person = 0;  // the person, or the warden
  std::uint32_t place = 0;
  std::uint32_t building = 0;  // within the place
  std::uint8_t style = 0;      // `FightPlayer`: the style; `StopFighting`: the flag
  friend bool operator==(const FightOrder&, const FightOrder&) = default;
};

// The fight orders of this tick, in the order the systems appended them.
struct FightOrders {
  std::vector<FightOrder> list;
};

}  // namespace ov_sim::systems::fighters
