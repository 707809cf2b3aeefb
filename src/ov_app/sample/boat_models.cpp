/*
 * Builds the boats' models in code and writes them as .glb files. The hull and the oar gather
 * coloured triangles in a `MeshBuilder`, and its `variants` turns them into the finished model as
 * the last step; the man skips the builder and comes from the mannequin on the humanoid rig.
 * `write_boat_models` builds all three afresh on each call.
 */
#include "ov_app/sample/boat_models.hpp"

#include "ov_anim/bodies.hpp"
#include "ov_anim/box_figures.hpp"
#include "ov_anim/humanoid.hpp"
#include "ov_assets/boat_models.hpp"
#include "ov_assets/sample/model_glb.hpp"
#include "ov_base/fatal.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

namespace ov_app::sample {

namespace box_figures = ov_anim::box_figures;

namespace bodies = ov_anim::bodies;

namespace boat_models = ov_assets::boat_models;

namespace {

using ov_assets::model::Vec3;
using ov_assets::model::Vec4;

// A mesh of flat-shaded triangles, each with its own three vertices and one colour.
struct MeshBuilder {
  ov_assets::model::ModelMesh mesh;
  // Grows in step with `mesh.positions`, one entry a vertex, until `model` hands it to the mesh.
  std::vector<Vec4> colours;

  // The normal is the cross product of the edges a to b and a to c, so the order of the corners
  // decides which way it points. A triangle without area has no direction to normalise and gets
  // straight up instead of a division by zero.
  void triangle(Vec3 a, Vec3 b, Vec3 c, Vec4 colour) {
    const Vec3 u{b[0] - a[0], b[1] - a[1], b[2] - a[2]}, v{c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    Vec3 n{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    const float l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    n = l > 0.0f ? Vec3{n[0] / l, n[1] / l, n[2] / l} : Vec3{0.0f, 1.0f, 0.0f};
    for (const Vec3& p : {a, b, c}) {
      mesh.indices.push_back(static_cast<std::uint32_t>(mesh.positions.size()));
      mesh.positions.push_back(p);
      mesh.normals.push_back(n);
      mesh.uvs.push_back({0.0f, 0.0f});
      colours.push_back(colour);
    }
  }
  // Splits along a to c, so the corners must go round the outline in order.
  void quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec4 colour) {
    triangle(a, b, c, colour);
    triangle(a, c, d, colour);
  }
  // A box from `lo` to `hi`.
  void box(Vec3 lo, Vec3 hi, Vec4 colour) {
    // The bits of i pick the corner, 1 for x, 2 for y and 4 for z: p(5) is high x, low y, high z.
    // The faces below order their corners so that the normals point outwards.
    const auto p = [&](int i) { return Vec3{i & 1 ? hi[0] : lo[0], i & 2 ? hi[1] : lo[1], i & 4 ? hi[2] : lo[2]}; };
    quad(p(0), p(2), p(3), p(1), colour);  // -z
    quad(p(4), p(5), p(7), p(6), colour);  // +z
    quad(p(0), p(4), p(6), p(2), colour);  // -x
    quad(p(1), p(3), p(7), p(5), colour);  // +x
    quad(p(0), p(1), p(5), p(4), colour);  // -y
    quad(p(2), p(6), p(7), p(3), colour);  // +y
  }

  // Moves the mesh out, so a builder yields one model, and needs at least one triangle, as the
  // bounds start from the first vertex.
  ov_assets::model::Model model(std::string name) {
    mesh.name = std::move(name);
    mesh.colours = colours;
    mesh.bounds_min = mesh.bounds_max = mesh.positions.front();
    for (const Vec3& p : mesh.positions) {
      for (int k = 0; k < 3; ++k) {
        mesh.bounds_min[k] = std::min(mesh.bounds_min[k], p[k]);
        mesh.bounds_max[k] = std::max(mesh.bounds_max[k], p[k]);
      }
    }
    ov_assets::model::Model m;
    ov_assets::model::ModelMaterial material;
    // The hull is a single sheet without thickness, seen from inside and outside.
    material.double_sided = true;
    m.materials.push_back(material);
    mesh.material = 0;
    m.meshes.push_back(std::move(mesh));
    m.parts = {{0}};
    m.variant_count = 1;
    return m;
  }

  // The model as the boats' three variants ("v0_lod0" to "v2_lod0", the boat id mod 3 picks one): the same
  // shape, each a shade darker than the one before, so that neighbouring boats tell apart.
  ov_assets::model::Model variants() {
    ov_assets::model::Model m = model("v0_lod0");
    for (std::uint64_t v = 1; v < 3; ++v) {
      // Copied from the unshaded first mesh each time, so the shades don't compound: the factors
      // 0.88 and 0.76 take the hull's red from 0.42 to about 0.37 and 0.32.
      ov_assets::model::ModelMesh shaded = m.meshes[0];
      shaded.name = "v" + std::to_string(v) + "_lod0";
      const float shade = 1.0f - 0.12f * static_cast<float>(v);
      for (Vec4& c : *shaded.colours) c = {c[0] * shade, c[1] * shade, c[2] * shade, c[3]};
      m.meshes.push_back(std::move(shaded));
      m.parts.push_back({v});
    }
    m.variant_count = 3;
    return m;
  }
};

constexpr Vec4 kHullWood{0.42f, 0.25f, 0.12f, 1.0f};
constexpr Vec4 kInnerWood{0.55f, 0.36f, 0.18f, 1.0f};
constexpr Vec4 kOarWood{0.72f, 0.58f, 0.36f, 1.0f};

}  // namespace

ov_assets::model::Model rowboat_model() {
  MeshBuilder b;
  constexpr int kRings = 13, kArc = 5;
  constexpr float kHalfLength = 1.8f, kBeam = 0.72f, kDepth = 0.45f;
  // Ring r, arc point s (0 the keel, kArc − 1 the gunwale), side ±1.
  const auto at = [&](int r, int s, float side) {
    const float z = -kHalfLength + 2.0f * kHalfLength * static_cast<float>(r) / (kRings - 1);
    // Dividing by 1.85, slightly more than the half length, keeps the ends from closing to a
    // point: w is 0.72 at z = 0 and still about 0.17 at z = ±1.8, where the end boards go.
    const float w = kBeam * std::sqrt(std::max(0.0f, 1.0f - (z / 1.85f) * (z / 1.85f)));
    const float a = 0.5f * std::numbers::pi_v<float> * static_cast<float>(s) / (kArc - 1);
    return Vec3{side * w * std::sin(a), kDepth * (1.0f - std::cos(a)), z};
  };
  for (int r = 0; r + 1 < kRings; ++r) {
    for (int s = 0; s + 1 < kArc; ++s) {
      for (const float side : {-1.0f, 1.0f}) {
        b.quad(at(r, s, side), at(r + 1, s, side), at(r + 1, s + 1, side), at(r, s + 1, side), kHullWood);
      }
    }
  }
  // Bow and stern boards, and the thwart the rower sits on.
  for (const int r : {0, kRings - 1}) {
    // At s = 0 both sides meet in the same keel point, so that quad's second triangle has no area
    // and takes the upward normal.
    for (int s = 0; s + 1 < kArc; ++s)
      b.quad(at(r, s, -1.0f), at(r, s + 1, -1.0f), at(r, s + 1, 1.0f), at(r, s, 1.0f), kHullWood);
  }
  b.box({-0.62f, 0.28f, -0.04f}, {0.62f, 0.31f, 0.24f}, kInnerWood);
  return b.variants();
}

ov_assets::model::Model oar_model() {
  MeshBuilder b;
  b.box({-0.55f, -0.025f, -0.025f}, {0.95f, 0.025f, 0.025f}, kOarWood);
  // The blade starts where the shaft ends; it is wider in y (0.16 against 0.05) but thinner in z
  // (0.024), so its flat sides face ±z.
  b.box({0.95f, -0.08f, -0.012f}, {1.55f, 0.08f, 0.012f}, kOarWood);
  return b.variants();
}

ov_assets::model::Model man_model() {
  return box_figures::mannequin_model(ov_anim::Rig(ov_anim::humanoid_rig(bodies::broader_reference_body())));
}

void write_boat_models(const std::filesystem::path& folder) {
  const std::array<ov_assets::model::Model, 3> models{rowboat_model(), oar_model(), man_model()};
  // Each model is saved under the name at its own index, so a changed order would put a shape
  // under another's name.
  static_assert(boat_models::kHullModel == 0 && boat_models::kOarModel == 1 && boat_models::kManModel == 2);
  for (std::size_t k = 0; k < models.size(); ++k) {
    const std::filesystem::path path = folder / "baked" / (std::string(boat_models::kBoatModels[k].name) + ".glb");
    std::filesystem::create_directories(path.parent_path());
    const std::vector<std::uint8_t> bytes = ov_assets::sample::model_glb(models[k]);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream failed too, so this one test also covers it.
    if (!out) ov_base::fatal("cannot write {}", path.string());
  }
}

}  // namespace ov_app::sample
