#include "ov_assets/testing/sample_models.hpp"

#include "ov_assets/testing/glb_writer.hpp"
#include "ov_base/fatal.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <map>
#include <numbers>
#include <optional>

namespace ov_assets::testing {
namespace {

using P3 = std::array<float, 3>;
using Rgba = std::array<float, 4>;

P3 minus(P3 a, P3 b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
P3 cross(P3 a, P3 b) { return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]}; }
float dot(P3 a, P3 b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
P3 unit(P3 a) {
  const float length = std::sqrt(dot(a, a));
  return length > 0.0f ? P3{a[0] / length, a[1] / length, a[2] / length} : P3{0, 1, 0};
}

// One primitive's vertices with flat normals, a colour and an optional custom weight per vertex.
struct Shape {
  std::vector<P3> positions, normals;
  std::vector<Rgba> colours;
  std::vector<float> weights;  // one per vertex, the attribute `weight_name`
  std::vector<std::int64_t> indices;

  // A convex flat polygon whose front faces `outward` (its corners in either turning order).
  void polygon(std::vector<P3> corners, P3 outward, Rgba colour, float weight) {
    P3 n = unit(cross(minus(corners[1], corners[0]), minus(corners[2], corners[0])));
    if (dot(n, outward) < 0.0f) {
      std::reverse(corners.begin(), corners.end());
      n = {-n[0], -n[1], -n[2]};
    }
    const auto base = static_cast<std::int64_t>(positions.size());
    for (const P3& corner : corners) {
      positions.push_back(corner);
      normals.push_back(n);
      colours.push_back(colour);
      weights.push_back(weight);
    }
    for (std::int64_t k = 1; k + 1 < static_cast<std::int64_t>(corners.size()); ++k) {
      indices.insert(indices.end(), {base, base + k, base + k + 1});
    }
  }

  // A box of half sizes (hx, hy, hz) around the centre.
  void box(P3 c, P3 h, Rgba colour, float weight = 0.0f) {
    for (int axis = 0; axis < 3; ++axis) {
      for (const float side : {-1.0f, 1.0f}) {
        const int u = (axis + 1) % 3;
        const int v = (axis + 2) % 3;
        std::vector<P3> corners;
        for (const auto& [a, b] : {std::pair{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}}) {
          P3 p = c;
          p[axis] += side * h[axis];
          p[u] += a * h[u];
          p[v] += b * h[v];
          corners.push_back(p);
        }
        P3 out{0, 0, 0};
        out[axis] = side;
        polygon(corners, out, colour, weight);
      }
    }
  }

  // An upright prism of `sides` sides around (x, z), corners `radius` from its axis, from y0 to y1; with caps
  // when asked.
  void prism(int sides, float radius, float x, float z, float y0, float y1, Rgba colour, float weight, bool caps) {
    std::vector<P3> ring;
    for (int k = 0; k < sides; ++k) {
      const double a = 2.0 * std::numbers::pi * k / sides;
      ring.push_back({x + radius * static_cast<float>(std::cos(a)), 0.0f, z + radius * static_cast<float>(std::sin(a))});
    }
    for (int k = 0; k < sides; ++k) {
      const P3 a = ring[static_cast<std::size_t>(k)];
      const P3 b = ring[static_cast<std::size_t>((k + 1) % sides)];
      const P3 out = {(a[0] + b[0]) / 2 - x, 0.0f, (a[2] + b[2]) / 2 - z};
      polygon({{a[0], y0, a[2]}, {b[0], y0, b[2]}, {b[0], y1, b[2]}, {a[0], y1, a[2]}}, out, colour, weight);
    }
    if (!caps) return;
    std::vector<P3> bottom, top;
    for (const P3& p : ring) {
      bottom.push_back({p[0], y0, p[2]});
      top.push_back({p[0], y1, p[2]});
    }
    polygon(bottom, {0, -1, 0}, colour, weight);
    polygon(top, {0, 1, 0}, colour, weight);
  }
};

std::vector<float> flat(const std::vector<P3>& list) {
  std::vector<float> out;
  for (const P3& p : list) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A model of one mesh per variant, node "v{n}_lod0", with the custom weight named `weight_name` (none: left
// out) and one white material the vertex colours shade.
std::vector<std::uint8_t> variant_model(const std::vector<Shape>& variants, std::optional<std::string> weight_name) {
  GlbWriter w;
  w.add_material({{"name", "sample"}, {"pbrMetallicRoughness", {{"baseColorFactor", {1.0, 1.0, 1.0, 1.0}}}}});
  std::vector<std::uint64_t> nodes;
  for (std::size_t n = 0; n < variants.size(); ++n) {
    const Shape& shape = variants[n];
    std::map<std::string, std::uint64_t> attributes{{"POSITION", w.add_floats("VEC3", flat(shape.positions))},
                                                    {"NORMAL", w.add_floats("VEC3", flat(shape.normals))}};
    std::vector<float> colours;
    for (const Rgba& c : shape.colours) colours.insert(colours.end(), c.begin(), c.end());
    attributes["COLOR_0"] = w.add_floats("VEC4", colours);
    if (weight_name) attributes[*weight_name] = w.add_floats("SCALAR", shape.weights);
    const std::uint64_t indices = w.add_integers(kUnsignedShort, "SCALAR", shape.indices);
    const std::uint64_t mesh = w.add_mesh({{attributes, indices, 0}}, fmt::format("v{}", n));
    nodes.push_back(w.add_node({{"mesh", mesh}, {"name", fmt::format("v{}_lod0", n)}}));
  }
  w.add_scene(nodes);
  return w.glb();
}

constexpr Rgba kStone{0.62f, 0.58f, 0.52f, 1.0f};
constexpr Rgba kTimber{0.45f, 0.3f, 0.18f, 1.0f};
constexpr Rgba kBark{0.33f, 0.24f, 0.16f, 1.0f};
constexpr Rgba kLeaves{0.22f, 0.42f, 0.16f, 1.0f};

// The kit: eleven pieces about a metre across standing on y 0, stone walls and timber posts by turns.
std::vector<std::uint8_t> kit() {
  std::vector<Shape> pieces(11);
  for (std::size_t n = 0; n < pieces.size(); ++n) {
    const float w = 0.5f + 0.05f * static_cast<float>(n % 3);
    const float h = 0.5f + 0.1f * static_cast<float>(n % 4);
    if (n % 2 == 0) {
      pieces[n].box({0, h, 0}, {w, h, 0.15f}, kStone);
    } else {
      pieces[n].box({0, h, 0}, {0.12f, h, 0.12f}, kTimber);
      pieces[n].box({0, 2 * h, 0}, {w, 0.08f, 0.14f}, kTimber);
    }
  }
  return variant_model(pieces, std::nullopt);
}

// Oak `index`: a rigid trunk to 3 m and a swaying crown from 2.5 m to about 8 m, in one mesh.
std::vector<std::uint8_t> oak(int index) {
  Shape tree;
  const float top = 7.6f + 0.1f * static_cast<float>(index % 5);
  tree.prism(8, 0.3f, 0, 0, 0.0f, 3.0f, kBark, 0.0f, false);
  const Rgba leaves{kLeaves[0], kLeaves[1] + 0.01f * static_cast<float>(index % 7), kLeaves[2], 1.0f};
  tree.prism(8, 2.2f, 0, 0, 2.5f, top, leaves, 0.8f, true);
  return variant_model({tree}, "_WIND");
}

// The ledge bush: three variants of a low leafy tuft about a metre across, each a crown on a short stem.
std::vector<std::uint8_t> bush() {
  std::vector<Shape> variants(3);
  for (std::size_t n = 0; n < variants.size(); ++n) {
    const float r = 0.45f + 0.08f * static_cast<float>(n);
    const Rgba leaves{kLeaves[0] + 0.03f * static_cast<float>(n), kLeaves[1] + 0.04f, kLeaves[2], 1.0f};
    variants[n].prism(5, 0.06f, 0, 0, 0.0f, 0.25f, kBark, 0.0f, false);
    variants[n].prism(7, r, 0, 0, 0.15f, 0.15f + 1.3f * r, leaves, 0.6f, true);
  }
  return variant_model(variants, "_WIND");
}

// A glowcap: four variants of a stem and a glowing cap, `height` tall.
std::vector<std::uint8_t> glowcap(float height) {
  std::vector<Shape> variants(4);
  for (std::size_t n = 0; n < variants.size(); ++n) {
    const float h = height * (0.8f + 0.1f * static_cast<float>(n));
    const float lean = 0.02f * static_cast<float>(n);
    variants[n].prism(6, 0.02f * height / 0.15f, lean, 0, 0.0f, h, {0.8f, 0.78f, 0.7f, 1.0f}, 0.0f, false);
    variants[n].box({lean, h, 0}, {0.5f * h, 0.15f * h, 0.5f * h}, {0.35f, 0.8f, 0.9f, 1.0f}, 0.8f);
  }
  return variant_model(variants, "_GLOW");
}

// The grave markers, standing at the head of the grave (the origin) with the grave running along +z: three
// wooden crosses (variants 0 to 2), two stone headstones (3, 4) and two plain boards on a post (5, 6).
std::vector<std::uint8_t> grave_marker() {
  std::vector<Shape> variants(7);
  for (std::size_t n = 0; n < 3; ++n) {
    const float h = 0.9f + 0.1f * static_cast<float>(n);
    variants[n].box({0, h / 2, 0}, {0.045f, h / 2, 0.045f}, kTimber);
    variants[n].box({0, 0.72f * h, 0}, {0.28f + 0.03f * static_cast<float>(n), 0.04f, 0.04f}, kTimber);
  }
  for (std::size_t n = 3; n < 5; ++n) {
    const float h = n == 3 ? 0.7f : 0.85f;
    variants[n].box({0, h / 2, 0}, {0.28f, h / 2, 0.07f}, kStone);
    variants[n].box({0, h + 0.05f, 0}, {0.2f, 0.05f, 0.07f}, kStone);
  }
  for (std::size_t n = 5; n < 7; ++n) {
    const float h = n == 5 ? 0.8f : 0.95f;
    variants[n].box({0, h / 2, 0}, {0.05f, h / 2, 0.05f}, kTimber);
    variants[n].box({0, h - 0.15f, 0.06f}, {0.22f, 0.13f, 0.015f}, kTimber);
  }
  return variant_model(variants, std::nullopt);
}

// The grave mounds: four variants of heaped earth from 0.1 m to 2 m ahead of the marker, their full height.
std::vector<std::uint8_t> grave_mound() {
  constexpr Rgba kEarth{0.36f, 0.26f, 0.17f, 1.0f};
  std::vector<Shape> variants(4);
  for (std::size_t n = 0; n < variants.size(); ++n) {
    const float length = 0.85f + 0.04f * static_cast<float>(n);
    const float width = 0.42f + 0.03f * static_cast<float>(n % 2);
    variants[n].box({0, 0.12f, 1.05f}, {width, 0.12f, length}, kEarth);
    variants[n].box({0, 0.3f, 1.05f}, {0.6f * width, 0.06f, 0.8f * length}, kEarth);
  }
  return variant_model(variants, std::nullopt);
}

// The held gear, each piece a variant (the part a figure shows by its bit), in its holder's frame: the grip
// at the origin and the long axis along +y.
constexpr Rgba kSteel{0.72f, 0.74f, 0.78f, 1.0f};
constexpr Rgba kCloth{0.8f, 0.8f, 0.8f, 1.0f};  // tinted by the wearer's colours

// A box from `from` to `to` (corners).
void span_box(Shape& shape, P3 from, P3 to, Rgba colour) {
  shape.box({(from[0] + to[0]) / 2, (from[1] + to[1]) / 2, (from[2] + to[2]) / 2},
            {std::abs(to[0] - from[0]) / 2, std::abs(to[1] - from[1]) / 2, std::abs(to[2] - from[2]) / 2}, colour);
}

// The first-person hand, 29 pieces in the hand's frame (x across the palm, fingertips toward −y, the wrist
// toward +y, z through the palm): the covered hand's palm, four fingers and thumb (0 to 5), the bare hand's
// (6 to 11), the strap (12), the plated hand's six (13 to 18), three cuffs (19 to 21), four sleeves (22 to
// 25), the alternate grip's piece (26) and the bow hand's two (27, 28).
std::vector<std::uint8_t> gear_hand() {
  std::vector<Shape> pieces(29);
  const auto hand = [&](std::size_t first, float fat, Rgba colour) {
    span_box(pieces[first], {-0.042f * fat, -0.035f, -0.014f * fat}, {0.042f * fat, 0.055f, 0.014f * fat}, colour);
    for (std::size_t f = 0; f < 4; ++f) {
      const float x = -0.03f + 0.02f * static_cast<float>(f);
      const float tip = -0.1f + 0.008f * static_cast<float>(f == 0 || f == 3);
      span_box(pieces[first + 1 + f], {x - 0.009f * fat, tip, -0.009f * fat}, {x + 0.009f * fat, -0.035f, 0.009f * fat},
               colour);
    }
    span_box(pieces[first + 5], {0.04f, -0.045f, -0.01f * fat}, {0.065f * fat, 0.02f, 0.01f * fat}, colour);
  };
  hand(0, 1.0f, kCloth);
  hand(6, 0.95f, {0.86f, 0.7f, 0.6f, 1.0f});
  span_box(pieces[12], {-0.045f, 0.02f, -0.016f}, {0.045f, 0.035f, 0.016f}, kTimber);
  hand(13, 1.12f, kSteel);
  for (std::size_t c = 0; c < 3; ++c) {
    const float r = 0.04f + 0.004f * static_cast<float>(c);
    span_box(pieces[19 + c], {-r, 0.055f, -r * 0.6f}, {r, 0.1f, r * 0.6f}, c == 1 ? kSteel : kCloth);
  }
  for (std::size_t t = 0; t < 4; ++t) {
    const float r = 0.036f + 0.003f * static_cast<float>(t);
    span_box(pieces[22 + t], {-r, 0.1f, -r * 0.7f}, {r, 0.34f, r * 0.7f}, kCloth);
  }
  span_box(pieces[26], {-0.012f, -0.07f, -0.03f}, {0.012f, 0.0f, 0.03f}, kTimber);
  span_box(pieces[27], {-0.03f, -0.09f, -0.012f}, {0.03f, -0.03f, 0.012f}, kCloth);
  span_box(pieces[28], {0.035f, -0.06f, -0.01f}, {0.06f, 0.0f, 0.01f}, kCloth);
  return variant_model(pieces, std::nullopt);
}

// The sword: grip below the origin, the guard across it, the blade 0.8 m up +y.
std::vector<std::uint8_t> gear_sword() {
  Shape sword;
  span_box(sword, {-0.015f, -0.11f, -0.015f}, {0.015f, 0.0f, 0.015f}, kTimber);
  span_box(sword, {-0.09f, 0.0f, -0.02f}, {0.09f, 0.03f, 0.02f}, kSteel);
  span_box(sword, {-0.025f, 0.03f, -0.006f}, {0.025f, 0.83f, 0.006f}, kSteel);
  return variant_model({sword}, std::nullopt);
}

// The shield: a board 0.5 by 0.6 m in the x-y plane, its face toward +z, and a boss.
std::vector<std::uint8_t> gear_shield() {
  Shape shield;
  span_box(shield, {-0.25f, -0.3f, -0.012f}, {0.25f, 0.3f, 0.012f}, kTimber);
  span_box(shield, {-0.06f, -0.06f, 0.012f}, {0.06f, 0.06f, 0.045f}, kSteel);
  return variant_model({shield}, std::nullopt);
}

// The bow's seven pieces in the bow's frame, as its draw places them: the riser about the origin, each limb's
// two segments from their joints (the upper toward +y, the lower toward −y), and the two string halves, a
// unit long about their middle along y, stretched from limb tip to nock.
std::vector<std::uint8_t> gear_bow() {
  std::vector<Shape> pieces(7);
  span_box(pieces[0], {-0.014f, -0.05f, -0.014f}, {0.014f, 0.05f, 0.014f}, kTimber);
  for (int limb = 0; limb < 2; ++limb) {
    const float s = limb == 0 ? 1.0f : -1.0f;
    span_box(pieces[1 + 2 * limb], {-0.01f, std::min(0.0f, 0.185f * s), -0.009f},
             {0.01f, std::max(0.0f, 0.185f * s), 0.009f}, kTimber);
    span_box(pieces[2 + 2 * limb], {-0.008f, std::min(0.0f, 0.17f * s), -0.007f},
             {0.008f, std::max(0.0f, 0.17f * s), 0.007f}, kTimber);
    span_box(pieces[5 + limb], {-0.0015f, -0.5f, -0.0015f}, {0.0015f, 0.5f, 0.0015f}, kCloth);
  }
  return variant_model(pieces, std::nullopt);
}

// The arrow: a shaft 0.7 m up +y from its nock, a steel head and the fletching.
std::vector<std::uint8_t> gear_arrow() {
  Shape arrow;
  span_box(arrow, {-0.004f, 0.0f, -0.004f}, {0.004f, 0.66f, 0.004f}, kTimber);
  span_box(arrow, {-0.012f, 0.66f, -0.003f}, {0.012f, 0.72f, 0.003f}, kSteel);
  span_box(arrow, {-0.015f, 0.02f, -0.001f}, {0.015f, 0.12f, 0.001f}, kCloth);
  return variant_model({arrow}, std::nullopt);
}

// The staff: the pole (piece 0) from 0.7 m below the hand to 1 m above it, and its glowing head (piece 1).
std::vector<std::uint8_t> gear_staff() {
  std::vector<Shape> pieces(2);
  pieces[0].prism(6, 0.018f, 0, 0, -0.7f, 1.0f, kTimber, 0.0f, true);
  span_box(pieces[1], {-0.045f, 1.0f, -0.045f}, {0.045f, 1.12f, 0.045f}, {0.55f, 0.8f, 1.0f, 1.0f});
  return variant_model(pieces, std::nullopt);
}

// The menus' backdrop (the scene file places them): three boulders, a stack of logs, and a ground plate 60 m
// square whose top is y 0; the scene's trees and cover are an oak and the ledge bush.
std::vector<std::uint8_t> menu_stones() {
  std::vector<Shape> variants(3);
  for (std::size_t n = 0; n < variants.size(); ++n) {
    const float r = 0.35f + 0.15f * static_cast<float>(n);
    const Rgba grey{kStone[0] - 0.04f * static_cast<float>(n), kStone[1] - 0.03f * static_cast<float>(n), kStone[2], 1.0f};
    variants[n].prism(6 + static_cast<int>(n), r, 0, 0, -0.1f, 0.9f * r, grey, 0.0f, true);
    variants[n].prism(5, 0.6f * r, 0.2f * r, 0.1f * r, 0.8f * r, 1.3f * r, grey, 0.0f, true);
  }
  return variant_model(variants, std::nullopt);
}

std::vector<std::uint8_t> menu_wood() {
  Shape logs;
  for (int row = 0; row < 3; ++row) {
    for (int k = 0; k < 3 - row; ++k) {
      const float x = -0.3f + 0.3f * static_cast<float>(k) + 0.15f * static_cast<float>(row);
      logs.box({x, 0.13f + 0.25f * static_cast<float>(row), 0}, {0.12f, 0.12f, 0.9f}, k % 2 == 0 ? kBark : kTimber);
    }
  }
  return variant_model({logs}, std::nullopt);
}

std::vector<std::uint8_t> menu_ground() {
  Shape ground;
  ground.box({0, -0.25f, 0}, {30.0f, 0.25f, 30.0f}, {0.24f, 0.3f, 0.15f, 1.0f});
  return variant_model({ground}, std::nullopt);
}

}  // namespace

std::vector<std::string> sample_model_names() {
  std::vector<std::string> names = {"town/kit",    "groundcover/glowcapSmall", "groundcover/glowcapTall",
                                    "meadow/bush", "burial/marker",            "burial/mound",
                                    "gear/hand",   "gear/sword",               "gear/shield",
                                    "gear/bow",    "gear/arrow",               "gear/staff",
                                    "menuscene/stone", "menuscene/tree",       "menuscene/wood",
                                    "menuscene/cover", "menuscene/ground"};
  for (int k = 0; k < kSampleOaks; ++k) names.push_back(fmt::format("tree/oak-{}", k));
  return names;
}

std::vector<std::uint8_t> sample_model(std::string_view name) {
  if (name == "town/kit") return kit();
  if (name == "groundcover/glowcapSmall") return glowcap(0.15f);
  if (name == "groundcover/glowcapTall") return glowcap(0.4f);
  if (name == "meadow/bush") return bush();
  if (name == "burial/marker") return grave_marker();
  if (name == "burial/mound") return grave_mound();
  if (name == "gear/hand") return gear_hand();
  if (name == "gear/sword") return gear_sword();
  if (name == "gear/shield") return gear_shield();
  if (name == "gear/bow") return gear_bow();
  if (name == "gear/arrow") return gear_arrow();
  if (name == "gear/staff") return gear_staff();
  if (name == "menuscene/stone") return menu_stones();
  if (name == "menuscene/tree") return oak(3);
  if (name == "menuscene/wood") return menu_wood();
  if (name == "menuscene/cover") return bush();
  if (name == "menuscene/ground") return menu_ground();
  for (int k = 0; k < kSampleOaks; ++k) {
    if (name == fmt::format("tree/oak-{}", k)) return oak(k);
  }
  return {};
}

void write_sample_models(const std::filesystem::path& folder) {
  for (const std::string& name : sample_model_names()) {
    const std::filesystem::path path = folder / "baked" / (name + ".glb");
    std::filesystem::create_directories(path.parent_path());
    const std::vector<std::uint8_t> bytes = sample_model(name);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) ov_base::fatal("cannot write {}", path.string());
  }
}

}  // namespace ov_assets::testing
