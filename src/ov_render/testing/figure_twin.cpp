/*
 * Repeats on the CPU the arithmetic of the figure shader's stages and builds the small models that
 * exercise it, so that drawn pixels can be compared with computed ones. `figure_vertex` is the
 * centre: it settles hiding, skinning, placement, tint and cut, and the motion and coverage twins
 * call it for each triangle corner before testing pixel centres with edge functions. The motion
 * twin also asks `figure_before` for the same corner's earlier place. The palette is one flat run
 * of rows, entered at `bone_start` for three rows a bone and at `look_start` for the shows row,
 * the tints, then the coat's and arms' rows. Nothing is kept between calls.
 */
#include "ov_render/testing/figure_twin.hpp"

#include "ov_render/testing/glsl.hpp"
#include "ov_render/testing/prelude_twin.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace ov_render::testing {

namespace {

using figures::Row;

// The set is 128 bits in four words: p = 37 is bit 5 of word 1. The range test comes first, so a
// larger p is simply absent and does not index past the array.
bool in_set(const std::array<std::uint32_t, 4>& set, std::uint32_t p) {
  return p < 128 && ((set[p >> 5] >> (p & 31u)) & 1u) != 0;
}

// Palette rows are declared as floats, but the shows row and the charge cells hold bit masks. The
// pattern is reinterpreted, since a numeric conversion would destroy it.
std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }

float dot4(const Row& a, const std::array<float, 4>& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3]; }

// The vertex skinned by the palette rows at `start` (zero weights give zero rows).
std::array<float, 4> skinned(const figures::SheetVertex& v, std::uint32_t start, std::span<const Row> palette) {
  const std::array<float, 4> p{v.pos[0], v.pos[1], v.pos[2], 1.0f};
  std::array<float, 4> w{};
  float sum = 0.0f;
  for (std::size_t k = 0; k < 4; ++k) {
    // Weights are stored as unorm16, so 65535 reads as 1.
    w[k] = static_cast<float>(v.weights[k]) / 65535.0f;
    sum += w[k];
  }
  // The four joints' rows are blended first and the point goes through the blend once. Dividing by
  // the sum corrects weights that do not add up to 1, and the floor of 0.000001 keeps an all-zero
  // set from dividing by zero.
  std::array<Row, 3> s{};
  for (std::size_t k = 0; k < 4; ++k) {
    // With start 10, joint 2 occupies rows 16 to 18. A joint of zero weight is read too, so its
    // rows must lie inside the palette.
    const std::uint32_t b = start + v.joints[k] * 3u;
    for (std::size_t i = 0; i < 3; ++i) {
      for (std::size_t c = 0; c < 4; ++c) s[i][c] += palette[b + i][c] * (w[k] / std::max(sum, 0.000001f));
    }
  }
  return {dot4(s[0], p), dot4(s[1], p), dot4(s[2], p), 1.0f};
}

// The twelve floats are three rows of four, so elements 3, 7 and 11 are the translation that `p`'s
// fourth component of 1 picks up.
std::array<float, 3> through_rows(const std::array<float, 12>& rows, const std::array<float, 4>& p) {
  std::array<float, 3> out{};
  for (std::size_t i = 0; i < 3; ++i) out[i] = dot4(Row{rows[4 * i], rows[4 * i + 1], rows[4 * i + 2], rows[4 * i + 3]}, p);
  return out;
}

}  // namespace

ov_assets::model::Model strip_model() {
  ov_assets::model::ModelMesh mesh;
  std::vector<float> parts;
  mesh.joints.emplace();
  mesh.weights.emplace();
  // The vertex rows lie at 0, 0.5, 1, 1.5 and 2 m, so the half-and-half band catches just the row
  // at 1 m, where the strip bends.
  const auto weight = [](float y) -> std::array<float, 4> {
    if (y < 0.75f) return {1, 0, 0, 0};
    if (y < 1.25f) return {0.5f, 0.5f, 0, 0};
    return {0, 1, 0, 0};
  };
  // Quads do not share vertices because the look part is stored per vertex: the row at 1 m is part
  // 1 for the second quad and part 2 for the third.
  for (int q = 0; q < 4; ++q) {
    const auto base = static_cast<std::uint32_t>(mesh.positions.size());
    const float y0 = 0.5f * static_cast<float>(q), y1 = y0 + 0.5f;
    for (const auto& [x, y] : std::array<std::array<float, 2>, 4>{{{-0.5f, y0}, {0.5f, y0}, {0.5f, y1}, {-0.5f, y1}}}) {
      mesh.positions.push_back({x, y, 0.0f});
      mesh.normals.push_back({0.0f, 0.0f, 1.0f});
      mesh.uvs.push_back({x + 0.5f, y * 0.5f});
      mesh.joints->push_back({0, 1, 0, 0});
      mesh.weights->push_back(weight(y));
      parts.push_back(q < 2 ? 1.0f : 2.0f);
    }
    for (const std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) mesh.indices.push_back(base + i);
  }
  mesh.attributes.push_back({"_PART", parts, 1});
  mesh.bounds_min = {-0.5f, 0.0f, 0.0f};
  mesh.bounds_max = {0.5f, 2.0f, 0.0f};
  ov_assets::model::Model model;
  model.meshes.push_back(std::move(mesh));
  model.parts = {{0}};
  ov_assets::model::ModelSkin skin;
  const ov_assets::model::Mat4 identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  ov_assets::model::Mat4 up = identity;
  // Matrices are column-major, so element 13 is the y translation.
  up[13] = 1.0f;
  skin.joints = {{std::nullopt, identity, "root"}, {0u, up, "upper"}};
  ov_assets::model::Mat4 down = identity;
  down[13] = -1.0f;
  // Each inverse bind undoes its joint's rest place. A point at y = 1.5 becomes 0.5 in the upper
  // joint's space and returns to 1.5 at rest, so the unposed strip keeps its shape.
  skin.inverse_bind = {identity, down};
  skin.parent_space = {identity, identity};
  skin.order = {0, 1};
  model.skin = std::move(skin);
  return model;
}

ov_assets::model::Model coloured_strip_model(const std::array<float, 4>& lower, const std::array<float, 4>& upper) {
  ov_assets::model::Model model = strip_model();
  ov_assets::model::ModelMesh& mesh = model.meshes[0];
  // Four vertices a quad: the first two quads are the lower half.
  std::vector<ov_assets::model::Vec4> colours(mesh.positions.size(), upper);
  std::fill(colours.begin(), colours.begin() + 8, lower);
  mesh.colours = std::move(colours);
  return model;
}

namespace {

// A square of n × n quads (rows from the top), each of its own four vertices; `each(mesh, cell, x, y)` runs per
// vertex after it is added.
template <class Each>
ov_assets::model::Model square(std::uint32_t n, const Each& each) {
  ov_assets::model::ModelMesh mesh;
  const float side = 2.0f / static_cast<float>(n);
  for (std::uint32_t j = 0; j < n; ++j) {
    for (std::uint32_t i = 0; i < n; ++i) {
      const auto base = static_cast<std::uint32_t>(mesh.positions.size());
      // Row 0 starts at the top edge, y = 1, and j grows downwards, which gives the cell number j
      // * n + i its reading order.
      const float x0 = -1.0f + side * static_cast<float>(i), y1 = 1.0f - side * static_cast<float>(j);
      const float x1 = x0 + side, y0 = y1 - side;
      for (const auto& [x, y] : std::array<std::array<float, 2>, 4>{{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}}) {
        mesh.positions.push_back({x, y, 0.0f});
        mesh.normals.push_back({0.0f, 0.0f, 1.0f});
        // v runs against y: the top edge, y = 1, has v = 0.
        mesh.uvs.push_back({(x + 1.0f) * 0.5f, (1.0f - y) * 0.5f});
        // The callback runs once for each pushed vertex, in the same order, so a list that pushes
        // one value per call lines up with the positions.
        each(mesh, j * n + i, x, y);
      }
      for (const std::uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) mesh.indices.push_back(base + k);
    }
  }
  mesh.bounds_min = {-1.0f, -1.0f, 0.0f};
  mesh.bounds_max = {1.0f, 1.0f, 0.0f};
  ov_assets::model::Model model;
  model.meshes.push_back(std::move(mesh));
  model.parts = {{0}};
  return model;
}

// The attributes in the model's order (sorted by name).
void set_attributes(ov_assets::model::Model& model, std::vector<ov_assets::model::VertexAttribute> attributes) {
  std::sort(attributes.begin(), attributes.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  model.meshes[0].attributes = std::move(attributes);
}

}  // namespace

ov_assets::model::Model arms_field_model() {
  std::vector<float> parts, us, vs;
  ov_assets::model::Model model = square(1, [&](auto&, std::uint32_t, float x, float y) {
    parts.push_back(1.0f);
    us.push_back((x + 1.0f) * 0.5f);
    vs.push_back((1.0f - y) * 0.5f);
  });
  set_attributes(model, {{"_PART", parts, 1}, {"_TABU", us, 1}, {"_TABV", vs, 1}});
  return model;
}

// Cells run from 0 to 80, so a `missing` of 81 or more leaves the grid whole.
ov_assets::model::Model charge_grid_model(std::uint32_t missing) {
  std::vector<float> parts, cells;
  ov_assets::model::Model model = square(9, [&](auto&, std::uint32_t cell, float, float) {
    parts.push_back(2.0f);
    cells.push_back(cell == missing ? -1.0f : static_cast<float>(cell));
  });
  set_attributes(model, {{"_CELL", cells, 1}, {"_PART", parts, 1}});
  return model;
}

ov_assets::model::Model coat_square_model() {
  std::vector<float> shows, tones, zones;
  ov_assets::model::Model model = square(1, [&](auto&, std::uint32_t, float x, float) {
    shows.push_back(1.0f);
    tones.push_back(0.0f);
    // Interpolation turns these corner values into a ramp from left to right, which puts the
    // weight 0.5, the middle of the step in `coat_factor`, on the centre line.
    zones.push_back(x > 0.0f ? 1.0f : 0.0f);
  });
  set_attributes(model, {{"_SHOW", shows, 1}, {"_TONE", tones, 1}, {"_ZONE", zones, 1}});
  return model;
}

// v grows downwards, so "v greater" means lower on the field. In case 3 the point (0.75, 0.25)
// gives false != true and takes the second tint, as does the opposite quarter. Case 5 fills what
// lies below a peak: the threshold is 0.45 at u = 0.5 and falls to v = 0.9 at both sides. Any
// other division, 0 included, is plain.
float field_side(std::uint32_t division, float u, float v) {
  switch (division) {
    case 1: return u >= 0.5f ? 1.0f : 0.0f;
    case 2: return v >= 0.5f ? 1.0f : 0.0f;
    case 3: return (u < 0.5f) != (v < 0.5f) ? 1.0f : 0.0f;
    case 4: return v > u ? 1.0f : 0.0f;
    case 5: return v > 0.45f + std::abs(u - 0.5f) * 0.9f ? 1.0f : 0.0f;
    case 6: return (u < 0.12f || u > 0.88f || v < 0.12f || v > 0.88f) ? 1.0f : 0.0f;
    case 7: return (0.36f < v && v < 0.64f) ? 1.0f : 0.0f;
    default: return 0.0f;
  }
}

namespace {

// A repeatable pseudo-random value in [0, 1) for a lattice point. The last `fract` keeps just the
// tail of a large product, so small changes of rounding or of the order of operations change the
// result.
float coat_hash(glsl::vec3 p) {
  const glsl::vec3 q{glsl::fract(p.x * 0.3183099f + 0.1f) * 17.0f, glsl::fract(p.y * 0.3183099f + 0.1f) * 17.0f,
                     glsl::fract(p.z * 0.3183099f + 0.1f) * 17.0f};
  return glsl::fract(q.x * q.y * q.z * (q.x + q.y + q.z));
}

// Value noise: the hashes of the eight lattice corners around `p`, blended along x, then y, then
// z. At a lattice point the result is that corner's own hash.
float coat_noise(glsl::vec3 p) {
  const glsl::vec3 i{std::floor(p.x), std::floor(p.y), std::floor(p.z)};
  const glsl::vec3 f = p - i;
  // The weights f²(3 − 2f) have zero slope at 0 and 1, so neighbouring cells join without a
  // crease.
  const glsl::vec3 w{f.x * f.x * (3.0f - 2.0f * f.x), f.y * f.y * (3.0f - 2.0f * f.y), f.z * f.z * (3.0f - 2.0f * f.z)};
  const auto c = [&](float dx, float dy, float dz) { return coat_hash(i + glsl::vec3{dx, dy, dz}); };
  using glsl::mix;
  return mix(mix(mix(c(0, 0, 0), c(1, 0, 0), w.x), mix(c(0, 1, 0), c(1, 1, 0), w.x), w.y),
             mix(mix(c(0, 0, 1), c(1, 0, 1), w.x), mix(c(0, 1, 1), c(1, 1, 1), w.x), w.y), w.z);
}

}  // namespace

std::array<float, 3> coat_factor(const figures::FigureCoat& coat, const std::array<float, 3>& body, float mark_weight) {
  // The mark's edge is a soft step: a weight up to 0.42 shows none of it, 0.5 gives half and 0.58
  // or more all.
  float m = glsl::smoothstep(0.42f, 0.58f, mark_weight);
  // Bit 1 of `zones` turns the patches on. The seed shifts the noise in x and y, so coats of
  // different seeds are patched differently, and `max` lets patches add to the zone's mark without
  // thinning it.
  if ((coat.zones & 2u) != 0) {
    const glsl::vec3 p{body[0] * 7.0f + coat.mark_seed * 37.0f, body[1] * 7.0f + coat.mark_seed * 11.0f, body[2] * 7.0f};
    m = std::max(m, glsl::smoothstep(0.56f, 0.64f, coat_noise(p)));
  }
  std::array<float, 3> c{};
  for (std::size_t k = 0; k < 3; ++k) c[k] = coat.colour[k] * (1.0f - m) + coat.mark[k] * m;
  const float grey = c[0] * 0.299f + c[1] * 0.587f + c[2] * 0.114f;
  // 82 % of the colour is kept, the rest drawn to its grey, and the sum brightened by 1.16. A grey
  // of 0.5 gives 0.58, and white gives 1.16, as nothing is clamped here.
  for (float& k : c) k = (grey * (1.0f - 0.82f) + k * 0.82f) * 1.16f;
  return c;
}

std::array<float, 4> figure_base_colour(const std::array<float, 4>& texel, const std::array<float, 4>& material,
                                        const figures::SheetColour& vertex) {
  std::array<float, 4> out{};
  for (std::size_t k = 0; k < 4; ++k) out[k] = texel[k] * material[k] * (static_cast<float>(vertex[k]) / 255.0f);
  return out;
}

TwinVertex figure_vertex(const figures::SheetVertex& v, const figures::GpuFigure& g, std::span<const Row> palette,
                         const figures::FigureMaterialParams& material) {
  TwinVertex out;
  // `part` packs two numbers: the look part in the low 16 bits and the charge code in the high 16.
  const std::uint32_t look = v.part & 0xFFFFu;
  // Without look rows, or for a part of 128 or more, there is no shows bit to read and the vertex
  // stays shown.
  if (g.look_start != figures::kNone && look < 128) {
    const Row& shows = palette[g.look_start];
    if (((bits(shows[look >> 5]) >> (look & 31u)) & 1u) == 0) {
      // A hidden vertex returns with `world` still at the origin, so callers must drop its
      // triangle on `hidden` and not use the position.
      out.hidden = true;
      return out;
    }
  }
  std::array<float, 4> p{v.pos[0], v.pos[1], v.pos[2], 1.0f};
  if (g.bone_start != figures::kNone) p = skinned(v, g.bone_start, palette);
  out.world = through_rows(g.rows, p);
  const bool held = (g.flags & 0x80000000u) != 0;
  // The low 16 flag bits spread the tint from 0.96 (0) to 1.04 (65535). The top bit fixes it at 1.
  const float variation = held ? 1.0f : 0.96f + 0.08f * static_cast<float>(g.flags & 0xFFFFu) / 65535.0f;
  // Bits 24 to 29 hold the fade in 64ths and bit 30 its sign: 32 gives 0.5, or −0.5 with the sign
  // bit set.
  out.fade = static_cast<float>((g.flags >> 24) & 63u) / 64.0f * ((g.flags & 0x40000000u) != 0 ? -1.0f : 1.0f);
  // This count is the number of tint rows, so it also decides where the rows after them begin. A
  // part at or beyond it keeps the white default.
  const std::uint32_t tints = g.look_word & figures::kLookCount;
  if (g.look_start != figures::kNone && look < tints) {
    const Row& t = palette[g.look_start + 1 + look];
    out.tint = {t[0], t[1], t[2]};
  }
  const bool coat = g.look_start != figures::kNone && (g.look_word & figures::kLookCoat) != 0;
  const bool charge = in_set(material.charge, look);
  if (g.look_start != figures::kNone && (g.look_word & figures::kLookArms) != 0) {
    // The arms' rows follow the shows row, the tints and, if there is a coat, its two rows. With
    // three tints they start at `look_start` + 4, or + 6 with a coat. Any change to this packing
    // must be made here too.
    const std::uint32_t head = g.look_start + 1 + tints + (coat ? 2 : 0);
    if (in_set(material.field, look)) {
      const Row& t = palette[head + 1];
      out.tint = {t[0], t[1], t[2]};
    } else if (charge) {
      const Row& t = palette[head + 3];
      out.tint = {t[0], t[1], t[2]};
      const std::uint32_t code = v.part >> 16;
      const std::uint32_t cell = code - 1;
      // Code 0 means no cell and is tested first, since `code - 1` wraps for it. The 81 cell bits
      // fill components 1 to 3 of the head row: code 41 is cell 40, bit 8 of component 2.
      out.cut = !(code != 0 && cell < 81 && ((bits(palette[head][1 + (cell >> 5)]) >> (cell & 31u)) & 1u) != 0);
    }
  } else if (charge) {
    // A charge part on a figure without arms has no cells to show, so it is cut whole.
    out.cut = true;
  }
  for (float& c : out.tint) c *= variation;
  return out;
}

std::array<float, 3> figure_before(const figures::SheetVertex& v, const figures::GpuFigure& g,
                                   const figures::GpuBefore& before, std::span<const Row> palette,
                                   std::span<const Row> palette_before) {
  std::array<float, 4> p{v.pos[0], v.pos[1], v.pos[2], 1.0f};
  // `kPaletteSame` is a marker and no row index, so it is ruled out before the start is used. The
  // before rows still apply, so a figure that moves without changing pose still yields motion.
  if (before.bone_start == figures::kPaletteSame) {
    if (g.bone_start != figures::kNone) p = skinned(v, g.bone_start, palette);
  } else if (before.bone_start != figures::kNone) {
    p = skinned(v, before.bone_start, palette_before);
  }
  return through_rows(before.rows, p);
}

std::vector<std::array<float, 2>> figure_motion(const figures::SheetMesh& mesh, std::uint32_t primitive,
                                                const figures::GpuFigure& g, const figures::GpuBefore& before,
                                                std::span<const Row> palette, std::span<const Row> palette_before,
                                                const View& view, std::uint32_t width, std::uint32_t height) {
  // NaN compares unequal to everything, itself included, so readers of the result need
  // `std::isnan` to find the empty pixels.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::vector<std::array<float, 2>> out(std::size_t{width} * height, {nan, nan});
  std::vector<std::uint8_t> seen(out.size(), 0);  // 1 covered, 2 covered by triangles that disagree
  const figures::SheetPrimitive& prim = mesh.primitives.at(primitive);
  const Mat4& m = view.view_proj;
  for (std::uint32_t t = 0; t + 2 < prim.index_count; t += 3) {
    std::array<std::array<float, 3>, 3> now{}, then{};
    std::array<std::array<float, 2>, 3> px{};
    std::array<float, 3> w{};
    bool hidden = false;
    for (std::uint32_t c = 0; c < 3; ++c) {
      const figures::SheetVertex& v = mesh.vertices.at(prim.base_vertex + mesh.indices.at(prim.first_index + t + c));
      // The empty material is enough: it affects just the tint and the cut, and neither is read
      // here.
      const TwinVertex tv = figure_vertex(v, g, palette, {});
      hidden = hidden || tv.hidden;
      now[c] = tv.world;
      then[c] = figure_before(v, g, before, palette, palette_before);
      const std::array<float, 4> p{tv.world[0], tv.world[1], tv.world[2], 1.0f};
      std::array<float, 4> clip{};
      for (std::size_t r = 0; r < 4; ++r) clip[r] = m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2] + m[12 + r];
      // The clip w is kept for the perspective weights below. No clipping is done, so the corners
      // must lie in front of the eye, with w above 0.
      w[c] = clip[3];
      // Clip y points up and rows count down, so y is flipped: +1 lands on the top edge of row 0.
      px[c] = {(clip[0] / clip[3] * 0.5f + 0.5f) * static_cast<float>(width),
               (0.5f - clip[1] / clip[3] * 0.5f) * static_cast<float>(height)};
    }
    if (hidden) continue;
    const auto edge = [](const std::array<float, 2>& a, const std::array<float, 2>& b, float x, float y) {
      return (b[0] - a[0]) * (y - a[1]) - (b[1] - a[1]) * (x - a[0]);
    };
    const float area = edge(px[0], px[1], px[2][0], px[2][1]);
    // An edge-on triangle covers nothing, and its area is the divisor below.
    if (area == 0.0f) continue;
    for (std::uint32_t y = 0; y < height; ++y) {
      for (std::uint32_t x = 0; x < width; ++x) {
        const float cx = static_cast<float>(x) + 0.5f, cy = static_cast<float>(y) + 0.5f;
        // Barycentric weights on the screen: corner c's is the edge opposite it over the whole.
        const std::array<float, 3> l{edge(px[1], px[2], cx, cy) / area, edge(px[2], px[0], cx, cy) / area,
                                     edge(px[0], px[1], cx, cy) / area};
        // Dividing by the signed area makes the weights positive inside for either winding, so
        // back faces count too. A centre exactly on a shared edge belongs to both triangles.
        if (l[0] < 0.0f || l[1] < 0.0f || l[2] < 0.0f) continue;
        float sum = 0.0f;
        for (std::size_t c = 0; c < 3; ++c) sum += l[c] / w[c];
        glsl::vec3 a{}, b{};
        for (std::size_t c = 0; c < 3; ++c) {
          // Screen weights are divided by w and rescaled to sum to 1. With weights 0.5 and 0.5 at
          // w = 1 and 3, the shares are 0.75 and 0.25: the nearer corner counts for more.
          const float k = l[c] / w[c] / sum;
          a = a + glsl::vec3{now[c][0] * k, now[c][1] * k, now[c][2] * k};
          b = b + glsl::vec3{then[c][0] * k, then[c][1] * k, then[c][2] * k};
        }
        const glsl::vec2 motion = twin::ov_motion(view, a, b);
        const std::size_t i = std::size_t{y} * width + x;
        if (seen[i] == 0) {
          out[i] = {motion.x, motion.y};
          // The first motion stands while later triangles agree with it. Once a pixel is marked 2
          // neither branch takes it again, so it stays NaN whatever follows.
          seen[i] = 1;
        } else if (seen[i] == 1 && (std::abs(out[i][0] - motion.x) > 1e-5f || std::abs(out[i][1] - motion.y) > 1e-5f)) {
          seen[i] = 2;
          out[i] = {nan, nan};
        }
      }
    }
  }
  return out;
}

std::vector<std::uint8_t> figure_coverage(const figures::SheetMesh& mesh, std::uint32_t primitive,
                                          const figures::GpuFigure& g, std::span<const Row> palette,
                                          const figures::FigureMaterialParams& material,
                                          const std::array<float, 16>& m, std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> mask(std::size_t{width} * height, 0);
  const figures::SheetPrimitive& prim = mesh.primitives.at(primitive);
  for (std::uint32_t t = 0; t + 2 < prim.index_count; t += 3) {
    std::array<std::array<float, 2>, 3> px{};
    bool skip = false;
    for (std::uint32_t c = 0; c < 3; ++c) {
      const figures::SheetVertex& v = mesh.vertices.at(prim.base_vertex + mesh.indices.at(prim.first_index + t + c));
      const TwinVertex tv = figure_vertex(v, g, palette, material);
      // One hidden or cut corner removes the whole triangle.
      if (tv.hidden || tv.cut) skip = true;
      const std::array<float, 4> w{tv.world[0], tv.world[1], tv.world[2], 1.0f};
      std::array<float, 4> clip{};
      for (std::size_t r = 0; r < 4; ++r) clip[r] = m[r] * w[0] + m[4 + r] * w[1] + m[8 + r] * w[2] + m[12 + r];
      px[c] = {(clip[0] / clip[3] * 0.5f + 0.5f) * static_cast<float>(width),
               (0.5f - clip[1] / clip[3] * 0.5f) * static_cast<float>(height)};
    }
    if (skip) continue;
    const auto edge = [](const std::array<float, 2>& a, const std::array<float, 2>& b, float x, float y) {
      return (b[0] - a[0]) * (y - a[1]) - (b[1] - a[1]) * (x - a[0]);
    };
    for (std::uint32_t y = 0; y < height; ++y) {
      for (std::uint32_t x = 0; x < width; ++x) {
        const float cx = static_cast<float>(x) + 0.5f, cy = static_cast<float>(y) + 0.5f;
        const float e0 = edge(px[0], px[1], cx, cy), e1 = edge(px[1], px[2], cx, cy), e2 = edge(px[2], px[0], cx, cy);
        // Accepting all signs positive or all negative covers both windings. There is no depth
        // test, so the mask is the union of the triangles, and a centre on a shared edge is simply
        // set twice.
        if ((e0 >= 0 && e1 >= 0 && e2 >= 0) || (e0 <= 0 && e1 <= 0 && e2 <= 0)) mask[y * width + x] = 1;
      }
    }
  }
  return mask;
}

}  // namespace ov_render::testing
