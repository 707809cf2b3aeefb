/*
 * Turns cliff triangles into packed, coloured vertices and carries the finished meshes over a byte
 * wire. `shade_cliff_vertices` settles a ground kind per triangle, then for each vertex takes a
 * linear colour from `rock_colour`, darkens it by the ground relief and packs it into bytes. The
 * colour fields are all built on `value_noise`, which hashes lattice corners, so equal positions
 * give equal colours. The encoders and decoders below share `write_mesh` and `read_mesh`, whose
 * field order must stay the same on both sides.
 */
#include "ov_app/present/ground/cliffs.hpp"

#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"
#include "ov_base/try.hpp"
#include "ov_platform/wire/reader.hpp"
#include "ov_platform/wire/writer.hpp"
#include "ov_world/record_codecs.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <type_traits>
#include <utility>

namespace ov_app::cliffs {
namespace {

constexpr std::uint8_t kRedGround = 9;
constexpr std::uint8_t kSnowGround = 8;
// Made up here and not read from the ground. It is neither the red nor the snow kind, so both the
// colour and the look fall through to plain rock.
constexpr std::uint8_t kRedEdge = 10;  // red ground beside other ground: drawn as rock

float lerpf(float a, float b, float t) { return a + (b - a) * t; }

// Negative cells wrap: −1 becomes 0xFFFFFFFF, and adding 1 to it in `value_noise` gives 0, the
// next cell's own index. The noise therefore has no seam at zero.
std::uint32_t lattice(double p) {
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ov_base::saturating_cast<std::int64_t>(std::floor(p))));
}

// Hashes one lattice corner. The unsigned products wrap modulo 2^32 by design, and scaling by
// 2^−32 puts the result in [0, 1). Changing a constant or a shift recolours the rock and changes
// whatever else reads the noise.
double corner(std::uint32_t a, std::uint32_t b, std::uint32_t seed) {
  std::uint32_t k = (a * 0x165667B1u) ^ (b * 0x27D4EB2Fu) ^ seed;
  k ^= k >> 13;
  k *= 0x4BF19F61u;
  k ^= k >> 16;
  return static_cast<double>(k) * 0x1p-32;
}

std::uint8_t encode_byte(double v) {
  // NaN passes through `std::clamp` unchanged, and casting it to an integer is undefined, so it is
  // caught first.
  if (!(v == v)) return 0;
  return static_cast<std::uint8_t>(std::clamp(std::round(v), 0.0, 255.0));
}

std::uint8_t srgb_byte(float linear) {
  const double c = std::clamp(static_cast<double>(linear), 0.0, 1.0);
  // Our own power: glibc's takes other bits on a processor without FMA.
  const double s = c <= 0.0031308 ? 12.92 * c : 1.055 * ov_base::pow(c, 1.0 / 2.4) - 0.055;
  return encode_byte(255.0 * s);
}

// Symmetric about zero: −1 gives −127 and −128 is never produced. 0.5 gives 63.5, which rounds to
// 64.
std::int8_t normal_byte(float n) {
  const double c = static_cast<double>(std::clamp(n, -1.0f, 1.0f)) * 127.0;
  return static_cast<std::int8_t>(std::round(c));
}

// The triangle's ground kind: red ground with a non-red point 12 m to a side counts as `kRedEdge`.
std::uint8_t triangle_kind(const ov_world::cliffs::CliffField& ground, const std::array<double, 3>& a,
                           const std::array<double, 3>& b, const std::array<double, 3>& c) {
  // Asked once at the centroid, so the three corners cannot disagree about their triangle's kind.
  const double cx = (a[0] + b[0] + c[0]) / 3.0, cz = (a[2] + b[2] + c[2]) / 3.0;
  const std::uint8_t k = ground.kind(cx, cz);
  if (k != kRedGround) return k;
  const bool all_red = ground.kind(cx + 12, cz) == kRedGround && ground.kind(cx - 12, cz) == kRedGround &&
                       ground.kind(cx, cz + 12) == kRedGround && ground.kind(cx, cz - 12) == kRedGround;
  return all_red ? kRedGround : kRedEdge;
}

}  // namespace

double value_noise(double px, double pz, std::uint32_t seed) {
  const std::uint32_t ix = lattice(px), iz = lattice(pz);
  const double fx = px - std::floor(px), fz = pz - std::floor(pz);
  // The smoothstep weight has zero slope at 0 and 1, so neighbouring cells meet without a crease.
  const double sx = fx * fx * (3.0 - 2.0 * fx), sz = fz * fz * (3.0 - 2.0 * fz);
  const auto lerp = [](double a, double b, double t) { return a + (b - a) * t; };
  const double top = lerp(corner(ix, iz, seed), corner(ix + 1, iz, seed), sx);
  const double bottom = lerp(corner(ix, iz + 1, seed), corner(ix + 1, iz + 1, seed), sx);
  const double v = lerp(top, bottom, sz);
  // An infinite coordinate also ends up here, since infinity minus its floor is NaN.
  return v == v ? v : 0.0;
}

std::array<float, 3> rock_colour(double x, double y, double z, std::uint8_t kind, float recess, double half_world,
                                 double wetness) {
  // Height is mixed into the horizontal coordinates of both fields. Without it a vertical face
  // would keep one value from foot to top and show upright stripes.
  const double drift = value_noise(x / 90 + y / 210, z / 90 - y / 260, 0x2AC469F1u);
  const double sweep = value_noise((x + z) / 300 + y / 38, (x - z) / 260, 0x696BC359u);
  // Lies between about 0.76 (0.88 × 0.86) and 1.28 (1.12 × 1.14). It scales the rock colour `p`
  // but not `dark`, so recesses keep an even tone.
  const auto m = static_cast<float>((0.88 + 0.24 * drift) * (0.86 + 0.28 * sweep));
  std::array<float, 3> p{};
  std::array<float, 3> dark{};
  if (kind == kRedGround) {
    const auto e = static_cast<float>(0.9 + 0.2 * value_noise(x / 60, z / 60 + y / 45, 0xCA1816A5u));
    p = {0.42f * e * m, 0.17f * e * m, 0.075f * e * m};
    dark = {0.16f, 0.07f, 0.065f};
  } else {
    // The weights add up to 1, so t stays in the noise's range. Low t leans to blue (0.92 red,
    // 1.08 blue), high t to warm (1.09 red, 0.88 blue).
    const auto t = static_cast<float>(0.6 * value_noise(x / 420, z / 420, 0x7A6E404Bu) +
                                      0.4 * value_noise(x / 70 - y / 150, z / 70 + y / 170, 0x19C1ECFFu));
    p = {0.185f * lerpf(0.92f, 1.09f, t), 0.182f * lerpf(0.98f, 1.0f, t), 0.175f * lerpf(1.08f, 0.88f, t)};
    dark = {0.085f, 0.105f, 0.15f};
    if (half_world >= 4000) {
      const double u = x / half_world, s = z / half_world;
      // The larger of |u| and |s| makes square bands around the world's centre, and the noise
      // shifts their edge by up to 0.125. The tint starts at 0.4 and is full at 0.75; 0.575 gives
      // half.
      const double band = (value_noise(x / 900, z / 900, 0x2CF4FE19u) - 0.5) * 0.25 + std::max(std::abs(u), std::abs(s));
      const auto d = static_cast<float>(ov_base::smoothstep01((band - 0.4) / 0.35));
      if (d > 0) {
        const auto side = [](double q) { return static_cast<float>(ov_base::smoothstep01(q)); };
        // A weight is above zero only where its own direction exceeds the other axis, so at most
        // one of the four applies. On the diagonals all are zero and `f` stays 1, which lets the
        // tints meet without a hard line.
        const float east = side((u - std::abs(s)) / 0.3), south = side((s - std::abs(u)) / 0.3);
        const float west = side((-u - std::abs(s)) / 0.3), north = side((-s - std::abs(u)) / 0.3);
        std::array<float, 3> f{1, 1, 1};
        const auto blend = [&f](std::array<float, 3> to, float w) {
          for (int c = 0; c < 3; ++c) f[c] = lerpf(f[c], to[c], w);
        };
        blend({1.12f, 1.07f, 0.96f}, east);
        blend({1.08f, 0.9f, 0.78f}, south);
        blend({0.9f, 0.96f, 0.88f}, west);
        blend({0.58f, 0.6f, 0.66f}, north);
        // Fades the tint in by d: far north the red part goes to 0.58 of itself at d = 1 and to
        // 0.79 at d = 0.5.
        for (int c = 0; c < 3; ++c) p[c] *= 1.0f + d * (f[c] - 1.0f);
      }
    }
    for (float& c : p) c *= m;
  }
  // No darkening up to a recess of 0.3, and at most 0.8 at a recess of 1, so a fifth of the rock
  // colour remains in the deepest cracks.
  const auto a = static_cast<float>(0.8 * ov_base::smoothstep01((recess - 0.3) / 0.7));
  std::array<float, 3> out{};
  // The exposed side is also lifted: recess 0 gives 1.18 times the colour, recess 1 gives 0.2 of
  // it plus 0.8 of `dark`.
  for (int c = 0; c < 3; ++c) out[c] = p[c] * (1.0f + 0.18f * (1.0f - recess)) * (1.0f - a) + dark[c] * a;
  if (wetness > 0) {
    // q is the dry share: a wetness of 0.5 leaves 0.71 of the red part.
    const auto q = static_cast<float>(1.0 - std::min(wetness, 1.0));
    out[0] *= lerpf(0.42f, 1.0f, q);
    out[1] *= lerpf(0.47f, 1.0f, q);
    out[2] *= lerpf(0.46f, 1.0f, q);
  }
  return out;
}

void shade_cliff_vertices(const ov_world::cliffs::CliffField& ground, double origin_x, double origin_z,
                          const ov_world::cliffs::CliffPieces& pieces, std::span<const std::array<float, 3>> normals,
                          double half_world, std::span<const ov_world::Fall> falls, CliffMesh& mesh) {
  const std::vector<std::array<double, 3>>& positions = pieces.positions;
  if (positions.empty()) return;
  // Cut down to whole triangles, so 8 positions give 6 vertices and the reads of i + 1 and i + 2
  // below stay in bounds.
  const std::size_t n = positions.size() / 3 * 3;
  mesh.vertices.reserve(mesh.vertices.size() + n);
  std::uint8_t kind = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const auto [x, y, z] = positions[i];
    // Set at the first corner and kept for the next two, so the loop has to visit the positions in
    // order.
    if (i % 3 == 0) kind = triangle_kind(ground, positions[i], positions[i + 1], positions[i + 2]);
    const std::uint8_t look = kind == kRedGround ? kRedRock : kind == kSnowGround ? kSnowCrag : kPlainRock;
    const double wet = falls.empty() ? 0.0 : ov_world::segment_influence_at(falls, x, y, z);
    std::array<float, 3> colour = rock_colour(x, y, z, kind, pieces.shades[i], half_world, wet);

    const double h = ground.height(x, z);
    // Becomes the lowest ground among the vertex's column and four points 12 m away. NaN heights
    // are skipped, and a NaN start is replaced by the first real neighbour.
    double low = h;
    for (const auto [dx, dz] : {std::array{12.0, 0.0}, {-12.0, 0.0}, {0.0, 12.0}, {0.0, -12.0}}) {
      const double g = ground.height(x + dx, z + dz);
      if (!(g == g)) continue;
      if (!(low == low) || g < low) low = g;
    }
    const double gx = (ground.height(x + 1, z) - ground.height(x - 1, z)) / 2;
    const double gz = (ground.height(x, z + 1) - ground.height(x, z - 1)) / 2;
    // Ground level with its lowest neighbour gets 0.82, ground 25 m or more above it gets 1, and
    // 12.5 m gives 0.91.
    const auto relief = static_cast<float>(0.82 + 0.18 * ov_base::smoothstep01((h - low) / 25));
    for (float& c : colour) c *= relief;
    // Dividing the vertical gap by the slope's length gives the distance square to the ground's
    // tangent plane: 10 m above a slope of 1 in 1 is about 7.07 m.
    const double dist = (y - h) / std::sqrt(1 + gx * gx + gz * gz);

    CliffVertex v{};
    v.pos[0] = static_cast<float>(x - origin_x);
    v.pos[1] = static_cast<float>(y);
    v.pos[2] = static_cast<float>(z - origin_z);
    for (int c = 0; c < 3; ++c) {
      v.normal[c] = normal_byte(normals[i][c]);
      v.colour[c] = srgb_byte(colour[c]);
      // Widened from the stored floats, and never reset here, so several calls may append to one
      // mesh as long as they pass the same origin.
      mesh.min[c] = std::min(mesh.min[c], v.pos[c]);
      mesh.max[c] = std::max(mesh.max[c], v.pos[c]);
    }
    v.look = look;
    // 4 m gives 127.5, rounded to 128. Anything below the ground clamps to 0 and anything from 8 m
    // up to 255.
    v.off = encode_byte(255.0 * dist * 0.125);
    mesh.vertices.push_back(v);
  }
}

namespace {

// Vertices go to the wire as whole records and not field by field, so the type has to stay plain
// bytes.
static_assert(std::is_trivially_copyable_v<CliffVertex>);

void write_mesh(const CliffMesh& mesh, ov_platform::wire::Writer& out) {
  out.write_counted_records(std::span(mesh.vertices));
  for (const float v : mesh.min) out.write_f32(v);
  for (const float v : mesh.max) out.write_f32(v);
  out.write_u8(mesh.shadow != 0 ? 1 : 0);
  out.write_u8(mesh.pass != 0 ? 1 : 0);
}

// Reads in the exact order of `write_mesh`. The first short read returns its error and the
// half-filled mesh is dropped.
std::expected<CliffMesh, std::string> read_mesh(ov_platform::wire::Reader& in) {
  CliffMesh mesh;
  OV_TRY(mesh.vertices, in.read_counted_records<CliffVertex>());
  for (float& v : mesh.min) {
    OV_TRY(v, in.read_f32());
  }
  for (float& v : mesh.max) {
    OV_TRY(v, in.read_f32());
  }
  OV_TRY(const std::uint8_t shadow, in.read_u8());
  OV_TRY(const bool pass, in.read_bool());
  mesh.shadow = shadow != 0 ? 1 : 0;
  mesh.pass = pass ? 1 : 0;
  return mesh;
}

// A ledge bush travels as the world's cliff record: its point as the triple, its yaw as the value, and its
// scale and pick as the bits of the two 64-bit words.
ov_world::record_codecs::CliffRecord cliff_record(const LedgeBush& b) {
  return {.triple = {b.x, b.y, b.z}, .value = b.yaw, .a = std::bit_cast<std::uint64_t>(b.scale),
          .b = std::bit_cast<std::uint64_t>(b.pick)};
}

// The inverse of `cliff_record`. Scale and pick are both 64-bit words there, so swapping a and b
// on one side would compile and quietly exchange them.
LedgeBush ledge_of(const ov_world::record_codecs::CliffRecord& r) {
  return {.x = r.triple[0], .y = r.triple[1], .z = r.triple[2], .yaw = r.value, .scale = std::bit_cast<double>(r.a),
          .pick = std::bit_cast<double>(r.b)};
}

std::expected<void, std::string> at_end(const ov_platform::wire::Reader& in) {
  if (!in.at_end()) return std::unexpected(fmt::format("{} bytes left over", in.remaining()));
  return {};
}

}  // namespace

std::vector<std::uint8_t> encode_cliff_result(const NearCliffResult& result) {
  ov_platform::wire::Writer out;
  out.write_u8(result ? 1 : 0);
  // No result is the single byte 0. A result with an empty mesh still writes 1 and all its fields,
  // so the two stay distinct after decoding.
  if (!result) return out.take();
  write_mesh(result->mesh, out);
  out.write_len(result->ledges.size());
  for (const LedgeBush& b : result->ledges) ov_world::record_codecs::write_cliff_record(cliff_record(b), out);
  return out.take();
}

std::expected<NearCliffResult, std::string> decode_cliff_result(std::span<const std::uint8_t> bytes) {
  ov_platform::wire::Reader in(bytes);
  OV_TRY(const std::uint8_t present, in.read_u8());
  NearCliffResult result;
  if (present != 0) {
    NearCliffs cliffs;
    OV_TRY(cliffs.mesh, read_mesh(in));
    OV_TRY(const std::uint64_t count, in.read_len());
    // Reserved only as far as whole records are left, so a count past the bytes reserves nothing it cannot
    // fill; the record that runs short names the field it stops on.
    cliffs.ledges.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(count, in.remaining() / 48)));
    for (std::uint64_t k = 0; k < count; ++k) {
      OV_TRY(const ov_world::record_codecs::CliffRecord record, ov_world::record_codecs::read_cliff_record(in));
      cliffs.ledges.push_back(ledge_of(record));
    }
    result = std::move(cliffs);
  }
  // Runs for the empty result too: a 0 byte followed by one more byte fails with "1 bytes left
  // over".
  OV_CHECK(at_end(in));
  return result;
}

// Has no leading presence byte, unlike `encode_cliff_result`, so each message must go to its own
// decoder.
std::vector<std::uint8_t> encode_middle_cliff_mesh(const CliffMesh& mesh) {
  ov_platform::wire::Writer out;
  write_mesh(mesh, out);
  return out.take();
}

std::expected<CliffMesh, std::string> decode_middle_cliff_mesh(std::span<const std::uint8_t> bytes) {
  ov_platform::wire::Reader in(bytes);
  OV_TRY(CliffMesh mesh, read_mesh(in));
  OV_CHECK(at_end(in));
  return mesh;
}

}  // namespace ov_app::cliffs
