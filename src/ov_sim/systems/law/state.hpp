// This file defines the law's state: `Law`, everything the law knows and remembers (crime reports, one
// `LawRecord` per player, the realm caches, household containers, holds); the inboxes other systems fill
// and every law tick drains (`LawNotes` from the fighting behaviour, `Robs` from searched bodies); and
// `LawNotice`, the notice the law sends a player's interface. The crime kinds with their words and the
// player's law view are records/law.hpp, where the presentation reads them; the city gates of the realm
// (`Gatehouses`) are records/gates.hpp, where the body movement reads them.
//
// Names: a line the law has a person say (the law's "LawSaid") is the people's `events::PersonCall`, one
// event of log variant 0x52 (`voice` is its `kind`, `player` its `body`); the law's `offence` event is
// `events::Offence`, which the people Parts call the standing drop; the law's "regard" of a place's people
// for a player is `People::standing`. In the hunt, "riders stage" 0/1 is `form`, the "force flag" `armed`
// and the "yield flag" `yielded`. The tick itself is in "ov_sim/systems/law/law.hpp".
#pragma once

#include "ov_realm/realm.hpp"
#include "ov_sim/records/gates.hpp"
#include "ov_sim/records/law.hpp"
#include "ov_sim/systems/law/building_index.hpp"

#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ov_sim::systems::law {

// One deed waiting for the law to learn of it.
struct CrimeReport {
  std::uint64_t active = 0;  // 1: may be resolved once `due` has come; 0: waits (a murder waits for its body)
  std::int64_t due = 0;      // earliest tick of resolution; unset (0) while not active
  double x = 0.0;            // where the doer stood, world metres
  double z = 0.0;
  double value = 0.0;  // worth involved, without the fine base
  std::int64_t deed_tick = 0;
  std::uint32_t player = 0;
  std::uint32_t place = 0;
  CrimeKind kind = CrimeKind::None;
  friend bool operator==(const CrimeReport&, const CrimeReport&) = default;
};

// A guard who stays with the player.
struct Follower {
  std::uint64_t active = 0;
  std::int64_t until = 0;
  std::uint32_t guard = 0;
  std::uint32_t place = 0;
  friend bool operator==(const Follower&, const Follower&) = default;
};

// What the player last looked into: a container's key, or a dead body's id negated.
struct RobMark {
  std::uint64_t pending = 0;
  std::int64_t key = 0;
  std::int64_t tick = 0;
  friend bool operator==(const RobMark&, const RobMark&) = default;
};

// The last lock the player got open.
struct PickedLock {
  std::uint64_t set = 0;
  std::uint32_t building = 0;  // indoor code: place × 2048 + building within the place
  std::int64_t tick = 0;
  friend bool operator==(const PickedLock&, const PickedLock&) = default;
};

// An insult to the watch waiting to be reported.
struct PendingReport {
  std::uint8_t pending = 0;
  std::int64_t since = 0;
  std::uint32_t place = 0;
  friend bool operator==(const PendingReport&, const PendingReport&) = default;
};

// A rider post of a hunt in its second form.
struct RiderPost {
  double x = 0.0;
  double z = 0.0;
  double heading = 0.0;  // radians
  std::uint32_t stable = 0;
  std::uint8_t mounted = 0;  // the flag byte
  friend bool operator==(const RiderPost&, const RiderPost&) = default;
};

// The watch hunting a player. `form` 1 adds the further persons, the riders' posts and the rode-out set.
struct Hunt {
  std::uint8_t form = 0;
  std::optional<std::uint32_t> taker;
  std::set<std::uint32_t> hunters;               // person indices taking part
  std::map<std::uint32_t, std::uint8_t> others;  // form 1: further persons, each with its flag byte
  std::map<std::uint32_t, RiderPost> riders;     // form 1: rider posts by person
  std::set<std::uint32_t> rode_out;              // form 1
  std::int64_t started = 0;
  std::int64_t last_seen = 0;
  double seen_x = 0.0;
  double seen_z = 0.0;
  double seen_vx = 0.0;
  double seen_vz = 0.0;
  std::int64_t next_call = 0;
  std::int64_t yielded_at = 0;
  std::uint32_t place = 0;
  std::uint8_t armed = 0;    // the player fought the watch
  std::uint8_t yielded = 0;  // the player yielded
  friend bool operator==(const Hunt&, const Hunt&) = default;
};

// A stay in a gaol cell.
struct Custody {
  std::uint64_t kind = 0;  // 1: a watch-house cell with its own door; 0: a fall-back room
  std::array<double, 3> door_front{};
  std::optional<std::uint32_t> door_key;
  std::array<double, 3> inside{};
  std::uint32_t cell_place = 0;
  std::uint32_t building = 0;  // realm building index
  std::uint64_t room = 0;
  std::string cell_place_name;
  std::uint32_t led = 0;
  std::uint32_t guard = 0;
  double hours = 0.0;
  double served = 0.0;
  double fine = 0.0;
  std::int64_t since = 0;
  std::uint64_t apart = 0;
  std::uint32_t arrest_place = 0;
  std::uint8_t waiting = 0;
  std::uint8_t stage = 0;  // 0 led to the cell; 1 locked in
  friend bool operator==(const Custody&, const Custody&) = default;
};

// Work that takes time: a lock (form 0) or the watch's chest (form 1).
struct Errand {
  std::uint8_t form = 0;
  std::uint32_t place = 0;
  std::array<double, 3> chest{};
  std::optional<std::uint32_t> door_key;
  std::int64_t started = 0;
  std::int64_t duration = 0;
  friend bool operator==(const Errand&, const Errand&) = default;
};

// One inventory slot as the law keeps it: tag 0 own goods, 1 stolen in `place`, 2 empty.
struct HeldSlot {
  std::uint32_t tag = 2;
  std::uint32_t place = 0;
  std::uint32_t town = 0;
  std::uint32_t count = 0;
  std::uint8_t kind = 0;
  friend bool operator==(const HeldSlot&, const HeldSlot&) = default;
};

// What the watch took from the player at the lock-in.
struct HeldGoods {
  std::vector<HeldSlot> items;
  std::vector<std::pair<std::uint32_t, double>> owed;
  std::uint32_t building = 0;
  std::uint32_t place = 0;
  std::uint32_t coins = 0;
  friend bool operator==(const HeldGoods&, const HeldGoods&) = default;
};

// The building in which the player was caught intruding.
struct ForbiddenRoom {
  std::uint32_t set = 0;
  std::uint32_t building = 0;  // indoor code
  friend bool operator==(const ForbiddenRoom&, const ForbiddenRoom&) = default;
};

// A guard sent to fetch the player.
struct Summons {
  std::int64_t until = 0;
  std::int64_t next_move = 0;
  std::uint32_t guard = 0;
  std::uint32_t place = 0;
  std::uint8_t state = 0;  // 0 on the way, 1 called out
  friend bool operator==(const Summons&, const Summons&) = default;
};

// One player's reckoning with the law. Created with these defaults the first time a step looks the player
// up (`law_record`); never removed.
struct LawRecord {
  Follower follower;
  RobMark rob_mark;
  PickedLock picked_lock;
  PendingReport report;
  std::optional<Hunt> hunt;
  std::optional<Custody> custody;
  std::optional<Errand> errand;
  std::optional<HeldGoods> held_goods;
  ForbiddenRoom forbidden_room;
  std::optional<Summons> summons;
  std::map<std::uint32_t, double> wanted;           // place -> gold owed there
  std::map<std::uint32_t, double> taken_from_dead;  // place -> gold taken by theft there
  std::map<std::uint32_t, double> standing;         // town -> standing; 0 neutral, negative bad
  std::int64_t last_deed = kLongAgo;
  std::int64_t free_after = 0;
  std::map<std::pair<std::uint32_t, std::string>, std::uint8_t> marks;  // keys held; 1 taken by theft
  std::set<std::uint64_t> trespassed;                                   // place × 4096 + area
  std::int64_t gate_called_at = kLongAgo;
  std::map<std::uint64_t, double> gate_turns;
  std::int64_t last_visit = -1;
  std::optional<std::uint8_t> seen;
  friend bool operator==(const LawRecord&, const LawRecord&) = default;
};

// The guards who keep a gate or fort.
struct GateWardens {
  std::vector<std::uint32_t> guards;  // person indices
  std::uint32_t place = 0;
  std::uint32_t building = 0;  // within the place
  friend bool operator==(const GateWardens&, const GateWardens&) = default;
};

// One household container and what it holds, made the first time a player opens it.
struct ContainerRecord {
  std::vector<std::pair<std::uint8_t, std::uint32_t>> goods;  // (item kind, count), in the order made
  std::uint32_t has_key = 0;                                  // 1: the household's key lies in it
  std::uint32_t key = 0;                                      // the household number the key opens
  std::uint32_t coins = 0;
  std::uint32_t emptied = 0;      // 1: a player emptied it
  std::uint32_t emptied_day = 0;  // `Law::day_count` when emptied
  std::uint32_t refills = 0;      // how many times its contents were made again
  friend bool operator==(const ContainerRecord&, const ContainerRecord&) = default;
};

// Everything the law knows and remembers. Created empty with the simulation.
struct Law {
  std::vector<CrimeReport> reports;
  std::vector<std::optional<std::uint32_t>> town_of_place;  // per realm place
  std::shared_ptr<const std::vector<GateWardens>> gate_wardens = std::make_shared<const std::vector<GateWardens>>();
  std::map<std::uint32_t, LawRecord> records;  // by player id
  std::map<std::uint32_t, ContainerRecord> containers;
  std::int64_t last_cooling = 0;
  double last_time_of_day = 0.0;
  std::map<std::uint32_t, std::int64_t> gate_hunt_at;
  std::map<std::uint32_t, std::int64_t> holds;  // person -> tick its hold ends
  std::map<std::uint32_t, std::vector<std::uint32_t>> horse_witnesses;
  std::set<std::uint32_t> horses_reported;
  std::shared_ptr<const ov_realm::Realm> realm;  // the realm the caches were built for
  BuildingIndexCache buildings;
  std::uint32_t day_count = 0;
};

// A deed the fighting behaviour saw (kinds 0 to 7); see `take_notes` for what `a`, `b` and `c` mean.
struct LawNote {
  std::uint8_t kind = 0;
  std::uint8_t flags = 0;
  std::uint32_t a = 0;
  std::uint32_t b = 0;
  std::uint32_t c = 0;
  std::uint32_t who = 0;  // kind 6: who found the body
  std::int64_t tick = 0;  // kind 6: tick of the killing
  double x = 0.0;         // kind 6: where the body lies
  double z = 0.0;
  friend bool operator==(const LawNote&, const LawNote&) = default;
};

// The notes of this tick; every law tick empties it.
struct LawNotes {
  std::vector<LawNote> list;
};

// A player searched a dead body.
struct RobEntry {
  std::uint32_t player = 0;
  std::uint32_t body = 0;    // the dead one's simulation id
  std::uint32_t person = 0;  // the dead one's realm person index
  std::uint32_t place = 0;
  std::uint8_t take = 0;  // bit 0: the body was already emptied
  friend bool operator==(const RobEntry&, const RobEntry&) = default;
};

// The searches of this tick; every law tick with a realm empties it.
struct Robs {
  std::vector<RobEntry> list;
};

}  // namespace ov_sim::systems::law
