/*
 * Checks the people catalogue against tables typed by hand, so a changed number in a builder shows
 * up as a mismatch here. Tests of the set start from `before_people`, note how many clips,
 * activities or layer requests exist, run the catalogue and then find the people records by their
 * offset from those counts. Tests of key tables call the builders directly and need no set, while
 * sampling tests read poses back from the baked clips. The closing death test feeds the catalogue
 * incomplete sets and matches the fault text. No test shares a set with another, so they can run
 * in any order.
 */
#include "ov_anim/people_clips.hpp"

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

// The set as the play world builder hands it over: humanoid base set and work catalogue.
PeopleSet before_people() {
  PeopleSet people = people_set_start();
  // The work catalogue has to run before the people catalogue, which looks up "sitIdle",
  // "sitDown", "standUp", "takeTool" and "leaveTool" by name and stops the program at the first
  // one it can't find.
  work_clips::catalogue(people.set, people.rig.bones, people.rig);
  return people;
}

using Mask = std::vector<std::pair<std::string_view, float>>;
// The masks must stay above `kPeopleRows`: objects at file scope in one source file are
// initialised from top to bottom, and the rows read these vectors while they are being built.
const Mask kShoutMask = {{"shoulderR", 1}, {"elbowR", 1},  {"handR", 1},
                         {"chest", 0.7f},  {"neck", 0.8f}, {"head", 0.8f}};
// Bones left out of a mask are expected to weigh 0. The sampling test checks both sides of that on
// the baked "nod": 0.3 on the chest, as here, and 0 on the hips, which aren't listed.
const Mask kNodMask = {{"neck", 1}, {"head", 1}, {"chest", 0.3f}};
const Mask kPushMask = {{"shoulderR", 1}, {"elbowR", 1}, {"handR", 1}, {"chest", 0.3f}};
const Mask kRainHandMask = {{"shoulderR", 1}, {"elbowR", 1},  {"handR", 1},
                            {"chest", 0.5f},  {"neck", 0.8f}, {"head", 0.8f}};
const Mask kRainHunchMask = {{"shoulderR", 1}, {"elbowR", 1},   {"handR", 1},   {"shoulderL", 1}, {"elbowL", 1},
                             {"handL", 1},     {"chest", 0.6f}, {"neck", 0.8f}, {"head", 0.8f}};

// Typed from the clip tables; the index counts from the first people clip.
// clang-format off
const std::vector<ClipRow> kPeopleRows = {
    {0, "guardStand", 7.0f, true, false, 30, "propR", {}, {}, {}, kAlways, kAlways, -1, 210},
    {1, "guardLook", 5.0f, false, false, 30, "propR", {}, {}, {}, kAlways, kAlways, -1, 151},
    {2, "threaten", 2.6f, true, false, 30, "propR", {}, Vec3{0, 0, 0.3f}, {}, kAlways, kAlways, -1, 78},
    {3, "sitMug", 6.0f, true, false, 30, "propR", {}, {}, {}, kAlways, kAlways, -1, 180},
    {4, "sip", 3.2f, false, false, 30, "propR", {}, {}, {}, kAlways, kAlways, -1, 97},
    {5, "toast", 2.6f, false, false, 30, "propR", {}, {}, {}, kAlways, kAlways, -1, 79},
    {6, "fiddle", 3.36f, true, false, 30, "propR", {}, {}, {}, kAlways, kAlways, -1, 101},
    {7, "fiddleQuick", 3.6f, true, false, 30, "propR", {}, {}, {}, kAlways, kAlways, -1, 108},
    {8, "fiddleSlow", 4.2f, true, false, 30, "propR", {}, {}, {}, kAlways, kAlways, -1, 126},
    {9, "mend", 3.4f, true, false, 30, "", {}, {}, {}, kAlways, kAlways, -1, 102},
    {10, "saw", 1.7f, true, false, 30, "propR", {}, {}, {}, kAlways, kAlways, -1, 51},
    {11, "sawLook", 3.0f, false, false, 30, "propR", {}, {}, {}, kAlways, kAlways, -1, 91},
    {12, "scrape", 1.9f, true, false, 30, "propR", {}, Vec3{-0.4f, 0, 0}, {}, kAlways, kAlways, -1, 57},
    {13, "scrapeFeel", 3.2f, false, false, 30, "propR", {}, {}, {}, kAlways, kAlways, -1, 97},
    {14, "throw", 3.6f, true, false, 30, "", {}, {}, {}, kAlways, kAlways, -1, 108},
    {15, "weed", 2.4f, true, false, 30, "", {}, {}, {}, kAlways, kAlways, -1, 72},
    {16, "weedRest", 3.5f, false, false, 30, "", {}, {}, {}, kAlways, kAlways, -1, 106},
    {17, "cower", 1.6f, true, false, 30, "", {}, {}, {}, kAlways, kAlways, -1, 48},
    {18, "shout", 1.8f, false, false, 30, "", kShoutMask, {}, {}, kAlways, kAlways, -1, 55},
    {19, "nod", 1.1f, false, false, 30, "", kNodMask, {}, {}, kAlways, kAlways, -1, 34},
    {20, "eat", 3.1f, true, false, 30, "", {}, {}, {}, kAlways, kAlways, -1, 93},
    {21, "eatBread", 4.4f, false, false, 30, "", {}, {}, {}, kAlways, kAlways, -1, 133},
    {22, "cook", 2.4f, true, false, 30, "", {}, {}, {}, kAlways, kAlways, -1, 72},
    {23, "cookTaste", 3.6f, false, false, 30, "", {}, {}, {}, kAlways, kAlways, -1, 109},
    {24, "warmHands", 6.0f, true, false, 30, "", {}, {}, {}, kAlways, kAlways, -1, 180},
    {25, "weave", 3.6f, true, false, 30, "", {}, {}, {}, kAlways, kAlways, -1, 108},
    {26, "spin", 3.2f, true, false, 30, "", {}, {}, {}, kAlways, kAlways, -1, 96},
    {27, "preach", 7.0f, true, false, 30, "", {}, {}, {}, kAlways, kAlways, -1, 210},
    {28, "pray", 9.0f, true, false, 30, "", {}, {}, {}, kAlways, kAlways, -1, 270},
    {29, "pushDoor", 1.2f, false, false, 30, "", kPushMask, {}, {}, kAlways, kAlways, -1, 37},
    {30, "rainHand", 1.6f, true, false, 30, "", kRainHandMask, {}, {}, kAlways, kAlways, -1, 48},
    {31, "rainHunch", 2.2f, true, false, 30, "", kRainHunchMask, {}, {}, kAlways, kAlways, -1, 66},
};
// clang-format on

TEST(PeopleClips, TheThirtyTwoClipsFollowTheTradeClipsRowForRow) {
  PeopleSet people = before_people();
  // Taken before the catalogue runs, because it appends to this same list; all later positions are
  // counted from here.
  const std::size_t before = people.set.activity_set.clips.size();
  people_clips::catalogue(people.set, people.rig.bones, people.rig);
  const auto& clips = people.set.activity_set.clips;
  // Life (9) and trade (22) first; no twin is appended.
  ASSERT_EQ(clips.size(), before + 9 + 22 + 32);
  // These three names pin the borders between the blocks: "tune" opens the life clips,
  // "counterWipe" the trade clips nine places later, and "haul" sits right before the first people
  // clip. A clip added to either earlier catalogue fails here or at the count above, not as 32
  // confusing row mismatches.
  EXPECT_EQ(clips[before].name, "tune");
  EXPECT_EQ(clips[before + 9].name, "counterWipe");
  const std::size_t first = before + 31;
  EXPECT_EQ(clips[first - 1].name, "haul");
  const std::vector<clip::ClipDef> defs = people_clips::clip_defs();
  ASSERT_EQ(defs.size(), kPeopleRows.size());
  // Checks a row against both the fresh definition and the baked clip at the same offset. The last
  // number in a row is the frame count: seconds times 30, rounded, and one more where the first
  // flag is false. "fiddle" gives 3.36 · 30 = 100.8, so 101, while "sip" gives 3.2 · 30 = 96, plus
  // 1 for the closing frame, so 97.
  for (const ClipRow& row : kPeopleRows) expect_row(row, defs[row.index], clips[first + row.index]);
}

// A key as the full key tables write it.
struct TableKey {
  float time;
  std::uint8_t ease;
  // The bones this key writes itself. An empty list stands for the base pose: "threaten" has no
  // bones at 0.9 s, and the sampled pose there carries the shoulder and elbow angles of its base.
  std::vector<Expect> bones;
};

// Compares a whole definition, base first and then key by key. The bone counts are compared next
// to the values, so a bone that a builder writes but the table doesn't list fails as well.
void expect_key_table(const clip::ClipDef& def, const std::vector<Expect>& base, const std::vector<TableKey>& keys) {
  expect_keys(def.base, base, def.name + " base");
  EXPECT_EQ(def.base.size(), base.size()) << def.name;
  // Must be an ASSERT, as the loop below indexes `def.keys` by the table's length. It leaves this
  // helper alone, so a caller still goes on to its next table.
  ASSERT_EQ(def.keys.size(), keys.size()) << def.name;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    // Labels a failure with clip and time; `std::to_string` prints six decimals, as in "threaten
    // key 0.550000".
    const std::string at = def.name + " key " + std::to_string(keys[i].time);
    EXPECT_NEAR(def.keys[i].time, keys[i].time, 1e-6) << at;
    EXPECT_EQ(def.keys[i].ease, keys[i].ease) << at;
    expect_keys(def.keys[i].bones, keys[i].bones, at);
    EXPECT_EQ(def.keys[i].bones.size(), keys[i].bones.size()) << at;
  }
}

TEST(PeopleClips, ThreatenAndScrapeCarryTheirFullKeyTables) {
  // The last key, at 2.6 s, is empty like the first, so the loop starts and ends in the base pose.
  // The keys in between list just the bones that leave it; the one at 1.7 s moves hips and head
  // while the raised arm stays on its base angles.
  expect_key_table(people_clips::threaten_clip(),
                   {RO("hips", {-0.04, 0.1, 0}, {0, -0.05f, 0.02f}), R("spine", -0.06, 0.05, 0),
                    R("chest", -0.04, 0.08, 0), R("neck", 0.02, -0.1, 0), R("head", 0.02, -0.1, 0),
                    R("shoulderR", -0.0118, 0.5113, 1.0645), P("elbowR", 1.7496)},
                   {{0.0f, 0, {}},
                    {0.55f,
                     2,
                     {R("spine", -0.12, 0.05, 0), R("chest", -0.08, 0.06, 0), R("shoulderR", 0.2806, 0.7479, 0.9927),
                      P("elbowR", 1.2988)}},
                    {0.9f, 3, {}},
                    {1.7f, 1, {RO("hips", {-0.04, 0.12, 0}, {0, -0.06f, 0.02f}), R("head", 0, -0.05, 0.05)}},
                    {2.6f, 1, {}}});
  // The base is the stroke at 0 and the key at 0.8 s the stroke at 1. The key at 1.05 s fits a
  // stroke of 0.92: spine −0.12 − 0.12 · 0.92 = −0.2304, chest −0.08 − 0.06 · 0.92 = −0.1352, hips
  // height −0.02 − 0.03 · 0.92 = −0.0476. Changing either end pose therefore changes this row too.
  expect_key_table(
      people_clips::scrape_clip(),
      {P("neck", 0.05), P("head", 0.18), R("shoulderR", 0.182, 0.855, 0.9606), P("elbowR", 1.2185),
       R("handR", -1.8862, -0.6041, -1.0963), P("spine", -0.12), P("chest", -0.08),
       RO("hips", {-0.05, 0, 0}, {0, -0.02f, 0.02f})},
      {{0.0f, 0, {}},
       {0.8f,
        1,
        {R("shoulderR", 0.5384, 1.1002, 0.1932), P("elbowR", 0.1267), R("handR", -1.1152, -0.7534, -0.9146),
         P("spine", -0.24), P("chest", -0.14), RO("hips", {-0.1, 0, 0}, {0, -0.05f, 0.02f})}},
       {1.05f,
        3,
        {R("shoulderR", 0.5659, 1.1015, 0.1959), P("elbowR", 0.1267), R("handR", -1.1196, -0.7502, -0.9192),
         P("spine", -0.2304), P("chest", -0.1352), RO("hips", {-0.096, 0, 0}, {0, -0.0476f, 0.02f})}},
       {1.9f, 1, {}}});
}

TEST(PeopleClips, FiddleStrokesAndMendingKeysFallOnTheirTimes) {
  const struct {
    clip::ClipDef def;
    // Always two more than the strokes: one key per stroke, plus an empty key at the start and one
    // at the end. Eight strokes give 10 keys.
    std::size_t keys;
    float stroke;
  } tempos[] = {{people_clips::fiddle_clip("fiddle", 0.42f, 8, 1.0f), 10, 0.42f},
                {people_clips::fiddle_clip("fiddleQuick", 0.30f, 12, 1.4f), 14, 0.30f},
                {people_clips::fiddle_clip("fiddleSlow", 0.70f, 6, 0.6f), 8, 0.70f}};
  for (const auto& t : tempos) {
    ASSERT_EQ(t.def.keys.size(), t.keys) << t.def.name;
    EXPECT_TRUE(t.def.keys.front().bones.empty());
    EXPECT_TRUE(t.def.keys.back().bones.empty());
    // Stroke i has its key at (i + 0.92) · stroke, and its index in `keys` is i + 1 because of the
    // opening key. For "fiddle" the first falls at 0.92 · 0.42 = 0.3864 s.
    EXPECT_NEAR(t.def.keys[1].time, 0.92 * t.stroke, 1e-6) << t.def.name;
    // The closing key lies at strokes · stroke, so the last bow key is 0.08 of a stroke before it,
    // 0.0336 s for "fiddle". The tolerance is wider than above because the difference of two float
    // times of several seconds keeps the rounding of both.
    EXPECT_NEAR(t.def.keys.back().time - t.def.keys[t.keys - 2].time, 0.08 * t.stroke, 1e-5) << t.def.name;
  }
  // "fiddle" key i = 2 at 1.2264 s: the sway at its peak, the bow pushed in, the fingering hand at rest.
  const clip::ClipDef& fiddle = tempos[0].def;
  // Stroke 2 of 8 is a quarter of the sway, sin 90° = 1, so the typed hips, chest and head angles
  // are the full amplitude. The time is 2.92 · 0.42 = 1.2264 s.
  EXPECT_NEAR(fiddle.keys[3].time, 1.2264, 1e-6);
  expect_keys(fiddle.keys[3].bones,
              std::vector<Expect>{RO("hips", {0, 0.03, 0.02}, {0.015f, -0.02f, 0}), R("chest", -0.03, 0.16, 0.02),
                                  R("head", 0.13, 0.1, 0.29), R("shoulderR", 0.245, 0.8458, 0.8006),
                                  P("elbowR", 1.8307), R("handL", 0.2, 0.3, 0.6)},
              "fiddle key 2");
  // Stroke 3 is past the peak, at sin 135° ≈ 0.71, and its sway isn't typed out. What counts here
  // is the alternation: the bow arm at its other end and the fingering hand at 0.28 instead of
  // 0.2.
  expect_keys(
      fiddle.keys[4].bones,
      std::vector<Expect>{R("shoulderR", -0.2082, 0.147, 1.1054), P("elbowR", 1.7734), R("handL", 0.28, 0.3, 0.6)},
      "fiddle key 3");
  // Six slow strokes: keys 1 and 2 sway alike (sin 60° = sin 120°) and differ in the bow arm.
  const clip::ClipDef& slow = tempos[2].def;
  for (const std::string_view bone : {"hips", "chest", "head"}) {
    const auto find = [&](const clip::ClipKey& k) {
      for (const clip::BoneKey& b : k.bones) {
        if (b.bone == bone) return b;
      }
      return clip::BoneKey{};
    };
    // Indices 2 and 3 are strokes 1 and 2, as index 0 is the opening key.
    const clip::BoneKey k1 = find(slow.keys[2]), k2 = find(slow.keys[3]);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR((*k1.rotation)[c], (*k2.rotation)[c], 1e-6) << bone;
  }
  // Equal sway must not make the two keys equal. Comparing the complete bone lists shows that the
  // bow still changes direction from one stroke to the next.
  EXPECT_NE(slow.keys[2].bones, slow.keys[3].bones);

  const clip::ClipDef mend = people_clips::mend_clip();
  ASSERT_EQ(mend.keys.size(), 8u);
  for (int k = 0; k <= 7; ++k) {
    // Eight keys make seven equal steps of 3.4 / 7 ≈ 0.486 s, with the last key exactly at the end
    // of the clip.
    EXPECT_FLOAT_EQ(mend.keys[k].time, static_cast<float>(k) * 3.4f / 7.0f) << k;
    // Unlike the fiddle clips, mending writes its hands in all its keys, the first and last
    // included.
    EXPECT_FALSE(mend.keys[k].bones.empty()) << k;
  }
  // The loop closes because the last key repeats the first. These comparisons can be exact, since
  // both sides come from the same pure builder with the same constants.
  EXPECT_EQ(mend.keys[7].bones, mend.keys[0].bones);
  EXPECT_EQ(mend.keys[1].bones, people_clips::mend_hands_pose(0.07f, 0));
  EXPECT_EQ(mend.keys[6].bones, people_clips::mend_hands_pose(0, 0.05f));
}

// The bowed head of "pray" at 5.5 s. At 7.0 s the row differs by a head pitch of 0.02, which the
// end of the sampling test relies on.
const std::vector<Expect> kPrayBowed = {P("neck", 0.05), R("head", 0, 0.05, 0)};

// Sampled on baked frames, typed from the key tables.
const std::vector<SampleRow> kPeopleSamples = {
    {"sip",
     0.7f,
     {P("chest", -0.02), P("neck", 0), P("head", 0.05), R("shoulderR", 0.8508, 0.8282, 0.7884), P("elbowR", 2.4068)}},
    {"sip",
     1.1f,
     {P("chest", 0.04), P("neck", 0.1), P("head", 0.22), R("shoulderR", 1.1995, 0.8964, 0.7117), P("elbowR", 2.3272)}},
    {"sip",
     2.0f,
     {P("chest", 0.06), P("neck", 0.12), P("head", 0.28), R("shoulderR", 1.2594, 0.9206, 0.8285), P("elbowR", 2.3001)}},
    {"sip", 2.5f, {R("head", 0.02, 0.05, 0), R("shoulderR", 0.0525, 0.7312, 0.8862), P("elbowR", 1.8514)}},
    {"sip", 3.2f, {R("shoulderR", -0.0531, 0.8933, 0.8273), P("elbowR", 1.0386)}},
    {"pushDoor", 0.0f, {R("shoulderR", 0.2325, 0.8761, 0.8856), P("elbowR", 0.751), R("handR", -1, 0, 0.3)}},
    {"pushDoor", 0.4f, {R("shoulderR", 0.6836, 1.0701, 0.5873), P("elbowR", 0.1267), R("handR", -1, 0, 0.3)}},
    {"pushDoor", 0.8f, {R("shoulderR", 0.0401, 0.6536, 1.037), P("elbowR", 0.9933), R("handR", -1, 0, 0.3)}},
    {"weedRest", 1.0f, {P("elbowL", 1.4816), P("elbowR", 1.4816), P("neck", 0), R("head", 0.1, 0.2, 0)}},
    {"weedRest", 2.4f, {P("neck", 0.3), R("head", 0.05, -0.25, 0)}},
    {"pray", 5.5f, kPrayBowed},
    {"pray", 7.0f, {P("neck", 0.05), R("head", 0.02, 0.05, 0)}},
    {"nod", 0.0f, {P("chest", 0), P("neck", 0), P("head", 0)}},
    {"nod", 0.3f, {P("chest", 0), P("neck", -0.08), P("head", -0.22)}},
    {"spin", 2.4f, {R("head", 0.08, -0.32, 0), R("chest", -0.02, -0.14, 0)}},
    {"threaten", 0.9f, {R("shoulderR", -0.0118, 0.5113, 1.0645), P("elbowR", 1.7496)}},
};

TEST(PeopleClips, SampledPosesMatchTheKeyTables) {
  PeopleSet people = before_people();
  people_clips::catalogue(people.set, people.rig.bones, people.rig);
  // The sample times are whole frames at 30 per second, such as 0.7 s = frame 21 and 5.5 s = frame
  // 165, so the values compared are baked ones and not a blend of two frames. A new row should
  // keep to multiples of 1/30 s.
  expect_samples(people.set, people.rig, kPeopleSamples);

  // "spin" at 2.4 s: the thread drawn fully out, the left hand at (−0.34, −0.2, −0.12).
  const std::vector<clip::BoneKey> drawn = arm_pose(kLeftArm, {-0.34f, -0.2f, -0.12f}, Vec3{-1.0f, -0.4f, 0.2f});
  // The wanted angles come from `arm_pose` instead of being typed in. This pins the hand target
  // and pole of the drawn thread; a change in the solver itself moves both sides together and
  // doesn't fail here.
  std::vector<Expect> left;
  for (const clip::BoneKey& k : drawn) {
    left.push_back(R(k.bone, (*k.rotation)[0], (*k.rotation)[1], (*k.rotation)[2]));
  }
  const std::vector<SampleRow> spin = {{"spin", 2.4f, left}};
  expect_samples(people.set, people.rig, spin);

  // "cook" at 0.2 s lies halfway between its first two keys in angles, not on the stirring circle.
  const clip::ClipDef cook = people_clips::cook_clip();
  // The first key holds the base pose and the second comes at 0.4 s, so at 0.2 s each angle should
  // be the plain mean of the two. Solving the arm for the hand position halfway round the arc
  // would give other angles.
  std::vector<Expect> halfway;
  for (const clip::BoneKey& k : cook.keys[1].bones) {
    const clip::BoneKey* from = nullptr;
    for (const clip::BoneKey& b : cook.base) {
      if (b.bone == k.bone) from = &b;
    }
    // Stops before the dereference below, and also demands that a bone moved by the second key has
    // a base angle to blend from.
    ASSERT_NE(from, nullptr) << k.bone;
    const auto& r0 = *from->rotation;
    const auto& r1 = *k.rotation;
    halfway.push_back(R(k.bone, (r0[0] + r1[0]) / 2.0, (r0[1] + r1[1]) / 2.0, (r0[2] + r1[2]) / 2.0));
  }
  const std::vector<SampleRow> stir = {{"cook", 0.2f, halfway}};
  expect_samples(people.set, people.rig, stir);

  // "nod" draws the chest toward upright at weight 0.3; "pray" at 5.5 and 7.0 s differs in the head alone.
  const auto& clips = people.set.activity_set.clips;
  const clip::Clip& nod = clips[people.set.clip_named("nod")];
  const std::size_t chest = *people.rig.find("chest");
  EXPECT_FLOAT_EQ(nod.weights[chest], 0.3f);
  EXPECT_FLOAT_EQ(nod.weights[*people.rig.find("hips")], 0.0f);
  const clip::Clip& pray = clips[people.set.clip_named("pray")];
  // Both poses start as the same identity pose, so a difference between them can only come from
  // the two sample times.
  Pose a = Pose::identity(people.rig.bones.size()), b = a;
  pray.sample(5.5f, a);
  pray.sample(7.0f, b);
  const std::size_t head = *people.rig.find("head");
  for (std::size_t i = 0; i < people.rig.bones.size(); ++i) {
    if (i == head) {
      // The head has to differ, or the nodding of the prayer was lost. The other bones get a small
      // tolerance, because blending between keys at two different times may round differently.
      EXPECT_NE(a.rotations[i], b.rotations[i]);
      continue;
    }
    EXPECT_NEAR(a.rotations[i].x, b.rotations[i].x, 1e-6) << people.rig.bones[i].name;
    EXPECT_NEAR(a.rotations[i].y, b.rotations[i].y, 1e-6) << people.rig.bones[i].name;
    EXPECT_NEAR(a.rotations[i].w, b.rotations[i].w, 1e-6) << people.rig.bones[i].name;
  }
}

// Builds the wanted form of a `ChoiceRow`. The two ones say that a choice plays one length of its
// clip, and an empty `twin` means that it has no mirrored version.
ChoiceWant one_of(std::string_view clip, float weight, float lo, float hi, bool repeatable,
                  std::string_view twin = "") {
  return {clip, weight, 1, 1, lo, hi, repeatable, twin};
}

TEST(PeopleClips, TheCatalogueRegistersItsActivitiesLayersAndTheRainLayer) {
  PeopleSet people = before_people();
  // Skips the 6 + 17 activities, and below them the 3 layer requests, that the life and trade
  // catalogues add first. If one of those catalogues grows, these sums must grow with it.
  const std::size_t first_activity = people.set.activity_set.activities.size() + 6 + 17;
  const std::size_t first_layer = people.set.layer_requests.size() + 3;
  // A copy, not a reference: the catalogue appends to the list, and the checks below need its old
  // length.
  const std::vector<std::string> names = people.set.group_names;
  people_clips::catalogue(people.set, people.rig.bones, people.rig);
  // 22 is the seventeen full-body activities, three gestures and two rain postures. Both counts
  // are asserted because the checks below index from these offsets.
  ASSERT_EQ(people.set.activity_set.activities.size(), first_activity + 22);
  ASSERT_EQ(people.set.layer_requests.size(), first_layer + 5);
  constexpr std::string_view sd = "sitDown", su = "standUp", tt = "takeTool", lt = "leaveTool";
  // The order matters: row i is compared with the activity at `first_activity + i`. The last flag
  // is true for the three gestures alone; the rain postures blend over 0.3 s instead of 0.15 s and
  // keep it false.
  const std::vector<ActivityWant> rows = {
      {"guard",
       {one_of("guardStand", 4.0f, 0.85f, 1.1f, false), one_of("guardLook", 1.5f, 0.85f, 1.15f, false)},
       "",
       "",
       0.5f,
       false},
      {"threaten", {one_of("threaten", 1.0f, 0.9f, 1.15f, false)}, "", "", 0.35f, false},
      {"drink",
       {one_of("sitMug", 3.0f, 0.85f, 1.15f, false), one_of("sip", 2.0f, 0.85f, 1.1f, false),
        one_of("toast", 0.6f, 0.9f, 1.1f, false)},
       sd,
       su,
       0.5f,
       false},
      {"fiddle",
       {one_of("fiddle", 4.0f, 0.95f, 1.05f, true), one_of("fiddleQuick", 2.5f, 0.95f, 1.05f, true),
        one_of("fiddleSlow", 1.5f, 0.95f, 1.05f, true)},
       "",
       "",
       0.4f,
       false},
      {"mend",
       {one_of("mend", 5.0f, 0.85f, 1.15f, true), one_of("sitIdle", 1.0f, 0.9f, 1.1f, false, "sitIdle~")},
       sd,
       su,
       0.5f,
       false},
      {"saw",
       {one_of("saw", 6.0f, 0.85f, 1.15f, true), one_of("sawLook", 0.8f, 0.9f, 1.1f, false)},
       tt,
       lt,
       0.35f,
       false},
      {"scrape",
       {one_of("scrape", 6.0f, 0.85f, 1.15f, true), one_of("scrapeFeel", 1.0f, 0.9f, 1.1f, false)},
       tt,
       lt,
       0.4f,
       false},
      {"throw",
       {one_of("throw", 5.0f, 0.85f, 1.15f, true), one_of("sitIdle", 0.6f, 0.9f, 1.1f, false, "sitIdle~")},
       sd,
       su,
       0.5f,
       false},
      {"weed",
       {one_of("weed", 6.0f, 0.85f, 1.15f, true), one_of("weedRest", 1.0f, 0.9f, 1.1f, false)},
       "",
       "",
       0.6f,
       false},
      {"cower", {one_of("cower", 1.0f, 0.9f, 1.2f, false)}, "", "", 0.25f, false},
      {"eat",
       {one_of("eat", 5.0f, 0.85f, 1.15f, true), one_of("eatBread", 2.0f, 0.9f, 1.1f, false),
        one_of("sitIdle", 0.8f, 0.9f, 1.1f, false, "sitIdle~")},
       sd,
       su,
       0.45f,
       false},
      {"cook",
       {one_of("cook", 5.0f, 0.8f, 1.2f, true), one_of("cookTaste", 1.0f, 0.9f, 1.1f, false)},
       "",
       "",
       0.4f,
       false},
      {"warm",
       {one_of("warmHands", 4.0f, 0.85f, 1.15f, false), one_of("idleLook", 1.0f, 0.85f, 1.1f, false, "idleLook~"),
        one_of("idleShift", 1.0f, 0.85f, 1.1f, false, "idleShift~")},
       "",
       "",
       0.5f,
       false},
      {"weave", {one_of("weave", 1.0f, 0.85f, 1.15f, true)}, "", "", 0.4f, false},
      {"spin", {one_of("spin", 1.0f, 0.9f, 1.1f, true)}, "", "", 0.4f, false},
      {"preach", {one_of("preach", 1.0f, 0.9f, 1.1f, true)}, "", "", 0.6f, false},
      {"pray", {one_of("pray", 1.0f, 0.9f, 1.1f, true)}, sd, su, 0.6f, false},
      {"pushDoor", {one_of("pushDoor", 1.0f, 0.95f, 1.1f, false)}, "", "", 0.15f, true},
      {"shout", {one_of("shout", 1.0f, 0.95f, 1.1f, false)}, "", "", 0.15f, true},
      {"nod", {one_of("nod", 1.0f, 0.9f, 1.15f, false)}, "", "", 0.15f, true},
      {"rainHand", {one_of("rainHand", 1.0f, 0.9f, 1.1f, false)}, "", "", 0.3f, false},
      {"rainHunch", {one_of("rainHunch", 1.0f, 0.9f, 1.1f, false)}, "", "", 0.3f, false},
  };
  expect_activities(people.set, first_activity, rows);

  // "gesture" stays the first name; "rain" is appended once, behind the names already there.
  ASSERT_EQ(people.set.group_names.size(), names.size() + 1);
  EXPECT_EQ(people.set.group_names.back(), "rain");
  EXPECT_EQ(people.set.group_names[0], "gesture");
  // The new name goes to the end, so its index is the old length. Both rain requests must point at
  // it, which would fail if the name were added once per request.
  const std::size_t rain = names.size();
  // Layer requests hold the index of their activity, and the seventeen full-body rows come first,
  // so these five run from offset 17 to 21. An activity inserted among the full-body ones shifts
  // all five.
  const std::vector<LayerWant> layers = {{"pushDoor", 0, 0.2f, 0.35f, first_activity + 17},
                                         {"shout", 0, 0.2f, 0.4f, first_activity + 18},
                                         {"nod", 0, 0.15f, 0.3f, first_activity + 19},
                                         {"rainHand", rain, 0.45f, 0.6f, first_activity + 20},
                                         {"rainHunch", rain, 0.45f, 0.6f, first_activity + 21}};
  expect_layers(people.set, first_layer, layers);

  // The three "sitIdle" choices share one twin; the builder finds every act it keeps of this catalogue.
  const auto& acts = people.set.activity_set.activities;
  // Offsets 4, 7 and 10 are "mend", "throw" and "eat"; "sitIdle" is the second choice of the first
  // two and the third of "eat".
  const auto twin = acts[first_activity + 4].variants[1].alternative;
  EXPECT_EQ(acts[first_activity + 7].variants[1].alternative, twin);
  EXPECT_EQ(acts[first_activity + 10].variants[2].alternative, twin);
  EXPECT_EQ(acts[first_activity + 4].variants[1].clip, people.set.clip_named("sitIdle"));
  for (const std::string_view act :
       {"drink", "fiddle", "mend",  "guard",  "weed",  "cower", "threaten", "eat",    "cook",
        "weave", "spin",   "warm",  "preach", "pray",  "throw", "saw",      "scrape", "tune",
        "chop",  "sticks", "knead", "pump",   "grind", "lace",  "stack",    "haul"}) {
    // An unknown name stops the program inside `activity_named`, as the death test shows, so a
    // missing act ends the run here instead of failing the comparison.
    EXPECT_LT(people.set.activity_named(act), acts.size()) << act;
  }
}

TEST(PeopleClipsDeathTest, MissingWorkClipsStopTheCatalogueAtTheFirstLookup) {
  // The tools are there for the life catalogue, the seat is not: the twins are fetched before any activity.
  PeopleSet tools = people_set_start();
  // The life catalogue runs first and needs these two clips. Without them the program would stop
  // there, before it reached the lookup of "sitIdle" tested here.
  tools.set.add_clip(tools.rig.bones, work_clips::take_tool_clip());
  tools.set.add_clip(tools.rig.bones, work_clips::leave_tool_clip());
  // `EXPECT_DEATH` runs the call in a child process, so whatever the catalogue added before it
  // stopped is gone and `tools` is unchanged. That is why the same set can be extended for the
  // next case.
  EXPECT_DEATH(people_clips::catalogue(tools.set, tools.rig.bones, tools.rig), "no clip sitIdle");
  // With the idle seat and its twin but no way to sit down, "drink" is the first activity to fail.
  tools.set.add_clip(tools.rig.bones, work_clips::sit_idle_clip());
  // The result is dropped; the call is made for the twin it leaves in the clip list, which the
  // catalogue fetches before it registers anything.
  clip::clip_index(tools.rig, tools.set.activity_set.clips, "sitIdle");
  // "guard" and "threaten" come earlier but have no intro, so they pass without the seat clips.
  // Reaching "sitDown" also shows that the twins of "idleLook" and "idleShift" were found in the
  // base set.
  EXPECT_DEATH(people_clips::catalogue(tools.set, tools.rig.bones, tools.rig), "no clip sitDown");
  // Without the people activities the builder's lookups stop at "drink".
  PeopleSet people = before_people();
  // The work catalogue alone has no "drink" activity. The text says "no activity named" rather
  // than "no clip", which tells a skipped people catalogue apart from a missing clip.
  EXPECT_DEATH(people.set.activity_named("drink"), "no activity named drink");
}

}  // namespace
}  // namespace ov_anim
