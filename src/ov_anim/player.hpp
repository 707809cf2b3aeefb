// This file defines the knight's figure: `PlayerFigure`, the per-knight record of a local or remote player, a
// knight on the account screen or in the portrait, and `update`, which advances it once per frame from the
// compact `PlayerInput` the owner fills: target angles for eleven body joints from the gait, seat, swimming,
// riding, act, weapon set, block and emote, eased toward with exponential smoothing; feet placed on the ground
// and the stance laid over the legs; the climbing clips of knight_clips.hpp laid over the result; everything
// written into the 29-bone gear rig (humanoid.hpp) and solved (`write_pose`). The emotes and their key-pose
// sequences (`KeyPose`, `sample_key_poses`) are in player_emotes.cpp.
//
// The eleven driven joints, in the order of every joint table here:
//   0 hips  1 spine  2 neck  3 shoulderL  4 shoulderR  5 elbowL  6 elbowR  7 thighL  8 thighR  9 kneeL  10 kneeR
// A joint's state is an angle triple (x, y, z) turned into the rotation Rx·Ry·Rz; a positive x swings a thigh,
// shoulder or elbow forward, bends a knee back when negative, lifts the head, and bows hips or spine when
// negative.
//
// The input comes from replicated views: a float that is not finite reads as 0 (a position that is not finite
// keeps the last finite one), and every float is limited to ±100 km, so nothing the record holds can smuggle a
// non-finite value into the pose. An update allocates nothing (the clip set's one-time build aside).
#pragma once

#include "ov_anim/feet.hpp"
#include "ov_anim/humanoid.hpp"
#include "ov_anim/math.hpp"
#include "ov_anim/motion.hpp"
#include "ov_anim/pose.hpp"
#include "ov_anim/rig.hpp"
#include "ov_anim/stance.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace ov_anim::player {

inline constexpr std::size_t kJoints = 11;
// The driven joints by name.
enum Joint : std::size_t { kHips, kSpine, kNeck, kShoulderL, kShoulderR, kElbowL, kElbowR, kThighL, kThighR, kKneeL, kKneeR };
inline constexpr std::uint8_t kNone = 255;  // no climbing move, no emote, no staff

// The acts as the figure shows them (any other code shows no act).
enum Act : std::uint8_t {
  kNoAct = 0,
  kWindUp = 1,
  kStrike = 2,
  kRecover = 3,  // also the bow loosed and the staff spell released
  kArmBack = 4,
  kBowDraw = 5,
  kArmHigh = 6,
  kChannel = 7,
  kRecoil = 8,
  kLunge = 9,
  kLying = 10,
  kResting = 11,
  kNoStance = 12,  // no pose; turns the standing stance off
  kLyingToo = 13,
};

// The weapon sets: 0 to 5 a staff of that kind, 6 sword and shield, 7 bow.
inline constexpr std::uint8_t kSwordAndShield = 6;
inline constexpr std::uint8_t kBow = 7;

// The emotes; an emote code is the kind + 1.
enum class Emote : std::uint8_t { Wave, Cheer, Point, Salute, Sit, Dance, Laugh, Bow };

// What the owner knows of a knight this frame. A default record stands still, on foot, with no act, no emote
// and no climbing move.
struct PlayerInput {
  std::uint32_t row_flags = 0;  // bit 0: the seated knight rows
  float seat_height = 0.0f;     // seat height while rowing
  float row_slide = 0.0f;       // while rowing the hips move back (−z) by this much
  std::array<std::uint8_t, 4> unread_a{};
  float row_roll = 0.0f;   // hips roll while rowing (negated)
  float row_twist = 0.0f;  // hips twist while rowing
  float row_lean = 0.0f;   // lean of the stroke
  float row_legs = 0.0f;   // leg extension of the stroke
  float row_pull = 0.0f;   // arm pull of the stroke
  std::array<std::uint8_t, 8> unread_b{};
  std::uint32_t ladder = 0;      // 1 while the climbing move is a ladder with rungs to grip
  float ladder_offset = 0.0f;    // vertical offset between the figure and the rungs
  float ladder_length = 0.0f;
  float ladder_slope = 2.2f;     // rise over run
  float climb_progress = 0.0f;   // progress of the climbing move
  float climb_heading = 0.0f;    // the heading shown while a climbing move is set
  std::uint8_t climb_move = kNone;  // 0 vault, 1 mantle, 2 ladder, 3 rock face; any other value below 255 vaults
  std::array<std::uint8_t, 3> climb_extra{};
  Vec3 position{};           // root position, render space
  float heading = 0.0f;      // body heading
  float look_pitch = 0.0f;   // positive up
  float speed = 0.0f;        // ground speed, m/s
  float act_elapsed = 0.0f;  // seconds since the act began
  float act_duration = 0.0f; // planned length of the act; 0 when none
  float seat_height_idle = 0.0f;  // seat height while seated and not rowing
  std::uint8_t grounded = 0;
  std::uint8_t crouching = 0;
  std::uint8_t riding = 0;
  std::uint8_t sprinting = 0;
  std::uint8_t swimming = 0;
  std::uint8_t gear_stowed = 0;
  std::uint8_t blocking = 0;
  std::uint8_t seated = 0;
  std::uint8_t weapon_set = kSwordAndShield;
  std::uint8_t act = kNoAct;
  std::uint8_t swing_style = 0;  // 0 forehand, 1 backhand, 2 overhead (larger reads as 2)
  std::uint8_t emote = 0;        // 0 none, 1 to 8 an emote
};

// One joint value of an emote pose or key pose.
struct JointKey {
  std::uint32_t present = 0;
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
};

// One key of a key-pose sequence.
struct KeyPose {
  std::array<JointKey, kJoints> joints{};
  float time = 0.0f;
  float drop = 0.0f;  // body drop in metres, scaled by the leg scale
};

// What an emote lays over the targets: optional joint values and a body drop.
struct EmotePose {
  std::array<JointKey, kJoints> joints{};
  float drop = 0.0f;
};

// The emote state of a figure.
struct EmoteState {
  std::int32_t ending = 0;  // 1 while a Sit is being left
  float ending_time = 0.0f;
  float time = 0.0f;
  float weight = 0.0f;
  std::uint8_t kind = kNone;
  std::uint8_t last_code = 0;
};

// The climbing move last seen, kept while its overlay fades.
struct ClimbMemory {
  float progress = 0.0f;
  float heading = 0.0f;
  std::uint8_t move = kNone;
  std::array<std::uint8_t, 3> extra{};
};

// The owner's tuning of a figure.
struct Settings {
  float run_speed = 5.0f;
  float arm_high_duration = 1.0f;  // act 6
  float draw_duration = 1.0f;
  float cast_duration = 1.0f;
  float seat_base = 0.8f;
};

// What the owner reads after an update.
struct Outputs {
  float heading = 0.0f;
  float flash = 0.0f;  // the owner sets 1 on an event of its own; falls back at 6 per second
  float bow_draw = 0.0f;
  float bow_aim = 0.55f;
  float staff_glow = 1.0f;
  float head_height = 0.0f;
};

// The shown things.
struct Flags {
  std::uint8_t not_act_12 = 1;
  std::uint8_t footstep = 0;
  std::uint8_t sword_in_hand = 1;
  std::uint8_t shield_on_arm = 1;
  std::uint8_t bow_in_hand = 0;
  std::uint8_t staff_in_hand = 0;
  std::uint8_t sword_stowed = 0;
  std::uint8_t shield_stowed = 0;
  std::uint8_t bow_stowed = 0;
  std::uint8_t staff_stowed = 0;
  std::uint8_t drawing = 0;
  std::uint8_t staff_kind = kNone;
};

// The smoothed state.
struct Smoothing {
  std::array<std::array<float, 3>, kJoints> angles{};
  std::array<float, 3> root_angles{};
  Vec3 root_offset{};
  float pending_tilt = 0.0f;
  Vec3 hips_offset{};
  float plume = 0.0f;
  float shield_raise = 0.0f;
  float clip_weight = 0.0f;
  float speed = 0.0f;
  float stance_weight = 0.0f;
  float swim_weight = 0.0f;
  float clock = 0.0f;
};

struct PlayerFigure {
  Figure legs;  // the leg chains of the leg rig, the two-foot state (its stride phase drives the gait), stance
  BodyProportions proportions;
  std::array<float, 4> gait{};  // the owner's gait measures: feet read 0, 1 and 3, the walking bob 2
  std::array<Quat, kJoints> joints{};
  Quat root{};
  Quat foot_left{};
  Quat foot_right{};
  Rig rig;  // the gear rig
  Pose pose;
  ModelPose model;
  Pose clip_pose;  // of the knight clip rig
  Rig leg_rig;     // body, hips, thighL, kneeL, footL, thighR, kneeR, footR
  Pose leg_pose;
  EmoteState emote;
  ClimbMemory climb;
  Outputs out;
  Settings settings;
  float height = 0.0f;
  float leg_scale = 1.0f;   // hip height / 0.82
  float body_scale = 1.0f;  // height / 1.8
  Smoothing s;
  Flags flags;
  Vec3 last_position{};       // the last finite input position
  std::uint8_t planted = 0;   // 1 once the first update has put the feet down

  // A knight standing at rest: `gait` the four gait measures of its figure, `height` the proportions'
  // height, `phase_seed` the clock's start (the figures presenter passes the knight's id × 0.37), `settings`
  // the owner's tuning. The clip set is built first if no one has yet; the pose is solved.
  static PlayerFigure make(const BodyProportions& p, std::array<float, 4> gait, float height, float phase_seed,
                           const Settings& settings);
};

// Advances `figure` by `dt` seconds (a step that is not finite or under 1 µs changes nothing of the motion;
// one above 1 s counts as 1 s). `ground` is optional: without it the feet and the stance take the ground as
// flat at the figure's height.
void update(PlayerFigure& figure, float dt, const PlayerInput& input, const GroundQuery* ground);

// Writes the joints into the gear rig's local pose and solves it into `figure.model`.
void write_pose(PlayerFigure& figure);

// The pose of a key-pose sequence at `t`: the first key up to its time, the last after its time, else the two
// keys around t mixed by the smoothstep of their fraction, a joint named by one key only counting (0, 0, 0) in
// the other.
EmotePose sample_key_poses(std::span<const KeyPose> keys, float t);

// The four sequences: sitting down, standing up, the salute and the bow.
std::span<const KeyPose> sit_down_keys();
std::span<const KeyPose> stand_up_keys();
std::span<const KeyPose> salute_keys();
std::span<const KeyPose> bow_keys();

// The emote step of `update`: advances the emote state of `figure` by `dt` from the input's emote code and,
// while one plays, lays its pose over `targets`, `root_height` and `rate`.
void step_emote(PlayerFigure& figure, float dt, const PlayerInput& input,
                std::array<std::array<float, 3>, kJoints>& targets, float& root_height, float& rate);

// The angles (x, y, z) of `q` as Rx(x)·Ry(y)·Rz(z): y the arc sine of its clamped term; at |term| ≥ 0.999999
// z is 0 and x takes the rest.
std::array<float, 3> euler_xyz(Quat q);

}  // namespace ov_anim::player
