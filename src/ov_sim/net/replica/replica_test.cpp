/*
 * Feeds hand-built and recorded snapshot bytes to a client-side replica of the simulation and
 * checks what they do to its world, its ring of past states and its prediction data. Most cases
 * build a list of sections, close it with the end tag and pass it through apply_snapshot with a
 * tick, a base tick and the last acknowledged input number, then read the world and the Replica
 * resource back. Ticks must rise within a case, and a base other than 0 must still be held in the
 * ring. The people section is also decoded on its own against a baseline set up by hand, so that
 * its byte layout, bounds and arithmetic can be checked without a world.
 */
#include "ov_sim/net/replica/replica.hpp"

#include "ov_sim/clock.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/lookups.hpp"
#include "ov_sim/net/replica/sections.hpp"
#include "ov_sim/net/replica_world/schedule.hpp"
#include "ov_sim/plain_world.hpp"
#include "ov_sim/step.hpp"
#include "ov_sim/testing/recorded_snapshots.hpp"
#include "ov_sim/testing/route_points.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

namespace ov_sim::net::replica {
namespace replica_cases {

namespace codec = ov_net::codec;
using codec::Bytes;
namespace recorded = ov_sim::testing::recorded;
using ov_sim::testing::in_metres;

// The recorded heads and bodies are looked up by the id they were written for, so the player's id
// is taken from the recordings and not chosen here.
constexpr std::uint32_t kOwn = recorded::kOwn;

// A replica world of player 7 on the plain.
struct ReplicaCase : ::testing::Test {
  // Built before the constructor's body runs, which then puts the ground into the finished world.
  Simulation sim = build_schedule(OptionsRecord{.seed = 3, .options = {}}, kOwn);

  ReplicaCase() { ground::insert_ground(sim.world, PlainWorld{}); }

  Replica& replica() { return sim.world.resource_mut<Replica>(); }
  // The order of the last two arguments differs from apply_snapshot: the acknowledged input comes
  // last here so that it can default to 0.
  std::uint8_t apply(std::uint32_t tick, std::uint32_t base, const Bytes& bytes, std::uint32_t acked = 0) {
    return apply_snapshot(sim, tick, base, acked, bytes);
  }
  // Gives null both when the player's entity is gone and when it merely has no body; a case that
  // must tell the two apart asks find_entity as well.
  const components::Body* own_body() {
    const auto entity = find_entity(sim.world, kOwn);
    return entity ? entity->get<components::Body>() : nullptr;
  }
};

// The clock section of a day fraction and day count.
void clock_section(Bytes& out, double day, std::uint32_t count) {
  // The section is the tag, the eight bytes of the double with the lowest first, then the count as
  // a varint.
  out.push_back(kSectionClock);
  // The bits are copied as they are, so NaN, infinity and negative values can be sent just like an
  // ordinary fraction.
  const auto bits = std::bit_cast<std::uint64_t>(day);
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
  codec::write_varint_u32(out, count);
}

// Appends the kept bytes of `name`.
void append_recorded(Bytes& out, std::string_view name) {
  const Bytes bytes = ov_sim::testing::recorded_snapshot(name);
  out.insert(out.end(), bytes.begin(), bytes.end());
}

// Appends an own record's head: its stamp and masks as the host writes them.
void own_header(Bytes& out, std::uint32_t stamp, std::uint32_t present, std::uint32_t changed) {
  // The section's tag is not part of the head: the caller pushes it first, because the same head
  // serves both the player's own section and the horse's.
  append_recorded(out, recorded::own_header_name({stamp, present, changed}));
}

// Section 2 with only the Body slot, a body standing at (x, 0, z), as the host writes it.
void own_body_section(Bytes& out, std::uint32_t id, double x, double z) {
  // Unlike a bare head, these bytes already start with their section's tag, so the caller must not
  // push one.
  append_recorded(out, recorded::own_body_name({id, x, z}));
}

// Takes its bytes by value, so the caller's sections stay open and can be extended or reused. With
// an empty list it gives the smallest valid snapshot, a lone end tag.
Bytes end(Bytes out) {
  out.push_back(kSectionEnd);
  return out;
}

TEST_F(ReplicaCase, ABuiltReplicaHoldsOnlyThePlayersIdAndKind) {
  const auto entity = find_entity(sim.world, kOwn);
  ASSERT_TRUE(entity.has_value());
  EXPECT_EQ(entity->get<components::Kind>()->code, components::kKindPlayer);
  EXPECT_EQ(entity->get<components::Body>(), nullptr);
  EXPECT_EQ(sim.world.resource<ids::Ids>().next, kLocalIdBase);
  EXPECT_EQ(replica().own_id, kOwn);
  EXPECT_EQ(replica().last_tick, 0u);
  // Room for one input more than the limit, so a push onto a full list does not reallocate.
  EXPECT_GE(replica().pending_inputs.capacity(), kMaxPendingInputs + 1);
  // Stepping before any snapshot only moves the clock on.
  step(sim, resources::PlayerInput{.player = kOwn, .move_y = 1.0});
  EXPECT_EQ(sim.world.resource<SimClock>().ticks, 1u);
  // The first local id is 2^30 = 1073741824, and it is still unused here, which shows that the
  // step before took no id.
  EXPECT_EQ(ids::next_id(sim.world.resource_mut<ids::Ids>()), 1073741824u);
}

TEST(ReplicaSchedule, RunsItsSystemsInTheTablesOrder) {
  const auto rows = replica_system_rows();
  ASSERT_EQ(rows.size(), 20u);
  // Two neighbouring rows must either move on to a later set or stay in the same set with the
  // position going up by exactly one. That rules out duplicates and gaps within a set, while a new
  // set may start at any position.
  for (std::size_t i = 1; i < rows.size(); ++i) {
    EXPECT_TRUE(rows[i - 1].set < rows[i].set ||
                (rows[i - 1].set == rows[i].set && rows[i - 1].position + 1 == rows[i].position))
        << rows[i].what;
  }
  EXPECT_EQ(rows.front().set, SimSet::Status);
  EXPECT_EQ(rows.back().set, SimSet::Clock);
  // These checks go by index, so adding or removing a system ahead of them shifts them along with
  // the count of 20 above.
  EXPECT_EQ(rows[13].what, "dead reckoning of remote beings");
  EXPECT_EQ(rows[12].what, "fall harm");
  // The teams are rebuilt before the bodies are kept out of them.
  EXPECT_EQ(rows[14].what, "cart teams from the newest snapshot");
  EXPECT_EQ(rows[15].what, "keeping clear of the carts' teams");
}

// A tick must be greater than the last one applied; an equal tick is as stale as an older one. A
// fresh replica stands at tick 0, so a snapshot for tick 0 is stale even as the first to arrive.
TEST_F(ReplicaCase, StaleTicksChangeNothing) {
  ASSERT_EQ(apply(5, 0, end({})), kApplied);
  EXPECT_EQ(apply(5, 0, end({})), kStale);
  EXPECT_EQ(apply(4, 0, end({})), kStale);
  EXPECT_EQ(replica().last_tick, 5u);
  Simulation fresh = build_schedule(OptionsRecord{.seed = 3, .options = {}}, kOwn);
  EXPECT_EQ(apply_snapshot(fresh, 0, 0, 0, end({})), kStale);
}

TEST_F(ReplicaCase, TheRingHoldsTheLast32Ticks) {
  // This applies 33 snapshots, one more than the ring has slots: tick 100 lands in slot 100 % 32 =
  // 4, where tick 68 was, so ticks 69 to 100 remain.
  for (std::uint32_t t = 68; t <= 100; ++t) ASSERT_EQ(apply(t, t == 68 ? 0 : t - 1, end({})), kApplied) << t;
  // The oldest tick still held. 69 and 101 share slot 5, so the baseline has to be read before the
  // new state takes its slot.
  EXPECT_EQ(apply(101, 69, end({})), kApplied);
  EXPECT_EQ(apply(102, 68, end({})), kNoBaseline);
  EXPECT_EQ(apply(103, 0, end({})), kApplied);  // base 0 needs nothing held
  // Slot 999 % 32 = 7 is in use, but by tick 103: a base counts as held only if the slot's own
  // tick matches it.
  EXPECT_EQ(apply(104, 999, end({})), kNoBaseline);
  EXPECT_EQ(replica().last_tick, 103u);
}

// The codes seen here are 0 for bytes that run out, 2 for a length past its bound, 3 for an
// unknown or repeated tag, 4 for a value that is not allowed and 6 for bytes after the end tag.
TEST_F(ReplicaCase, FramingFaultsGiveTheirCodes) {
  struct Case {
    const char* what;
    Bytes bytes;
    std::uint8_t code;
  };
  // The tag and seven bytes, one short of the day fraction's eight.
  Bytes short_clock{kSectionClock, 0, 0, 0, 0, 0, 0, 0};
  Bytes two_bodies{kSectionBodies, 0, 0, kSectionBodies, 0, 0, kSectionEnd};
  Bytes long_part{kSectionOwn};
  own_header(long_part, kOwn, 1, 1);
  // One byte past the longest part allowed. The length is refused for itself, with code 2, though
  // no payload follows; the next case, exactly at the bound, gets as far as missing its bytes.
  codec::write_varint_u32(long_part, 65537);
  Bytes full_part{kSectionOwn};
  own_header(full_part, kOwn, 1, 1);
  codec::write_varint_u32(full_part, 65536);  // allowed, but the bytes are missing
  Bytes changed_not_present{kSectionOwn};
  // Slot 1 is marked changed while only slot 0 is present; the changed mask must lie within the
  // present one.
  own_header(changed_not_present, kOwn, 0b01, 0b10);
  Bytes kept_without_base{kSectionOwn};
  // Slots 0 and 1 are present but only slot 1 is changed, so slot 0 would have to come from a
  // baseline, and base 0 has none to give.
  own_header(kept_without_base, kOwn, 0b11, 0b10);
  Bytes too_many_slots{kSectionOwnHorse};
  // Bit 5 is the sixth slot, and a horse's record has only slots 0 to 4.
  own_header(too_many_slots, 9, 0b100000, 0);
  const Case cases[] = {
      {"nothing at all", {}, 0},
      {"the end tag then more", {kSectionEnd, kSectionEnd}, 6},
      {"a short clock", short_clock, 0},
      {"tag 24", {24, kSectionEnd}, 3},
      {"a trade section with a flag past its two", {22, 4, kSectionEnd}, 4},
      {"a law section whose view's tag is past 1", {23, 0, 2, kSectionEnd}, 4},
      {"a second law section", {23, 0, 0, 23, 0, 0, kSectionEnd}, 3},
      {"a second section 4", two_bodies, 3},
      {"a second world list", {5, 0, 0, 5, 0, 0, kSectionEnd}, 3},
      {"a part of 65537 bytes", long_part, 2},
      {"a part of 65536 bytes cut short", full_part, 0},
      {"changed outside present", changed_not_present, 4},
      {"kept without a base", kept_without_base, 4},
      {"a sixth horse slot", too_many_slots, 4},
      {"no end tag", {kSectionBodies, 0, 0}, 0},
  };
  std::uint32_t tick = 1;
  for (const Case& c : cases) {
    // Base 0 and a tick above the last applied one get each case past the stale and baseline
    // checks, so the code comes from reading the bytes.
    EXPECT_EQ(apply(tick++, 0, c.bytes), c.code) << c.what;
  }
  EXPECT_EQ(replica().last_tick, 0u);
  // Nothing of the world was written: the player still has no body.
  EXPECT_EQ(own_body(), nullptr);
}

TEST_F(ReplicaCase, AMalformedSnapshotLeavesTheGoodBaseUsable) {
  Bytes good;
  clock_section(good, 0.5, 3);
  own_body_section(good, kOwn, 1.0, 2.0);
  ASSERT_EQ(apply(5, 0, end(good)), kApplied);
  // 0x80 says that another varint byte follows, and none does, so the read runs out. Tick 5's
  // state must survive this, as the next snapshot builds on it.
  EXPECT_EQ(apply(6, 5, Bytes{kSectionBodies, 0x80}), 0);
  // Kept slot 0 against tick 5's record.
  Bytes kept{kSectionOwn};
  // Present but not changed: the slot carries no payload, and its value is taken from the base's
  // record.
  own_header(kept, kOwn, 1, 0);
  EXPECT_EQ(apply(7, 5, end(kept)), kApplied);
  ASSERT_NE(own_body(), nullptr);
  EXPECT_EQ(own_body()->x, 1.0);
  // The last snapshot has no clock section, yet the tick count still follows the snapshot's own
  // tick.
  EXPECT_EQ(sim.world.resource<SimClock>().ticks, 7u);
}

TEST_F(ReplicaCase, AcknowledgedInputsAreDroppedAndTheRestReplayed) {
  for (std::uint32_t n : {5u, 6u, 7u}) {
    replica().pending_inputs.push_back({n, resources::PlayerInput{.player = kOwn}});
  }
  // Input 6 is acknowledged, so 5 and 6 are dropped and 7 is run again on top of the snapshot. It
  // stays in the list, since the host has not yet confirmed it.
  ASSERT_EQ(apply(10, 0, end({}), 6), kApplied);
  ASSERT_EQ(replica().pending_inputs.size(), 1u);
  EXPECT_EQ(replica().pending_inputs[0].number, 7u);
  // One replayed tick: the clock stands one past the snapshot's.
  EXPECT_EQ(sim.world.resource<SimClock>().ticks, 11u);
}

TEST_F(ReplicaCase, TheOffsetTakesTheCorrectionAndSnapsPastThreeMetres) {
  Bytes first;
  own_body_section(first, kOwn, 0.0, 0.0);
  ASSERT_EQ(apply(1, 0, end(first)), kApplied);
  EXPECT_EQ(replica().correction[0], 0.0);  // no body before: no correction
  Bytes second;
  own_body_section(second, kOwn, 2.5, 0.0);
  ASSERT_EQ(apply(2, 1, end(second)), kApplied);
  EXPECT_EQ(replica().correction[0], 2.5);
  // The offset takes the opposite of the correction, so body plus offset stays where it was: 2.5 -
  // 2.5 = 0.
  EXPECT_EQ(replica().offset[0], -2.5);
  // Set by hand to a value of its own, so that the last check can show that a snap also restores
  // the usual decay.
  replica().offset_decay = 0.5;
  Bytes third;
  own_body_section(third, kOwn, 3.5, 0.0);
  // This correction is 3.5 - 2.5 = 1.0, which alone is within three metres. The offset adds up to
  // -2.5 - 1.0 = -3.5, and it is this sum that passes the limit.
  ASSERT_EQ(apply(3, 2, end(third)), kApplied);
  EXPECT_EQ(replica().offset[0], 0.0);
  EXPECT_EQ(replica().offset_decay, kOffsetDecay);
}

TEST_F(ReplicaCase, ANonFiniteOffsetSnapsToZero) {
  // NaN compares false with every limit, so a check for distances above three metres would let it
  // through; it has to be caught as not finite.
  replica().offset = {std::numeric_limits<double>::quiet_NaN(), 0.0, 0.0};
  ASSERT_EQ(apply(1, 0, end({})), kApplied);
  EXPECT_EQ(replica().offset[0], 0.0);
  replica().offset = {std::numeric_limits<double>::infinity(), 0.0, 0.0};
  ASSERT_EQ(apply(2, 0, end({})), kApplied);
  EXPECT_EQ(replica().offset[0], 0.0);
}

TEST_F(ReplicaCase, AHorseWithThePlayersOwnIdIsNone) {
  Bytes bytes;
  own_body_section(bytes, kOwn, 1.0, 1.0);
  bytes.push_back(kSectionOwnHorse);
  own_header(bytes, kOwn, 0, 0);
  ASSERT_EQ(apply(1, 0, end(bytes)), kApplied);
  // An id of 0 means no horse. The clash is not a fault: the snapshot still applies, and the
  // player keeps its body and its kind.
  EXPECT_EQ(replica().own_horse_id, 0u);
  ASSERT_NE(own_body(), nullptr);
  EXPECT_EQ(find_entity(sim.world, kOwn)->get<components::Kind>()->code, components::kKindPlayer);
}

TEST_F(ReplicaCase, ANewHorseIsSpawnedAndALostOneDespawnedWithTheSlowerFade) {
  Bytes with_horse;
  with_horse.push_back(kSectionOwnHorse);
  // A head with both masks empty is enough to bring the horse into the world; it needs no
  // components.
  own_header(with_horse, 30, 0, 0);
  ASSERT_EQ(apply(1, 0, end(with_horse)), kApplied);
  EXPECT_EQ(replica().own_horse_id, 30u);
  ASSERT_TRUE(find_entity(sim.world, 30).has_value());
  EXPECT_EQ(find_entity(sim.world, 30)->get<components::Kind>()->code, components::kKindHorse);
  EXPECT_EQ(replica().offset_decay, 0.9);
  // Put back by hand, so that the 0.9 seen after the next snapshot can only come from losing the
  // horse.
  replica().offset_decay = kOffsetDecay;
  ASSERT_EQ(apply(2, 1, end({})), kApplied);
  EXPECT_EQ(replica().own_horse_id, 0u);
  EXPECT_FALSE(find_entity(sim.world, 30).has_value());
  EXPECT_EQ(replica().offset_decay, 0.9);
}

TEST_F(ReplicaCase, WithoutSectionTwoThePlayerLosesItsComponents) {
  Bytes bytes;
  own_body_section(bytes, kOwn, 1.0, 1.0);
  ASSERT_EQ(apply(1, 0, end(bytes)), kApplied);
  ASSERT_NE(own_body(), nullptr);
  // Tick 1's record holds the body, but a section left out means that the components are gone, not
  // that they are unchanged. Keeping them takes a head with the slot present and not changed.
  ASSERT_EQ(apply(2, 1, end({})), kApplied);
  EXPECT_EQ(own_body(), nullptr);
  EXPECT_TRUE(find_entity(sim.world, kOwn).has_value());
}

TEST_F(ReplicaCase, TheClockSectionSetsTheClocksWithTheDayBroughtIntoRange) {
  struct Case {
    double sent;
    double phase;
  };
  // A finite day keeps its fractional part, so -0.25 becomes 0.75, and one that is not finite
  // becomes 0. For -1e-300 the sum with 1 rounds to exactly 1.0, which is outside the range, so it
  // too must end as 0.
  const Case cases[] = {{0.25, 0.25}, {1.25, 0.25}, {-0.25, 0.75}, {std::numeric_limits<double>::quiet_NaN(), 0.0},
                        {std::numeric_limits<double>::infinity(), 0.0}, {-1e-300, 0.0}};
  std::uint32_t tick = 1;
  for (const Case& c : cases) {
    Bytes bytes;
    // Each case sends another day count, so a count left over from the case before would show.
    clock_section(bytes, c.sent, 40 + tick);
    ASSERT_EQ(apply(tick, 0, end(bytes)), kApplied);
    EXPECT_EQ(sim.world.resource<SimClock>().day_phase, c.phase) << c.sent;
    EXPECT_EQ(sim.world.resource<SimClock>().ticks, tick);
    EXPECT_EQ(sim.world.resource<DayClock>().day, 40 + tick);
    ++tick;
  }
  EXPECT_EQ(day_phase_of_bits(0), 0.0);
}

TEST_F(ReplicaCase, PeopleWrittenByTheHostArriveWithTheirRoutes) {
  // Two snapshots of a host three steps and four steps on, the people handed to its writer.
  const std::vector<PersonRecord>& first_people = recorded::kPeopleRoutesFirstPeople;
  const std::vector<RoutePoint>& first_points = recorded::kPeopleRoutesFirstPoints;
  const Bytes first = ov_sim::testing::recorded_snapshot(recorded::kPeopleRoutesFirst);
  const std::uint32_t first_tick = recorded::kPeopleRoutesFirstTick;
  ASSERT_EQ(apply(first_tick, 0, first), kApplied);
  const SnapshotState& applied = replica().ring[first_tick % kRingSize];
  EXPECT_EQ(applied.people, first_people);
  // The recorded points are whole centimetres while the ring keeps metres, so the expected list is
  // converted before comparing.
  EXPECT_EQ(applied.people_points.get(), in_metres(first_points));
  ASSERT_EQ(applied.people_points.size(), 4u);
  EXPECT_EQ(applied.people_points.get().xz[1], (systems::people::path::Point{1.5, 2.6}));
  EXPECT_EQ(applied.people_points.get().heights[0], 0.12);
  // A point without a height holds NaN, which equals nothing, itself included, so it is asked for
  // with isnan.
  EXPECT_TRUE(std::isnan(applied.people_points.get().heights[1]));

  // Person 4 leaves, person 9 only walks on, person 12 comes with a route of its own.
  const std::vector<PersonRecord>& second_people = recorded::kPeopleRoutesSecondPeople;
  const std::vector<RoutePoint>& second_points = recorded::kPeopleRoutesSecondPoints;
  const Bytes second = ov_sim::testing::recorded_snapshot(recorded::kPeopleRoutesSecond);
  const std::uint32_t second_tick = recorded::kPeopleRoutesSecondTick;
  // The second snapshot holds only differences from the first, so it must be applied with the
  // first one's tick as its base.
  ASSERT_EQ(apply(second_tick, first_tick, second), kApplied);
  const SnapshotState& next = replica().ring[second_tick % kRingSize];
  EXPECT_EQ(next.people, second_people);
  EXPECT_EQ(next.people_points.get(), in_metres(second_points));
}

// Section 20 alone, read against a baseline.
struct PeopleCase : ::testing::Test {
  // Empty unless a case fills it, so that ids sent by default are new persons whose fields start
  // from zero.
  SnapshotState base;
  SnapshotState state;
  std::vector<std::uint32_t> removed;

  // The body starts after the section's tag. The state is cleared first, so one case can read
  // several bodies in turn; the tick matters for route starts, which are sent relative to it.
  codec::Decoded<void> read(const Bytes& body, std::uint32_t tick = 10) {
    state.clear();
    codec::Cursor c(body);
    return decode_people(c, tick, base, state, removed);
  }
};

TEST_F(PeopleCase, RouteStartIsRelativeToTheSnapshotTick) {
  // Removed: none. Changed: id 4 (step 5 from −1), mask 0x20, value 0.
  ASSERT_TRUE(read({0, 5, 0x20, 0, 0}, 12).has_value());
  ASSERT_EQ(state.people.size(), 1u);
  EXPECT_EQ(state.people[0].id, 4u);
  // Route starts are kept in thousandths of a tick: a sent value of 0 at tick 12 gives 12 * 1000 +
  // 0 = 12000.
  EXPECT_EQ(state.people[0].route_start, 12000);
}

TEST_F(PeopleCase, ARouteStartsAtThePersonAndStepsByItsScale) {
  // id 0, mask: route, x (+300), z (−200) and flags 0x50 (heights and steps of 100); 4 points.
  Bytes body{0, 1};
  // Bit 0 is the route, bit 1 the flags, bit 2 x and bit 3 z. The fields follow in that order
  // except the route, which comes last because its points start from the x and z just read.
  codec::write_varint_u64(body, 0b1111);
  codec::write_varint_i64(body, 0x50);
  codec::write_varint_i64(body, 300);
  codec::write_varint_i64(body, -200);
  codec::write_varint_u32(body, 4);
  // The first point is the person's own place, so only its height is sent. A height of 0 means
  // none; a larger value is one more than the zigzag form, so 1, 2 and 3 stand for 0, -1 and 1
  // centimetres.
  codec::write_varint_u64(body, 0);  // first point: no height
  codec::write_varint_i64(body, 1);  // +100
  codec::write_varint_i64(body, -2);
  codec::write_varint_u64(body, 1);  // height 0
  codec::write_varint_i64(body, 0);
  codec::write_varint_i64(body, 0);
  codec::write_varint_u64(body, 2);  // height −1 cm
  codec::write_varint_i64(body, 0);
  codec::write_varint_i64(body, 0);
  codec::write_varint_u64(body, 3);  // height 1 cm
  body.push_back(0);
  ASSERT_TRUE(read(body).has_value());
  ASSERT_EQ(state.people_points.size(), 4u);
  const RoutePoints& points = state.people_points.get();
  EXPECT_EQ(points.xz[0], (systems::people::path::Point{3.0, -2.0}));
  EXPECT_TRUE(std::isnan(points.heights[0]));
  // Steps are scaled by 100 centimetres: x is 300 + 1 * 100 = 400 and z is -200 - 2 * 100 = -400.
  EXPECT_EQ(points.xz[1], (systems::people::path::Point{4.0, -4.0}));
  EXPECT_EQ(points.heights[1], 0.0);
  EXPECT_EQ(points.heights[2], -0.01);
  // Heights are neither scaled nor summed: adding this 1 to the -1 before it would give 0, not one
  // centimetre.
  EXPECT_EQ(points.heights[3], 0.01);
}

TEST_F(PeopleCase, ALoneRoutePointIsThePersonsPlace) {
  Bytes body{0, 3};
  codec::write_varint_u64(body, 0b1101);  // route, x, z
  codec::write_varint_i64(body, 55);
  codec::write_varint_i64(body, -66);
  // A route of one point sends no steps, and without the heights flag no height either, so the
  // count is followed directly by the 0 that ends the list.
  body.push_back(1);
  body.push_back(0);
  ASSERT_TRUE(read(body).has_value());
  ASSERT_EQ(state.people_points.size(), 1u);
  EXPECT_EQ(state.people_points.get(), in_metres({{55, -66, kNoHeight}}));
}

TEST_F(PeopleCase, FaultsGiveTheirCodes) {
  struct Case {
    const char* what;
    Bytes body;
    codec::DecodeError error;
  };
  Bytes huge_route{0, 1, 1};
  codec::write_varint_u32(huge_route, 65537);
  Bytes long_route{0, 1, 1};
  codec::write_varint_u32(long_route, 60000);  // more points than the bytes left can hold
  Bytes past_u32{0};
  // Ids are sent as steps from the last one, starting at -1, so 0x100000001 leads to 2^32, the
  // first id that no longer fits.
  codec::write_varint_u64(past_u32, 0x100000001ULL);
  // In the first case 0x80, 0x20 is the varint 0x20 << 7 = 4096, a mask bit that is not allowed.
  // The ten-byte step is 2^64 - 1, which is -1 when read as signed; ids must ascend, so it is
  // refused.
  const Case cases[] = {
      {"mask 4096", {0, 1, 0x80, 0x20}, codec::DecodeError::BadValue},
      {"a route of 65537 points", huge_route, codec::DecodeError::TooLong},
      {"a route past the bytes", long_route, codec::DecodeError::Truncated},
      {"a removed id past u32", past_u32, codec::DecodeError::BadValue},
      {"a negative step", {0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}, codec::DecodeError::BadValue},
      {"cut short", {0, 1}, codec::DecodeError::Truncated},
  };
  for (const Case& c : cases) {
    const auto got = read(c.body);
    ASSERT_FALSE(got.has_value()) << c.what;
    EXPECT_EQ(got.error(), c.error) << c.what;
  }
}

TEST_F(PeopleCase, PeopleAndTheirPointsMayNotGrowPastTheirBoundsAcrossSnapshots) {
  // A new person 70000 (step 70001 from -1) with a route of one point, or with none.
  const auto newcomer = [](bool route) {
    Bytes body{0};
    codec::write_varint_u64(body, 70001);
    body.push_back(route ? 1 : 0);
    if (route) body.push_back(1);
    body.push_back(0);
    return body;
  };
  for (std::uint32_t id = 0; id < kMaxListRecords; ++id) base.people.push_back(PersonRecord{.id = id});
  const auto full_people = read(newcomer(false));
  ASSERT_FALSE(full_people.has_value());
  EXPECT_EQ(full_people.error(), codec::DecodeError::TooLong);
  ASSERT_TRUE(read({0, 0}).has_value()) << "a full list that does not grow is fine";

  // The bound counts the points that persons hold, not the length of the baseline's list: here 1
  // carried and 1 new make 2.
  base.people = {PersonRecord{.id = 1, .first_point = 0, .point_count = 1}};
  base.people_points.assign(in_metres(std::vector<RoutePoint>(kMaxPeoplePoints, RoutePoint{1, 1})));
  // The first person holds one point of the baseline; the others lie unused and are not carried.
  ASSERT_TRUE(read(newcomer(true)).has_value());
  // Now the one person holds every point allowed, so a single new one is too many, while a
  // newcomer without a route still fits.
  base.people = {PersonRecord{.id = 1, .first_point = 0, .point_count = static_cast<std::uint32_t>(kMaxPeoplePoints)}};
  const auto full_points = read(newcomer(true));
  ASSERT_FALSE(full_points.has_value());
  EXPECT_EQ(full_points.error(), codec::DecodeError::TooLong);
  ASSERT_TRUE(read(newcomer(false)).has_value());
}

TEST_F(PeopleCase, SumsOfDeltasWrap) {
  base.people.push_back(PersonRecord{.id = 2, .x = std::numeric_limits<std::int64_t>::max()});
  // The 2 is +1 in zigzag form. Signed overflow is undefined in C++, so the wrap to the lowest
  // value relies on the sum being made in unsigned arithmetic.
  Bytes body{0, 3, 0b100, 2, 0};  // x += 1
  ASSERT_TRUE(read(body).has_value());
  ASSERT_EQ(state.people.size(), 1u);
  EXPECT_EQ(state.people[0].x, std::numeric_limits<std::int64_t>::min());
}

TEST_F(PeopleCase, AbsentChangesCarryTheBaselineAndRemovalsDropIt) {
  base.people = {PersonRecord{.id = 1, .first_point = 0, .point_count = 1},
                 PersonRecord{.id = 3, .first_point = 1, .point_count = 2}};
  base.people_points.assign(in_metres({{1, 1}, {2, 2}, {3, 3}}));
  // Remove id 1 (step 2 from −1); id 3 changes speed only: its points stay.
  ASSERT_TRUE(read({2, 0, 4, 0b1000000, 8, 0}).has_value());
  ASSERT_EQ(state.people.size(), 1u);
  EXPECT_EQ(state.people[0].id, 3u);
  EXPECT_EQ(state.people[0].speed, 4);
  // The first point was 1 in the baseline and is counted anew, because person 1's single point
  // left with it.
  EXPECT_EQ(state.people[0].first_point, 0u);
  EXPECT_EQ(state.people_points.get(), in_metres({{2, 2}, {3, 3}}));
}

}  // namespace replica_cases
}  // namespace ov_sim::net::replica
