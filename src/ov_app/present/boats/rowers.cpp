/*
 * Builds the rowing figures and poses them along the stroke. A rower's looks give a body key,
 * which finds or makes a record with rig, clip, fits and eye path; looks and gear then find or
 * make a dress entry inside it. Posing samples the clip into the record's own pose and solves it
 * there, so rowers of one body overwrite each other and a result must be used before the next is
 * posed. The local player's eye comes from the stored path and leaves the pose untouched. The
 * plain crew figure goes through the same steps and then fills its palette.
 */
#include "ov_app/present/boats/rowers.hpp"

#include "ov_anim/bodies.hpp"
#include "ov_anim/humanoid.hpp"
#include "ov_anim/palette.hpp"
#include "ov_anim/rowing.hpp"
#include "ov_app/present/figures/presenter.hpp"
#include "ov_assets/figures/folk_parts.hpp"
#include "ov_assets/figures/knight.hpp"

#include <algorithm>
#include <cmath>

namespace ov_app::boats {

namespace {

// Bones of the gear rig the rowing pose hides or shows (the humanoid rig's order, then the gear bones).
constexpr std::size_t kEyeL = 6, kEyeR = 7, kMouth = 8, kPropR = 15, kPropLoad = 16;
constexpr std::size_t kShieldL = 23, kPlume = 24, kStowSword = 25, kStowShield = 26, kStowBow = 27, kStowStaff = 28;
constexpr std::uint8_t kStowedSword = 6, kStowedBow = 7;

float shown(bool on) { return on ? 1.0f : 0.0f; }

}  // namespace

figures::BodyLooks body_of(const LooksBytes& looks) { return {looks[0], looks[1], looks[2], looks[3], looks[4]}; }

// The pose and solved buffers serve as scratch space for the eye path, so a new record is left at
// the last sampled point of the stroke, not at rest; pose_rower has to run before they are read
// for drawing.
RowerRecord rower_figure(const figures::BodyLooks& body) {
  RowerRecord r;
  r.params = figures::figure_params_from_looks(body);
  r.rig = ov_anim::gear_stow_rig(r.params.shape);
  r.clip = ov_anim::clip::build_clip(r.rig.bones, ov_anim::rowing::stroke_pose(r.params.shape));
  r.reference_fit = figures::fit_to_reference(r.rig, r.params);
  r.body_fit = figures::dress_figure(r.rig, r.params);
  r.body_model = r.params.slighter_flag != 0 ? "body/woman_dressed" : "body/man_dressed";
  r.pose = ov_anim::Pose::identity(r.rig.bones.size());
  r.solved = ov_anim::ModelPose::with_bones(r.rig.bones.size());
  for (std::size_t i = 0; i < kEyePathPoints; ++i) {
    // The time in f32 as the clip takes it: i × 2.6 / 64.
    const float t = static_cast<float>(static_cast<double>(i) * 2.6 / static_cast<double>(kEyePathPoints));
    // The 64 samples stop one step short of the stroke's end: i = 32 is 1.3 s and i = 63 about
    // 2.56 s. The end is not stored, because eye_sample wraps from point 63 back to point 0.
    r.clip.sample(t, r.pose);
    ov_anim::Rig::solve(r.solved, r.rig.bones, r.pose, 0);
    const ov_anim::Vec3 a = r.solved.positions[kEyeL], b = r.solved.positions[kEyeR];
    r.eye_path[i] = {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f};
  }
  r.body_key = figures::body_key(body);
  return r;
}

std::size_t rower_record_for(std::vector<RowerRecord>& records, const LooksBytes& looks) {
  // The key leaves out the helmet flag in byte 0, so a helmeted and a bareheaded rower of the same
  // body share one record.
  const std::uint32_t key = figures::body_key(body_of(looks));
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (records[i].body_key == key) return i;
  }
  // Appending may move the records, which breaks references held into the vector; hence an index
  // is returned.
  records.push_back(rower_figure(body_of(looks)));
  return records.size() - 1;
}

std::size_t dress_entry_for(RowerRecord& record, const LooksBytes& looks, std::uint32_t gear) {
  for (std::size_t i = 0; i < record.dress.size(); ++i) {
    // Entries are matched on the whole looks, so a change of a single byte makes a new entry even
    // when the body is the same.
    if (record.dress[i].looks == looks && record.dress[i].gear == gear) return i;
  }
  DressEntry entry;
  entry.kit = ov_assets::figures::knight::dress_knight({looks}, figures::knight_gear(gear), looks[0]);
  entry.gear = gear;
  entry.looks = looks;
  entry.skin = figures::skin_tone(looks[5]);
  entry.hair = figures::hair_colour(looks[10]);
  entry.body_tint = ov_assets::figures::tint_from_colour(entry.skin, entry.hair);
  record.dress.push_back(std::move(entry));
  return record.dress.size() - 1;
}

std::uint8_t stowed_kind(std::uint8_t held) { return figures::held_code(held); }

void set_stowed_scales(ov_anim::Pose& pose, std::uint8_t k) {
  // A scale of 0 hides a bone. The indices run up to 28, so the pose must belong to the 29-bone
  // gear rig; the 23-bone humanoid rig is too short.
  for (const std::size_t bone : {kMouth, kPropR, kPropLoad, kShieldL}) pose.scales[bone] = 0.0f;
  pose.scales[kPlume] = 1.0f;
  pose.scales[kStowSword] = shown(k == kStowedSword);
  pose.scales[kStowShield] = shown(k != kStowedBow);
  pose.scales[kStowBow] = shown(k == kStowedBow);
  pose.scales[kStowStaff] = shown(k != kStowedSword && k != kStowedBow);
}

void pose_rower(RowerRecord& record, float t, std::uint8_t k) {
  record.clip.sample(t, record.pose);
  // Set after sampling, so nothing the clip writes can undo these scales, and before solving, so
  // that the solved bones take them in.
  set_stowed_scales(record.pose, k);
  ov_anim::Rig::solve(record.solved, record.rig.bones, record.pose, 0);
}

// Worked through, a phase of -0.25 has the fraction 0.75, so u = 48 and the sample is point 48
// with weight 0 on point 49.
EyeSample eye_sample(float phase) {
  float f = phase - std::floor(phase);
  if (f < 0.0f) f += 1.0f;
  const float u = f * static_cast<float>(kEyePathPoints);
  // A phase a hair below 1 makes u round to 64: held to the last point, as the index is.
  const std::size_t i = std::min<std::size_t>(static_cast<std::size_t>(std::max(std::floor(u), 0.0f)), kEyePathPoints - 1);
  // When u is 64 and i is held at 63, w becomes 1 and j is 0, so the blend still lands on the
  // start of the stroke.
  return {i, (i + 1) % kEyePathPoints, u - static_cast<float>(i)};
}

std::pair<ov_sim::view::Point3, ov_sim::view::Point3> eye_point(const ov_sim::view::BoatView& boat,
                                                                const RowerRecord& record) {
  // The boat's phase is in seconds of the stroke and is divided by its length; while the oars are
  // idle it is not read.
  const float phase = boat.oars_idle != 0
                          ? kRestingPhase
                          : static_cast<float>(boat.phase / static_cast<double>(ov_anim::rowing::kStroke));
  const EyeSample s = eye_sample(phase);
  const std::array<float, 3>& a = record.eye_path[s.i];
  const std::array<float, 3>& b = record.eye_path[s.j];
  std::array<double, 3> e{};
  for (std::size_t k = 0; k < 3; ++k) e[k] = static_cast<double>((1.0f - s.w) * a[k] + s.w * b[k]);
  const ov_sim::view::Pose pose{{boat.pos[0], boat.pos[1], boat.pos[2]}, boat.heading, boat.pitch, boat.roll};
  const double seat = 0.2018, fore = 0.1;
  // The seat offsets are added in the boat's own space before the pose is applied, so they turn,
  // pitch and roll with the hull. The look point lies 0.08 higher and 0.34 further along z than
  // the eye.
  return {ov_sim::view::posed_point(pose, {e[0], e[1] + seat, e[2] + fore}),
          ov_sim::view::posed_point(pose, {e[0], e[1] + seat + 0.08, e[2] + fore + 0.34})};
}

std::uint64_t oarsman_mask(std::span<const std::string> parts) {
  std::uint64_t mask = ov_assets::figures::parts_mask(ov_assets::figures::FolkLook{});
  const auto bit_of = [&](std::string_view name) -> std::optional<std::size_t> {
    // The mask has 64 bits, and shifting by 64 or more is undefined, so names past the first 64
    // are not searched.
    for (std::size_t i = 0; i < parts.size() && i < 64; ++i) {
      if (parts[i] == name) return i;
    }
    return std::nullopt;
  };
  const std::optional<std::size_t> open = bit_of("hand-right"), fist = bit_of("fist-right");
  // Both names are needed: clearing the open hand without a fist to replace it would leave the arm
  // without a hand.
  if (open && fist) {
    mask &= ~(std::uint64_t{1} << *open);
    mask |= std::uint64_t{1} << *fist;
  }
  return mask;
}

std::uint64_t headless_mask(std::uint64_t mask, std::span<const std::string> parts) {
  for (std::size_t i = 0; i < parts.size() && i < 64; ++i) {
    const std::string_view name = parts[i];
    if (name.starts_with("head-") || name.starts_with("hair-") || name.starts_with("beard-") || name.starts_with("hat-")) {
      mask &= ~(std::uint64_t{1} << i);
    }
  }
  return mask;
}

std::optional<CrewFigure> crew_figure(std::span<const std::string> joints, std::span<const std::string> parts) {
  const figures::BodyShape& body = ov_anim::bodies::broader_reference_body();
  ov_anim::Rig rig(ov_anim::humanoid_rig(body));
  std::expected<figures::FigureBinding, std::string> bound = figures::build_figure(rig, joints);
  if (!bound) return std::nullopt;  // the boats then show nobody at the oars for want of a figure
  CrewFigure crew{std::move(rig), std::move(*bound), {}, {}, {}, {}, 0, 0};
  crew.clip = ov_anim::clip::build_clip(crew.rig.bones, ov_anim::rowing::stroke_pose(body));
  crew.pose = ov_anim::Pose::identity(crew.rig.bones.size());
  crew.solved = ov_anim::ModelPose::with_bones(crew.rig.bones.size());
  // One matrix is set aside for each bound joint, which pose_crew then fills.
  crew.palette.assign(crew.binding.skin.joints.size(), ov_anim::kIdentityMatrix);
  crew.oarsman = oarsman_mask(parts);
  // Derived from the oarsman's mask, so the local player's own figure keeps the closed fist too.
  crew.headless = headless_mask(crew.oarsman, parts);
  return crew;
}

void pose_crew(CrewFigure& crew, float t) {
  crew.clip.sample(t, crew.pose);
  ov_anim::Rig::solve(crew.solved, crew.rig.bones, crew.pose, 0);
  ov_anim::palette::matrices(crew.rig.rest, crew.solved, std::nullopt, crew.binding.skin.joints, crew.palette);
}

}  // namespace ov_app::boats
