/*
 * Checks the clips in two forms: the definitions as the builders return them, with key times,
 * eases and bone values, and the same clips after baking, sampled at chosen times. Expected values
 * are tables typed out at file level, and most tests build a set, run `catalogue` on it once and
 * compare the result with those tables. Tests on an empty set can use a clip's catalogue position
 * as its index, while tests on the people's set look clips up by name or count from the sizes
 * taken beforehand. The later tests cover the blend between bed edge and bed, the activities, and
 * the inputs that must stop the program.
 */
#include "ov_anim/work_clips.hpp"

#include "ov_anim/pose.hpp"
#include "ov_anim/poses.hpp"
#include "ov_anim/testing/clip_rows.hpp"
#include "ov_anim/testing/people_set.hpp"
#include "ov_anim/testing/pose_check.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace ov_anim {
namespace {

using namespace ov_anim::testing;

// A quarter turn, kept in double like the other typed angles. The floor poses turn the root by
// minus this about y and the bed poses by plus this, which is the sign change that mirroring
// brings.
constexpr double kHalfPi = 1.5707963267948966;
// Shared by the six scythe and sweep rows of the clip table. The hammer rows and the rows for
// taking and leaving a tool leave that column empty.
constexpr Vec3 kGrip{0, 0, 0.36f};

// Typed from the clip tables; frames by floor(30·length + 0.0001 + 0.5), plus one when the clip plays once.
// clang-format off
const std::vector<ClipRow> kWorkRows = {
    {0, "sitDown", 1.5f, false, false, 30, "", {}, {}, {}, kAlways, kAlways, -1, 46},
    {1, "standUp", 1.4f, false, false, 30, "", {}, {}, {}, kAlways, kAlways, -1, 43},
    {2, "sitIdle", 9.0f, false, false, 30, "", {}, {}, {}, kAlways, kAlways, -1, 271},
    {3, "sitLean", 8.0f, false, false, 30, "", {}, {}, {}, kAlways, kAlways, -1, 241},
    {4, "lieDown", 3.8f, false, false, 30, "", {}, {}, {}, {0.0f, 1.9f}, kAlways, -1, 115},
    {5, "getUp", 3.6f, false, false, 30, "", {}, {}, {}, {1.9f, kForever}, kAlways, -1, 109},
    {6, "sleep", 12.0f, true, true, 30, "", {}, {}, {}, kAlways, kAlways, -1, 360},
    {7, "sleepShift", 7.0f, false, true, 30, "", {}, {}, {}, kAlways, kAlways, -1, 211},
    {8, "sleepAbed", 12.0f, true, true, 30, "", {}, {}, {}, kAlways, kAlways, -1, 360},
    {9, "sleepShiftAbed", 7.0f, false, true, 30, "", {}, {}, {}, kAlways, kAlways, -1, 211},
    {10, "intoBed", 6.4f, false, false, 30, "", {}, {}, {}, {0.0f, 3.4f}, kAlways, -1, 193},
    {11, "outOfBed", 5.4f, false, false, 30, "", {}, {}, {}, {2.85f, kForever}, kAlways, -1, 163},
    {12, "climb", 1.25f, true, true, 30, "", {}, {}, {}, kAlways, kAlways, -1, 38},
    {13, "hammer", 1.05f, true, false, 30, "propR", {}, {}, {{"hammer", 0.5775f}}, kAlways, kAlways, -1, 32},
    {14, "hammerTap", 0.62f, true, false, 30, "propR", {}, {}, {{"hammer", 0.341f}}, kAlways, kAlways, -1, 19},
    {15, "hammerLook", 3.4f, false, false, 30, "propR", {}, {}, {}, kAlways, kAlways, -1, 103},
    {16, "hammerWipe", 3.0f, false, false, 30, "propR", {}, {}, {}, kAlways, kAlways, -1, 91},
    {17, "scythe", 1.7f, true, false, 30, "propR", {}, kGrip, {{"scythe", 0.85f}}, kAlways, kAlways, -1, 51},
    {18, "scytheShort", 1.35f, true, false, 30, "propR", {}, kGrip, {{"scythe", 0.675f}}, kAlways, kAlways, -1, 41},
    {19, "scytheRest", 4.2f, false, false, 30, "propR", {}, kGrip, {}, kAlways, kAlways, -1, 127},
    {20, "sweep", 1.0f, true, false, 30, "propR", {}, kGrip, {{"sweep", 0.45f}}, kAlways, kAlways, -1, 30},
    {21, "sweepWide", 1.25f, true, false, 30, "propR", {}, kGrip, {{"sweep", 0.5625f}}, kAlways, kAlways, -1, 38},
    {22, "sweepRest", 3.6f, false, false, 30, "propR", {}, kGrip, {}, kAlways, kAlways, -1, 109},
    {23, "takeHammer", 1.15f, false, false, 30, "propR", {}, {}, {}, kAlways, {0.52f, kForever}, 0.52f, 36},
    {24, "leaveHammer", 1.05f, false, false, 30, "propR", {}, {}, {}, kAlways, {0.0f, 0.5f}, 0.5f, 33},
    {25, "takeTool", 1.2f, false, false, 30, "propR", {}, {}, {}, kAlways, {0.55f, kForever}, 0.55f, 37},
    {26, "leaveTool", 1.15f, false, false, 30, "propR", {}, {}, {}, kAlways, {0.0f, 0.55f}, 0.55f, 36},
};
// clang-format on

// An empty set on the people's rig.
struct EmptySet {
  // Takes just the rig out of the people's start set; the set that comes with it is dropped and
  // `set` below starts with no clips, so what `catalogue` adds is numbered from 0.
  Rig rig = people_set_start().rig;
  clip::ClipSet set;
};

// A row's index serves both as position in the definition list and as position among the baked
// clips. That holds because the set starts empty; with clips already in it, each baked index would
// be shifted by their number.
TEST(WorkClips, TheListHoldsTwentySevenClipsRowForRow) {
  const std::vector<clip::ClipDef> defs = work_clips::clip_defs();
  EmptySet empty;
  work_clips::catalogue(empty.set, empty.rig.bones, empty.rig);
  // Stops the test on a wrong count, because the loop below indexes `defs` by row number.
  ASSERT_EQ(defs.size(), kWorkRows.size());
  // The frame column shows the rounding at work: "sitDown" has 1.5 · 30 = 45 frames plus one for
  // playing once, so 46, while the looping "climb" has 1.25 · 30 = 37.5, which rounds up to 38
  // with nothing added.
  for (const ClipRow& row : kWorkRows) expect_row(row, defs[row.index], empty.set.activity_set.clips[row.index]);
}

// The pose where sitting down ends, standing up starts and "sitIdle" both starts and ends. The
// order matters: the definitions test overwrites the first three entries by position, so hips,
// spine and chest must stay in front. The arms are mirror images, with equal x and opposite y and
// z.
const std::vector<Expect> kSeated = {RO("hips", {0.06, 0, 0}, {0, -0.43f, 0.3f}),
                                     P("spine", -0.08),
                                     P("chest", -0.06),
                                     P("neck", 0.05),
                                     P("head", 0.03),
                                     R("shoulderR", -0.15894, 1.06479, 0.58885),
                                     P("elbowR", 0.97845),
                                     R("shoulderL", -0.15894, -1.06479, -0.58885),
                                     P("elbowL", 0.97845),
                                     R("handL", 0.3, 0, -0.3),
                                     R("handR", 0.3, 0, 0.3)};

// The floor lying pose with the eyes open, as lying down ends and getting up starts. Keep the
// order of the entries: the definitions test replaces the last two, which must be the eyes, and
// then compares bone names with `lying_pose` position by position.
const std::vector<Expect> kLyingOpen = {RO("root", {kHalfPi, -kHalfPi, 0}, {0, 0.2f, -0.78f}),
                                        RO("hips", {0, 0, 0}, {0, 0, 0}),
                                        P("spine", -0.18),
                                        P("chest", -0.14),
                                        R("neck", 0.06, 0, -0.12),
                                        R("head", 0, 0, -0.14),
                                        R("shoulderR", 0.9932, 0.9126, 1.40955),
                                        P("elbowR", 2.10695),
                                        R("shoulderL", -0.01189, -1.0412, -0.55538),
                                        P("elbowL", 1.31661),
                                        P("thighL", 1.05),
                                        P("kneeL", -1.45),
                                        P("footL", -0.4),
                                        P("thighR", 0.75),
                                        P("kneeR", -1.2),
                                        P("footR", -0.4),
                                        S("eyeL", 1),
                                        S("eyeR", 1)};

// The root of the floor pose after the bed rule: the turn about y changes sign and x goes from 0
// to 0.22 m, while height and depth stay at 0.2 and −0.78. It is joined in front of the bed
// samples and also checked alone on four bed poses.
const std::vector<Expect> kBedRoot = {RO("root", {kHalfPi, kHalfPi, 0}, {0.22f, 0.2f, -0.78f})};

// The base pose of the hammer strokes. "hammer" and "hammerTap" show it at time 0 because their
// first key lists no bones, and "leaveHammer" starts from it as well.
const std::vector<Expect> kHammerStance = {RO("hips", {-0.06, 0.12, 0}, {0, -0.05f, 0.02f}),
                                           P("spine", -0.2),
                                           R("chest", -0.16, 0.04, 0),
                                           P("neck", 0.02),
                                           P("head", -0.12),
                                           R("shoulderL", 0.7089, -0.4389, -0.136),
                                           P("elbowL", 0.5965),
                                           P("handL", 0.2),
                                           R("shoulderR", 0.1039, 1.0002, 0.6163),
                                           P("elbowR", 1.3265),
                                           R("handR", -1.4583, -1.0636, -0.4335)};

// Takes `a` by value, so the shared constants passed in stay as they are. It runs while the sample
// table below is being initialised, which works because objects in one source file are initialised
// in order of definition: `kBedRoot` and `kHammerStance` must stay above that table.
std::vector<Expect> join(std::vector<Expect> a, const std::vector<Expect>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Sampled on baked frames, typed from the key text.
const std::vector<SampleRow> kWorkSamples = {
    {"sitDown", 1.5f, kSeated},
    {"sitDown",
     0.6f,
     {RO("hips", {-0.25, 0, 0}, {0, -0.2f, 0.2f}), P("spine", -0.28), P("chest", -0.2), P("neck", 0.2), P("head", 0.15),
      R("shoulderR", 0.16538, 0.30472, 0.21913), P("elbowR", 1.03864), R("shoulderL", 0.16538, -0.30472, -0.21913),
      R("handL", 0, 0, -0.05), R("handR", 0, 0, 0.05)}},
    {"standUp", 0.0f, kSeated},
    {"standUp", 1.4f, {O("hips", {0, -0.006f, 0}), R("shoulderR", -0.1295, 0.2659, 0.1406)}},
    {"sitIdle", 0.0f, kSeated},
    {"sitIdle", 9.0f, kSeated},
    {"sitIdle",
     1.6f,
     {R("spine", -0.1, 0.05, 0), R("chest", -0.06, 0.1, 0), R("neck", 0.05, 0.2, 0), R("head", 0.02, 0.3, 0),
      R("shoulderR", -0.15894, 1.06479, 0.58885), R("handR", 0.3, 0, 0.3)}},
    {"sitIdle",
     5.2f,
     {RO("hips", {0.1, 0, 0.03}, {0.01f, -0.43f, 0.31f}), R("spine", -0.02, 0, -0.03), R("head", 0.08, -0.05, 0)}},
    // The catalogue's twin looks to the right first and moves the hips 1 cm to the left.
    {"sitIdle~",
     1.6f,
     {R("spine", -0.1, -0.05, 0), R("chest", -0.06, -0.1, 0), R("neck", 0.05, -0.2, 0), R("head", 0.02, -0.3, 0)}},
    {"sitIdle~", 5.2f, {RO("hips", {0.1, 0, -0.03}, {-0.01f, -0.43f, 0.31f}), R("head", 0.08, 0.05, 0)}},
    {"sitLean",
     1.4f,
     {RO("hips", {-0.2, 0, 0}, {0, -0.435f, 0.29f}), P("spine", -0.38), P("chest", -0.3), P("neck", 0.2),
      P("head", 0.1), R("handL", 0.3, 0, -0.3)}},
    {"lieDown", 3.8f, kLyingOpen},
    {"lieDown",
     1.6f,
     {RO("hips", {-0.5, 0, 0}, {0, -0.6f, 0.14f}), R("shoulderR", -0.47004, 1.20829, 0.65576), P("elbowR", 0.61103),
      R("shoulderL", -0.47004, -1.20829, -0.65576), R("thighL", 1.75, 0, -0.1), P("kneeL", -2.3),
      R("thighR", 1.75, 0, 0.1)}},
    {"lieDown",
     2.6f,
     {RO("root", {0.75, -1, 0}, {0, 0.12f, -0.42f}), RO("hips", {0, 0, 0}, {0, -0.45f, 0}),
      R("shoulderR", -0.74233, 0.77549, 1.22295), P("elbowR", 0.97347), R("shoulderL", -0.13946, -1.0873, -0.61392),
      P("elbowL", 1.13809), P("footR", -0.3)}},
    {"getUp", 0.0f, kLyingOpen},
    {"getUp",
     2.8f,
     {RO("hips", {-0.35, 0, 0}, {0, -0.4f, 0.06f}), R("shoulderR", -0.02492, 1.18595, 0.44774), P("elbowR", 0.54158),
      R("shoulderL", -0.02492, -1.18595, -0.44774), P("elbowL", 0.54158)}},
    {"getUp", 3.6f, {RO("root", {0, 0, 0}, {0, 0, 0}), O("hips", {0, -0.006f, 0})}},
    {"sleep", 0.0f, {RO("root", {kHalfPi, -kHalfPi, 0}, {0, 0.2f, -0.78f}), S("eyeL", 0.02f), S("eyeR", 0.02f)}},
    {"sleep", 6.0f, {R("head", 0.02, 0, -0.16), P("thighL", 1.08), P("chest", -0.15), P("thighR", 0.75)}},
    {"sleep", 12.0f, {R("head", 0, 0, -0.14), P("thighL", 1.05), P("chest", -0.14)}},
    {"sleepShift",
     1.6f,
     {P("spine", -0.1), R("chest", -0.08, 0.06, 0), R("head", 0.06, 0.1, -0.1),
      R("shoulderL", 0.29962, -1.1873, 0.00388), P("elbowL", 1.00313), P("thighL", 0.7), P("kneeL", -0.9),
      P("thighR", 0.5), P("kneeR", -0.8)}},
    {"sleepAbed", 6.0f,
     join(kBedRoot, {R("head", 0.02, 0, 0.16), P("thighR", 1.08), P("chest", -0.15), S("eyeL", 0.02f)})},
    {"sleepShiftAbed", 1.6f,
     join(kBedRoot, {R("head", 0.06, -0.1, 0.1), R("shoulderR", 0.29962, 1.1873, -0.00388), P("elbowR", 1.00313),
                     P("thighR", 0.7), P("kneeL", -0.8)})},
    {"intoBed",
     1.9f,
     {RO("root", {0, kHalfPi, 0}, {0, 0, 0}), RO("hips", {0.04, 0, 0}, {0, -0.37f, 0.28f}),
      R("shoulderR", -0.9706, 0.74371, 1.19158), P("elbowR", 1.58352), P("spine", -0.08), R("handR", 0.3, 0, 0.3)}},
    {"intoBed",
     2.6f,
     {RO("hips", {0, 0, 0}, {0, -0.375f, 0.27f}), P("spine", -0.2), R("head", 0.2, 0.08, 0),
      R("shoulderR", -0.15674, 1.06823, 0.55942), P("elbowR", 0.89119)}},
    {"intoBed",
     3.4f,
     {RO("root", {0.28, kHalfPi, 0}, {0, 0, -0.05f}), R("spine", -0.12, 0, -0.1),
      R("shoulderL", 0.01932, -1.2787, 0.12302), P("elbowL", 0.99659), R("shoulderR", -0.24526, 1.04429, 0.60064),
      P("elbowR", 0.97014), P("thighL", 1.45), P("kneeL", -1.5), P("footL", -0.2), P("thighR", 1.4)}},
    // roll_pose(0.8, (0.195, −0.006, −0.7)) with the right arm as in bed: from-to values worked out by hand.
    {"intoBed",
     4.5f,
     {RO("root", {1.2566371, kHalfPi, 0}, {0.195f, -0.006f, -0.7f}), RO("hips", {0.008, 0, 0}, {0, -0.074f, 0.056f}),
      P("spine", -0.164), R("shoulderR", -0.01189, 1.0412, 0.55538), P("elbowR", 1.31661),
      R("shoulderL", -0.10231, -1.16248, -0.55364), P("elbowL", 1.85998), P("thighL", 1.1169463),
      P("kneeL", -1.4363356)}},
    {"intoBed", 5.0f,
     join(kBedRoot, {R("neck", 0.02, 0, 0.06), R("head", 0.05, -0.12, 0.04), P("thighR", 0.85), P("kneeR", -1.2),
                     P("thighL", 0.6), P("kneeL", -1.0), S("eyeL", 1)})},
    {"intoBed", 5.7f,
     join(kBedRoot, {R("chest", -0.18, -0.05, 0), R("shoulderR", -0.25693, 0.62271, 1.12426), P("elbowR", 2.17898),
                     S("eyeR", 0.5f)})},
    {"intoBed", 6.4f,
     join(kBedRoot, {R("shoulderR", -0.01189, 1.0412, 0.55538), P("elbowR", 1.31661), P("thighR", 1.05),
                     R("neck", 0.06, 0, 0.12), S("eyeL", 0.1f), S("eyeR", 0.1f)})},
    {"outOfBed", 0.0f, join(kBedRoot, {S("eyeL", 1), P("thighR", 1.05)})},
    {"outOfBed", 0.7f,
     join(kBedRoot, {P("spine", 0.05), R("shoulderR", 0.74718, 1.11383, 2.33512), P("elbowR", 1.24479), P("footR", 0.2),
                     S("eyeL", 0.6f)})},
    {"outOfBed",
     2.0f,
     {RO("root", {1.1780972, kHalfPi, 0}, {0.171f, -0.061f, -0.663f}), R("shoulderL", -0.10231, -1.16248, -0.55364),
      P("elbowL", 1.85998), R("shoulderR", -0.19927, 1.05201, 0.61695), P("elbowR", 1.21266)}},
    {"outOfBed",
     4.5f,
     {RO("root", {0, kHalfPi, 0}, {0, 0, 0}), RO("hips", {-0.3, 0, 0}, {0, -0.33f, 0.22f}), P("spine", -0.35),
      R("shoulderR", -0.45298, 1.17508, 0.8051), P("elbowR", 0.89473)}},
    {"outOfBed",
     5.4f,
     {RO("root", {0, 0, 0}, {0, 0, 0}), O("hips", {0, -0.006f, 0}), R("shoulderR", -0.1295, 0.2659, 0.1406)}},
    {"climb",
     0.0f,
     {RO("hips", {-0.08, 0, 0.03}, {0, -0.02f, 0.06f}), R("shoulderR", 0.6023, 0.5986, 1.8134), P("elbowR", 1.2361),
      R("shoulderL", -0.1563, -0.2759, -1.5179), P("thighL", 1.05), P("kneeL", -1.5), P("footL", 0.35),
      P("thighR", 0.2), P("spine", -0.1), P("head", 0.18), R("handR", 0, 0, 0.05)}},
    {"climb",
     0.625f,
     {RO("hips", {-0.08, 0, -0.03}, {0, -0.02f, 0.06f}), R("shoulderL", 0.6023, -0.5986, -1.8134), P("elbowL", 1.2361),
      R("shoulderR", -0.1563, 0.2759, 1.5179), P("elbowR", 1.758), P("thighR", 1.05), P("footL", 0.1)}},
    {"hammer", 0.0f, join(kHammerStance, {S("propR", 1)})},
    {"hammerTap", 0.0f, kHammerStance},
    {"hammerLook",
     0.9f,
     {RO("hips", {-0.02, 0.1, 0}, {0, -0.03f, 0.02f}), P("spine", -0.08), R("chest", -0.06, 0.1, 0),
      R("head", -0.22, 0.12, 0.05), R("handL", 0.2, 0.5, 0)}},
    {"hammerLook", 2.1f, {R("head", -0.22, 0.17, -0.06), R("handL", 0.2, -0.6, 0)}},
    {"hammerWipe",
     0.8f,
     {RO("hips", {0, 0.08, 0}, {0, -0.02f, 0.02f}), P("spine", -0.04), P("chest", -0.02), R("head", -0.05, -0.2, 0),
      P("neck", 0.02)}},
    {"hammerWipe", 1.6f, {R("head", -0.05, 0.25, 0)}},
    {"scythe",
     0.0f,
     {RO("hips", {-0.1, -0.25, 0}, {0.02f, -0.07f, 0.02f}), R("spine", -0.2, -0.22, 0), R("chest", -0.14, -0.3, 0),
      R("neck", 0.14, 0.22, 0), R("head", 0.08, 0.25, 0), S("propR", 1)}},
    {"scytheShort", 0.0f, {RO("hips", {-0.1, -0.175, 0}, {0.02f, -0.07f, 0.02f}), R("chest", -0.14, -0.21, 0)}},
    {"scytheRest",
     1.1f,
     {RO("hips", {0.02, 0, 0}, {0, -0.01f, 0}), P("spine", 0.08), P("chest", 0.08), P("neck", 0.05),
      R("head", 0.12, 0.2, 0)}},
    {"scytheRest", 3.0f, {R("head", 0.12, -0.3, 0)}},
    {"sweep",
     0.0f,
     {RO("hips", {-0.06, -0.1, 0}, {0.015f, -0.04f, 0.01f}), R("spine", -0.16, -0.1, 0), R("chest", -0.12, -0.2, 0)}},
    {"sweepWide", 0.0f, {RO("hips", {-0.06, -0.15, 0}, {0.0225f, -0.04f, 0.01f}), R("chest", -0.12, -0.3, 0)}},
    {"sweepRest",
     0.9f,
     {RO("hips", {0, 0, -0.04}, {-0.02f, -0.02f, 0}), R("spine", -0.04, 0, 0.03), P("chest", -0.03),
      R("head", 0.01, 0.35, 0)}},
    {"sweepRest", 2.5f, {R("head", 0.01, -0.3, 0)}},
    {"takeHammer",
     0.5f,
     {RO("hips", {-0.08, 0.06, 0}, {0, -0.04f, 0.02f}), R("spine", -0.22, -0.04, 0), R("chest", -0.16, -0.06, 0),
      P("head", -0.12), R("shoulderR", 0.564, 0.3567, 0.0725), P("elbowR", 0.767),
      R("shoulderL", 0.2587, -0.3127, -0.124), P("elbowL", 0.7759), S("propR", 1)}},
    {"leaveHammer", 0.0f, kHammerStance},
    {"leaveHammer",
     0.6f,
     {RO("hips", {-0.06, 0.04, 0}, {0, -0.03f, 0.02f}), R("spine", -0.18, -0.03, 0), R("chest", -0.12, -0.04, 0),
      P("head", -0.1)}},
    {"takeTool",
     0.5f,
     {RO("hips", {0, -0.12, 0}, {0.03f, -0.012f, 0}), R("spine", -0.05, -0.1, -0.03), R("chest", -0.04, -0.14, -0.03),
      R("neck", 0.03, -0.1, 0), R("head", -0.05, -0.2, 0), R("shoulderR", -0.206, 0.4569, 1.1076), P("elbowR", 1.192)}},
    {"leaveTool", 0.5f, {R("shoulderR", -0.206, 0.4569, 1.1076), P("elbowR", 1.192), R("head", -0.05, -0.2, 0)}},
};

// Runs on the people's set, where the catalogue's clips come after those already present. The rows
// therefore name their clip instead of giving an index, and can also reach the twin "sitIdle~",
// which has no definition of its own.
TEST(WorkClips, SampledPosesMatchTheKeyTables) {
  PeopleSet people = people_set_start();
  work_clips::catalogue(people.set, people.rig.bones, people.rig);
  expect_samples(people.set, people.rig, kWorkSamples);
}

// Sampled poses of two clips at the same times, compared bone by bone; `root_shift` is added to the second's root.
void expect_same_poses(const clip::Clip& a, const clip::Clip& b, const Rig& rig, bool mirrored, Vec3 root_shift,
                       std::span<const float> times, bool skip_eyes) {
  // Both buffers are sized to the rig once and filled again by `sample` for each time.
  Pose pa = Pose::identity(rig.bones.size()), pb = pa;
  for (const float t : times) {
    a.sample(t, pa);
    b.sample(t, pb);
    for (std::size_t i = 0; i < rig.bones.size(); ++i) {
      if (skip_eyes && (rig.bones[i].name == "eyeL" || rig.bones[i].name == "eyeR")) continue;
      // Bone `i` of the second clip is compared with its opposite number in the first. At 6 s
      // "sleep" bends thighL to 1.08, and the bed twin must show that 1.08 on thighR.
      const std::size_t s = mirrored ? rig.mirror[i] : i;
      Quat qa = pa.rotations[s];
      Vec3 oa = pa.offsets[s];
      if (mirrored) {
        // Mirroring left to right keeps a turn about x and reverses turns about y and z, so x and
        // w stay and y and z change sign. The head roll of −0.16 in "sleep" at 6 s becomes +0.16
        // in "sleepAbed".
        qa = {qa.x, -qa.y, -qa.z, qa.w};
        // A shift to the right becomes the same shift to the left, while height and depth are
        // unchanged.
        oa = {-oa.x, oa.y, oa.z};
      }
      // Relies on the root being bone 0. The shift is added after mirroring; added before, +0.22
      // would come out as −0.22. For "sleep" the root goes from (0, 0.2, −0.78) to (0.22, 0.2,
      // −0.78).
      if (i == 0) oa = oa + root_shift;
      // A quaternion and its negative are the same rotation, so both sides are brought to the sign
      // with positive w before the components are compared one by one.
      const Quat qb = positive_w(pb.rotations[i]);
      qa = positive_w(qa);
      const std::string at = b.name + " at " + std::to_string(t) + " " + rig.bones[i].name;
      EXPECT_NEAR(qa.x, qb.x, 2e-4) << at;
      EXPECT_NEAR(qa.y, qb.y, 2e-4) << at;
      EXPECT_NEAR(qa.z, qb.z, 2e-4) << at;
      EXPECT_NEAR(qa.w, qb.w, 2e-4) << at;
      EXPECT_NEAR(oa.x, pb.offsets[i].x, 1e-5) << at;
      EXPECT_NEAR(oa.y, pb.offsets[i].y, 1e-5) << at;
      EXPECT_NEAR(oa.z, pb.offsets[i].z, 1e-5) << at;
      // Scales have no sign to mirror; they just change sides with the bone, so eyeL of one clip
      // is held against eyeR of the other.
      EXPECT_NEAR(pa.scales[s], pb.scales[i], 1e-5) << at;
    }
  }
}

// Ties the bed clips to the floor clips as whole baked motions, on every bone, where the sample
// table lists just a few bones at a few times.
TEST(WorkClips, InBedTheSleeperLiesMirroredAndFurtherRight) {
  PeopleSet people = people_set_start();
  work_clips::catalogue(people.set, people.rig.bones, people.rig);
  const auto& clips = people.set.activity_set.clips;
  // All of these fall on baked frames at 30 per second: 1.6 s is frame 48 and 11.9 s is frame 357.
  // The last one, 12 s, is the full length of the looping "sleep", so the point where the loop
  // closes is compared too.
  const std::vector<float> times = {0.0f, 1.6f, 3.0f, 6.0f, 9.5f, 11.9f, 12.0f};
  expect_same_poses(clips[people.set.clip_named("sleep")], clips[people.set.clip_named("sleepAbed")], people.rig, true,
                    {0.22f, 0, 0}, times, false);
  // The first five times end with 9.5 s, beyond the 7 s length of these clips, which play once;
  // the pair must therefore agree past the end as well.
  expect_same_poses(clips[people.set.clip_named("sleepShift")], clips[people.set.clip_named("sleepShiftAbed")],
                    people.rig, true, {0.22f, 0, 0}, std::span<const float>(times).first(5), false);
  // The transitions meet: into bed ends where out of bed starts, the eyes apart; lying down ends where getting up
  // starts; sitting down ends where standing up starts.
  Pose a = Pose::identity(people.rig.bones.size()), b = a;
  clips[people.set.clip_named("intoBed")].sample(6.4f, a);
  clips[people.set.clip_named("outOfBed")].sample(0.0f, b);
  // Bone 6 is read by its position in the rig, so this depends on the bone order. The expected
  // values are those of the eyes: nearly shut at 0.1 when getting into bed ends, and fully open at
  // 1 when getting out starts.
  EXPECT_NEAR(a.scales[6], 0.1f, 1e-6);
  EXPECT_NEAR(b.scales[6], 1.0f, 1e-6);
  for (const auto& [first, t, second] :
       {std::tuple{"lieDown", 3.8f, "getUp"}, std::tuple{"sitDown", 1.5f, "standUp"}}) {
    // The time paired with each first clip is its full length, 3.8 s and 1.5 s, so `a` holds its
    // last pose and `b` the opening pose of the clip that follows.
    clips[people.set.clip_named(first)].sample(t, a);
    clips[people.set.clip_named(second)].sample(0.0f, b);
    for (std::size_t i = 0; i < a.rotations.size(); ++i) {
      // The dot product of two unit quaternions is the cosine of half the angle between them.
      // Being within 1e-6 of 1 allows a difference of roughly 0.003 radians.
      EXPECT_NEAR(dot(positive_w(a.rotations[i]), positive_w(b.rotations[i])), 1.0f, 1e-6) << first << " bone " << i;
      EXPECT_NEAR(length(a.offsets[i] - b.offsets[i]), 0.0f, 1e-6) << first << " bone " << i;
    }
  }
}

// Reads the definitions before baking, so it sees what sampling hides: the exact key times, the
// ease of each key and which bones a key lists.
TEST(WorkClips, DefinitionsCarryTheFullKeyTables) {
  const std::vector<clip::ClipDef> defs = work_clips::clip_defs();
  const clip::ClipDef& sit = defs[0];
  ASSERT_EQ(sit.keys.size(), 4u);
  // With no bones in the first key, the movement starts from the clip's base pose instead of a
  // pose of its own.
  EXPECT_TRUE(sit.keys[0].bones.empty());
  const std::vector<std::uint8_t> eases = {sit.keys[0].ease, sit.keys[1].ease, sit.keys[2].ease, sit.keys[3].ease};
  // The four eases all differ, so swapping the eases of two keys would fail here.
  EXPECT_EQ(eases, (std::vector<std::uint8_t>{0, 1, 2, 3}));
  expect_keys(
      sit.keys[1].bones,
      std::vector<Expect>{RO("hips", {-0.25, 0, 0}, {0, -0.2f, 0.2f}), P("spine", -0.28), P("chest", -0.2),
                          P("neck", 0.2), P("head", 0.15), R("shoulderR", 0.16538, 0.30472, 0.21913),
                          P("elbowR", 1.03864), R("shoulderL", 0.16538, -0.30472, -0.21913), P("elbowL", 1.03864)},
      "sitDown 0.6");
  // `expect_keys` accepts keys beyond those it is given, as the bed poses checked against the root
  // alone show, so the count is what proves nothing else is keyed. The hands are not among these
  // nine; their turn of 0.05 in the 0.6 s sample comes from outside this key.
  EXPECT_EQ(sit.keys[1].bones.size(), 9u);
  std::vector<Expect> dropped = kSeated;
  // Sitting down overshoots: at 1.05 s the hips are 0.445 m low, 1.5 cm deeper than the 0.43 m of
  // the final seat, and the back is bent further forward. The arms and hands are already those of
  // the seated pose.
  dropped[0] = RO("hips", {-0.08, 0, 0}, {0, -0.445f, 0.3f});
  dropped[1] = P("spine", -0.2);
  dropped[2] = P("chest", -0.12);
  expect_keys(sit.keys[2].bones, dropped, "sitDown 1.05");
  expect_keys(sit.keys[3].bones, kSeated, "sitDown 1.5");
  EXPECT_EQ(sit.keys[3].bones.size(), 11u);

  // The lying pose, every value, the eyes shut.
  std::vector<Expect> lying = kLyingOpen;
  // The pose function shuts the eyes to 0.02, while the shared table has them open for the ends of
  // "lieDown" and "getUp", so the last two entries are exchanged here.
  lying[lying.size() - 2] = S("eyeL", 0.02f);
  lying.back() = S("eyeR", 0.02f);
  const work_clips::Keys lying_pose = work_clips::lying_pose();
  expect_keys(lying_pose, lying, "lying pose");
  // The sizes must match before the loop pairs entries by index. Together they show that the pose
  // has exactly these 18 bones, in this order.
  ASSERT_EQ(lying_pose.size(), lying.size());
  for (std::size_t i = 0; i < lying.size(); ++i) EXPECT_EQ(lying_pose[i].bone, lying[i].bone) << i;

  // "hammer" as handed to the baker.
  const clip::ClipDef& hammer = defs[13];
  expect_keys(hammer.base, kHammerStance, "hammer base");
  ASSERT_EQ(hammer.keys.size(), 5u);
  // The times are fixed shares of the 1.05 s length: 0.38, 0.55 and 0.66 give 0.399, 0.5775 and
  // 0.693. The blow at 0.55 is also where the table of clips expects the "hammer" cue, and the tap
  // follows suit with 0.55 · 0.62 = 0.341.
  const float times[] = {0, 0.399f, 0.5775f, 0.693f, 1.05f};
  const std::uint8_t hammer_eases[] = {0, 1, 2, 3, 1};
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_NEAR(hammer.keys[i].time, times[i], 1e-6) << i;
    EXPECT_EQ(hammer.keys[i].ease, hammer_eases[i]) << i;
  }
  EXPECT_TRUE(hammer.keys[0].bones.empty());
  // The key at the full length lists no bones, just like the first, so the stroke returns to the
  // stance and the loop closes without a jump.
  EXPECT_TRUE(hammer.keys[4].bones.empty());
  expect_keys(
      hammer.keys[1].bones,
      std::vector<Expect>{RO("hips", {-0.03, 0.06, 0}, {0, -0.03f, 0.03f}), R("spine", -0.06, -0.08, 0),
                          R("chest", -0.02, -0.16, 0), R("head", -0.22, 0.1, 0), R("shoulderR", 2.0241, 0.4482, 1.506),
                          P("elbowR", 2.0666), R("handR", -2.5027, -0.2179, -1.511)},
      "hammer raise");
  expect_keys(
      hammer.keys[2].bones,
      std::vector<Expect>{RO("hips", {-0.1, 0.16, 0}, {0, -0.085f, 0}), R("spine", -0.3, 0.05, 0),
                          R("chest", -0.24, 0.14, 0), R("head", -0.06, 0, 0), R("shoulderR", 0.3448, 1.1284, 0.3541),
                          P("elbowR", 0.9312), R("handR", -1.8029, -0.8617, -0.9063)},
      "hammer blow");
  // The rebound keys the right arm alone, three bones; the count makes sure that no body bone has
  // slipped in.
  EXPECT_EQ(hammer.keys[3].bones.size(), 3u);
  expect_keys(hammer.keys[3].bones,
              std::vector<Expect>{R("shoulderR", -0.441, 0.9896, 1.3444), P("elbowR", 1.7547),
                                  R("handR", -2.2726, -1.3098, -1.0729)},
              "hammer rebound");

  // The tap's raise key at strength 0.4, and its lower blow.
  const clip::ClipDef& tap = defs[14];
  // Strength 0.4 goes that share of the way from the stance to the full raise. For the spine that
  // is −0.2 + (−0.06 + 0.2) · 0.4 = −0.144 about x, and 0 − 0.08 · 0.4 = −0.032 about y.
  expect_keys(
      tap.keys[1].bones,
      std::vector<Expect>{R("spine", -0.144, -0.032, 0), R("chest", -0.104, -0.04, 0), R("head", -0.16, 0.04, 0)},
      "hammerTap raise");
  // The expected arm is solved here from its hand target instead of being typed as angles. In the
  // result entry 0 is used as the shoulder and entry 2 as the hand.
  const work_clips::Keys tap_arm =
      arm_pose(kRightArm, {-0.04f, -0.05f, -0.154f}, Vec3{1, -0.3f, -0.2f}, HandAim{{0, 0.65f, -0.27f}, {-1, 0, 0}});
  const std::vector<Expect> tap_arm_want = {
      R("shoulderR", (*tap_arm[0].rotation)[0], (*tap_arm[0].rotation)[1], (*tap_arm[0].rotation)[2]),
      R("handR", (*tap_arm[2].rotation)[0], (*tap_arm[2].rotation)[1], (*tap_arm[2].rotation)[2])};
  expect_keys(tap.keys[1].bones, tap_arm_want, "hammerTap raise arm");
  // Strength acts on how far the hips drop and not on their turn: −0.05 − 0.035 · 0.4 = −0.064 m
  // against −0.085 m for the full blow, with the same rotation as "hammer".
  expect_keys(tap.keys[2].bones, std::vector<Expect>{RO("hips", {-0.1, 0.16, 0}, {0, -0.064f, 0})}, "hammerTap blow");

  // "scythe" closes its loop from the last key: no key at its length.
  EXPECT_NEAR(defs[17].keys.back().time, 1.326f, 1e-6);
  EXPECT_EQ(defs[17].keys.size(), 4u);
}

// Keys between baked frames, checked on the definitions.
TEST(WorkClips, KeysOffTheFramesHoldTheArmsTheTablesList) {
  const std::vector<clip::ClipDef> defs = work_clips::clip_defs();
  // Finds a key by its time in the definition. This matters for times such as 1.35 s, which is
  // frame 40.5 and so is never baked as such. A missing key ends just this call, because the fatal
  // assertion returns from the lambda, and the checks that follow still run.
  const auto check = [&](std::size_t clip, float time, std::vector<Expect> want) {
    const clip::ClipKey* k = key_at(defs[clip], time);
    ASSERT_NE(k, nullptr);
    expect_keys(k->bones, want, defs[clip].name + " at " + std::to_string(time));
  };
  check(10, 1.35f,
        {R("shoulderL", -2.58168, -1.18615, -2.42205), P("elbowL", 1.15319), R("shoulderR", -0.5522, 0.94946, 0.96854),
         P("elbowR", 1.24188), R("handL", 0.3, 0, -0.3), RO("root", {0, kHalfPi, 0}, {0, 0, 0}),
         RO("hips", {-0.25, 0, 0}, {0, -0.2f, 0.18f})});
  // The root has already made its full quarter turn at 0.7 s, while the hips have sunk by just 3
  // cm: the figure turns its back to the bed before it sits.
  check(10, 0.7f, {RO("root", {0, kHalfPi, 0}, {0, 0, 0}), O("hips", {0, -0.03f, 0.02f}), R("head", 0.12, 0.38, 0)});
  check(11, 3.55f,
        {R("shoulderR", 0.60167, 0.65752, 1.19717), P("elbowR", 1.44005), R("shoulderL", 0.60167, -0.65752, -1.19717),
         P("spine", 0.1), P("head", -0.2)});
  // Halfway in time between 4.5 s, where the root is still turned a quarter turn, and the end at
  // 5.4 s, where it faces forward again; the key holds half of that turn, π/4.
  check(11, 4.95f,
        {RO("root", {0, 0.7853982, 0}, {0, 0, 0}), RO("hips", {-0.1, 0, 0}, {0, -0.06f, 0.04f}), P("spine", -0.12)});
  check(6, 6.0f, {R("head", 0.02, 0, -0.16), P("thighL", 1.08), P("chest", -0.15)});
  // The same key as in "sleep" above after `bed_variant`: the thigh changes sides and the head
  // roll changes sign, while the chest, which bends about x alone, keeps its value.
  check(8, 6.0f, {R("head", 0.02, 0, 0.16), P("thighR", 1.08), P("chest", -0.15)});
  // The bed poses' arms, after the bed rule: the floor's left arm acts on the right.
  expect_keys(work_clips::bed_stretch_pose(),
              std::vector<Expect>{R("shoulderR", 0.74718, 1.11383, 2.33512), P("elbowR", 1.24479)}, "bed stretch pose");
  expect_keys(work_clips::bed_drowsy_pose(),
              std::vector<Expect>{R("shoulderR", -0.25693, 0.62271, 1.12426), P("elbowR", 2.17898)}, "bed drowsy pose");
  // Whatever each pose changes in arms, legs or eyes, all four must carry the same bed root, or
  // the sleeper would slide when one pose blends into the next.
  for (const work_clips::Keys& bed : {work_clips::bed_lying_pose(), work_clips::bed_awake_pose(),
                                      work_clips::bed_drowsy_pose(), work_clips::bed_stretch_pose()}) {
    expect_keys(bed, kBedRoot, "bed pose");
  }
  expect_keys(work_clips::lying_pose(), std::vector<Expect>{RO("root", {kHalfPi, -kHalfPi, 0}, {0, 0.2f, -0.78f})},
              "floor pose");
}

// Checks the blend at a point in between and at both ends, because the clips use `roll_pose` for
// their intermediate keys, such as 0.8 at 4.5 s of "intoBed".
TEST(WorkClips, TheRollPoseGoesFromTheEdgeIntoTheBed) {
  // At 0.4 the root has tipped by 0.4 · π/2 = 0.62832, and the hips, which start 0.37 m low and
  // end at 0, are at −0.37 + 0.37 · 0.4 = −0.222 m. The root offset is not blended: it comes out
  // just as it was passed in.
  const work_clips::Keys roll = work_clips::roll_pose(0.4f, {0.164f, -0.141f, -0.378f}, work_clips::roll_arms());
  expect_keys(
      roll,
      std::vector<Expect>{RO("root", {0.62832, kHalfPi, 0}, {0.164f, -0.141f, -0.378f}),
                          RO("hips", {0.024, 0, 0}, {0, -0.222f, 0.168f}), P("spine", -0.132), P("chest", -0.092),
                          R("neck", 0.054, 0, 0.048), R("head", 0.038, 0, 0.04), P("thighL", 1.44776),
                          P("kneeL", -1.66532), P("footL", -0.2), P("thighR", 1.36532), P("kneeR", -1.58532),
                          P("footR", -0.2), R("shoulderL", -0.10231, -1.16248, -0.55364), P("elbowL", 1.85998),
                          R("shoulderR", -0.19927, 1.05201, 0.61695), P("elbowR", 1.21266)},
      "roll_pose(0.4)");
  EXPECT_EQ(roll.front().bone, "shoulderL");  // the arm keys first
  // At the ends: the legs-up edge and the bed.
  const work_clips::Keys edge = work_clips::roll_pose(0, {}, {});
  expect_keys(edge,
              std::vector<Expect>{RO("hips", {0.04, 0, 0}, {0, -0.37f, 0.28f}), P("thighL", 1.45), P("kneeR", -1.5)},
              "roll_pose(0)");
  // The root has the rotation of the bed but an offset of zero: the place in bed, (0.22, 0.2,
  // −0.78), is not added by the function and has to come from the caller.
  const work_clips::Keys in_bed = work_clips::roll_pose(1, {}, {});
  expect_keys(in_bed,
              std::vector<Expect>{RO("root", {kHalfPi, kHalfPi, 0}, {0, 0, 0}), RO("hips", {0, 0, 0}, {0, 0, 0}),
                                  P("spine", -0.18), P("chest", -0.14), R("neck", 0.06, 0, 0.12)},
              "roll_pose(1)");
}

// Starting from an empty set makes every index a fixed number that can be written down: the
// definitions take 0 to 26 and the twin, appended after them, takes 27.
TEST(WorkClips, TheCatalogueOnAnEmptySetGivesTheTableIndices) {
  EmptySet empty;
  work_clips::catalogue(empty.set, empty.rig.bones, empty.rig);
  const auto& set = empty.set.activity_set;
  ASSERT_EQ(set.clips.size(), 28u);
  EXPECT_EQ(set.clips[27].name, "sitIdle~");
  ASSERT_EQ(set.activities.size(), 7u);
  const track::Activity& sit = set.activities[0];
  EXPECT_EQ(sit.name, "sit");
  ASSERT_EQ(sit.variants.size(), 2u);
  EXPECT_EQ(sit.variants[0].clip, 2);
  EXPECT_EQ(sit.variants[0].alternative, std::optional<std::uint16_t>(27));
  EXPECT_EQ(sit.variants[1].clip, 3);
  EXPECT_FALSE(sit.variants[1].alternative.has_value());
  // Index 0 is a real clip, "sitDown", and so must be told apart from having no intro; that is why
  // the comparison is with an optional holding 0.
  EXPECT_EQ(sit.intro, std::optional<std::uint16_t>(0));
  EXPECT_EQ(sit.outro, std::optional<std::uint16_t>(1));
  const track::Activity& sweep = set.activities[6];
  EXPECT_EQ(sweep.name, "sweep");
  EXPECT_EQ(sweep.intro, std::optional<std::uint16_t>(25));
  EXPECT_EQ(sweep.outro, std::optional<std::uint16_t>(26));
  // Scythe and sweep share the clips for taking and leaving a tool, so both refer to the same
  // index and no second copy is baked.
  EXPECT_EQ(set.activities[5].intro, sweep.intro);
  // "climb" names no intro in the table, and the empty name must become an absent value instead of
  // a clip lookup.
  EXPECT_FALSE(set.activities[3].intro.has_value());
  EXPECT_TRUE(empty.set.group_names.empty());
  EXPECT_TRUE(empty.set.layer_requests.empty());
}

// Typed from the activity table: activity, clip, weight, reps, speed, repeatable, twin.
struct ChoiceWant {
  std::string_view activity, clip;
  float weight;
  std::uint32_t lo, hi;
  float s0, s1;
  // `twin` merely says whether a mirrored clip is expected; its name is then derived as the clip's
  // name followed by "~".
  bool repeatable, twin;
};

TEST(WorkClips, TheCatalogueAddsToThePeopleSet) {
  PeopleSet people = people_set_start();
  // Sizes and group names are taken before the call, since everything the catalogue adds is judged
  // relative to them. The names are copied, so a change made by the catalogue would show up in the
  // comparison.
  const std::size_t clips_before = people.set.activity_set.clips.size();
  const std::size_t activities_before = people.set.activity_set.activities.size();
  const std::vector<std::string> names_before = people.set.group_names;
  const std::size_t layers_before = people.set.layer_requests.size();
  work_clips::catalogue(people.set, people.rig.bones, people.rig);
  const auto& set = people.set.activity_set;
  ASSERT_EQ(set.clips.size(), clips_before + 28);
  ASSERT_EQ(set.activities.size(), activities_before + 7);
  EXPECT_EQ(people.set.group_names, names_before);
  EXPECT_EQ(people.set.layer_requests.size(), layers_before);
  EXPECT_EQ(set.clips.back().name, "sitIdle~");

  // The values are written out again and not read from `kChoices`, so changing a weight, speed or
  // repeat range in that table fails here until both places agree.
  const ChoiceWant wants[] = {
      {"sit", "sitIdle", 3.0f, 1, 1, 0.85f, 1.1f, false, true},
      {"sit", "sitLean", 1.5f, 1, 1, 0.85f, 1.1f, false, false},
      {"sleep", "sleep", 5.0f, 1, 3, 0.92f, 1.08f, true, false},
      {"sleep", "sleepShift", 1.0f, 1, 1, 0.92f, 1.08f, false, false},
      {"abed", "sleepAbed", 5.0f, 1, 3, 0.92f, 1.08f, true, false},
      {"abed", "sleepShiftAbed", 1.0f, 1, 1, 0.92f, 1.08f, false, false},
      {"climb", "climb", 1.0f, 1, 1, 0.95f, 1.05f, false, false},
      {"hammer", "hammer", 6.0f, 1, 1, 0.86f, 1.14f, true, false},
      {"hammer", "hammerTap", 4.0f, 1, 1, 0.85f, 1.18f, true, false},
      {"hammer", "hammerLook", 0.9f, 1, 1, 0.92f, 1.08f, false, false},
      {"hammer", "hammerWipe", 0.5f, 1, 1, 0.92f, 1.08f, false, false},
      {"scythe", "scythe", 6.0f, 1, 1, 0.86f, 1.12f, true, false},
      {"scythe", "scytheShort", 3.0f, 1, 1, 0.86f, 1.14f, true, false},
      {"scythe", "scytheRest", 0.7f, 1, 1, 0.92f, 1.08f, false, false},
      {"sweep", "sweep", 6.0f, 1, 1, 0.84f, 1.18f, true, false},
      {"sweep", "sweepWide", 3.5f, 1, 1, 0.86f, 1.14f, true, false},
      {"sweep", "sweepRest", 0.8f, 1, 1, 0.92f, 1.08f, false, false},
  };
  std::size_t n = 0;
  for (const ChoiceWant& w : wants) {
    const track::Activity& a = set.activities[people.set.activity_named(w.activity)];
    std::size_t i = 0;
    while (i < a.variants.size() && set.clips[a.variants[i].clip].name != w.clip) ++i;
    // The search leaves `i` at the size of the list when the clip is missing, so the test has to
    // stop here before `i` is used as an index.
    ASSERT_LT(i, a.variants.size()) << w.clip;
    const track::ActivityVariant& v = a.variants[i];
    EXPECT_FLOAT_EQ(v.weight, w.weight) << w.clip;
    EXPECT_EQ(v.repeats, (std::pair<std::uint32_t, std::uint32_t>{w.lo, w.hi})) << w.clip;
    // Exact equality is meant: the speeds are float literals that should pass through the
    // catalogue without any arithmetic.
    EXPECT_EQ(v.speed, (std::pair<float, float>{w.s0, w.s1})) << w.clip;
    EXPECT_EQ(v.repeatable != 0, w.repeatable) << w.clip;
    EXPECT_EQ(v.alternative.has_value(), w.twin) << w.clip;
    if (w.twin) {
      EXPECT_EQ(set.clips[*v.alternative].name, std::string(w.clip) + "~");
    }
    ++n;
  }
  std::size_t total = 0;
  for (std::size_t i = activities_before; i < set.activities.size(); ++i) total += set.activities[i].variants.size();
  // The loop above proves that each wanted choice exists; equal totals prove that there are no
  // extra ones. The seven activities hold 2 + 2 + 2 + 1 + 4 + 3 + 3 = 17.
  EXPECT_EQ(total, n);

  // Intro, outro, blend, once, in registration order.
  const std::tuple<std::string_view, std::string_view, std::string_view, float> frames[] = {
      {"sit", "sitDown", "standUp", 0.6f},
      {"sleep", "lieDown", "getUp", 0.8f},
      {"abed", "intoBed", "outOfBed", 0.5f},
      {"climb", "", "", 0.3f},
      {"hammer", "takeHammer", "leaveHammer", 0.22f},
      {"scythe", "takeTool", "leaveTool", 0.3f},
      {"sweep", "takeTool", "leaveTool", 0.25f}};
  // Starts at the first activity the catalogue added and moves on by one per row, so the order of
  // registration is checked along with the contents.
  std::size_t k = activities_before;
  for (const auto& [name, intro, outro, blend] : frames) {
    const track::Activity& a = set.activities[k++];
    EXPECT_EQ(a.name, name);
    // An empty name in the row must mean no intro and any other name must mean one. The name
    // itself is compared below only when an intro is present, since reading an empty optional is
    // not allowed.
    EXPECT_EQ(a.intro.has_value(), !intro.empty()) << name;
    if (a.intro) {
      EXPECT_EQ(set.clips[*a.intro].name, intro);
    }
    if (a.outro) {
      EXPECT_EQ(set.clips[*a.outro].name, outro);
    }
    EXPECT_FLOAT_EQ(a.blend, blend) << name;
    EXPECT_EQ(a.hold, 0) << name;
  }
  // Indices are positions in the set, after the humanoid block.
  EXPECT_EQ(set.activities[activities_before].intro, std::optional<std::uint16_t>(clips_before));
}

// GoogleTest runs suites whose name ends in DeathTest ahead of the others. Each statement runs in
// a child process, so the stop does not end the test run and `people` stays as it was after the
// first call.
TEST(WorkClipsDeathTest, FaultsOfTheDataStopTheProgram) {
  PeopleSet people = people_set_start();
  work_clips::catalogue(people.set, people.rig.bones, people.rig);
  // Cataloguing twice meets the first definition's name again at once, which is why the message
  // names "sitDown".
  EXPECT_DEATH(work_clips::catalogue(people.set, people.rig.bones, people.rig), "two clips named sitDown");
  // The eye keys contain no root at all, the first of the two ways in which a pose can lack a
  // turned root.
  EXPECT_DEATH(work_clips::turn_root_for_bed(work_clips::eye_keys(1)), "a lying pose turns the root");
  // The second way: a root key is there and moves the root, but its rotation is empty. An offset
  // alone does not make a lying pose, so this must stop with the same message.
  EXPECT_DEATH(work_clips::turn_root_for_bed({{"root", std::nullopt, Vec3{0, 1, 0}, std::nullopt}}),
               "a lying pose turns the root");
}

}  // namespace
}  // namespace ov_anim
