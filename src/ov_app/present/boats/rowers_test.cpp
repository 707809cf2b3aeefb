#include "ov_app/present/boats/rowers.hpp"

#include "ov_assets/figures/folk_parts.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace ov_app::boats {
namespace {

TEST(Rowers, TheStartUpRecordIsTheBroaderManOfKey4100WithAFullEyePath) {
  const RowerRecord r = rower_figure(body_of(kRowerLooks));
  // From looks bytes 1 to 4, which are 0, 0, 1 and 4: build 1 << 8 is 0x100 and height step 4 <<
  // 12 is 0x4000, together 0x4100.
  EXPECT_EQ(r.body_key, 0x4100u);
  EXPECT_EQ(r.body_model, "body/man_dressed");
  ASSERT_EQ(r.rig.bones.size(), 29u);
  // These names tie the rig to the bare bone numbers that rowers.cpp uses for the eyes, mouth and
  // gear; a bone inserted earlier in the rig would shift them all.
  EXPECT_EQ(r.rig.bones[6].name, "eyeL");
  EXPECT_EQ(r.rig.bones[7].name, "eyeR");
  EXPECT_EQ(r.rig.bones[8].name, "mouth");
  EXPECT_EQ(r.rig.bones[23].name, "shieldL");
  EXPECT_EQ(r.rig.bones[28].name, "stowStaff");
  EXPECT_FALSE(r.knight_binding || r.body_binding);
  EXPECT_TRUE(r.dress.empty() && r.knight_palette.empty() && r.body_palette.empty());
  // The seated eyes sit above the seat and move through the stroke.
  for (const auto& p : r.eye_path) EXPECT_GT(p[1], 0.4f);
  // Points 0 and 32 are half a stroke apart, 1.3 s, so equal values would mean that the clip was
  // not sampled.
  EXPECT_NE(r.eye_path[0], r.eye_path[32]);
  LooksBytes slight = kRowerLooks;
  slight[2] = 1;  // form 1: the slighter body
  EXPECT_EQ(rower_figure(body_of(slight)).body_model, "body/woman_dressed");
}

TEST(Rowers, RowersOfOneBodyShareARecordAndEachLookAndGearGetsAnEntry) {
  std::vector<RowerRecord> records;
  records.push_back(rower_figure(body_of(kRowerLooks)));
  LooksBytes red_hair = kRowerLooks;
  // Byte 10 is the hair, which lies outside the body bytes: the record stays the same and only the
  // dress entry differs.
  red_hair[10] = 7;
  LooksBytes helmet = kRowerLooks;
  helmet[0] = 1;  // the helmet flag is not part of the body
  LooksBytes taller = kRowerLooks;
  taller[4] = 6;
  EXPECT_EQ(rower_record_for(records, kRowerLooks), 0u);
  EXPECT_EQ(rower_record_for(records, red_hair), 0u);
  EXPECT_EQ(rower_record_for(records, helmet), 0u);
  EXPECT_EQ(records.size(), 1u);
  EXPECT_EQ(rower_record_for(records, taller), 1u);
  EXPECT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1].body_key, 0x6100u);

  // Taken after the last record is added, since growth of the vector would leave the reference
  // dangling.
  RowerRecord& r = records[0];
  EXPECT_EQ(dress_entry_for(r, kRowerLooks, 0), 0u);
  EXPECT_EQ(dress_entry_for(r, red_hair, 0), 1u);
  EXPECT_EQ(dress_entry_for(r, kRowerLooks, 0x100), 2u) << "other gear, another entry";
  EXPECT_EQ(dress_entry_for(r, red_hair, 0), 1u) << "seen before";
  ASSERT_EQ(r.dress.size(), 3u);
  EXPECT_NE(r.dress[0].hair, r.dress[1].hair);
  EXPECT_EQ(r.dress[0].skin, r.dress[1].skin);
  EXPECT_EQ(r.dress[0].hair, figures::hair_colour(3));
}

// One record is posed for all the cases in turn, so a scale left over from the case before would
// show: the bow hides the shield, and the staff after it must bring it back.
TEST(Rowers, TheHeldCodeChoosesTheStowedWeaponShown) {
  struct Case {
    std::uint8_t held;
    std::uint8_t k;
    float sword, shield, bow, staff;
  };
  const Case cases[] = {
      {0, 6, 1, 1, 0, 0},  // sword and shield
      {1, 7, 0, 0, 1, 0},  // a bow: no shield on the back either
      {2, 0, 0, 1, 0, 1},  // a staff
      {7, 5, 0, 1, 0, 1},
      {9, 6, 1, 1, 0, 0},  // past the codes: a sword
  };
  RowerRecord r = rower_figure(body_of(kRowerLooks));
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.held));
    EXPECT_EQ(stowed_kind(c.held), c.k);
    pose_rower(r, 0.4f, stowed_kind(c.held));
    // Refers to the record's own pose, so it shows the scales as the pose_rower call just above
    // left them.
    const std::vector<float>& s = r.pose.scales;
    EXPECT_EQ(s[25], c.sword);
    EXPECT_EQ(s[26], c.shield);
    EXPECT_EQ(s[27], c.bow);
    EXPECT_EQ(s[28], c.staff);
    for (const std::size_t hidden : {8u, 15u, 16u, 23u}) EXPECT_EQ(s[hidden], 0.0f) << hidden;
    EXPECT_EQ(s[24], 1.0f) << "the plume";
  }
}

// The phases are exact binary fractions, so the samples can be compared for equality. 63.5 / 64
// gives u = 63.5: point 63 blended half and half with point 0. A phase of 2.125 keeps the fraction
// 0.125 and gives point 8.
TEST(Rowers, TheEyePhaseWrapsAtOne) {
  struct Case {
    float phase;
    EyeSample want;
  };
  const Case cases[] = {
      {0.0f, {0, 1, 0.0f}},       {1.0f, {0, 1, 0.0f}},      {0.5f, {32, 33, 0.0f}},
      {63.5f / 64.0f, {63, 0, 0.5f}}, {-0.25f, {48, 49, 0.0f}}, {2.125f, {8, 9, 0.0f}},
  };
  for (const Case& c : cases) EXPECT_EQ(eye_sample(c.phase), c.want) << c.phase;
}

TEST(Rowers, TheEyeRidesTheBoatAndAtRestHoldsTheStrokeAtOnePointFiftyFive) {
  const RowerRecord r = rower_figure(body_of(kRowerLooks));
  ov_sim::view::BoatView boat;
  boat.pos = {100.0, 2.0, -40.0};
  // Phase 0 reads point 0 with no weight on point 1, so the expected eye can be worked out from
  // that one point.
  boat.phase = 0.0;
  const auto [eye, look] = eye_point(boat, r);
  // Unturned, the boat's +x and +z are the world's −x and −z.
  const auto& e = r.eye_path[0];
  EXPECT_NEAR(eye.x, 100.0 - e[0], 1e-5);
  EXPECT_NEAR(eye.y, 2.0 + e[1] + 0.2018, 1e-5);
  EXPECT_NEAR(eye.z, -40.0 - (e[2] + 0.1), 1e-5);
  EXPECT_NEAR(look.y - eye.y, 0.08, 1e-5);
  EXPECT_NEAR(eye.z - look.z, 0.34, 1e-5) << "the look point lies towards the bow";

  ov_sim::view::BoatView resting = boat;
  resting.oars_idle = 1;
  resting.phase = 0.3;  // not read at rest
  ov_sim::view::BoatView at_hands_away = boat;
  // 1.55 / 2.6 is about 0.596, the resting phase, which falls between points 38 and 39; both boats
  // must read the same blend.
  at_hands_away.phase = 1.55;
  const auto rest_eye = eye_point(resting, r).first;
  const auto stroke_eye = eye_point(at_hands_away, r).first;
  EXPECT_NEAR(rest_eye.x, stroke_eye.x, 1e-5);
  EXPECT_NEAR(rest_eye.y, stroke_eye.y, 1e-5);
  EXPECT_NEAR(rest_eye.z, stroke_eye.z, 1e-5);
}

std::vector<std::string> folk_table(bool with_fist) {
  std::vector<std::string> names(ov_assets::figures::kFolkParts.begin(), ov_assets::figures::kFolkParts.end());
  // The entry is renamed and not removed, so the later parts keep their bits while the name
  // "fist-right" can no longer be found.
  if (!with_fist) names[48] = "mitten-right";
  return names;
}

TEST(Rowers, TheOarsmanClosesHisRightHandWhenTheManHasAFist) {
  const std::uint64_t kOpen = std::uint64_t{1} << 47, kFist = std::uint64_t{1} << 48;
  const std::uint64_t plain = ov_assets::figures::parts_mask(ov_assets::figures::FolkLook{});
  // Without this bit set beforehand, the check below that the open hand is cleared would prove
  // nothing.
  ASSERT_NE(plain & kOpen, 0u) << "the default look shows its open right hand";
  const std::vector<std::string> with = folk_table(true), without = folk_table(false);
  const std::uint64_t fisted = oarsman_mask(with);
  EXPECT_EQ(fisted & kOpen, 0u);
  EXPECT_NE(fisted & kFist, 0u);
  // Apart from the two hand bits, the swap must leave the default look as it was.
  EXPECT_EQ(fisted & ~(kOpen | kFist), plain & ~(kOpen | kFist));
  EXPECT_EQ(oarsman_mask(without), plain) << "no fist in the table: the open hand stays";
}

TEST(Rowers, TheHeadlessMaskDropsHeadHairBeardAndHatParts) {
  const std::vector<std::string> names = folk_table(true);
  // Starting from all ones, a zero bit can only have been cleared by headless_mask.
  const std::uint64_t headless = headless_mask(~std::uint64_t{0}, names);
  for (std::size_t i = 0; i < names.size(); ++i) {
    const bool head = names[i].starts_with("head-") || names[i].starts_with("hair-") ||
                      names[i].starts_with("beard-") || names[i].starts_with("hat-");
    EXPECT_EQ((headless >> i) & 1u, head ? 0u : 1u) << names[i];
  }
  EXPECT_EQ((headless >> 0) & 1u, 1u) << "the body stays";
}

TEST(Rowers, AManWhoseJointsDoNotBindMakesNoCrewFigure) {
  const std::vector<std::string> parts = folk_table(true);
  const std::vector<std::string> odd{"root", "tentacle"};
  EXPECT_FALSE(crew_figure(odd, parts).has_value());
  const std::vector<std::string> fine{"hips", "spine", "head", "handR"};
  std::optional<CrewFigure> crew = crew_figure(fine, parts);
  ASSERT_TRUE(crew.has_value());
  EXPECT_EQ(crew->rig.bones.size(), 23u);
  // The palette follows the four joints given here, not the 23 bones of the rig.
  EXPECT_EQ(crew->palette.size(), 4u);
  pose_crew(*crew, 0.85f);
  // Joint 2 is "head". crew_figure fills the palette with identity matrices, so another value
  // shows that pose_crew wrote to it.
  EXPECT_NE(crew->palette[2], ov_anim::kIdentityMatrix) << "the head moves with the stroke";
}

}  // namespace
}  // namespace ov_app::boats
