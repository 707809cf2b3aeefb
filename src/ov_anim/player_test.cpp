/*
 * Feeds `PlayerInput` records to figures frame by frame and checks what `update` leaves in them:
 * smoothed angles, output values, gear flags, bone scales and the solved model. Most tests run
 * long enough for the exponential smoothing to settle and then compare with the target; those that
 * check a rate compare a single step instead. The groups cover rest and gait, acts and weapon
 * sets, climbing, seat and rowing, and broken input. The closing tests check that a scripted run
 * repeats exactly without allocating and that Euler angles read back their rotation. The updates
 * pass no ground, so the feet find it flat at the figure's height.
 */
#include "ov_anim/player.hpp"

#include "ov_anim/knight_clips.hpp"
#include "ov_anim/testing/knight_script.hpp"
#include "ov_base/math.hpp"
#include "ov_base/testing/counting_new.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace ov_anim::player {
namespace {

constexpr float kStep = 1.0f / 30.0f;

// On foot and still, with no act. The input's default of `grounded` is 0, so tests of a stance
// need this.
PlayerInput standing() {
  PlayerInput in;
  in.grounded = 1;
  return in;
}

void run(PlayerFigure& f, const PlayerInput& in, int frames, float dt = kStep) {
  for (int i = 0; i < frames; ++i) update(f, dt, in, nullptr);
}

// The gear rig's bone `name` of the figure's solved pose.
float scale_of(const PlayerFigure& f, const char* name) { return f.pose.scales.at(*f.rig.find(name)); }

// The share of the distance that one smoothing step covers. It is computed in double and narrowed
// at the end, as the emote code does, so single-step checks can be tight. At rate 20 and 1/30 s it
// is about 0.49.
float alpha_of(float rate, float dt) { return 1.0f - static_cast<float>(ov_base::exp(-double(rate) * double(dt))); }

TEST(PlayerFigure, ANewFigureHoldsSwordAndShieldWithTheStowedGearHidden) {
  const PlayerFigure f = testing::make_knight();
  EXPECT_EQ(f.rig.bones.size(), 29u);
  EXPECT_EQ(f.leg_rig.bones.size(), 8u);
  EXPECT_EQ(f.clip_pose.rotations.size(), 12u);
  // Gear is shown or hidden by the scale of its bone: 1 shows it, 0 hides it.
  EXPECT_EQ(scale_of(f, "propR"), 1.0f);
  EXPECT_EQ(scale_of(f, "shieldL"), 1.0f);
  EXPECT_EQ(scale_of(f, "mouth"), 0.0f);
  EXPECT_EQ(scale_of(f, "propLoad"), 0.0f);
  for (const char* stowed : {"stowSword", "stowShield", "stowBow", "stowStaff"}) EXPECT_EQ(scale_of(f, stowed), 0.0f);
  EXPECT_EQ(f.flags.staff_kind, kNone);
  EXPECT_EQ(f.emote.kind, kNone);
  EXPECT_EQ(f.climb.move, kNone);
  EXPECT_FLOAT_EQ(f.out.head_height, f.height + 0.25f);
  EXPECT_FLOAT_EQ(f.out.bow_aim, 0.55f);
  EXPECT_FLOAT_EQ(f.out.staff_glow, 1.0f);
  // The two scales are measured against a hip height of 0.82 m and a body height of 1.8 m.
  EXPECT_FLOAT_EQ(f.leg_scale, f.proportions.hip_height / 0.82f);
  EXPECT_FLOAT_EQ(f.body_scale, f.height / 1.8f);
  // The solved pose is valid at once: the head sits above the hips.
  EXPECT_GT(f.model.positions.at(5).y, f.model.positions.at(1).y);
}

TEST(PlayerFigure, PhaseSeedsStartTheClocksApartSoBreathingDiffers) {
  PlayerFigure a = testing::make_knight(0.0f);
  PlayerFigure b = testing::make_knight(0.37f * 7.0f);
  // The seed is the start of the clock itself, so the difference between the clocks is the seed.
  EXPECT_FLOAT_EQ(b.s.clock - a.s.clock, 0.37f * 7.0f);
  run(a, standing(), 20);
  run(b, standing(), 20);
  EXPECT_NE(a.s.angles[kSpine][0], b.s.angles[kSpine][0]);
  EXPECT_NE(a.s.plume, b.s.plume);
}

TEST(PlayerFigure, AStepOfNoTimeChangesNothing) {
  PlayerFigure f = testing::make_knight();
  PlayerInput walk = standing();
  walk.speed = 2.0f;
  walk.emote = 1;
  // Walk and wave first, so that speed, angles and emote hold values that a stray step would
  // change.
  for (int i = 0; i < 20; ++i) {
    walk.position.z -= 2.0f * kStep;
    update(f, kStep, walk, nullptr);
  }
  const Smoothing before = f.s;
  const EmoteState emote = f.emote;
  // Speed, crouch and act all differ from the walk, so their targets differ too; with a dt of 0
  // none of it may reach the smoothed state.
  PlayerInput other = walk;
  other.speed = 0.0f;
  other.crouching = 1;
  other.act = kStrike;
  update(f, 0.0f, other, nullptr);
  EXPECT_EQ(f.s.clock, before.clock);
  EXPECT_EQ(f.s.angles, before.angles);
  EXPECT_EQ(f.s.speed, before.speed);
  EXPECT_EQ(f.s.stance_weight, before.stance_weight);
  EXPECT_EQ(f.s.swim_weight, before.swim_weight);
  EXPECT_EQ(f.s.clip_weight, before.clip_weight);
  EXPECT_EQ(f.s.shield_raise, before.shield_raise);
  EXPECT_EQ(f.emote.weight, emote.weight);
  EXPECT_EQ(f.emote.time, emote.time);
}

TEST(PlayerFigure, ThirtyStepsFromRestStowedStandBreathing) {
  PlayerFigure f = testing::make_knight();
  PlayerInput in;
  in.gear_stowed = 1;
  std::vector<float> spine;
  for (int i = 0; i < 30; ++i) {
    update(f, kStep, in, nullptr);
    spine.push_back(f.s.angles[kSpine][0]);
  }
  // Stowed sword and shield move from the hand and arm to the stowed bones, and the scales must
  // agree with the flags.
  EXPECT_EQ(f.flags.sword_in_hand, 0);
  EXPECT_EQ(f.flags.shield_on_arm, 0);
  EXPECT_EQ(f.flags.sword_stowed, 1);
  EXPECT_EQ(f.flags.shield_stowed, 1);
  EXPECT_EQ(scale_of(f, "stowSword"), 1.0f);
  EXPECT_EQ(scale_of(f, "stowShield"), 1.0f);
  EXPECT_EQ(scale_of(f, "propR"), 0.0f);
  EXPECT_EQ(scale_of(f, "shieldL"), 0.0f);
  // Breathing: the spine keeps moving around its base lean of 0.05.
  EXPECT_NE(spine[29], spine[20]);
  EXPECT_NEAR(spine[29], 0.05f, 0.03f);
  EXPECT_TRUE(testing::finite_knight(f));
}

TEST(PlayerFigure, AFigureFirstSeenHighOnAHillStandsThereFromItsFirstFrame) {
  // The stance's ground follows the feet with a spring: it must start under them, not at the world's zero.
  for (const float height : {0.0f, 17.0f, -40.0f, 900.0f}) {
    PlayerFigure f = testing::make_knight();
    PlayerInput in = standing();
    in.position = {3.0f, height, -2.0f};
    for (int i = 0; i < 20; ++i) {
      update(f, kStep, in, nullptr);
      // The offset is relative to the figure, so the same height is expected at any altitude. A
      // ground that started at zero would be far off at 900 m.
      EXPECT_NEAR(f.s.hips_offset.y, f.proportions.hip_height, 0.15f) << "at " << height << " m, frame " << i;
    }
  }
}

TEST(PlayerFigure, StandingStillDropsTheGaitWhateverThePhase) {
  PlayerFigure a = testing::make_knight();
  PlayerFigure b = testing::make_knight();
  // Two frames put the feet down first, so the phases set next are not overwritten by the first
  // update.
  run(a, standing(), 2);
  run(b, standing(), 2);
  b.legs.feet.phase = 0.37;
  a.legs.feet.phase = 0.81;
  // Two seconds let the difference made by the two phases die away before the comparison.
  run(a, standing(), 60);
  run(b, standing(), 60);
  for (const std::size_t j : {kShoulderL, kShoulderR, kElbowL, kElbowR, kHips}) {
    EXPECT_NEAR(a.s.angles[j][0], b.s.angles[j][0], 1e-5f) << j;
    EXPECT_NEAR(a.s.angles[j][1], b.s.angles[j][1], 1e-5f) << j;
  }
  // The resting arm targets with sword and shield: the right shoulder is held a little further
  // forward than the left.
  EXPECT_NEAR(a.s.angles[kShoulderL][0], 0.35f, 1e-4f);
  EXPECT_NEAR(a.s.angles[kShoulderR][0], 0.45f, 1e-4f);
  EXPECT_NEAR(a.s.angles[kElbowR][0], 0.7f, 1e-4f);
}

TEST(PlayerFigure, FastSpeedsCapTheSmoothedSpeedAndTheFootstepNeedsPace) {
  PlayerFigure f = testing::make_knight();
  PlayerInput in = standing();
  in.speed = 10.0f;
  for (int i = 0; i < 90; ++i) {
    // The position moves along with the stated speed, since the feet step by where the figure
    // really is.
    in.position.z -= 10.0f * kStep;
    update(f, kStep, in, nullptr);
  }
  // The smoothed speed is a ratio: 1 m/s settles at 0.2 below, so 10 m/s would give 2.0 without
  // the cap at 1.4.
  EXPECT_NEAR(f.s.speed, 1.4f, 1e-3f);

  // At 1 m/s the smoothed speed settles at 0.2: no footstep however the feet land.
  PlayerFigure slow = testing::make_knight();
  in.speed = 1.0f;
  int steps = 0;
  for (int i = 0; i < 120; ++i) {
    in.position.z -= kStep;
    update(slow, kStep, in, nullptr);
    steps += slow.flags.footstep;
  }
  EXPECT_NEAR(slow.s.speed, 0.2f, 1e-3f);
  EXPECT_EQ(steps, 0);
  // At 3 m/s the feet land and are heard.
  in.speed = 3.0f;
  // The same figure speeds up, so this also shows that footsteps begin once the smoothed speed
  // rises.
  for (int i = 0; i < 120; ++i) {
    in.position.z -= 3.0f * kStep;
    update(slow, kStep, in, nullptr);
    steps += slow.flags.footstep;
  }
  EXPECT_GT(steps, 2);
}

TEST(PlayerFigure, SwingsOfNoDurationHoldTheirStartingValues) {
  // The right arm expected for an act and swing style, once the smoothing has settled.
  struct Case {
    std::uint8_t act;
    std::uint8_t style;
    std::array<float, 3> shoulder;
    float elbow;
  };
  // Each act starts where the one before it ends, so with progress held at 0 a strike shows the
  // wind-up pose and a recovery shows the strike pose.
  const Case cases[] = {
      {kWindUp, 0, {0.45f, 0.0f, 0.1f}, 0.7f},   // the current targets
      {kStrike, 0, {1.4f, -1.1f, 0.2f}, 0.4f},   // the wind-up
      {kRecover, 0, {1.3f, 1.0f, 0.0f}, 0.2f},   // the strike
      {kStrike, 1, {1.5f, 1.0f, 0.0f}, 1.0f},
      {kRecover, 2, {0.7f, 0.0f, 0.1f}, 0.1f},
      {kRecover, 9, {0.7f, 0.0f, 0.1f}, 0.1f},   // styles above 2 read as 2
  };
  for (const Case& c : cases) {
    PlayerFigure f = testing::make_knight();
    PlayerInput in = standing();
    in.act = c.act;
    in.swing_style = c.style;
    in.act_elapsed = 0.5f;
    // With no planned length the elapsed 0.5 s must not count as progress.
    in.act_duration = 0.0f;
    run(f, in, 60);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(f.s.angles[kShoulderR][k], c.shoulder[k], 1e-4f) << int(c.act);
    EXPECT_NEAR(f.s.angles[kElbowR][0], c.elbow, 1e-4f) << int(c.act);
    // The left shoulder is held at 0.6 in every one of these swings, against 0.35 at rest.
    EXPECT_NEAR(f.s.angles[kShoulderL][0], 0.6f, 1e-4f);
  }
}

TEST(PlayerFigure, TheShieldRisesOnlyWhenTheActAllowsABlock) {
  PlayerFigure f = testing::make_knight();
  PlayerInput in = standing();
  in.blocking = 1;
  in.act = kStrike;
  in.act_duration = 0.3f;
  run(f, in, 10);
  // Exactly 0: the raise must never have begun during the strike, not merely have stayed small.
  EXPECT_EQ(f.s.shield_raise, 0.0f);

  PlayerFigure g = testing::make_knight();
  // The rest rotation is copied before any update turns the bone.
  const Quat rest = g.pose.rotations.at(*g.rig.find("shieldL"));
  in.act = kNoAct;
  update(g, kStep, in, nullptr);
  // A single step from 0 equals the smoothing share, which pins the rate at 20 per second.
  EXPECT_NEAR(g.s.shield_raise, alpha_of(20.0f, kStep), 1e-6f);
  run(g, in, 60);
  EXPECT_NEAR(g.s.shield_raise, 1.0f, 1e-4f);
  // From a quarter turn about Y toward a quarter turn about −X.
  const Quat up = g.pose.rotations.at(*g.rig.find("shieldL"));
  EXPECT_GT(rest.y, 0.6f);
  EXPECT_NEAR(up.x, -0.7071068f, 1e-3f);
  EXPECT_NEAR(up.y, 0.0f, 1e-3f);
  // The left shoulder lifts to 1.45 from its resting 0.35 to bring the shield up.
  EXPECT_NEAR(g.s.angles[kShoulderL][0], 1.45f, 1e-4f);
}

TEST(PlayerFigure, AFinishedClimbFadesAtSevenOnItsLastFrame) {
  PlayerFigure f = testing::make_knight();
  PlayerInput in;
  in.climb_move = 0;
  in.climb_progress = 1.0f;
  in.climb_heading = 1.2f;
  // Reaches nearly full weight with the move finished, so the fade starts from a known point.
  run(f, in, 40);
  EXPECT_NEAR(f.s.clip_weight, 1.0f, 1e-3f);
  EXPECT_FLOAT_EQ(f.out.heading, 1.2f);
  EXPECT_EQ(f.flags.sword_stowed, 1);  // gear away while climbing
  const float w = f.s.clip_weight;
  in.climb_move = kNone;
  update(f, kStep, in, nullptr);
  // The fade starts on the very frame the move ends and keeps e^(−7/30) ≈ 0.79 of the weight per
  // frame.
  EXPECT_NEAR(f.s.clip_weight, w * (1.0f - alpha_of(7.0f, kStep)), 1e-6f);
  // Move and progress stay remembered so that the fading overlay keeps its last pose, while the
  // heading goes back to the body's at once.
  EXPECT_EQ(f.climb.move, 0);
  EXPECT_FLOAT_EQ(f.climb.progress, 1.0f);
  EXPECT_FLOAT_EQ(f.out.heading, 0.0f);
  int frames = 1;
  // Falling from 1 to 0.002 takes about 27 frames; the bound of 200 ends the loop if the fade
  // stalls.
  while (f.s.clip_weight >= 0.002f && frames < 200) {
    update(f, kStep, in, nullptr);
    ++frames;
  }
  EXPECT_LT(frames, 200);
  EXPECT_EQ(f.climb.move, 0);  // the memory is kept
}

TEST(PlayerFigure, TheVaultShowsItsLastPoseAtFullWeight) {
  PlayerFigure f = testing::make_knight();
  PlayerInput in;
  in.climb_move = 0;
  in.climb_progress = 1.0f;
  run(f, in, 60);
  const KnightClips& set = knight_clips();
  Pose last = Pose::identity(12);
  // Move 0 is the clip at index 0, and progress 1 is its end.
  set.clips[0].sample(1.0f, last);
  // Spine is clip bone 2, figure joint 1.
  const Quat shown = f.joints[kSpine];
  // The absolute value is needed because q and −q are the same rotation. At full weight the clip
  // replaces the stance on this joint.
  EXPECT_NEAR(std::fabs(dot(shown, last.rotations[2])), 1.0f, 1e-3f);
}

TEST(PlayerFigure, TheBowDrawsOnFootAndRestsOnHorseback) {
  PlayerFigure f = testing::make_knight();
  PlayerInput in = standing();
  in.weapon_set = kBow;
  in.act = kBowDraw;
  in.act_elapsed = 0.4f;
  update(f, kStep, in, nullptr);
  EXPECT_EQ(f.flags.drawing, 1);
  // The draw grows with the elapsed time, 0.4 after 0.4 s, and stops at 1 when the string is held
  // for longer, as the 2.5 s below show.
  EXPECT_FLOAT_EQ(f.out.bow_draw, 0.4f);
  EXPECT_FLOAT_EQ(f.out.bow_aim, 1.0f);
  EXPECT_EQ(f.flags.bow_in_hand, 1);
  in.act_elapsed = 2.5f;
  update(f, kStep, in, nullptr);
  EXPECT_FLOAT_EQ(f.out.bow_draw, 1.0f);

  PlayerFigure r = testing::make_knight();
  in.riding = 1;
  in.act_elapsed = 0.4f;
  run(r, in, 30);
  EXPECT_EQ(r.flags.drawing, 1);
  // On horseback the bow still draws by the same measure, but the aim stays at its resting 0.55.
  EXPECT_FLOAT_EQ(r.out.bow_aim, 0.55f);
  EXPECT_FLOAT_EQ(r.out.bow_draw, 0.4f);
  // No aiming pose: the arms hold the reins.
  EXPECT_LT(r.s.angles[kShoulderL][0], 1.6f);
  EXPECT_GT(r.s.angles[kShoulderL][1], 0.0f);
}

TEST(PlayerFigure, WeaponSetsShowTheirGear) {
  // A weapon set, whether its gear is stowed, and the flags it must give.
  struct Case {
    std::uint8_t set;
    std::uint8_t stowed;
    Flags flags;  // the visibility flags and staff kind compared
  };
  auto flags = [](std::uint8_t sword, std::uint8_t shield, std::uint8_t bow, std::uint8_t staff, std::uint8_t ss,
                  std::uint8_t sh, std::uint8_t bs, std::uint8_t st, std::uint8_t kind) {
    Flags f;
    f.sword_in_hand = sword;
    f.shield_on_arm = shield;
    f.bow_in_hand = bow;
    f.staff_in_hand = staff;
    f.sword_stowed = ss;
    f.shield_stowed = sh;
    f.bow_stowed = bs;
    f.staff_stowed = st;
    f.staff_kind = kind;
    return f;
  };
  // A staff set carries the shield stowed whether or not the staff is in hand, and its kind is
  // reported only while held. Set 8 still counts as a staff; from 9 on nothing is in hand.
  const Case cases[] = {
      {6, 0, flags(1, 1, 0, 0, 0, 0, 0, 0, kNone)}, {6, 1, flags(0, 0, 0, 0, 1, 1, 0, 0, kNone)},
      {7, 0, flags(0, 0, 1, 0, 0, 0, 0, 0, kNone)}, {7, 1, flags(0, 0, 0, 0, 0, 0, 1, 0, kNone)},
      {3, 0, flags(0, 0, 0, 1, 0, 1, 0, 0, 3)},     {3, 1, flags(0, 0, 0, 0, 0, 1, 0, 1, kNone)},
      {8, 0, flags(0, 0, 0, 1, 0, 1, 0, 0, 8)},     {9, 0, flags(0, 0, 0, 0, 0, 0, 0, 0, kNone)},
      {9, 1, flags(0, 0, 0, 0, 0, 1, 0, 0, kNone)}, {200, 1, flags(0, 0, 0, 0, 0, 1, 0, 0, kNone)},
  };
  for (const Case& c : cases) {
    PlayerFigure f = testing::make_knight();
    PlayerInput in = standing();
    in.weapon_set = c.set;
    in.gear_stowed = c.stowed;
    // One update is enough, because the flags are set directly and not smoothed.
    update(f, kStep, in, nullptr);
    const Flags& g = f.flags;
    // Compares the gear fields alone; the act 12, footstep and drawing flags are left out.
    const auto row = [](const Flags& x) {
      return std::array<int, 9>{x.sword_in_hand, x.shield_on_arm, x.bow_in_hand,  x.staff_in_hand, x.sword_stowed,
                                x.shield_stowed, x.bow_stowed,    x.staff_stowed, x.staff_kind};
    };
    EXPECT_EQ(row(g), row(c.flags)) << "set " << int(c.set) << " stowed " << int(c.stowed);
  }
}

TEST(PlayerFigure, TheStaffGlowsBrighterWhileChannelling) {
  PlayerFigure f = testing::make_knight();
  PlayerInput in = standing();
  in.weapon_set = 2;
  in.act = kChannel;
  in.act_duration = 2.0f;
  in.act_elapsed = 0.5f;
  update(f, kStep, in, nullptr);
  // Half a second into the channel the glow is multiplied by 2.8.
  const float m = 2.0f + 1.6f * 0.5f;
  // The pulse is taken from the clock after the update has advanced it. Without the multiplier it
  // swings between 0.70 and 1.00.
  EXPECT_NEAR(f.out.staff_glow, (0.85f + 0.15f * sin_f32(3.0f * f.s.clock)) * m, 1e-5f);
  // An act with no duration gives no multiplier, and the glow falls back within the same frame
  // without smoothing.
  in.act_duration = 0.0f;
  update(f, kStep, in, nullptr);
  EXPECT_NEAR(f.out.staff_glow, 0.85f + 0.15f * sin_f32(3.0f * f.s.clock), 1e-5f);
}

TEST(PlayerFigure, SeatedWithoutRowingLeansLightlyOnTheIdleSeat) {
  PlayerFigure f = testing::make_knight();
  PlayerInput in;
  in.seated = 1;
  in.seat_height = 5.0f;  // the rowing seat, unread while not rowing
  in.seat_height_idle = 0.45f;
  // Stroke values without the rowing bit: had they counted, the arms and knees would miss the
  // values below.
  in.row_pull = 1.0f;
  in.row_legs = 1.0f;
  run(f, in, 60);
  EXPECT_NEAR(f.s.angles[kHips][0], -0.02f, 1e-4f);
  EXPECT_NEAR(f.s.angles[kShoulderL][0], 0.4f * 0.02f + 0.7f, 1e-4f);
  EXPECT_NEAR(f.s.angles[kKneeL][0], -1.35f, 1e-3f);
  // The root is placed from the idle seat height: 0.45 + 0.8 − 0.22 + 0.88 = 1.91, less the hip
  // height.
  EXPECT_FLOAT_EQ(f.s.root_offset.y, 0.45f + 0.8f - 0.22f + 0.88f - f.proportions.hip_height);
  EXPECT_FLOAT_EQ(f.out.head_height, f.height + 0.25f + 0.7f + 0.88f - f.proportions.hip_height);
  EXPECT_EQ(f.flags.footstep, 0);
}

TEST(PlayerFigure, RowingSlidesTheHipsBack) {
  PlayerFigure f = testing::make_knight();
  PlayerInput in;
  in.seated = 1;
  // Bit 0 switches from the idle seat to the rowing seat and lets the stroke values through.
  in.row_flags = 1;
  in.seat_height = 0.3f;
  in.row_slide = 0.12f;
  in.row_pull = 0.5f;
  run(f, in, 30);
  EXPECT_NEAR(f.s.hips_offset.z, -0.12f, 1e-4f);
  // Half a pull moves the shoulder to 3.0 × 0.5 + 0.7 = 2.2.
  EXPECT_NEAR(f.s.angles[kShoulderL][0], 3.0f * 0.5f + 0.7f, 1e-3f);
}

TEST(PlayerFigure, LyingActsLowerTheHeadAndTurnTheStanceOff) {
  PlayerFigure f = testing::make_knight();
  PlayerInput in = standing();
  run(f, in, 30);
  // The stance has to be on first, or the later check that it fades would prove nothing.
  EXPECT_GT(f.s.stance_weight, 0.9f);
  in.act = kLying;
  run(f, in, 60);
  EXPECT_LT(f.s.stance_weight, 0.01f);
  // Lying puts the head height at one metre for a body of 1.8 m, scaled with the body.
  EXPECT_FLOAT_EQ(f.out.head_height, f.body_scale);
  EXPECT_NEAR(f.s.root_angles[0], -1.45f, 1e-3f);
  in.act = kNoStance;
  run(f, in, 60);
  EXPECT_EQ(f.flags.not_act_12, 0);
  EXPECT_LT(f.s.stance_weight, 0.01f);
}

TEST(PlayerFigure, BrokenInputReadsAsZeroAndKeepsTheLastPosition) {
  constexpr float nan = std::numeric_limits<float>::quiet_NaN();
  constexpr float inf = std::numeric_limits<float>::infinity();
  PlayerFigure clean = testing::make_knight();
  PlayerFigure broken = testing::make_knight();
  PlayerInput in = standing();
  in.position = {1.0f, 0.5f, -2.0f};
  // One good frame gives both figures the same last finite position.
  update(clean, kStep, in, nullptr);
  update(broken, kStep, in, nullptr);
  PlayerInput bad = in;
  for (float* f : {&bad.act_elapsed, &bad.act_duration, &bad.speed, &bad.look_pitch, &bad.seat_height,
                   &bad.seat_height_idle, &bad.row_lean, &bad.row_pull, &bad.ladder_length, &bad.heading}) {
    *f = nan;
  }
  bad.climb_heading = -inf;
  // One infinite component is enough to reject the whole position: y and z are not taken as 0
  // either.
  bad.position = {inf, 0.0f, 0.0f};
  // The fields broken above are 0 in this record already, so it is exactly what the broken one
  // should read as.
  PlayerInput zeroed = in;
  for (int i = 0; i < 40; ++i) {
    update(clean, kStep, zeroed, nullptr);
    update(broken, kStep, bad, nullptr);
  }
  EXPECT_TRUE(testing::finite_knight(broken));
  // Compared exactly: broken input must follow the same path as zeros, not merely end up close.
  EXPECT_EQ(broken.model, clean.model);
  EXPECT_EQ(broken.last_position, (Vec3{1.0f, 0.5f, -2.0f}));
  // A step of no finite length changes nothing.
  const Smoothing s = broken.s;
  update(broken, nan, bad, nullptr);
  update(broken, -1.0f, bad, nullptr);
  // 9e−41 is a positive step far below the 1 µs limit, so even repeated it must not move the
  // clock.
  for (int i = 0; i < 30; ++i) update(broken, 9e-41f, bad, nullptr);
  EXPECT_EQ(broken.s.clock, s.clock);
  EXPECT_TRUE(testing::finite_knight(broken));
}

TEST(PlayerFigure, ActTimesOutOfOrderGiveProgressWithinItsRange) {
  // A tiny duration or a negative elapsed time: the swing shows its start or its end, never an infinity.
  struct Case {
    float elapsed;
    float duration;
    float shoulder_x;  // act 2, style 0: the wind-up at progress 0, the strike at 1
  };
  // 5.9 / 9e−41 is beyond the range of a float and becomes infinite, while 1e5 / 1e−30 = 1e35
  // still fits. Either way progress must end at 0 or 1 according to the sign.
  const Case cases[] = {{-5.9f, 9e-41f, 1.4f}, {5.9f, 9e-41f, 1.3f}, {-1.0f, 0.3f, 1.4f}, {1e5f, 1e-30f, 1.3f}};
  for (const Case& c : cases) {
    PlayerFigure f = testing::make_knight();
    PlayerInput in = standing();
    in.act = kStrike;
    in.act_elapsed = c.elapsed;
    in.act_duration = c.duration;
    run(f, in, 60);
    EXPECT_TRUE(testing::finite_knight(f));
    EXPECT_NEAR(f.s.angles[kShoulderR][0], c.shoulder_x, 1e-4f) << c.elapsed << " / " << c.duration;
  }
  // A ladder so short that its rungs are 1e-38 m apart.
  PlayerFigure f = testing::make_knight();
  PlayerInput in;
  in.climb_move = 2;
  in.ladder = 1;
  // The offset of 5 m divided by a rung spacing of 1e−38 m overflows a float, so a rung number
  // taken from it must not reach the pose.
  in.ladder_length = 2.4e-38f;
  in.ladder_offset = 5.0f;
  in.position = {0, -5.0f, 0};
  run(f, in, 20);
  EXPECT_TRUE(testing::finite_knight(f));
}

TEST(PlayerFigure, ALadderOfNoLengthPlacesNoRungsYetPlaysTheClimb) {
  // Zero, negative and not a number all mean that there are no rungs to grip.
  for (const float length : {0.0f, -2.0f, std::numeric_limits<float>::quiet_NaN()}) {
    PlayerFigure f = testing::make_knight();
    PlayerInput in;
    in.climb_move = 2;
    in.ladder = 1;
    in.ladder_length = length;
    in.climb_progress = 0.3f;
    run(f, in, 30);
    EXPECT_TRUE(testing::finite_knight(f));
    // The climb still plays at full weight; without rungs it is just the lean that stays away.
    EXPECT_GT(f.s.clip_weight, 0.9f);
    EXPECT_EQ(f.s.pending_tilt, 0.0f);
  }
  // A real ladder leans the figure toward it.
  PlayerFigure f = testing::make_knight();
  PlayerInput in;
  in.climb_move = 2;
  in.ladder = 1;
  in.ladder_length = 3.0f;
  in.ladder_slope = 2.2f;
  in.climb_progress = 0.3f;
  run(f, in, 30);
  // The lean is the angle of the ladder from upright, atan(1 / 2.2) ≈ 0.43 rad, scaled by the clip
  // weight and negative.
  EXPECT_NEAR(f.s.pending_tilt, -f.s.clip_weight * std::atan(1.0f / 2.2f), 1e-4f);
  EXPECT_TRUE(testing::finite_knight(f));
}

TEST(PlayerFigure, TheScriptRepeatsItsDigestsAndAllocatesNothingAfterTheFirstUpdate) {
  const std::vector<testing::KnightFrame> script = testing::knight_script();
  std::vector<std::uint64_t> first;
  // Reserved up front, so storing the digests does not count as an allocation.
  first.reserve(script.size());
  PlayerFigure a = testing::make_knight(0.37f);
  // The first update stays outside the counted range, and counting starts after it.
  update(a, script[0].dt, script[0].input, nullptr);
  first.push_back(testing::knight_digest(a));
  const std::size_t before = ov_base::testing::allocations();
  for (std::size_t i = 1; i < script.size(); ++i) {
    update(a, script[i].dt, script[i].input, nullptr);
    first.push_back(testing::knight_digest(a));
  }
  EXPECT_EQ(ov_base::testing::allocations() - before, 0u);
  EXPECT_TRUE(testing::finite_knight(a));
  PlayerFigure b = testing::make_knight(0.37f);
  for (std::size_t i = 0; i < script.size(); ++i) {
    update(b, script[i].dt, script[i].input, nullptr);
    // Stops at the first frame that differs, since the state carries over and later frames would
    // differ as well.
    ASSERT_EQ(testing::knight_digest(b), first[i]) << "frame " << i;
  }
}

TEST(PlayerFigure, EulerAnglesReadBackTheirRotation) {
  // The last case turns y by a quarter turn, where x and z act about the same axis and `euler_xyz`
  // sets z to 0.
  const std::array<float, 3> cases[] = {{0.3f, -0.4f, 0.2f}, {-1.2f, 0.9f, 2.5f}, {0, 0, 0}, {0.5f, 1.5707964f, 0}};
  for (const auto& c : cases) {
    const Quat q = quat_from_euler_xyz(c[0], c[1], c[2]);
    const std::array<float, 3> e = euler_xyz(q);
    const Quat back = quat_from_euler_xyz(e[0], e[1], e[2]);
    // Rotations are compared instead of angles, because different triples can describe one
    // rotation. The absolute value accepts q and −q alike.
    EXPECT_NEAR(std::fabs(dot(q, back)), 1.0f, 1e-5f);
  }
}

}  // namespace
}  // namespace ov_anim::player
