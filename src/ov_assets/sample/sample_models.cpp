#include "ov_assets/sample/sample_models.hpp"

#include "ov_assets/sample/glb_writer.hpp"
#include "ov_base/fatal.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <map>
#include <numbers>
#include <optional>

namespace ov_assets::sample {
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
      ring.push_back(
          {x + radius * static_cast<float>(std::cos(a)), 0.0f, z + radius * static_cast<float>(std::sin(a))});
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

  // An upright frustum of `sides` sides around (x, z), its corners `r0` from the axis at y0 and `r1` at y1
  // (0: a cone to a point), with a bottom cap.
  void frustum(int sides, float r0, float r1, float x, float z, float y0, float y1, Rgba colour, float weight) {
    std::vector<P3> bottom;
    for (int k = 0; k < sides; ++k) {
      const double a0 = 2.0 * std::numbers::pi * k / sides, a1 = 2.0 * std::numbers::pi * (k + 1) / sides;
      const auto c0 = static_cast<float>(std::cos(a0)), s0 = static_cast<float>(std::sin(a0));
      const auto c1 = static_cast<float>(std::cos(a1)), s1 = static_cast<float>(std::sin(a1));
      const P3 out = {c0 + c1, 0.0f, s0 + s1};
      std::vector<P3> side{{x + r0 * c0, y0, z + r0 * s0}, {x + r0 * c1, y0, z + r0 * s1}};
      if (r1 > 0.0f) side.push_back({x + r1 * c1, y1, z + r1 * s1});
      side.push_back({x + r1 * c0, y1, z + r1 * s0});
      polygon(side, out, colour, weight);
      bottom.push_back({x + r0 * c0, y0, z + r0 * s0});
    }
    polygon(bottom, {0, -1, 0}, colour, weight);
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
    const Rgba grey{kStone[0] - 0.04f * static_cast<float>(n), kStone[1] - 0.03f * static_cast<float>(n), kStone[2],
                    1.0f};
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

// The pine the far woods place ("scotsPine/tree"): a rigid trunk to 4 m and three swaying tiers of needles, a
// cone each, narrowing up to 11 m.
std::vector<std::uint8_t> pine() {
  constexpr Rgba kNeedles{0.12f, 0.3f, 0.14f, 1.0f};
  Shape tree;
  tree.prism(8, 0.3f, 0, 0, 0.0f, 4.0f, kBark, 0.0f, false);
  for (int tier = 0; tier < 3; ++tier) {
    const float y0 = 2.2f + 2.6f * static_cast<float>(tier);
    const Rgba needles{kNeedles[0], kNeedles[1] + 0.03f * static_cast<float>(tier), kNeedles[2], 1.0f};
    tree.frustum(8, 2.0f - 0.5f * static_cast<float>(tier), 0.0f, 0, 0, y0, y0 + 3.8f - 0.6f * static_cast<float>(tier),
                 needles, 0.6f + 0.1f * static_cast<float>(tier));
  }
  return variant_model({tree}, "_WIND");
}

// The loot lying in the world, 13 parts numbered as the props presenter picks them, each resting on y 0 and
// about a hand to a forearm across: 0 a heap of coins, 1 a loaf and a round of cheese, 2 to 4 a red, blue and
// green flask, 5 to 9 what the five worn slots hold (a sword, a shield, a helmet, a mail shirt, boots), 10 a
// ring on a cushion, 11 a book and 12 a sack.
std::vector<std::uint8_t> gear_loot() {
  constexpr Rgba kGold{0.85f, 0.66f, 0.2f, 1.0f};
  constexpr Rgba kBread{0.72f, 0.5f, 0.25f, 1.0f};
  constexpr Rgba kSacking{0.62f, 0.52f, 0.36f, 1.0f};
  std::vector<Shape> parts(13);
  for (int k = 0; k < 5; ++k) {
    const float y = 0.012f * static_cast<float>(k < 3 ? 0 : k - 2);
    const float x = k < 3 ? 0.07f * static_cast<float>(k - 1) : 0.035f * static_cast<float>(2 * k - 7);
    parts[0].prism(8, 0.035f, x, 0.02f * static_cast<float>(k % 2), y, y + 0.012f, kGold, 0.0f, true);
  }
  parts[1].box({-0.06f, 0.05f, 0}, {0.1f, 0.05f, 0.06f}, kBread);
  parts[1].prism(8, 0.07f, 0.1f, 0.03f, 0.0f, 0.06f, {0.9f, 0.8f, 0.4f, 1.0f}, 0.0f, true);
  const std::array<Rgba, 3> flasks{{{0.8f, 0.1f, 0.1f, 1.0f}, {0.15f, 0.3f, 0.85f, 1.0f}, {0.25f, 0.7f, 0.2f, 1.0f}}};
  for (std::size_t k = 0; k < flasks.size(); ++k) {
    parts[2 + k].prism(8, 0.06f, 0, 0, 0.0f, 0.12f, flasks[k], 0.0f, true);
    parts[2 + k].prism(6, 0.018f, 0, 0, 0.12f, 0.19f, flasks[k], 0.0f, true);
    parts[2 + k].prism(6, 0.022f, 0, 0, 0.19f, 0.22f, kTimber, 0.0f, true);
  }
  span_box(parts[5], {-0.45f, 0.0f, -0.02f}, {0.35f, 0.02f, 0.02f}, kSteel);
  span_box(parts[5], {0.35f, 0.0f, -0.08f}, {0.38f, 0.03f, 0.08f}, kSteel);
  span_box(parts[5], {0.38f, 0.0f, -0.015f}, {0.5f, 0.03f, 0.015f}, kTimber);
  span_box(parts[6], {-0.25f, 0.0f, -0.3f}, {0.25f, 0.03f, 0.3f}, kTimber);
  span_box(parts[6], {-0.06f, 0.03f, -0.06f}, {0.06f, 0.07f, 0.06f}, kSteel);
  parts[7].prism(8, 0.13f, 0, 0, 0.0f, 0.16f, kSteel, 0.0f, true);
  span_box(parts[7], {-0.02f, 0.02f, -0.16f}, {0.02f, 0.12f, -0.12f}, kSteel);
  span_box(parts[8], {-0.25f, 0.0f, -0.3f}, {0.25f, 0.06f, 0.3f}, {0.55f, 0.57f, 0.6f, 1.0f});
  span_box(parts[8], {-0.45f, 0.0f, -0.28f}, {-0.25f, 0.05f, -0.1f}, {0.55f, 0.57f, 0.6f, 1.0f});
  span_box(parts[8], {0.25f, 0.0f, -0.28f}, {0.45f, 0.05f, -0.1f}, {0.55f, 0.57f, 0.6f, 1.0f});
  for (const float x : {-0.07f, 0.07f}) {
    span_box(parts[9], {x - 0.04f, 0.0f, -0.05f}, {x + 0.04f, 0.2f, 0.04f}, {0.35f, 0.22f, 0.12f, 1.0f});
    span_box(parts[9], {x - 0.04f, 0.0f, -0.14f}, {x + 0.04f, 0.06f, -0.05f}, {0.35f, 0.22f, 0.12f, 1.0f});
  }
  span_box(parts[10], {-0.08f, 0.0f, -0.08f}, {0.08f, 0.04f, 0.08f}, {0.55f, 0.1f, 0.15f, 1.0f});
  parts[10].prism(10, 0.03f, 0, 0, 0.04f, 0.05f, kGold, 0.0f, true);
  span_box(parts[11], {-0.1f, 0.0f, -0.14f}, {0.1f, 0.05f, 0.14f}, {0.4f, 0.15f, 0.1f, 1.0f});
  span_box(parts[11], {-0.09f, 0.005f, -0.135f}, {0.095f, 0.045f, 0.135f}, {0.9f, 0.86f, 0.75f, 1.0f});
  parts[12].prism(7, 0.16f, 0, 0, 0.0f, 0.26f, kSacking, 0.0f, true);
  parts[12].prism(7, 0.06f, 0, 0, 0.26f, 0.34f, kSacking, 0.0f, true);
  return variant_model(parts, std::nullopt);
}

// The seed a staff throws: a glowing green pod about 12 cm long along z.
std::vector<std::uint8_t> gear_seed() {
  Shape seed;
  span_box(seed, {-0.03f, -0.03f, -0.06f}, {0.03f, 0.03f, 0.06f}, {0.45f, 0.8f, 0.25f, 1.0f});
  span_box(seed, {-0.02f, -0.02f, -0.09f}, {0.02f, 0.02f, 0.09f}, {0.6f, 0.9f, 0.35f, 1.0f});
  return variant_model({seed}, std::nullopt);
}

// The town props' kit: nine crates, barrels and sacks (v0 to v8) and the chest the props presenter opens, its
// body (v9: 0.8 m wide, 0.42 m tall, 0.5 m deep about the origin) and its lid (v10, hinged 0.26 m behind its
// middle, 0.12 m tall).
std::vector<std::uint8_t> town_props() {
  constexpr Rgba kIron{0.25f, 0.25f, 0.27f, 1.0f};
  std::vector<Shape> parts(11);
  for (std::size_t n = 0; n < 9; ++n) {
    const float s = 0.3f + 0.05f * static_cast<float>(n % 3);
    if (n % 3 == 0) {
      parts[n].box({0, s, 0}, {s, s, s}, kTimber);
    } else if (n % 3 == 1) {
      parts[n].prism(10, s, 0, 0, 0.0f, 2.4f * s, kBark, 0.0f, true);
      parts[n].prism(10, s + 0.01f, 0, 0, 0.4f * s, 0.5f * s, kIron, 0.0f, false);
      parts[n].prism(10, s + 0.01f, 0, 0, 1.9f * s, 2.0f * s, kIron, 0.0f, false);
    } else {
      parts[n].prism(7, s, 0, 0, 0.0f, 1.4f * s, {0.62f, 0.52f, 0.36f, 1.0f}, 0.0f, true);
    }
  }
  span_box(parts[9], {-0.4f, 0.0f, -0.25f}, {0.4f, 0.42f, 0.25f}, kTimber);
  span_box(parts[9], {-0.41f, 0.05f, -0.255f}, {0.41f, 0.1f, 0.255f}, kIron);
  span_box(parts[9], {-0.05f, 0.3f, -0.27f}, {0.05f, 0.4f, -0.25f}, kIron);
  span_box(parts[10], {-0.41f, 0.0f, -0.26f}, {0.41f, 0.12f, 0.26f}, kTimber);
  span_box(parts[10], {-0.42f, 0.04f, -0.265f}, {0.42f, 0.08f, 0.265f}, kIron);
  return variant_model(parts, std::nullopt);
}

// A door leaf of the sample town's houses: 1.2 m wide and 2.1 m tall, its hinge side on the origin and the
// leaf along +x, three planks a side with two battens and an iron ring on the outside (−z).
std::vector<std::uint8_t> town_door() {
  constexpr Rgba kIron{0.25f, 0.25f, 0.27f, 1.0f};
  constexpr Rgba kPlank{0.5f, 0.34f, 0.2f, 1.0f};
  Shape leaf;
  for (int k = 0; k < 3; ++k) {
    const float x0 = 0.4f * static_cast<float>(k);
    span_box(leaf, {x0 + 0.01f, 0.0f, -0.035f}, {x0 + 0.39f, 2.1f, 0.035f}, k == 1 ? kTimber : kPlank);
  }
  for (const float y : {0.35f, 1.7f}) span_box(leaf, {0.04f, y, -0.06f}, {1.16f, y + 0.14f, -0.035f}, kBark);
  span_box(leaf, {0.98f, 1.0f, -0.08f}, {1.06f, 1.12f, -0.035f}, kIron);
  return variant_model({leaf}, std::nullopt);
}

// The furniture of the sample town's rooms, standing on y 0: a table (v0), a low hearth of stone in the
// floor with its embers aglow and two logs on them (v1), a counter (v2), an anvil on its block (v3) and a
// bench (v4).
std::vector<std::uint8_t> town_furniture() {
  constexpr Rgba kIron{0.25f, 0.25f, 0.27f, 1.0f};
  constexpr Rgba kEmbers{1.0f, 0.45f, 0.12f, 1.0f};
  std::vector<Shape> parts(6);
  span_box(parts[0], {-0.7f, 0.7f, -0.4f}, {0.7f, 0.78f, 0.4f}, kTimber);
  for (const float x : {-0.62f, 0.54f}) {
    for (const float z : {-0.32f, 0.24f}) span_box(parts[0], {x, 0.0f, z}, {x + 0.08f, 0.7f, z + 0.08f}, kBark);
  }
  span_box(parts[1], {-0.7f, 0.0f, -0.45f}, {0.7f, 0.3f, 0.45f}, kStone);
  span_box(parts[1], {-0.5f, 0.3f, -0.3f}, {0.5f, 0.4f, 0.3f}, kEmbers);
  for (const float x : {-0.3f, 0.1f}) span_box(parts[1], {x, 0.35f, -0.06f}, {x + 0.2f, 0.47f, 0.06f}, kBark);
  for (std::size_t v = 0; v < parts[1].weights.size(); ++v) {
    parts[1].weights[v] = parts[1].colours[v] == kEmbers ? 0.9f : 0.0f;
  }
  span_box(parts[2], {-1.4f, 0.0f, -0.3f}, {1.4f, 1.05f, 0.3f}, kTimber);
  span_box(parts[2], {-1.45f, 1.05f, -0.35f}, {1.45f, 1.12f, 0.35f}, kBark);
  span_box(parts[3], {-0.25f, 0.0f, -0.25f}, {0.25f, 0.5f, 0.25f}, kBark);
  span_box(parts[3], {-0.3f, 0.5f, -0.12f}, {0.3f, 0.72f, 0.12f}, kIron);
  span_box(parts[4], {-1.0f, 0.42f, -0.18f}, {1.0f, 0.48f, 0.18f}, kTimber);
  for (const float x : {-0.85f, 0.77f}) span_box(parts[4], {x, 0.0f, -0.15f}, {x + 0.08f, 0.42f, 0.15f}, kBark);
  // A household's chest: its body, its lid over it, two iron bands over the lid and the hasp on its front (−z).
  span_box(parts[5], {-0.45f, 0.0f, -0.28f}, {0.45f, 0.45f, 0.28f}, kTimber);
  span_box(parts[5], {-0.47f, 0.45f, -0.3f}, {0.47f, 0.55f, 0.3f}, kBark);
  for (const float x : {-0.3f, 0.24f}) span_box(parts[5], {x, 0.0f, -0.31f}, {x + 0.06f, 0.56f, 0.31f}, kIron);
  span_box(parts[5], {-0.05f, 0.3f, -0.32f}, {0.05f, 0.48f, -0.3f}, kIron);
  return variant_model(parts, "_GLOW");
}

// The signs over the inn's and the smithy's doors: an iron bracket 0.9 m out of the wall (along −z from the
// origin, which sits on the wall) with a board hanging under its end, painted with a tankard (v0) or an
// anvil (v1) in pale paint on both faces.
std::vector<std::uint8_t> town_sign() {
  constexpr Rgba kIron{0.2f, 0.2f, 0.22f, 1.0f};
  constexpr Rgba kPaint{0.9f, 0.82f, 0.55f, 1.0f};
  std::vector<Shape> parts(2);
  for (Shape& sign : parts) {
    span_box(sign, {-0.03f, 0.0f, -0.95f}, {0.03f, 0.05f, 0.0f}, kIron);
    for (const float z : {-0.85f, -0.2f}) span_box(sign, {-0.01f, -0.12f, z}, {0.01f, 0.0f, z + 0.02f}, kIron);
    span_box(sign, {-0.03f, -0.72f, -0.9f}, {0.03f, -0.12f, -0.15f}, kTimber);
  }
  for (const float x : {-0.05f, 0.03f}) {
    // The tankard: its body, its lid and its handle.
    span_box(parts[0], {x, -0.6f, -0.62f}, {x + 0.02f, -0.26f, -0.4f}, kPaint);
    span_box(parts[0], {x, -0.26f, -0.65f}, {x + 0.02f, -0.21f, -0.37f}, kPaint);
    span_box(parts[0], {x, -0.52f, -0.36f}, {x + 0.02f, -0.33f, -0.3f}, kPaint);
    // The anvil: its face, its waist and its foot.
    span_box(parts[1], {x, -0.34f, -0.78f}, {x + 0.02f, -0.26f, -0.28f}, kPaint);
    span_box(parts[1], {x, -0.5f, -0.6f}, {x + 0.02f, -0.34f, -0.46f}, kPaint);
    span_box(parts[1], {x, -0.6f, -0.7f}, {x + 0.02f, -0.5f, -0.36f}, kPaint);
  }
  return variant_model(parts, std::nullopt);
}

// The town's notice board: a roofed board 1.6 m wide on two posts, its face to +z, with four pale notices
// pinned to it.
std::vector<std::uint8_t> town_board() {
  constexpr Rgba kPaper{0.86f, 0.82f, 0.7f, 1.0f};
  Shape board;
  for (const float x : {-0.85f, 0.75f}) span_box(board, {x, 0.0f, -0.05f}, {x + 0.1f, 2.0f, 0.05f}, kBark);
  span_box(board, {-0.8f, 0.9f, -0.03f}, {0.8f, 1.9f, 0.03f}, kTimber);
  span_box(board, {-0.95f, 2.0f, -0.25f}, {0.95f, 2.08f, 0.2f}, kBark);
  for (int k = 0; k < 4; ++k) {
    const float x = -0.65f + 0.34f * static_cast<float>(k);
    const float y = k % 2 == 0 ? 1.35f : 1.1f;
    span_box(board, {x, y, 0.03f}, {x + 0.24f, y + 0.32f, 0.04f}, kPaper);
  }
  return variant_model({board}, std::nullopt);
}

// The stones lying in streams: five variants of a rounded river stone, each about a metre across and half a
// metre tall (the stones presenter scales a part to each stone by its bounds).
std::vector<std::uint8_t> stream_stones() {
  std::vector<Shape> variants(5);
  for (std::size_t n = 0; n < variants.size(); ++n) {
    const float r = 0.5f - 0.03f * static_cast<float>(n);
    const Rgba grey{0.42f + 0.03f * static_cast<float>(n), 0.43f + 0.02f * static_cast<float>(n), 0.4f, 1.0f};
    variants[n].frustum(7 + static_cast<int>(n % 2), r, 0.7f * r, 0, 0, -0.1f, 0.25f, grey, 0.0f);
    variants[n].frustum(7, 0.7f * r, 0.2f * r, 0.02f * static_cast<float>(n), 0, 0.25f, 0.4f, grey, 0.0f);
  }
  return variant_model(variants, std::nullopt);
}

// The stones lying in the ground cover: the pebbles' four variants (set stones 0 and 1, mossy ones 2 and 3) a
// hand across, and the slab's two, a flat lichened stone about half a metre long.
std::vector<std::uint8_t> cover_pebbles() {
  std::vector<Shape> variants(4);
  for (std::size_t n = 0; n < variants.size(); ++n) {
    const float r = 0.08f + 0.02f * static_cast<float>(n % 2);
    const Rgba grey = n < 2 ? Rgba{0.5f, 0.49f, 0.46f, 1.0f} : Rgba{0.36f, 0.44f, 0.3f, 1.0f};
    variants[n].frustum(6 + static_cast<int>(n % 2), r, 0.6f * r, 0, 0, -0.02f, 0.7f * r, grey, 0.0f);
  }
  return variant_model(variants, std::nullopt);
}

std::vector<std::uint8_t> cover_slabs() {
  std::vector<Shape> variants(2);
  for (std::size_t n = 0; n < variants.size(); ++n) {
    const float l = 0.25f + 0.06f * static_cast<float>(n);
    span_box(variants[n], {-l, -0.03f, -0.6f * l}, {l, 0.07f, 0.6f * l}, {0.55f, 0.55f, 0.5f, 1.0f});
    span_box(variants[n], {-0.5f * l, 0.07f, -0.3f * l}, {0.4f * l, 0.085f, 0.35f * l}, {0.62f, 0.66f, 0.45f, 1.0f});
  }
  return variant_model(variants, std::nullopt);
}

// The ice magic's crystals: four variants (v0 to v3) of a cluster of pale blue spikes from the origin up +y,
// about half a metre tall.
std::vector<std::uint8_t> ice_crystals() {
  std::vector<Shape> variants(4);
  for (std::size_t n = 0; n < variants.size(); ++n) {
    const int spikes = 3 + static_cast<int>(n);
    for (int k = 0; k < spikes; ++k) {
      const double a = 2.0 * std::numbers::pi * (k + 0.3 * n) / spikes;
      const float d = k == 0 ? 0.0f : 0.09f;
      const float h = (k == 0 ? 0.55f : 0.3f) + 0.04f * static_cast<float>((k + n) % 3);
      const Rgba ice{0.7f, 0.88f - 0.03f * static_cast<float>(k % 2), 1.0f, 1.0f};
      variants[n].frustum(5, 0.05f, 0.0f, d * static_cast<float>(std::cos(a)), d * static_cast<float>(std::sin(a)),
                          0.0f, h, ice, 0.0f);
    }
  }
  return variant_model(variants, std::nullopt);
}

// The training dummy's four rigid pieces, each about its foot on the ground (the figures presenter swings the
// upper three about it): v0 the post on its cross of feet, v1 the straw body, v2 the swinging arm, v3 the head.
std::vector<std::uint8_t> gear_dummy() {
  constexpr Rgba kStraw{0.78f, 0.66f, 0.36f, 1.0f};
  constexpr Rgba kSack{0.6f, 0.5f, 0.34f, 1.0f};
  std::vector<Shape> parts(4);
  span_box(parts[0], {-0.05f, 0.0f, -0.05f}, {0.05f, 1.75f, 0.05f}, kTimber);
  span_box(parts[0], {-0.4f, 0.0f, -0.06f}, {0.4f, 0.08f, 0.06f}, kTimber);
  span_box(parts[0], {-0.06f, 0.0f, -0.4f}, {0.06f, 0.08f, 0.4f}, kTimber);
  parts[1].prism(8, 0.24f, 0, 0, 0.85f, 1.45f, kStraw, 0.0f, true);
  parts[1].prism(8, 0.26f, 0, 0, 1.1f, 1.16f, kTimber, 0.0f, false);
  span_box(parts[2], {-0.7f, 1.3f, -0.04f}, {0.7f, 1.38f, 0.04f}, kTimber);
  span_box(parts[2], {-0.78f, 1.22f, -0.08f}, {-0.62f, 1.44f, 0.08f}, kSack);
  span_box(parts[2], {0.62f, 1.22f, -0.08f}, {0.78f, 1.44f, 0.08f}, kSack);
  parts[3].prism(8, 0.14f, 0, 0, 1.5f, 1.8f, kSack, 0.0f, true);
  span_box(parts[3], {-0.07f, 1.64f, -0.15f}, {0.07f, 1.68f, -0.13f}, {0.2f, 0.12f, 0.08f, 1.0f});
  return variant_model(parts, std::nullopt);
}

// The farm cart's four variants (the cart presenter's variant picks one), each about the ground under its
// axle facing −Z as the cart presenter places it: a plank bed 0.9 m up, its sides and tailboard, the shafts
// out to the hitch 2.95 m ahead and the axle between the hubs, in four woods.
std::vector<std::uint8_t> farm_cart() {
  std::vector<Shape> variants(4);
  for (std::size_t n = 0; n < variants.size(); ++n) {
    const float t = 0.04f * static_cast<float>(n);
    const Rgba wood{kTimber[0] + t, kTimber[1] + t, kTimber[2] + 0.5f * t, 1.0f};
    const float side = 0.14f + 0.04f * static_cast<float>(n % 2);
    Shape& cart = variants[n];
    span_box(cart, {-0.62f, 0.85f, -1.1f}, {0.62f, 0.95f, 0.9f}, wood);
    span_box(cart, {-0.64f, 0.95f, -1.1f}, {-0.58f, 0.95f + 2 * side, 0.9f}, wood);
    span_box(cart, {0.58f, 0.95f, -1.1f}, {0.64f, 0.95f + 2 * side, 0.9f}, wood);
    span_box(cart, {-0.6f, 0.95f, 0.86f}, {0.6f, 0.95f + 2 * side, 0.92f}, wood);
    span_box(cart, {-0.6f, 0.95f, -1.12f}, {0.6f, 0.95f + 1.5f * side, -1.06f}, wood);
    for (const float x : {-0.42f, 0.42f}) span_box(cart, {x - 0.03f, 0.88f, -2.95f}, {x + 0.03f, 0.94f, -1.1f}, kBark);
    span_box(cart, {-0.68f, 0.6f, -0.04f}, {0.68f, 0.68f, 0.04f}, kBark);
  }
  return variant_model(variants, std::nullopt);
}

// The cart's wheel in the same four variants, about its hub, turning about X: a rim of twelve felloes 0.64 m out,
// six spokes and the hub.
std::vector<std::uint8_t> cart_wheel() {
  std::vector<Shape> variants(4);
  for (std::size_t n = 0; n < variants.size(); ++n) {
    const float t = 0.04f * static_cast<float>(n);
    const Rgba wood{kTimber[0] + t, kTimber[1] + t, kTimber[2] + 0.5f * t, 1.0f};
    Shape& wheel = variants[n];
    constexpr int kFelloes = 12;
    for (int k = 0; k < kFelloes; ++k) {
      const double a0 = 2.0 * std::numbers::pi * k / kFelloes, a1 = 2.0 * std::numbers::pi * (k + 1) / kFelloes;
      std::vector<P3> outer, inner;
      for (const double a : {a0, a1}) {
        outer.push_back({0.0f, 0.64f * static_cast<float>(std::cos(a)), 0.64f * static_cast<float>(std::sin(a))});
        inner.push_back({0.0f, 0.56f * static_cast<float>(std::cos(a)), 0.56f * static_cast<float>(std::sin(a))});
      }
      for (const float x : {-0.05f, 0.05f}) {
        wheel.polygon({{x, outer[0][1], outer[0][2]},
                       {x, outer[1][1], outer[1][2]},
                       {x, inner[1][1], inner[1][2]},
                       {x, inner[0][1], inner[0][2]}},
                      {x, 0, 0}, wood, 0.0f);
      }
      const auto ca = static_cast<float>(std::cos(0.5 * (a0 + a1)));
      const auto sa = static_cast<float>(std::sin(0.5 * (a0 + a1)));
      wheel.polygon({{-0.05f, outer[0][1], outer[0][2]},
                     {0.05f, outer[0][1], outer[0][2]},
                     {0.05f, outer[1][1], outer[1][2]},
                     {-0.05f, outer[1][1], outer[1][2]}},
                    {0, ca, sa}, kBark, 0.0f);
    }
    for (int k = 0; k < 3; ++k) {
      const double a = std::numbers::pi * k / 3.0;
      const float c = 0.57f * static_cast<float>(std::cos(a)), s = 0.57f * static_cast<float>(std::sin(a));
      const P3 dir{0.0f, c / 0.57f, s / 0.57f};
      const P3 across{0.0f, -dir[2] * 0.03f, dir[1] * 0.03f};
      wheel.polygon({{-0.025f, -c + across[1], -s + across[2]},
                     {-0.025f, c + across[1], s + across[2]},
                     {-0.025f, c - across[1], s - across[2]},
                     {-0.025f, -c - across[1], -s - across[2]}},
                    {-1, 0, 0}, wood, 0.0f);
      wheel.polygon({{0.025f, -c + across[1], -s + across[2]},
                     {0.025f, c + across[1], s + across[2]},
                     {0.025f, c - across[1], s - across[2]},
                     {0.025f, -c - across[1], -s - across[2]}},
                    {1, 0, 0}, wood, 0.0f);
    }
    span_box(wheel, {-0.1f, -0.09f, -0.09f}, {0.1f, 0.09f, 0.09f}, kBark);
  }
  return variant_model(variants, std::nullopt);
}

}  // namespace

std::vector<std::string> sample_model_names() {
  std::vector<std::string> names = {"town/kit",
                                    "groundcover/glowcapSmall",
                                    "groundcover/glowcapTall",
                                    "meadow/bush",
                                    "burial/marker",
                                    "burial/mound",
                                    "gear/hand",
                                    "gear/sword",
                                    "gear/shield",
                                    "gear/bow",
                                    "gear/arrow",
                                    "gear/staff",
                                    "menuscene/stone",
                                    "menuscene/tree",
                                    "menuscene/wood",
                                    "menuscene/cover",
                                    "menuscene/ground",
                                    "gear/loot",
                                    "gear/seed",
                                    "townprops2/kit",
                                    "rock/stream",
                                    "ice/crystal",
                                    "scotsPine/tree",
                                    "gear/dummy",
                                    "cart/farmcart",
                                    "cart/wheel",
                                    "rock/pebble",
                                    "rock/slab",
                                    "town/door",
                                    "town/furniture",
                                    "town/sign",
                                    "town/board"};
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
  if (name == "gear/loot") return gear_loot();
  if (name == "gear/seed") return gear_seed();
  if (name == "townprops2/kit") return town_props();
  if (name == "rock/stream") return stream_stones();
  if (name == "ice/crystal") return ice_crystals();
  if (name == "scotsPine/tree") return pine();
  if (name == "gear/dummy") return gear_dummy();
  if (name == "cart/farmcart") return farm_cart();
  if (name == "cart/wheel") return cart_wheel();
  if (name == "rock/pebble") return cover_pebbles();
  if (name == "rock/slab") return cover_slabs();
  if (name == "town/door") return town_door();
  if (name == "town/furniture") return town_furniture();
  if (name == "town/sign") return town_sign();
  if (name == "town/board") return town_board();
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

}  // namespace ov_assets::sample
