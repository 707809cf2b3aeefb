/*
 * Drives whole figures through `update` at 30 frames per second with a held, changed or released
 * emote code, then checks the emote state, the smoothed joint angles and the gear flags. This
 * covers the life of an emote from blend-in through switching to fade or standing up, and the
 * joints it may move with gear in hand, stowed or on a seat. The last test samples the key-pose
 * sequences directly. Expected numbers come from the tables and rates of the emote code, so
 * changing those means changing these tests.
 */
#include "ov_anim/player.hpp"

#include "ov_anim/testing/knight_script.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace ov_anim::player {
namespace {

constexpr float kFrame = 1.0f / 30.0f;

// A knight on foot, standing still with sword and shield in hand, apart from the emote code.
PlayerInput emote_input(std::uint8_t code) {
  PlayerInput in;
  in.grounded = 1;
  in.emote = code;
  return in;
}

TEST(PlayerEmotes, SitHeldThenReleasedSitsIdlesAndStandsWithoutFading) {
  PlayerFigure f = testing::make_knight();
  const PlayerInput sit = emote_input(5);
  float lowest_drop_target = 0.0f;
  // Long enough for the 1.5 s of sitting down and another 1.5 s of idling on the ground.
  for (int i = 0; i < 90; ++i) {  // 3 s
    update(f, kFrame, sit, nullptr);
    lowest_drop_target = std::min(lowest_drop_target, f.s.root_offset.y);
  }
  EXPECT_EQ(f.emote.kind, static_cast<std::uint8_t>(Emote::Sit));
  EXPECT_NEAR(f.emote.weight, 1.0f, 1e-3f);
  // Seated: the root settles toward −0.73 × leg scale.
  EXPECT_NEAR(f.s.root_offset.y, -0.73f * f.leg_scale, 0.02f);
  EXPECT_EQ(f.flags.sword_stowed, 1);
  EXPECT_LT(f.s.stance_weight, 0.05f);
  const PlayerInput none = emote_input(0);
  update(f, kFrame, none, nullptr);
  EXPECT_EQ(f.emote.ending, 1);
  // The update that saw the release has already advanced the stand-up by one step.
  int frames = 1;
  while (f.emote.kind != kNone && frames < 60) {
    EXPECT_EQ(f.emote.weight, 1.0f);  // no fade while standing up
    update(f, kFrame, none, nullptr);
    ++frames;
  }
  EXPECT_EQ(f.emote.kind, kNone);
  EXPECT_EQ(f.emote.weight, 0.0f);
  // The stand-up lasts 1 s, about 30 frames. Two frames of slack cover rounding in the summed
  // steps.
  EXPECT_NEAR(static_cast<float>(frames) * kFrame, 1.0f, 2.0f * kFrame);
}

TEST(PlayerEmotes, ABriefSitFadesInsteadOfStandingUp) {
  PlayerFigure f = testing::make_knight();
  // At the blend-in rate of 14 one frame leaves the weight below 0.5.
  update(f, kFrame, emote_input(5), nullptr);
  EXPECT_LT(f.emote.weight, 0.5f);
  // The weight is about 0.37 here, not above the 0.5 that standing up needs, so this frame already
  // fades.
  update(f, kFrame, emote_input(0), nullptr);
  EXPECT_EQ(f.emote.ending, 0);
  const float w = f.emote.weight;
  update(f, kFrame, emote_input(0), nullptr);
  // One fade step at rate 7 leaves e^(−7/30) ≈ 0.79 of the weight.
  EXPECT_NEAR(f.emote.weight, w * std::exp(-7.0f * kFrame), 1e-5f);
  // About 15 more frames bring the weight under the cut-off of 0.01; the bound keeps a failure
  // from looping forever.
  for (int i = 0; i < 60 && f.emote.kind != kNone; ++i) update(f, kFrame, emote_input(0), nullptr);
  EXPECT_EQ(f.emote.kind, kNone);
}

TEST(PlayerEmotes, CodesSwitchRestartAndStand) {
  PlayerFigure f = testing::make_knight();
  // Ten frames at rate 9 bring the weight to about 0.95, so a reset on the switch would show
  // clearly.
  for (int i = 0; i < 10; ++i) update(f, kFrame, emote_input(1), nullptr);
  const float w = f.emote.weight;
  update(f, kFrame, emote_input(2), nullptr);
  EXPECT_EQ(f.emote.kind, static_cast<std::uint8_t>(Emote::Cheer));
  EXPECT_FLOAT_EQ(f.emote.time, kFrame);  // restarted at 0, then one step
  EXPECT_GT(f.emote.weight, w);            // the weight carries over
  // Holding the code does not restart it.
  update(f, kFrame, emote_input(2), nullptr);
  EXPECT_FLOAT_EQ(f.emote.time, 2 * kFrame);
  // Low four bits pick the emote: 0x13 is Point.
  update(f, kFrame, emote_input(0x13), nullptr);
  EXPECT_EQ(f.emote.kind, static_cast<std::uint8_t>(Emote::Point));

  // Code 9 stands a sitter up.
  PlayerFigure s = testing::make_knight();
  // Two seconds, so the weight is well above 0.5 when the code changes.
  for (int i = 0; i < 60; ++i) update(s, kFrame, emote_input(5), nullptr);
  update(s, kFrame, emote_input(9), nullptr);
  EXPECT_EQ(s.emote.ending, 1);
  // The raw code is remembered even though it names no emote, so holding it does not trigger
  // again.
  EXPECT_EQ(s.emote.last_code, 9);
}

TEST(PlayerEmotes, CheerRaisesOneArmArmedAndBothStowed) {
  PlayerFigure armed = testing::make_knight();
  PlayerFigure stowed = testing::make_knight();
  PlayerInput in = emote_input(2);
  for (int i = 0; i < 30; ++i) update(armed, kFrame, in, nullptr);
  in.gear_stowed = 1;
  for (int i = 0; i < 30; ++i) update(stowed, kFrame, in, nullptr);
  EXPECT_EQ(armed.flags.sword_in_hand, 1);  // Cheer keeps the sword shown
  // The armed cheer aims the right shoulder at 1.70 to 1.95 and the stowed one at 2.70 to 2.95;
  // the limits leave room for the smoothing to lag.
  EXPECT_GT(armed.s.angles[kShoulderR][0], 1.5f);
  EXPECT_LT(armed.s.angles[kShoulderL][0], 1.0f);
  EXPECT_GT(stowed.s.angles[kShoulderR][0], 2.4f);
  EXPECT_GT(stowed.s.angles[kShoulderL][0], 2.4f);
  EXPECT_EQ(stowed.flags.sword_stowed, 1);
}

TEST(PlayerEmotes, ASeatedLaughMovesOnlyTheTrunkAndTheRightArm) {
  PlayerInput seated;
  seated.seated = 1;
  seated.seat_height_idle = 0.45f;
  PlayerFigure plain = testing::make_knight();
  PlayerFigure laughing = testing::make_knight();
  PlayerInput laugh = seated;
  laugh.emote = 7;
  // The laugh may raise the shared smoothing rate, so the two knights can near their seat pose at
  // different speeds. After 1.5 s both have settled, while the laugh is still in full swing.
  for (int i = 0; i < 45; ++i) {
    update(plain, kFrame, seated, nullptr);
    update(laughing, kFrame, laugh, nullptr);
  }
  for (const std::size_t j : {kShoulderL, kElbowL, kThighL, kThighR, kKneeL, kKneeR}) {
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(laughing.s.angles[j][k], plain.s.angles[j][k], 1e-4f) << j;
  }
  for (const std::size_t j : {kSpine, kNeck, kShoulderR, kElbowR}) EXPECT_NE(laughing.s.angles[j], plain.s.angles[j]);
  EXPECT_EQ(laughing.s.root_offset.y, plain.s.root_offset.y);  // no drop
}

TEST(PlayerEmotes, KeyPoseSequencesHoldTheirEndsAndEaseBetween) {
  const auto down = sit_down_keys();
  ASSERT_EQ(down.size(), 4u);
  // At or before the first key the result is that key, which names no joint here.
  EXPECT_EQ(sample_key_poses(down, -1.0f).joints[kHips].present, 0u);
  EXPECT_EQ(sample_key_poses(down, 0.0f).drop, 0.0f);
  const EmotePose end = sample_key_poses(down, 5.0f);
  EXPECT_FLOAT_EQ(end.drop, -0.73f);
  EXPECT_FLOAT_EQ(end.joints[kKneeR].x, -0.22f);
  // Halfway from 0.55 to 1.0 the smoothstep is 0.5; a joint named at one end only counts 0 at the other.
  const EmotePose mid = sample_key_poses(down, 0.775f);
  EXPECT_NEAR(mid.drop, (-0.42f - 0.73f) / 2.0f, 1e-5f);
  EXPECT_NEAR(mid.joints[kHips].x, (-0.2f + 0.45f) / 2.0f, 1e-5f);
  // Halfway between the empty key at 0 and the one at 0.55, the thigh counts as 0 in the first and
  // comes out present at half its angle.
  const EmotePose early = sample_key_poses(down, 0.275f);
  EXPECT_EQ(early.joints[kThighL].present, 1u);
  EXPECT_NEAR(early.joints[kThighL].x, 1.75f * 0.5f, 1e-5f);
  // The bow's 0.95 and 1.55 keys are one pose, the stand-up starts where sitting ended.
  EXPECT_EQ(sample_key_poses(bow_keys(), 1.2f).joints[kSpine].x, -0.42f);
  EXPECT_EQ(sample_key_poses(stand_up_keys(), 0.0f).joints[kKneeL].x, -0.12f);
  EXPECT_EQ(sample_key_poses(salute_keys(), 1.0f).joints[kElbowR].x, 2.25f);
  // An empty sequence yields no joints and no drop.
  EXPECT_EQ(sample_key_poses({}, 1.0f).drop, 0.0f);
}

}  // namespace
}  // namespace ov_anim::player
