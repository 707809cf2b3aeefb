/*
 * Holds the clip definitions against values typed by hand, at two stages. Some tests read the
 * definitions straight from `catalogue()` or call a pose builder directly; others start the people
 * set and look at the clips baked from those definitions. The tables at the top of each group feed
 * the shared helpers `expect_row`, `expect_samples` and `expect_keys`. Clips are mostly addressed
 * by their catalogue index, so the order of `catalogue()` is part of what the tests depend on. No
 * state passes from one test to the next: each builds its own definitions or people set.
 */
#include "ov_anim/humanoid_clips.hpp"

#include "ov_anim/clip_set.hpp"
#include "ov_anim/pose.hpp"
#include "ov_anim/poses.hpp"
#include "ov_anim/testing/clip_rows.hpp"
#include "ov_anim/testing/people_set.hpp"
#include "ov_anim/testing/pose_check.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace ov_anim {
namespace {

using namespace ov_anim::testing;

// Typed out rather than derived from `kTalkMask`, so a changed weight has to be entered in both
// places. It must stay above `kHumanoidRows`, which copies it while being initialized; within one
// source file such objects are initialized from top to bottom.
const std::vector<std::pair<std::string_view, float>> kTalk = {{"shoulderL", 1}, {"elbowL", 1},  {"handL", 1},
                                                               {"shoulderR", 1}, {"elbowR", 1},  {"handR", 1},
                                                               {"chest", 0.5f},  {"neck", 0.6f}, {"head", 0.7f}};

// Typed from the clip tables: index, name, length, loops, window off, rate, prop, mask, grip, events, windows,
// handover, frames.
// clang-format off
const std::vector<ClipRow> kHumanoidRows = {
    {0, "walk", 1.0f, true, false, 30, "", {}, {}, {}, kAlways, kAlways, -1, 30},
    {1, "run", 1.0f, true, false, 30, "", {}, {}, {}, kAlways, kAlways, -1, 30},
    {2, "runSkirt", 1.0f, true, false, 30, "", {}, {}, {}, kAlways, kAlways, -1, 30},
    {3, "runChild", 1.0f, true, false, 30, "", {}, {}, {}, kAlways, kAlways, -1, 30},
    {4, "runOld", 1.0f, true, false, 30, "", {}, {}, {}, kAlways, kAlways, -1, 30},
    {5, "idleShift", 9.0f, false, false, 30, "", {}, {}, {}, kAlways, kAlways, -1, 271},
    {6, "idleLook", 8.5f, false, false, 30, "", {}, {}, {}, kAlways, kAlways, -1, 256},
    {7, "idleScratch", 4.6f, false, false, 30, "", {}, {}, {}, kAlways, kAlways, -1, 139},
    {8, "idleYawn", 5.2f, false, false, 30, "", {}, {}, {}, kAlways, kAlways, -1, 157},
    {9, "idleFold", 10.0f, false, false, 30, "", {}, {}, {}, kAlways, kAlways, -1, 301},
    {10, "idleBehind", 9.5f, false, false, 30, "", {}, {}, {}, kAlways, kAlways, -1, 286},
    {11, "idleHands", 6.4f, false, false, 30, "", {}, {}, {}, kAlways, kAlways, -1, 193},
    {12, "carry", 5.0f, true, false, 30, "propLoad",
     {{"shoulderR", 1}, {"elbowR", 1}, {"handR", 1}, {"propLoad", 1}, {"chest", 0.6f}, {"spine", 0.4f}, {"neck", 0.7f},
      {"head", 0.5f}},
     {}, {}, kAlways, kAlways, -1, 150},
    {13, "wave", 2.4f, false, false, 30, "",
     {{"shoulderR", 1}, {"elbowR", 1}, {"handR", 1}, {"chest", 0.5f}, {"neck", 0.4f}, {"head", 0.5f}}, {}, {}, kAlways, kAlways, -1, 73},
    {14, "flinch", 1.0f, false, false, 60, "",
     {{"hips", 0.7f}, {"spine", 1}, {"chest", 1}, {"neck", 1}, {"head", 1}, {"shoulderL", 1}, {"elbowL", 1}, {"handL", 1},
      {"shoulderR", 1}, {"elbowR", 1}, {"handR", 1}},
     {}, {}, kAlways, kAlways, -1, 61},
    {15, "talkBeat", 2.6f, false, false, 30, "", kTalk, {}, {}, kAlways, kAlways, -1, 79},
    {16, "talkShrug", 2.4f, false, false, 30, "", kTalk, {}, {}, kAlways, kAlways, -1, 73},
    {17, "talkPoint", 3.0f, false, false, 30, "", kTalk, {}, {}, kAlways, kAlways, -1, 91},
    {18, "talkNod", 2.2f, false, false, 30, "", kTalk, {}, {}, kAlways, kAlways, -1, 67},
};
// clang-format on

TEST(HumanoidClips, TheCatalogueListsNineteenClipsRowForRow) {
  // The frame counts in the rows follow from length and rate: a looping clip has length × rate
  // frames (walk: 1.0 × 30 = 30), a clip that does not loop has one more for its end pose
  // (idleShift: 9.0 × 30 + 1 = 271).
  const std::vector<clip::ClipDef> defs = humanoid_clips::catalogue();
  const PeopleSet people = people_set_start();
  ASSERT_EQ(defs.size(), kHumanoidRows.size());
  for (const ClipRow& row : kHumanoidRows) {
    // The index comes from the table, so it is checked before it is used as a subscript; a failed
    // assert leaves the test at once.
    ASSERT_LT(row.index, defs.size());
    // The same index picks the definition and the baked clip, which holds only while the humanoid
    // clips stand first in the people set. Clips added behind them do not disturb the rows.
    expect_row(row, defs[row.index], people.set.activity_set.clips[row.index]);
  }
}

// The bound 5 covers walk, run, runSkirt, runChild and runOld, and moves with the catalogue order.
// Every bone of every timed key is compared with the seven forbidden names.
TEST(HumanoidClips, NoLocomotionClipKeysALegOrTheRoot) {
  const std::vector<clip::ClipDef> defs = humanoid_clips::catalogue();
  for (std::size_t i = 0; i < 5; ++i) {
    for (const clip::ClipKey& k : defs[i].keys) {
      for (const clip::BoneKey& b : k.bones) {
        for (const std::string_view leg : {"root", "thighL", "kneeL", "footL", "thighR", "kneeR", "footR"}) {
          EXPECT_NE(b.bone, leg) << defs[i].name;
        }
      }
    }
  }
}

// Sampled on baked frames, typed from the key text (arm angles as the tables print them).
const std::vector<SampleRow> kHumanoidSamples = {
    {"walk",
     0.0f,
     {RO("hips", {0, -0.1, 0}, {0, -0.006f, 0}), R("spine", -0.02, 0.08, 0), R("chest", -0.012, 0.1, 0),
      R("neck", 0.02, -0.04, 0), R("head", 0.01, -0.04, 0), R("shoulderR", 0.2347, 0.3056, 0.0996), P("elbowR", 0.6481),
      R("shoulderL", -0.5208, -0.2329, -0.1747), P("elbowL", 0.3291), R("handL", 0, 0, -0.05), R("handR", 0, 0, 0.05)}},
    {"run",
     0.0f,
     {RO("hips", {0, -0.14, 0}, {0, -0.03f, 0}), R("spine", -0.14, 0.1, 0), R("chest", -0.08, 0.14, 0),
      R("neck", 0.09, -0.05, 0), R("head", 0.07, -0.05, 0), R("shoulderR", 0.77, -0.22, 0.12), P("elbowR", 1.68),
      R("handR", 0.12, 0, 0.08), R("shoulderL", -0.67, 0.22, -0.12), P("elbowL", 1.32), R("handL", 0.12, 0, -0.08)}},
    {"run", 0.5f, {R("neck", 0.09, 0.05, 0), R("head", 0.07, 0.05, 0), R("shoulderR", -0.67, -0.22, 0.12)}},
    {"runSkirt",
     0.0f,
     {RO("hips", {0, -0.11, -0.0268}, {0, -0.027f, 0}), R("spine", -0.099, 0.077, 0.0161),
      R("chest", -0.0495, 0.11, 0.0107), R("neck", 0.074, -0.0385, -0.0134), R("head", 0.036, -0.0385, -0.008),
      R("shoulderR", 0.65, -0.32, 0.22), P("elbowR", 1.8), R("handR", 0.2, 0, 0.15), R("handL", -0.5, 0, -0.35)}},
    // The hips drop 0.085 × 0.45 (printed -0.0382) and 0.035 × 0.45 (printed -0.0158).
    {"runChild",
     0.0f,
     {RO("hips", {0, -0.2, -0.0191}, {0, -0.03825f, 0}), R("shoulderR", 1.05, -0.12, 0.5),
      R("shoulderL", -0.85, 0.12, -0.5), P("elbowL", 0.55)}},
    {"runOld",
     0.0f,
     {RO("hips", {0, -0.08, -0.0344}, {0, -0.01575f, 0}), R("spine", -0.329, 0.056, 0.0207),
      R("shoulderR", 0.57, -0.1, 0.2), P("elbowR", 1.35)}},
    {"idleShift",
     1.5f,
     {RO("hips", {0, 0.06, -0.085}, {-0.045f, -0.03f, 0}), R("spine", -0.02, -0.03, 0.06),
      R("chest", -0.02, -0.02, 0.05), R("neck", 0.03, 0, -0.03), R("head", 0.01, 0.06, -0.03),
      R("shoulderR", -0.9994, 0.7841, 0.7438), P("elbowR", 1.4683), R("handR", 0, 0, 0.3)}},
    {"idleShift",
     0.0f,
     {O("hips", {0, -0.006f, 0}), P("spine", -0.02), P("chest", -0.02), P("neck", 0.03), P("head", 0.01),
      R("shoulderR", -0.1295, 0.2659, 0.1406), P("elbowR", 0.3893), R("shoulderL", -0.1295, -0.2659, -0.1406),
      P("elbowL", 0.3893), R("handL", 0, 0, -0.05), R("handR", 0, 0, 0.05)}},
    {"idleShift", 9.0f, {O("hips", {0, -0.006f, 0}), R("shoulderR", -0.1295, 0.2659, 0.1406), R("handR", 0, 0, 0.05)}},
    {"idleLook",
     2.7f,
     {RO("hips", {0, 0.03, 0}, {0.01f, -0.014f, 0}), R("spine", -0.02, 0.07, 0), R("chest", -0.02, 0.13, 0),
      R("neck", 0.02, 0.25, 0), R("head", -0.06, 0.42, 0.03)}},
    {"idleScratch",
     2.6f,
     {RO("hips", {0, 0, 0.02}, {0.012f, -0.014f, 0}), R("spine", -0.02, 0, -0.03), R("chest", -0.03, -0.05, -0.04),
      R("neck", -0.1, 0.05, 0.04), R("head", -0.14, 0.12, 0.1), R("shoulderR", 1.6507, 1.256, 1.8259),
      P("elbowR", -4.2331), R("handR", 0.3, 0, 0)}},
    {"idleYawn", 0.0f, {S("mouth", 0)}},
    {"idleYawn",
     1.5f,
     {RO("hips", {0, 0, 0}, {0, 0.004f, 0.01f}), P("spine", 0.07), P("chest", 0.12), R("neck", 0.17, 0, 0.04),
      R("head", 0.2, 0.05, 0.05), S("mouth", 1), R("shoulderR", 1.5527, 1.1465, 0.4643), P("elbowR", 1.9667),
      R("handR", 0.4, 0, 0), RO("shoulderL", {-0.6428, 0.0285, -0.4413}, {0, 0.02f, 0}), P("elbowL", 0.8369)}},
    {"idleYawn", 2.0f, {S("mouth", 1)}},
    {"idleYawn",
     2.7f,
     {RO("shoulderL", {-0.6886, 0.098, -0.4766}, {0, 0.025f, 0}), P("elbowL", 0.7866), R("head", 0.23, 0.06, 0.06)}},
    {"idleYawn",
     3.5f,
     {R("shoulderR", -0.0553, 0.2813, 0.0808), P("elbowR", 1.0601), O("shoulderL", {0, 0, 0}), S("mouth", 0)}},
    {"idleYawn", 5.2f, {S("mouth", 0), O("hips", {0, -0.006f, 0})}},
    {"idleFold",
     1.3f,
     {RO("hips", {0, 0.03, 0.05}, {0.03f, -0.02f, 0.01f}), R("spine", 0, 0, -0.04), R("chest", 0.02, 0, -0.03),
      R("neck", 0.02, 0, 0), R("head", 0, 0, 0), R("handR", 0.2, 0.5, 0), R("handL", 0.2, -0.5, 0)}},
    {"idleBehind",
     1.2f,
     {RO("hips", {0, 0, 0}, {0, -0.008f, 0}), P("spine", 0.03), P("chest", 0.06), P("neck", 0.03), P("head", 0.04),
      R("handL", 0, 0, -0.05), R("handR", 0, 0, 0.05)}},
    {"idleHands",
     0.9f,
     {P("spine", -0.04), P("chest", -0.05), P("neck", -0.12), R("head", -0.28, 0.04, 0), R("handR", 0, 0, 0.05)}},
    {"carry",
     0.0f,
     {R("spine", -0.07, 0, 0.05), R("chest", -0.08, 0, 0.07), R("neck", 0.05, 0, 0.1), R("head", 0.02, 0.05, 0.1),
      R("shoulderR", 1.1927, 0.4149, 1.0088), P("elbowR", 2.3328), R("handR", 0.3, 0, 0), S("propLoad", 1),
      O("propLoad", {0, 0, 0})}},
    {"wave",
     0.0f,
     {R("chest", 0, 0, -0.05), R("neck", 0.03, 0, 0.03), R("head", 0.06, 0, 0.06),
      R("shoulderR", 1.263, 0.5665, 1.5234), P("elbowR", 1.1622), R("handR", 0, 0, -0.2)}},
    {"wave", 1.7f, {R("handR", 0, 0, -0.4), R("head", 0.06, 0, 0.06)}},
    {"flinch",
     0.3f,
     {RO("hips", {0.06, -0.1, 0}, {0, -0.09f, 0.07f}), R("spine", 0.16, -0.12, 0), R("chest", 0.06, -0.14, 0.04),
      R("neck", -0.2, -0.25, 0), R("head", -0.22, -0.4, 0.12), R("shoulderR", 1.1665, 0.823, 0.2043),
      P("elbowR", 1.8557), R("shoulderL", 1.4489, -0.8165, -0.2994), P("elbowL", 1.6069), R("handL", 0, 0, 0)}},
    {"flinch",
     1.0f,
     {RO("hips", {0.03, -0.06, 0}, {0, -0.06f, 0.04f}), R("spine", 0.1, -0.08, 0), R("head", -0.12, -0.3, 0.08),
      R("chest", 0.06, -0.14, 0.04)}},
    {"talkBeat",
     0.4f,
     {R("head", 0.05, 0.04, 0), R("shoulderR", 0.3828, 0.3144, 0.1062), P("elbowR", 1.5656), R("handR", -0.3, -1, 0.1),
      R("shoulderL", 0.0562, -0.2219, -0.0836), P("elbowL", 1.4498), R("handL", 0, 0, -0.1), P("chest", -0.02),
      P("neck", 0.03)}},
    {"talkBeat", 0.7f, {R("head", -0.04, 0.04, 0), R("shoulderR", 0.3198, 0.3102, 0.0781), P("elbowR", 1.3322)}},
    {"talkBeat", 1.3f, {R("head", -0.05, 0.04, 0), R("shoulderR", 0.2721, 0.2934, 0.2146), P("elbowR", 1.3138)}},
    {"talkShrug",
     0.5f,
     {P("chest", 0.02), R("neck", 0.03, 0, 0.05), R("head", 0.04, 0.08, 0.1),
      RO("shoulderR", {-0.0935, 0.1896, 0.804}, {0, 0.03f, 0}), P("elbowR", 1.4802),
      RO("shoulderL", {-0.0935, -0.1896, -0.804}, {0, 0.03f, 0}), P("elbowL", 1.4802), R("handL", -0.3, 1, -0.2),
      R("handR", -0.3, -1, 0.2)}},
    {"talkPoint",
     0.6f,
     {R("chest", -0.02, 0.2, 0), R("neck", 0.03, 0.25, 0), R("head", 0.03, 0.4, 0),
      R("shoulderL", 0.1349, -0.608, -1.463), P("elbowL", 0.5664), R("shoulderR", 0.0562, 0.2219, 0.0836),
      P("elbowR", 1.4498)}},
    {"talkPoint", 1.5f, {R("shoulderL", 0.1086, -0.6596, -1.547), P("elbowL", 0.3537), R("head", 0.03, 0.3, 0)}},
    {"talkNod", 1.3f, {R("head", 0.03, 0.06, 0.04), P("neck", 0.03), P("chest", -0.02)}},
    // The builder's twin points with the right arm and turns to the right.
    {"talkPoint~",
     0.6f,
     {R("chest", -0.02, -0.2, 0), R("head", 0.03, -0.4, 0), R("shoulderR", 0.1349, 0.608, 1.463), P("elbowR", 0.5664)}},
};

// Samples come from the baked clips, so the times in the table have to fall on a frame: flinch at
// 0.3 s is frame 0.3 × 60 = 18. The plain run shows the swing at work: its right shoulder pitch is
// 0.05 + 0.72 = 0.77 at 0 s and 0.05 − 0.72 = −0.67 half a stride later. In the `talkPoint~` row,
// left and right swap and the y and z angles change sign, while x stays.
TEST(HumanoidClips, SampledPosesMatchTheKeyTables) {
  const PeopleSet people = people_set_start();
  expect_samples(people.set, people.rig, kHumanoidSamples);
}

TEST(HumanoidClips, TheRunVariantsStartFromTheirStyleNumbers) {
  const std::vector<clip::ClipDef> defs = humanoid_clips::catalogue();
  // A forward lean is a negative x angle. The numbers fit runOld's lean of 0.32 and neck pitch of
  // −0.18: spine −0.32, chest −0.55 × 0.32 = −0.176, neck 0.6 × 0.32 − 0.18 = 0.012, head 0.4 ×
  // 0.32 = 0.128. Neck and head thus bend back against the trunk.
  const std::vector<Expect> old_base = {P("spine", -0.32), P("chest", -0.176), P("neck", 0.012), P("head", 0.128)};
  expect_keys(defs[4].base, old_base, "runOld base");
  // Every variant key holds all eleven bones.
  for (std::size_t i = 2; i <= 4; ++i) {
    // One key per row of `kRunPhases`. The eleven bones are hips, spine, chest, neck and head plus
    // three for each arm. The assert also guards the subscript 3 used further down.
    ASSERT_EQ(defs[i].keys.size(), 8u);
    for (const clip::ClipKey& k : defs[i].keys) EXPECT_EQ(k.bones.size(), 11u) << defs[i].name;
  }
  // Rows with negative bob lift the hips: 0.012 × 0.15 + 0.06 × 0.15.
  const std::vector<Expect> lifted = {RO("hips", {0, 0.0715, -0.0268}, {0, 0.0108f, 0})};
  // Key 3 is the phase row at 0.4 s with bob −0.15 and twist 0.65. The turn is 0.11 × 0.65 =
  // 0.0715, and the lift is 0.0018 + 0.009 = 0.0108. The roll of −0.0268 is the same as at key 0.
  expect_keys(defs[2].keys[3].bones, lifted, "runSkirt key 0.4");
}

TEST(HumanoidClips, TheRunVariantsFirstKeysAreTheWorkedValues) {
  const std::vector<clip::ClipDef> defs = humanoid_clips::catalogue();
  // In the first phase row twist is −1 and bob 0.45, so the hips turn by −0.11 and drop 0.06 ×
  // 0.45 = 0.027, while spine and chest turn the other way. The left shoulder is missing from this
  // list because it comes from a hand target and is checked separately below.
  expect_keys(defs[2].keys[0].bones,
              std::vector<Expect>{RO("hips", {0, -0.11, -0.0268}, {0, -0.027f, 0}), R("spine", -0.099, 0.077, 0.0161),
                                  R("chest", -0.0495, 0.11, 0.0107), R("neck", 0.074, -0.0385, -0.0134),
                                  R("head", 0.036, -0.0385, -0.008), R("shoulderR", 0.65, -0.32, 0.22),
                                  P("elbowR", 1.8), R("handR", 0.2, 0, 0.15), R("handL", -0.5, 0, -0.35)},
              "runSkirt key 0");
  // The skirt hand's target at key 0 is (0.1, −0.4, −0.155).
  const humanoid_clips::Keys skirt = arm_pose(kLeftArm, {0.1f, -0.4f, -0.155f}, Vec3{-1.0f, -0.2f, 0.5f});
  // Relies on `arm_pose` returning the shoulder first, with its rotation set. The reference points
  // into `skirt`, which therefore has to stay a named variable.
  const auto& sl = *skirt[0].rotation;
  expect_keys(defs[2].keys[0].bones, std::vector<Expect>{R("shoulderL", sl[0], sl[1], sl[2])}, "runSkirt key 0 left");
  // The right arm gets swing +1 and the left −1, so the shoulder pitches 1.05 and −0.85 lie 0.95
  // either side of 0.1. The y and z angles are mirrored between the sides.
  expect_keys(defs[3].keys[0].bones,
              std::vector<Expect>{RO("hips", {0, -0.2, -0.0191}, {0, -0.03825f, 0}), R("shoulderR", 1.05, -0.12, 0.5),
                                  R("shoulderL", -0.85, 0.12, -0.5), P("elbowL", 0.55)},
              "runChild key 0");
  // The drop is 0.035 × 0.45 = 0.01575. The spine bends 0.009 further than its base of −0.32, the
  // same amount by which runSkirt's −0.099 exceeds its lean of 0.09, although the two styles have
  // different bobs.
  expect_keys(defs[4].keys[0].bones,
              std::vector<Expect>{RO("hips", {0, -0.08, -0.0344}, {0, -0.01575f, 0}), R("spine", -0.329, 0.056, 0.0207),
                                  R("shoulderR", 0.57, -0.1, 0.2), P("elbowR", 1.35)},
              "runOld key 0");
  // In the child's run the shoulders swing out further with the swing: z 0.38 at swing 0, 0.5 at ±1.
  EXPECT_NEAR((*humanoid_clips::child_run_arm(kRightArm, 0, 0)[0].rotation)[2], 0.38f, 1e-6);
  // A backward swing has to open the arm as far as a forward one: at key 0 the right shoulder also
  // has z 0.5 with swing +1.
  EXPECT_NEAR((*humanoid_clips::child_run_arm(kRightArm, -1, 0)[0].rotation)[2], 0.5f, 1e-6);
}

// Keys between baked frames, checked on the definitions.
TEST(HumanoidClips, KeysOffTheFramesHoldTheArmsTheTablesList) {
  const std::vector<clip::ClipDef> defs = humanoid_clips::catalogue();
  // A missing key ends only this call of the lambda, so the remaining checks still run. The found
  // key points into `defs`, which has to outlive the call.
  const auto check = [&](std::size_t clip, float time, std::vector<Expect> want) {
    const clip::ClipKey* k = key_at(defs[clip], time);
    ASSERT_NE(k, nullptr);
    expect_keys(k->bones, want, defs[clip].name + " at " + std::to_string(time));
  };
  // The mouth is caught half open here; the samples have it at 0 at the start and fully open at
  // 1.5 s.
  check(8, 0.7f, {R("shoulderR", -0.0526, 0.9056, 0.7642), P("elbowR", 1.5808), S("mouth", 0.5f), P("spine", 0.03)});
  // 3.95 × 30 = 118.5 lies halfway between two frames, so a sample of the baked clip could not
  // return this key itself. The load is 0.035 m above its place at the start of the loop.
  check(12, 3.95f,
        {R("chest", -0.04, 0, 0.02), R("shoulderR", 1.287, 0.4504, 1.0055), P("elbowR", 2.232),
         O("propLoad", {0, 0.035f, 0})});
  // 0.12 × 60 = 7.2, again off the frames. The hips are lower here (−0.11) than in the samples at
  // 0.3 s (−0.09) and 1.0 s (−0.06).
  check(14, 0.12f,
        {RO("hips", {0.08, -0.12, 0}, {0, -0.11f, 0.09f}), R("spine", 0.2, -0.14, 0),
         R("shoulderR", 1.4312, 0.8286, 0.1509), P("elbowR", 1.7967), R("shoulderL", 1.6876, -0.8626, -0.2656),
         P("elbowL", 1.4754)});
  // The wave's keys hold the right arm and hand alone.
  for (std::size_t i = 1; i + 1 < defs[13].keys.size(); ++i) EXPECT_EQ(defs[13].keys[i].bones.size(), 3u) << i;
}

TEST(HumanoidClips, EveryIdleStartsAndEndsOnTheStandingPose) {
  const PeopleSet people = people_set_start();
  // The reference is a clip of its own with a single key that names no bone, so its pose comes
  // from the base alone. Building it on the same rig gives it the same bone indices as the idles.
  clip::ClipDef standing = clip::catalogue_def("standing", 1.0f, 0);
  standing.base = stand_pose();
  standing.keys = {{{}, 0.0f, 0}};
  const clip::Clip still = clip::build_clip(people.rig.bones, standing);
  Pose want = Pose::identity(people.rig.bones.size()), got = want;
  still.sample(0, want);
  // Indices 5 to 11 are the seven idles, idleShift to idleHands.
  for (std::size_t i = 5; i <= 11; ++i) {
    const clip::Clip& idle = people.set.activity_set.clips[i];
    for (const float t : {0.0f, idle.duration}) {
      idle.sample(t, got);
      for (std::size_t b = 0; b < got.rotations.size(); ++b) {
        // A quaternion and its negative describe the same rotation, so both are brought to a
        // positive w first. The dot product is the cosine of half the angle between them, so a
        // tolerance of 1e-6 admits about 0.003 radians.
        EXPECT_NEAR(dot(positive_w(got.rotations[b]), positive_w(want.rotations[b])), 1.0f, 1e-6)
            << idle.name << " at " << t << " bone " << b;
        EXPECT_NEAR(length(got.offsets[b] - want.offsets[b]), 0.0f, 1e-6) << idle.name << " at " << t << " bone " << b;
        // Scales are compared exactly. This includes the mouth, which idleYawn opens to 1 and must
        // bring back to its standing value by the last frame.
        EXPECT_EQ(got.scales[b], want.scales[b]) << idle.name << " at " << t << " bone " << b;
      }
    }
  }
}

TEST(HumanoidClips, AStyleWithoutSwayOrLeanLeavesTheTrunkUnrolled) {
  // Works on a copy of the runChild row; its arm builder, bob and twist stay in force, so the keys
  // still move.
  humanoid_clips::RunStyle flat = humanoid_clips::kRunStyles[1].style;
  flat.sway = 0;
  flat.lean = 0;
  flat.neck_pitch = 0;
  const clip::ClipDef def = humanoid_clips::run_variant_clip("flat", flat);
  // The neck pitch has to be cleared along with the lean, since it enters the neck's base angle by
  // itself. The comparison is exact, yet a negative zero passes, because it compares equal to
  // zero.
  for (const clip::BoneKey& b : def.base) EXPECT_EQ(*b.rotation, (std::array<float, 3>{0, 0, 0})) << b.bone;
  for (const clip::ClipKey& k : def.keys) {
    for (const clip::BoneKey& b : k.bones) {
      // Only the roll of the trunk bones must vanish: the yaw still follows the twist, and the
      // arms are left out because the child's shoulders keep a z angle of their own.
      if (b.bone == "hips" || b.bone == "spine" || b.bone == "chest" || b.bone == "neck" || b.bone == "head") {
        EXPECT_EQ((*b.rotation)[2], 0.0f) << b.bone;
      }
    }
  }
}

TEST(HumanoidClips, TheSkirtHandBobsTwiceAStride) {
  // Swing 0 puts the hand at the middle of its path, and 0.16 s is the time of the second phase
  // row. The expected target height of −0.3837 is 0.0163 m above the −0.4 of key 0.
  const humanoid_clips::Keys k = humanoid_clips::skirt_run_arm(kLeftArm, 0, 0.16f);
  const humanoid_clips::Keys want = arm_pose(kLeftArm, {0.09f, -0.3837f, -0.17f}, Vec3{-1, -0.2f, 0.5f});
  // Guards the subscript and `back()` below, which would be undefined on an empty list.
  ASSERT_GE(k.size(), 3u);
  // The tolerance is wider than elsewhere in these tests because the target height is typed with
  // four decimals.
  for (int i = 0; i < 3; ++i) EXPECT_NEAR((*k[0].rotation)[i], (*want[0].rotation)[i], 2e-4f);
  EXPECT_EQ(k.back().bone, "handL");
}

TEST(HumanoidClips, TheSubPosesKeyWhatTheirTablesSay) {
  // With `look` and `shift` at 0, what remains is the pose's fixed part: a hip turn of 0.03 and
  // the offset (0, −0.02, 0.01). In the idleFold sample at 1.3 s, the sideways offset of 0.03 and
  // the roll of 0.05 come on top.
  const std::vector<Expect> fold = {RO("hips", {0, 0.03, 0}, {0, -0.02f, 0.01f}), R("spine", 0, 0, 0),
                                    R("chest", 0.02, 0, 0)};
  expect_keys(humanoid_clips::fold_pose(0, 0), fold, "fold_pose(0, 0)");
  const std::vector<Expect> behind = {RO("hips", {0, 0, 0}, {0, -0.008f, 0}), R("head", 0.04, 0, 0)};
  expect_keys(humanoid_clips::behind_pose(0, 0), behind, "behind_pose(0, 0)");
  // The same arm numbers appear in the idleShift sample at 1.5 s, so a change to this pose has to
  // be entered in both places.
  const std::vector<Expect> hip = {R("shoulderR", -0.9994, 0.7841, 0.7438), P("elbowR", 1.4683), R("handR", 0, 0, 0.3)};
  expect_keys(humanoid_clips::hand_on_hip(), hip, "hand_on_hip");
}

TEST(HumanoidClips, TheIdleScratchRunsSixSplineKeysBetweenTwoSmoothOnes) {
  const clip::ClipDef def = humanoid_clips::idle_scratch_clip();
  std::vector<std::uint8_t> eases;
  for (const clip::ClipKey& k : def.keys) eases.push_back(k.ease);
  // Ease 0 marks the spline keys and 1 the smooth ones. The six are entries 2 to 7, enclosed by
  // the ones at 1 and 8; the 0 of the very first key is not among them.
  EXPECT_EQ(eases, (std::vector<std::uint8_t>{0, 1, 0, 0, 0, 0, 0, 0, 1, 1, 1}));
}

TEST(HumanoidClipsDeathTest, AShrugNeedsBothShouldersAndElbows) {
  // A complete pair of arms from which three faulty inputs are made, each spoiled in one respect,
  // so that each death can be traced to a single cause.
  const humanoid_clips::Keys arms = arm_pair_pose({0.17f, -0.24f, -0.27f}, Vec3{0.6f, -0.3f, 1.0f});
  humanoid_clips::Keys no_shoulder;
  for (const clip::BoneKey& k : arms) {
    if (k.bone != "shoulderR") no_shoulder.push_back(k);
  }
  humanoid_clips::Keys no_elbow;
  for (const clip::BoneKey& k : arms) {
    if (k.bone != "elbowL") no_elbow.push_back(k);
  }
  // Here the shoulder key is present but has no rotation, which must stop the program just like a
  // missing key. Entry 0 has to be a shoulder for this.
  humanoid_clips::Keys shoulder_offset_only = arms;
  shoulder_offset_only[0].rotation.reset();
  EXPECT_DEATH(humanoid_clips::shrug_pose(no_shoulder, 0.03f, 0), "reach gives the shoulder");
  EXPECT_DEATH(humanoid_clips::shrug_pose(shoulder_offset_only, 0.03f, 0), "reach gives the shoulder");
  // Both shoulders are intact in this input, so the elbow check is the one that stops the program.
  // Each of these statements runs in a child process, and the text is matched against its error
  // output.
  EXPECT_DEATH(humanoid_clips::shrug_pose(no_elbow, 0.03f, 0), "elbow");
}

}  // namespace
}  // namespace ov_anim
