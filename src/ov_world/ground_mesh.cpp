/*
 * Turns one chunk's content into packed vertex bytes, an optional cut index list and optional
 * solid triangles. `build_ground_mesh` checks the heights, runs the paint and colour passes over
 * one shared `GroundInputs`, and hands their results to `vertex_pass`, which packs the grid. The
 * solids come after that, because rock corners copy colour bytes out of the finished grid
 * vertices. Cave light goes on last, over cave walls and rock alike, reading each position back
 * from the bytes already packed. In the water and cave floor lists NaN marks absence: a dry
 * vertex, or one without a cave below it.
 */
#include "ov_world/ground_mesh.hpp"

#include "ov_base/numeric.hpp"
#include "ov_world/cave_light.hpp"
#include "ov_world/colour_pass.hpp"
#include "ov_world/cover/ground_layers.hpp"
#include "ov_world/ground_grid.hpp"
#include "ov_world/paint_pass.hpp"
#include "ov_world/solid.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace ov_world::ground {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

void put_f32(std::uint8_t* at, float v) {
  const auto bits = std::bit_cast<std::uint32_t>(v);
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

// round(v × 127) as a snorm8 byte for v in [−1, 1], NaN 0. The product's fraction is exact, so the rounding
// is its truncation moved one away from zero from a half on; written without branches on the fraction,
// which follows no pattern.
std::uint8_t snorm8(double v) {
  // A half rounds away from zero: 0.5 gives 63.5, whole 63 and rest 0.5, so 64, and −0.5 gives
  // −64. A `v` outside [−1, 1] could leave the int8 range, so callers clamp first.
  const double x = v * 127.0;
  if (!(x == x)) return 0;
  const auto whole = static_cast<std::int32_t>(x);
  const double rest = x - static_cast<double>(whole);
  return static_cast<std::uint8_t>(static_cast<std::int8_t>(whole + static_cast<std::int32_t>(rest >= 0.5) -
                                                            static_cast<std::int32_t>(rest <= -0.5)));
}

// clamp(v, −1, 1) with NaN kept, as the normals are packed.
double unit_clamp(double v) { return v < -1.0 ? -1.0 : (v > 1.0 ? 1.0 : v); }

void put_word(std::uint8_t* at, ColourWord word) {
  const auto bytes = word_bytes(word);
  for (int i = 0; i < 4; ++i) at[i] = bytes[i];
}

bool is_number(float v) { return v == v; }

// The slope of the water surface along one axis at index k, from the neighbours at k − back and k + ahead
// (steps of `span` grid units); 0 when neither neighbour is wet.
double water_slope(std::span<const float> water, std::size_t k, std::size_t left, std::size_t right, double span) {
  // On the border one index is k itself and `span` is 1, so the two-sided form already gives the
  // one-sided slope. Inside, `span` is 2, and a dry neighbour halves it to the single step that is
  // left.
  const bool has_left = left < water.size() && is_number(water[left]);
  const bool has_right = right < water.size() && is_number(water[right]);
  if (has_left && has_right) return (water[right] - water[left]) / span;
  if (has_right) return (water[right] - water[k]) / (span / 2.0);
  if (has_left) return (water[k] - water[left]) / (span / 2.0);
  return 0.0;
}

// The stream-bed mark of vertex (r, c): where shallow water runs over the ground.
std::uint8_t bed_share(const chunk_data::ChunkData& chunk, std::size_t r, std::size_t c) {
  const std::size_t k = r * kSide + c;
  const std::span<const float> w = chunk.water;
  if (k >= w.size() || !is_number(w[k])) return 0;
  const double d = static_cast<double>(w[k]) - chunk.heights[k];
  if (!(d > 0.0)) return 0;
  const std::size_t cl = c > 0 ? c - 1 : 0, cr = std::min<std::size_t>(c + 1, 64);
  const std::size_t rl = r > 0 ? r - 1 : 0, rr = std::min<std::size_t>(r + 1, 64);
  const double sx = water_slope(w, k, r * kSide + cl, r * kSide + cr, static_cast<double>(cr - cl));
  const double sz = water_slope(w, k, rl * kSide + c, rr * kSide + c, static_cast<double>(rr - rl));
  const double s = std::sqrt(sx * sx + sz * sz);
  // The mark rises with the slope from 0.008 to 0.05 and fades with the depth from 0.9 m to 1.8 m.
  // A slope of 0.029 in shallow water is halfway up, smooth(0.5) = 0.5, and gives about half of
  // 255.
  return static_cast<std::uint8_t>(
      round_away(255.0 * smooth((s - 0.008) / 0.042) * (1.0 - smooth((d - 0.9) / 0.9))));
}

// The face normal of a triangle, (0, 1, 0) when it is degenerate.
std::array<double, 3> face_normal(const std::array<float, 3>& p0, const std::array<float, 3>& p1,
                                  const std::array<float, 3>& p2) {
  // The edges are taken in double before the cross product, and the corner order sets the side the
  // normal points to: (1, 9, 1), (1, 9, 2), (2, 9, 1) faces up.
  const std::array<double, 3> e1{double(p1[0]) - p0[0], double(p1[1]) - p0[1], double(p1[2]) - p0[2]};
  const std::array<double, 3> e2{double(p2[0]) - p0[0], double(p2[1]) - p0[1], double(p2[2]) - p0[2]};
  const std::array<double, 3> n{e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                                e1[0] * e2[1] - e1[1] * e2[0]};
  const double inverse = 1.0 / std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  // A zero area makes the inverse infinite and a NaN corner makes it NaN; `isnormal` turns both
  // away, so neither reaches the packed bytes.
  if (!std::isnormal(inverse) || inverse < 0.0) return {0.0, 1.0, 0.0};
  return {n[0] * inverse, n[1] * inverse, n[2] * inverse};
}

// Finds the grid vertex nearest to a chunk-local point. Points outside clamp to the border, so the
// index stays below 4225; x = 10.4, z = 11.5 gives row 12, column 10 and index 790.
std::size_t nearest_grid_index(const std::array<float, 3>& p) {
  const auto axis = [](float v) {
    return static_cast<std::size_t>(ov_base::clamp<std::int64_t>(
        ov_base::saturating_cast<std::int64_t>(round_away(v)), 0, 64));
  };
  return axis(p[2]) * kSide + axis(p[0]);
}

// Packs position, face normal and colour at the offsets of `SolidVertex`; bytes 15 and 21 to 23
// keep the zero they start with until a later step sets the glow or the cave mark.
SolidVertex solid_vertex(const std::array<float, 3>& p, const std::array<double, 3>& n,
                         const std::array<std::uint8_t, 4>& colour) {
  SolidVertex v;
  for (int i = 0; i < 3; ++i) put_f32(v.bytes.data() + 4 * i, p[i]);
  for (int i = 0; i < 3; ++i) v.bytes[12 + i] = snorm8(unit_clamp(n[i]));
  for (int i = 0; i < 4; ++i) v.bytes[16 + i] = colour[i];
  v.bytes[20] = 255;  // full daylight until the cave light says otherwise
  return v;
}

// Starts inverted, so the first real height replaces both ends, and without solids the infinities
// pass on to the mesh.
struct SolidBounds {
  float low = kInf;
  float high = -kInf;
  void take(float y) {
    low = ov_base::min_num(low, y);
    high = ov_base::max_num(high, y);
  }
};

// Cave walls: base colour by material and shade, varied by the solid colour noise.
void add_cave_solids(const chunk_data::ChunkMesh& mesh, const chunk_data::ChunkData& chunk, double x0, double z0,
                     std::vector<SolidVertex>& out, SolidBounds& bounds) {
  const std::size_t triangles = mesh.positions.size() / 3;
  const std::size_t first = out.size();
  for (std::size_t t = 0; t < triangles; ++t) {
    const auto& p = mesh.positions;
    const std::array<double, 3> n = face_normal(p[3 * t], p[3 * t + 1], p[3 * t + 2]);
    const std::uint8_t m = t < mesh.triangle_bytes.size() ? mesh.triangle_bytes[t] : 2;
    for (std::size_t corner = 0; corner < 3; ++corner) {
      const std::size_t i = 3 * t + corner;
      const std::array<float, 3>& q = p[i];
      const float s = i < mesh.vertex_values.size() ? mesh.vertex_values[i] : 1.0f;
      solid::Colour base;
      // A negative shade picks this base colour whatever the material, and the size of the shade
      // scales it: s = −0.5 gives (0.09, 0.076, 0.061).
      if (s < 0.0f || (m & 7) == 0) {
        base = {0.18f, 0.152f, 0.122f};
      } else if ((m & 7) == 1) {
        base = {0.15f, 0.136f, 0.12f};
      } else if ((m & 7) == 2) {
        base = {0.19f, 0.17f, 0.148f};
      } else {
        base = {0.16f, 0.15f, 0.14f};
      }
      for (float& v : base) v *= std::fabs(s);
      const std::size_t g = nearest_grid_index(q);
      const float ground = g < chunk.heights.size() ? chunk.heights[g] : q[1];
      // The grid lookup takes the chunk-local position but the colour noise the world one, so a
      // point on a chunk border gets the same x and z from either chunk.
      const solid::Colour colour = solid::vertex_colour(base, m, static_cast<float>(q[0] + x0), q[1],
                                                        static_cast<float>(q[2] + z0), ground);
      out.push_back(solid_vertex(q, n, {unit_byte(srgb_encode(colour[0])), unit_byte(srgb_encode(colour[1])),
                                        unit_byte(srgb_encode(colour[2])), 0}));
      bounds.take(q[1]);
    }
  }
  // Cave surfaces: materials 0 to 2, and triangles without a material byte.
  for (std::size_t t = 0; t < triangles; ++t) {
    if (t < mesh.triangle_bytes.size() && (mesh.triangle_bytes[t] & 7) > 2) continue;
    for (std::size_t corner = 0; corner < 3; ++corner) out[first + 3 * t + corner].bytes[22] = 255;
  }
}

// Rock outcrops: each corner borrows the colour word of the nearest grid vertex.
void add_rock_solids(const chunk_data::ChunkMesh& mesh, std::span<const GroundVertex> vertices,
                     std::vector<SolidVertex>& out, SolidBounds& bounds) {
  const std::size_t triangles = mesh.positions.size() / 3;
  // Stands in for a grid vertex beyond the end of `vertices`; with the full grid from
  // `build_ground_mesh` each lookup hits.
  const std::array<std::uint8_t, 4> fallback{unit_byte(srgb_encode(0.18)), unit_byte(srgb_encode(0.152)),
                                             unit_byte(srgb_encode(0.122)), 255};
  for (std::size_t t = 0; t < triangles; ++t) {
    const auto& p = mesh.positions;
    const std::array<double, 3> n = face_normal(p[3 * t], p[3 * t + 1], p[3 * t + 2]);
    for (std::size_t corner = 0; corner < 3; ++corner) {
      const std::array<float, 3>& q = p[3 * t + corner];
      const std::size_t g = nearest_grid_index(q);
      std::array<std::uint8_t, 4> colour = fallback;
      // Bytes 8 to 11 are the colour word, so `vertex_pass` must have run before.
      if (g < vertices.size()) std::copy_n(vertices[g].bytes.begin() + 8, 4, colour.begin());
      out.push_back(solid_vertex(q, n, colour));
      bounds.take(q[1]);
    }
  }
}

}  // namespace

std::pair<float, float> vertex_pass(const chunk_data::ChunkData& chunk, std::span<const ground_paint::GroundPaint> paint,
                                    std::span<const ColourWord> colours, VertexPacker pack,
                                    std::span<GroundVertex> vertices) {
  float lowest = kInf, highest = -kInf;
  const std::span<const float> h = chunk.heights;
  for (std::size_t r = 0; r < kSide; ++r) {
    for (std::size_t c = 0; c < kSide; ++c) {
      const std::size_t k = r * kSide + c;
      std::uint8_t* v = vertices[k].bytes.data();
      lowest = ov_base::min_num(lowest, h[k]);
      highest = ov_base::max_num(highest, h[k]);
      put_f32(v, h[k]);
      // The divisors below are 2 inside and 1 on the border, where one of the two indices is the
      // vertex itself.
      const std::size_t cl = c > 0 ? c - 1 : 0, cr = std::min<std::size_t>(c + 1, 64);
      const std::size_t rl = r > 0 ? r - 1 : 0, rr = std::min<std::size_t>(r + 1, 64);
      const double gx = (static_cast<double>(h[r * kSide + cr]) - h[r * kSide + cl]) / static_cast<double>(cr - cl);
      const double gz = (static_cast<double>(h[rr * kSide + c]) - h[rl * kSide + c]) / static_cast<double>(rr - rl);
      // The normal is (−gx, 1, −gz) over this length. A NaN among the neighbouring heights makes
      // the length NaN: x and z then pack as 0 and `min_num` passes over the NaN to 1, which
      // leaves the normal upright.
      const double length = std::sqrt(gx * gx + 1.0 + gz * gz);
      v[4] = snorm8(unit_clamp(-gx / length));
      v[5] = snorm8(ov_base::min_num(1.0 / length, 1.0));
      v[6] = snorm8(unit_clamp(-gz / length));
      put_word(v + 8, colours[k]);
      const std::uint8_t kind = k < chunk.ground_a.size() ? chunk.ground_a[k] : 0;
      // Only kinds 4 and 10 carry a rock share; for the rest byte 36 keeps its initial value.
      if (kind == 4 || kind == 10) v[36] = unit_byte(paint[k].bare);
      v[37] = bed_share(chunk, r, c);
      pack(ground_paint::paint_attributes(paint[k]), vertices[k].bytes);
    }
  }
  return {lowest, highest};
}

std::optional<std::vector<std::uint16_t>> cut_cave_openings(std::span<const float> floor,
                                                            std::span<const std::uint16_t> full) {
  const auto in_cave = [&](std::size_t v) { return v < floor.size() && is_number(floor[v]); };
  std::vector<std::uint16_t> kept;
  kept.reserve(full.size());
  bool cut = false;
  // Each run of six indices is one quad and must start with its lowest corner v, since the other
  // three are taken as v + 1, v + 65 and v + 66.
  for (std::size_t q = 0; q + 6 <= full.size(); q += 6) {
    const std::size_t v = full[q];
    if (in_cave(v) && in_cave(v + 1) && in_cave(v + 65) && in_cave(v + 66)) {
      cut = true;
      continue;
    }
    kept.insert(kept.end(), full.begin() + static_cast<std::ptrdiff_t>(q),
                full.begin() + static_cast<std::ptrdiff_t>(q + 6));
  }
  // Nothing cut means no list, and the caller can go on with `full`; a grid cut away entirely
  // gives an empty list instead.
  if (!cut) return std::nullopt;
  return kept;
}

std::optional<GroundMesh> build_ground_mesh(const std::shared_ptr<const chunk_data::ChunkData>& content,
                                            const regions::RegionMap* regions,
                                            std::span<const Fall> falls, const PavingTable* paving,
                                            VertexPacker pack, std::span<const std::uint16_t> full_indices) {
  const chunk_data::ChunkData& chunk = *content;
  // `vertex_pass` and `bed_share` index the heights without a bounds check, so another count has
  // to stop here.
  if (chunk.heights.size() != kVertices) return std::nullopt;
  const double x0 = 64.0 * chunk.coord.i;
  const double z0 = 64.0 * chunk.coord.j;
  const std::optional<cover::GroundLayers> layers = cover::ground_layers(content, regions);
  if (!layers) return std::nullopt;
  // `in` only borrows `chunk` and `layers`, so both must outlive the two passes.
  const GroundInputs in{chunk, *layers, regions, paving, falls, falls_near(falls, x0, z0), x0, z0};

  std::vector<ground_paint::GroundPaint> paint;
  ground_paint::paint_ground(in, paint);
  std::vector<ColourWord> colours;
  colour_ground(in, colours);

  GroundMesh mesh;
  mesh.vertices.resize(kVertices);
  const auto [lowest_grid, highest_grid] = vertex_pass(chunk, paint, colours, pack, mesh.vertices);
  float lowest = lowest_grid, highest = highest_grid;

  if (chunk.cave) mesh.indices = cut_cave_openings(chunk.cave->floor, full_indices);

  static const std::vector<cave_light::Glow> kNoGlows;
  const std::optional<cave_light::CaveLight> light =
      cave_light::CaveLight::build(chunk, regions != nullptr ? regions->glows : kNoGlows, x0, z0);

  std::vector<SolidVertex> solids;
  SolidBounds bounds;
  // Cave walls go in before rock, the order `GroundMesh::solids` promises.
  if (chunk.mesh_a && chunk.mesh_a->positions.size() >= 3) add_cave_solids(*chunk.mesh_a, chunk, x0, z0, solids, bounds);
  if (chunk.mesh_b && chunk.mesh_b->positions.size() >= 3) add_rock_solids(*chunk.mesh_b, mesh.vertices, solids, bounds);
  if (light) {
    for (SolidVertex& s : solids) {
      float p[3];
      for (int i = 0; i < 3; ++i) {
        std::uint32_t bits = 0;
        for (int b = 0; b < 4; ++b) bits |= static_cast<std::uint32_t>(s.bytes[4 * i + b]) << (8 * b);
        p[i] = std::bit_cast<float>(bits);
      }
      const auto [l, g] = light->light_at(p[0], p[1], p[2]);
      s.bytes[20] = unit_byte(ov_base::clamp(static_cast<double>(l), 0.0, 1.0));
      // Glow runs from 0 to 2 and maps onto the whole byte: 1 gives 127.5, rounded to 128, and 2
      // gives 255.
      s.bytes[21] = ov_base::saturating_cast<std::uint8_t>(round_away(ov_base::clamp(static_cast<double>(g), 0.0, 2.0) * 127.5));
    }
  }

  mesh.solids_low = bounds.low;
  mesh.solids_high = bounds.high;
  if (!solids.empty()) {
    lowest = ov_base::min_num(lowest, bounds.low);
    highest = ov_base::max_num(highest, bounds.high);
    mesh.solids = std::move(solids);
  }
  mesh.min_height = lowest;
  mesh.max_height = highest;
  return mesh;
}

}  // namespace ov_world::ground
