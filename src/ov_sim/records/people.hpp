// This file defines the people system's state: `People`, the resource holding every simulated person
// (`Person`, kept sorted by realm index) and what the system keeps between ticks; `PlayerSighting`, a player
// as the persons see it this tick; `ParkedLeg`, how far a removed person had got along its leg; the place
// cells (`PlaceCells`); and the small helpers on them: finding a person, the 2 m person cells and their
// reset rule, destination claims in 1.5 m cells, and the reach radius of a place (`reach_of_place`).
//
// Names: a person's `Leg` is the people rules' `TravelWay` (its `pace` is the leg's speed, `activity` its
// act, `to` its place); a `PlanEntry` is the rules' `schedule::PlanEntry` (its `place` location is the
// entry's spot, `end` its `until`, `link` its leg, `activity` its act). The day systems run in
// "ov_sim/systems/people/day.hpp"; the system itself in "ov_sim/systems/people/system.hpp".
#pragma once

#include "ov_realm/realm.hpp"
#include "ov_rules/people/schedule.hpp"
#include "ov_rules/people/travel.hpp"
#include "ov_sim/records/heed.hpp"
#include "ov_sim/records/people_path.hpp"

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace ov_sim::systems::people {

using PlanEntry = ov_rules::people::schedule::PlanEntry;
using Leg = ov_rules::people::travel::TravelWay;
using LegHandle = std::shared_ptr<const Leg>;
using Entries = std::shared_ptr<const std::vector<PlanEntry>>;

// The act code of an entry, as a byte.
inline std::uint8_t entry_act(const PlanEntry& e) { return static_cast<std::uint8_t>(e.activity); }

// The act of a grave visit: kept through clock jumps and stay-home marks.
inline constexpr std::uint8_t kGraveVisitAct = 26;

// "Long ago" for `in_view_at` of a new record.
inline constexpr std::int64_t kLongAgo = -1'000'000'000;
// `full_setup_at` when no full pass is scheduled.
inline constexpr std::int64_t kNoFullSetup = std::numeric_limits<std::int64_t>::max();
// A person's normal walking speed, m/s.
inline constexpr double kWalkSpeed = 1.35;

// The path a person walks with when it started (a tick count, fractional after a pace change) and at what
// speed: the distance walked at tick t is speed × (t − start_tick) / 30.
struct Walk {
  path::Path path;
  double start_tick = 0.0;
  double speed = kWalkSpeed;
};

// A path parked while the person waits: how far it had got and what it showed.
struct ParkedWalk {
  Walk walk;
  double progress = 0.0;       // metres walked when parked
  std::int64_t paused_at = 0;  // tick
  std::uint8_t backwards = 0;
  std::uint8_t act = 0;
};

// The terrain height last worked out for exactly (x, z).
struct GroundCache {
  std::int64_t valid = 0;
  double x = 0.0;
  double z = 0.0;
  double height = 0.0;
};

// The spot worked out for the entry of index `entry` on a crowd ring.
struct RingSpot {
  std::uint64_t entry = 0;
  double x = 0.0;
  double z = 0.0;
  double heading = 0.0;
  std::uint8_t found = 1;  // 0: no slot was left on the rings; the point means nothing
};

// The byte `Person::mode` holds for `mode`.
constexpr std::uint8_t mode_code(HeedMode mode) { return static_cast<std::uint8_t>(mode); }

// One simulated person of the realm. Field meanings follow the people system's record; every new record
// starts as below (the placeholder differs only in `at_spot`, `active` and `gone`).
struct Person {
  std::optional<std::uint64_t> plan_entry;  // index of the current entry in `plan_entries`
  std::optional<double> ground_y;           // fixed floor height; absent: the terrain applies
  std::uint8_t joining_leg = 0;             // walking to the leg's nearest point first
  double join_at = 0.0;                     // where along the leg it joins (m)
  GroundCache ground_cache;
  std::optional<RingSpot> ring_spot;
  std::optional<Walk> path;  // absent: standing
  std::optional<ParkedWalk> paused_path;
  std::uint32_t indoors = 0;  // 1 in a room (`in_room`)
  std::int32_t room = 0;      // that room: building within the person's place
  Entries plan_entries;       // the day plan
  double x = 0.0;
  double z = 0.0;
  double heading = 0.0;  // radians; forward (−sin, −cos)
  std::int64_t look_until = 0;
  std::int64_t next_act_at = 0;
  std::int64_t state_since = 0;
  std::int64_t next_plan_check = 0;
  std::int64_t resume_at = 0;
  std::int64_t sidestep_until = 0;
  double moved = 0.0;
  double walk_speed = kWalkSpeed;
  LegHandle leg;          // the leg it walks, null for none
  double leg_from = 0.0;  // the current stretch along the leg (m)
  double leg_to = 0.0;
  std::int64_t pace_check_at = 0;
  std::int64_t in_view_at = kLongAgo;
  std::int64_t called_home_at = 0;
  double push_x = 0.0;
  double push_z = 0.0;
  std::uint32_t talk_with = 0;
  std::int64_t talk_until = 0;
  std::uint32_t realm_index = 0;
  std::int32_t place = 0;
  std::int32_t plan_day = 0;
  std::uint32_t look_at = 0;
  std::int32_t idle_slot = 0;
  std::uint32_t heed_target = 0;
  std::uint32_t revision = 1;
  std::int32_t wake_count = 0;
  std::uint32_t held = 0;
  std::uint8_t entry_kept = 0;
  std::uint8_t backwards = 0;
  std::uint8_t at_spot = 0;
  std::uint8_t walking_to_entry = 0;
  std::uint8_t in_view = 1;
  std::uint8_t active = 0;
  std::uint8_t pinned = 0;
  std::uint8_t off_spot = 0;
  std::uint8_t push_checked = 0;
  std::uint8_t gone = 0;
  std::uint8_t mode = 0;  // heed mode; 0 calm
  std::uint8_t act = 0;
  std::uint8_t shelter_level = 0;
  std::uint8_t warnings = 0;
  std::uint8_t night_sleeper = 0;  // 1: sleeps by night, and sees and reacts only from 6:00 to 22:30

  // The number of entries of the day plan.
  std::size_t entry_count() const { return plan_entries ? plan_entries->size() : 0; }
  // The current entry, null when none or its index is past the plan.
  const PlanEntry* current_entry() const;
};

// Whether a day plan puts its person to bed for the night, the value of `Person::night_sleeper`: the stay
// at midnight (hour 24 on the plan's 4..28 scale; the last stay when none covers it) is sleeping or idling,
// as every plan that closes the day at home has it. The night watch and the guards of the night shift are
// at a post or on a round then, and so are awake by night; an empty plan counts as a sleeper's.
bool sleeps_by_night(const std::vector<PlanEntry>& entries);

// The record left in a person's slot while the person is out for a step.
Person placeholder(std::uint32_t realm_index, const Entries& default_entries);

// A player as the persons see it this tick.
struct PlayerSighting {
  double forward_x = 0.0;  // −sin heading
  double forward_z = 0.0;  // −cos heading
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  double radius = 0.0;
  std::uint32_t body = 0;
  std::int32_t inside = 0;  // 1 in a room
  std::uint32_t room = 0;   // room key
  std::uint32_t floor = 0;
  std::uint8_t armed = 0;
  std::uint8_t swinging = 0;
  std::uint8_t striking = 0;
  std::uint8_t riding = 0;
};

// A player moved by crowd contact this tick, and where to.
struct PlayerPush {
  std::uint32_t body = 0;
  double x = 0.0;
  double z = 0.0;
};

// How far a removed person had really got on the leg of entry `entry`.
struct ParkedLeg {
  std::uint64_t entry = 0;
  double progress = 0.0;  // metres along the leg
  double hour = 0.0;      // when it was removed
  std::int32_t day = 0;   // the day of the plan it walked
  friend bool operator==(const ParkedLeg&, const ParkedLeg&) = default;
};

// A cell of a grid: (x, z) cell coordinates.
using Cell = std::pair<std::int32_t, std::int32_t>;

// Lists of person indices by cell: a hash map with open addressing that remembers which lists were handed
// out since the last reset, so that emptying them all costs the cells in use, not the cells ever seen.
// Lists keep their storage across resets, and across clears for the cells entered next, so that a steady
// crowd walking into new cells allocates nothing; only lookups hash, nothing walks the cells in hash order.
class CellLists {
 public:
  using List = std::vector<std::uint32_t>;

  // The list of `cell`, entered empty when new.
  List& operator[](Cell cell);
  // The list of `cell`, null when the cell was never entered since the last clear.
  const List* find(Cell cell) const;
  // The cells entered since the last clear.
  std::size_t size() const { return keys_.size(); }
  // The cells whose lists were handed out since the last reset.
  std::size_t in_use() const { return handed_out_.size(); }
  bool empty() const { return keys_.empty(); }
  // Forgets every cell; the lists' storage is kept for the cells entered next.
  void clear() { forget_cells(lists_.size()); }
  // Forgets every cell, keeping the storage of at most `keep` lists (and a hash table sized for about as
  // many cells) and freeing the rest.
  void forget_cells(std::size_t keep);
  // Empties every list handed out since the last reset, keeping cells and storage.
  void empty_lists();

 private:
  std::size_t slot_of(Cell cell) const;
  void grow();

  std::vector<Cell> keys_;
  std::vector<List> lists_;                // one per key, then empty spares kept from cells forgotten
  std::vector<std::uint8_t> handed_;       // per cell: its list was handed out since the last reset
  std::vector<std::uint32_t> handed_out_;  // those cells
  std::vector<std::int32_t> table_;        // cell number by hash slot, -1 free; size a power of two
};

// The cell of size `size` holding (x, z): floors saturated to i32, NaN 0.
Cell cell_of(double x, double z, double size);

// Empties the lists of `cells` keeping their storage, or clears the map whole when it holds more than
// 4 × max(n, 16) cells, so that a map grown for a crowd long gone does not stay large: it keeps the storage
// of at most twice that many lists for the cells entered next. A map holding more than 5/4 of the cells in
// use since the last reset, and 64 more, forgets its cells too, keeping every list's storage: walkers
// leave cells behind, and the lists of the cells they enter next come from those.
void reset_cell_lists(CellLists& cells, std::size_t n);

// The places by 256 m cell, ordered by (cx, cz); each list ascending.
using PlaceCells = std::map<Cell, std::vector<std::uint32_t>>;

// Lists every place in each 256 m cell its disc touches.
PlaceCells build_place_cells(const ov_realm::Realm& realm);

// A person day set-up may create this pass.
struct SpawnCandidate {
  path::Point origin;       // where its present travel started
  double nearest = 0.0;     // distance from `point` to the nearest player
  std::uint64_t entry = 0;  // the entry it is at or travelling to
  double fraction = 0.0;    // 0..1 of that travel done
  std::uint32_t realm_index = 0;
  path::Point point;  // where it is now
};

// The people system's resource.
struct People {
  std::vector<Person> persons;  // sorted by realm index, at most one per index
  std::vector<PlayerSighting> crowd_players;
  CellLists cells_before;                 // 2 m cells before the per-person step
  CellLists claims;                       // destination claims by 1.5 m cell
  CellLists cells_after;                  // 2 m cells after the per-person step
  std::vector<PlayerSighting> sightings;  // this tick's players, ascending body id
  Entries default_plan_entries = std::make_shared<const std::vector<PlanEntry>>();
  std::vector<double> place_reach;  // per place; NaN not worked out yet
  std::map<std::uint32_t, ParkedLeg> parked_legs;
  std::map<std::uint32_t, std::int32_t> crowd_counts;
  std::map<std::uint32_t, std::pair<double, double>> players_seen;
  std::set<std::uint32_t> removed;                   // removed for good; never created again
  std::map<std::uint32_t, std::int32_t> order_days;  // household -> day it stays home until
  double last_hour = 0.0;
  std::int64_t full_setup_at = kNoFullSetup;
  std::shared_ptr<const PlaceCells> place_cells;
  std::shared_ptr<const ov_realm::Realm> views_realm;  // the realm the views were built for
  std::vector<std::uint8_t> watch;                     // per realm person: 1 for a guard (`is_watch`)
  std::int32_t day = 0;
  std::uint8_t started = 0;
  // Scratch kept from tick to tick so that steady ticks allocate nothing.
  std::vector<std::uint32_t> near_places;                     // places near a player, ascending
  std::vector<std::pair<double, std::uint32_t>> place_order;  // those by nearest player
  std::vector<std::pair<double, double>> near_from;           // the players' (x, z) the two lists were made for
  const PlaceCells* near_cells = nullptr;                     // and the place cells
  std::vector<SpawnCandidate> candidates;
  std::vector<std::uint32_t> travellers;
  std::vector<PlanEntry> position_scratch;
  std::vector<PlayerPush> player_pushes;  // players moved by crowd contact this tick; emptied after each tick
  std::vector<std::vector<path::Point>> spare_points;  // emptied point lists of finished walks, for new walks
  // Heed: memories by (person, player body), standing by (place, body), the cool-downs shared by all
  // persons towards one player, cries for help and the chasers of gatherings.
  std::map<std::pair<std::uint32_t, std::uint32_t>, HeedMemory> heed_memory;
  std::map<std::pair<std::int32_t, std::uint32_t>, double> standing;
  std::map<std::uint32_t, std::int64_t> say_cooldown;
  std::map<std::uint32_t, std::int64_t> ack_cooldown;
  std::map<std::pair<std::int32_t, std::uint32_t>, std::int64_t> armed_reports;
  std::vector<Cry> cries;
  std::map<std::uint32_t, ChaseLeader> gathering_leaders;  // gathering key (0 without a group)
  std::set<std::string, std::less<>> call_texts;           // household calls, interned (`PersonCall`)
  std::vector<std::uint32_t> members_scratch;              // a gathering's present members; a household's children
  std::string call_scratch;                                // a household call being written

  // The slot of the person with realm index `realm_index`, none when absent (binary search).
  std::optional<std::size_t> find(std::uint32_t realm_index) const;
  // The standing of player `body` with the people of `place`, 0 (neutral) when they hold none.
  double standing_of(std::int32_t place, std::uint32_t body) const;
};

// The squared distance and the realm index of a claimed destination: a person's destination is the last
// point of its path (else of its parked path) when that has two points or more, else its position.
path::Point destination_of(const Person& person);

// Enters `person` under the 1.5 m cell of its destination (once) and returns that cell's list.
std::vector<std::uint32_t>& claim_destination(CellLists& claims, const Person& person);

// Whether another person, not at its spot, gone or held, heads for a point within 0.62 m of (x, z): with
// `by_height` only one whose destination has a height within 1.2 m of `height`, without only one whose
// destination has no height.
bool destination_taken(const CellLists& claims, const std::vector<Person>& persons, std::uint32_t asking, double x,
                       double z, bool by_height, double height);

// The reach radius of place `place`: the distance from its centre within which its 601st dweller lives,
// kept within 90..280 m; 280 m for 600 dwellers or fewer. Worked out once per place into `reach`, which is
// refilled with NaN when its length is not the realm's place count.
double reach_of_place(std::vector<double>& reach, const ov_realm::Realm& realm, std::uint32_t place);

// Whether the realm person's role text is exactly "guard" or "watchman".
bool is_watch(const ov_realm::Realm& realm, std::uint32_t realm_index);

// `is_watch` of every realm person, looked up by realm index on the hot paths.
std::vector<std::uint8_t> watch_flags(const ov_realm::Realm& realm);

}  // namespace ov_sim::systems::people
