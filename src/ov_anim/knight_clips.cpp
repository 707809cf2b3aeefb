/*
 * Builds four climbing clips from key poses and bakes them against a twelve-bone rig. Two clips
 * are lists of literal poses; the other two come from one formula that swaps the sides halfway
 * through the cycle. Every key starts from the neutral pose, so a bone it leaves out returns to
 * neutral and does not hold its value from the key before. The rig is made first, since baking
 * needs its bones, and the finished set is shared by all callers for reading.
 */
#include "ov_anim/knight_clips.hpp"

#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace ov_anim::player {

namespace {

using clip::BoneAngles;
using clip::BoneKey;
using clip::ClipKey;

// One key: the neutral pose with `entries` set, and the body's rotation (and offset) set afterwards.
ClipKey key(float time, std::uint8_t ease, std::initializer_list<BoneAngles> entries,
            std::optional<std::array<float, 3>> body = std::nullopt, std::optional<Vec3> body_offset = std::nullopt) {
  // The span only borrows the list, whose entries live until the end of the caller's full
  // expression, which covers this call. Bones missing from the list get their neutral angles: an
  // unnamed `elbowL` is bent by 0.5, not straight.
  std::vector<BoneKey> pose = clip::pose_from_angles(std::span<const BoneAngles>(entries.begin(), entries.size()));
  // `body_offset` counts only together with `body`: without a rotation this step is skipped and
  // the offset is dropped. It runs after the pose is filled, so that this key replaces the neutral
  // one for the body.
  if (body) clip::set_bone(pose, {"body", *body, body_offset, std::nullopt});
  return {std::move(pose), time, ease};
}

// Swings both legs to the right and back. The right side lies at +x in the rig, and a positive z
// turn moves a hanging leg towards +x, so both thighs take positive z in the middle keys.
clip::ClipDef vault() {
  std::vector<ClipKey> keys;
  keys.push_back(key(0.0f, 0,
                     {{"spine", {0.25f, 0, 0}},
                      {"thighL", {0.55f, 0, 0}},
                      {"kneeL", {-0.7f, 0, 0}},
                      {"thighR", {-0.25f, 0, 0}},
                      {"kneeR", {-0.3f, 0, 0}},
                      {"shoulderL", {0.5f, 0, -0.1f}},
                      {"shoulderR", {0.2f, 0, 0.15f}}}));
  keys.push_back(key(0.24f, 3,
                     {{"spine", {0.55f, 0.15f, 0}},
                      {"head", {-0.25f, 0, 0}},
                      {"shoulderL", {1.15f, 0.1f, -0.15f}},
                      {"elbowL", {0.15f, 0, 0}},
                      {"shoulderR", {0.9f, -0.2f, 0.45f}},
                      {"elbowR", {0.6f, 0, 0}},
                      {"thighL", {0.9f, 0, 0.15f}},
                      {"kneeL", {-1.3f, 0, 0}},
                      {"thighR", {0.4f, 0, 0.2f}},
                      {"kneeR", {-1.0f, 0, 0}}}));
  // The y turns along the chain work against each other: body -0.55 and hips -0.35, then spine
  // +0.35 and head +0.35, leaving the head near -0.2 if the other axes are ignored. Changing one
  // of them turns the head unless another makes up for it. `elbowL` is written as zero on purpose,
  // as leaving it out would bend it by the neutral 0.5.
  keys.push_back(key(0.42f, 1,
                     {{"hips", {0, -0.35f, 0}},
                      {"spine", {0.45f, 0.35f, -0.25f}},
                      {"head", {-0.2f, 0.35f, 0}},
                      {"shoulderL", {0.45f, 0, -0.25f}},
                      {"elbowL", {0, 0, 0}},
                      {"shoulderR", {1.4f, -0.3f, 1.0f}},
                      {"elbowR", {0.3f, 0, 0}},
                      {"thighL", {1.45f, 0, 0.75f}},
                      {"kneeL", {-1.1f, 0, 0}},
                      {"thighR", {1.3f, 0, 0.85f}},
                      {"kneeR", {-0.9f, 0, 0}}},
                     std::array<float, 3>{0.15f, -0.55f, 0.35f}));
  // Eases the same pose off while keeping the balance of the y turns: -0.5 - 0.3 + 0.3 + 0.3 is
  // again -0.2.
  keys.push_back(key(0.62f, 1,
                     {{"hips", {0, -0.3f, 0}},
                      {"spine", {0.35f, 0.3f, -0.2f}},
                      {"head", {-0.1f, 0.3f, 0}},
                      {"shoulderL", {0.3f, 0, -0.35f}},
                      {"elbowL", {0.05f, 0, 0}},
                      {"shoulderR", {1.2f, -0.3f, 0.9f}},
                      {"elbowR", {0.3f, 0, 0}},
                      {"thighL", {1.1f, 0, 0.6f}},
                      {"kneeL", {-0.7f, 0, 0}},
                      {"thighR", {1.0f, 0, 0.7f}},
                      {"kneeR", {-0.6f, 0, 0}}},
                     std::array<float, 3>{0.1f, -0.5f, 0.3f}));
  // The hips and head are no longer named and so go back to neutral here, while the body still
  // keeps a small part of its turn.
  keys.push_back(key(0.82f, 1,
                     {{"spine", {0.3f, 0.1f, 0}},
                      {"shoulderL", {0.6f, 0, -0.55f}},
                      {"elbowL", {0.3f, 0, 0}},
                      {"shoulderR", {0.7f, 0, 0.6f}},
                      {"elbowR", {0.3f, 0, 0}},
                      {"thighL", {0.55f, 0, 0.15f}},
                      {"kneeL", {-0.7f, 0, 0}},
                      {"thighR", {0.25f, 0, 0.2f}},
                      {"kneeR", {-0.45f, 0, 0}}},
                     std::array<float, 3>{0.05f, -0.15f, 0.1f}));
  // No body rotation is passed, so the body ends at the neutral zero turn. The spine returns to
  // the 0.25 of the first key.
  keys.push_back(key(1.0f, 3,
                     {{"spine", {0.25f, 0, 0}},
                      {"shoulderL", {0.4f, 0, -0.2f}},
                      {"shoulderR", {0.5f, 0, 0.2f}},
                      {"thighL", {0.45f, 0, 0}},
                      {"kneeL", {-0.6f, 0, 0}},
                      {"thighR", {-0.1f, 0, 0}},
                      {"kneeR", {-0.35f, 0, 0}}}));
  return clip::ClipDef::make("knightVault", 0, std::move(keys));
}

// Reaches up with both arms, pulls, then pushes down. The arms stay symmetric throughout: left and
// right share x, and their z values differ only in sign, so an edit to one shoulder or elbow
// belongs on the other as well.
clip::ClipDef mantle() {
  std::vector<ClipKey> keys;
  keys.push_back(key(0.0f, 0,
                     {{"spine", {0.15f, 0, 0}},
                      {"shoulderL", {1.4f, 0, -0.1f}},
                      {"shoulderR", {1.4f, 0, 0.1f}},
                      {"elbowL", {0.3f, 0, 0}},
                      {"elbowR", {0.3f, 0, 0}},
                      {"thighL", {0.4f, 0, 0}},
                      {"kneeL", {-0.6f, 0, 0}}}));
  // Arms hang along -y at rest, so an x turn of 2.95, just short of π, points them almost straight
  // up.
  keys.push_back(key(0.22f, 3,
                     {{"spine", {-0.05f, 0, 0}},
                      {"head", {-0.35f, 0, 0}},
                      {"shoulderL", {2.95f, 0, -0.12f}},
                      {"shoulderR", {2.95f, 0, 0.12f}},
                      {"elbowL", {0.15f, 0, 0}},
                      {"elbowR", {0.15f, 0, 0}},
                      {"thighL", {0.15f, 0, 0}},
                      {"kneeL", {-0.4f, 0, 0}},
                      {"thighR", {0.05f, 0, 0}},
                      {"kneeR", {-0.25f, 0, 0}}}));
  // The pull: the shoulders come down from 2.95 to 1.9 while the elbows fold from 0.15 to 1.9.
  keys.push_back(key(0.48f, 0,
                     {{"spine", {0.15f, 0, 0}},
                      {"head", {-0.3f, 0, 0}},
                      {"shoulderL", {1.9f, 0, -0.2f}},
                      {"shoulderR", {1.9f, 0, 0.2f}},
                      {"elbowL", {1.9f, 0, 0}},
                      {"elbowR", {1.9f, 0, 0}},
                      {"thighL", {0.6f, 0, 0}},
                      {"kneeL", {-1.0f, 0, 0}},
                      {"thighR", {0.2f, 0, 0}},
                      {"kneeR", {-0.5f, 0, 0}}}));
  // The left leg leads, with its thigh at 1.35 against 0.35 on the right; the right leg catches up
  // in the next key. The body leans from here until the last key.
  keys.push_back(key(0.74f, 1,
                     {{"spine", {0.45f, 0, 0}},
                      {"head", {-0.15f, 0, 0}},
                      {"shoulderL", {0.45f, 0, -0.25f}},
                      {"shoulderR", {0.45f, 0, 0.25f}},
                      {"elbowL", {1.3f, 0, 0}},
                      {"elbowR", {1.3f, 0, 0}},
                      {"thighL", {1.35f, 0, -0.1f}},
                      {"kneeL", {-1.8f, 0, 0}},
                      {"thighR", {0.35f, 0, 0}},
                      {"kneeR", {-0.6f, 0, 0}}},
                     std::array<float, 3>{0.2f, 0, 0}));
  keys.push_back(key(0.9f, 1,
                     {{"spine", {0.35f, 0, 0}},
                      {"shoulderL", {-0.15f, 0, -0.15f}},
                      {"shoulderR", {-0.15f, 0, 0.15f}},
                      {"elbowL", {0.3f, 0, 0}},
                      {"elbowR", {0.3f, 0, 0}},
                      {"thighL", {0.9f, 0, 0}},
                      {"kneeL", {-1.5f, 0, 0}},
                      {"thighR", {0.55f, 0, 0}},
                      {"kneeR", {-1.1f, 0, 0}}},
                     std::array<float, 3>{0.1f, 0, 0}));
  // The arms are not named, so they finish in the neutral pose.
  keys.push_back(key(1.0f, 3,
                     {{"spine", {0.15f, 0, 0}},
                      {"thighL", {0.2f, 0, 0}},
                      {"kneeL", {-0.3f, 0, 0}},
                      {"thighR", {0.1f, 0, 0}},
                      {"kneeR", {-0.2f, 0, 0}}}));
  return clip::ClipDef::make("knightMantle", 0, std::move(keys));
}

// A climbing cycle from its lean c, arm lift d and spread e: four poses a quarter apart, reaching up with the
// left arm and the right leg, back to the middle, then the other side.
clip::ClipDef climb_cycle(std::string name, float c, float d, float e) {
  // Each pair is the side that leads and how far it reaches: 1 at a full reach, 0 when passing
  // through the middle.
  constexpr std::array<std::pair<float, float>, 4> kSides = {{{1, 1}, {1, 0}, {-1, 1}, {-1, 0}}};
  std::vector<ClipKey> keys;
  for (std::size_t i = 0; i < kSides.size(); ++i) {
    const auto [side, reach] = kSides[i];
    // `f` drives the left arm and `g` the right, always with opposite signs: the four steps give
    // `f` = 1, 0, -1, 0. The legs use only the positive parts, crossed over, so one leg steps up
    // while the other keeps its base angle.
    const float f = side == 1 ? reach : -reach;
    const float g = side == -1 ? reach : -reach;
    const float fp = f > 0 ? f : 0.0f;
    const float gp = g > 0 ? g : 0.0f;
    const float sr = side * reach;
    // For the ladder's first key, d = 2.2 gives `shoulderL` 2.6 and `shoulderR` 1.8, `elbowL` 0.25
    // and `elbowR` 1.15, `thighR` 1.25 and `thighL` 0.75. The body's y offset is -0.02 at a reach
    // and -0.05 between, so it bobs twice per cycle.
    keys.push_back(key(0.25f * static_cast<float>(i), 0,
                       {{"hips", {0, -0.06f * sr, 0}},
                        {"spine", {0.8f * c, 0.08f * sr, 0}},
                        {"head", {-0.35f, 0.06f * sr, 0}},
                        {"shoulderL", {d + 0.4f * f, 0, -e}},
                        {"shoulderR", {d + 0.4f * g, 0, e}},
                        {"elbowL", {0.7f - 0.45f * f, 0, 0}},
                        {"elbowR", {0.7f - 0.45f * g, 0, 0}},
                        {"thighL", {0.75f + 0.5f * gp, 0, -0.6f * e}},
                        {"thighR", {0.75f + 0.5f * fp, 0, 0.6f * e}},
                        {"kneeL", {-1.1f - 0.55f * gp, 0, 0}},
                        {"kneeR", {-1.1f - 0.55f * fp, 0, 0}}},
                       std::array<float, 3>{c, 0, 0}, Vec3{0, 0.03f * reach - 0.05f, 0}));
  }
  // The last key is at 0.75 and none repeats the first pose at 1.0: the clip loops, and its last
  // quarter leads back to the first key.
  return clip::ClipDef::make(std::move(name), 1, std::move(keys));
}

}  // namespace

// Every parent stands before its children. The position in this list is the bone's index in poses,
// so reordering it breaks code that addresses bones by number.
std::vector<BoneDef> knight_clip_rig() {
  return {
      {"body", std::nullopt, {0, 0, 0}, 0},          {"hips", "body", {0, 0.97f, 0}, 0},
      {"spine", "hips", {0, 0.074f, 0}, 0},          {"head", "spine", {0, 0.44f, 0}, 0},
      {"shoulderL", "spine", {-0.2f, 0.405f, 0}, 0}, {"elbowL", "shoulderL", {0, -0.3f, 0}, 0},
      {"shoulderR", "spine", {0.2f, 0.405f, 0}, 0},  {"elbowR", "shoulderR", {0, -0.3f, 0}, 0},
      {"thighL", "hips", {-0.1f, 0, 0}, 0},          {"kneeL", "thighL", {0, -0.46f, 0}, 0},
      {"thighR", "hips", {0.1f, 0, 0}, 0},           {"kneeR", "thighR", {0, -0.46f, 0}, 0},
  };
}

// The order must match `KnightClip`, whose values index the built set.
std::vector<clip::ClipDef> knight_clip_defs() {
  std::vector<clip::ClipDef> defs;
  defs.push_back(vault());
  defs.push_back(mantle());
  defs.push_back(climb_cycle("knightLadder", 0.05f, 2.2f, 0.08f));
  defs.push_back(climb_cycle("knightFace", 0.12f, 2.55f, 0.2f));
  return defs;
}

const KnightClips& knight_clips() {
  // Built once behind the guard of a function-local static; never destroyed, so a job reading it at exit
  // never meets a destroyed set.
  static const KnightClips& set = *[] {
    auto* out = new KnightClips;
    const std::vector<BoneDef> defs = knight_clip_rig();
    out->rig = Rig(defs);
    const std::vector<clip::ClipDef> clips = knight_clip_defs();
    // The bound is the number of definitions, but `clips` is a fixed array of four: adding a
    // definition means enlarging that array and `KnightClip` too.
    for (std::size_t i = 0; i < clips.size(); ++i) out->clips[i] = clip::build_clip(out->rig.bones, clips[i]);
    return out;
  }();
  return set;
}

}  // namespace ov_anim::player
