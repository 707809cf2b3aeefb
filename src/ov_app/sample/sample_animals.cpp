/*
 * Builds the sample animals out of plain boxes and hands them out as GLB bytes. A name goes
 * through sample_animal, which finds its kind in the farm or wild tables and picks a builder. Each
 * builder takes a rig at rest, lays boxes between points near its joints and collects them in
 * ColouredBoxes. Then coloured_model turns the boxes into vertices and paints them. Farm beasts,
 * the bear and the deer come out as one mesh skinned to a rig, the other wild kinds as one rigid
 * mesh for each slot. Nothing is kept between calls: a model is built anew each time it is asked
 * for.
 */
#include "ov_app/sample/sample_animals.hpp"

#include "ov_anim/animal_kinds.hpp"
#include "ov_anim/animals.hpp"
#include "ov_anim/beast.hpp"
#include "ov_anim/box_figures.hpp"
#include "ov_anim/figure_rigs.hpp"
#include "ov_anim/math.hpp"
#include "ov_anim/rig.hpp"
#include "ov_app/sample/sample_beasts.hpp"
#include "ov_assets/sample/model_glb.hpp"
#include "ov_base/fatal.hpp"

#include <fmt/format.h>

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ov_app::sample {

namespace animal_kinds = ov_anim::animal_kinds;
namespace box_figures = ov_anim::box_figures;

namespace {

using box_figures::PartBox;
using ov_anim::Vec3;

using Colour = std::array<float, 3>;

// Values for a box's look part, the last field of a PartBox: the main body boxes take kCoat, while
// horns, hooves, beaks, eyes and similar details take kSecond.
constexpr std::uint32_t kSecond = 0, kCoat = 1;
constexpr Colour kWhite{1.0f, 1.0f, 1.0f};
constexpr Colour kHoof{0.25f, 0.22f, 0.2f};
constexpr Colour kHorn{0.9f, 0.85f, 0.7f};
constexpr Colour kBeak{0.95f, 0.7f, 0.2f};
constexpr Colour kComb{0.85f, 0.15f, 0.1f};
constexpr Colour kEye{0.1f, 0.08f, 0.06f};

// The boxes of a figure with the colour each box's vertices carry: what `box_model` lays out, one colour more.
struct ColouredBoxes {
  // Parallel to `colours`: entry n of one belongs to entry n of the other. Fill both through
  // `add`, since coloured_model pairs them by position alone.
  std::vector<PartBox> boxes;
  std::vector<Colour> colours;

  void add(PartBox box, Colour colour = kWhite) {
    boxes.push_back(box);
    colours.push_back(colour);
  }
};

// `box_model` of the boxes with each box's colour on its vertices (a box is 24 vertices, in box order).
ov_assets::model::Model coloured_model(const ov_anim::Rig& rig, const ColouredBoxes& made) {
  ov_assets::model::Model model = box_figures::box_model(rig, made.boxes);
  ov_assets::model::ModelMesh& mesh = model.meshes.front();
  // The loop below writes 24 colours for each box without looking at the vertices, so box n must
  // own vertices 24n to 24n + 23. Three boxes need exactly 72 positions; with another count the
  // colours would slide onto a neighbouring box or differ in number from the positions.
  if (mesh.positions.size() != 24 * made.boxes.size()) ov_base::fatal("a sample animal's box is not 24 vertices");
  std::vector<ov_assets::model::Vec4> colours;
  colours.reserve(mesh.positions.size());
  for (const Colour& c : made.colours) {
    for (int k = 0; k < 24; ++k) colours.push_back({c[0], c[1], c[2], 1.0f});
  }
  mesh.colours = std::move(colours);
  return model;
}

// What sets a beast kind's figure apart from the plain four-legged one.
enum class Form : std::uint8_t { Plain, Wool, Horns, GoatHorns, Snout, Mane, Bird, Bear };

// Accepts any number: a kind without a case of its own, the calf among them, gets the plain
// figure.
Form form_of(std::uint8_t kind) {
  using K = ov_anim::beast::BeastKind;
  switch (static_cast<K>(kind)) {
    case K::Sheep:
    case K::Lamb:
      return Form::Wool;
    case K::Cattle:
    case K::Ox:
    case K::DraughtOx:
      return Form::Horns;
    case K::Goat:
    case K::Kid:
      return Form::GoatHorns;
    case K::Pig:
    case K::Piglet:
      return Form::Snout;
    case K::FarmHorse:
    case K::Foal:
      return Form::Mane;
    case K::Hen:
    case K::Chick:
      return Form::Bird;
    case K::Bear:
      return Form::Bear;
    default:
      return Form::Plain;
  }
}

// The wild kinds' boxes about each slot's rest place: slot, from, to, half across, half deep, look part, colour.
struct WildBox {
  std::uint16_t slot;
  // Both ends are offsets from the slot's rest point in the rig's axes; wild_group_model adds the
  // rest point. Heads look towards negative z.
  Vec3 from, to;
  float across, deep;
  std::uint32_t part;
  Colour colour = kWhite;
};

// Kind 1, the deer, never comes here because wild_model sends it to deer_model. The default
// therefore serves kind 0 and any number above 7. Each slot of the kind's rig needs at least one
// box in its list, or wild_group_model stops the program.
std::vector<WildBox> wild_boxes(std::uint8_t kind) {
  switch (kind) {
    case 2:    // songbird
    case 3: {  // crow: the songbird's form at about twice its size, a longer beak
      // One scale for offsets and half sizes alike, so both birds keep the same proportions: the
      // body runs 0.18 from end to end for the crow and 0.18 * 0.54 = 0.097 for the songbird.
      const float s = kind == 2 ? 0.54f : 1.0f;
      return {{0, Vec3{0, 0, -0.1f} * s, Vec3{0, 0, 0.08f} * s, 0.05f * s, 0.055f * s, kCoat},
              {1, Vec3{0, 0, 0} * s, Vec3{0, 0.02f, -0.06f} * s, 0.035f * s, 0.035f * s, kCoat},
              {1, Vec3{0, 0.01f, -0.06f} * s, Vec3{0, 0.0f, -0.1f} * s, 0.008f * s, 0.008f * s, kSecond,
               kind == 2 ? kBeak : Colour{0.3f, 0.3f, 0.3f}},
              {2, Vec3{0, 0, 0}, Vec3{-0.16f, 0, 0.02f} * s, 0.06f * s, 0.006f * s, kSecond},
              {3, Vec3{0, 0, 0}, Vec3{0.16f, 0, 0.02f} * s, 0.06f * s, 0.006f * s, kSecond},
              {4, Vec3{0, 0, 0}, Vec3{0, 0.01f, 0.12f} * s, 0.04f * s, 0.006f * s, kSecond}};
    }
    case 4:  // owl: upright, a round head with pale eyes
      // The eyes begin at z -0.075, which is the head's half depth, and go 0.01 further, so they
      // stand out of the face instead of vanishing inside the head.
      return {{0, {0, 0, 0}, {0, 0.26f, 0}, 0.09f, 0.08f, kCoat},
              {1, {0, 0, 0}, {0, 0.13f, 0}, 0.08f, 0.075f, kCoat},
              {1, {-0.035f, 0.07f, -0.075f}, {-0.035f, 0.07f, -0.085f}, 0.02f, 0.02f, kSecond, {1.6f, 1.4f, 0.6f}},
              {1, {0.035f, 0.07f, -0.075f}, {0.035f, 0.07f, -0.085f}, 0.02f, 0.02f, kSecond, {1.6f, 1.4f, 0.6f}},
              {2, {0, 0, 0}, {0, -0.2f, 0.01f}, 0.012f, 0.06f, kSecond},
              {3, {0, 0, 0}, {0, -0.2f, 0.01f}, 0.012f, 0.06f, kSecond}};
    case 5:  // fish
      // The back fin starts at y 0.04, a little under the body's top at 0.045, so no gap opens
      // between them.
      return {{0, {0, 0, -0.1f}, {0, 0, 0.07f}, 0.025f, 0.045f, kCoat},
              {0, {0, 0.04f, -0.03f}, {0, 0.07f, 0.03f}, 0.004f, 0.02f, kSecond},
              {1, {0, 0, 0}, {0, 0, 0.07f}, 0.005f, 0.035f, kSecond}};
    case 6:  // frog
      return {{0, {0, 0, -0.04f}, {0, 0, 0.05f}, 0.04f, 0.025f, kCoat},
              {0, {-0.02f, 0.025f, -0.03f}, {-0.02f, 0.035f, -0.03f}, 0.01f, 0.01f, kSecond, kEye},
              {0, {0.02f, 0.025f, -0.03f}, {0.02f, 0.035f, -0.03f}, 0.01f, 0.01f, kSecond, kEye},
              {1, {0, 0, 0}, {0, -0.04f, 0.03f}, 0.035f, 0.012f, kSecond},
              {2, {0, 0, 0}, {0, -0.04f, -0.01f}, 0.03f, 0.01f, kSecond}};
    case 7:  // squirrel: a bushy tail curled up over its back
      // The tail's second box starts where the first ends, at (0, 0.12, 0.04), and leans forward
      // to z -0.01, which makes the curl. Both are in slot 2, so the curl moves as one piece.
      return {{0, {0, 0, -0.06f}, {0, 0, 0.07f}, 0.035f, 0.035f, kCoat},
              {1, {0, 0, 0}, {0, 0.01f, -0.05f}, 0.025f, 0.025f, kCoat},
              {1, {-0.015f, 0.02f, -0.01f}, {-0.015f, 0.045f, -0.01f}, 0.006f, 0.004f, kSecond},
              {1, {0.015f, 0.02f, -0.01f}, {0.015f, 0.045f, -0.01f}, 0.006f, 0.004f, kSecond},
              {2, {0, 0, 0}, {0, 0.12f, 0.04f}, 0.03f, 0.03f, kSecond},
              {2, {0, 0.12f, 0.04f}, {0, 0.16f, -0.01f}, 0.025f, 0.025f, kSecond}};
    default:  // rabbit: long ears, a white scut, its hind legs folded under
      // The small dark box on the head is the nose: the head ends at z -0.09 and the box at
      // -0.095, so 0.005 of it shows.
      return {{0, {0, 0, -0.1f}, {0, 0, 0.12f}, 0.07f, 0.07f, kCoat},
              {1, {0, 0, 0.02f}, {0, 0, -0.09f}, 0.045f, 0.045f, kCoat},
              {1, {0, 0.005f, -0.085f}, {0, 0.005f, -0.095f}, 0.012f, 0.012f, kSecond, kEye},
              {2, {0, 0, 0}, {0, 0.1f, 0.01f}, 0.012f, 0.006f, kSecond},
              {3, {0, 0, 0}, {0, 0.1f, 0.01f}, 0.012f, 0.006f, kSecond},
              {4, {0, 0, 0}, {0, 0, 0.04f}, 0.025f, 0.025f, kSecond, {1.4f, 1.4f, 1.4f}},
              {5, {0, 0, 0}, {0, -0.08f, 0.03f}, 0.04f, 0.03f, kCoat},
              {6, {0, 0, 0}, {0, -0.09f, 0}, 0.02f, 0.02f, kCoat}};
  }
}

// A rigid figure of one part a slot: each slot's boxes about its rest place, in a mesh of its own named as the
// variant "v{slot}_lod0", so that part z of the file is the member of slot z.
ov_assets::model::Model wild_group_model(std::uint8_t kind) {
  const ov_anim::Rig rig = ov_anim::figure_rigs::wild_stand_in_rig(kind);
  const std::vector<WildBox> all = wild_boxes(kind);
  ov_assets::model::Model model;
  for (std::uint16_t slot = 0; slot < rig.bones.size(); ++slot) {
    ColouredBoxes made;
    // The vertices stay where the part rests in the whole figure; they are not moved to the slot's
    // own origin.
    const Vec3 at = rig.rest[slot];
    for (const WildBox& box : all) {
      if (box.slot == slot) made.add({at + box.from, at + box.to, box.across, box.deep, slot, box.part}, box.colour);
    }
    // Skipping an empty slot would shift each later part down by one and break the match between
    // part number and slot number.
    if (made.boxes.empty()) ov_base::fatal("the sample wild kind {} has no box in slot {}", kind, slot);
    // A model is built for this slot alone and only its mesh is kept; the colour count in
    // coloured_model is thus checked slot by slot.
    ov_assets::model::ModelMesh mesh = std::move(coloured_model(rig, made).meshes.front());
    // The mesh moves as a whole with its slot, so it carries no skinning data.
    mesh.joints.reset();
    mesh.weights.reset();
    mesh.name = fmt::format("v{}_lod0", slot);
    model.meshes.push_back(std::move(mesh));
    // One mesh is added on each pass, so the mesh just added has the index `slot`, and the part
    // refers to it by that number.
    model.parts.push_back({slot});
  }
  model.variant_count = model.parts.size();
  return model;
}

// The deer, skinned: each part's boxes in its own frame, carried into the part's rest model matrix.
ov_assets::model::Model deer_model() {
  const std::array<ov_anim::Mat4, ov_anim::animals::kDeerParts> rest = ov_anim::animals::deer_rest_models();
  std::vector<ov_anim::BoneDef> defs;
  for (std::size_t k = 0; k < ov_anim::animals::kDeerParts; ++k) {
    const ov_anim::animals::DeerPart& part = ov_anim::animals::DEER_PARTS[k];
    // Elements 12 to 14 of a column-major matrix are its translation, here the part's joint in the
    // figure's space.
    const Vec3 at{rest[k][12], rest[k][13], rest[k][14]};
    Vec3 offset = at;
    std::optional<std::string_view> parent;
    if (part.parent) {
      const ov_anim::Mat4& p = rest[*part.parent];
      // A bone's offset is the plain difference of two joint positions, with no turn taken into
      // account. A parent at (0, 1, 0) and a child at (0, 1.3, -0.2) give (0, 0.3, -0.2). A part
      // without a parent keeps its own position.
      offset = at - Vec3{p[12], p[13], p[14]};
      parent = ov_anim::animals::DEER_PARTS[*part.parent].name;
    }
    defs.push_back({part.name, parent, offset, 0});
  }
  const ov_anim::Rig rig(defs);
  ColouredBoxes made;
  // Takes the ends in part k's own frame, so a part that is tilted at rest carries its boxes
  // along. Only the two ends are transformed; the half sizes pass through as given.
  const auto add = [&](std::uint16_t k, Vec3 from, Vec3 to, float across, float deep, std::uint32_t look,
                       Colour colour = kWhite) {
    made.add({ov_anim::transform_point(rest[k], from), ov_anim::transform_point(rest[k], to), across, deep, k, look},
             colour);
  };
  add(0, {0, 0.02f, -0.5f}, {0, 0.02f, 0.55f}, 0.17f, 0.2f, kCoat);
  add(1, {0, -0.05f, 0.0f}, {0, 0.63f, 0}, 0.075f, 0.08f, kCoat);
  add(2, {0, 0.05f, 0.04f}, {0, -0.02f, -0.25f}, 0.065f, 0.07f, kCoat);
  add(2, {0, -0.03f, -0.25f}, {0, -0.04f, -0.3f}, 0.035f, 0.04f, kSecond, kEye);
  for (const float side : {-1.0f, 1.0f}) {
    add(2, {0.06f * side, 0.06f, 0.02f}, {0.13f * side, 0.12f, 0.05f}, 0.02f, 0.012f, kCoat);
    add(3, {0.04f * side, 0, 0}, {0.16f * side, 0.32f, 0.02f}, 0.015f, 0.015f, kSecond, kHorn);
    // The tine starts on the antler's beam: at height 0.2 the beam has gone 0.2 / 0.32 of its way,
    // which puts it at x 0.04 + 0.12 * 0.625 = 0.115, next to the tine's 0.12.
    add(3, {0.12f * side, 0.2f, 0.01f}, {0.2f * side, 0.28f, -0.08f}, 0.012f, 0.012f, kSecond, kHorn);
  }
  // Parts 4 to 7 are the four legs, all with the same boxes; the hoof takes over at -0.68, where
  // the leg's box stops.
  for (std::uint16_t leg = 4; leg < 8; ++leg) {
    add(leg, {0, 0.02f, 0}, {0, -0.68f, 0}, 0.04f, 0.045f, kCoat);
    add(leg, {0, -0.68f, 0}, {0, -0.74f, 0}, 0.035f, 0.04f, kSecond, kHoof);
  }
  add(8, {0, 0, 0}, {0, -0.14f, 0.04f}, 0.035f, 0.02f, kSecond, {1.4f, 1.4f, 1.4f});
  return coloured_model(rig, made);
}

}  // namespace

// One recipe for all the farm kinds and the bear: positions come from the rig's rest points,
// thicknesses are multiples of the kind's half width, and Form switches details on or off. Bones
// are used by number: 0 trunk, 1 neck, 2 head, 3 and 4 ears, 5 tail, 6 to 9 upper legs, 10 to 13
// lower legs, fore legs first.
ov_assets::model::Model beast_model(std::uint8_t kind) {
  // The beast's 14 parts as the stand-in rig hangs them, and "neckBase" at the neck's rest point under the
  // trunk: the collar it drives half follows the neck's bend, so the neck does not break off the shoulders.
  const ov_anim::Rig parts = ov_anim::figure_rigs::beast_stand_in_rig(kind);
  std::vector<ov_anim::BoneDef> defs;
  for (const ov_anim::Bone& bone : parts.bones) {
    std::optional<std::string_view> parent;
    if (bone.parent) parent = parts.bones[*bone.parent].name;
    defs.push_back({bone.name, parent, bone.offset, 0});
  }
  // Appended last so that bones 0 to 13 keep their numbers, which must agree with the matrices in
  // `rest`. The offset is neck minus trunk, so the bone rests exactly on the neck's joint.
  defs.push_back({"neckBase", "trunk", parts.rest[1] - parts.rest[0], 0});
  const ov_anim::Rig rig(defs);

  const Form form = form_of(kind);
  const ov_anim::beast::BeastBones rest = ov_anim::beast::Beast::rest_pose(kind);
  const ov_anim::beast::Proportions& p = ov_anim::beast::proportions(kind);
  const float w = p.half_width;
  const auto at = [&](std::size_t k) { return rig.rest[k]; };
  const auto mid = [](Vec3 a, Vec3 b) { return (a + b) * 0.5f; };
  // Down a part's own axis (column 0 x, 1 y, 2 z, taken negative) from its joint at rest.
  const auto along = [&](std::size_t k, std::size_t column, float length) {
    // Column c of the matrix starts at element 4c: column 2 reads elements 8, 9 and 10, the part's
    // z axis, and going against it leads from the head's joint to the snout.
    const ov_anim::Mat4& m = rest[k];
    return at(k) - Vec3{m[4 * column], m[4 * column + 1], m[4 * column + 2]} * length;
  };
  const auto bone = [&](std::size_t k) { return static_cast<std::uint16_t>(k); };
  const std::uint16_t kTrunk = 0, kNeckBase = static_cast<std::uint16_t>(rig.bones.size() - 1);
  const Colour body = form == Form::Bear ? Colour{0.8f, 0.55f, 0.38f} : kWhite;
  ColouredBoxes made;

  // Thickens the trunk's box only; neck, head and legs stay at multiples of the bare half width.
  const float bulk = form == Form::Wool ? 1.35f : form == Form::Bear ? 1.15f : 1.0f;
  const Vec3 lift{0.0f, (form == Form::Bird ? 0.6f : 0.3f) * w, 0.0f};
  // The trunk runs from midway between the fore legs' joints to midway between the hind legs'
  // joints.
  Vec3 front = mid(at(6), at(7)) + lift, back = mid(at(8), at(9)) + lift;
  if (form == Form::Bird) {
    front = front + (front - back) * 0.5f;
    // Uses the front that was just moved, so the order matters. With front at 0 and back at 1, the
    // front goes to -0.5 and the back to 1 + 1.5 * 0.3 = 1.45.
    back = back + (back - front) * 0.3f;
  }
  made.add({front, back, w * bulk, 0.9f * w * bulk, kTrunk, kCoat}, body);
  const Vec3 neck = at(1), head = at(2);
  // Starts a fifth of the neck's length behind its joint, so that it reaches into the trunk, and
  // ends halfway to the head, where the thinner upper half on the neck's own bone takes over.
  made.add({neck + (neck - head) * 0.2f, mid(neck, head), 0.7f * w, 0.75f * w, kNeckBase, kCoat}, body);
  made.add({mid(neck, head), head, 0.55f * w, 0.6f * w, bone(1), kCoat}, body);
  const float head_length = form == Form::Bird ? 0.6f * p.head_length : p.head_length;
  const Vec3 snout = along(2, 2, head_length);
  made.add({head, mid(head, snout), 0.5f * w, 0.5f * w, bone(2), kCoat}, body);
  if (form == Form::Bird) {
    made.add({snout, along(2, 2, 1.5f * head_length), 0.12f * w, 0.12f * w, bone(2), kSecond}, kBeak);
    // Only the hen gets a comb; the chick shares the bird's form but not this.
    if (kind == static_cast<std::uint8_t>(ov_anim::beast::BeastKind::Hen)) {
      made.add({head + Vec3{0.0f, 0.3f * w, 0.0f}, head + Vec3{0.0f, 0.55f * w, -0.1f * w}, 0.06f * w, 0.3f * w,
                bone(2), kSecond},
               kComb);
    }
  } else {
    const float nose = form == Form::Snout ? 0.38f : 0.28f;
    // The front half of the head, narrower than the half behind it, which gives a muzzle; the
    // pig's is the wider one.
    made.add({mid(head, snout), snout, nose * w, (nose + 0.02f) * w, bone(2), kCoat}, body);
    if (form == Form::Snout) {
      made.add({snout, along(2, 2, 1.05f * head_length), 0.3f * w, 0.25f * w, bone(2), kSecond}, {1.0f, 0.72f, 0.7f});
    }
  }
  // Ears; the horned kinds' horns above them, the cattle's out to the sides, the goats' swept back.
  for (const std::size_t ear : {3u, 4u}) {
    const float reach = form == Form::Bear ? 0.5f : 1.0f;
    if (form != Form::Bird) {
      // The ear goes on from its joint by the same step that leads from the head to that joint, or
      // half of it for the bear. Birds leave bones 3 and 4 without a box, which a skinned figure
      // allows.
      made.add({at(ear), at(ear) + (at(ear) - head) * reach, 0.14f * w, 0.06f * w, bone(ear), kSecond}, body);
    }
    // Ear 3 is on the negative x side; the sign makes each horn lean outwards on its own side.
    const float side = ear == 3 ? -1.0f : 1.0f;
    if (form == Form::Horns && kind != static_cast<std::uint8_t>(ov_anim::beast::BeastKind::Calf)) {
      // Horns are rooted between the head's joint and the ear's but bound to the head, so they
      // stay still when an ear turns.
      const Vec3 root = mid(head, at(ear)) + Vec3{0.0f, 0.15f * w, 0.0f};
      made.add({root, root + Vec3{0.55f * w * side, 0.35f * w, 0.0f}, 0.07f * w, 0.07f * w, bone(2), kSecond}, kHorn);
    }
    if (form == Form::GoatHorns) {
      const Vec3 root = mid(head, at(ear)) + Vec3{0.0f, 0.2f * w, 0.0f};
      made.add({root, root + Vec3{0.1f * w * side, 0.5f * w, 0.6f * w}, 0.08f * w, 0.08f * w, bone(2), kSecond}, kHorn);
    }
  }
  // The tail: a mane's horse a long dark one, a bird's fanned up, a bear's a stub.
  const float tail = form == Form::Mane ? 1.2f : form == Form::Bear ? 0.15f : form == Form::Bird ? 0.7f : 0.5f;
  const float tail_across = form == Form::Bird ? 0.5f : 0.18f;
  // The tail's length is measured against the whole fore leg: a horse's is 1.2 times that, a
  // bear's 0.15.
  made.add({at(5), along(5, 1, tail * (p.fore_upper + p.fore_lower)), tail_across * w, 0.18f * w, bone(5), kSecond},
           form == Form::Mane ? kHoof : body);
  // Much thinner than the neck but deeper than its upper half, 0.75 against 0.6 of the half width,
  // so it stands out as a ridge.
  if (form == Form::Mane) made.add({neck + (neck - head) * 0.1f, head, 0.12f * w, 0.75f * w, bone(1), kSecond}, kHoof);
  if (form == Form::Bird) {
    for (const float side : {-1.0f, 1.0f}) {
      // A wing is 0.08 w to either side of 0.95 w, so it spans 0.87 w to 1.03 w: sunk into the
      // trunk, with 0.03 w showing outside it. Being bound to the trunk, it does not move by
      // itself.
      const Vec3 out{side * 0.95f * w, 0.0f, 0.0f};
      made.add({front + out, back + out, 0.08f * w, 0.7f * w, kTrunk, kSecond}, kWhite);
    }
  }
  // The legs, each a thigh and a shank down to the ground, hooved where the kind has hooves; a bird's fore
  // legs are folded away under its wings.
  const bool hooves =
      form == Form::Wool || form == Form::Horns || form == Form::GoatHorns || form == Form::Snout || form == Form::Mane;
  for (std::size_t leg = 0; leg < 4; ++leg) {
    if (form == Form::Bird && leg < 2) continue;
    // Leg 0 uses bones 6 and 10, leg 3 bones 9 and 13; legs 0 and 1 are the fore pair and take the
    // fore lengths.
    const std::size_t upper = 6 + leg, lower = 10 + leg;
    const float thick = form == Form::Bird ? 0.12f : form == Form::Bear ? 0.42f : 0.32f;
    const float length = leg < 2 ? p.fore_lower : p.hind_lower;
    const Vec3 foot = along(lower, 1, length);
    made.add({at(upper), at(lower), thick * w, thick * w, bone(upper), kCoat}, body);
    const Colour shank = form == Form::Bird ? kBeak : body;
    // A hooved shank stops at 0.85 of its length and the slightly thicker hoof fills the rest: of
    // 0.4 m, 0.34 is shank and 0.06 hoof. Without hooves the shank runs to the ground.
    made.add({at(lower), hooves ? along(lower, 1, 0.85f * length) : foot, 0.7f * thick * w, 0.7f * thick * w,
              bone(lower), kCoat},
             shank);
    if (hooves)
      made.add({along(lower, 1, 0.85f * length), foot, 0.75f * thick * w, 0.8f * thick * w, bone(lower), kSecond},
               kHoof);
  }
  return coloured_model(rig, made);
}

ov_assets::model::Model wild_model(std::uint8_t kind) { return kind == 1 ? deer_model() : wild_group_model(kind); }

std::vector<std::string> sample_animal_names() {
  // The bear is added by hand and sample_animal answers it by name before searching the tables,
  // because it is built as a beast and not by wild_model.
  std::vector<std::string> names(animal_kinds::kAnimalModels.begin(), animal_kinds::kAnimalModels.end());
  names.emplace_back("wild/bear");
  return names;
}

// Searches the farm kinds first, then the wild ones, and the first kind with that model name wins.
// An unknown name gives empty bytes and no error, so callers must check for that themselves.
std::vector<std::uint8_t> sample_animal(std::string_view name) {
  if (name == "wild/bear") return ov_assets::sample::model_glb(beast_model(16));
  for (std::uint8_t kind = 0; kind < animal_kinds::kFarmKinds; ++kind) {
    if (animal_kinds::farm_kind(kind).model == name) return ov_assets::sample::model_glb(beast_model(kind));
  }
  for (std::uint8_t kind = 0; kind < animal_kinds::kWildKinds; ++kind) {
    if (animal_kinds::wild_species(kind).model == name) return ov_assets::sample::model_glb(wild_model(kind));
  }
  return {};
}

void write_sample_animals(const std::filesystem::path& folder) {
  for (const std::string& name : sample_animal_names()) write_sample_model(folder, name, sample_animal(name));
}

}  // namespace ov_app::sample
