/*
 * Checks the trade clips and their activities at three levels: the key definitions as built, the
 * clips and activities as entered in a set, and the poses that come out when a clip is sampled.
 * Tests that need a set start from a fresh one and fill it through trade_clips::catalogue, which
 * appends to what is already there, so a clip's place depends on what was entered before it. The
 * expected values are typed here by hand, so a change to a clip's length, name or order has to be
 * made here as well. Poses are solved through the rig only where heights in the model matter.
 */
#include "ov_anim/trade_clips.hpp"

#include "ov_anim/life_clips.hpp"
#include "ov_anim/pose.hpp"
#include "ov_anim/poses.hpp"
#include "ov_anim/testing/activity_rows.hpp"
#include "ov_anim/testing/clip_rows.hpp"
#include "ov_anim/testing/people_set.hpp"
#include "ov_anim/testing/pose_check.hpp"
#include "ov_anim/work_clips.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ov_anim {
namespace {

using namespace ov_anim::testing;

// Typed from the clip tables; counter clips play once, the own and work clips loop.
// clang-format off
const std::vector<ClipRow> kTradeRows = {
    {0, "counterWipe", 4.2f, false, false, 30, "", {}, {}, {}, kAlways, kAlways, -1, 127},
    {1, "counterLean", 6.5f, false, false, 30, "", {}, {}, {}, kAlways, kAlways, -1, 196},
    {2, "counterCount", 5.0f, false, false, 30, "", {}, {}, {}, kAlways, kAlways, -1, 151},
    {3, "counterArrange", 5.2f, false, false, 30, "", {}, {}, {}, kAlways, kAlways, -1, 157},
    {4, "counterLook", 5.6f, false, false, 30, "", {}, {}, {}, kAlways, kAlways, -1, 169},
    {5, "keepHerbs", 4.8f, true, false, 30, "", {}, {}, {}, kAlways, kAlways, -1, 144},
    {6, "keepGeneral", 6.0f, true, false, 30, "", {}, {}, {}, kAlways, kAlways, -1, 180},
    {7, "keepArms", 6.4f, true, false, 30, "", {}, {}, {}, kAlways, kAlways, -1, 192},
    {8, "keepSmith", 5.6f, true, false, 30, "", {}, {}, {}, kAlways, kAlways, -1, 168},
    {9, "keepPots", 6.0f, true, false, 30, "", {}, {}, {}, kAlways, kAlways, -1, 180},
    {10, "keepCloth", 6.6f, true, false, 30, "", {}, {}, {}, kAlways, kAlways, -1, 198},
    {11, "keepLeather", 5.4f, true, false, 30, "", {}, {}, {}, kAlways, kAlways, -1, 162},
    {12, "keepProduce", 6.2f, true, false, 30, "", {}, {}, {}, kAlways, kAlways, -1, 186},
    {13, "keepBread", 6.0f, true, false, 30, "", {}, {}, {}, kAlways, kAlways, -1, 180},
    {14, "keepInn", 5.6f, true, false, 30, "", {}, {}, {}, kAlways, kAlways, -1, 168},
    {15, "keepMill", 5.8f, true, false, 30, "", {}, {}, {}, kAlways, kAlways, -1, 174},
    {16, "knead", 3.6f, true, false, 30, "", {}, {}, {}, kAlways, kAlways, -1, 108},
    {17, "pump", 2.6f, true, false, 30, "", {}, {}, {}, kAlways, kAlways, -1, 78},
    {18, "grind", 5.6f, true, false, 30, "", {}, {}, {}, kAlways, kAlways, -1, 168},
    {19, "lace", 5.2f, true, false, 30, "", {}, {}, {}, kAlways, kAlways, -1, 156},
    {20, "stack", 6.0f, true, false, 30, "", {}, {}, {}, kAlways, kAlways, -1, 180},
    {21, "haul", 4.8f, true, false, 30, "", {}, {}, {}, kAlways, kAlways, -1, 144},
};
// clang-format on

struct EmptyTradeSet {
  // Only the rig is taken from the shared starting people; `set` begins empty, so the first trade
  // clip lands at place 0. The clips are entered with these bones, so samples must be solved with
  // this same rig.
  Rig rig = people_set_start().rig;
  clip::ClipSet set;
};

// With nothing entered before, a clip's row number and its place in the set are the same number,
// which lets one index reach both the definition and the built clip.
TEST(TradeClips, OnAnEmptySetTheClipsAndActivitiesTakeTheTableIndices) {
  EmptyTradeSet empty;
  trade_clips::catalogue(empty.set, empty.rig.bones);
  const std::vector<clip::ClipDef> defs = trade_clips::clip_defs();
  // Both sizes are asserted, not just expected, because the loop below indexes the two lists by
  // row number.
  ASSERT_EQ(defs.size(), kTradeRows.size());
  ASSERT_EQ(empty.set.activity_set.clips.size(), kTradeRows.size());
  // The last number of a row is the length times 30, plus one for the clips that play once:
  // counterWipe has 4.2 × 30 + 1 = 127, while the looping keepHerbs has 4.8 × 30 = 144.
  for (const ClipRow& row : kTradeRows) expect_row(row, defs[row.index], empty.set.activity_set.clips[row.index]);

  const auto& activities = empty.set.activity_set.activities;
  ASSERT_EQ(activities.size(), 17u);
  EXPECT_EQ(activities[0].name, "keep:herbs");
  std::vector<std::uint16_t> herbs;
  for (const auto& v : activities[0].variants) herbs.push_back(v.clip);
  // The keeper's own clip (row 5) comes first and the five shared counter clips (rows 0 to 4)
  // follow in table order.
  EXPECT_EQ(herbs, (std::vector<std::uint16_t>{5, 0, 1, 2, 3, 4}));
  EXPECT_EQ(activities[16].name, "haul");
  ASSERT_EQ(activities[16].variants.size(), 1u);
  EXPECT_EQ(activities[16].variants[0].clip, 21);
  // The trade clips bring no layer requests and no group names with them; the next test checks the
  // same on a filled set.
  EXPECT_TRUE(empty.set.layer_requests.empty());
  EXPECT_TRUE(empty.set.group_names.empty());
}

// The keeper activity of one kind, as the choice table writes it.
ActivityWant keeper(std::string_view name, std::string_view own) {
  // Only the name and the first variant change from keeper to keeper. The five counter variants
  // are the same for all eleven, so a change to one of them in the choice table is made here once.
  // The own clip is also the one variant with its flag set to true.
  return {name,
          {{own, 5.0f, 1, 1, 0.85f, 1.12f, true, ""},
           {"counterWipe", 1.0f, 1, 1, 0.9f, 1.1f, false, ""},
           {"counterLean", 1.2f, 1, 1, 0.9f, 1.1f, false, ""},
           {"counterCount", 0.6f, 1, 1, 0.9f, 1.1f, false, ""},
           {"counterArrange", 1.2f, 1, 1, 0.9f, 1.1f, false, ""},
           {"counterLook", 1.0f, 1, 1, 0.9f, 1.1f, false, ""}},
          "",
          "",
          0.5f,
          false};
}

// The name serves twice, as the activity and as its single clip, so this fits only work whose clip
// and activity are named alike, such as "knead".
ActivityWant work(std::string_view name) {
  return {name, {{name, 1.0f, 1, 1, 0.85f, 1.12f, true, ""}}, "", "", 0.45f, false};
}

// Repeats the check on a set that already holds the work and life clips, where row numbers and
// places differ. A catalogue that stored bare row numbers in its variants would pass the empty-set
// test and fail here.
TEST(TradeClips, AfterTheLifeClipsEveryActivityPointsAtTheTradeClipsOwnPlaces) {
  PeopleSet people = people_set_start();
  work_clips::catalogue(people.set, people.rig.bones, people.rig);
  life_clips::catalogue(people.set, people.rig.bones);
  // These starting values must be read before the trade clips go in. `names` is a copy, so the
  // later comparison is with the list as it was and not with itself.
  const std::size_t first_clip = people.set.activity_set.clips.size();
  const std::size_t first_activity = people.set.activity_set.activities.size();
  const std::vector<std::string> names = people.set.group_names;
  const std::size_t layers = people.set.layer_requests.size();
  trade_clips::catalogue(people.set, people.rig.bones);
  // 22 clips are the five counter clips, eleven keeper clips and six work clips; the 17 activities
  // are the eleven keepers and the six kinds of work.
  EXPECT_EQ(people.set.activity_set.clips.size(), first_clip + 22);
  // The clip just before the first trade clip is still the one the life clips left last, so the
  // new clips were appended and the older places still hold.
  EXPECT_EQ(people.set.activity_set.clips[first_clip - 1].name, "beckon");
  ASSERT_EQ(people.set.activity_set.activities.size(), first_activity + 17);
  EXPECT_EQ(people.set.group_names, names);
  EXPECT_EQ(people.set.layer_requests.size(), layers);
  const std::vector<ActivityWant> rows = {keeper("keep:herbs", "keepHerbs"),
                                          keeper("keep:general", "keepGeneral"),
                                          keeper("keep:arms", "keepArms"),
                                          keeper("keep:smith", "keepSmith"),
                                          keeper("keep:pots", "keepPots"),
                                          keeper("keep:cloth", "keepCloth"),
                                          keeper("keep:leather", "keepLeather"),
                                          keeper("keep:produce", "keepProduce"),
                                          keeper("keep:bread", "keepBread"),
                                          keeper("keep:inn", "keepInn"),
                                          keeper("keep:mill", "keepMill"),
                                          work("knead"),
                                          work("pump"),
                                          work("grind"),
                                          work("lace"),
                                          work("stack"),
                                          work("haul")};
  expect_activities(people.set, first_activity, rows);
  // Variant 1 is counterWipe, row 0 of the table, so its place is exactly `first_clip`; on the
  // empty set the same variant held 0.
  EXPECT_EQ(people.set.activity_set.activities[first_activity].variants[1].clip, first_clip);
  // The two name tables agree with the kinds.
  EXPECT_EQ(trade_clips::kKeeperClips[static_cast<std::size_t>(trade_clips::KeeperKind::Inn)], "keepInn");
  // The tables are indexed by the enum's value, so the order of KeeperKind and the order of both
  // name tables must change together.
  EXPECT_EQ(trade_clips::kKeeperActivities[static_cast<std::size_t>(trade_clips::KeeperKind::Mill)], "keep:mill");
  EXPECT_EQ(trade_clips::keeper_clip(trade_clips::KeeperKind::Cloth).name, "keepCloth");
}

// Looks at the definitions directly, without a set or a rig, so a failure here points at the keys
// and not at the sampling.
TEST(TradeClips, DefinitionsKeepTheirKeyTimesAndPhases) {
  const clip::ClipDef count = trade_clips::counter_count_clip();
  std::vector<float> times;
  for (const auto& k : count.keys) times.push_back(k.time);
  std::vector<float> want = {0.0f, 0.6f};
  for (int i = 0; i < 5; ++i) {
    // Five strokes, 0.6 s apart, give two keys each: 1.1 and 1.3, then 1.7 and 1.9, up to 3.5 and
    // 3.7. The vectors are compared exactly, so the sums are done in f32 in this form; rearranging
    // them could change the last bit.
    want.push_back(static_cast<float>(i) * 0.6f + 1.1f);
    want.push_back(static_cast<float>(i) * 0.6f + 1.3f);
  }
  want.push_back(4.3f);
  want.push_back(5.0f);
  EXPECT_EQ(times, want);
  // Key 3 is the one at 1.3 s: the two opening keys come first, then 1.1 s.
  EXPECT_EQ(count.keys[3].ease, 2);  // the first stroke down arrives accelerating

  // The rubbing circle: phases k·π/2 in f32, its key at 0.275 s 6 cm nearer the body than at 0.825 s.
  const clip::ClipDef inn = trade_clips::keep_inn_clip();
  // Three full turns of four keys take places 0 to 12 and end at 12 × 0.275 = 3.3 s; three more
  // keys follow, the last at place 15.
  ASSERT_EQ(inn.keys.size(), 16u);
  for (int k = 0; k <= 12; ++k) {
    EXPECT_FLOAT_EQ(inn.keys[k].time, static_cast<float>(k) * 0.275f) << k;
    EXPECT_EQ(inn.keys[k].ease, 4) << k;
  }
  // Key 1 is a quarter turn in. The same function is called with the f32 phase, so the bones can
  // be compared exactly.
  EXPECT_EQ(inn.keys[1].bones, trade_clips::rub_circle(1.5707964f));
  // The closing key repeats the opening pose, so the loop has no jump where it starts again.
  EXPECT_EQ(inn.keys[15].bones, inn.keys[0].bones);
  // The two depths, 0.27 and 0.33, are the 6 cm between the circle's ends. These poses are built
  // from typed positions and not from a phase, so the rotations are compared within 1e-5.
  const std::vector<clip::BoneKey> near = arm_pose(kRightArm, {0, 0, -0.27f}, Vec3{1, -0.4f, 0.3f});
  const std::vector<clip::BoneKey> far = arm_pose(kRightArm, {0, 0, -0.33f}, Vec3{1, -0.4f, 0.3f});
  EXPECT_NEAR((*inn.keys[1].bones[0].rotation)[0], (*near[0].rotation)[0], 1e-5);
  EXPECT_NEAR((*inn.keys[3].bones[0].rotation)[0], (*far[0].rotation)[0], 1e-5);

  const clip::ClipDef herbs = trade_clips::keep_herbs_clip();
  for (int k = 0; k <= 12; ++k) EXPECT_EQ(herbs.keys[k].ease, 4) << k;
  // Key 12 and the final key both match the first one: the repeated movement ends in the pose it
  // began with, and so does the whole clip.
  EXPECT_EQ(herbs.keys[12].bones, herbs.keys[0].bones);
  EXPECT_EQ(herbs.keys.back().bones, herbs.keys[0].bones);

  const std::vector<clip::ClipKey> cycle = trade_clips::grind_cycle();
  ASSERT_EQ(cycle.size(), 9u);
  // Two keys make one turn: key 2 is back in the pose of key 0, while key 1 must differ, or the
  // cycle would not move at all.
  EXPECT_EQ(cycle[2].bones, cycle[0].bones);
  EXPECT_NE(cycle[1].bones, cycle[0].bones);
  EXPECT_FLOAT_EQ(cycle[8].time, 3.6f);
  const clip::ClipDef grind = trade_clips::grind_clip();
  EXPECT_EQ(grind.keys.back().bones, grind.keys[0].bones);

  // "lace" at 2.1 s pulls without turning the head.
  const clip::ClipDef lace = trade_clips::lace_clip();
  // The pointer is asserted before use, so a key moved away from 2.1 s ends the test here instead
  // of dereferencing null.
  const clip::ClipKey* pull = key_at(lace, 2.1f);
  ASSERT_NE(pull, nullptr);
  for (const auto& k : pull->bones) EXPECT_NE(k.bone, "head");
  // "counterWipe" at 3.4 s leaves the chest to the base.
  const clip::ClipDef wipe = trade_clips::counter_wipe_clip();
  const clip::ClipKey* last = key_at(wipe, 3.4f);
  ASSERT_NE(last, nullptr);
  for (const auto& k : last->bones) EXPECT_NE(k.bone, "chest");
}

// Samples of one clip at several times that must show the same pose.
struct SameRow {
  // The first entry of `times` is the reference that the others are compared with, so the list
  // must not be empty.
  std::string_view clip;
  std::vector<float> times;
};

// Samples the built clips, so it covers the easing and the sampling as well as the keys. keepInn
// turns once in 4 × 0.275 = 1.1 s, and 5.6 s is the full length of both keepInn and grind, where
// the pose must match the one at 0.
TEST(TradeClips, LoopsReturnToTheirPosesOnTheBeat) {
  EmptyTradeSet empty;
  trade_clips::catalogue(empty.set, empty.rig.bones);
  const std::vector<SameRow> rows = {
      {"keepInn", {0.0f, 1.1f, 2.2f, 3.3f, 5.6f}},
      {"grind", {0.0f, 0.9f, 1.8f, 2.7f, 3.6f, 5.6f}},
      {"keepHerbs", {0.0f, 1.2f, 2.4f, 3.6f}},
  };
  const std::size_t n = empty.rig.bones.size();
  Pose first = Pose::identity(n), other = Pose::identity(n);
  for (const SameRow& row : rows) {
    const clip::Clip& c = empty.set.activity_set.clips[empty.set.clip_named(row.clip)];
    c.sample(row.times[0], first);
    for (const float t : row.times) {
      c.sample(t, other);
      for (std::size_t b = 0; b < n; ++b) {
        // A quaternion and its negative are the same rotation, so both go through positive_w
        // before their components are compared.
        const Quat a = positive_w(first.rotations[b]), o = positive_w(other.rotations[b]);
        const std::string at = std::string(row.clip) + " at " + std::to_string(t) + " bone " + std::to_string(b);
        EXPECT_NEAR(a.x, o.x, 1e-5) << at;
        EXPECT_NEAR(a.y, o.y, 1e-5) << at;
        EXPECT_NEAR(a.z, o.z, 1e-5) << at;
        EXPECT_NEAR(a.w, o.w, 1e-5) << at;
        EXPECT_NEAR(first.offsets[b].y, other.offsets[b].y, 1e-6) << at;
      }
    }
  }
}

// Works on solved positions, because the height of one hand over the other comes from the whole
// chain of bones and can't be read from a single rotation.
TEST(TradeClips, TheHaulingHandsChangePlacesOnEveryPull) {
  EmptyTradeSet empty;
  trade_clips::catalogue(empty.set, empty.rig.bones);
  const clip::Clip& haul = empty.set.activity_set.clips[empty.set.clip_named("haul")];
  const std::size_t n = empty.rig.bones.size();
  const std::uint16_t hand_r = *empty.rig.find("handR"), hand_l = *empty.rig.find("handL");
  Pose local = Pose::identity(n);
  ModelPose model = ModelPose::with_bones(n);
  const struct {
    float time;
    // True when the right hand must be the higher one. The hands swap every 0.6 s up to 3.0 s; the
    // last case, 4.8 s, is the clip's full length, where the starting hold returns.
    bool right_high;
  } cases[] = {{0.0f, true}, {0.6f, false}, {1.2f, true}, {1.8f, false}, {2.4f, true}, {3.0f, false}, {4.8f, true}};
  for (const auto& c : cases) {
    haul.sample(c.time, local);
    // Turns the sampled local pose into model positions; it has to run after each sample, or the
    // heights read below would belong to the previous time.
    Rig::solve(model, empty.rig.bones, local, 0);
    const float lift = model.positions[hand_r].y - model.positions[hand_l].y;
    EXPECT_EQ(lift > 0.3f, c.right_high) << c.time << " s: " << lift;
    // The line above alone would accept hands that are nearly level: a lift of −0.1 counts as
    // "right not high". This one also asks for more than 0.3 between them either way.
    EXPECT_GT(std::abs(lift), 0.3f) << c.time;
  }
}

// Clip names must be unique within a set. The second run fails on its first row, which is why the
// message names counterWipe. EXPECT_DEATH runs the statement in a child process, so the stop
// doesn't end the test program.
TEST(TradeClipsDeathTest, ASecondRunStopsAtTheFirstClip) {
  EmptyTradeSet empty;
  trade_clips::catalogue(empty.set, empty.rig.bones);
  EXPECT_DEATH(trade_clips::catalogue(empty.set, empty.rig.bones), "two clips named counterWipe");
}

}  // namespace
}  // namespace ov_anim
