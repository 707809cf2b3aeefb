/*
 * Checks the hands' tints and shapes, the order and placing of their parts, and the bow's limbs
 * and string, through the public functions alone. The tint tests build a record, run rebuild_tints
 * and read the slots back, while the placement tests pass an identity hand so that a part's matrix
 * shows its own turn directly. Expected numbers are typed from the tables and constants in the
 * implementation, so tuning those means changing them here too.
 */
#include "ov_anim/viewmodel.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace ov_anim::viewmodel {
namespace {

// Only the fifth grade varies; the other grades stay 0 so that rebuild_tints can't stop on them.
// The frame and stoutness keep their defaults.
ViewModel looks(std::uint32_t skin, std::uint8_t tone) {
  ViewModel m;
  m.skin = skin;
  m.cloth = 0x804020;
  m.grades = {0, 0, 0, 0, tone};
  rebuild_tints(m);
  return m;
}

// The x axis column of a part's matrix, as turned in the hand frame.
float axis_angle(const Mat4& m) { return std::atan2(m[1], m[0]); }

TEST(ViewModel, SkinOfBlackAndWhiteTintsTheBareHand) {
  EXPECT_EQ(looks(0x000000, 0).tint_sets[2][7], (Rgb{0, 0, 0}));
  const Rgb white = looks(0xffffff, 0).tint_sets[2][7];
  EXPECT_NEAR(white[0], 1.0f / 0.6866853f, 1e-5f);
  EXPECT_NEAR(white[0], 1.456f, 1e-3f);
  // Green and blue would be 2.81 and 4.33 without the cap. The cap itself is what comes back, so
  // exact comparison works, while red is a quotient and needs a tolerance.
  EXPECT_EQ(white[1], 2.5f);
  EXPECT_EQ(white[2], 2.5f);
  EXPECT_EQ(looks(0xffffff, 0).tint_sets[1][7], (Rgb{1, 1, 1}));  // covered hands show no skin
}

TEST(ViewModel, GoldHandsOnlyAtToneThree) {
  for (std::uint8_t tone = 0; tone <= 3; ++tone) {
    const ViewModel m = looks(0xc49069, tone);
    const Rgb expect = tone == 3 ? Rgb{4.0f, 3.224194f, 0.3039082f} : Rgb{1, 1, 1};
    EXPECT_EQ(m.tint_sets[1][6], expect) << int(tone);
    EXPECT_EQ(m.hands[0].tone, tone);
    EXPECT_NEAR(m.tint_sets[1][12][0], m.tint_sets[1][5][0] * 0.92f, 1e-6f);
  }
  EXPECT_EQ(looks(0, 7).hands[0].tone, 3);  // grade 5 reads as at most 3
}

TEST(ViewModel, LooksBytesOutOfTheirTablesReadTheirFirstEntry) {
  ViewModel a = looks(0, 0);
  // `b` matches `a` in everything that shapes the hand except its frame of 5, so equal sizes show
  // that 5 was read as row 0.
  ViewModel b;
  b.cloth = 0x804020;
  b.frame = 5;
  rebuild_tints(b);
  EXPECT_EQ(a.hands[0].width, b.hands[0].width);
  EXPECT_EQ(a.hands[0].length, b.hands[0].length);
  EXPECT_EQ(a.hands[0].thickness, b.hands[0].thickness);
  EXPECT_EQ(b.rebuilds, 1u);
  // Nothing changed since the last call, yet the count still goes up: it counts calls, not
  // differences.
  rebuild_tints(b);
  EXPECT_EQ(b.rebuilds, 2u);
  EXPECT_EQ(skin_colour(12), 0xf6dcc8u);
  EXPECT_EQ(skin_colour(255), 0xf6dcc8u);
  // The last valid tone, next to 12 above, pins the edge of the table from both sides.
  EXPECT_EQ(skin_colour(11), 0x3e2617u);
  // Frame 1 with stoutness 2: thickness (1.38 × 1.14)^0.35 capped at 1.05.
  ViewModel c;
  c.frame = 1;
  c.stoutness = 2;
  rebuild_tints(c);
  EXPECT_FLOAT_EQ(c.hands[0].thickness, 1.05f);
  // Width is w / l ≈ 1.099 and, unlike thickness, isn't clamped.
  EXPECT_FLOAT_EQ(c.hands[0].width, 1.01348f / 0.921954f);
}

TEST(ViewModel, GradesBeyondTheirTablesStopExceptTheArmourAndHands) {
  ViewModel m;
  // Here 7 keeps its low two bits and becomes 3, and 9 is limited to 3, so neither stops the
  // program.
  m.grades = {0, 0, 7, 0, 9};
  rebuild_tints(m);
  EXPECT_EQ(m.tint_sets[5], tints(3));
  // Places 0, 1 and 3 are grades 1, 2 and 4, and 4 is the first value past their tables. Each stop
  // happens in a child process, so the loop goes on to the next grade.
  for (const std::size_t g : {0u, 1u, 3u}) {
    ViewModel bad;
    bad.grades[g] = 4;
    EXPECT_DEATH(rebuild_tints(bad), "index out of range");
  }
  const TintSet gold = tints(3);
  EXPECT_NEAR(gold[2][0], 0.8069f, 1e-3f);  // 0xe8 in linear light
  EXPECT_EQ(gold[0], (Rgb{1, 1, 1}));
}

// The order matters as well as the set of parts: the strap (12) comes between the palm and the
// fingers. The sleeve is 22 plus the tone for bare hands too, so tone 3 gives 25. The last two
// cases show the alternate grip overriding both the kind and the strap.
TEST(ViewModel, HandsGiveTheirPartsInOrder) {
  struct Case {
    std::uint32_t kind;
    std::uint8_t tone;
    bool alternate;
    std::vector<int> parts;
    std::uint8_t tint;
  };
  const Case cases[] = {
      {kCoveredHand, 0, false, {0, 1, 2, 3, 4, 5, 19, 22}, 1},
      {kCoveredHand, 1, false, {0, 12, 1, 2, 3, 4, 5, 19, 23}, 1},
      {kCoveredHand, 2, false, {13, 14, 15, 16, 17, 18, 20, 24}, 1},
      {kCoveredHand, 3, false, {13, 14, 15, 16, 17, 18, 20, 25}, 1},
      {kBareHand, 3, false, {6, 7, 8, 9, 10, 11, 21, 25}, 2},
      {kBareHand, 0, true, {0, 1, 2, 3, 4, 5, 26}, 1},
      {kCoveredHand, 1, true, {0, 1, 2, 3, 4, 5, 26}, 1},
  };
  std::vector<PartInstance> parts;
  parts.reserve(16);
  for (const Case& c : cases) {
    // `update` appends, so without this the parts of the earlier cases would stay in front.
    parts.clear();
    HandSpec spec;
    spec.kind = c.kind;
    spec.tone = c.tone;
    update(parts, kIdentityMatrix, 1.0f, 0.0f, c.alternate, spec, 0.5f);
    std::vector<int> got;
    for (const PartInstance& p : parts) {
      got.push_back(p.part);
      EXPECT_EQ(p.tint, c.tint);
      EXPECT_EQ(p.zero, 0);
    }
    EXPECT_EQ(got, c.parts);
  }
}

TEST(ViewModel, GripClosesTheFanAndTheLeftHandIsAMirror) {
  std::vector<PartInstance> open, closed, left;
  // The default spec has all sizes at 1, which keeps axis_angle exact: unequal width and length
  // would skew the angle read from the matrix. Its tone of 0 adds no strap, so place k in the list
  // is finger k.
  HandSpec spec;
  update(open, kIdentityMatrix, 1.0f, 0.0f, false, spec, 0.0f);
  update(closed, kIdentityMatrix, 1.0f, 0.0f, false, spec, 1.0f);
  update(left, kIdentityMatrix, -1.0f, 0.0f, false, spec, 0.0f);
  for (int k = 1; k <= 4; ++k) {
    EXPECT_NEAR(axis_angle(open[k].matrix), 0.1f * k, 1e-5f);
    EXPECT_NEAR(axis_angle(closed[k].matrix), 0.0f, 1e-6f);
  }
  EXPECT_NEAR(axis_angle(open[5].matrix), 0.3f, 1e-5f);
  EXPECT_NEAR(axis_angle(closed[5].matrix), 0.0f, 1e-6f);
  spec.tone = 2;  // plated fans wider
  std::vector<PartInstance> plated;
  update(plated, kIdentityMatrix, 1.0f, 0.0f, false, spec, 0.0f);
  // Place 2 is the second finger: 2 × 0.12 = 0.24 radians, against 0.2 for the covered hand.
  EXPECT_NEAR(axis_angle(plated[2].matrix), 0.24f, 1e-5f);
  // The left palm's x column is the right one's negated; the other columns stay.
  EXPECT_EQ(left[0].matrix[0], -open[0].matrix[0]);
  // Entries 5 and 10 are the y and z columns' own diagonal values, which mirroring must leave
  // unchanged.
  EXPECT_EQ(left[0].matrix[5], open[0].matrix[5]);
  EXPECT_EQ(left[0].matrix[10], open[0].matrix[10]);
}

TEST(ViewModel, AnUndrawnBowHasStraightLimbsAndTheStringMeetsTheNock) {
  Bow bow;
  const Vec3 nock{-0.1f, 0.0f, 0.0f};
  matrices(bow, 0.0f, nock);
  EXPECT_EQ(bow[0], kIdentityMatrix);
  // With no draw both bend angles are zero, so the x axis of all four limb segments stays (1, 0).
  for (int p = 1; p <= 4; ++p) {
    EXPECT_FLOAT_EQ(bow[p][0], 1.0f);
    EXPECT_FLOAT_EQ(bow[p][1], 0.0f);
  }
  // Entry 13 is the y translation, here the roots of the upper and lower limb on either side of
  // the riser.
  EXPECT_FLOAT_EQ(bow[1][13], 0.05f);
  EXPECT_FLOAT_EQ(bow[3][13], -0.05f);
  for (int half = 0; half < 2; ++half) {
    const Vec3 tip = limb_tip(0.0f, half == 0);
    // The unit segment along y from −0.5 to 0.5 lands on tip and nock.
    const Vec3 a = transform_point(bow[5 + half], {0, -0.5f, 0});
    const Vec3 b = transform_point(bow[5 + half], {0, 0.5f, 0});
    // Either end of the segment may lie on the tip, so the ends are sorted first and the checks
    // below don't depend on the string's direction.
    const bool forward = std::fabs(a.x - tip.x) + std::fabs(a.y - tip.y) < 1e-4f;
    const Vec3 at_tip = forward ? a : b;
    const Vec3 at_nock = forward ? b : a;
    EXPECT_NEAR(at_tip.x, tip.x, 1e-4f);
    EXPECT_NEAR(at_tip.y, tip.y, 1e-4f);
    EXPECT_NEAR(at_nock.x, nock.x, 1e-4f);
    EXPECT_NEAR(at_nock.y, nock.y, 1e-4f);
  }
  EXPECT_NEAR(limb_tip(0.0f, true).y, 0.05f + 0.185f + 0.175f, 1e-6f);
  // Drawn, the limbs bend by 0.1 and a further 0.16 radians.
  matrices(bow, 1.0f, nock);
  EXPECT_NEAR(std::atan2(bow[1][1], bow[1][0]), 0.1f, 1e-5f);
  EXPECT_NEAR(std::atan2(bow[2][1], bow[2][0]), 0.26f, 1e-5f);
  // Part 4 is the lower limb's outer segment; it bends by the same sum, 0.1 + 0.16, with the sign
  // reversed.
  EXPECT_NEAR(std::atan2(bow[4][1], bow[4][0]), -0.26f, 1e-5f);
}

}  // namespace
}  // namespace ov_anim::viewmodel
