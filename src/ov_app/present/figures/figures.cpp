/*
 * Turns a looks record into body measures and fit scales, and ties a model's skin joints to the
 * bones that move them. The looks bytes select table rows, whose factors are combined into lengths
 * that still add up to the chosen height. The fits then set a rig of that body against a reference
 * rig made by the same builder, while the binding works from names alone and can fail with a
 * message. The one value kept between calls is the sword's group.
 */
#include "ov_app/present/figures/figures.hpp"

#include "ov_anim/bodies.hpp"
#include "ov_assets/figures/knight.hpp"
#include "ov_base/fatal.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <optional>

namespace ov_app::figures {

namespace {

// Per kin: columns 0 to 3 the motion factors, 4 and 5 the height range, 6 the hip height over the height, 7 the
// head scale, 8 the shoulder factor, 9 the limb-girth factor, 10 the hand factor, 11 the body-girth factor.
constexpr std::array<std::array<float, 12>, 3> kKins{{
    {1.0f, 1.0f, 1.0f, 1.0f, 1.62f, 1.90f, 0.54f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f},         // Human
    {1.12f, 0.95f, 1.10f, 0.90f, 1.24f, 1.42f, 0.44f, 1.28f, 1.58f, 1.38f, 1.25f, 1.32f},  // Dwarf
    {0.96f, 1.04f, 0.85f, 1.10f, 1.78f, 1.94f, 0.57f, 0.94f, 0.85f, 0.86f, 0.92f, 0.93f},  // Elf
}};

// Per build: breadth offset, chest offset, limb factor, body factor.
constexpr std::array<std::array<float, 4>, 4> kBuilds{{
    {-0.5f, -0.4f, 0.86f, 0.94f},  // Slight
    {0.0f, 0.0f, 1.0f, 1.0f},      // Average
    {0.3f, 0.8f, 1.14f, 1.10f},    // Stout
    {0.9f, 0.0f, 1.22f, 1.07f},    // Broad
}};

// Per form row: breadth offset, chest offset (row 0 for form 0, row 1 for any other).
constexpr std::array<std::array<float, 2>, 2> kForms{{{0.25f, -0.1f}, {0.0f, 0.5f}}};

// The looks byte is the index, so moving an entry recolours existing figures, and the last entry
// also answers for larger bytes.
constexpr std::array<std::uint32_t, 12> kSkinTones{0xf6dcc8, 0xf0cdb2, 0xe8bf9e, 0xdfb08c, 0xd2a27a, 0xc49069,
                                                   0xb27c55, 0x9c6844, 0x855536, 0x6c432a, 0x55341f, 0x3e2617};
constexpr std::array<std::uint32_t, 14> kHairColours{0x1a1614, 0x3a2618, 0x5a3c22, 0x6e3a1e, 0x7e3220,
                                                     0x9a4a22, 0xc0642a, 0x8a6a40, 0xc8a060, 0xe0cc90,
                                                     0xa89a88, 0x8c8a88, 0xe8e6e0, 0xc4ccd4};


// The finger slot of a skin joint name: the stem's slot (0 fingers, 1 fingers2, 2 thumb, 3 thumb2) and the side
// (0 left, 1 right), or none. Only a name of 6 to 9 bytes, the stem of that length and "L" or "R", is one.
struct FingerSlot {
  std::size_t slot = 0;
  std::size_t side = 0;
};
std::optional<FingerSlot> finger_slot(std::string_view name) {
  // This length check also keeps `name.size() - 6` within 0 to 3, so the table reads below cannot
  // wrap or run past the end.
  if (name.size() < 6 || name.size() > 9) return std::nullopt;
  const char side = name.back();
  if (side != 'L' && side != 'R') return std::nullopt;
  // By name length: 6 "thumb", 7 "thumb2", 8 "fingers", 9 "fingers2".
  constexpr std::array<std::string_view, 4> kStems{"thumb", "thumb2", "fingers", "fingers2"};
  // Turns the order by name length into the slot order: "thumbL" has 6 bytes, so k is 0 and the
  // slot 2; "fingers2R" has 9, so k is 3 and the slot 1.
  constexpr std::array<std::size_t, 4> kSlots{2, 3, 0, 1};
  const std::size_t k = name.size() - 6;
  if (name.substr(0, name.size() - 1) != kStems[k]) return std::nullopt;
  return FingerSlot{kSlots[k], side == 'L' ? std::size_t{0} : std::size_t{1}};
}

std::optional<std::uint16_t> first_bone(std::span<const std::string_view> bones, std::string_view name) {
  const auto it = std::find(bones.begin(), bones.end(), name);
  if (it == bones.end()) return std::nullopt;
  return static_cast<std::uint16_t>(it - bones.begin());
}

// Both rigs must list the same bones in the same order for the fit to pair them, so `rig` has to
// come from `gear_stow_rig` as well. The reference rig is built anew on each call.
std::vector<ov_anim::Mat4> fit_against(const ov_anim::Rig& rig, const BodyShape& reference, const FitScales& scales) {
  const ov_anim::Rig reference_rig = ov_anim::gear_stow_rig(reference);
  return ov_anim::palette::fit(rig, reference_rig, scales);
}

}  // namespace

FigureParams figure_params_from_looks(BodyLooks looks) {
  const std::array<float, 12>& a = kKins[std::min<std::uint8_t>(looks[1], 2)];
  const std::array<float, 4>& b = kBuilds[std::min<std::uint8_t>(looks[3], 3)];
  const std::array<float, 2>& f = kForms[looks[2] == 0 ? 0 : 1];
  const auto s = static_cast<float>(std::min<std::uint8_t>(looks[4], 7));
  const bool slighter = looks[2] == 1;

  // The seven steps divide the height range evenly: a human at step 3 is 1.62 + 3 * 0.28 / 7 =
  // 1.74 m, and 0.94 of that in the slighter form.
  const float height = (slighter ? 0.94f : 1.0f) * (a[4] + s * (a[5] - a[4]) / 7.0f);
  // Raises the human fraction from 0.54 to 0.59 and the other kins' in the same ratio, so a
  // dwarf's 0.44 becomes about 0.481.
  const float hip_fraction = slighter ? a[6] * 0.59f / 0.54f : a[6];
  const float hip = hip_fraction * height;
  const float h = slighter ? 1.25f * a[7] : a[7];
  const float q = slighter ? 0.5875f * a[8] : a[8];
  // Build and form offsets can add up past the range: 0.9 + 0.25 is held at 1 here, and 0.8 + 0.5
  // for the chest below.
  const float breadth = std::min(std::max(b[0] + f[0], -1.0f), 1.0f);
  const float chest = std::min(std::max(b[1] + f[1], -1.0f), 1.0f);
  const float S = height / 1.72f;
  // 0.49 is the sum of the spine, chest and neck factors below, and 0.3 * h the share that grows
  // with the head. Solving for U makes them fill the height above the hip, so a larger head
  // shortens the trunk instead of making the figure taller.
  const float U = (height - hip) / (0.3f * h + 0.49f);
  const float leg = hip - 0.08f * S;

  FigureParams p;
  BodyShape& o = p.shape;
  o.height = height;
  o.hip_height = hip;
  o.hip_half_width = 0.092f * S * (1.0f + 0.12f * chest);
  o.thigh = 0.518f * leg;
  // Taken as the remainder, so thigh, shin and `measure_5` add up to the hip height. A 1.62 m
  // human has a leg of 0.799 m: 0.414 of thigh and 0.385 of shin.
  o.shin = leg - 0.518f * leg;
  o.measure_5 = 0.08f * S;
  o.measure_6 = 0.13f * S;
  o.measure_7 = 0.055f * S;
  o.spine = 0.07f * U;
  o.chest = 0.17f * U;
  o.neck = 0.25f * U;
  o.head = 0.07f * U * h;
  o.shoulder_x = 0.2f * S * (1.0f + 0.13f * breadth) * q;
  o.shoulder_y = 0.215f * U;
  o.upper_arm = (slighter ? 0.68f : 1.0f) * 0.285f * S;
  o.forearm = (slighter ? 0.9f : 1.0f) * 0.255f * S;
  o.hand = a[10] * 0.085f * S;
  o.eye_x = 0.038f * S * h;
  o.eye_y = 0.105f * U * h;
  o.face_depth = 0.098f * S * h;

  // Only 60 percent of the departure from 1 is kept: a broad human's 1.22 becomes 1.132.
  const float limbs = (b[2] * a[9] - 1.0f) * 0.6f + 1.0f;
  const float body = (0.06f * breadth + 1.0f) * b[3] * a[11];
  // The head scale of both fits is the kin's own; the slighter body's larger head is in the rig alone.
  p.broader = FitScales{S, a[7], limbs, body};
  p.motion = {a[0], a[1], a[2], a[3]};
  // When the body is not slighter this holds the broader length scale, and `dress_figure` does not
  // read it.
  p.slighter = FitScales{slighter ? height / 1.64f : S, a[7], limbs, body};
  p.slighter_flag = slighter ? 1 : 0;
  return p;
}

std::uint32_t body_key(BodyLooks looks) {
  // The bytes are not clamped, so kin 5 and kin 2 give one body under two keys. Each byte stays in
  // its own four bits only while it is below 16.
  return std::uint32_t{looks[1]} | std::uint32_t{looks[2]} << 4 | std::uint32_t{looks[3]} << 8 |
         std::uint32_t{looks[4]} << 12;
}

std::uint32_t skin_tone(std::uint8_t index) { return kSkinTones[std::min<std::size_t>(index, kSkinTones.size() - 1)]; }
std::uint32_t hair_colour(std::uint8_t index) {
  return kHairColours[std::min<std::size_t>(index, kHairColours.size() - 1)];
}

std::expected<FigureBinding, std::string> build_figure(std::span<const std::string_view> bones,
                                                       std::span<const std::string> joint_names) {
  FigureBinding out;
  // Indexed by side, then finger slot. It holds skin joint indices, not rig bones, and a repeated
  // name replaces the earlier joint.
  std::array<std::array<std::optional<std::uint16_t>, 4>, 2> hands{};
  out.skin.joints.reserve(joint_names.size());
  for (std::size_t i = 0; i < joint_names.size(); ++i) {
    const std::string& name = joint_names[i];
    const auto joint = static_cast<std::uint16_t>(i);
    std::optional<std::uint16_t> bone;
    // Fingers are tested before plain names because they follow the hand bone; looked up by their
    // own name they would need finger bones in the rig.
    if (const std::optional<FingerSlot> finger = finger_slot(name)) {
      hands[finger->side][finger->slot] = joint;
      const std::string_view hand = finger->side == 0 ? "handL" : "handR";
      bone = first_bone(bones, hand);
      if (!bone) return std::unexpected(fmt::format("the rig has no {} for {}", hand, name));
    } else if (name == "hair1" || name == "hair2" || name == "hair3") {
      out.hair.push_back({joint, static_cast<std::uint8_t>(name.back() - '0')});
      bone = first_bone(bones, "head");
      if (!bone) return std::unexpected(fmt::format("the rig has no head for {}", name));
    } else {
      bone = first_bone(bones, name);
      if (!bone) return std::unexpected(fmt::format("the rig has no bone {}", name));
    }
    // Each name that gets this far adds exactly one bone, which keeps `joints[i]` the bone of
    // joint i.
    out.skin.joints.push_back(*bone);
  }
  for (std::size_t side = 0; side < 2; ++side) {
    ov_anim::palette::SideFrame& frame = out.skin.hands.sides[side];
    const auto& h = hands[side];
    // Tests whether a joint was found, not its value, so joint 0 counts. A hand with a finger
    // missing still follows its hand bone, but gets no side frame.
    if (h[0] && h[1] && h[2] && h[3]) {
      frame.state = 0;
      frame.set_bones(*h[0], *h[1], *h[2], *h[3]);
    } else {
      frame.state = ov_anim::palette::kSideAbsent;
    }
  }
  return out;
}

std::expected<FigureBinding, std::string> build_figure(const ov_anim::Rig& rig, std::span<const std::string> joint_names) {
  std::vector<std::string_view> names;
  names.reserve(rig.bones.size());
  // The views are needed only during the call, since the binding stores indices and not names.
  for (const ov_anim::Bone& bone : rig.bones) names.emplace_back(bone.name);
  return build_figure(names, joint_names);
}

std::vector<ov_anim::Mat4> fit_to_reference(const ov_anim::Rig& rig, const FigureParams& params) {
  // Uses the broader reference even for a slighter figure, because the model being fitted was made
  // on that body.
  return fit_against(rig, ov_anim::bodies::broader_reference_body(), params.broader);
}

std::vector<ov_anim::Mat4> dress_figure(const ov_anim::Rig& rig, const FigureParams& params) {
  if (params.slighter_flag == 0) return fit_to_reference(rig, params);
  return fit_against(rig, ov_anim::bodies::slighter_reference_body(), params.slighter);
}

std::uint32_t sword_group() {
  // The search runs on the first call and its result is kept, so later calls only read it.
  static const std::uint32_t group = [] {
    for (const ov_assets::figures::knight::KnightPart& part : ov_assets::figures::knight::kKnightParts) {
      if (part.name == "swordBlade") return part.group;
    }
    ov_base::fatal("the knight has a sword");
  }();
  return group;
}

std::uint64_t worn_kit_parts() {
  constexpr std::uint64_t kClothesPlateHelmets = 0b11100;
  // With the sword in group 5 the mask is 0b111100. The 64-bit one lets the shift reach groups
  // above 31.
  return kClothesPlateHelmets | std::uint64_t{1} << sword_group();
}

}  // namespace ov_app::figures
