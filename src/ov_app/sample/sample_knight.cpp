/*
 * Builds the sample dressed bodies, children and knight kit out of boxes laid over a rig's rest
 * joints, and writes them as model files. Pieces collects the boxes of one part; dressed_part and
 * kit_group choose them by name or group number; parted_model turns each list into a coloured mesh
 * and joins the meshes under one skin. A box's look number means a tone slot for the dressed
 * bodies and a kit part index for the knight, so each brings its own colour function. The factor
 * a, the body's height over 1.72, fits lengths to other heights.
 */
#include "ov_app/sample/sample_knight.hpp"

#include "ov_app/sample/sample_beasts.hpp"

#include "ov_anim/bodies.hpp"
#include "ov_anim/box_figures.hpp"
#include "ov_anim/humanoid.hpp"
#include "ov_anim/math.hpp"
#include "ov_anim/rig.hpp"
#include "ov_assets/figures/dressed.hpp"
#include "ov_assets/figures/knight.hpp"
#include "ov_assets/figures/paint.hpp"
#include "ov_assets/sample/model_glb.hpp"
#include "ov_base/fatal.hpp"

#include <algorithm>
#include <fstream>
#include <functional>
#include <numeric>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ov_app::sample {

namespace bodies = ov_anim::bodies;

namespace box_figures = ov_anim::box_figures;

namespace {

using box_figures::PartBox;
using ov_anim::Vec3;

// The tone slots the body's pieces are in (`ov_assets::figures::kToneBases`).
// The humanoid bones the gear rig begins with.
constexpr std::size_t kHumanoidBones = 23;

// Each box of the dressed bodies carries one of these as its look, and the colour function reads
// it with kToneBases.at(slot), which throws past the end.
constexpr std::uint32_t kSkinSlot = 0, kHairSlot = 1, kBeardSlot = 3, kLinenSlot = 6, kClothSlot = 7, kLeatherSlot = 8,
                        kDarkClothSlot = 9, kApronSlot = 11;

// The boxes of one sheet part, laid over a rig's rest joints.
class Pieces {
 public:
  // Keeps a reference to the rig, so the rig must outlive the object.
  Pieces(const ov_anim::Rig& rig, float girth) : rig_(rig), girth_(girth) {}

  Vec3 at(std::string_view bone) const { return rig_.rest[index(bone)]; }
  // A box from `from` to `to` driven by `bone`, half widths scaled by the body's girth.
  void box(std::string_view bone, Vec3 from, Vec3 to, float across, float deep, std::uint32_t look) {
    // Girth widens a box but never moves its ends: half width 0.15 at girth 0.9 becomes 0.135,
    // while the length stays. Scaling the ends with the body's height is left to the caller.
    boxes_.push_back({from, to, across * girth_, deep * girth_, index(bone), look});
  }
  // A box from joint `from` to joint `to`, driven by `from`.
  void segment(std::string_view from, std::string_view to, float across, float deep, std::uint32_t look) {
    // The box follows the joint it starts at, so a thigh-to-knee box turns with the thigh and
    // stays put when the knee bends.
    box(from, at(from), at(to), across, deep, look);
  }
  // The same on both sides: `side` is put after each bone name ("shoulder" + "L").
  void both(const std::function<void(const std::string&)>& side) {
    for (const char* s : {"L", "R"}) side(s);
  }
  // Moves the list out, so it is called once, after the last box.
  std::vector<PartBox> take() { return std::move(boxes_); }

 private:
  std::uint16_t index(std::string_view bone) const {
    const std::optional<std::uint16_t> found = rig_.find(bone);
    if (!found) ov_base::fatal("the sample knight's rig has no bone {}", bone);
    return *found;
  }

  const ov_anim::Rig& rig_;
  float girth_;
  std::vector<PartBox> boxes_;
};

// One mesh a sheet part, named `names[k]`, each vertex in the linear colour of its look part (`colours`); the
// skin of `rig`, one joint a bone at its rest place.
ov_assets::model::Model parted_model(const ov_anim::Rig& rig, const std::vector<std::vector<PartBox>>& parts,
                                     std::span<const std::string_view> names,
                                     const std::function<ov_assets::figures::Colour(std::uint32_t)>& colour_of) {
  // `names` must be at least as long as `parts`, as names[k] is not checked. Index k stays the
  // same through parts, names, meshes and model.parts.
  ov_assets::model::Model model;
  for (std::size_t k = 0; k < parts.size(); ++k) {
    // box_model gives a whole model, skin included, for each list. All come from the same rig, so
    // the first skin fits each mesh and the later ones are dropped.
    ov_assets::model::Model one = box_figures::box_model(rig, parts[k]);
    ov_assets::model::ModelMesh& mesh = one.meshes.front();
    mesh.name = std::string(names[k]);
    const ov_assets::model::VertexAttribute* look = mesh.attribute("_PART");
    if (look == nullptr) ov_base::fatal("a box model without look parts");
    std::vector<ov_assets::model::Vec4> colours;
    colours.reserve(mesh.positions.size());
    for (const float part : look->values) {
      // The tint of a colour against white is the colour in linear light.
      const ov_assets::figures::Tint linear =
          ov_assets::figures::tint(colour_of(static_cast<std::uint32_t>(part)), 0xffffff);
      colours.push_back({linear.r, linear.g, linear.b, 1.0f});
    }
    mesh.colours = std::move(colours);
    model.meshes.push_back(std::move(mesh));
    model.parts.push_back({k});
    if (!model.skin) model.skin = std::move(one.skin);
  }
  return model;
}

// The hair pieces of a dressed hair variant over the head: a cap, and what falls from it.
void hair(Pieces& p, std::string_view variant, float a) {
  // The cap goes on for each variant; a variant that no branch below names gets the cap alone.
  const Vec3 head = p.at("head");
  p.box("head", head + Vec3{0.0f, 0.12f * a, 0.01f * a}, head + Vec3{0.0f, 0.245f * a, 0.01f * a}, 0.095f, 0.11f,
        kHairSlot);
  // Starts 0.16 above the head joint at the back, so at a = 1 a `length` of 0.42 ends at 0.16 −
  // 0.42 = −0.26, below the joint.
  const auto down_back = [&](float length, float across, float deep) {
    p.box("head", head + Vec3{0.0f, 0.16f * a, 0.09f * a}, head + Vec3{0.0f, (0.16f - length) * a, 0.1f * a}, across,
          deep, kHairSlot);
  };
  if (variant == "long" || variant == "shoulder" || variant == "bob" || variant == "tousled") {
    down_back(variant == "long" ? 0.42f : variant == "shoulder" ? 0.3f : 0.2f, 0.09f, 0.03f);
  } else if (variant == "ponytail" || variant == "tail" || variant == "braid") {
    down_back(0.36f, 0.025f, 0.025f);
  } else if (variant == "pigtails") {
    for (const float side : {-1.0f, 1.0f}) {
      p.box("head", head + Vec3{0.08f * side * a, 0.12f * a, 0.04f * a},
            head + Vec3{0.09f * side * a, -0.1f * a, 0.05f * a}, 0.02f, 0.02f, kHairSlot);
    }
  } else if (variant == "bun") {
    p.box("head", head + Vec3{0.0f, 0.16f * a, 0.1f * a}, head + Vec3{0.0f, 0.16f * a, 0.16f * a}, 0.04f, 0.04f,
          kHairSlot);
  } else if (variant == "fringe" || variant == "bowl" || variant == "swept") {
    p.box("head", head + Vec3{0.0f, 0.2f * a, -0.095f * a}, head + Vec3{0.0f, 0.16f * a, -0.11f * a}, 0.085f, 0.012f,
          kHairSlot);
  }
}

// The head over the head joint, its neck and its face; `face` 0 the bare head, 1 to 5 the faces, each a nose of
// its own size.
void head(Pieces& p, int face, float a) {
  const Vec3 h = p.at("head");
  p.segment("neck", "head", 0.05f, 0.05f, kSkinSlot);
  p.box("head", h, h + Vec3{0.0f, 0.23f * a, 0.0f}, 0.085f, 0.1f, kSkinSlot);
  // Face 0 has a nose 0.015 long and face 5 one of 0.015 + 5 × 0.004 = 0.035, before scaling by a;
  // −z is the front.
  const float nose = 0.015f + 0.004f * static_cast<float>(face);
  p.box("head", h + Vec3{0.0f, 0.1f * a, -0.1f * a}, h + Vec3{0.0f, 0.1f * a, -(0.1f + nose) * a}, 0.012f, 0.018f,
        kSkinSlot);
}

// Dressed part `name` over `rig`; a woman's trunk (`woman`) is her own, not the man's made smaller: fuller at
// the hips, narrower and shallower at the waist, with a bust before the chest.
std::vector<PartBox> dressed_part(const ov_anim::Rig& rig, std::string_view name, float girth, float a, bool woman) {
  Pieces p(rig, girth);
  // "feet-boots" splits into "feet" and "boots". A name without a hyphen gives the whole name for
  // both, since npos + 1 wraps to 0.
  const std::string_view region = name.substr(0, name.find('-'));
  const std::string_view variant = name.substr(name.find('-') + 1);
  const auto torso = [&](float across, std::uint32_t look) {
    // For `across` 0.15 a woman's half widths are 0.1725 at the hips and 0.123 at the waist,
    // before girth makes both 0.9 of that; a man's stay 0.15.
    p.segment("hips", "spine", woman ? 1.15f * across : across, 0.1f, look);
    p.segment("spine", "chest", woman ? 0.82f * across : across, woman ? 0.085f : 0.1f, look);
    p.segment("chest", "neck", across + 0.02f, 0.11f, look);
    p.box("chest", p.at("shoulderL"), p.at("shoulderR"), 0.055f, 0.1f, look);
    if (woman) {
      const Vec3 chest = p.at("chest");
      p.box("chest", chest + Vec3{0.0f, 0.02f * a, -0.07f * a}, chest + Vec3{0.0f, -0.1f * a, -0.07f * a},
            0.8f * across, 0.06f, look);
    }
  };
  const auto arms = [&](float across, bool forearms, std::uint32_t look) {
    p.both([&](const std::string& s) {
      p.segment("shoulder" + s, "elbow" + s, across, across, look);
      if (forearms) p.segment("elbow" + s, "hand" + s, across - 0.006f, across - 0.006f, look);
    });
  };
  const auto legs = [&](float across, std::uint32_t look) {
    p.both([&](const std::string& s) {
      p.segment("thigh" + s, "knee" + s, across, across, look);
      p.segment("knee" + s, "foot" + s, across - 0.014f, across - 0.014f, look);
    });
  };
  // From the hips to `low` metres over the ground, all round the legs.
  const auto skirt = [&](float low, std::uint32_t look) {
    // The lower end is a point in the rig's space and not an offset from a joint: that makes `low`
    // a height over the ground, with the hem centred on the rig's origin. It is one box driven by
    // the hips, so it does not part with the legs.
    p.box("hips", p.at("hips") + Vec3{0.0f, 0.04f, 0.0f}, Vec3{0.0f, low * a, 0.0f}, 0.19f, 0.14f, look);
  };
  const auto feet = [&](float across, float deep, std::uint32_t look) {
    p.both([&](const std::string& s) {
      const Vec3 foot = p.at("foot" + s);
      p.box("foot" + s, foot + Vec3{0.0f, -0.04f * a, 0.05f * a}, foot + Vec3{0.0f, -0.04f * a, -0.17f * a}, across,
            deep, look);
    });
  };
  // A dressed part has to match a branch here; a new name in kDressedParts that matches none stops
  // the program at the end of the chain.
  if (name == "skin-head") {
    head(p, 0, a);
  } else if (name.starts_with("face-")) {
    // The last character is read as one digit, "face-3" giving 3, so the name must end in a single
    // digit.
    head(p, name.back() - '0', a);
  } else if (name == "skin-hands") {
    p.both([&](const std::string& s) {
      const Vec3 hand = p.at("hand" + s);
      p.box("hand" + s, hand, hand + Vec3{0.0f, -0.09f * a, 0.0f}, 0.035f, 0.02f, kSkinSlot);
    });
  } else if (name == "skin-top") {
    torso(0.15f, kSkinSlot);
    arms(0.045f, true, kSkinSlot);
  } else if (name == "skin-bottom") {
    legs(0.065f, kSkinSlot);
    p.box("hips", p.at("hips") + Vec3{0.0f, 0.04f, 0.0f}, p.at("hips") + Vec3{0.0f, -0.1f, 0.0f}, 0.16f, 0.1f,
          kLinenSlot);  // the braies
  } else if (name == "skin-feet") {
    feet(0.04f, 0.035f, kSkinSlot);
  } else if (region == "hair") {
    hair(p, variant, a);
  } else if (region == "top") {
    const std::uint32_t look = variant == "peasant" ? kLinenSlot : kDarkClothSlot;
    // Half widths are above the bare body's, 0.165 to skin-top's 0.15 and 0.052 to 0.045, so the
    // cloth covers the skin at the sides.
    torso(0.165f, look);
    arms(0.052f, variant != "bodice", look);
  } else if (region == "bottom") {
    // Any variant but trousers is a skirt: the gown reaches down to 0.1 and the others to 0.35
    // over the ground, times a.
    if (variant == "trousers") {
      legs(0.072f, kClothSlot);
    } else {
      skirt(variant == "gown" ? 0.1f : 0.35f, variant == "gown" ? kDarkClothSlot : kClothSlot);
    }
  } else if (name == "feet-boots") {
    feet(0.048f, 0.045f, kLeatherSlot);
    p.both([&](const std::string& s) {
      const Vec3 foot = p.at("foot" + s);
      // The boot's shaft starts at the foot joint but is driven by the knee, so it follows the
      // shin when the foot turns.
      p.box("knee" + s, foot, foot + Vec3{0.0f, 0.2f * a, 0.0f}, 0.055f, 0.055f, kLeatherSlot);
    });
  } else if (region == "beard") {
    const Vec3 h = p.at("head");
    const float length = variant == "moustache" ? 0.015f : variant == "trimmed" ? 0.04f : 0.08f;
    p.box("head", h + Vec3{0.0f, 0.06f * a, -0.095f * a}, h + Vec3{0.0f, (0.06f - length) * a, -0.1f * a}, 0.06f, 0.02f,
          kBeardSlot);
  } else if (name == "apron-full") {
    // As with the skirt, the lower end is a point over the ground, 0.45 up at a = 1, while the
    // upper one is an offset from the spine. The hips drive the whole sheet.
    p.box("hips", p.at("spine") + Vec3{0.0f, 0.0f, -0.12f}, Vec3{0.0f, 0.45f * a, -0.15f * a}, 0.16f, 0.01f,
          kApronSlot);
  } else {
    ov_base::fatal("the sample body has no piece for {}", name);
  }
  return p.take();
}

// The pieces of the knight kit's group `group`, each in the look part of its kit part.
std::vector<PartBox> kit_group(const ov_anim::Rig& rig, std::uint32_t group, float a) {
  Pieces p(rig, 1.0f);
  const auto part = [](std::string_view name) {
    // The look is the part's index in the kit's own table, which knight_kit_model reads back with
    // kKnightParts.at. A misspelt name stops the program.
    const std::optional<std::size_t> index = ov_assets::figures::knight::knight_part_index(name);
    if (!index) ov_base::fatal("the knight kit has no part {}", name);
    return static_cast<std::uint32_t>(*index);
  };
  const auto torso = [&](float across, float deep, std::string_view name) {
    p.segment("hips", "chest", across, deep, part(name));
    p.segment("chest", "neck", across + 0.02f, deep + 0.01f, part(name));
  };
  const auto limb = [&](std::string_view upper, std::string_view lower, float across, std::string_view name) {
    p.both([&](const std::string& s) {
      p.segment(std::string(upper) + s, std::string(lower) + s, across, across, part(name));
    });
  };
  const auto feet = [&](float across, float deep, std::string_view name) {
    p.both([&](const std::string& s) {
      const Vec3 foot = p.at("foot" + s);
      p.box("foot" + s, foot + Vec3{0.0f, -0.04f * a, 0.055f * a}, foot + Vec3{0.0f, -0.04f * a, -0.18f * a}, across,
            deep, part(name));
    });
  };
  const auto hanging = [&](std::string_view bone, float top, float low, float across, float deep,
                           std::string_view name) {
    const Vec3 j = p.at(bone);
    p.box(bone, j + Vec3{0.0f, top * a, 0.0f}, j + Vec3{0.0f, low * a, 0.0f}, across, deep, part(name));
  };
  const Vec3 h = p.at("head");
  // The numbers are positions in kGroups of knight_kit_model, so a group added or moved there has
  // to change here as well.
  switch (group) {
    case 0:  // the face: drawn by the dressed body under the kit
      p.box("head", h, h + Vec3{0.0f, 0.23f * a, 0.0f}, 0.085f, 0.1f, part("head"));
      break;
    case 1:
      p.box("head", h + Vec3{0.0f, 0.12f * a, 0.01f * a}, h + Vec3{0.0f, 0.245f * a, 0.01f * a}, 0.095f, 0.11f,
            part("hairCrop"));
      break;
    case 2:
      limb("thigh", "knee", 0.075f, "hose");
      limb("knee", "foot", 0.062f, "hose");
      feet(0.05f, 0.047f, "boots");
      p.both([&](const std::string& s) {
        const Vec3 hand = p.at("hand" + s);
        p.box("hand" + s, hand + Vec3{0.0f, 0.03f * a, 0.0f}, hand + Vec3{0.0f, -0.095f * a, 0.0f}, 0.04f, 0.026f,
              part("gloves"));
      });
      // The layers grow outwards in half width: gambeson 0.17, then hauberk 0.18; upper sleeves
      // 0.056, then 0.06, so the mail lies over the padding.
      torso(0.17f, 0.115f, "gambeson");
      limb("shoulder", "elbow", 0.056f, "gambesonSleeves");
      limb("elbow", "hand", 0.05f, "gambesonSleeves");
      hanging("hips", 0.04f, -0.3f, 0.19f, 0.13f, "mailSkirt");
      torso(0.18f, 0.125f, "hauberk");
      limb("shoulder", "elbow", 0.06f, "hauberkSleeves");
      limb("elbow", "hand", 0.054f, "hauberkSleeves");
      // The tabard over the front and back, the belt round the waist.
      for (const float z : {-0.13f, 0.13f}) {
        // One stiff sheet from over the chest to below the hips, driven by the chest alone, so it
        // does not bend at the waist.
        p.box("chest", p.at("chest") + Vec3{0.0f, 0.2f * a, z * a}, p.at("hips") + Vec3{0.0f, -0.32f * a, z * a}, 0.15f,
              0.008f, part("tabardCloth"));
      }
      p.box("chest", p.at("chest") + Vec3{0.0f, 0.1f * a, -0.14f * a},
            p.at("chest") + Vec3{0.0f, -0.05f * a, -0.14f * a}, 0.07f, 0.006f, part("emblemCloth"));
      hanging("hips", 0.09f, 0.05f, 0.19f, 0.14f, "beltCloth");
      p.box("hips", p.at("hips") + Vec3{0.0f, 0.07f * a, -0.14f * a}, p.at("hips") + Vec3{0.0f, 0.07f * a, -0.15f * a},
            0.025f, 0.02f, part("buckleCloth"));
      break;
    case 3:
      torso(0.18f, 0.125f, "cuirass");
      hanging("hips", 0.04f, -0.16f, 0.2f, 0.135f, "fauld");
      p.both([&](const std::string& s) {
        const Vec3 shoulder = p.at("shoulder" + s);
        p.box("shoulder" + s, shoulder + Vec3{0.0f, 0.06f * a, 0.0f}, shoulder + Vec3{0.0f, -0.1f * a, 0.0f}, 0.075f,
              0.075f, part("pauldrons"));
      });
      limb("elbow", "hand", 0.055f, "vambraces");
      limb("knee", "foot", 0.066f, "greaves");
      feet(0.054f, 0.05f, "sabatons");
      p.box("neck", p.at("neck"), h, 0.07f, 0.07f, part("gorget"));
      break;
    case 4:
      // The headgear pieces share the space round the head; in the mesh only their look parts tell
      // them apart.
      p.box("head", h + Vec3{0.0f, 0.1f * a, 0.0f}, h + Vec3{0.0f, 0.25f * a, 0.0f}, 0.095f, 0.112f, part("armingCap"));
      p.box("head", h + Vec3{0.0f, 0.17f * a, 0.0f}, h + Vec3{0.0f, 0.27f * a, 0.0f}, 0.14f, 0.15f, part("kettleHat"));
      p.box("head", h + Vec3{0.0f, -0.05f * a, 0.0f}, h + Vec3{0.0f, 0.25f * a, 0.0f}, 0.1f, 0.115f, part("coif"));
      p.box("head", h + Vec3{0.0f, 0.13f * a, 0.0f}, h + Vec3{0.0f, 0.26f * a, 0.0f}, 0.1f, 0.118f, part("nasalHelm"));
      p.box("head", h + Vec3{0.0f, 0.08f * a, 0.0f}, h + Vec3{0.0f, 0.27f * a, 0.0f}, 0.1f, 0.118f, part("bascinet"));
      p.box("head", h + Vec3{0.0f, -0.02f * a, 0.0f}, h + Vec3{0.0f, 0.27f * a, 0.0f}, 0.105f, 0.12f,
            part("greatHelm"));
      p.box("plume", p.at("plume"), p.at("plume") + Vec3{0.0f, 0.12f * a, 0.06f * a}, 0.012f, 0.03f, part("plume"));
      break;
    case 5: {
      // The sword in the right hand: the grip through the prop point front to back, the guard across, the blade
      // forward; the same sword on the left hip, point down, while it is put away.
      const auto sword = [&](std::string_view bone, Vec3 at, Vec3 along) {
        // `along` must have length 1. Measured from `at`, the grip takes −0.06 to 0.06, the guard
        // 0.06 to 0.075 and the blade the rest to 0.9; only the blade's tip is scaled by a.
        p.box(bone, at - along * 0.06f, at + along * 0.06f, 0.014f, 0.014f, part("swordGrip"));
        p.box(bone, at + along * 0.06f, at + along * 0.075f, 0.09f, 0.015f, part("swordHilt"));
        p.box(bone, at + along * 0.075f, at + along * 0.9f * a, 0.025f, 0.005f, part("swordBlade"));
      };
      sword("propR", p.at("propR"), {0.0f, 0.0f, -1.0f});
      const Vec3 hip = p.at("stowSword");
      sword("stowSword", hip + Vec3{0.0f, 0.1f * a, 0.0f}, {0.0f, -1.0f, 0.0f});
      // Driven by the hips and not by stowSword, so the scabbard does not depend on the sword's
      // bone. At a = 1 both end at the same height: the sword starts 0.1 up and reaches 0.9 down,
      // to −0.8.
      p.box("hips", hip + Vec3{0.0f, 0.05f * a, 0.0f}, hip + Vec3{0.0f, -0.8f * a, 0.0f}, 0.03f, 0.015f,
            part("scabbard"));
      // The shield on the outside of the left forearm, its face to the left; on the back while it is put away.
      const auto shield = [&](std::string_view bone, Vec3 at, float across, float deep) {
        p.box(bone, at + Vec3{0.0f, 0.3f * a, 0.0f}, at + Vec3{0.0f, -0.3f * a, 0.0f}, across, deep,
              part("shieldWood"));
        p.box(bone, at + Vec3{0.0f, 0.31f * a, 0.0f}, at + Vec3{0.0f, 0.29f * a, 0.0f}, across + 0.004f, deep + 0.004f,
              part("shieldRim"));
      };
      shield("shieldL", p.at("shieldL") + Vec3{-0.02f * a, 0.0f, 0.0f}, 0.012f, 0.22f);
      // At a = 1 the shield's outer side is at −0.02 − 0.012 = −0.032 and this plate's at −0.035 −
      // 0.004 = −0.039, so the face stands proud of the wood. The stowed shield has no such plate.
      p.box("shieldL", p.at("shieldL") + Vec3{-0.035f * a, 0.2f * a, 0.0f},
            p.at("shieldL") + Vec3{-0.035f * a, -0.2f * a, 0.0f}, 0.004f, 0.16f, part("shieldFace"));
      shield("stowShield", p.at("stowShield"), 0.22f, 0.012f);
      // The bow and the staff slung across the back.
      const Vec3 bow = p.at("stowBow");
      p.box("stowBow", bow + Vec3{-0.25f * a, 0.45f * a, 0.0f}, bow + Vec3{0.25f * a, -0.45f * a, 0.0f}, 0.015f, 0.012f,
            part("bowWood"));
      const Vec3 staff = p.at("stowStaff");
      p.box("stowStaff", staff + Vec3{0.2f * a, -0.6f * a, 0.0f}, staff + Vec3{-0.25f * a, 0.7f * a, 0.0f}, 0.018f,
            0.018f, part("staffWood"));
      break;
    }
    default:
      ov_base::fatal("the knight kit has no group {}", group);
  }
  return p.take();
}

// The model with its joints listed in `order` (new joint k is old joint order[k]): the vertices, parents and
// bind matrices follow, and the walk order is again by depth, then index.
void reorder_joints(ov_assets::model::Model& model, std::span<const std::uint16_t> order) {
  // The model must have a skin, and `order` must name each joint exactly once.
  ov_assets::model::ModelSkin& skin = *model.skin;
  std::vector<std::uint16_t> new_of(order.size());
  // The inverse of `order`: with {2, 0, 1}, old joint 2 becomes 0, old 0 becomes 1 and old 1
  // becomes 2.
  for (std::size_t k = 0; k < order.size(); ++k) new_of[order[k]] = static_cast<std::uint16_t>(k);
  ov_assets::model::ModelSkin out;
  for (const std::uint16_t old : order) {
    ov_assets::model::ModelJoint joint = skin.joints[old];
    // The parent is the same joint under its new number, which may now be higher than the child's.
    if (joint.parent) joint.parent = new_of[*joint.parent];
    out.joints.push_back(std::move(joint));
    out.inverse_bind.push_back(skin.inverse_bind[old]);
    out.parent_space.push_back(skin.parent_space[old]);
  }
  std::vector<std::uint32_t> depth(order.size(), 0);
  for (std::size_t k = 0; k < order.size(); ++k) {
    for (auto p = out.joints[k].parent; p; p = out.joints[*p].parent) ++depth[k];
  }
  out.order.resize(order.size());
  std::iota(out.order.begin(), out.order.end(), 0u);
  // A parent is one level less deep than its child, so sorting by depth puts parents first
  // whatever the joint numbers are; the stable sort keeps equal depths in index order.
  std::stable_sort(out.order.begin(), out.order.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return depth[a] < depth[b]; });
  skin = std::move(out);
  for (ov_assets::model::ModelMesh& mesh : model.meshes) {
    // Each vertex has its one joint in slot 0; the other three slots are left as they are.
    for (std::array<std::uint16_t, 4>& j : *mesh.joints) j[0] = new_of[j[0]];
  }
}

}  // namespace

// `slighter` decides three things at once: the reference body, the girth of 0.9 and the woman's
// trunk.
ov_assets::model::Model dressed_body_model(bool slighter) {
  const ov_anim::BodyProportions& body = slighter ? bodies::slighter_reference_body() : bodies::broader_reference_body();
  const ov_anim::Rig rig(ov_anim::humanoid_rig(body));
  const float a = body.height / 1.72f;
  const float girth = slighter ? 0.9f : 1.0f;
  std::vector<std::vector<PartBox>> parts;
  for (const std::string_view name : ov_assets::figures::dressed::kDressedParts) {
    parts.push_back(dressed_part(rig, name, girth, a, slighter));
  }
  return parted_model(rig, parts, ov_assets::figures::dressed::kDressedParts,
                      [](std::uint32_t slot) { return ov_assets::figures::kToneBases.at(slot); });
}

// The grown bodies' part list at child size: proportions of BodyKind::DressedChild, girth 0.8 and
// the plain trunk. The height factor shortens the offsets, so the same piece numbers serve.
ov_assets::model::Model dressed_child_model() {
  const ov_anim::BodyProportions body =
      bodies::body_measures(kChildHeight, 0.0f, 0.0f, 0.0f, bodies::BodyKind::DressedChild);
  const ov_anim::Rig rig(ov_anim::humanoid_rig(body));
  std::vector<std::vector<PartBox>> parts;
  for (const std::string_view name : ov_assets::figures::dressed::kDressedParts) {
    parts.push_back(dressed_part(rig, name, 0.8f, body.height / 1.72f, false));
  }
  return parted_model(rig, parts, ov_assets::figures::dressed::kDressedParts,
                      [](std::uint32_t slot) { return ov_assets::figures::kToneBases.at(slot); });
}

// Unlike the dressed child this takes the ManOrFolk proportions at the child's height, and the
// mannequin model in place of the dressed parts.
ov_assets::model::Model folk_child_model() {
  return box_figures::mannequin_model(ov_anim::Rig(ov_anim::humanoid_rig(
      bodies::body_measures(kChildHeight, 0.0f, 0.0f, 0.0f, bodies::BodyKind::ManOrFolk))));
}

// Builds the six groups over the rig with gear bones, colours them and only then reorders the
// joints, since the boxes carry bone indices in the rig's own order.
ov_assets::model::Model knight_kit_model() {
  const ov_anim::BodyProportions& body = bodies::broader_reference_body();
  const ov_anim::Rig rig = ov_anim::gear_stow_rig(body);
  const float a = body.height / 1.72f;
  constexpr std::array<std::string_view, 6> kGroups{"face", "hair", "clothes", "plate", "helmets", "weapons"};
  std::vector<std::vector<PartBox>> parts;
  for (std::uint32_t g = 0; g < kGroups.size(); ++g) parts.push_back(kit_group(rig, g, a));
  ov_assets::model::Model model = parted_model(rig, parts, kGroups, [](std::uint32_t part) {
    const ov_assets::figures::knight::KnightPart& row = ov_assets::figures::knight::kKnightParts.at(part);
    // A part authored white without a tint of its own takes its colour from a texture the sample has not:
    // its vertices carry that colour instead.
    if (row.base != 0xffffff || row.rule != ov_assets::figures::knight::kNoRule) return row.base;
    if (row.name == "swordGrip") return 0x4a3020u;
    if (row.name == "shieldWood") return 0x7a5634u;
    if (row.name == "staffWood") return 0x6a4a2au;
    if (row.name == "staffIron") return 0x6e7074u;
    return 0xd8d0c0u;  // the bow's string
  });
  // Listed with the gear bones first, as a file may list its joints: the binding, not the order, ties each
  // joint to its bone.
  std::vector<std::uint16_t> order(rig.bones.size());
  // With 30 bones, say, `gear` points at entry 7: new joints 0 to 6 are old 23 to 29, and new 7 to
  // 29 are old 0 to 22. The rig needs at least 23 bones.
  const auto gear = order.begin() + static_cast<std::ptrdiff_t>(order.size() - kHumanoidBones);
  std::iota(order.begin(), gear, static_cast<std::uint16_t>(kHumanoidBones));
  std::iota(gear, order.end(), std::uint16_t{0});
  reorder_joints(model, order);
  return model;
}

// Each call builds the model anew. A name that is none of the three gives an empty vector and no
// stop.
std::vector<std::uint8_t> sample_knight(std::string_view name) {
  if (name == "body/man_dressed") return ov_assets::sample::model_glb(dressed_body_model(false));
  if (name == "body/woman_dressed") return ov_assets::sample::model_glb(dressed_body_model(true));
  if (name == "knight/figure") return ov_assets::sample::model_glb(knight_kit_model());
  return {};
}

std::vector<std::uint8_t> sample_child(std::string_view name) {
  if (name == "body/child_dressed") return ov_assets::sample::model_glb(dressed_child_model());
  if (name == "folk/child") return ov_assets::sample::model_glb(folk_child_model());
  return {};
}

void write_sample_children(const std::filesystem::path& folder) {
  for (const std::string_view name : kSampleChildren) write_sample_model(folder, name, sample_child(name));
}

// kSampleKnight and the names in sample_knight have to agree, as a name unknown there reaches
// write_sample_model with no bytes.
void write_sample_knight(const std::filesystem::path& folder) {
  for (const std::string_view name : kSampleKnight) write_sample_model(folder, name, sample_knight(name));
}

}  // namespace ov_app::sample
