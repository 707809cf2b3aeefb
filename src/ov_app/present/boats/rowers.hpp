// This file defines the rowers of the boats: `RowerRecord`, what a rowing figure costs to build, made once per
// body shape (`rower_figure`: the gear rig of the body, its rowing clip, its fits, its eye path) and shared by
// every rower of that shape, each look and gear seen on it kept as a `DressEntry`; `CrewFigure`, the plain man
// ("people/man") who stands in at the oars for a rower whose own figure cannot be drawn; and `eye_point`, the
// local player's eye while rowing, read off the record's eye path.
//
//   const std::size_t r = rower_record_for(records, looks);    // finds the body's record, or makes it
//   const std::size_t d = dress_entry_for(records[r], looks, gear);
//   pose_rower(records[r], stroke_time, stowed_kind(held));    // the pose, solved
//
// Nothing here touches the renderer; the boats presenter (boats.hpp) pushes what these pose. Main thread.
#pragma once

#include "ov_anim/clip.hpp"
#include "ov_anim/math.hpp"
#include "ov_anim/pose.hpp"
#include "ov_anim/rig.hpp"
#include "ov_app/present/figures/figures.hpp"
#include "ov_assets/figures/paint.hpp"
#include "ov_sim/view/client_view.hpp"
#include "ov_sim/view/pose.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ov_app::boats {

// A looks record: byte 0 the helmet flag, then the 17 fields.
using LooksBytes = std::array<std::uint8_t, 18>;

// The looks of a rower without a looks record, and of the record made at start-up (Human, Broader, Average,
// "A little tall": body key 0x4100).
inline constexpr LooksBytes kRowerLooks{0, 0, 0, 1, 4, 2, 0, 1, 5, 3, 3, 4, 1, 4, 3, 1, 3, 3};

// The stroke time a resting boat's rower holds, and the eye phase it gives (1.55 / 2.6).
inline constexpr float kRestingStroke = 1.55f;
inline constexpr float kRestingPhase = 0.59615386f;
inline constexpr std::size_t kEyePathPoints = 64;

// One look and gear seen on a body.
struct DressEntry {
  ov_assets::figures::FigurePaint kit;        // the knight kit's dress for these looks and gear
  std::uint32_t gear = 0;                     // the view's gear code
  LooksBytes looks{};
  ov_assets::figures::FigurePaint body_tint;  // skin and hair on the dressed body
  std::uint32_t skin = 0;                     // 0xRRGGBB, of looks byte 5
  std::uint32_t hair = 0;                     // 0xRRGGBB, of looks byte 10
};

// A rowing figure of one body shape.
struct RowerRecord {
  figures::FigureParams params;
  ov_anim::Rig rig;          // the gear rig: 23 humanoid bones, then shieldL, plume and the four stowed weapons
  ov_anim::Clip clip;        // the 2.6 s rowing stroke on `rig`
  std::vector<ov_anim::Mat4> reference_fit;  // for the knight kit
  std::vector<ov_anim::Mat4> body_fit;       // for the dressed body
  ov_anim::Pose pose;
  ov_anim::ModelPose solved;
  std::vector<ov_anim::Mat4> knight_palette;  // one a bound joint of the kit, once bound
  std::vector<ov_anim::Mat4> body_palette;    // one a bound joint of the dressed body, once bound
  std::vector<DressEntry> dress;
  std::array<std::array<float, 3>, kEyePathPoints> eye_path{};  // mid-eyes at i × 2.6 / 64 s, model space
  std::optional<figures::FigureBinding> knight_binding;
  std::optional<figures::FigureBinding> body_binding;
  std::string_view body_model;  // "body/woman_dressed" for the slighter body, else "body/man_dressed"
  std::uint32_t body_key = 0;   // kin | form << 4 | build << 8 | height step << 12
};

// The record of a body (looks bytes 0 to 4), without bindings, palettes or dress entries.
RowerRecord rower_figure(const figures::BodyLooks& body);

// The body bytes of a looks record.
figures::BodyLooks body_of(const LooksBytes& looks);

// The index of the first record of the looks' body key; a new record is appended when there is none.
std::size_t rower_record_for(std::vector<RowerRecord>& records, const LooksBytes& looks);

// The index of the record's first entry of these looks (all 18 bytes) and gear code; made and appended when
// there is none.
std::size_t dress_entry_for(RowerRecord& record, const LooksBytes& looks, std::uint32_t gear);

// The stowed weapon of a held code: 0 → 6 (sword), 1 → 7 (bow), 2 to 7 → code − 2 (a staff), 8 up → 6.
std::uint8_t stowed_kind(std::uint8_t held);

// The bone scales of a rower holding stowed kind `k`: the mouth, both props and the held shield hidden, the
// plume shown, the stowed sword for k = 6, the stowed shield unless k = 7, the bow for 7, the staff otherwise.
void set_stowed_scales(ov_anim::Pose& pose, std::uint8_t k);

// Samples the record's stroke at `t` seconds with the stowed weapon of `k`, and solves its rig.
void pose_rower(RowerRecord& record, float t, std::uint8_t k);

// Where the eye path is read at a phase of the stroke: the points i and j = (i + 1) mod 64 and the weight w
// of j.
struct EyeSample {
  std::size_t i = 0;
  std::size_t j = 1;
  float w = 0.0f;
  friend bool operator==(const EyeSample&, const EyeSample&) = default;
};
// Phase f (any real): its fractional part (negative ones raised by 1) times 64.
EyeSample eye_sample(float phase);

// The local player's eye while rowing and a point to look at, in the world: the record's eye path at the
// boat's phase (resting: 1.55 s of the stroke), raised to the seat, carried by the boat's pose.
std::pair<ov_sim::view::Point3, ov_sim::view::Point3> eye_point(const ov_sim::view::BoatView& boat,
                                                                const RowerRecord& record);

// The plain man at the oars.
struct CrewFigure {
  ov_anim::Rig rig;  // the humanoid rig of the broader reference body
  figures::FigureBinding binding;
  ov_anim::Clip clip;
  ov_anim::Pose pose;
  ov_anim::ModelPose solved;
  std::vector<ov_anim::Mat4> palette;  // one a bound joint
  std::uint64_t oarsman = 0;           // its part mask
  std::uint64_t headless = 0;          // without head, hair, beard and hat: the local player's own
};

// The oarsman's mask over the man's part table (names in bit order): the default folk look's parts, the open
// right hand swapped for the fist when the table has both.
std::uint64_t oarsman_mask(std::span<const std::string> parts);
// The mask without every part whose name begins with "head-", "hair-", "beard-" or "hat-".
std::uint64_t headless_mask(std::uint64_t mask, std::span<const std::string> parts);

// The crew figure of the man's skin joints and part table; none when the joints do not bind to the rig.
std::optional<CrewFigure> crew_figure(std::span<const std::string> joints, std::span<const std::string> parts);

// Samples the crew figure's stroke at `t`, solves it and fills its palette.
void pose_crew(CrewFigure& crew, float t);

}  // namespace ov_app::boats
