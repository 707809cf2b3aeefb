/*
 * Turns the weather of one moment into the block that the rain and snow shaders read, and keeps
 * CPU twins of two shader functions. update() sets the fall and set_bolts() the lightning,
 * independently, so a bolt can show without rain.
 */
#include "ov_render/face/weather/rain.hpp"

#include "ov_base/numeric.hpp"

#include <algorithm>
#include <cmath>

namespace ov_render::rain {
namespace {

// hash1 and heights_index below repeat these functions; a change to one side has to be made to the
// other.
constexpr std::string_view kRainFunctions = R"(
float hash1(uint n) {
  uint x = n * 747796405u + 2891336453u;
  x = ((x >> ((x >> 28u) + 4u)) ^ x) * 277803737u;
  x = (x >> 22u) ^ x;
  return float(x) * (1.0 / 4294967296.0);
}
uint heights_cell(vec2 xz, vec4 slant) {
  ivec2 g = clamp(ivec2(roundEven(xz - slant.zw)), ivec2(0), ivec2(47));
  return uint(g.y * 48 + g.x);
}
)";

}  // namespace

std::string_view rain_functions_text() { return kRainFunctions; }

RainState::RainState() {
  for (auto& h : block.heights) h = {kNoHeight, kNoHeight};
}

void update(RainState& state, const Weather* weather) {
  RainBlock& b = state.block;
  // Written as a negation so that a NaN strength also counts as no weather.
  if (weather == nullptr || !(weather->strength > 0.005f)) {
    state.drops = 0;
    state.flakes = 0;
    b.color[3] = 0.0f;
    b.flake[3] = 0.0f;
    return;
  }
  const double a = std::min(static_cast<double>(weather->strength), 1.0);
  const double s = std::isnan(weather->snow) ? 0.0 : std::clamp(static_cast<double>(weather->snow), 0.0, 1.0);
  const double k = state.density;
  // Drops grow with strength, flakes with its root, so light snow still looks full. Strength 0.25,
  // snow 0.5 and density 1 give 0.125 of kMaxDrops but 0.25 of kMaxFlakes.
  state.drops = ov_base::saturating_cast<std::uint32_t>(std::ceil((1.0 - s) * kMaxDrops * a * k));
  state.flakes = ov_base::saturating_cast<std::uint32_t>(std::ceil(std::sqrt(a) * kMaxFlakes * s * k));
  // 1600 s is 1000 of the shader's 1.6 s falls, so drops do not jump at the wrap. A time of -10
  // becomes 1590, and an infinite one, NaN after fmod, becomes 0.
  double t = std::fmod(weather->time, 1600.0);
  if (t < 0.0) t += 1600.0;
  if (!std::isfinite(t)) t = 0.0;
  b.eye = {weather->eye[0], weather->eye[1], weather->eye[2], static_cast<float>(t)};
  b.wrap = {static_cast<float>(weather->world[0]), static_cast<float>(weather->world[1]), static_cast<float>(a),
            weather->sheet};
  b.slant = weather->slant;
  b.color = {weather->rain_color[0], weather->rain_color[1], weather->rain_color[2], static_cast<float>(state.drops)};
  b.flake = {weather->flake_color[0], weather->flake_color[1], weather->flake_color[2], static_cast<float>(state.flakes)};
  const std::size_t n = std::min(weather->heights.size(), kHeights);
  std::copy_n(weather->heights.begin(), n, b.heights.begin());
}

void set_bolts(RainState& state, std::span<const Vec4> vertices) {
  const std::size_t n = std::min<std::size_t>(vertices.size(), kBoltVertices);
  std::copy_n(vertices.begin(), n, state.block.bolt.begin());
  state.bolt_vertices = static_cast<std::uint32_t>(n);
}

bool has_fall(const RainState& state) { return state.drops > 0 || state.flakes > 0 || state.bolt_vertices > 0; }

float hash1(std::uint32_t n) {
  std::uint32_t x = n * 747796405u + 2891336453u;
  x = ((x >> ((x >> 28) + 4u)) ^ x) * 277803737u;
  x = (x >> 22) ^ x;
  // As the shader does it: the word as a float, scaled by 2^-32.
  return static_cast<float>(x) * 0x1p-32f;
}

// With the corner at -24, -24, x = -22.5 and z = 0 give column 2 (1.5 rounds to even) and row 24,
// so index 1154. NaN is replaced before the cast, which would be undefined for it.
std::uint32_t heights_index(const RainBlock& block, float x, float z) {
  const auto cell = [](float v) {
    const float r = std::nearbyint(v);  // the default rounding: halves to even
    return static_cast<std::uint32_t>(std::isnan(r) ? 0.0f : std::clamp(r, 0.0f, static_cast<float>(kGrid - 1)));
  };
  return cell(z - block.slant[3]) * kGrid + cell(x - block.slant[2]);
}

}  // namespace ov_render::rain
