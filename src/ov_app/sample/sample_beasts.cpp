/*
 * Builds the skeleton, the wolf and the horse out of boxes and encodes them as glTF binary. Each
 * builder takes joint positions from its rig at rest, lays boxes between or around them, each
 * driven by one bone found by name, and passes the list to `box_figures::box_model`. The horse
 * needs a further step, which moves its vertices and bind matrices into the standing pose
 * together. `sample_beast` chooses the builder from the model's name, and `write_sample_beasts`
 * sends the resulting bytes through `write_sample_model` to disk.
 */
#include "ov_app/sample/sample_beasts.hpp"

#include "ov_anim/beast.hpp"
#include "ov_anim/box_figures.hpp"
#include "ov_anim/figure_rigs.hpp"
#include "ov_anim/horse_rig.hpp"
#include "ov_anim/math.hpp"
#include "ov_anim/rig.hpp"
#include "ov_assets/sample/model_glb.hpp"
#include "ov_base/fatal.hpp"
#include "ov_base/mat4.hpp"

#include <algorithm>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ov_app::sample {

namespace box_figures = ov_anim::box_figures;

namespace {

using box_figures::PartBox;

// The look index a box carries. Boxes are body unless told otherwise, so only the dark ones name
// their part.
constexpr std::uint32_t kDarkPart = 0, kBodyPart = 1;

// Box `from` to `to` of half widths `across` (sideways) and `deep`, driven by the rig's bone `bone`.
PartBox beast_box(const ov_anim::Rig& rig, std::string_view bone, ov_anim::Vec3 from, ov_anim::Vec3 to, float across,
                  float deep, std::uint32_t look = kBodyPart) {
  // A box stores the bone's index, not its name. An unknown name stops the program while the model
  // is being built, so no box ends up following a wrong bone.
  const std::optional<std::uint16_t> index = rig.find(bone);
  if (!index) ov_base::fatal("the sample beast's rig has no bone {}", bone);
  return {from, to, across, deep, *index, look};
}

// The joint's position with the rig at rest, which the builders add their offsets to. `bone` must
// be one of the rig's names.
ov_anim::Vec3 beast_rest(const ov_anim::Rig& rig, std::string_view bone) { return rig.rest[*rig.find(bone)]; }

}  // namespace

// Sizes and offsets are fixed numbers added to the rig's joints, so a joint that moves in the rig
// takes its boxes along, but their thickness does not change.
ov_assets::model::Model skeleton_model() {
  const ov_anim::Rig& rig = ov_anim::figure_rigs::skeleton_rig();
  const auto at = [&](std::string_view bone) { return beast_rest(rig, bone); };
  std::vector<PartBox> boxes;
  // The skull over the head joint, its sockets and nose on its front (+z), the jaw hung below them.
  const ov_anim::Vec3 head = at("head");
  // The skull runs from 0.02 to 0.24 above the head joint and, at these half widths, is 0.16 wide
  // and 0.19 deep.
  boxes.push_back(beast_box(rig, "head", head + ov_anim::Vec3{0.0f, 0.02f, 0.0f},
                            head + ov_anim::Vec3{0.0f, 0.24f, 0.0f}, 0.08f, 0.095f));
  // A socket starts inside the skull, 0.088 in front of the joint, and ends at 0.100. The skull's
  // front is at 0.095, so 0.005 of the dark box stands out and is seen.
  for (const float side : {-1.0f, 1.0f}) {
    const ov_anim::Vec3 socket = head + ov_anim::Vec3{0.035f * side, 0.15f, 0.088f};
    boxes.push_back(
        beast_box(rig, "head", socket, socket + ov_anim::Vec3{0.0f, 0.0f, 0.012f}, 0.022f, 0.02f, kDarkPart));
  }
  const ov_anim::Vec3 jaw = at("jaw");
  // This box runs front to back, so its `deep` of 0.02 is half its height.
  boxes.push_back(beast_box(rig, "jaw", jaw + ov_anim::Vec3{0.0f, -0.04f, -0.04f},
                            jaw + ov_anim::Vec3{0.0f, -0.04f, 0.07f}, 0.06f, 0.02f));
  // The spine from the pelvis to the neck, four ribs across it and the collar bar between the shoulders.
  const ov_anim::Vec3 spine = at("spine");
  // Reaches up to the head joint but follows the spine bone, so turning the head leaves it in
  // place.
  boxes.push_back(beast_box(rig, "spine", spine, head, 0.022f, 0.022f));
  for (const float y : {0.22f, 0.32f, 0.42f, 0.5f}) {
    // Only the lowest rib, at 0.22, is below 0.3: it is 0.24 from end to end and the other three
    // are 0.29.
    const float half = y < 0.3f ? 0.12f : 0.145f;
    boxes.push_back(beast_box(rig, "spine", spine + ov_anim::Vec3{-half, y, 0.02f},
                              spine + ov_anim::Vec3{half, y, 0.02f}, 0.085f, 0.018f));
  }
  boxes.push_back(beast_box(rig, "spine", at("shoulderL"), at("shoulderR"), 0.025f, 0.025f));
  boxes.push_back(beast_box(rig, "hips", at("thighL") + ov_anim::Vec3{0.0f, 0.04f, 0.0f},
                            at("thighR") + ov_anim::Vec3{0.0f, 0.04f, 0.0f}, 0.06f, 0.05f));
  for (const char* side : {"L", "R"}) {
    const std::string s(side);
    const ov_anim::Vec3 elbow = at("elbow" + s), knee = at("knee" + s);
    boxes.push_back(beast_box(rig, "shoulder" + s, at("shoulder" + s), elbow, 0.022f, 0.022f));
    // The forearm and the flatter box at its end both follow the elbow bone, so they move as one
    // piece; the second starts 0.01 below where the first stops.
    boxes.push_back(beast_box(rig, "elbow" + s, elbow, elbow + ov_anim::Vec3{0.0f, -0.27f, 0.03f}, 0.018f, 0.018f));
    boxes.push_back(beast_box(rig, "elbow" + s, elbow + ov_anim::Vec3{0.0f, -0.28f, 0.03f},
                              elbow + ov_anim::Vec3{0.0f, -0.38f, 0.04f}, 0.03f, 0.012f));
    boxes.push_back(beast_box(rig, "thigh" + s, at("thigh" + s), knee, 0.028f, 0.028f));
    // The shin ends and the foot lies at fixed heights, not at offsets from the knee. With its
    // centre at 0.025 and a half height of 0.022, the foot spans 0.003 to 0.047 and stays just
    // above zero.
    boxes.push_back(beast_box(rig, "knee" + s, knee, ov_anim::Vec3{knee.x, 0.06f, knee.z}, 0.024f, 0.024f));
    boxes.push_back(beast_box(rig, "knee" + s, ov_anim::Vec3{knee.x, 0.025f, -0.04f},
                              ov_anim::Vec3{knee.x, 0.025f, 0.13f}, 0.04f, 0.022f));
  }
  return box_figures::box_model(rig, boxes);
}

// Thicknesses are multiples of the kind's half width and lengths come from its joints and
// proportions, so the figure follows the wolf's tables without sizes of its own.
ov_assets::model::Model wolf_model() {
  constexpr std::uint8_t kWolf = 15;
  // The beast's 14 parts as the stand-in rig hangs them, and "neckBase" at the neck's rest point under the
  // trunk: the collar it drives half follows the neck's bend, so the neck does not break off the shoulders.
  const ov_anim::Rig parts = ov_anim::figure_rigs::beast_stand_in_rig(kWolf);
  // The parts are written out again as definitions, with parents given by name, because the joint
  // added below needs a new rig. The parent names are views into `parts`, which has to stay alive
  // while they are used.
  std::vector<ov_anim::BoneDef> defs;
  for (const ov_anim::Bone& bone : parts.bones) {
    std::optional<std::string_view> parent;
    if (bone.parent) parent = parts.bones[*bone.parent].name;
    defs.push_back({bone.name, parent, bone.offset, 0});
  }
  // Appended last, so the 14 parts keep indices 0 to 13 and `rest[k]` and `rig.rest[k]` mean the
  // same part. The offset is the neck's rest point measured from the trunk, its parent.
  defs.push_back({"neckBase", "trunk", parts.rest[1] - parts.rest[0], 0});
  const ov_anim::Rig rig(defs);

  const ov_anim::beast::BeastBones rest = ov_anim::beast::Beast::rest_pose(kWolf);
  const ov_anim::beast::Proportions& p = ov_anim::beast::proportions(kWolf);
  const float w = p.half_width;
  const auto at = [&](std::size_t k) { return rig.rest[k]; };
  const auto mid = [](ov_anim::Vec3 a, ov_anim::Vec3 b) { return (a + b) * 0.5f; };
  // Down a part's own axis (column 0 x, 1 y, 2 z, taken negative) from its joint at rest.
  const auto along = [&](std::size_t k, std::size_t column, float length) {
    // The matrix is stored by columns: column 2, the z axis, is entries 8, 9 and 10.
    const ov_anim::Mat4& m = rest[k];
    return at(k) - ov_anim::Vec3{m[4 * column], m[4 * column + 1], m[4 * column + 2]} * length;
  };
  std::vector<PartBox> boxes;
  // Raises the trunk above the line of the upper leg joints. With a half height of 0.9 w it
  // reaches from about 0.6 w below that line to 1.2 w above it, so the tops of the legs are sunk
  // in it.
  const ov_anim::Vec3 lift{0.0f, 0.3f * w, 0.0f};
  boxes.push_back(beast_box(rig, "trunk", mid(at(6), at(7)) + lift, mid(at(8), at(9)) + lift, w, 0.9f * w));
  const ov_anim::Vec3 neck = at(1), head = at(2);
  // Starts a fifth of the neck's length behind the neck joint, inside the trunk, and ends halfway
  // to the head. The overlap hides the seam when the neck bends.
  boxes.push_back(beast_box(rig, "neckBase", neck + (neck - head) * 0.2f, mid(neck, head), 0.7f * w, 0.75f * w));
  boxes.push_back(beast_box(rig, "neck", mid(neck, head), head, 0.55f * w, 0.6f * w));
  const ov_anim::Vec3 snout = along(2, 2, p.head_length);
  boxes.push_back(beast_box(rig, "head", head, mid(head, snout), 0.5f * w, 0.5f * w));
  // The front half of the head is slimmer, which makes the muzzle.
  boxes.push_back(beast_box(rig, "head", mid(head, snout), snout, 0.28f * w, 0.3f * w));
  for (const std::size_t ear : {3u, 4u}) {
    // The ear goes as far beyond its joint as the joint is from the head: a joint 0.1 above the
    // head puts the tip 0.2 above it.
    boxes.push_back(beast_box(rig, ear == 3 ? "earL" : "earR", at(ear), at(ear) + (at(ear) - head), 0.14f * w,
                              0.06f * w, kDarkPart));
  }
  // No joint marks the tail's end, so it is given half the length of a fore leg, down the tail's
  // own y axis.
  boxes.push_back(beast_box(rig, "tail", at(5), along(5, 1, 0.5f * (p.fore_upper + p.fore_lower)), 0.18f * w, 0.18f * w,
                            kDarkPart));
  for (std::size_t leg = 0; leg < 4; ++leg) {
    // Legs 0 and 1 are the fore legs, 2 and 3 the hind ones. Leg 2, for example, has its upper
    // part at index 8 and its lower at 12, and takes `hind_lower` for its length.
    const std::size_t upper = 6 + leg, lower = 10 + leg;
    boxes.push_back(beast_box(rig, rig.bones[upper].name, at(upper), at(lower), 0.32f * w, 0.32f * w));
    boxes.push_back(beast_box(rig, rig.bones[lower].name, at(lower),
                              along(lower, 1, leg < 2 ? p.fore_lower : p.hind_lower), 0.22f * w, 0.22f * w));
  }
  return box_figures::box_model(rig, boxes);
}

// Faces -z, where the skeleton faces +z: the muzzle's offset from the poll is negative in z and
// the rump's far end is positive.
ov_assets::model::Model horse_model() {
  const ov_anim::horse_rig::HorseRig horse = ov_anim::horse_rig::HorseRig::make();
  const ov_anim::Rig& rig = horse.rig;
  const auto at = [&](std::string_view bone) { return beast_rest(rig, bone); };
  // Laid out over the rig's rest joints (offsets summed, unturned: the head straight up from the neck) and
  // then carried into the standing pose the palette's bind matrices take vertices from.
  std::vector<PartBox> boxes;
  // The bone at `from` drives the box and `to` only marks where it ends, so neighbouring segments
  // meet at a joint and bend there.
  const auto segment = [&](std::string_view from, std::string_view to, float across, float deep,
                           std::uint32_t look = kBodyPart) {
    boxes.push_back(beast_box(rig, from, at(from), at(to), across, deep, look));
  };
  const ov_anim::Vec3 shoulders = (at("scapL") + at("scapR")) * 0.5f, croup = at("croup");
  boxes.push_back(beast_box(rig, "chest", shoulders + ov_anim::Vec3{0.0f, -0.12f, -0.08f},
                            croup + ov_anim::Vec3{0.0f, -0.1f, 0.0f}, 0.27f, 0.3f));
  // Begins 0.1 in front of the croup joint, where the barrel ends, so the two overlap and no gap
  // opens when the croup turns.
  boxes.push_back(beast_box(rig, "croup", croup + ov_anim::Vec3{0.0f, -0.1f, -0.1f},
                            croup + ov_anim::Vec3{0.0f, -0.08f, 0.3f}, 0.26f, 0.27f));
  segment("neck1", "neck2", 0.13f, 0.22f);
  segment("neck2", "head", 0.1f, 0.15f);
  // The head hangs forward and down from the poll (the head joint), the muzzle narrower than the brow.
  const ov_anim::Vec3 poll = at("head"), muzzle = poll + ov_anim::Vec3{0.0f, -0.34f, -0.42f};
  boxes.push_back(beast_box(rig, "head", poll, (poll + muzzle) * 0.5f, 0.1f, 0.13f));
  boxes.push_back(beast_box(rig, "head", (poll + muzzle) * 0.5f, muzzle, 0.075f, 0.1f));
  // One box spans the mane and follows `mane1` alone.
  segment("mane1", "mane3", 0.03f, 0.06f, kDarkPart);
  for (const char* ear : {"earL", "earR"}) {
    boxes.push_back(beast_box(rig, ear, at(ear), at(ear) + ov_anim::Vec3{0.0f, 0.12f, 0.0f}, 0.03f, 0.015f, kDarkPart));
  }
  segment("tail1", "tail2", 0.05f, 0.05f, kDarkPart);
  segment("tail2", "tail3", 0.06f, 0.04f, kDarkPart);
  // The last tail joint has none after it to reach for, so the tip is a fixed drop of 0.2.
  boxes.push_back(
      beast_box(rig, "tail3", at("tail3"), at("tail3") + ov_anim::Vec3{0.0f, -0.2f, 0.0f}, 0.05f, 0.03f, kDarkPart));
  for (const char* side : {"L", "R"}) {
    const std::string s(side);
    // Each list runs down the leg, and every name but the last starts a segment that ends at the
    // next: five segments in front and four behind. The last name is the hoof, which gets its own
    // box below.
    const std::array<std::string, 6> fore{"scap" + s, "hum" + s, "arm" + s, "cannonF" + s, "pasternF" + s, "hoofF" + s};
    const std::array<std::string, 5> hind{"fem" + s, "tib" + s, "cannonH" + s, "pasternH" + s, "hoofH" + s};
    segment(fore[0], fore[1], 0.1f, 0.13f);
    segment(fore[1], fore[2], 0.08f, 0.1f);
    segment(fore[2], fore[3], 0.055f, 0.06f);
    segment(fore[3], fore[4], 0.04f, 0.045f);
    segment(fore[4], fore[5], 0.045f, 0.05f);
    segment(hind[0], hind[1], 0.1f, 0.14f);
    segment(hind[1], hind[2], 0.07f, 0.09f);
    segment(hind[2], hind[3], 0.045f, 0.05f);
    segment(hind[3], hind[4], 0.045f, 0.05f);
    for (const std::string& hoof : {fore[5], hind[4]}) {
      boxes.push_back(
          beast_box(rig, hoof, at(hoof), at(hoof) + ov_anim::Vec3{0.0f, -0.08f, 0.0f}, 0.065f, 0.07f, kDarkPart));
    }
  }
  ov_assets::model::Model model = box_figures::box_model(rig, boxes);
  // Each vertex from its bone's rest space into the standing pose, and the bind matrices to match: the
  // palette maps a vertex v of bone b by its pose times inverse_bind[b], which undoes exactly this.
  std::vector<ov_base::Mat4> to_pose(rig.bones.size());
  // Undoing the horse's inverse bind gives the matrix that carries a bone's vertices from the rest
  // layout to the standing pose.
  for (std::size_t b = 0; b < rig.bones.size(); ++b) to_pose[b] = ov_base::mat4_inverse(horse.inverse_bind[b]);
  ov_assets::model::ModelMesh& mesh = model.meshes.front();
  for (std::size_t v = 0; v < mesh.positions.size(); ++v) {
    // A vertex belongs to one box and so to one bone, which is why its first joint is enough to
    // choose the matrix.
    const ov_base::Mat4& m = to_pose[(*mesh.joints)[v][0]];
    const ov_anim::Vec3 q =
        ov_anim::transform_point(m, {mesh.positions[v][0], mesh.positions[v][1], mesh.positions[v][2]});
    mesh.positions[v] = {q.x, q.y, q.z};
  }
  // The bounds from `box_model` fit the vertices before they moved, so they are taken again,
  // starting from a real vertex so that no made-up point widens them.
  mesh.bounds_min = mesh.bounds_max = mesh.positions.front();
  for (const auto& q : mesh.positions) {
    for (std::size_t k = 0; k < 3; ++k) {
      mesh.bounds_min[k] = std::min(mesh.bounds_min[k], q[k]);
      mesh.bounds_max[k] = std::max(mesh.bounds_max[k], q[k]);
    }
  }
  for (std::size_t b = 0; b < rig.bones.size(); ++b) {
    // The order matters: the horse's matrix acts first and brings the vertex back to the rest
    // layout, which the model's own inverse bind expects. If `to_pose` raised a vertex from 1.0 to
    // 1.3, this factor lowers it to 1.0 again. Changing the vertices without the matrices, or the
    // reverse, would displace the skinned horse.
    model.skin->inverse_bind[b] = ov_anim::multiply(model.skin->inverse_bind[b], horse.inverse_bind[b]);
  }
  return model;
}

// Builds the model afresh on each call. A name added to `kSampleBeasts` needs a branch here too,
// or its file would be written with no bytes.
std::vector<std::uint8_t> sample_beast(std::string_view name) {
  if (name == "wild/skeleton") return ov_assets::sample::model_glb(skeleton_model());
  if (name == "wild/wolf") return ov_assets::sample::model_glb(wolf_model());
  if (name == "horse/horse") return ov_assets::sample::model_glb(horse_model());
  return {};
}

void write_sample_model(const std::filesystem::path& folder, std::string_view name,
                        const std::vector<std::uint8_t>& glb) {
  // The name holds a folder of its own, so "wild/wolf" becomes baked/wild/wolf.glb and the
  // directory to create is the file's parent, not `folder`.
  const std::filesystem::path path = folder / "baked" / (std::string(name) + ".glb");
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(glb.data()), static_cast<std::streamsize>(glb.size()));
  // One check covers both steps: a file that did not open leaves the stream failed, and the write
  // then does nothing.
  if (!out) ov_base::fatal("cannot write {}", path.string());
}

// Goes through the names in order and ends at the first file that fails, leaving those already
// written in place.
void write_sample_beasts(const std::filesystem::path& folder) {
  for (const std::string_view name : kSampleBeasts) write_sample_model(folder, name, sample_beast(name));
}

}  // namespace ov_app::sample
