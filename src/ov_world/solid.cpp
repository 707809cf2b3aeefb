#include "ov_world/solid.hpp"

#include "ov_base/numeric.hpp"

#include <cmath>

namespace ov_world::solid {

namespace {

// Salts of the three noise layers: fine grain, broad patches, and the moss's own patches.
constexpr std::uint32_t kGrainSalt = 0x5FFC74EF;
constexpr std::uint32_t kPatchSalt = 0x10529E95;
constexpr std::uint32_t kMossSalt = 0x9EA3CE57;

constexpr Colour kMoss{0.16f, 0.21f, 0.07f};

// The world's second lattice hash of (i, j).
std::uint32_t lattice_bits(std::uint32_t i, std::uint32_t j, std::uint32_t salt) {
  std::uint32_t h = (i * 0x165667B1u) ^ (j * 0x27D4EB2Fu) ^ salt;
  h ^= h >> 13;
  h *= 0x4BF19F61u;
  h ^= h >> 16;
  return h;
}

// The lattice value of (i, j), in [0, 1): the hash divided by 2^32.
float lattice(std::uint32_t i, std::uint32_t j, std::uint32_t salt) {
  return static_cast<float>(lattice_bits(i, j, salt)) / 4294967296.0f;
}

float smoothstep(float t) { return t * t * (3 - 2 * t); }

// Value noise: the four lattice values around (u, v) blended with smoothstep weights, along u first.
float noise(float u, float v, std::uint32_t salt) {
  const float fu = std::floor(u);
  const float fv = std::floor(v);
  // Lattice coordinates wrap as u32, so the neighbour of the last i32 is the first.
  const auto i = static_cast<std::uint32_t>(ov_base::saturating_cast<std::int32_t>(fu));
  const auto j = static_cast<std::uint32_t>(ov_base::saturating_cast<std::int32_t>(fv));
  const float su = smoothstep(u - fu);
  const float sv = smoothstep(v - fv);
  const float v00 = lattice(i, j, salt);
  const float v10 = lattice(i + 1, j, salt);
  const float v01 = lattice(i, j + 1, salt);
  const float v11 = lattice(i + 1, j + 1, salt);
  const float a = v00 + (v10 - v00) * su;
  const float b = v01 + (v11 - v01) * su;
  return a + (b - a) * sv;
}

}  // namespace

double lattice_noise(double u, double v, std::uint32_t salt) {
  const double fu = std::floor(u);
  const double fv = std::floor(v);
  const auto i = static_cast<std::uint32_t>(ov_base::saturating_cast<std::int32_t>(fu));
  const auto j = static_cast<std::uint32_t>(ov_base::saturating_cast<std::int32_t>(fv));
  const auto value = [salt](std::uint32_t a, std::uint32_t b) {
    return static_cast<double>(lattice_bits(a, b, salt)) / 4294967296.0;
  };
  const double tu = u - fu;
  const double tv = v - fv;
  const double su = tu * tu * (3 - 2 * tu);
  const double sv = tv * tv * (3 - 2 * tv);
  const double v00 = value(i, j);
  const double v10 = value(i + 1, j);
  const double v01 = value(i, j + 1);
  const double v11 = value(i + 1, j + 1);
  const double a = v00 + (v10 - v00) * su;
  const double b = v01 + (v11 - v01) * su;
  return a + (b - a) * sv;
}

Colour vertex_colour(Colour base, std::uint8_t material, float x, float y, float z, float reference_height) {
  // Brightness between 0.7 and 1.1.
  const float q = 0.7f + 0.12f * noise(0.5f * x - 0.3f * y, 0.4f * y + 0.5f * z, kGrainSalt) +
                  0.28f * noise(0.07f * x + 0.03f * y, 0.07f * z - 0.02f * y, kPatchSalt);
  const unsigned level = (material >> 3) & 15u;
  const float factor = level != 0 ? 0.4f + 0.08f * static_cast<float>(level) : 1.0f;
  Colour colour;
  for (int n = 0; n < 3; ++n) colour[n] = base[n] * q * factor;
  const unsigned kind = material & 7u;
  if (kind == 0 || kind == 3) return colour;
  const float t = ov_base::clamp((reference_height - y - 0.3f) / 1.3f, 0.0f, 1.0f);
  float moss = 1 - smoothstep(t);
  if (!(moss > 0)) return colour;
  moss *= 0.45f + 0.3f * noise(1.3f * x, 1.3f * z + y, kMossSalt);
  for (int n = 0; n < 3; ++n) colour[n] = colour[n] * (1 - moss) + kMoss[n] * moss;
  return colour;
}

}  // namespace ov_world::solid
