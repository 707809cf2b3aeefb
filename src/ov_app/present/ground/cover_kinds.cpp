/*
 * Turns a draw kind's table row and its model into the vertices and the constant block the
 * renderer draws it with. `selected_meshes` picks one mesh per variant, and the row's draw class
 * then decides how `build_kind_geometry` uses them: classes 0 to 7 repeat a made shape that
 * borrows each mesh's texture region, class 11 builds leaning cards, and other classes keep the
 * model's own vertices. Variants lie one after another with an equal vertex count, so a variant is
 * found by multiplication. `kind_block` reads that count and the size, so the geometry has to be
 * built first.
 */
#include "ov_app/present/ground/cover_kinds.hpp"

#include "ov_base/fatal.hpp"
#include "ov_world/cover/plant_kinds.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ov_app::cover {
namespace {

using ov_assets::model::ModelMesh;
using ov_render::cover::Vert;
using P3 = std::array<float, 3>;

constexpr double kShapeTurn = 2.0 * std::numbers::pi;

float narrow(double v) { return static_cast<float>(v); }

// A copy turned by yaw a about the up axis.
ShapeVertex turned_copy(const ShapeVertex& s, double a) {
  // At a quarter turn +z goes to +x and +x goes to -z. Height and texture coordinates stay as they
  // are, so turned copies of one card share its texture layout.
  const double c = std::cos(a), n = std::sin(a);
  const double x = s.pos[0], z = s.pos[2];
  return {{narrow(x * c + z * n), s.pos[1], narrow(z * c - x * n)}, s.u, s.v};
}

void append_turned(const std::vector<ShapeVertex>& copy, double a, std::vector<ShapeVertex>& out) {
  for (const ShapeVertex& s : copy) out.push_back(turned_copy(s, a));
}

// Two triangles over four corners given counter-clockwise from the base left: (0, 1, 2) and (0, 2, 3).
void shape_quad(const std::array<ShapeVertex, 4>& c, std::vector<ShapeVertex>& out) {
  for (const int k : {0, 1, 2, 0, 2, 3}) out.push_back(c[static_cast<std::size_t>(k)]);
}

// The v of each ring along a centre line of the given segment lengths.
std::vector<float> ring_vs(std::span<const double> segments) {
  // The result has one entry more than there are segments, from 0 to 1: segments 1 and 3 give 0,
  // 0.25 and 1. Spacing v by length keeps the texture from stretching on long segments. The total
  // must be above zero, since it is the divisor.
  double total = 0.0;
  for (const double s : segments) total += s;
  std::vector<float> v{0.0f};
  double run = 0.0;
  for (const double s : segments) {
    run += s;
    v.push_back(narrow(run / total));
  }
  return v;
}

// Used as a factor that gives odd copies an extra turn or lean, so that a ring of copies does not
// look perfectly regular.
double odd_copy(int k) { return (k % 2) != 0 ? 1.0 : 0.0; }

// Six fronds of four segments, 144 vertices. Even ones have full height and odd ones 0.72 of it,
// while the outward reach is the same for both.
std::vector<ShapeVertex> shape_fan() {
  std::vector<ShapeVertex> out;
  for (int k = 0; k < 6; ++k) {
    const double l = (k % 2) == 0 ? 1.0 : 0.72;
    // The pairs are (y, z), height first. The last height, 0.70, is below the 0.78 before it, so
    // the tip droops.
    const std::array<std::array<double, 2>, 5> centre{
        {{0.02 * l, 0.0}, {0.42 * l, 0.2}, {0.68 * l, 0.36}, {0.78 * l, 0.47}, {0.70 * l, 0.53}}};
    const std::array<double, 5> half{0.05, 0.15, 0.15, 0.15, 0.15};
    // These are the distances between neighbouring centre points, written out by hand. Changing a
    // point in `centre` means changing the segments beside it, or v no longer follows the length.
    const std::array<double, 4> seg{std::hypot(0.2, 0.4 * l), std::hypot(0.16, 0.26 * l), std::hypot(0.11, 0.1 * l),
                                    std::hypot(0.06, 0.08 * l)};
    const std::vector<float> v = ring_vs(seg);
    std::vector<Ring> rings;
    for (std::size_t r = 0; r < 5; ++r) {
      rings.push_back({{{narrow(-half[r]), narrow(centre[r][0]), narrow(centre[r][1])}, {narrow(half[r]), narrow(centre[r][0]), narrow(centre[r][1])}},
                       v[r]});
    }
    std::vector<ShapeVertex> frond;
    loft(rings, frond);
    // Copies are 60 degrees apart, with 0.4 radians more for odd ones: copy 1 is turned by 1.047 +
    // 0.4 = 1.447.
    append_turned(frond, k / 6.0 * kShapeTurn + odd_copy(k) * 0.4, out);
  }
  return out;
}

// Five copies of one two-segment frond, 60 vertices. The frond is lofted once and only turned, so
// the copies differ in yaw alone.
std::vector<ShapeVertex> shape_spray() {
  const std::vector<Ring> rings{{{{-0.2f, 0.0f, 0.04f}, {0.2f, 0.0f, 0.04f}}, 0.0f},
                                {{{-0.2f, 0.62f, 0.24f}, {0.2f, 0.62f, 0.24f}}, 0.6f},
                                {{{-0.15f, 1.0f, 0.62f}, {0.15f, 1.0f, 0.62f}}, 1.0f}};
  std::vector<ShapeVertex> frond;
  loft(rings, frond);
  std::vector<ShapeVertex> out;
  for (int k = 0; k < 5; ++k) append_turned(frond, k / 5.0 * kShapeTurn + odd_copy(k) * 0.25, out);
  return out;
}

std::vector<ShapeVertex> shape_leaves() {
  std::vector<ShapeVertex> out;
  for (int k = 0; k < 5; ++k) {
    // The card's lean from upright in radians: 0.26 for even copies and 0.42 for odd ones.
    const double e = 0.26 + odd_copy(k) * 0.16;
    // Cosine and sine of the lean give a card of length 1, and the added 0.04 matches the z of its
    // base edge.
    const float ty = narrow(std::cos(e)), tz = narrow(std::sin(e) + 0.04);
    std::vector<ShapeVertex> card;
    shape_quad({{{{-0.35f, 0.0f, 0.04f}, 0.0f, 0.0f},
           {{0.35f, 0.0f, 0.04f}, 1.0f, 0.0f},
           {{0.35f, ty, tz}, 1.0f, 1.0f},
           {{-0.35f, ty, tz}, 0.0f, 1.0f}}},
         card);
    append_turned(card, k / 5.0 * kShapeTurn + odd_copy(k) * 0.35, out);
  }
  return out;
}

std::vector<ShapeVertex> shape_frond() {
  // The points are (y, z), height first. The base ring at the origin is not listed here, which is
  // why ring r takes `v[r + 1]` below.
  const std::array<std::array<float, 2>, 4> spine{{{0.46f, 0.08f}, {0.8f, 0.3f}, {0.92f, 0.58f}, {0.82f, 0.86f}}};
  const std::array<double, 4> seg{std::hypot(0.46, 0.08), std::hypot(0.34, 0.22), std::hypot(0.12, 0.28),
                                  std::hypot(0.1, 0.28)};
  const std::vector<float> v = ring_vs(seg);
  std::vector<Ring> rings{{{{-0.3f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.3f, 0.0f, 0.0f}}, 0.0f}};
  for (std::size_t r = 0; r < 4; ++r) {
    const float y = spine[r][0], z = spine[r][1];
    // Both edges sit 0.08 above the middle point, which folds the frond into a shallow trough
    // along its centre line.
    rings.push_back({{{-0.5f, y + 0.08f, z}, {0.0f, y, z}, {0.5f, y + 0.08f, z}}, v[r + 1]});
  }
  std::vector<ShapeVertex> out;
  loft(rings, out);
  return out;
}

// Five arching fronds of three segments, 180 vertices. Each starts at its own angle and has its
// own length.
std::vector<ShapeVertex> shape_bracken() {
  // Each pair is the starting angle from the up axis, in radians, and the length factor.
  constexpr std::array<std::array<double, 2>, 5> fronds{{{0.45, 0.9}, {0.95, 0.72}, {0.65, 0.78}, {1.0, 0.62}, {0.52, 0.86}}};
  std::vector<ShapeVertex> out;
  for (int k = 0; k < 5; ++k) {
    const double th = fronds[static_cast<std::size_t>(k)][0], l = fronds[static_cast<std::size_t>(k)][1];
    std::array<std::array<double, 2>, 4> p{};
    p[0] = {0.03, 0.03};
    const std::array<double, 3> step{0.4, 0.53, 0.4};
    for (std::size_t s = 0; s < 3; ++s) {
      // The angle grows by 0.3 per segment, which bends the frond outward. For the first frond the
      // first step is 0.4 × 0.9 = 0.36 at 0.45 radians, so the point moves from (0.03, 0.03) to
      // about y 0.354, z 0.187. The fourth frond reaches 1.6 radians on its last segment, just
      // past horizontal, and dips slightly.
      const double a = th + 0.3 * static_cast<double>(s);
      p[s + 1] = {p[s][0] + step[s] * l * std::cos(a), p[s][1] + step[s] * l * std::sin(a)};
    }
    std::vector<Ring> rings{{{{-0.1f, 0.03f, 0.03f}, {0.0f, 0.03f, 0.03f}, {0.1f, 0.03f, 0.03f}}, 0.0f}};
    // The step lengths 0.4, 0.53 and 0.4 add up to 1.33, and these are their running shares,
    // rounded. They have to follow if the steps change.
    const std::array<float, 3> v{0.3f, 0.7f, 1.0f};
    for (std::size_t r = 1; r < 4; ++r) {
      const float y = narrow(p[r][0]), z = narrow(p[r][1]);
      rings.push_back({{{-0.36f, y + 0.06f, z}, {0.0f, y, z}, {0.36f, y + 0.06f, z}}, v[r - 1]});
    }
    std::vector<ShapeVertex> one;
    loft(rings, one);
    append_turned(one, k / 5.0 * kShapeTurn + odd_copy(k) * 0.3, out);
  }
  return out;
}

// A 5 by 5 grid over the unit square, 96 vertices, with its border on the ground and its middle
// point at height 1.
std::vector<ShapeVertex> shape_mound() {
  constexpr std::array<std::array<float, 5>, 5> heights{{{0, 0, 0, 0, 0},
                                                         {0, 0.5f, 0.5f, 0.5f, 0},
                                                         {0, 0.5f, 1.0f, 0.5f, 0},
                                                         {0, 0.5f, 0.5f, 0.5f, 0},
                                                         {0, 0, 0, 0, 0}}};
  std::vector<Ring> rings;
  for (std::size_t r = 0; r < 5; ++r) {
    Ring ring;
    ring.v = 0.25f * static_cast<float>(r);
    for (std::size_t p = 0; p < 5; ++p) {
      // Rings run from z = 0.5 down to -0.5. With x rising along a ring this makes the loft's
      // triangles face up; the opposite order would turn them to the ground.
      ring.points.push_back({-0.5f + 0.25f * static_cast<float>(p), heights[r][p], 0.5f - 0.25f * static_cast<float>(r)});
    }
    rings.push_back(std::move(ring));
  }
  std::vector<ShapeVertex> out;
  loft(rings, out);
  return out;
}

// A variant mesh's texture region: u range, and the v at its lowest and highest vertex.
struct UvRegion {
  float u0 = 0.0f, u1 = 1.0f, vb = 1.0f, vt = 0.0f;
  float v_least = 0.0f, v_most = 1.0f;
  bool tall = false;  // its positions span more than 0.05 in y
};

UvRegion uv_region_of(const ModelMesh& m) {
  UvRegion r;
  // A mesh without texture coordinates gets the whole texture, with v = 1 at the base and v = 0 at
  // the top.
  if (m.uvs.empty()) return r;
  float u0 = INFINITY, u1 = -INFINITY, vl = INFINITY, vm = -INFINITY;
  for (const auto& uv : m.uvs) {
    // A value unequal to itself is NaN and is left out of the range.
    if (uv[0] == uv[0]) u0 = std::min(u0, uv[0]), u1 = std::max(u1, uv[0]);
    if (uv[1] == uv[1]) vl = std::min(vl, uv[1]), vm = std::max(vm, uv[1]);
  }
  // If no usable value was found, the least is still above the most, and the range collapses to 0
  // instead of staying infinite.
  r.u0 = u0 <= u1 ? u0 : 0.0f;
  r.u1 = u0 <= u1 ? u1 : 0.0f;
  r.v_least = vl <= vm ? vl : 0.0f;
  r.v_most = vl <= vm ? vm : 0.0f;
  // Only vertices with both a position and a texture coordinate are compared, so `low` and `high`
  // are valid in both lists.
  const std::size_t n = std::min(m.positions.size(), m.uvs.size());
  std::size_t low = 0, high = 0;
  for (std::size_t k = 1; k < n; ++k) {
    if (m.positions[k][1] < m.positions[low][1]) low = k;
    if (m.positions[k][1] > m.positions[high][1]) high = k;
  }
  if (n > 0) {
    // These are the v values at the lowest and highest vertex, not the least and the most v, so
    // `vb` may be above `vt` and the picture keeps its upright direction. Among equal heights the
    // first vertex wins.
    r.vb = m.uvs[low][1];
    r.vt = m.uvs[high][1];
    r.tall = m.positions[high][1] - m.positions[low][1] > 0.05f;
  }
  return r;
}

// An attribute that is absent, has several components or is too short for vertex k reads as 0, so
// models need not carry these extras.
float extra_at(const ModelMesh& m, std::string_view name, std::size_t k) {
  const ov_assets::model::VertexAttribute* a = m.attribute(name);
  if (a == nullptr || a->components != 1 || k >= a->values.size()) return 0.0f;
  return a->values[k];
}

// A model vertex as a `Vert`; an index past the positions reads a zeroed vertex.
Vert model_vert(const ModelMesh& m, std::size_t k) {
  if (k >= m.positions.size()) return Vert{};
  const P3& p = m.positions[k];
  const P3 n = k < m.normals.size() ? m.normals[k] : P3{0.0f, 1.0f, 0.0f};
  const std::array<float, 2> uv = k < m.uvs.size() ? m.uvs[k] : std::array<float, 2>{0.0f, 0.0f};
  // The spare fourth and third components carry the extras: `_WIND` beside the position, `_SHADE`
  // beside the normal and `_BLADE` after the texture coordinates. The shader's reading has to
  // agree with this packing.
  return Vert{{p[0], p[1], p[2], extra_at(m, "_WIND", k)},
              {n[0], n[1], n[2], extra_at(m, "_SHADE", k)},
              {uv[0], uv[1], extra_at(m, "_BLADE", k), 0.0f}};
}

void model_geometry(std::uint8_t code, std::span<const ModelMesh* const> meshes, KindGeometry& g) {
  if (meshes.empty()) return;
  const ModelMesh& first = *meshes.front();
  // Class 8 can draw with one index list if its variants agree in vertex count and indices. At
  // least 3 positions are needed because `build_kind_geometry` raises `vertices_per_variant` to 3,
  // and a smaller real count would then no longer match where variants start.
  const bool shared = code == 8 && first.positions.size() >= 3 &&
                      std::all_of(meshes.begin(), meshes.end(), [&](const ModelMesh* m) {
                        return m->positions.size() == first.positions.size() && m->indices == first.indices;
                      });
  if (shared) {
    for (const ModelMesh* m : meshes) {
      for (std::size_t k = 0; k < m->positions.size(); ++k) g.vertices.push_back(model_vert(*m, k));
    }
    g.vertices_per_variant = static_cast<std::uint32_t>(first.positions.size());
    g.indices = first.indices;
  } else {
    std::size_t most = 0;
    for (const ModelMesh* m : meshes) most = std::max(most, m->indices.size());
    // Here the indices are expanded into plain vertices, and the longest variant sets the common
    // count, never below one triangle.
    const std::size_t per = most < 4 ? 3 : most;
    for (const ModelMesh* m : meshes) {
      for (const std::uint32_t i : m->indices) g.vertices.push_back(model_vert(*m, i));
      // Shorter variants are filled with zeroed vertices, which form triangles without area. With
      // 6 and 12 indices the first variant gets 6 of them, so the second starts at vertex 12 as
      // the count promises.
      g.vertices.resize(g.vertices.size() + (per - std::min(per, m->indices.size())));
    }
    g.vertices_per_variant = static_cast<std::uint32_t>(per);
  }
  // Classes 9 and 10 record a size larger than the mesh: a mesh 0.36 wide gives 0.5 in class 9.
  const double d = code == 9 ? 0.72 : code == 10 ? 0.9 : 1.0;
  // The first variant's bounds stand for the whole kind. The width is the larger horizontal
  // extent, while the height is taken from the origin up, not from the mesh's lowest point.
  const double w = std::max(first.bounds_max[0] - first.bounds_min[0], first.bounds_max[2] - first.bounds_min[2]);
  const double h = std::max(first.bounds_max[1], 0.01f);
  // The floor of 0.01 keeps a flat or empty mesh from giving a zero size.
  g.size = {narrow(std::max(w / d, 0.01)), narrow(std::max(h / d, 0.01))};
}

Vert shape_vert(const P3& p, float u, float v) { return Vert{{p[0], p[1], p[2], 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {u, v, 0.0f, 0.0f}}; }

// Six cards per mesh, spread around the up axis. The mesh supplies only its texture region; its
// own vertices are not drawn.
void card_geometry(std::span<const ModelMesh* const> meshes, KindGeometry& g) {
  for (const ModelMesh* m : meshes) {
    const UvRegion r = uv_region_of(*m);
    for (int k = 0; k < 6; ++k) {
      // Cards lean 1.0 or 1.12 radians from upright, so an even card rises about 0.54 and reaches
      // about 0.84 outward.
      const double e = 1.0 + odd_copy(k) * 0.12, a = k / 6.0 * kShapeTurn + odd_copy(k) * 0.3;
      const float ty = narrow(std::cos(e)), tz = narrow(std::sin(e));
      const std::array<ShapeVertex, 4> c{{{{-0.2f, 0.0f, 0.0f}, r.u0, r.vb},
                                          {{0.2f, 0.0f, 0.0f}, r.u1, r.vb},
                                          {{0.2f, ty, tz}, r.u1, r.vt},
                                          {{-0.2f, ty, tz}, r.u0, r.vt}}};
      for (const int n : {0, 1, 2, 0, 2, 3}) {
        const ShapeVertex s = turned_copy(c[static_cast<std::size_t>(n)], a);
        g.vertices.push_back(shape_vert(s.pos, s.u, s.v));
      }
    }
  }
  // Six cards of two triangles each. Changing the number of cards above changes this count too.
  g.vertices_per_variant = 36;
}

void shape_geometry(std::uint8_t code, std::span<const ModelMesh* const> meshes, KindGeometry& g) {
  // The shape is the same for each variant, so it is made once and only its texture coordinates
  // are mapped anew per mesh.
  const std::vector<ShapeVertex> shape = made_shape(code);
  for (const ModelMesh* m : meshes) {
    const UvRegion r = uv_region_of(*m);
    // On a flat mesh the lowest and highest vertex say nothing about which end of the picture is
    // the base, so the full v range is used, with the greatest v at the base. A mesh without
    // texture coordinates keeps the defaults.
    const float vb = m->uvs.empty() || r.tall ? r.vb : r.v_most;
    const float vt = m->uvs.empty() || r.tall ? r.vt : r.v_least;
    // The shape's 0 to 1 coordinates are stretched over the region: with `vb` 0.9 and `vt` 0.1, a
    // shape v of 0.25 becomes 0.7.
    for (const ShapeVertex& s : shape) g.vertices.push_back(shape_vert(s.pos, r.u0 + s.u * (r.u1 - r.u0), vb + s.v * (vt - vb)));
  }
  g.vertices_per_variant = static_cast<std::uint32_t>(shape.size());
}

}  // namespace

// Adds six vertices per cell between neighbouring rings, so 5 rings of 2 points give 24. No rings,
// a single ring or rings of fewer than two points add nothing. The facing follows from the ring
// order and the point order together, so reversing one of them flips the surface.
void loft(std::span<const Ring> rings, std::vector<ShapeVertex>& out) {
  if (rings.empty()) return;
  const std::size_t n = rings.front().points.size();
  if (n < 2) return;
  const auto at = [&](std::size_t i, std::size_t j) {
    // u is the point's index over the ring, 0 to 1, regardless of the spacing. Points are paired
    // by index across rings, so a ring of another length would be read out of bounds and stops the
    // program.
    if (rings[i].points.size() != n) ov_base::fatal("a loft over rings of unequal length");
    return ShapeVertex{rings[i].points[j], static_cast<float>(j) / static_cast<float>(n - 1), rings[i].v};
  };
  for (std::size_t i = 0; i + 1 < rings.size(); ++i) {
    for (std::size_t j = 0; j + 1 < n; ++j) {
      out.push_back(at(i, j));
      out.push_back(at(i, j + 1));
      out.push_back(at(i + 1, j + 1));
      out.push_back(at(i, j));
      out.push_back(at(i + 1, j + 1));
      out.push_back(at(i + 1, j));
    }
  }
}

std::vector<ShapeVertex> made_shape(std::uint8_t code) {
  std::vector<ShapeVertex> out;
  switch (code) {
    // Two upright unit cards crossing at the up axis, 12 vertices.
    case 0:
      shape_quad({{{{-0.5f, 0.0f, 0.0f}, 0.0f, 0.0f}, {{0.5f, 0.0f, 0.0f}, 1.0f, 0.0f}, {{0.5f, 1.0f, 0.0f}, 1.0f, 1.0f},
             {{-0.5f, 1.0f, 0.0f}, 0.0f, 1.0f}}},
           out);
      shape_quad({{{{0.0f, 0.0f, 0.5f}, 0.0f, 0.0f}, {{0.0f, 0.0f, -0.5f}, 1.0f, 0.0f}, {{0.0f, 1.0f, -0.5f}, 1.0f, 1.0f},
             {{0.0f, 1.0f, 0.5f}, 0.0f, 1.0f}}},
           out);
      return out;
    // One unit quad lying on the ground and wound to face up, 6 vertices.
    case 1:
      shape_quad({{{{-0.5f, 0.0f, 0.5f}, 0.0f, 0.0f}, {{0.5f, 0.0f, 0.5f}, 1.0f, 0.0f}, {{0.5f, 0.0f, -0.5f}, 1.0f, 1.0f},
             {{-0.5f, 0.0f, -0.5f}, 0.0f, 1.0f}}},
           out);
      return out;
    case 2: return shape_fan();
    case 3: return shape_spray();
    case 4: return shape_leaves();
    case 5: return shape_frond();
    case 6: return shape_bracken();
    case 7: return shape_mound();
    // A code without a shape gives an empty list; `build_kind_geometry` asks only for codes 0 to
    // 7.
    default: return out;
  }
}

std::vector<const ModelMesh*> selected_meshes(const ov_world::cover::DrawKind& row,
                                              const ov_assets::model::Model& model) {
  // The first mesh of each part that has one. Empty parts are dropped before `first_part` is
  // applied: with parts {0, 1}, {} and {2, 3}, a `first_part` of 1 selects mesh 2.
  std::vector<std::uint64_t> firsts;
  for (const std::vector<std::uint64_t>& part : model.parts) {
    if (!part.empty()) firsts.push_back(part.front());
  }
  std::vector<const ModelMesh*> out;
  for (std::size_t k = row.first_part; k < firsts.size(); ++k) {
    // A `part_count` of 0 means no limit. Fewer parts than asked for simply give fewer variants.
    if (row.part_count != 0 && out.size() >= row.part_count) break;
    if (firsts[k] >= model.meshes.size()) ov_base::fatal("a model part naming a mesh the model lacks");
    // The pointers refer into `model.meshes`, so the model has to outlive their use.
    out.push_back(&model.meshes[firsts[k]]);
  }
  return out;
}

KindGeometry build_kind_geometry(const ov_world::cover::DrawKind& row, const ov_assets::model::Model& model) {
  const std::vector<const ModelMesh*> meshes = selected_meshes(row, model);
  KindGeometry g;
  const std::uint8_t code = row.draw_class;
  if (code <= 7) {
    shape_geometry(code, meshes, g);
  } else if (code == 11) {
    card_geometry(meshes, g);
  } else {
    model_geometry(code, meshes, g);
  }
  // At least one triangle per variant, even when no mesh was selected or the shape is empty, which
  // also keeps later divisions by this count from dividing by zero.
  g.vertices_per_variant = std::max<std::uint32_t>(g.vertices_per_variant, 3);
  return g;
}

bool thinnable(std::uint16_t kind) {
  using ov_world::cover::PlantGroup;
  if (kind >= 123) return true;
  // This check has to come before the table is indexed, as kinds from here up to 122 have no plant
  // row.
  if (kind >= ov_world::cover::kPlantKindCount) return false;
  const auto group = static_cast<PlantGroup>(ov_world::cover::kPlantKinds[kind].group);
  return group != PlantGroup::Crops && group != PlantGroup::Stones && group != PlantGroup::Litter;
}

ov_render::cover::Kind kind_block(std::uint16_t kind, const ov_world::cover::DrawKind& row,
                                  const ov_assets::model::Model& model, const KindGeometry& geometry) {
  using ov_assets::model::AlphaMode;
  // A cutoff of 0 is written for an opaque material or a model without materials. Only the first
  // material counts, for all variants.
  const float cut = !model.materials.empty() && model.materials.front().alpha_mode != AlphaMode::Opaque
                        ? model.materials.front().alpha_cutoff
                        : 0.0f;
  // 72 vertices at 36 per variant give 2 variants. An empty geometry still reports one.
  const std::size_t variants =
      std::max<std::size_t>(1, geometry.vertices.size() / std::max<std::uint32_t>(1, geometry.vertices_per_variant));
  // 0 stands for upright kinds, 1 for flat ones and 2 for flat kinds of the mound class 7.
  const float lying = row.flat == 0 ? 0.0f : row.draw_class == 7 ? 2.0f : 1.0f;
  // One number carries two things: a non-zero `mode` takes precedence, and otherwise 0 marks a
  // kind that may be thinned and -1 one that may not. `thinnable` therefore has no effect on a
  // kind with a mode.
  const float look = row.mode != 0 ? static_cast<float>(row.mode) : thinnable(kind) ? 0.0f : -1.0f;
  ov_render::cover::Kind k;
  k.size = {geometry.size[0], geometry.size[1], static_cast<float>(geometry.vertices_per_variant), cut};
  k.band0 = {row.fade_in[0], row.fade_in[1], row.fade_out[0], row.fade_out[1]};
  k.band1 = {row.thin_start, row.thin_end, row.thin_keep, lying};
  k.look = {static_cast<float>(variants), row.sway[0], row.sway[1], look};
  k.keep = {1.0f, 0.0f, 0.0f, 0.0f};
  return k;
}

}  // namespace ov_app::cover
