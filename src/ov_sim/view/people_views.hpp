// This file defines the views of the three lists of the client view that are not entities: the persons of
// the towns (`PersonView`), the wild animals (`WildView`) and the farm beasts (`BeastView`), and the
// functions that refill those lists.
//
// A local game copies them from the simulation's own records (`fill_people`, `fill_wildlife`,
// `fill_beasts`). A replica world carries no such records: its lists are made from the newest snapshot state
// the replica applied (`replica_person_views`, `fill_replica_people`, `fill_replica_wildlife`,
// `fill_replica_beasts`), which carries quantised copies. Both ways give the presenters the same records.
//
// A walking person's place is not read from a stored position in the replica: its walk is evaluated at the
// tick asked for (distance = speed × the time since the walk started), so that between snapshots the people
// walk on. Both ways report the steep step (a stair or a ramp) under a walker (`step_rise`).
//
// Every filler empties its list and fills it again, keeping the list's storage, so a snapshot taken every
// frame allocates only when a list outgrows every earlier one.
//
// Names: `PersonView::realm_index`, `act` and `has_height` are what the replica's team rebuild calls a
// person view's `id`, `activity` and `off_ground`. A plan entry's `busy_with` is its spot's `word`
// (`PlanLocation::word`), its `alt_act` the entry's `fiddler_stay`; a realm person's `alt_actor` flag is
// `RealmPerson::fiddler`. docs/replication.md maps the people records of a snapshot onto these fields.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/net/replica/helpers.hpp"
#include "ov_sim/records/people.hpp"
#include "ov_sim/records/people_path.hpp"
#include "ov_sim/seed.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace ov_sim::net::replica {
struct Replica;
struct SnapshotState;
}  // namespace ov_sim::net::replica

namespace ov_sim::view {

// A path segment whose rise is more than this many times its run is a steep step.
inline constexpr double kSteepStep = 1.4;
// The least run a steep step's steepness is divided by, metres.
inline constexpr double kLeastStepRun = 0.05;
// Act codes at or above this are unknown: a replica shows them as act 0.
inline constexpr std::uint8_t kActCount = 46;

// The steep step under a walker.
struct StepRise {
  double low = 0.0;        // the lower of the segment's two end heights, metres
  double rise = 0.0;       // the absolute height difference, metres
  double steepness = 0.0;  // rise over run (the run taken as at least `kLeastStepRun`)
  std::uint8_t down = 0;   // 1 when the walk goes downhill
  friend bool operator==(const StepRise&, const StepRise&) = default;
};

// One person of the towns as the presenters draw it.
struct PersonView {
  std::optional<std::uint32_t> busy_with;  // what the person at its spot is busy with, while its act is 14 or 16
  std::optional<StepRise> step;            // the steep step under a walker; none standing or on gentle ground
  double x = 0.0;                          // world metres
  double y = 0.0;                          // the height the person stands at
  double z = 0.0;
  double heading = 0.0;          // radians, in (−π, π]; forward (−sin, −cos)
  double walk = 0.0;             // walking speed (m/s), negative walking backwards; 0 standing or arrived
  std::uint32_t realm_index = 0;  // the person's key
  std::uint32_t look_at = 0;      // the realm index or body id the person looks at
  std::uint32_t talk_with = 0;    // whom the person talks with now; 0 for none
  std::uint32_t revision = 0;     // changes whenever something a viewer shows changes
  std::uint8_t alt_act = 0;       // 1: show the act's other animation (a fiddler playing)
  std::uint8_t has_height = 0;    // 1: `y` is the person's own height rather than the ground's
  std::uint8_t settled = 0;       // 1: at the spot of what it is doing
  std::uint8_t act = 0;           // the act code, below `kActCount`
  friend bool operator==(const PersonView&, const PersonView&) = default;
};

// One wild animal as the presenters draw it.
struct WildView {
  std::array<double, 3> pos{};  // world metres
  double heading = 0.0;         // radians
  double phase = 0.0;           // seconds in the animal's current state
  double speed = 0.0;           // ground speed, m/s: the length of the horizontal velocity
  std::uint32_t id = 0;         // life id
  std::uint8_t species = 0;     // below 11
  std::uint8_t state = 0;       // below 8
  std::uint8_t flag_a = 0;      // 1 while the animal bleeds
  std::uint8_t flag_b = 0;      // 1 while the animal limps
  friend bool operator==(const WildView&, const WildView&) = default;
};

// One farm beast as the presenters draw it; its place at a tick follows from its move (from `pos_a` toward
// `pos_b` at `reach` m/s since tick `value`).
struct BeastView {
  std::array<double, 2> pos_a{};  // start of the current move or where it stands, (x, z) metres
  std::array<double, 2> pos_b{};  // end of the current move
  std::uint64_t value = 0;        // the tick the move or stand began (the i64's bits, copied unchanged)
  double reach = 0.0;             // speed of the move, m/s; 0 standing
  double heading = 0.0;           // radians
  std::int32_t count = 0;         // the beast's seed for the presenters (the u32's bits)
  std::uint32_t id = 0;           // life id
  std::uint8_t byte = 0;          // the herd's looks byte
  std::uint8_t species = 0;       // below 15
  std::uint8_t state = 0;         // below 8
  friend bool operator==(const BeastView&, const BeastView&) = default;
};

// The steep step of a path (`points`, with `heights` one per point or empty) at `distance` along it: none
// when the path has no segment there, the walk has reached the path's end, a height of the segment is
// missing, or the segment rises no more than `kSteepStep` times its run.
std::optional<StepRise> step_rise(std::span<const systems::people::path::Point> points, std::span<const double> heights,
                                  double distance);

// Refills `out` with one view per person of `people`, in `People::persons` order, at tick `tick`, skipping
// persons at their spot, gone or held; empty before the people have a realm. Heights the person does not
// carry come from `ground`. A person whose realm index is past the realm's persons stops the program.
void fill_people(const systems::people::People& people, const ground::WorldAccess& ground, std::uint64_t tick,
                 std::vector<PersonView>& out);

// How far from a member's knight a host sends persons, metres: as far as the figures draw them. The host's
// capture keeps to these three bounds, and the client's figures and tests count on them.
inline constexpr double kPeopleSendReach = 152.0;
// The most persons a member is sent that its base does not hold, in one snapshot, and the most route points
// they bring: the rest follow in later snapshots, so that a first snapshot in the thick of a town still fits
// the parts a snapshot may be cut into. Persons the base holds are always sent.
inline constexpr std::size_t kNewPeoplePerSnapshot = 48;
inline constexpr std::size_t kNewRoutePointsPerSnapshot = 1200;

// The person flag bits of a snapshot's people records that only the views read; the replica reads the others
// itself (net/replica/helpers.hpp), and the host's capture (ov_host/snapshot/people_capture.hpp) writes them all.
inline constexpr std::int64_t kPersonBackwards = 0x02;  // walks its route backwards
inline constexpr std::int64_t kPersonOwnHeight = 0x04;  // stands at a height of its own (`has_height`)
inline constexpr std::int64_t kPersonAltAct = 0x08;     // shows its act's other animation

// What a person at its spot is busy with (`PersonView::busy_with`): its spot's word while its act is 14 or 16.
std::optional<std::uint32_t> person_busy_with(const systems::people::Person& person);
// Whether a person shows its act's other animation (`PersonView::alt_act`): an alternate actor of `realm`
// playing, or at an entry it stays at as one. A realm index past the realm's persons stops the program.
std::uint8_t person_alt_act(const systems::people::Person& person, const ov_realm::Realm& realm);

// Refills `out` with one view per animal of `wildlife`, by life id.
void fill_wildlife(const Wildlife& wildlife, std::vector<WildView>& out);

// Refills `out` with one view per beast of `beasts`, by life id.
void fill_beasts(const Beasts& beasts, std::vector<BeastView>& out);

// Refills `out` with one view per record of `records` (a snapshot state's people, ascending by id) whose run
// of points lies within `points`, in the records' order, at tick `tick`. A record placed beyond the chunk
// coordinates' reach (`ov_world::within_chunk_reach`: its place, its height, or any point or height of its
// run) or whose walk leaves it at a place that is not finite gets no view. `points` and `heights` are the
// state's route points (metres, one height per point, NaN where none was sent). Heights
// neither the record nor its route gives come from `ground`. Cannot fail.
void replica_person_views(std::span<const net::replica::PersonRecord> records,
                          std::span<const systems::people::path::Point> points, std::span<const double> heights,
                          const ground::WorldAccess& ground, std::uint64_t tick, std::vector<PersonView>& out);

// The replica's newest applied state: the ring slot of `last_tick`, or null before the first application
// and when that slot holds another tick.
const net::replica::SnapshotState* newest_state(const net::replica::Replica& replica);

// The views `replica_person_views` gives of the replica's newest state and its route points, read in place
// from the runs the state shares; empty without one.
void fill_replica_people(const net::replica::Replica& replica, const ground::WorldAccess& ground,
                         std::uint64_t tick, std::vector<PersonView>& out);

// The number of fields after the id of a snapshot's wild-animal record (section 8) and beast record
// (section 9).
inline constexpr std::size_t kWildFields = 10;
inline constexpr std::size_t kBeastFields = 11;

// The view of a snapshot's wild-animal record, its fields in the section's order (`kWildX` to `kWildFlagB`
// of world_lists.hpp): x, y, z (mm), heading (1/65536 turn), species, state, phase (1/3000 s), speed
// (1/100 m/s) and the two flags. None for id 0, a species code of 11 or more, a state code of 8 or more, or a
// place beyond the chunk coordinates' reach (`ov_world::within_chunk_reach`).
std::optional<WildView> replica_wild_view(std::uint32_t id, std::span<const std::int64_t, kWildFields> fields);

// The view of a snapshot's beast record, its fields in the section's order (`kBeastAX` to `kBeastState` of
// world_lists.hpp): from x, from z, target x, target z (mm), the move's start tick, its speed (1/1000 m/s),
// the heading (1/65536 turn), the seed (low 32 bits), the looks byte (low 8 bits), species and state. None
// for id 0, a species code of 15 or more, a state code of 8 or more, or either place beyond the chunk
// coordinates' reach.
std::optional<BeastView> replica_beast_view(std::uint32_t id, std::span<const std::int64_t, kBeastFields> fields);

// Refills `out` with the wild animals of the replica's newest state (section 8), in record order, skipping
// records `replica_wild_view` refuses; empty without a newest state.
void fill_replica_wildlife(const net::replica::Replica& replica, std::vector<WildView>& out);

// Refills `out` with the beasts of the replica's newest state (section 9), in record order, skipping records
// `replica_beast_view` refuses; empty without a newest state.
void fill_replica_beasts(const net::replica::Replica& replica, std::vector<BeastView>& out);

}  // namespace ov_sim::view
