// This file defines the belongings of knights and what lies about the world: the components `Knight`
// (the knight's name), `Mortal` (death and reviving), `Wounds` and `Social` (a social act and its limits), and
// the resources `Loot` (loot markers on the ground), `Sacks` (fallen knights' sacks), `Chests` (the chests in
// the world) and `Picked` (forage spots picked, by id). It also defines how markers and sacks come into being:
// `drop_loot` for anything left on the ground, `drop_into_sack` for a fallen knight's belongings, with the
// events they send (`LootDropped`, `SackChanged`). Other systems change and remove them afterwards; the death
// report that reads them is view/death.hpp.
#pragma once

#include "ov_rules/items.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace ov_sim::events {
struct Events;
}  // namespace ov_sim::events
namespace ov_sim::ground {
class WorldAccess;
}  // namespace ov_sim::ground
namespace ov_sim::ids {
struct Ids;
}  // namespace ov_sim::ids

namespace ov_sim::belongings {

// A knight's name. It is the owner name of the knight's sacks, byte for byte.
struct Knight {
  std::string name{};
  friend bool operator==(const Knight&, const Knight&) = default;
};

// A knight's fall, written by the death system when he falls and kept until he wakes.
struct DeathRecord {
  std::optional<std::pair<double, double>> extra{};  // a second point (x, z) some wake places give; else none
  std::string name{};  // the wake place's name ("the shrine" at the shrine); the report shows it
  double x = 0.0;      // the wake point, where he will wake
  double z = 0.0;
  double down_time = 0.0;         // s since the fall: 0 when recorded, +1/30 a tick
  std::uint32_t sack_amount = 0;  // the count the belongings drop put into the sack
  std::uint32_t sack_stacks = 0;  // item stacks moved into the sack
  std::uint8_t flag = 0;          // comes with the wake place; 0 for the shrine
  bool known = false;             // the wake place is a found waystone, so no wider search is made around it
  friend bool operator==(const DeathRecord&, const DeathRecord&) = default;
};

// The revival a knight carries out with a scroll of revival: whom, from which pack slot, for how long so far.
struct MortalMark {
  std::uint32_t id = 0;   // the player being revived; never 0 (0 stands for no mark)
  std::uint8_t kind = 0;  // the pack slot holding the scroll
  double value = 0.0;     // s of revival so far; 0 when it begins
  friend bool operator==(const MortalMark&, const MortalMark&) = default;
};

// A being that can die and be revived: his fall, the revival he carries out, and how far a teammate's revive
// of him has come. All none or zero while alive and nobody revives.
//
// Names: an earlier form kept the reviver's id and time on the fallen knight (`reviver`, `revive_time`); the
// reviver's `mark` holds them now, naming the fallen knight, and the fallen knight's `revive` the progress.
struct Mortal {
  std::optional<DeathRecord> death{};
  std::optional<MortalMark> mark{};
  double revive = 0.0;  // 0 to 1: a teammate's revive of this knight
  friend bool operator==(const Mortal&, const Mortal&) = default;
};

// What a knight's health still lacks from one source. The hurt step hands over the harm's level where the
// layout's first readers saw the dealer's id; the word is kept as `level`.
struct Wound {
  double amount = 0.0;      // health points still unrecovered, above 1e-6
  std::uint32_t level = 0;  // as the hurt step passes it
  friend bool operator==(const Wound&, const Wound&) = default;
};

// A knight's wounds, oldest first; none for a new player. Their sum never exceeds the missing health.
struct Wounds {
  std::vector<Wound> list{};
  friend bool operator==(const Wounds&, const Wounds&) = default;
};

// Records `damage` under `level` (added to the newest wound when it has the same level), then trims the
// oldest wounds until the sum is at most the missing health, max(health_max - health_after, 0). Wounds cut
// to 1e-6 or less are dropped. Damage that is not above 0 records nothing.
void add_wound(Wounds& wounds, std::uint32_t level, double damage, double health_after, double health_max);

// Trims the oldest wounds until their sum is at most the missing health, max(health_max - health, 0). Wounds
// cut to 1e-6 or less are dropped; the others keep their order. Health coming back (gear regeneration) calls it
// so that the wounds never claim more than is missing.
void trim_wounds(Wounds& wounds, double health, double health_max);

// Marks a player who has a room at an inn, where the stash can be used. Set when the room is paid for and
// taken off by the shop system once its three game hours are over, whether or not the night passed meanwhile
// (a player alone sleeps at once, and still has the room to reach the stash from).
struct AtInn {
  std::uint64_t until = 0;  // the clock's ticks when the room is given up
  friend bool operator==(const AtInn&, const AtInn&) = default;
};

// The social acts a player can show, by code; `kNoAct` while idle. The acts and their timing are
// systems/acts/social.hpp's.
inline constexpr std::uint8_t kNoAct = 255;

// A player getting up after sitting.
struct Rising {
  std::uint64_t until = 0;  // tick at which getting up ends
  double health = 0.0;      // health when getting up began
  friend bool operator==(const Rising&, const Rising&) = default;
};

// A player's act rate limiter.
struct ActLimit {
  double tokens = 0.0;     // acts that may still start at once, 0 to 4
  std::uint64_t last = 0;  // tick of the last act started
  friend bool operator==(const ActLimit&, const ActLimit&) = default;
};

// The social act a player shows (a wave, a seat), the getting up after a seat, the act rate limiter and the
// tending cooldown of the use system. Spawned idle, with no rising, no limit and both counters 0. While `act`
// is `kNoAct` the other act fields keep their last values and mean nothing. The views name two fields by their
// place in the declared order, given in brackets.
struct Social {
  std::uint8_t act = kNoAct;      // the act shown; kNoAct while idle [1st]
  std::uint64_t act_started = 0;  // tick the act started
  std::uint8_t act_seq = 0;       // `act_count` given to this act: tells a restarted act from a running one [3rd]
  double act_health = 0.0;        // highest health since the act started
  std::uint32_t act_horse = 0;    // horse ridden when the act started; 0 on foot
  std::optional<Rising> rising{};
  std::optional<ActLimit> limit{};  // absent until the first act
  std::uint8_t act_count = 0;       // acts started, modulo 8
  std::uint64_t tend_ready = 0;     // tick before which the player cannot tend a partner
  friend bool operator==(const Social&, const Social&) = default;
};

// One loot marker lying in the world.
struct LootDrop {
  double x = 0.0;  // on the ground
  double y = 0.0;
  double z = 0.0;
  double timer = 0.0;  // 0 when dropped; the loot systems' own afterwards
  std::uint32_t id = 0;
  std::uint32_t count = 0;
  std::uint32_t value = 0;
  ov_rules::items::ItemKind kind = ov_rules::items::kNoItem;
  friend bool operator==(const LootDrop&, const LootDrop&) = default;
};

// The loot markers in ascending id order (ids only grow and removals keep the order), searched by halving.
struct Loot {
  std::vector<LootDrop> list{};
  friend bool operator==(const Loot&, const Loot&) = default;
};

// One sack of a fallen knight's belongings.
struct Sack {
  std::vector<ov_rules::items::ItemStack> items{};  // the knight's non-empty bag places, in bag order
  std::optional<std::string> owner{};               // the knight's name; none for a being without one
  double x = 0.0;                                   // where it lies: its loot marker's position
  double y = 0.0;
  double z = 0.0;
  std::uint32_t id = 0;
  std::uint32_t coins = 0;
  std::uint32_t stamp = 0;    // given by the death system, reported unchanged
  std::uint32_t loot_id = 0;  // its marker in `Loot`; 0 = none
  std::uint32_t holder = 0;   // id of the player holding it; 0 = nobody
  friend bool operator==(const Sack&, const Sack&) = default;
};

// The sacks, oldest first.
struct Sacks {
  std::vector<Sack> list{};
  friend bool operator==(const Sacks&, const Sacks&) = default;
};

// Where a chest came from: a chunk's chest spot, a cleared foe camp, an attack wave's reward.
inline constexpr std::uint8_t kChestFromChunk = 0;
inline constexpr std::uint8_t kChestFromCamp = 1;
inline constexpr std::uint8_t kChestFromWave = 2;

// One chest standing in the world. Only `place_chest` (systems/items/chests.hpp) makes them; opening one
// (systems/items/taking.hpp) sets `taken`, and records are never removed.
struct Chest {
  std::optional<double> page_chance{};   // chance of a spell page before the opener's loot factor; set only when > 0
  std::optional<std::uint32_t> level{};  // the realm's level at the spot, present only when 2 or more
  double x = 0.0;                        // world metres; `y` is the ground height at (x, z)
  double y = 0.0;
  double z = 0.0;
  double heading = 0.0;   // radians: atan2 of the facing's x and z
  std::uint32_t id = 0;   // a simulation id from `Ids`; a chest is no being, so the id map never holds it
  bool taken = false;     // opened, or started out opened
  std::uint8_t tier = 0;  // 0 plain, 1 better, 2 great
  std::uint8_t source = kChestFromChunk;
  friend bool operator==(const Chest&, const Chest&) = default;
};

// Every chest placed so far, in placing order, and the whole-metre spots (x, z) at which a chunk's chest
// starts out taken.
struct Chests {
  std::vector<Chest> list{};
  std::set<std::pair<std::int64_t, std::int64_t>> opened{};
  friend bool operator==(const Chests&, const Chests&) = default;
};

// Forage spots picked, by spot id: the clock tick from which each may be picked again. The chests system
// forgets an entry in the tick its clock reaches it.
struct Picked {
  std::map<std::uint32_t, std::uint64_t> until{};
  friend bool operator==(const Picked&, const Picked&) = default;
};

// Sent when a loot marker is dropped. The marker's value is not carried.
struct LootDropped {
  static constexpr std::uint8_t kKind = 64;
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  std::uint32_t loot_id = 0;
  std::uint32_t count = 0;
  ov_rules::items::ItemKind kind = ov_rules::items::kNoItem;
  friend bool operator==(const LootDropped&, const LootDropped&) = default;
};

// What happened to a sack: dropped on the ground, carried off by another player, emptied into its owner's
// gear, set down at its owner's feet by its carrier, removed.
enum class SackChange : std::uint8_t { Dropped = 0, CarriedOff = 1, Reclaimed = 2, SetDown = 3, Removed = 4 };

// Sent when a sack is dropped or removed.
struct SackChanged {
  static constexpr std::uint8_t kKind = 49;
  double x = 0.0;  // where the sack lies
  double y = 0.0;
  double z = 0.0;
  std::uint32_t knight = 0;  // id of the knight whose death dropped or pushed out the sack; its owner when taken
  std::uint32_t word = 0;    // the player taking the sack; always 0 from the drops
  std::uint32_t coins = 0;
  std::uint32_t items = 0;  // slots in the sack's item list
  std::uint32_t sack = 0;   // the sack's id
  SackChange change = SackChange::Dropped;
  std::uint8_t byte = 0;  // 1 when a taking left the sack empty; always 0 from the drops
  friend bool operator==(const SackChanged&, const SackChanged&) = default;
};

// The send of `SackChanged` for the systems that change sacks after they are dropped.
void send_sack_changed(events::Events& events, const SackChanged& changed);

// A point in world metres.
struct DropPoint {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
};

// How far a marker's ground may lie from the fallback point's height before the marker moves there, metres.
inline constexpr double kDropReach = 1.5;

// Drops a loot marker of `count` × `kind` at (x, z) with a fresh id, appends it to `loot` and sends
// `LootDropped`. With a fallback point the marker lies on the support under (x, z) at the fallback's height,
// unless that support is more than `kDropReach` above or below it, when the marker lies on the support at the
// fallback's (x, z) instead; without one, on the standing height at (x, z). Returns the marker's id.
std::uint32_t drop_loot(ids::Ids& ids, Loot& loot, events::Events& events, const ground::WorldAccess& ground,
                        ov_rules::items::ItemKind kind, std::uint32_t count, double x, double z, std::uint32_t value,
                        std::optional<DropPoint> fallback);

// What a death drop took: the coins and the number of bag places moved into the sack.
struct SackDrop {
  std::uint32_t coins = 0;
  std::uint32_t items = 0;
  friend bool operator==(const SackDrop&, const SackDrop&) = default;
};

// Moves a fallen knight's belongings into a sack where he lies (`at`): every non-empty bag place, in order,
// and his coins. The bag keeps its places, emptied; the coins and the held item are cleared even when nothing
// is dropped. With nothing to drop no id is taken and nothing is sent. Otherwise the sack's marker (a "sack"
// of 1, dropped as `drop_loot` with `at` as the fallback) gives the sack its position; `SackChanged`
// (dropped) follows the marker's `LootDropped`. Then `owner` keeps at most `limit` sacks: his oldest are
// removed with their markers, each with a `SackChanged` (removed) carrying this knight's id and the old
// sack's own figures. Owners compare byte for byte; sacks without an owner count against each other.
SackDrop drop_into_sack(ids::Ids& ids, Loot& loot, events::Events& events, const ground::WorldAccess& ground,
                        Sacks& sacks, std::uint32_t limit, const std::optional<std::string>& owner,
                        std::uint32_t knight, ov_rules::items::Gear& gear, DropPoint at, std::uint32_t stamp);

}  // namespace ov_sim::belongings
