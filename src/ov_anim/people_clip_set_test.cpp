/*
 * Builds the real people's set and checks its contents, the tables that point into it, the flag
 * rules and the long-run shares of its random picks. Most tests read one shared set, while the
 * rebuild and death tests make their own. Exact counts and end positions are pinned on purpose:
 * adding a clip, activity or layer anywhere in the catalogues means updating the numbers here.
 */
#include "ov_anim/people_clip_set.hpp"

#include "ov_anim/testing/people_set.hpp"
#include "ov_anim/track.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace ov_anim {
namespace {

// Built at the first call and shared by the later ones in the same process. It is allocated and
// never freed, so no destructor runs at exit.
const PeopleClips& people_clip_set() {
  static const PeopleClips& set = *new PeopleClips(build_people_clips());
  return set;
}

TEST(PeopleClipSet, TheWholeSetAndItsCounts) {
  const PeopleClips& people = people_clip_set();
  const clip::ClipSet& set = people.set;
  const auto& clips = set.activity_set.clips;
  const auto& acts = set.activity_set.activities;
  EXPECT_EQ(people.rig.bones.size(), 23u);
  EXPECT_EQ(clips.size(), 190u);
  EXPECT_EQ(acts.size(), 118u);
  EXPECT_EQ(set.layer_requests.size(), 13u);
  // The order is the index order that layer slots use: the builder's four come first, then the two
  // that the catalogues bring.
  EXPECT_EQ(set.group_names, (std::vector<std::string>{"gesture", "react", "carry", "talk", "rain", "flee"}));

  // Every clip name once; every twin once, beside its source, and each variant's twin is its clip's.
  std::map<std::string, int> seen;
  for (const clip::Clip& c : clips) ++seen[c.name];
  for (const auto& [name, count] : seen) {
    EXPECT_EQ(count, 1) << name;
    // A trailing "~" marks a twin; with it cut off, the source clip's name must be in the set too,
    // so "wave~" requires "wave".
    if (name.ends_with('~')) {
      EXPECT_TRUE(seen.contains(name.substr(0, name.size() - 1))) << name;
    }
  }
  for (const track::Activity& a : acts) {
    for (const track::ActivityVariant& v : a.variants) {
      if (v.alternative) {
        EXPECT_EQ(clips.at(*v.alternative).name, clips.at(v.clip).name + "~") << a.name;
      }
    }
  }
  // Ten of the twelve belong to the builder's own variants, those marked as having a twin.
  EXPECT_EQ(std::count_if(seen.begin(), seen.end(), [](const auto& e) { return e.first.ends_with('~'); }), 12);

  // The builder's five activities first, then the catalogues; the last activity is the ground's "groundUp".
  EXPECT_EQ(acts[0].name, "idle");
  EXPECT_EQ(acts[0].variants.size(), 7u);
  EXPECT_EQ(acts[4].name, "talk");
  // Index 117 is the last of 118 activities and 189 the last of 190 clips; both come from the
  // ground catalogue because it runs last.
  EXPECT_EQ(acts[117].name, "groundUp");
  EXPECT_EQ(clips[0].name, "walk");
  EXPECT_EQ(clips[189].name, "groundUpBite");
}

// Follows each stored index back to a name, so a table that is filled too early or in another
// order fails even if its indices are in range.
TEST(PeopleClipSet, TheBuildersTablesResolveEveryName) {
  const PeopleClips& people = people_clip_set();
  const clip::ClipSet& set = people.set;
  const auto& clips = set.activity_set.clips;
  const auto& acts = set.activity_set.activities;

  // Run table.
  const std::string_view runs[] = {"run", "runSkirt", "runChild", "runOld"};
  for (std::uint16_t v = 0; v < 4; ++v) {
    EXPECT_EQ(people.run_table.runs[v].variant, v);
    EXPECT_EQ(clips[people.run_table.runs[v].clip].name, runs[v]);
  }
  EXPECT_EQ(clips[people.run_table.walk].name, "walk");
  EXPECT_EQ(clips[people.run_table.run].name, "run");
  EXPECT_EQ(set.walk_clip, people.run_table.walk);

  // Act table: each entry names its activity; entry 0 is activity 0.
  EXPECT_EQ(people.acts[0], 0);
  for (std::size_t i = 0; i < kActNames.size(); ++i) EXPECT_EQ(acts[people.acts[i]].name, kActNames[i]) << i;
  // An assertion rather than an expectation, as the optional is dereferenced right after it.
  ASSERT_TRUE(set.ladder_activity);
  EXPECT_EQ(acts[*set.ladder_activity].name, "climb");
  // Entry 34 of `kActNames` is "climb", so the presenters' table and the ladder field must agree
  // on one activity.
  EXPECT_EQ(*set.ladder_activity, people.acts[34]);

  // Named layers with their slots.
  const std::map<std::string_view, std::string_view> slot_of = {
      {"talk", "talk"},      {"carry", "carry"},     {"lead", "carry"},  {"flee", "flee"},
      {"rainHand", "rain"},  {"rainHunch", "rain"},  {"wave", "gesture"}, {"nod", "gesture"},
      {"flinch", "react"},   {"shout", "gesture"},   {"pushDoor", "gesture"}, {"kick", "gesture"}};
  for (std::size_t i = 0; i < kNamedLayers.size(); ++i) {
    const NamedLayer& l = people.layers[i];
    EXPECT_EQ(set.layer_requests.at(l.layer).name, kNamedLayers[i]);
    EXPECT_EQ(set.group_names.at(l.slot), slot_of.at(kNamedLayers[i])) << kNamedLayers[i];
  }
  // "talk" is the fourth of the builder's slots, hence index 3.
  EXPECT_EQ(people.layers[0].slot, 3u);  // "talk"

  // Flags: one of each per activity; the listed placed poses, the two in bed, the 40 weapon acts.
  ASSERT_EQ(set.activity_flags.size(), acts.size());
  int placed = 0, bed = 0, weapon = 0;
  for (std::size_t a = 0; a < acts.size(); ++a) {
    const clip::ActivityFlags& f = set.activity_flags[a];
    // The flags are 0 or 1, so adding them up counts the activities that carry each one.
    placed += f.no_look;
    bed += f.resting;
    weapon += f.light_posture;
    // Resting implies no look target: both bed names are in the list of placed poses as well.
    if (f.resting) {
      EXPECT_TRUE(f.no_look) << acts[a].name;
    }
  }
  // Eleven is also the length of the placed-pose list, so each listed name must belong to an
  // activity that really exists; a misspelt entry would lower the count.
  EXPECT_EQ(placed, 11);
  EXPECT_EQ(bed, 2);
  EXPECT_EQ(weapon, 24 + 16);
  EXPECT_TRUE(set.activity_flags[set.activity_named("lyingDead")].no_look);
  // Plain riding keeps its full posture; only the form with a weapon and an act after "ride:" is
  // light.
  EXPECT_FALSE(set.activity_flags[set.activity_named("ride:walk")].light_posture);
  EXPECT_TRUE(set.activity_flags[set.activity_named("ride:sword:strike")].light_posture);
  // The crowd's bones are the people rig's.
  ASSERT_TRUE(set.mouth && set.look_bones && set.wrists);
  EXPECT_EQ(*set.mouth, *people.rig.find("mouth"));
}

// The rows include near misses on purpose: a longer and a shorter form of "dead", a capital F,
// prefixes without their colon, and "ride::", which passes on its two colons though both parts are
// empty.
TEST(PeopleClipSet, FlagsByName) {
  struct Row {
    std::string_view name;
    bool placed, bed, fight;
  };
  const Row rows[] = {
      {"dead", true, false, false},        {"deadly", false, false, false},     {"dea", false, false, false},
      {"abed", true, true, false},         {"sleep", true, true, false},        {"sleepShift", false, false, false},
      {"climb", true, false, false},       {"fiddle", true, false, false},      {"lyingDead", true, false, false},
      {"ride", false, false, false},       {"ride:", false, false, false},      {"ride:walk", false, false, false},
      {"ride:sword:strike", false, false, true}, {"ride:a:b:c", false, false, false}, {"ride::", false, false, true},
      {"fight:", false, false, true},      {"fight:x:y:z", false, false, true}, {"fight", false, false, false},
      {"Fight:sword:guard", false, false, false}, {"idle", false, false, false},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(placed_pose_act(r.name), r.placed) << r.name;
    EXPECT_EQ(in_bed_act(r.name), r.bed) << r.name;
    EXPECT_EQ(fight_or_ride_act(r.name), r.fight) << r.name;
  }
}

// The baked tracks are compared exactly, without a tolerance, so the build may not depend on
// anything that varies between two calls, such as addresses or unseeded random numbers. The sizes
// are asserted first because the loop indexes both sets.
TEST(PeopleClipSet, BuildsTheSameSetTwice) {
  const PeopleClips again = build_people_clips();
  const PeopleClips& first = people_clip_set();
  ASSERT_EQ(again.set.activity_set.clips.size(), first.set.activity_set.clips.size());
  for (std::size_t c = 0; c < again.set.activity_set.clips.size(); ++c) {
    const clip::Clip& a = again.set.activity_set.clips[c];
    const clip::Clip& b = first.set.activity_set.clips[c];
    EXPECT_TRUE(a.name == b.name && a.rotations == b.rotations && a.offsets == b.offsets && a.scales == b.scales &&
                a.weights == b.weights)
        << a.name;
  }
  EXPECT_EQ(again.acts, first.acts);
}

// Over the whole people set, 10,000 picks of one track for each activity of more than one variant come within
// 0.02 of the long-run shares of leaving the last pick out: w·W for a repeatable variant, w·(W − w) for one that
// may not follow itself, normalised (a repeatable clip of weight w among W takes more than w / W).
TEST(PeopleClipSet, EveryActivitysPicksFollowTheLeaveLastOutShares) {
  const PeopleClips& people = people_clip_set();
  const track::ActivitySet& set = people.set.activity_set;
  std::size_t checked = 0;
  for (std::uint16_t a = 0; a < set.activities.size(); ++a) {
    const auto& variants = set.activities[a].variants;
    if (variants.size() < 2) continue;
    double total = 0.0;
    for (const auto& v : variants) total += static_cast<double>(v.weight);
    // Without any weight there are no shares to compare.
    if (!(total > 0.0)) continue;
    std::vector<double> expected;
    double sum = 0.0;
    for (const auto& v : variants) {
      const double w = static_cast<double>(v.weight);
      // For "idle", W = 13.5 and "idleLook" has w = 3, so its term is 3 × 10.5 = 31.5 out of a sum
      // of 151.94. That is a share of 0.207, below the plain 3 / 13.5 = 0.222, because the clip
      // must sit out the pick after its own.
      expected.push_back(w * (v.repeatable != 0 ? total : total - w));
      sum += expected.back();
    }
    // The sum can be zero although the total is not: two variants of weights 1 and 0 that may not
    // repeat give 1 × 0 + 0 × 1.
    if (!(sum > 0.0)) continue;
    // The seed depends only on the activity's index, so a run either passes each time or fails
    // each time.
    track::Track track = track::Track::make(people.rig.bones.size(), 77u + a, 0);
    // The activity has to be chosen before `pick` can draw from its variants; only the 10,000
    // picks of the loop are counted.
    track.choose(set, a, false, 0.0f);
    std::vector<int> counts(variants.size(), 0);
    for (int i = 0; i < 10000; ++i) {
      track.pick(set, 0.3f);
      counts[*track.last_pick] += 1;
    }
    for (std::size_t v = 0; v < variants.size(); ++v) {
      EXPECT_NEAR(counts[v] / 10000.0, expected[v] / sum, 0.02) << set.activities[a].name << " variant " << v;
    }
    ++checked;
  }
  // Guards against the skips above quietly leaving nothing to compare.
  EXPECT_GT(checked, 20u) << "the set's activities of several variants";
}

TEST(PeopleClipSetDeathTest, StopsOnMissingNamesAndASecondFill) {
  // This starting set has the builder's layers and activities but not the catalogues'. The lookups
  // therefore get past "talk" and "carry", and past "idle", and stop at the first name that is not
  // there.
  testing::PeopleSet base = testing::people_set_start();
  EXPECT_DEATH(named_layers(base.set), "no layer named lead");
  EXPECT_DEATH(act_table(base.set), "no activity named sit");
  // The second fill begins with the base clips again, and "walk" is the first of them, so it stops
  // there before any activity is added twice.
  EXPECT_DEATH(
      {
        PeopleClips twice;
        twice.rig = base.rig;
        fill_people_set(twice);
        fill_people_set(twice);
      },
      "two clips named walk");
}

}  // namespace
}  // namespace ov_anim
