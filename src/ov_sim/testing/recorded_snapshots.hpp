// This file defines the snapshot bytes the host's writers wrote (whole snapshots, sections, records and event
// entries), kept for the replica's and the views' tests: each lies in recorded_snapshots.inc under its name, as
// ov_host/snapshot/recorded_snapshots_test.cpp writes it with the host's own writers from the inputs below and
// the hosts and scripts beside this file. That test checks on every run that the writers still write each
// byte for byte, so a change of the wire shows there, and the replica's tests, which link no host, read what
// the host really sends. Written again with
//   OV_RECORD_SNAPSHOTS=$PWD/src/ov_sim/testing/recorded_snapshots.inc
//     build/test/src/ov_host/ov_host_tests --gtest_filter='RecordedSnapshots.*'    (one command line)
//
//   const ov_net::codec::Bytes first = recorded_snapshot(recorded::kPeopleRoutesFirst);
//   apply_snapshot(sim, recorded::kPeopleRoutesFirstTick, 0, 0, first);
#pragma once

#include "ov_net/codec/write.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/net/replica/helpers.hpp"
#include "ov_sim/net/replica/keyed_list.hpp"
#include "ov_sim/net/replica/remote.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ov_sim::testing {

// One kept snapshot or piece of one: its name and its bytes in hex. A snapshot longer than a string literal may
// be is kept in pieces of one name, one after another.
struct RecordedSnapshot {
  std::string_view name;
  std::string_view hex;
};

// Every kept piece, in the file's order.
std::span<const RecordedSnapshot> recorded_snapshots();

// The hex kept under `name`, its pieces joined; none when no piece has the name.
std::optional<std::string> recorded_hex(std::string_view name);

// The bytes kept under `name`; a name not kept fails the calling test and gives none.
ov_net::codec::Bytes recorded_snapshot(std::string_view name);

// `bytes` in the file's hex, two lower-case digits a byte.
std::string hex_of(std::span<const std::uint8_t> bytes);

// What the kept snapshots are written from: the writers' inputs, which the replica's tests compare with what
// they read back.
namespace recorded {

// The player the kept own records and snapshots are written for.
inline constexpr std::uint32_t kOwn = 7;

// The head of an own record (stamp, present mask, changed mask) as `write_own_header` writes it, by name.
struct OwnHeader {
  std::uint32_t stamp = 0;
  std::uint32_t present = 0;
  std::uint32_t changed = 0;
};
std::string own_header_name(const OwnHeader& header);
// Every own-record head kept.
inline constexpr OwnHeader kOwnHeaders[] = {
    {kOwn, 1, 1}, {kOwn, 0b01, 0b10}, {kOwn, 0b11, 0b10}, {9, 0b100000, 0}, {kOwn, 1, 0}, {kOwn, 0, 0}, {30, 0, 0},
    {kOwn, 0x20, 0}, {kOwn, 0x1F, 0x20}, {8, 1, 0}, {kOwn, 0b10, 0}, {1, 1, 1}, {1, 0b11, 0b11}, {kOwn, 0b11, 0b11}};

// Whole own records (`write_own_record`), each named by what it holds: its stamp, then its parts in order,
// each "absent", "kept" or "new" with its bytes; "x*n" is n of x (a part or a byte), bytes are decimal.
//   "9: new 1 2, absent, new, new 3"
inline constexpr std::string_view kOwnRecords[] = {
    "4: new 1",
    "9: new 1 2, absent, new, new 3",
    "5: new 1 2, new 3, new 4 5 6",
    "5: kept, new 7, kept",
    "5: new 1, new 2",
    "6: new 1, absent",
    "1: new 90*65536",
    "1: absent*31, new 8",
    "3: new 9 9, new 9",
    "7: new 1, absent, new 2",
    "7: new 1, new 2",
    "7: new 3, kept",
    "300: absent, new 1 2 3, new, absent",
};
// The name an own record is kept under.
std::string own_record_name(std::string_view record);
// The record read from the bytes kept for `record` (against no base, of as many parts as it names) and
// written again by the host with every present part new (`write_decoded`), kept under this name.
std::string own_record_again_name(std::string_view record);
// Of `kOwnRecords`, those kept written again as well.
inline constexpr std::string_view kOwnRecordsAgain[] = {"300: absent, new 1 2 3, new, absent"};

// Section 2 holding only a body standing at (x, 0, z), for player `id`, by name: its tag, the record's head
// and its one part, `standing_body`'s bytes.
struct OwnBody {
  std::uint32_t id = 0;
  double x = 0.0;
  double z = 0.0;
};
std::string own_body_name(const OwnBody& body);
inline constexpr OwnBody kOwnBodies[] = {{kOwn, 1.0, 2.0}, {kOwn, 0.0, 0.0}, {kOwn, 2.5, 0.0}, {kOwn, 3.5, 0.0},
                                         {kOwn, 1.0, 1.0}};
inline components::Body standing_body(double x, double z) {
  return components::Body{.x = x, .z = z, .radius = 0.3, .on_ground = 1};
}

// One changed part of an own record, its length then its bytes (`write_part`): three bytes of a body's payload,
// cut short.
inline constexpr std::string_view kShortPart = "own part/1 2 3";
inline constexpr std::uint8_t kShortPartBytes[] = {1, 2, 3};

// Two snapshots of a host of seed 3 (`new_simulation`) for player 7, the people handed to the writer
// (`SnapshotWriter::set_people`): the first against no base after three steps, the second against the
// first after one more.
inline constexpr std::string_view kPeopleRoutesFirst = "people with routes/first";
inline constexpr std::string_view kPeopleRoutesSecond = "people with routes/second";
inline constexpr std::uint32_t kPeopleRoutesSeed = 3;
inline constexpr std::uint32_t kPeopleRoutesFirstTick = 3;
inline constexpr std::uint32_t kPeopleRoutesSecondTick = 4;
inline const std::vector<net::replica::PersonRecord> kPeopleRoutesFirstPeople{
    {.id = 4, .flags = 0x11, .x = 100, .z = 200, .heading = 9, .route_start = 5000, .first_point = 0, .point_count = 2},
    {.id = 9, .flags = 0x40, .x = -300, .z = 0, .speed = 1400, .first_point = 2, .point_count = 2}};
inline const std::vector<net::replica::RoutePoint> kPeopleRoutesFirstPoints{
    {100, 200, 12}, {150, 260, net::replica::kNoHeight}, {-300, 0}, {-100, 400}};
// Person 4 leaves, person 9 only walks on, person 12 comes with a route of its own.
inline const std::vector<net::replica::PersonRecord> kPeopleRoutesSecondPeople{
    {.id = 9, .flags = 0x40, .x = -200, .z = 0, .speed = 1400, .first_point = 0, .point_count = 2},
    {.id = 12, .x = 7, .z = 8, .first_point = 2, .point_count = 1}};
inline const std::vector<net::replica::RoutePoint> kPeopleRoutesSecondPoints{{-300, 0}, {-100, 400}, {7, 8}};

// A snapshot of a host of seed 3 for player 7 one step on, against no base, one standing person handed to the
// writer in place of the host's own: the replica's people views come from it.
inline constexpr std::string_view kStandingPersonSnapshot = "people views/a standing person";
inline constexpr std::uint32_t kStandingPersonSeed = 3;
inline constexpr std::uint32_t kStandingPersonTick = 1;
inline const net::replica::PersonRecord kStandingPerson{
    .id = 4, .flags = 0x20, .x = 100, .z = 200, .value_8 = 33, .height = 50};

// The loot list's body (section 5, `write_keyed_list`): `loot_now` as a change against `loot_base` advanced by
// the loot's rates over `kLootDelta` ticks. A record is added with id 0, another with an id past two bytes, one
// field changes and another turns negative.
inline constexpr std::string_view kLootChanges = "keyed list/loot changes";
inline constexpr std::uint32_t kLootDelta = 3;
net::replica::KeyedList loot_base();
net::replica::KeyedList loot_now();

// Section 4's bodies as the host writes them from changes spelled out (`write_body_changes`, then
// `write_body_removals`): each changed record with the groups of it written, ascending by id, then the ids
// removed. Kept under "bodies/" and the name.
struct BodyChange {
  net::replica::RemoteBodyRecord record;
  std::uint32_t mask = 0;
};
struct BodyChanges {
  std::string_view name;
  std::vector<BodyChange> changes;
  std::vector<std::uint32_t> removals;
};
std::string bodies_name(std::string_view name);
// A being walking east at x = id m, 20 mm up, z = −0.3 m, with 80 of 100 health and its state 50 ticks old.
net::replica::RemoteBodyRecord walking_body(std::uint32_t id);
// Every kept one: a new being's flags; changes and removals merging with a baseline of 3, 7 and 9; and one
// field out of its range (or at the top of it, for the baseline x of 2147483647) per case of the reader's faults.
const std::vector<BodyChanges>& body_changes();

// Section 4's body for a busy change (`write_body_section`): `busy_now` against `busy_base` two ticks apart.
inline constexpr std::string_view kBusyBodies = "bodies/a busy change";
inline constexpr std::uint32_t kBusyDelta = 2;
std::vector<net::replica::RemoteBodyRecord> busy_base();
std::vector<net::replica::RemoteBodyRecord> busy_now();

// Single entries of the events section (`write_event`) of the events every kind draws from `kEventSeeds` seeds
// (`sample_event(kind, event_seed(kind, seed))` for seed 1 to `kEventSeeds`), kept under `event_name`.
inline constexpr std::uint32_t kEventSeeds = 40;
inline constexpr std::uint32_t event_seed(std::uint32_t kind, std::uint32_t seed) { return seed * 7919 + kind; }
std::string event_name(std::uint32_t kind, std::uint32_t seed);
// Entries of the kinds the program raises in a second type (26: a horse's jump, 85: the heed's lowered
// standing), which the host writes as the kind's first; kept under "event/" and the name.
struct SecondTypeEvent {
  std::string_view name;
  events::Event event;
};
const std::vector<SecondTypeEvent>& second_type_events();
std::string second_type_event_name(std::string_view name);

}  // namespace recorded

}  // namespace ov_sim::testing
