/*
 * Works out the two instances of one grave from its view record, the loaded models and the
 * terrain. `sync_graves` picks the variants, measures the slope with `grave_slope`, composes the
 * turns and has `place` write them as float columns. Variation comes from the grave's seed alone,
 * so a grave looks the same each time it is built. No state is kept between calls.
 */
#include "ov_app/present/props/graves_look.hpp"


#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

namespace ov_app::graves {

namespace {

// One constant for each use gives a single seed three different draws. Changing a value changes
// the look of existing graves.
constexpr std::uint32_t kWidthDraw = 0x9e3779b9u;
constexpr std::uint32_t kFirstTiltDraw = 0x3c6ef372u;
constexpr std::uint32_t kSecondTiltDraw = 0xdaa66d2bu;

using Basis = std::array<std::array<double, 3>, 3>;  // three columns

// The product a·b, indexed column first: each column of `b` is carried through `a`, so `b` acts
// first.
Basis times(const Basis& a, const Basis& b) {
  Basis out{};
  for (std::size_t c = 0; c < 3; ++c) {
    for (std::size_t r = 0; r < 3; ++r) {
      out[c][r] = a[0][r] * b[c][0] + a[1][r] * b[c][1] + a[2][r] * b[c][2];
    }
  }
  return out;
}

// Turns about y (the heading: +z to (sin, 0, cos)), x (+z towards −y) and z (+x towards +y).
Basis about_y(double a) {
  const double c = std::cos(a), s = std::sin(a);
  return {{{c, 0.0, -s}, {0.0, 1.0, 0.0}, {s, 0.0, c}}};
}
Basis about_x(double a) {
  const double c = std::cos(a), s = std::sin(a);
  return {{{1.0, 0.0, 0.0}, {0.0, c, s}, {0.0, -s, c}}};
}
Basis about_z(double a) {
  const double c = std::cos(a), s = std::sin(a);
  return {{{c, s, 0.0}, {-s, c, 0.0}, {0.0, 0.0, 1.0}}};
}

void place(presenters::PropInstance& p, const Basis& basis, std::array<float, 2> scale, float drop,
           models::PartRef part, std::uint32_t seed) {
  for (std::size_t c = 0; c < 3; ++c) {
    // Width and height are scaled along the part's own axes after turning; the forward axis keeps
    // length 1.
    const float k = c < 2 ? scale[c] : 1.0f;
    for (std::size_t r = 0; r < 3; ++r) p.columns[c][r] = static_cast<float>(basis[c][r]) * k;
    p.columns[c][3] = 0.0f;
  }
  p.offset = {0.0f, drop, 0.0f, 0.0f};
  p.slot = part.slot;
  p.part = part.part;
  p.id = seed;
}

}  // namespace

std::uint16_t marker_variant(std::uint8_t kind, std::uint32_t seed) {
  // Each kind has its own range, 0 to 2, 3 to 4 and 5 to 6. Seed 7 with kind 0 gives 1; seed 4
  // with kind 1 gives 4.
  const bool bit2 = (seed & 4u) != 0;
  if (kind == 0) return static_cast<std::uint16_t>(seed % 3);
  if (kind == 1) return bit2 ? 4 : 3;
  return bit2 ? 6 : 5;
}

// Seed 0x60 has both bits set and gives 3.
std::uint16_t mound_variant(std::uint32_t seed) { return static_cast<std::uint16_t>((seed >> 5) & 3u); }

float grave_draw(std::uint32_t seed, std::uint32_t constant) {
  const std::uint32_t a = (seed ^ constant) * 0x85ebca6bu;
  const std::uint32_t m = std::rotl(a, 13) * 0xc2b2ae35u;
  // Unsigned products wrap by definition. The top 24 bits run from 0 to 2^24 - 1, so the scaled
  // value stays below 2 and the result below 1; each result fits a float exactly, so rounding
  // cannot reach 1.
  return static_cast<float>(static_cast<double>(m >> 8) * 0x1p-23 - 1.0);
}

float mound_rise(double p) {
  // NaN would pass through this min and max unchanged, so it is turned into 0 first. At p = 0.5
  // the smoothstep is 0.5 and the result 0.12 + 0.44 = 0.56.
  const double q = std::isnan(p) ? 0.0 : std::min(std::max(p, 0.0), 1.0);
  return static_cast<float>(0.12 + 0.88 * (q * q * (3.0 - 2.0 * q)));
}

GraveSlope grave_slope(const ov_sim::ground::Ground& ground, double x, double z, double heading) {
  const double s = std::sin(heading), c = std::cos(heading);
  const double h = ground->height_at(x, z);
  const double o = ground->height_at(x + 2.0 * s, z + 2.0 * c);
  // (s, c) points ahead and (c, -s) to the side, so `u` and `v` lie 0.45 m to either side of the
  // point 1 m ahead. Ground climbing 0.5 a metre ahead gives o - h = 1 and a pitch of atan(0.5).
  const double u = ground->height_at(x + s + 0.45 * c, z + c - 0.45 * s);
  const double v = ground->height_at(x + s - 0.45 * c, z + c + 0.45 * s);
  return {std::atan((o - h) * 0.5), std::atan((u - v) / 0.9)};
}

std::optional<GraveBuild> sync_graves(const ov_sim::view::GraveView& grave, const models::ModelRegistry& registry,
                                      const ov_sim::ground::Ground& ground) {
  const std::optional<models::PartRef> marker =
      models::model_variant(registry.entries, kMarkerModel, marker_variant(grave.marker, grave.seed));
  const std::optional<models::PartRef> mound =
      models::model_variant(registry.entries, kMoundModel, mound_variant(grave.seed));
  // One missing part leaves out the whole grave, so a marker never stands without its mound.
  if (!marker || !mound) return std::nullopt;
  const GraveSlope slope = grave_slope(ground, grave.x, grave.z, grave.heading);
  GraveBuild out;
  out.pos = {grave.x, ground->height_at(grave.x, grave.z), grave.z};
  const Basis turn = about_y(grave.heading);
  // The pitch is negated because `about_x` takes +z downwards, while rising ground must lift the
  // forward end. The heading is applied last, which keeps pitch and roll in the grave's own frame.
  const Basis mound_basis = times(times(turn, about_x(-slope.pitch)), about_z(slope.roll));
  place(out.mound, mound_basis, {1.0f + 0.04f * grave_draw(grave.seed, kWidthDraw), mound_rise(grave.grave_rise)},
        -0.03f, *mound, grave.seed);
  // The tilts stay within 0.05 and 0.04 rad, and the slope is left out on purpose of standing
  // upright.
  const Basis marker_basis = times(times(turn, about_x(0.05 * grave_draw(grave.seed, kFirstTiltDraw))),
                                   about_z(0.04 * grave_draw(grave.seed, kSecondTiltDraw)));
  place(out.marker, marker_basis, {1.0f, 1.0f}, -0.02f, *marker, grave.seed);
  return out;
}

}  // namespace ov_app::graves
