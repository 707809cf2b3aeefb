// This file defines the play camera: what the frame's events do to the pad and the view (`feel_event`: one
// rumble request, the shake, the landing dip, the lift and the fall on death), the boom behind the shoulder
// and its obstacle sweep (`sweep_free_fraction`, `boom_length`), and the view motion that turns the player's
// view into the pose the frame sync reads (`move_camera`: bob, lean, landing spring, shake, crouch, water,
// stagger, the fall on death, the seat of a boat, then first person, third person, the emote view or the
// showcase turn). In first person the emote view draws the camera out behind the knight while a wave, a bow or
// a seat of his runs, and back in when it ends; in third person his fall on death is seen from above.
//
// The showcase turn (`Showcase`) circles the camera about the knight at 15° a second until the player acts:
// the camera presses start and end it (`start_showcase`, `end_showcase`), a tick that carries an act marks it
// seen (`showcase_act`), and the camera stage ends it on that mark, a hit, the fall on death or lost controls.
//
// In a boat the eye is the seat's (`BoatSeat`): 0.8 m above a passenger, the rower's own eye at the oars (the
// boats presenter's `eye_point`, which leans with the stroke), and the boat's tilt rolls and pitches the view.
// Sitting down, standing up and a change of the seat's eye (taking or leaving the oars) ease over
// `kSeatEase` seconds, so the eye never jumps against the body.
//
// The world is asked through `SweepContext`: the simulation's world access for solids and solid ground, the
// doors that stand open, and a scratch list the caller keeps so a sweep allocates nothing once it has grown.
//
// In third person the crosshair sits in the middle of a view that hangs behind the shoulder, so the knight's
// own look would send a shot or a blow past what the player points at. Each camera stage casts the view ray to
// the first solid thing it meets (`cast_aim`) and keeps the direction from the knight's eye to there
// (`AimOverride`); the ticks of the next frame take that as the knight's look (`aimed_look`), turned on by
// whatever the mouse turned the look since, since the ticks run before the camera stage casts the ray again.
#pragma once

#include "ov_base/math.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/resources.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace ov_app::play {

using Vec3 = std::array<double, 3>;

// The pad rumble the frame asks for; one at a time, the heavier kept. Its weight is a × (b + c).
struct RumbleRequest {
  std::uint32_t on = 0;
  float a = 0.0f;  // seconds
  float b = 0.0f;  // strong motor
  float c = 0.0f;  // weak motor
  float weight() const { return on != 0 ? a * (b + c) : 0.0f; }
  friend bool operator==(const RumbleRequest&, const RumbleRequest&) = default;
};

// What the events leave for the view motion.
struct ShakeValues {
  double shake = 0.0;    // 0..1
  double shake_b = 0.0;  // a second shake value, only reset here
  double dip = 0.0;      // the landing spring's velocity: a sum of negative kicks
  double lift = 0.0;     // set to 1 by a heavy blow
  double death_fall = -1.0;  // seconds since the fall on death began; negative while the knight is up
};

// One event as the camera feels it: its kind, the ids it names (the subject first), and the numbers it
// carries.
struct FeltEvent {
  std::uint8_t kind = 0;
  std::uint32_t first = 0;   // the subject, or the first id of a two-party event
  std::uint32_t second = 0;  // the second id of a two-party event
  double amount = 0.0;       // damage, fall height or the like
  double amount_b = 0.0;     // a second number (kind 29's)
  bool flag = false;
  std::uint8_t flag_byte = 0;  // kind 35's
  double heading = 0.0;        // kinds 48's and 103's
};

// The felt form of a simulation event, for the kinds the camera reacts to.
std::optional<FeltEvent> felt_event(const ov_sim::events::Event& event);

// Applies one event that concerns `player` to the rumble request, the shake values and the look angles.
void feel_event(const FeltEvent& event, std::uint32_t player, RumbleRequest& rumble, ShakeValues& shake,
                double& look_yaw, double& look_pitch);

// One obstacle of the sweep: an upright cylinder.
struct Obstacle {
  double x = 0.0;
  double z = 0.0;
  double radius = 0.0;
  double bottom = 0.0;
  double top = 0.0;
};

// The world a sweep asks, for one camera stage.
struct SweepContext {
  const ov_sim::ground::WorldAccess& world;
  const ov_sim::ground::OpenDoors& open_doors;
  std::vector<ov_sim::ground::Solid>& scratch;
};

// The share (0..1) of the path from `from` to `to` that a probe of `radius` travels freely: against the solids
// near it (open doors left out), each entered as the speech bubbles' sight line enters it
// (`bubbles::segment_cylinder_entry`), and, marched in steps of about `step`, against solid ground.
double sweep_free_fraction(SweepContext& context, const Vec3& from, const Vec3& to, double radius, double step,
                           std::vector<Obstacle>& obstacles);

// The free length of a boom of `distance` metres behind `pivot` at `yaw` and `pitch`, its shoulder `side`
// (1 right of the pivot, 0 behind it) with its offsets scaled by `motion` (the view motion's scale: 1, or 0.3
// with the view bob off); 0 when the shoulder itself is blocked.
double boom_length(const Vec3& pivot, double yaw, double pitch, double distance, double side, SweepContext& context,
                   std::vector<Obstacle>& obstacles, double motion = 1.0);

// Where the knight aims in third person: the direction from his eye to what the crosshair covers, and the look
// the view ray was cast along. Cleared at every camera stage and made again only in third person proper (not
// in the showcase turn, nor while the boom is too short to count as third person).
struct AimOverride {
  bool present = false;
  double yaw = 0.0;         // radians, (-pi, pi]; the way the eye looks at the aim point
  double pitch = 0.0;       // radians, -1.45..1.45; up positive
  double look_yaw = 0.0;    // the look angles the camera stage was given when it cast the ray
  double look_pitch = 0.0;
};

// How far the view ray looks for something to aim at, beyond the knight's eye.
inline constexpr double kAimRange = 80.0;

// The direction from `eye` to the first solid thing the view ray from `camera` along `yaw`, `pitch` meets
// between the eye's depth and `kAimRange` beyond it (the ray ends there when it meets nothing); `context` null
// is a world with nothing in it. The look angles of the result are left 0.
AimOverride cast_aim(SweepContext* context, const Vec3& camera, double yaw, double pitch, const Vec3& eye,
                     std::vector<Obstacle>& obstacles);

// The look angles a tick takes, for a player whose look is now `look_yaw`, `look_pitch`: with an aim override,
// its direction turned by as much as the look has turned since the ray was cast (the yaw kept beside the look's,
// not wrapped into another turn); none without one, when the tick takes the look itself.
std::optional<std::array<double, 2>> aimed_look(const AimOverride& aim, double look_yaw, double look_pitch);

// The walking bob, lean, spring and blends of the view, kept from frame to frame.
struct ViewMotion {
  double time = 0.0;
  double bob_amp = 0.0;
  double bob_phase = 0.0;
  bool step = false;  // the phase passed a multiple of π this frame
  double lean = 0.0;
  double dip_offset = 0.0;
  double crouch = 0.0;
  double water = 0.0;
  double stagger = 0.0;
};

// The seat of a player sitting in a boat, as the camera stage reads it off the player's boat each frame.
struct BoatSeat {
  double heading = 0.0;  // the boat's heading, the way the seat faces (along (-sin h, -cos h))
  double tilt_x = 0.0;   // the boat's roll, radians, left side up positive
  double tilt_z = 0.0;   // the boat's pitch, radians, bow up positive
  // The eye relative to the player's position: the rower's eye (`boats::eye_point`) less that position at the
  // oars, 0.8 m straight up in the passenger's seat.
  Vec3 eye{0.0, 0.8, 0.0};
  // Which eye that is: 0 the passenger's, 1 the rower's while rowing, 2 the rower's with the oars shipped. A
  // change eases from the eye shown to the new one.
  std::uint8_t kind = 0;
};

// Seconds the eye takes to move onto a seat, off it, or from one seat's eye to another's.
inline constexpr double kSeatEase = 0.4;

// The showcase turn. While it runs the pivot rises, the boom swings out to its showcase length and turns
// about the knight; in a low place the pitch search lowers the camera instead of shortening the boom.
struct Showcase {
  bool on = false;
  double time = 0.0;   // seconds since it began
  double blend = 0.0;  // 0..1: smoothstep of time / 1.6
  double yaw = 0.0;    // radians turned about the knight so far
  bool act_seen = false;  // a tick since the last camera stage carried an act that ends it
  double last_health = -1.0;  // the player's health at the last camera stage; negative: none known
};
inline constexpr double kShowcaseTurn = ov_base::kPi / 12.0;  // radians a second at the full blend

// Whether a tick's input record carries an act that ends a running showcase: movement on either axis, a
// command, block, attack held or pressed, a jump, dodge, interact press, horse call, sheathe or weapon change.
// Sprint, gallop, crouch, looking about, interact held and the HUD choice do not.
bool showcase_act(const ov_sim::resources::PlayerInput& record);

// The pose the frame sync reads.
struct CameraPose {
  Vec3 pos{};
  double yaw = 0.0;
  double pitch = 0.0;
  double roll = 0.0;
  double widening = 0.0;  // 6 × lean
};

// The camera's state in the play state.
struct CameraState {
  RumbleRequest rumble;
  ShakeValues shake;
  ViewMotion motion;
  double boom = 0.0;      // the smoothed boom length, metres
  double lowering = 0.0;  // radians the showcase's pitch search has lowered the camera, smoothed
  bool third_person = false;
  AimOverride aim;
  Showcase showcase;
  // 0..1: how far the emote view has drawn the first-person camera out behind the knight while his social act
  // (a wave, a bow, a seat) runs, so that he sees himself doing it; the boom shown is the boom times its
  // smoothstep.
  double emote_blend = 0.0;
  CameraPose pose;
  double seat_blend = 0.0;  // 0 on foot .. 1 seated: how far the eye has moved onto the seat's, linear in time
  BoatSeat seat;            // the last seat seen, kept while the eye eases off it
  Vec3 seat_from{};         // the seat's eye shown when the seat's kind last changed
  double seat_fade = 1.0;   // 0..1: how far the eye has gone from `seat_from` to `seat.eye`, linear in time
  std::vector<Obstacle> obstacles;  // the sweep's rows, kept between frames
  std::vector<ov_sim::ground::Solid> scratch;
  // Tuning.
  double stand_eye = 1.62;  // metres above the feet
  double crouch_eye = 1.05;
  double ride_eye = 2.3;
  double bob_speed = 4.0;  // m/s at which the bob reaches its full amplitude
};

// The player's view as the camera stage reads it.
struct ViewInput {
  Vec3 pos{};
  double speed = 0.0;  // horizontal, m/s
  bool on_ground = true;
  bool riding = false;
  // While riding, the heading of the horse he rides (radians; the horse faces (-sin h, -cos h)); none on foot.
  std::optional<double> mount_heading = std::nullopt;
  bool sprinting = false;
  bool crouching = false;
  bool in_water = false;
  bool staggering = false;
  bool emoting = false;   // a social act of his runs
  bool controls = false;  // controls reach the player
  double health = -1.0;   // the player's health; negative: none known
  std::optional<BoatSeat> seat = std::nullopt;  // while the player sits in a boat
  // Settings.
  bool view_bob = true;
  double camera_shake = 1.0;
  double camera_distance = 4.0;
  bool third_person = false;
};

// Starts the showcase turn from nothing turned; the boom grows again from 0 unless in third person.
void start_showcase(CameraState& camera, bool third_person);
// Ends the showcase turn: its blend back to 0, and the boom 0 unless in third person.
void end_showcase(CameraState& camera, bool third_person);

// Moves the camera for one frame that is not held and stores its pose, and in third person the aim override.
// `context` is null when the simulation has no world to sweep (the boom then stays at its full length and the
// view ray meets nothing).
void move_camera(CameraState& camera, const ViewInput& view, double look_yaw, double look_pitch, double dt,
                 SweepContext* context);

}  // namespace ov_app::play
