/*
 * Checks the life clips at three levels: the definitions as built, the poses sampled from the
 * baked clips, and the activities and layer requests in the set. Expected values are typed in as
 * tables and compared through shared helpers. Tests that need a set build a fresh one with the
 * base and work clips already in it, then run the life catalogue on it. Because those earlier
 * entries come first, positions are measured from counts taken just before the call.
 */
#include "ov_anim/life_clips.hpp"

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

// The set as the life catalogue meets it: the humanoid base set and the work catalogue.
PeopleSet before_life() {
  PeopleSet people = people_set_start();
  // Has to run before the life catalogue, whose chopping and stick activities look up "takeTool"
  // and "leaveTool" by name.
  work_clips::catalogue(people.set, people.rig.bones, people.rig);
  return people;
}

// Typed from the clip table; the index counts from the first life clip.
// clang-format off
const std::vector<ClipRow> kLifeRows = {
    {0, "tune", 4.2f, true, false, 30, "propR", {}, {}, {}, kAlways, kAlways, -1, 126},
    {1, "chop", 2.0f, true, false, 30, "propR", {}, Vec3{0, 0, 0.12f}, {{"chop", 1.12f}}, kAlways, kAlways, -1, 60},
    {2, "chopRest", 4.0f, false, false, 30, "propR", {}, {}, {}, kAlways, kAlways, -1, 121},
    {3, "sticks", 1.8f, true, false, 30, "propR", {}, {}, {}, kAlways, kAlways, -1, 54},
    {4, "sticksQuick", 1.6f, true, false, 30, "propR", {}, {}, {}, kAlways, kAlways, -1, 48},
    {5, "sticksParry", 1.3f, false, false, 30, "propR", {}, {}, {}, kAlways, kAlways, -1, 40},
    {6, "lead", 2.4f, true, false, 30, "", {{"shoulderR", 1}, {"elbowR", 1}, {"handR", 1}, {"chest", 0.2f}}, {}, {},
     kAlways, kAlways, -1, 72},
    {7, "kick", 0.8f, false, false, 30, "", {{"hips", 0.6f}, {"spine", 1}, {"chest", 1}, {"shoulderL", 1}, {"elbowL", 1},
     {"handL", 1}, {"shoulderR", 1}, {"elbowR", 1}, {"handR", 1}}, {}, {}, kAlways, kAlways, -1, 25},
    {8, "beckon", 1.8f, false, false, 30, "", {{"shoulderR", 1}, {"elbowR", 1}, {"handR", 1}, {"chest", 0.4f},
     {"head", 0.3f}}, {}, {}, kAlways, kAlways, -1, 55},
};
// clang-format on

TEST(LifeClips, TheNineClipsFollowTheWorkClipsRowForRow) {
  PeopleSet people = before_life();
  // Row indices count from the first life clip, so the number of clips already present is kept as
  // the offset.
  const std::size_t first = people.set.activity_set.clips.size();
  life_clips::catalogue(people.set, people.rig.bones);
  const std::vector<clip::ClipDef> defs = life_clips::clip_defs();
  ASSERT_EQ(defs.size(), kLifeRows.size());
  ASSERT_EQ(people.set.activity_set.clips.size(), first + 9);
  // Pins the neighbour just before the first life clip, so a change at the end of the work
  // catalogue shows up here too.
  EXPECT_EQ(people.set.activity_set.clips[first - 1].name, "sitIdle~");
  // The last number of a row is the length times 30, plus one when the clip does not loop: "tune"
  // gives 4.2 × 30 = 126, "chopRest" 4 × 30 + 1 = 121.
  for (const ClipRow& row : kLifeRows) {
    expect_row(row, defs[row.index], people.set.activity_set.clips[first + row.index]);
  }
}

// The arm angles are what the solver makes of the stance's hand target, so they change whenever
// that target, its pole or its aim does. The table also serves as the expected last pose of
// "chopRest", which ends on the same base.
const std::vector<Expect> kChopBase = {RO("hips", {-0.1, 0, 0}, {0, -0.06f, 0.04f}),
                                       P("spine", -0.18),
                                       P("chest", -0.12),
                                       P("neck", 0.05),
                                       P("head", 0.1),
                                       R("shoulderR", 0.7188, 1.1079, 0.0445),
                                       P("elbowR", 0.1267),
                                       R("handR", -1.5722, -0.2036, -1.0978)};

// Each key of "chop": time, ease, every bone it keys with the arm angles of the key table.
struct KeyWant {
  float time;
  // The numbers stand for the ease constants of the builder: 0 is kSpline, 1 kSmooth, 2 kIn and 3
  // kOut.
  std::uint8_t ease;
  std::vector<Expect> bones;
};

// Compares the definition itself, before baking, so a failure here points at the builder or the
// arm solver and not at sampling.
TEST(LifeClips, ChopCarriesItsFullKeyTable) {
  const clip::ClipDef chop = life_clips::chop_clip();
  expect_keys(chop.base, kChopBase, "chop base");
  // Equal sizes show that the base keys no bone beyond those in the table.
  EXPECT_EQ(chop.base.size(), kChopBase.size());
  const std::vector<KeyWant> keys = {
      {0.0f, 0, {}},
      {0.75f,
       1,
       {RO("hips", {0.02, 0, 0}, {0, -0.01f, 0}), P("spine", 0.08), P("chest", 0.06), P("head", -0.05),
        R("shoulderR", 1.1752, 0.5923, 1.1749), P("elbowR", 1.8335), R("handR", -1.9866, -0.9367, -1.0004)}},
      {0.92f,
       2,
       {RO("hips", {-0.05, 0, 0}, {0, -0.04f, 0.02f}), P("spine", -0.08), P("chest", -0.04), P("head", 0.04),
        R("shoulderR", 0.4679, 0.8953, 1.134), P("elbowR", 1.3442), R("handR", -2.237, -0.1806, -1.2986)}},
      {1.12f,
       1,
       {RO("hips", {-0.14, 0, 0}, {0, -0.09f, 0.05f}), P("spine", -0.26), P("chest", -0.16), P("head", 0.14),
        R("shoulderR", 0.7261, 1.1098, 0.0491), P("elbowR", 0.1267), R("handR", -1.6077, -0.1311, -1.1061)}},
      {1.45f, 3, {}},
      {1.65f, 1, {R("shoulderR", 0.6756, 1.112, 0.1216), P("elbowR", 0.1267), R("handR", -1.4827, -0.3056, -1.0918)}},
      {2.0f, 1, {}},
  };
  // Stops the test on a mismatch, since the loop below indexes both lists by the same counter.
  ASSERT_EQ(chop.keys.size(), keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const std::string at = "chop key " + std::to_string(keys[i].time);
    EXPECT_FLOAT_EQ(chop.keys[i].time, keys[i].time) << at;
    EXPECT_EQ(chop.keys[i].ease, keys[i].ease) << at;
    expect_keys(chop.keys[i].bones, keys[i].bones, at);
    EXPECT_EQ(chop.keys[i].bones.size(), keys[i].bones.size()) << at;
  }
}

// Covers an even and an odd number of strikes. In "sticksQuick" the period is 1.6 / 3 = 0.5333 s,
// so the second wind-up falls at 0.5333 + 0.36 × 0.5333 = 0.7253 s.
TEST(LifeClips, StickStrikesFallAtTheirShareOfTheCycle) {
  const struct {
    clip::ClipDef def;
    std::vector<float> times;
  } cases[] = {
      {life_clips::stick_clip("sticks", 1.8f, 2), {0, 0.324f, 0.54f, 0.81f, 1.224f, 1.44f, 1.71f, 1.8f}},
      {life_clips::stick_clip("sticksQuick", 1.6f, 3),
       {0, 0.192f, 0.32f, 0.48f, 0.7253f, 0.8533f, 1.0133f, 1.2587f, 1.3867f, 1.5467f, 1.6f}},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(c.def.keys.size(), c.times.size()) << c.def.name;
    for (std::size_t i = 0; i < c.times.size(); ++i) {
      // The expected times are rounded to four decimals, hence the tolerance.
      EXPECT_NEAR(c.def.keys[i].time, c.times[i], 1e-4) << c.def.name << " key " << i;
    }
  }
  // The second strike of "sticks" is the lower one: wind-up at y 0.02, strike at y −0.2 with the stick aimed down.
  const clip::ClipDef& sticks = cases[0].def;
  // Key 0 is the opening one and each strike adds three, so the second strike owns keys 4 to 6:
  // wind-up, strike, return. Key 7 closes the clip.
  const std::vector<std::uint8_t> eases = {sticks.keys[4].ease, sticks.keys[5].ease, sticks.keys[6].ease,
                                           sticks.keys[7].ease};
  EXPECT_EQ(eases, (std::vector<std::uint8_t>{1, 2, 3, 1}));
  const std::vector<Expect> strike = {RO("hips", {-0.07, 0.15, 0}, {0, -0.07f, -0.04f}), R("chest", -0.06, -0.28, 0),
                                      R("spine", -0.1, -0.15, 0)};
  expect_keys(sticks.keys[5].bones, strike, "sticks strike 2");
  // Hips, chest and spine plus the shoulder, elbow and hand of the right arm.
  EXPECT_EQ(sticks.keys[5].bones.size(), 6u);
  EXPECT_TRUE(sticks.keys[6].bones.empty());
  // The low strike's arm differs from the high one's; a single strike is the high one.
  EXPECT_NE(sticks.keys[5].bones, sticks.keys[2].bones);
  // The strike poses do not depend on length or count, so a clip of one strike must reproduce the
  // first strike of "sticks" exactly.
  EXPECT_EQ(life_clips::stick_clip("one", 0.9f, 1).keys[2].bones, sticks.keys[2].bones);
}

// The times are key times, so each row shows the key's own bones together with base values for
// bones that key leaves out. "chopRest" at 1.0 s expects the neck at 0.05, and "tune" at 1.6 s the
// head at its base angles, although neither key names that bone.
const std::vector<SampleRow> kLifeSamples = {
    {"lead", 1.2f, {R("shoulderR", -0.0212, 0.3236, 1.1274), P("elbowR", 1.1898), R("handR", 0.2, 0, 0.4)}},
    {"lead", 0.0f, {R("shoulderR", -0.1366, 0.2832, 1.1153), P("elbowR", 1.2823), R("handR", 0.2, 0, 0.4)}},
    {"beckon", 0.4f, {R("shoulderR", 0.2798, -0.1185, 1.1042), P("elbowR", 2.3243), R("handR", 0.5, 0, 0)}},
    {"beckon", 1.8f, {R("shoulderR", 0.5392, 0.1196, 1.1558), P("elbowR", 1.6076), R("handR", -0.3, 0, 0)}},
    {"chopRest",
     1.0f,
     {RO("hips", {0.03, 0, 0}, {0, -0.01f, 0}), P("spine", 0.1), R("head", 0.05, 0.3, 0), P("neck", 0.05)}},
    {"chopRest", 4.0f, kChopBase},
    {"sticksParry",
     0.3f,
     {RO("hips", {0.05, 0.2, 0}, {0, -0.1f, 0.06f}), R("spine", 0.06, -0.1, 0), R("head", -0.1, -0.05, 0),
      R("chest", -0.04, -0.1, 0)}},
    {"tune", 1.6f, {R("handL", 0.2, 0.7, 0.9), R("head", 0.16, 0.06, 0.28), O("hips", {0, -0.012f, 0})}},
};

TEST(LifeClips, SampledPosesMatchTheKeyTables) {
  PeopleSet people = before_life();
  life_clips::catalogue(people.set, people.rig.bones);
  expect_samples(people.set, people.rig, kLifeSamples);
}

TEST(LifeClips, TheCatalogueRegistersItsActivitiesAndLayers) {
  PeopleSet people = before_life();
  const std::size_t first_activity = people.set.activity_set.activities.size();
  const std::size_t first_layer = people.set.layer_requests.size();
  // A copy taken before the call. Comparing it afterwards shows that the layer names "carry" and
  // "gesture" were already known and that no name was added.
  const std::vector<std::string> names = people.set.group_names;
  life_clips::catalogue(people.set, people.rig.bones);
  ASSERT_EQ(people.set.activity_set.activities.size(), first_activity + 6);
  ASSERT_EQ(people.set.layer_requests.size(), first_layer + 3);
  EXPECT_EQ(people.set.group_names, names);
  const std::vector<ActivityWant> activities = {
      {"tune", {{"tune", 1.0f, 1, 1, 0.85f, 1.15f, true, ""}}, "", "", 0.4f, false},
      {"chop",
       {{"chop", 6.0f, 1, 1, 0.85f, 1.12f, true, ""}, {"chopRest", 0.8f, 1, 1, 0.9f, 1.1f, false, ""}},
       "takeTool",
       "leaveTool",
       0.3f,
       false},
      {"sticks",
       {{"sticks", 3.0f, 1, 1, 0.85f, 1.2f, true, ""},
        {"sticksQuick", 2.0f, 1, 1, 0.9f, 1.2f, true, ""},
        {"sticksParry", 1.2f, 1, 1, 0.9f, 1.15f, false, ""}},
       "takeTool",
       "leaveTool",
       0.25f,
       false},
      {"lead", {{"lead", 1.0f, 1, 1, 0.9f, 1.1f, false, ""}}, "", "", 0.3f, false},
      {"kick", {{"kick", 1.0f, 1, 1, 0.9f, 1.15f, false, ""}}, "", "", 0.1f, true},
      {"beckon", {{"beckon", 1.0f, 1, 1, 0.9f, 1.1f, false, ""}}, "", "", 0.15f, true},
  };
  expect_activities(people.set, first_activity, activities);
  // The second value is the index of the layer's name, 2 for "carry" and 0 for "gesture". The last
  // is the activity's index in the whole set; "lead", "kick" and "beckon" are rows 3, 4 and 5 of
  // kActivities.
  const std::vector<LayerWant> layers = {
      {"lead", 2, 0.4f, 0.4f, first_activity + 3},
      {"kick", 0, 0.1f, 0.3f, first_activity + 4},
      {"beckon", 0, 0.2f, 0.35f, first_activity + 5},
  };
  expect_layers(people.set, first_layer, layers);
}

TEST(LifeClipsDeathTest, FaultsOfTheDataStopTheProgram) {
  PeopleSet people = before_life();
  life_clips::catalogue(people.set, people.rig.bones);
  // The first clip added is "tune", so it is the name reported on a second run. The death check
  // runs the statement in a child process, which leaves the set of this process as it was.
  EXPECT_DEATH(life_clips::catalogue(people.set, people.rig.bones), "two clips named tune");
  // Without the work catalogue the chopping activity misses its intro.
  PeopleSet bare = people_set_start();
  // The clips bake without the work catalogue, and "tune" has neither intro nor outro, so "chop"
  // is the first activity to ask for a clip that is not there.
  EXPECT_DEATH(life_clips::catalogue(bare.set, bare.rig.bones), "no clip takeTool");
}

}  // namespace
}  // namespace ov_anim
