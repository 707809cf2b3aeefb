// The snapshots kept for the replica's tests (ov_sim/testing/recorded_snapshots.inc), written again by the
// host's writers from the inputs the replica's tests read them with: each must come out byte for byte as kept.
// With OV_RECORD_SNAPSHOTS naming the kept file, the test writes the file instead.
#include "ov_sim/testing/recorded_snapshots.hpp"

#include "ov_sim/builder.hpp"
#include "ov_sim/clock.hpp"
#include "ov_sim/component_wire.hpp"
#include "ov_sim/net/own.hpp"
#include "ov_sim/net/replica/event_wire.hpp"
#include "ov_sim/net/replica/event_writer.hpp"
#include "ov_sim/net/replica/sections.hpp"
#include "ov_sim/net/replica/world_lists.hpp"
#include "ov_sim/step.hpp"
#include "ov_sim/testing/indoor_town.hpp"
#include "ov_sim/testing/mounted_host.hpp"
#include "ov_sim/testing/own_horse_host.hpp"
#include "ov_sim/testing/sacks_host.hpp"
#include "ov_sim/testing/sample_events.hpp"
#include "ov_sim/testing/view_host.hpp"
#include "ov_host/snapshot/body_section_writer.hpp"
#include "ov_host/snapshot/event_section_writer.hpp"
#include "ov_host/snapshot/own_record_writer.hpp"
#include "ov_host/snapshot/snapshot_writer.hpp"
#include "ov_host/snapshot/world_lists_writer.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <ranges>
#include <string_view>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace ov_host::snapshot {
namespace recorded_snapshots_cases {

namespace codec = ov_net::codec;
namespace recorded = ov_sim::testing::recorded;
using codec::Bytes;

// A word of a kept record's name with how many times it stands: "x*n" is n of x.
std::pair<std::string_view, std::size_t> repeated(std::string_view word) {
  // Without a star the count is 1; with one, "7*3" gives the word "7" and 3. The word is a view
  // into the name passed in, so it lives no longer than that text. A star with no digits after it
  // makes std::stoul throw.
  const std::size_t star = word.find('*');
  if (star == std::string_view::npos) return {word, 1};
  return {word.substr(0, star), std::stoul(std::string(word.substr(star + 1)))};
}

// The own record a kept name describes (recorded_snapshots.hpp's `kOwnRecords`).
OwnRecord own_record_of(std::string_view name) {
  // A name is the stamp, a colon, then parts split by commas, each a state word followed by its
  // bytes. "5:absent*2,new 1*3 9" gives stamp 5, two absent parts and one new part with the bytes
  // 1, 1, 1, 9.
  const std::size_t colon = name.find(':');
  OwnRecord record{.stamp = static_cast<std::uint32_t>(std::stoul(std::string(name.substr(0, colon)))), .parts = {}};
  std::string_view rest = name.substr(colon + 1);
  while (!rest.empty()) {
    // At the last part `comma` is npos: substr then takes all that is left, and `rest` must be
    // emptied by hand. npos + 1 wraps to 0, so without the test the same text would come round for
    // ever.
    const std::size_t comma = rest.find(',');
    const std::string_view part = rest.substr(0, comma);
    rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
    std::vector<std::string_view> words;
    // Two spaces in a row, or a space after a comma, split into an empty word. Skipping it keeps
    // the state at words[0]; a part with no word at all throws at words.at(0).
    for (const auto word : std::views::split(part, ' ')) {
      if (!word.empty()) words.emplace_back(word.begin(), word.end());
    }
    const auto [state, times] = repeated(words.at(0));
    // Any word other than "absent" and "kept" ends up as a new part, so the check below is what
    // reports a misspelt state, with the whole name.
    OwnPart one = state == "absent" ? absent_part() : state == "kept" ? kept_part() : new_part({});
    EXPECT_TRUE(state == "absent" || state == "kept" || state == "new") << name;
    for (std::size_t i = 1; i < words.size(); ++i) {
      const auto [byte, count] = repeated(words[i]);
      // Bytes are written in decimal, and the count repeats the single byte: "0*4" appends four
      // zeros. The cast keeps the low eight bits, so a number above 255 would wrap.
      one.bytes.insert(one.bytes.end(), count, static_cast<std::uint8_t>(std::stoul(std::string(byte))));
    }
    // A count on the state word repeats the whole part with its bytes, unlike a count on a later
    // word: "new*2 8" is two parts of one byte each.
    record.parts.insert(record.parts.end(), times, one);
  }
  return record;
}

// Every kept snapshot, by name, with how the host writes it.
std::vector<std::pair<std::string, Bytes>> written() {
  // The order here is the order of the kept file when it is recorded. The comparison goes by name,
  // so a snapshot may move within the list, but no two may share a name.
  std::vector<std::pair<std::string, Bytes>> out;
  for (const recorded::OwnHeader& header : recorded::kOwnHeaders) {
    Bytes bytes;
    write_own_header(bytes, header.stamp, header.present, header.changed);
    out.emplace_back(recorded::own_header_name(header), std::move(bytes));
  }
  for (const recorded::OwnBody& body : recorded::kOwnBodies) {
    Bytes bytes{ov_sim::net::replica::kSectionOwn};
    Bytes part;
    // The body is encoded into a buffer of its own because write_part takes a part's finished
    // bytes. In the snapshot itself the order is section, header, part.
    ov_sim::component_wire::encode_body(part, recorded::standing_body(body.x, body.z));
    write_own_header(bytes, body.id, 1, 1);
    write_part(bytes, part);
    out.emplace_back(recorded::own_body_name(body), std::move(bytes));
  }
  for (const recorded::BodyChanges& bodies : recorded::body_changes()) {
    std::vector<BodyChange> changes;
    // The kept description has its own type for a change, which is copied into the host writer's.
    // Changes and removals then go into one buffer, changes first.
    for (const recorded::BodyChange& change : bodies.changes) changes.push_back({change.record, change.mask});
    Bytes bytes;
    write_body_changes(bytes, changes);
    write_body_removals(bytes, bodies.removals);
    out.emplace_back(recorded::bodies_name(bodies.name), std::move(bytes));
  }
  {
    Bytes bytes;
    // Here the writer gets two whole states and works out the changes itself; in the cases above
    // the masks are given.
    write_body_section(bytes, recorded::busy_base(), recorded::busy_now(), recorded::kBusyDelta);
    out.emplace_back(recorded::kBusyBodies, std::move(bytes));
  }
  for (const std::string_view name : recorded::kOwnRecords) {
    Bytes bytes;
    write_own_record(bytes, own_record_of(name));
    out.emplace_back(recorded::own_record_name(name), std::move(bytes));
  }
  // These records make a round trip: written by the host, decoded by the replica's reader, then
  // written again from what was decoded. Only the second writing is kept, so a difference in
  // either the reader or write_decoded shows in it.
  for (const std::string_view name : recorded::kOwnRecordsAgain) {
    const OwnRecord record = own_record_of(name);
    Bytes bytes;
    write_own_record(bytes, record);
    ov_net::codec::Cursor cursor(bytes);
    ov_sim::net::own::OwnParts decoded;
    EXPECT_TRUE(ov_sim::net::own::decode_parts(decoded, static_cast<std::uint32_t>(record.parts.size()), cursor, ov_sim::net::own::OwnParts{})
                    .has_value()) << name;
    Bytes again;
    write_decoded(again, decoded);
    out.emplace_back(recorded::own_record_again_name(name), std::move(again));
  }
  {
    Bytes bytes;
    write_part(bytes, recorded::kShortPartBytes);
    out.emplace_back(recorded::kShortPart, std::move(bytes));
  }
  {
    Bytes bytes;
    // The loot list is coded as the step from one state to another. Its shape is looked up by the
    // list's index, which comes from the section, so the case follows the table the replica's code
    // uses.
    write_keyed_list(bytes, recorded::loot_base(),
                     ov_sim::net::replica::world_list_shape(ov_sim::net::replica::list_index(ov_sim::net::replica::kSectionLoot)),
                     recorded::kLootDelta, recorded::loot_now());
    out.emplace_back(recorded::kLootChanges, std::move(bytes));
  }
  {
    // The fixed seed and the fixed number of steps make the bytes repeatable. One writer writes
    // both snapshots, the second against the first, with the people and points replaced in
    // between.
    ov_sim::Simulation host = ov_sim::new_simulation(ov_sim::OptionsRecord{.seed = recorded::kPeopleRoutesSeed, .options = {}});
    SnapshotWriter writer(recorded::kOwn);
    writer.set_people(recorded::kPeopleRoutesFirstPeople, recorded::kPeopleRoutesFirstPoints);
    for (int i = 0; i < 3; ++i) ov_sim::step(host, ov_sim::resources::PlayerInput{});
    out.emplace_back(recorded::kPeopleRoutesFirst, writer.write(host.world, 0));
    EXPECT_EQ(writer.tick(), recorded::kPeopleRoutesFirstTick);
    writer.set_people(recorded::kPeopleRoutesSecondPeople, recorded::kPeopleRoutesSecondPoints);
    // The base has to be read before the next write, because writer.tick() moves on to the tick
    // last written.
    const std::uint32_t base = writer.tick();
    ov_sim::step(host, ov_sim::resources::PlayerInput{});
    out.emplace_back(recorded::kPeopleRoutesSecond, writer.write(host.world, base));
    EXPECT_EQ(writer.tick(), recorded::kPeopleRoutesSecondTick);
  }
  {
    ov_sim::Simulation host =
        ov_sim::new_simulation(ov_sim::OptionsRecord{.seed = recorded::kStandingPersonSeed, .options = {}});
    SnapshotWriter writer(recorded::kOwn);
    // The second list is empty: this person is sent without any route points.
    writer.set_people({recorded::kStandingPerson}, {});
    ov_sim::step(host, ov_sim::resources::PlayerInput{});
    out.emplace_back(recorded::kStandingPersonSnapshot, writer.write(host.world, 0));
    EXPECT_EQ(writer.tick(), recorded::kStandingPersonTick);
  }
  for (const ov_sim::testing::SpoiledValue& spoiled : ov_sim::testing::spoiled_values()) {
    // Each case gets a fresh host, so one bad value cannot leak into the next. No step runs
    // between spoiling and writing, so the game's rules have no chance to change the value before
    // it is sent.
    ov_sim::testing::MountedHost mounted;
    spoiled.spoil(mounted);
    SnapshotWriter writer(mounted.own);
    out.emplace_back(ov_sim::testing::spoiled_name(spoiled.name), writer.write(mounted.host.world, 0));
  }
  for (const auto creatures : {ov_sim::testing::ViewHost::Creatures::None, ov_sim::testing::ViewHost::Creatures::WildAndBeasts}) {
    const ov_sim::testing::ViewHost made(creatures);
    SnapshotWriter writer(made.own);
    writer.set_people({ov_sim::testing::kViewHostPerson}, ov_sim::testing::kViewHostPoints);
    out.emplace_back(ov_sim::testing::view_host_name(creatures), writer.write(made.sim.world, 0));
    EXPECT_EQ(writer.tick(), made.sim.world.resource<ov_sim::SimClock>().ticks);
  }
  for (const ov_sim::testing::IndoorCase& indoor : ov_sim::testing::indoor_cases()) {
    // One town and one writer serve all steps of a case, so each `lay` works on what the steps
    // before it left behind.
    ov_sim::testing::IndoorTown town;
    SnapshotWriter writer(town.knight);
    for (const ov_sim::testing::IndoorStep& step : indoor.steps) {
      step.lay(town);
      // The town is never stepped here; its clock is set by hand. That must come before the write,
      // since the writer takes the snapshot's tick from the host's clock.
      town.host.world.resource_mut<ov_sim::SimClock>().ticks = step.tick;
      out.emplace_back(ov_sim::testing::indoor_step_name(indoor.name, step.name), writer.write(town.host.world, 0));
      EXPECT_EQ(writer.tick(), step.tick);
    }
  }
  // The member's replica applies every snapshot at once, so each is written against the tick before.
  for (const ov_sim::testing::OwnHorseScript& script : ov_sim::testing::own_horse_scripts()) {
    ov_sim::testing::OwnHorseHost host;
    script.setup(host);
    SnapshotWriter writer(host.own);
    std::uint32_t base = 0;
    for (const ov_sim::testing::OwnHorseStep& step : script.steps) {
      // `until` is asked before each tick, so a step can end early or run no tick at all; without
      // it the step runs its full count.
      for (int i = 0; i < step.ticks && (step.until == nullptr || !step.until(host)); ++i) {
        ov_sim::step(host.sim, ov_sim::testing::own_horse_input(host, step.input));
        const auto tick = static_cast<std::uint32_t>(host.sim.world.resource<ov_sim::SimClock>().ticks);
        out.emplace_back(ov_sim::testing::own_horse_snapshot_name(script.name, tick, base),
                         writer.write(host.sim.world, base));
        EXPECT_EQ(writer.tick(), tick);
        // If the first tick written is 5, the names carry the pairs (5, 0), (6, 5), (7, 6). The
        // base carries over from one step of the script to the next.
        base = tick;
      }
    }
  }
  // Aude's replica applies every snapshot at once: each is written against the tick before, with the events
  // of the ticks after it.
  for (const ov_sim::testing::SacksScript& script : ov_sim::testing::sacks_scripts()) {
    ov_sim::testing::SacksHost host;
    // The events are kept in the host's world, where the writer finds them, so this has to be set
    // up before the first write.
    HostEvents& kept = keep_host_events(host.sim.world);
    SnapshotWriter writer(host.own);
    std::uint32_t base = 0;
    for (const ov_sim::testing::SacksStep& step : script.steps) {
      // The change is made once, ahead of the step's first tick, and so before `until` is first
      // asked.
      if (step.change != nullptr) step.change(host);
      for (int i = 0; i < step.ticks && (step.until == nullptr || !step.until(host)); ++i) {
        // The inputs need a name of their own: the span passed to the step only points at them.
        const std::vector<ov_sim::resources::PlayerInput> inputs = step.inputs(host);
        const ov_sim::StepOutput stepped = ov_sim::step(host.sim, std::span<const ov_sim::resources::PlayerInput>(inputs));
        const auto tick = static_cast<std::uint32_t>(stepped.tick);
        // Both calls come before the write, so that the snapshot carries this tick's events and
        // none the replica already has. With base 7 and tick 8, the events of 8 are added and
        // those up to 7 dropped.
        kept.record(tick, stepped.events);
        kept.forget_through(base);
        out.emplace_back(ov_sim::testing::sacks_snapshot_name(script.name, tick, base), writer.write(host.sim.world, base));
        base = tick;
      }
    }
  }
  for (std::uint32_t kind = 0; kind < ov_sim::events::kEventKindCount; ++kind) {
    // Seeds run from 1 up to and including kEventSeeds. The test that reads the events back finds
    // them by the same pairs of kind and seed, so both loops must keep the same bounds.
    for (std::uint32_t seed = 1; seed <= recorded::kEventSeeds; ++seed) {
      Bytes bytes;
      ov_sim::net::replica::write_event(
          bytes, ov_sim::testing::sample_event(static_cast<std::uint8_t>(kind), recorded::event_seed(kind, seed)));
      out.emplace_back(recorded::event_name(kind, seed), std::move(bytes));
    }
  }
  for (const recorded::SecondTypeEvent& second : recorded::second_type_events()) {
    Bytes bytes;
    ov_sim::net::replica::write_event(bytes, second.event);
    out.emplace_back(recorded::second_type_event_name(second.name), std::move(bytes));
  }
  return out;
}

// The kept file's text for `snapshots`: each as a name and its hex, cut in lines of 96 digits, and a long one in
// pieces of one name that a string literal may hold.
std::string kept_text(const std::vector<std::pair<std::string, Bytes>>& snapshots) {
  constexpr std::size_t kLine = 96;
  // A piece is 57,600 digits, under the 65,536 characters the C++ standard recommends a compiler
  // accept in one literal. As a whole number of lines, and an even count of digits, it never cuts
  // a line short or splits a byte.
  constexpr std::size_t kPiece = 600 * kLine;
  std::string text =
      "// The snapshots ov_host's writers write for the replica's tests, by name, in hex (see\n"
      "// recorded_snapshots.hpp): written by ov_host/snapshot/recorded_snapshots_test.cpp, not by hand.\n";
  for (const auto& [name, bytes] : snapshots) {
    const std::string hex = ov_sim::testing::hex_of(bytes);
    std::size_t at = 0;
    // The body runs at least once, so an empty snapshot still gets an entry with its name and no
    // digits. A plain while loop would leave it out, and the test would then call it not kept.
    do {
      const std::string piece = hex.substr(at, kPiece);
      text += "{\"" + name + "\",\n \"";
      for (std::size_t i = 0; i < piece.size(); i += kLine) {
        // Closes one literal and opens the next on a new line; the compiler joins neighbouring
        // literals. A piece of 200 digits comes out as lines of 96, 96 and 8.
        if (i > 0) text += "\"\n \"";
        text += piece.substr(i, kLine);
      }
      text += "\"},\n";
      at += kPiece;
    } while (at < hex.size());
  }
  return text;
}

TEST(RecordedSnapshots, TheHostsWritersStillWriteEveryKeptSnapshotByteForByte) {
  const std::vector<std::pair<std::string, Bytes>> snapshots = written();
  // In this mode nothing is compared with the kept file, and the skip ends the test. The text is
  // C++ source, so the tests see the new snapshots only once they are built again.
  if (const char* path = std::getenv("OV_RECORD_SNAPSHOTS")) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << kept_text(snapshots);
    GTEST_SKIP() << "wrote " << snapshots.size() << " snapshots to " << path;
  }
  std::set<std::string> names;
  for (const auto& [name, bytes] : snapshots) {
    // Two snapshots under one name would look in the kept file just like two pieces of one long
    // snapshot.
    EXPECT_TRUE(names.insert(name).second) << name << " is written twice";
    const std::optional<std::string> kept = ov_sim::testing::recorded_hex(name);
    // A missing name stops the test here, as there is nothing to compare with. Differing bytes do
    // not, so one run lists all snapshots that changed up to that point.
    ASSERT_TRUE(kept.has_value()) << name << " is not kept: write the kept file again";
    EXPECT_EQ(ov_sim::testing::hex_of(bytes), *kept) << name;
  }
  // A kept snapshot no writer writes any more tests nothing the host sends.
  for (const ov_sim::testing::RecordedSnapshot& kept : ov_sim::testing::recorded_snapshots()) {
    EXPECT_TRUE(names.contains(std::string(kept.name))) << kept.name << " is kept but no longer written";
  }
}

// What the replica reads of every kept event, the host writes again as kept: no field is lost or changed
// between the two ends, whether or not its type can be compared.
TEST(RecordedSnapshots, TheHostWritesWhatTheReplicaReadsOfEveryKeptEventAsKept) {
  for (std::uint32_t kind = 0; kind < ov_sim::events::kEventKindCount; ++kind) {
    for (std::uint32_t seed = 1; seed <= recorded::kEventSeeds; ++seed) {
      // The bytes come from the kept file and not from a fresh writing, so this test also holds
      // the reader to what was recorded.
      const Bytes kept = ov_sim::testing::recorded_snapshot(recorded::event_name(kind, seed));
      codec::Cursor cursor(kept);
      const auto read = ov_sim::net::replica::read_event(cursor);
      ASSERT_TRUE(read.has_value()) << recorded::event_name(kind, seed);
      Bytes again;
      ov_sim::net::replica::write_event(again, *read);
      // Comparing the full bytes also catches an event the reader leaves half read: whatever it
      // did not take in is absent from the second writing.
      EXPECT_EQ(again, kept) << recorded::event_name(kind, seed);
    }
  }
}

}  // namespace recorded_snapshots_cases
}  // namespace ov_host::snapshot
