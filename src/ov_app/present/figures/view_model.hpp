// This file defines the first-person view model's state in the figures presenter: what the player sees of their
// own hands and gear when the camera looks through their eyes. Each frame `step_view_model` reads the player's
// view and this frame's events: kicks from the player's own blows, guards, hurts and landings, a recoil from a
// refused cast and a loosed arrow (with a shake), the sprint blend, the camera's root transform, and whether the
// view model is shown at all. `view_model_looks` makes the hands again from the player's looks and gear grades
// when what they are made from changes. `ov_anim::viewmodel` builds the hand and gear parts from it.
//
//   event (kind)            kick
//   swing met a wall (4)    K0..K2 = 0.03 s, 0.04 s, 0.07 s; s = 1.2 with its code set, else 0.8
//   no mana (7)             recoil (0, −0.03, 0.03, 0.45)
//   arrow loosed (14)       shake (0.01, 0.03x + 0.02, 0.01x + 0.006, 0, 0), recoil (−0.04x − 0.03, 0, 0, 0); x its power
//   blocked (16)            K3..K5 = 0.03, 0.025, 0.1
//   parried (17)            K3..K5 = 0.02, 0.03, −0.16
//   guard broken (18)       K3..K5 = 0.054, 0.045, 0.18
//   hurt (19)               K0..K5 = 0.03, −0.05, 0.05, −0.03, −0.05, 0.05
//   landed (28)             K1 and K4 lowered by 0.06 × min(0.125 × speed, 1) each
//
// Kicks decay by e^(−12 dt), the recoil and shake by e^(−10 dt).
//
// `place_view_model` then lays out the pieces the frame sync draws, each a rigid part of one of the six gear
// models in camera space (x right, y up, looking down −z): the sword in the right hand and the shield on the
// left (held code 6), the bow in the left hand with the right at its string (7), or a staff in the right hand
// (0 to 5). Each item rests where its rest pose of the view model's key poses holds it, and the knight's acts
// carry it through the others (`act_targets`): the held poses follow the act's targets, each act at its own
// rate. The left hand is the right one mirrored. The pieces bob with the walk and take the kicks.
//
//   act (code)            sword (6)                       shield arm (6)     bow (7)              staff (0..5)
//   none (0)              rest 0; 1 behind the guard      rest 13; guard 14  rest 20              rest 24
//   wind-up (1)           start -> the style's key 0      -> 15, 19, 16      -                    -
//   strike (2)            key 0 -> 1 -> 2, eased out      the style's        -                    -
//   recover (3)           start -> rest, eased in-out     start -> rest      start -> rest        27 -> rest
//   switch (4)            lowered to 2 and back           17                 22                   26
//   bow draw (5)          -                               -                  raised to 23, drawn  -
//   heavy charge (6)      10, drawn up by the charge      16                 -                    -
//   cast (7)              -                               -                  -                    gathered to 25
//   staggered (8)         knocked to 3 and back           17                 21                   25
//   dodge (9)             3 and back                      18                 21                   26
//   thrown (10)           3                               17                 21                   26
//
// Swing styles (the view's combo byte): 0 the forehand from the right (keys 4, 5, 6), 1 the backhand from the
// left (7, 8, 9), 2 and the charged blow (3) the overhead chop (10, 11, 12).
// Main thread.
#pragma once

#include "ov_anim/math.hpp"
#include "ov_anim/viewmodel.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/records/entity_view.hpp"
#include "ov_sim/view/client_view.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace ov_app::figures {

// The gear models of the view model, by gear index.
inline constexpr std::array<std::string_view, 6> kGearModels{"gear/hand", "gear/sword", "gear/shield",
                                                             "gear/bow",  "gear/arrow", "gear/staff"};

// One key pose of the view model: a hand's turn and its place in camera space. A held piece turns with the
// hand that holds it: the sword and the staff stand up along the pose's +y, the shield's face and the bow's
// back look along its −z, away from the eyes.
struct ViewPose {
  ov_anim::Quat turn;
  ov_anim::Vec3 at;
};

// The view model's key poses as it starts: 0 to 12 the sword hand's, 13 to 19 the shield arm's, 20 to 23 the
// bow's and 24 to 27 the staff's.
inline constexpr std::array<ViewPose, 28> kViewPoses{{
    {{-0.360678f, 0.063771f, 0.162009f, 0.916296f}, {0.6f, -0.42f, -0.62f}},
    {{-0.475596f, 0.19009f, 0.180989f, 0.839593f}, {0.46f, -0.55f, -0.55f}},
    {{-0.533602f, 0.205383f, 0.205383f, 0.794295f}, {0.4f, -0.7f, -0.4f}},
    {{-0.185311f, 0.241736f, 0.429341f, 0.850229f}, {0.66f, -0.7f, -0.5f}},
    {{0.134561f, 0.0650004f, -0.430081f, 0.890336f}, {0.5f, -0.05f, -0.45f}},
    {{-0.190379f, -0.226026f, 0.615445f, 0.730682f}, {0.1f, -0.25f, -0.7f}},
    {{0.0840069f, 0.0539402f, 0.837267f, 0.537603f}, {-0.35f, -0.45f, -0.55f}},
    {{0.121555f, 0.0869256f, 0.804282f, 0.575151f}, {-0.35f, -0.35f, -0.5f}},
    {{-0.201438f, 0.216229f, -0.651194f, 0.699009f}, {0.08f, -0.2f, -0.72f}},
    {{0.136606f, -0.0327643f, -0.508981f, 0.849237f}, {0.5f, -0.1f, -0.5f}},
    {{0.342469f, 0.0171377f, -0.0469491f, 0.938199f}, {0.26f, 0.06f, -0.52f}},
    {{-0.43483f, -0.010873f, -0.0225088f, 0.900166f}, {0.1f, -0.05f, -0.75f}},
    {{-0.841471f, 0.0f, 0.0f, 0.540302f}, {0.02f, -0.5f, -0.6f}},  // −2 radians about x
    {{0.0596989f, 0.362007f, 0.0837566f, 0.926484f}, {-0.5f, -0.48f, -0.6f}},
    {{0.00435225f, 0.174054f, 0.0246156f, 0.984419f}, {-0.2f, -0.3f, -0.52f}},
    {{0.109417f, 0.422819f, 0.112898f, 0.892472f}, {-0.6f, -0.6f, -0.5f}},
    {{0.389959f, 0.393168f, 0.148016f, 0.819416f}, {-0.66f, -0.72f, -0.42f}},
    {{0.260017f, 0.382257f, 0.0906335f, 0.882075f}, {-0.55f, -0.8f, -0.4f}},
    {{0.371804f, 0.134528f, 0.005066f, 0.918498f}, {-0.22f, -0.62f, -0.48f}},
    {{0.155787f, 0.436677f, 0.0870854f, 0.881737f}, {-0.5f, -0.55f, -0.52f}},
    {{0.0205573f, 0.0331794f, -0.140179f, 0.989357f}, {0.19f, -0.23f, -0.6f}},
    {{-0.227907f, 0.0091792f, -0.158527f, 0.960647f}, {0.24f, -0.36f, -0.47f}},
    {{-0.436269f, -0.0204209f, -0.112898f, 0.892472f}, {0.22f, -0.7f, -0.45f}},
    {{0.0f, 0.0f, -0.149438f, 0.988771f}, {0.0f, -0.17f, -0.72f}},
    {{-0.188396f, 0.0132093f, 0.0686842f, 0.979599f}, {0.3f, -0.44f, -0.6f}},
    {{-0.440941f, 0.0310065f, 0.2015f, 0.874075f}, {0.32f, -0.55f, -0.5f}},
    {{-0.526618f, 0.0199092f, 0.117383f, 0.841724f}, {0.34f, -0.85f, -0.45f}},
    {{-0.456515f, 0.0274238f, 0.0533256f, 0.887692f}, {0.2f, -0.4f, -0.66f}},
}};

// The rest pose of each held item, the poses the view model's preset slots start from.
inline constexpr std::size_t kSwordRestPose = 0;
inline constexpr std::size_t kShieldRestPose = 13;
inline constexpr std::size_t kBowRestPose = 20;
inline constexpr std::size_t kStaffRestPose = 24;

// The act poses, by what they show (the table in the file comment says which act takes which).
inline constexpr std::size_t kSwordGuarding = 1;  // lowered behind the raised shield
inline constexpr std::size_t kSwordLowered = 2;   // on its way to or from the sheath
inline constexpr std::size_t kSwordKnocked = 3;   // knocked aside, low at the right
// Each swing style's three keys: drawn back, mid-swing, followed through.
inline constexpr std::array<std::array<std::size_t, 3>, 3> kSwordSwings{{{4, 5, 6}, {7, 8, 9}, {10, 11, 12}}};
inline constexpr std::size_t kShieldGuard = 14;  // raised before the eyes
// The shield arm drawn aside for each swing style's balance.
inline constexpr std::array<std::size_t, 3> kShieldSwings{15, 19, 16};
inline constexpr std::size_t kShieldKnocked = 17;  // low, knocked or on the way to the back
inline constexpr std::size_t kShieldDodge = 18;
inline constexpr std::size_t kBowKnocked = 21;
inline constexpr std::size_t kBowLowered = 22;
inline constexpr std::size_t kBowAimed = 23;  // the arm out, the arrow toward the middle of the view
inline constexpr std::size_t kStaffGather = 25;  // drawn back and low while a cast gathers
inline constexpr std::size_t kStaffLowered = 26;
inline constexpr std::size_t kStaffThrust = 27;  // pushed ahead and in as the spell goes

// The seconds a bow takes to its full draw in the view: the simulation's full-draw time of a knight without
// draw bonuses.
inline constexpr float kFullDrawSeconds = 1.0f;
// The seconds the bow takes to come up to its aim.
inline constexpr float kBowRaiseSeconds = 0.3f;
// The string's nock in the bow's frame at full draw: pulled back toward the eyes.
inline constexpr ov_anim::Vec3 kBowFullNock{-0.4f, 0.0f, 0.0f};

// The right hand empty, the gear sheathed: low at the right, the fingers ahead and a little down; the left hand
// is its mirror image.
inline constexpr ViewPose kEmptyHand{{-0.2588190f, 0.0f, 0.0f, 0.9659258f}, {0.34f, -0.36f, -0.58f}};
// How far an empty hand closes (0 open, 1 a fist): loosely curled.
inline constexpr float kEmptyGrip = 0.4f;

// The bow hand's own parts of the hand model, drawn at the hand on the riser: the thumb laid along the grip
// while the bow rests, the fingers closed round it while the string is drawn.
inline constexpr std::uint8_t kBowHandAtRest = 28;
inline constexpr std::uint8_t kBowHandDrawing = 27;

// One rigid piece of the view model: its transform in camera space, the model part it shows (1 << part), its
// tint set and its gear model.
struct ViewPiece {
  ov_anim::Mat4 transform = ov_anim::kIdentityMatrix;
  std::uint8_t part = 0;
  std::uint8_t tint = 0;
  std::uint8_t gear = 0;
};

// What the view model's hands are made from, out of the player's looks: the skin tone's colour (looks byte 5),
// the kit colour (the arms palette's by looks byte 14, past the sixteenth read as the sixteenth), form and
// build (bytes 2 and 3), and the kin code of byte 1 (1 and 2 as they are, anything else 0).
struct ViewModelKey {
  std::uint32_t skin = 0;
  std::uint32_t kit = 0;
  std::uint8_t form = 0;
  std::uint8_t build = 0;
  std::uint8_t kin = 0;
  std::array<std::uint8_t, 5> grades{};  // gear grades 1 to 5
  friend bool operator==(const ViewModelKey&, const ViewModelKey&) = default;
};

// The view model's state between frames.
struct ViewModelState {
  ov_anim::viewmodel::ViewModel model;  // the hands' looks and tint sets, built on the first placing
  std::optional<ViewModelKey> key;      // what `model` was last made from; none before the player's looks came
  std::vector<ViewPiece> pieces;        // this frame's, in drawing order
  std::vector<ov_anim::viewmodel::PartInstance> hand_parts;  // scratch
  std::array<float, 6> kicks{};
  std::array<float, 4> recoil{};
  std::array<float, 5> shake{};
  float sprint = 0.0f;  // the sprint blend, 0..1
  float clock = 0.0f;   // seconds of view model time
  float step = 0.0f;    // this frame's seconds, which the held poses follow by
  ov_anim::Mat4 root = ov_anim::kIdentityMatrix;  // the camera's pose relative to the render origin
  // The act as the player's view shows it this frame.
  std::uint8_t last_act = 0;    // 0 for none, else the view's act code
  std::uint8_t last_style = 0;  // the swing style 0..2
  std::uint8_t guard = 0;       // 1 while the shield is raised (the first guard flag)
  float act_time = 0.0f;        // seconds into the act
  float act_length = 0.0f;      // the act's seconds; 0 for an act that runs until the player lets go
  float progress = 0.0f;        // how far the act has got, 0..1 (`act_progress`)
  // The held poses: the right hand's item (the sword, the bow, the staff) and the shield arm; where they
  // stood as the act or its style began; and the held code they are for (kNotPosed before the first
  // placing, which sets them at their targets).
  std::array<ViewPose, 2> hands{};
  std::array<ViewPose, 2> start{};
  std::uint8_t posed = kNotPosed;
  float draw = 0.0f;  // the bow's draw this frame, 0..1
  std::uint8_t sheathed = 0;  // 1 while the gear is sheathed: the hands are empty
  // Climbing: where each hand (right, then left) reaches, relative to the render origin (re-basing shifts
  // them), and how far it holds there, 0..1 (the hands let go as the weights fall after the climb); the climb
  // variant last seen (kNotClimbing for none) and the player's height as it began, world metres.
  std::array<ov_anim::Vec3, 2> anchors{};
  std::array<float, 2> anchor_weights{};
  std::uint8_t climb = kNotClimbing;
  double climb_start = 0.0;
  // The sway of a turning camera, camera-space metres (x, y), and the yaw and pitch it was last seen at.
  std::array<float, 2> sway{};
  std::optional<std::array<float, 2>> last_turn;
  std::uint8_t shown = 0;

  static constexpr std::uint8_t kNotPosed = 255;
  static constexpr std::uint8_t kNotClimbing = 255;
};

// The kicks of this frame's events that name `player`.
void view_model_events(ViewModelState& state, std::span<const ov_sim::events::Event> events, std::uint32_t player);

// The view model's key of the player's 18 looks bytes and the gear word of the player's view (its
// `looks_code`): the five gear grades are its bit pairs from the lowest, grade 1 in bits 0-1 to grade 5 in
// bits 8-9.
ViewModelKey view_model_key(const std::array<std::uint8_t, 18>& looks, std::uint32_t gear);

// Remakes the view model's hands and tints from the player's looks and gear grades when their key differs from
// the one it was made from (the first looks always make it).
void view_model_looks(ViewModelState& state, const std::array<std::uint8_t, 18>& looks, std::uint32_t gear);

// Whether the player sprints: gait byte 1 (the sprint flag), no act, faster than 6.0 m/s, and no guard.
bool sprints(const ov_sim::view::EntityView& player);

// What hides the view model this frame, and what places it beyond the player's own view.
struct ViewModelFlags {
  bool player_hidden = false;
  std::uint8_t own_figure_mode = 0;  // nonzero: the camera is outside the player
  // The host's boat views of this frame: aboard a boat whose oars are not shipped the view model is hidden.
  std::span<const ov_sim::view::BoatView> boats{};
  std::array<double, 3> origin{};  // the render origin, world metres: the climbing hands' anchors are kept from it
};

// Whether the player stands aboard a boat whose view (matched by the boat's index) has its oars out: the
// rower's own arms are at the oars then, and the view model is hidden. A boat not among `boats` hides nothing.
bool hidden_aboard(const ov_sim::view::EntityView& player, std::span<const ov_sim::view::BoatView> boats);

// The sway of the held pieces for a camera turned by `yaw_change` and `pitch_change` (radians) over `seconds`:
// the pieces lag the turn, right of their place as the view turns left (yaw rising) and below it as the view
// looks up, by 0.0003 m for each degree a second, at most 0.05 m either way.
std::array<float, 2> turn_sway(float yaw_change, float pitch_change, float seconds);

// The climbing hands: for climb variants 0 to 3 the anchors each hand reaches for, relative to the render
// origin, and the weights they follow at rate 12 toward 1 (0 once a vault or mantle is past 0.8 of its way,
// and after the climb). The anchors lie 0.25 m ahead of the body's front (its radius) along the climb's
// facing, and 0.12 m to each side (the rails of a ladder): on a vault's or mantle's top; on a ladder at the
// rungs `ov_anim::step_cycle` gives the hands (offset 0.44, reach 1.78), drawn back by their lift; on a wall at
// holds 0.32 m apart, the hands going over each other once for each 0.32 m climbed since the start. No anchor
// lies above 0.15 m over the camera (`camera`, relative to the origin) nor more than 0.7 m below it, so the
// hands stay in reach and in view.
void climb_anchors(ViewModelState& state, const ov_sim::view::EntityView& player, ov_anim::Vec3 camera,
                   const std::array<double, 3>& origin, float dt);

// One frame: decay, this frame's events, the sprint blend, the root from the camera (`camera` relative to the
// render origin, `yaw` and `pitch`), the turning sway, the climbing hands, whether the gear is sheathed, and
// the shown flag (off while hidden, outside the player, in acts 11 to 13, or aboard a rowed boat).
void step_view_model(ViewModelState& state, const ov_sim::view::EntityView& player,
                     std::span<const ov_sim::events::Event> events, float dt, ov_anim::Vec3 camera, float yaw,
                     float pitch, const ViewModelFlags& flags);

// How far the view's act has got, 0..1: the act time over the act's length. Acts without a length run until
// the player lets go, and go by what they build up: the bow's draw by its time over `kFullDrawSeconds`, a
// charge or a held cast by the view's charge value.
float act_progress(const ov_sim::view::EntityView& player);

// The poses the held item and the shield arm are carried to this frame for held code `held`, by the act,
// style and progress the state holds, and the rate (per second) at which the held poses follow them.
struct ActTargets {
  std::array<ViewPose, 2> hands;
  float rate = 0.0f;
};
ActTargets act_targets(const ViewModelState& state, std::uint8_t held);

// The bow's draw for the act the state holds: the act's progress while the bow is drawn, else 0.
float bow_draw(const ViewModelState& state, std::uint8_t held);

// Lays out this frame's pieces for the held code (as the knight's animation takes it: 0..5 a staff, 6 sword and
// shield, 7 the bow) at walking speed `speed` (m/s), the held poses first following the act's targets; none
// while the view model is not shown. With the gear sheathed, or while the hands hold climbing anchors, only the
// two empty hands are laid out: low at each side (`kEmptyHand` and its mirror), or on their anchors.
void place_view_model(ViewModelState& state, std::uint8_t held, float speed);

}  // namespace ov_app::figures
