/*
 * Checks the path a remote being takes through the replica, from the bytes of a snapshot's body
 * section to an entity that moves between snapshots. The first group of tests decodes sections
 * against a baseline, some written by hand and some taken from recorded snapshots, and checks the
 * merged records, the aging of their times and the error codes. The next tests turn finished
 * records into views, riders and the stationary marker. The last ones write records into a world
 * through `spawn_or_update_body` and then run the reckoning schedule over it. Decoding and world
 * tests share no state: a test makes its own `Decoding` or `RemoteWorld`.
 */
#include "ov_sim/net/replica/remote.hpp"

#include "ov_base/math.hpp"
#include "ov_sim/ids.hpp"
#include "ov_net/codec/write.hpp"
#include "ov_sim/testing/recorded_snapshots.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ov_sim::net::replica {
namespace {

using ov_net::codec::Bytes;
using ov_net::codec::DecodeError;
namespace recorded = ov_sim::testing::recorded;
using recorded::walking_body;

// Holds the three output lists between runs, so a second `run` on the same object starts with the
// first one's leftovers. Tests below do this on purpose and still expect `out` to hold just the
// latest result.
struct Decoding {
  std::vector<RemoteBodyRecord> out, changes;
  std::vector<std::uint32_t> removals;
  Decoded<void> run(const Bytes& bytes, std::span<const RemoteBodyRecord> base, std::uint32_t delta) {
    Cursor in(bytes);
    auto result = decode_bodies(in, base, delta, out, changes, removals);
    // The cursor is checked only after success, because a refused section may stop anywhere in the
    // bytes.
    if (result) {
      EXPECT_TRUE(in.empty()) << "the section is read to its end";
    }
    return result;
  }
};

// The section the host writes for the changes and removals kept under `name` (recorded_snapshots.hpp's
// `body_changes`), which the case compares what it reads with.
Bytes body_section_bytes(std::string_view name) {
  return ov_sim::testing::recorded_snapshot(recorded::bodies_name(name));
}

// The changes kept under `name`.
const recorded::BodyChanges& kept_changes(std::string_view name) {
  const auto& all = recorded::body_changes();
  const auto found = std::ranges::find(all, name, &recorded::BodyChanges::name);
  // An unknown name is reported here without leaving the function, since gtest's ASSERT macros
  // need a void return. The caller then gets the first entry, so `body_changes` must not be empty.
  EXPECT_NE(found, all.end()) << name;
  return found != all.end() ? *found : all.front();
}

// The two zero bytes end the change list and the removal list. A baseline record ages by 100 per
// tick of delta: 50 + 4 * 100 = 450.
TEST(RemoteBodies, AnEmptySectionCarriesEveryBaselineRecordAged) {
  const std::vector<RemoteBodyRecord> base{walking_body(3), walking_body(9)};
  Decoding d;
  ASSERT_TRUE(d.run(Bytes{0, 0}, base, 4).has_value());
  ASSERT_EQ(d.out.size(), 2u);
  EXPECT_EQ(d.out[0].state_time, 450u);
  EXPECT_EQ(d.out[1].id, 9u);
  // 42949673 * 100 is 4294967300, just past the 32-bit maximum of 4294967295, so this is the
  // smallest delta whose product alone no longer fits. The time must stick at the maximum and not
  // wrap round to a small value.
  for (const std::uint32_t delta : {42949673u, 0xFFFFFFFFu}) {
    ASSERT_TRUE(d.run(Bytes{0, 0}, base, delta).has_value());
    EXPECT_EQ(d.out[0].state_time, 0xFFFFFFFFu) << delta;
  }
  EXPECT_EQ(aged_state_time(0xFFFFFFA0u, 2), 0xFFFFFFFFu) << "the sum saturates";
  // The largest delta whose product still fits: 42949672 * 100 = 4294967200, and adding 7 stays
  // below the limit, so nothing saturates.
  EXPECT_EQ(aged_state_time(7, 42949672), 7u + 4294967200u);
}

TEST(RemoteBodies, ANewBeingStartsFromZerosAndOnlyItsGroupsAreRead) {
  const recorded::BodyChanges& sent = kept_changes("a new being's flags");
  // The kept record is checked before its bytes are used, so that a changed recording fails here
  // and not as a puzzling decode result.
  ASSERT_EQ(sent.changes[0].record, (RemoteBodyRecord{.id = 12, .flags = kFlagClimbValid}));
  ASSERT_EQ(sent.changes[0].mask, 1u << kGroupFlags);
  Decoding d;
  ASSERT_TRUE(d.run(body_section_bytes(sent.name), {}, 3).has_value());
  ASSERT_EQ(d.out.size(), 1u);
  // The state time was not sent, yet it is 300: a new being starts at zero and is aged by the 3
  // ticks like a baseline record.
  EXPECT_EQ(d.out[0], (RemoteBodyRecord{.id = 12, .state_time = 300, .flags = kFlagClimbValid}));

  // Mask 0x200 is the pitch alone: two bytes.
  ASSERT_TRUE(d.run(Bytes{12, 0x80, 0x04, 0x34, 0x12, 0, 0}, {}, 0).has_value());
  // The mask bytes 0x80, 0x04 are the varint 4 << 7 = 0x200. The value is little-endian, so 0x34,
  // 0x12 reads as 0x1234.
  EXPECT_EQ(d.out[0].pitch, 0x1234);
  EXPECT_EQ(d.out[0].x, 0);
}

TEST(RemoteBodies, ChangesAndRemovalsMergeWithTheBaselineById) {
  const std::vector<RemoteBodyRecord> base{walking_body(3), walking_body(7), walking_body(9)};
  const recorded::BodyChanges& sent = kept_changes("5 arriving, 7 moving and removed, 9 leaving");
  RemoteBodyRecord moved = walking_body(7);
  moved.x += 5;
  ASSERT_EQ(sent.changes.size(), 2u);
  EXPECT_EQ(sent.changes[0].record, walking_body(5));
  EXPECT_EQ(sent.changes[0].mask, 0x3FF & ~(1u << 10));
  EXPECT_EQ(sent.changes[1].record, moved);
  EXPECT_EQ(sent.changes[1].mask, 1u << kGroupPosition);
  EXPECT_EQ(sent.removals, (std::vector<std::uint32_t>{7, 9}));
  Decoding d;
  // 7 both removed and changed stays with its changed values; 9 leaves; 5 arrives between 3 and 7.
  ASSERT_TRUE(d.run(body_section_bytes(sent.name), base, 1).has_value());
  ASSERT_EQ(d.out.size(), 3u);
  EXPECT_EQ(d.out[0].id, 3u);
  EXPECT_EQ(d.out[0].state_time, 150u);
  // The state time matches as well, although the delta is 1: a time that is sent replaces the aged
  // one, while being 3, which was not sent, goes from 50 to 150.
  EXPECT_EQ(d.out[1], walking_body(5));
  EXPECT_EQ(d.out[2].id, 7u);
  // Position is coded as a difference from the baseline, so the 7005 sent is added to the 7000
  // held and gives 14005.
  EXPECT_EQ(d.out[2].x, 7000 + 7005) << "the hand-written writer sends the whole position as the delta";
}

TEST(RemoteBodies, TheSectionWriterAndReaderAgreeOverABusyChange) {
  const std::vector<RemoteBodyRecord> base = recorded::busy_base();
  const std::vector<RemoteBodyRecord> now = recorded::busy_now();
  // These three checks guard the fixture: if it lost its size or its extreme values, the round
  // trip below would still pass but prove less.
  ASSERT_EQ(now.size(), 30u);
  EXPECT_EQ(now[2].x, -2147483647) << "every third record takes each group to its edge";
  EXPECT_EQ(now[2].flags, kMaxFlags);
  const Bytes bytes = ov_sim::testing::recorded_snapshot(recorded::kBusyBodies);
  Decoding d;
  ASSERT_TRUE(d.run(bytes, base, recorded::kBusyDelta).has_value());
  EXPECT_EQ(d.out, now);
}

struct SectionFault {
  std::string name;
  Bytes bytes;
  DecodeError error;
};

TEST(RemoteBodies, RefusesFaultySectionsWithTheirCodes) {
  // One record of id 1 with one group written, the field named out of its range.
  const auto one = [](std::string_view name, RemoteBodyRecord r, std::uint32_t group) {
    // Confirms that the recording holds the single record and group the case describes, so that
    // the refusal comes from the named field and not from some other difference.
    const recorded::BodyChanges& kept = kept_changes(name);
    EXPECT_EQ(kept.changes.size(), 1u) << name;
    EXPECT_EQ(kept.changes[0].record, r) << name;
    EXPECT_EQ(kept.changes[0].mask, 1u << group) << name;
    return body_section_bytes(name);
  };
  // Being 1 sits at the top of the i32 range, so a position delta of +1 gives 2147483648 and must
  // be refused. The cases that write other groups leave x alone and are not affected by it.
  const std::vector<RemoteBodyRecord> base{RemoteBodyRecord{.id = 1, .x = 2147483647}};
  Bytes past_max = one("an x of 1", RemoteBodyRecord{.id = 1, .x = 1}, kGroupPosition);  // +1 on a baseline at the top
  // In the handwritten cases an id is a step from the one before: the first five bytes make
  // 0xFFFFFFFF, and a further step of 1 overflows. Mask 0x400 is bit 10, one above the ten groups
  // of 0x3FF. Signed values are zigzag varints, so the horse speed's 2^32 means 2^31, one past
  // i32, and the i64 case means the largest i64, which would overflow when added to the baseline's
  // x. The over-long varint needs a sixth byte, where 32 bits take at most five.
  const std::vector<SectionFault> cases{
      {"an id step past 0xFFFFFFFF", Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0, 1, 0}, DecodeError::BadValue},
      {"a removed id step past 0xFFFFFFFF", Bytes{0, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 1, 0}, DecodeError::BadValue},
      {"a mask of 0x400", Bytes{1, 0x80, 0x08}, DecodeError::BadValue},
      {"flags above 0x3FFFF", one("flags above 0x3FFFF", RemoteBodyRecord{.id = 1, .flags = 0x40000}, kGroupFlags),
       DecodeError::BadValue},
      {"a social code of 257", one("a social code of 257", RemoteBodyRecord{.id = 1, .social_code = 257}, kGroupShape),
       DecodeError::BadValue},
      {"a kind of 7", one("a kind of 7", RemoteBodyRecord{.id = 1, .kind = 7}, kGroupShape), DecodeError::BadValue},
      {"a combat code of 15", one("a combat code of 15", RemoteBodyRecord{.id = 1, .combat_code = 15}, kGroupCombat),
       DecodeError::BadValue},
      {"a foe code of 16", one("a foe code of 16", RemoteBodyRecord{.id = 1, .foe_code = 16}, kGroupCombat), DecodeError::BadValue},
      {"a horse state of 5", one("a horse state of 5", RemoteBodyRecord{.id = 1, .horse_state = 5}, kGroupHorse),
       DecodeError::BadValue},
      {"a climb mode of 7", one("a climb mode of 7", RemoteBodyRecord{.id = 1, .climb_mode = 7}, kGroupClimb), DecodeError::BadValue},
      {"a position past the i32 range", past_max, DecodeError::BadValue},
      {"a delta at the i64 end", Bytes{1, 1, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0, 0, 0, 0},
       DecodeError::BadValue},
      {"a horse speed beyond i32", Bytes{1, 0x80, 0x01, 0, 0x80, 0x80, 0x80, 0x80, 0x10}, DecodeError::BadValue},
      {"a heading cut short", Bytes{1, 4, 0x12}, DecodeError::Truncated},
      {"a section without its removals", Bytes{0}, DecodeError::Truncated},
      {"an over-long varint", Bytes{1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}, DecodeError::BadVarint},
  };
  for (const SectionFault& c : cases) {
    Decoding d;
    const auto result = d.run(c.bytes, base, 0);
    ASSERT_FALSE(result.has_value()) << c.name;
    EXPECT_EQ(result.error(), c.error) << c.name;
  }
}

TEST(RemoteBodies, TheBeingsMayNotGrowPast65536AcrossSnapshots) {
  std::vector<RemoteBodyRecord> full;
  // The ids run from 1 to 65536 without a gap, so id 70000 in the cases below is a newcomer and id
  // 9 an update.
  for (std::uint32_t id = 1; id <= kMaxRemoteBodies; ++id) full.push_back(walking_body(id));
  // Section bytes: per changed being its step and mask 0, then 0, then the removed ids' steps and 0.
  const auto section = [](std::vector<std::uint32_t> changed_steps, std::vector<std::uint32_t> removed_steps) {
    Bytes out;
    for (const std::uint32_t step : changed_steps) {
      ov_net::codec::write_varint_u32(out, step);
      // A mask of 0 names a being without sending any field, which is enough to make it count.
      out.push_back(0);
    }
    // A step of 0 ends a list, so the steps passed in must be at least 1.
    out.push_back(0);
    for (const std::uint32_t step : removed_steps) ov_net::codec::write_varint_u32(out, step);
    out.push_back(0);
    return out;
  };
  const struct {
    const char* name;
    // A view into `full`, which has to outlive the table and stay unresized while the cases run.
    std::span<const RemoteBodyRecord> base;
    Bytes bytes;
    std::optional<DecodeError> error;
  } cases[] = {
      {"a full baseline and one newcomer", full, section({70000}, {}), DecodeError::TooLong},
      {"a full baseline, one leaving and one arriving", full, section({70000}, {1}), std::nullopt},
      {"a full baseline updating one being", full, section({9}, {}), std::nullopt},
      {"65537 newcomers at once", {}, section(std::vector<std::uint32_t>(kMaxRemoteBodies + 1, 1), {}),
       DecodeError::TooLong},
  };
  for (const auto& c : cases) {
    Decoding d;
    const auto result = d.run(c.bytes, c.base, 0);
    // The limit applies to the merged result: 65536 beings less one leaving plus one arriving is
    // accepted, though the count would pass the limit if the newcomer were added before the
    // removal took effect.
    if (c.error) {
      ASSERT_FALSE(result.has_value()) << c.name;
      EXPECT_EQ(result.error(), *c.error) << c.name;
    } else {
      ASSERT_TRUE(result.has_value()) << c.name;
      EXPECT_EQ(d.out.size(), kMaxRemoteBodies) << c.name;
    }
  }
}

TEST(RemoteBodies, TheViewTakesEachFieldInItsUnits) {
  // Angles lie in (-pi, pi], with 65536 steps to the turn. 32768 is exactly pi, and 32769 wraps to
  // -pi + pi / 32768, about 0.000096 above -pi, which is why the bound is 1e-4.
  EXPECT_EQ(wire_angle(32768), ov_base::kPi);
  EXPECT_GT(wire_angle(32769), -ov_base::kPi);
  EXPECT_LT(wire_angle(32769), -ov_base::kPi + 1e-4);
  EXPECT_EQ(wire_angle(0), 0.0);

  RemoteBodyRecord r = walking_body(5);
  r.vz = -200;
  r.state_length = 1500;
  r.charge = 255;
  r.foe_code = 8;
  r.opt_1 = 4;
  r.boat = 1;
  r.seat = 1;
  r.social_code = 0x13;
  r.mount = 55;
  r.flags = kFlagOnGround | kFlagPassenger | kFlagBlocking | kFlagHorseValid | (kFlagFoeFirst << 5);
  r.horse_state = 2;
  r.horse_sidestep = 0x9C;  // -100
  r.horse_speed = -250;
  r.climb_mode = 3;  // not valid: bit 17 clear
  const view::EntityView v = view_of(r);
  EXPECT_EQ(v.id, 5u);
  // Positions are in thousandths of a metre and velocities in hundredths of a metre per second: x
  // 5000 becomes 5.0 and vz -200 becomes -2.0.
  EXPECT_EQ(v.pos, (std::array<double, 3>{5.0, 0.02, -0.3}));
  EXPECT_EQ(v.vel, (std::array<double, 3>{1.5, 0.0, -2.0}));
  // The length of the horizontal velocity: sqrt(1.5² + 2.0²) = 2.5.
  EXPECT_EQ(v.speed, 2.5);
  EXPECT_EQ(v.heading, ov_base::kPi / 2);
  EXPECT_EQ(v.radius, 0.4);
  EXPECT_EQ(v.health, (std::array<double, 2>{80.0, 100.0}));
  EXPECT_EQ(v.state, 0);
  // Codes on the wire are one higher than in the view, which leaves 0 free for "none": foe code 8
  // gives 7, and the mark 4 gives 3 below.
  EXPECT_EQ(v.foe_state, 7);
  // Times count 3000 to the second, so 50 is 1/60 s and 1500 is 0.5 s. This agrees with the aging
  // of 100 per tick at 30 ticks a second.
  EXPECT_EQ(v.act_time, (std::array<double, 2>{50.0 / 3000.0, 0.5}));
  EXPECT_EQ(v.act_value, 1.0);
  EXPECT_EQ(v.foe_mark, std::optional<std::uint32_t>(3));
  EXPECT_EQ((std::array{v.aboard, v.aboard_id}), (std::array{1u, 0u}));
  EXPECT_EQ(v.aboard_b, 1);
  EXPECT_EQ(v.social, 1);
  EXPECT_EQ(v.social_code, 0x12);
  EXPECT_EQ(v.partner, 55u);
  EXPECT_EQ((std::array{v.body_flag, v.rider_b, v.combat_b9, v.foe_busy, v.combat_b17, v.foe_b}),
            (std::array<std::uint8_t, 6>{1, 1, 1, 1, 0, 0}));
  EXPECT_EQ(v.horse_state, 2);
  // The sidestep byte is read as signed: 0x9C is -100, and in hundredths -1.0.
  EXPECT_EQ(v.horse_value, -1.0);
  EXPECT_EQ(v.horse_pair[0], -2.5);
  // The climb mode of 3 is ignored because its valid flag is not set; the horse fields above are
  // taken because theirs is.
  EXPECT_EQ(v.climb_state, view::kNoPart);
  EXPECT_EQ(v.climb_progress, 0.0);

  // A record of zeros must give `kNoPart` and not state 0, which is a real state that the code 1
  // stands for.
  const RemoteBodyRecord none{.id = 6};
  const view::EntityView empty = view_of(none);
  EXPECT_EQ(empty.state, view::kNoPart);
  EXPECT_EQ(empty.foe_state, view::kNoPart);
  EXPECT_EQ(empty.horse_state, view::kNoPart);
  EXPECT_FALSE(empty.foe_mark.has_value());
  EXPECT_EQ(empty.aboard, 0u);
  EXPECT_EQ(empty.social, 0);

  // The sound's voice and size bytes come from the kind, as a local view's do.
  EXPECT_EQ((std::array{empty.voice, empty.size}), (std::array<std::uint8_t, 2>{0, 0}));
  EXPECT_EQ(view_of(RemoteBodyRecord{.id = 8, .kind = components::kKindSkeleton}).voice, 2);
  EXPECT_EQ(view_of(RemoteBodyRecord{.id = 8, .kind = components::kKindBear}).size, 1);
}

TEST(RemoteBodies, RiderAndStationaryFollowKindFoeStateAndVelocity) {
  RemoteBodyRecord rider{.id = 4, .flags = kFlagPassenger, .kind = 0, .mount = 55};
  // The mount counts as a horse for kind 0 but not for kind 3, while the passenger flag is passed
  // on for both.
  EXPECT_EQ(rider_of(rider), (riding::Rider{.horse = 55, .passenger = true}));
  rider.kind = 3;
  EXPECT_EQ(rider_of(rider), (riding::Rider{.horse = 0, .passenger = true}));

  struct Case {
    RemoteBodyRecord record;
    bool stationary;
  };
  // Kind 1 is stationary without a foe code and kind 0 is not. For the others the foe code
  // decides, and code 14 also looks at the velocity: vy 30 still counts as stationary, but a vz of
  // 1 does not.
  const std::vector<Case> cases{
      {{.id = 1, .kind = 1}, true},
      {{.id = 1, .kind = 0}, false},
      {{.id = 1, .foe_code = 8, .kind = 2}, true},
      {{.id = 1, .foe_code = 10, .kind = 5}, true},
      {{.id = 1, .foe_code = 9, .kind = 5}, false},
      {{.id = 1, .vy = 30, .foe_code = 14, .kind = 2}, true},
      {{.id = 1, .vz = 1, .foe_code = 14, .kind = 2}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(stationary_of(c.record), c.stationary) << c.record.kind << " " << +c.record.foe_code;
}

struct RemoteWorld {
  ov_ecs::World world;
  // The id table has to be in the world before the first spawn, as `entity` finds beings through
  // it.
  RemoteWorld() { world.insert_resource(ids::Ids{}); }
  ov_ecs::Entity entity(std::uint32_t id) { return world.resource<ids::Ids>().map.at(id); }
};

TEST(RemoteBodies, SpawnsUpdatesAndDespawnsBeingsById) {
  RemoteWorld w;
  RemoteBodyRecord person{.id = 40, .x = 1000, .kind = 1, .radius = 300};
  spawn_or_update_body(w.world, person);
  const ov_ecs::Entity e = w.entity(40);
  EXPECT_EQ(w.world.get<components::Id>(e)->value, 40u);
  EXPECT_EQ(w.world.get<components::Kind>(e)->code, 1);
  EXPECT_EQ(w.world.get<components::Body>(e)->x, 1.0);
  EXPECT_EQ(w.world.get<Remote>(e)->view, view_of(person));
  EXPECT_EQ(w.world.get<Reckoned>(e)->seconds, 0.0);
  EXPECT_TRUE(w.world.has<riding::Rider>(e));
  EXPECT_TRUE(w.world.has<components::Stationary>(e));

  // The same being, still kind 1 without a foe state: the marker stays; every written component is changed.
  w.world.get_mut<Reckoned>(e)->seconds = 0.4;
  // Moves the change tick on, so that the checks below can tell a component written by the second
  // call from one last written at the spawn.
  w.world.increment_change_tick();
  spawn_or_update_body(w.world, person);
  EXPECT_TRUE(w.world.has<components::Stationary>(e));
  // A fresh record restarts the reckoning, giving the being its full time to move again.
  EXPECT_EQ(w.world.get<Reckoned>(e)->seconds, 0.0);
  EXPECT_EQ(w.world.component_ticks<components::Body>(e)->changed, w.world.change_tick());
  EXPECT_EQ(w.world.component_ticks<Remote>(e)->changed, w.world.change_tick());

  // Kind 0 takes the marker away; the entity keeps its id and kind components as spawned.
  person.kind = 0;
  person.mount = 9;
  spawn_or_update_body(w.world, person);
  EXPECT_FALSE(w.world.has<components::Stationary>(e));
  // The record now says kind 0, but an update leaves this component alone. The marker and the
  // rider follow the record's kind, not this one.
  EXPECT_EQ(w.world.get<components::Kind>(e)->code, 1);
  EXPECT_EQ(w.world.get<riding::Rider>(e)->horse, 9u);
  EXPECT_EQ(w.entity(40), e);

  // An update adds nothing the entity lacks.
  w.world.remove<riding::Rider>(e);
  spawn_or_update_body(w.world, person);
  EXPECT_FALSE(w.world.has<riding::Rider>(e));
}

TEST(RemoteBodiesDeathTest, AnIdWhoseEntityIsGoneStopsTheProgram) {
  RemoteWorld w;
  spawn_or_update_body(w.world, RemoteBodyRecord{.id = 3});
  // Despawning directly leaves the id in the table, now naming a dead entity. The next update must
  // stop there and not quietly spawn a second being.
  w.world.despawn(w.entity(3));
  EXPECT_DEATH(spawn_or_update_body(w.world, RemoteBodyRecord{.id = 3}), "the id 3 names the entity");
}

// Runs the reckoning `ticks` times and answers the body's x.
double reckoned_x(RemoteWorld& w, ov_ecs::Entity e, int ticks) {
  ov_ecs::Schedule schedule("reckon");
  schedule.add_systems(ov_ecs::system<&reckon_remote_bodies>());
  // The schedule must be initialized against this world before its first run.
  EXPECT_TRUE(schedule.initialize(w.world).has_value());
  for (int k = 0; k < ticks; ++k) schedule.run(w.world);
  return w.world.get<components::Body>(e)->x;
}

// A being moves on for at most 0.6 s, which is 18 ticks. A dodge with a length stops when it ends:
// 600 of 1500 has passed, so 900 / 3000 = 0.3 s or 9 ticks are left. A length of 0 sets no such
// end, and the usual limit holds.
TEST(RemoteBodies, DeadReckoningStopsAtItsLimit) {
  struct Case {
    std::string name;
    RemoteBodyRecord record;
    int moving_ticks;
  };
  // 3 m/s along x: 0.1 m a tick.
  const std::vector<Case> cases{
      {"a walker, for 0.6 s", {.id = 1, .vx = 300, .kind = 0}, 18},
      {"a dodge of 0.5 s at 0.2 s, for what is left of it",
       {.id = 1, .vx = 300, .combat_code = 10, .state_time = 600, .state_length = 1500},
       9},
      {"a dodge already over", {.id = 1, .vx = 300, .combat_code = 10, .state_time = 1500, .state_length = 1500}, 0},
      {"a dodge of no length, for 0.6 s", {.id = 1, .vx = 300, .combat_code = 10, .state_time = 600}, 18},
      {"a body falling straight down", {.id = 1, .vy = -500, .kind = 0}, 0},
  };
  for (const Case& c : cases) {
    RemoteWorld w;
    spawn_or_update_body(w.world, c.record);
    const ov_ecs::Entity e = w.entity(1);
    // 40 ticks go well past the longest case of 18, so a being that failed to stop would show up.
    const double x = reckoned_x(w, e, 40);
    double expected = 0.0;
    // The sum is built tick by tick, as the movement is, because repeated addition rounds
    // differently from one multiplication and the comparison below is exact.
    for (int k = 0; k < c.moving_ticks; ++k) expected += (c.record.vx / 100.0) / 30.0;
    EXPECT_EQ(x, expected) << c.name;
    // The reckoned time stands still once the movement ends, and it never starts for a being
    // without horizontal velocity.
    EXPECT_NEAR(w.world.get<Reckoned>(e)->seconds * 30.0, c.moving_ticks, 1e-9) << c.name;
    // Height is not reckoned: even the falling body with vy -500 stays at y 0 until a new record
    // arrives.
    EXPECT_EQ(w.world.get<components::Body>(e)->y, 0.0) << c.name;
  }
}

}  // namespace
}  // namespace ov_sim::net::replica
