/*
 * Pins the dressing rules and the per-person traits with small tables and fixed ids. The table
 * tests build each request by hand, without a realm, so `dress_request` is not exercised here. The
 * trait tests compare figures of the same id, where the hashed parts are equal and the remaining
 * difference comes from age or build.
 */
#include "ov_app/present/people/dress.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace ov_app::people::dress {

namespace {

TEST(PeopleDress, BodySlotByCoveringAgeSexAndHeight) {
  struct Case {
    bool covered;
    std::uint8_t outfit, age;
    bool female;
    float height;
    std::uint8_t slot;
  };
  // Heights lie on both sides of each limit, with 1.50 m exactly on the male one. The last two
  // rows are short enough for a child's body, so they show that covering and outfit 6 are tested
  // first.
  const Case cases[] = {
      {false, 0, 0, true, 1.40f, kChild},  {false, 0, 0, true, 1.45f, kWoman}, {false, 0, 0, false, 1.45f, kChild},
      {false, 0, 0, false, 1.50f, kMan},   {false, 0, 1, true, 1.30f, kWoman}, {true, 0, 0, true, 1.30f, kMan},
      {false, 6, 0, true, 1.30f, kMan},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(body_slot(c.covered, c.outfit, c.age, c.female, c.height), c.slot) << c.height << " " << c.female;
  }
}

TEST(PeopleDress, WealthWordsAndHeldItems) {
  EXPECT_EQ(wealth_of("comfortable"), 2);
  EXPECT_EQ(wealth_of("poor"), 0);
  EXPECT_EQ(wealth_of("plain"), 1);
  EXPECT_EQ(wealth_of(""), 1);

  struct Case {
    std::uint8_t role, sex;
    std::string_view work;
    std::uint8_t without_work;
    DressClass dressed;
  };
  // Role 0 appears with an empty `work` and the flag both off and on, which shows that the flag
  // alone empties the hand. Role 28 has no case of its own and takes the default.
  const Case cases[] = {
      {12, 0, "carpenter", 0, {5, 1}}, {12, 0, "master cooper", 0, {5, 1}}, {12, 0, "tanner", 0, {5, 0}},
      {0, 1, "", 0, {0, 3}},           {0, 0, "", 0, {0, 2}},               {0, 0, "", 1, {0, 0}},
      {7, 1, "", 0, {2, 5}},           {7, 0, "", 0, {5, 5}},               {25, 1, "", 0, {2, 3}},
      {9, 0, "", 0, {5, 4}},           {28, 0, "", 0, {5, 0}},
  };
  for (const Case& c : cases) {
    DressRequest r;
    r.role = c.role;
    r.sex = c.sex;
    r.work = c.work;
    r.without_work = c.without_work;
    EXPECT_EQ(dress_class(r), c.dressed) << int{c.role} << " " << c.work;
  }
}

TEST(PeopleDress, GuardsVaryByVariationAndIndex) {
  struct Case {
    std::uint8_t role;
    std::uint32_t person;
    std::uint8_t held, option1, option2;
  };
  // Kind 9 always holds item 4; kind 10 by (variation + index) mod 3: 1 → 4, 2 → 0, 0 → 7.
  const Case cases[] = {{9, 3, 4, 1, 0}, {10, 4, 4, 1, 0}, {10, 5, 0, 1, 1}, {10, 6, 7, 0, 0}};
  // The variation stays at 0, so the index alone picks the branch. Index 3 leaves remainder 0, yet
  // role 9 still holds item 4.
  for (const Case& c : cases) {
    DressRequest r;
    r.role = c.role;
    r.person = c.person;
    const DressInput in = dress_input(r, dress_class(r));
    EXPECT_EQ(in.held, c.held) << c.person;
    EXPECT_EQ(in.options[0], c.option1) << c.person;
    EXPECT_EQ(in.options[1], c.option2) << c.person;
    EXPECT_EQ(in.options[3], 1) << c.person;
  }
}

TEST(PeopleDress, HashAndTraitsFollowTheIdentifier) {
  // The expected doubles are cast to float so that they round as the hash does, which allows an
  // exact comparison.
  EXPECT_EQ(person_hash(7, 0x67ec62deu), static_cast<float>(0.13316305936314166));
  EXPECT_EQ(person_hash(12345, 0x8ff9ebc4u), static_cast<float>(0.3622997305355966));
  EXPECT_EQ(person_hash(0, 0), 0.0f);

  const MotionTraits a = motion_traits(42, 2, 1, 0);
  EXPECT_EQ(a, motion_traits(42, 2, 1, 0));
  EXPECT_NE(a, motion_traits(43, 2, 1, 0));
  // The old lean forward by 0.12 more, and slow their traits 7 by 0.84.
  const MotionTraits young = motion_traits(42, 1, 1, 0), old = motion_traits(42, 1, 2, 0);
  EXPECT_FLOAT_EQ(old.lean - young.lean, 0.12f);
  EXPECT_FLOAT_EQ(old.trait[6], young.trait[6] * 0.84f);
  // A broad build drops the shoulder by 0.1 more.
  EXPECT_NEAR(a.shoulder - young.shoulder, 0.1f, 1e-6f);
  for (const PostureBone& bone : posture(a)) {
    const ov_anim::Quat& q = bone.rotation;
    EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-5f) << bone.bone;
  }
}

}  // namespace
}  // namespace ov_app::people::dress
