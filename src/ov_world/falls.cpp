#include "ov_world/falls.hpp"

#include "ov_base/float_text.hpp"
#include "ov_base/numeric.hpp"
#include "ov_base/utf8.hpp"

#include <array>
#include <cmath>

namespace ov_world {

namespace {

constexpr double kNear = 90.0;    // metres along either axis beyond which a fall is not asked
constexpr double kBehind = 5.0;   // metres behind the edge where the influence starts
constexpr double kRampIn = 0.25;  // per metre, so full 4 m after it starts
constexpr double kBelow = 3.0;    // metres below the foot still reached (spray)
constexpr double kAbove = 2.5;    // metres above the top still reached
constexpr double kEndFade = 12.0;  // metres over which the reach fades out

// The influence of one fall, NaN or 0 where it has none.
double influence_of(const Fall& f, double x, double y, double z) {
  const double dx = x - f.x;
  const double dz = z - f.z;
  if (!(std::fabs(dx) <= kNear && std::fabs(dz) <= kNear)) return 0.0;
  const double along = dx * f.direction_x + dz * f.direction_z;
  if (along < -kBehind) return 0.0;
  if (y < f.bottom - kBelow || y > f.top + kAbove) return 0.0;
  const double drop = f.top - f.bottom;
  const double reach = std::sqrt(drop) * 0.9 + 1.2 + 22.0;
  if (along > reach) return 0.0;
  const double down = ov_base::clamp((f.top - y) / drop, 0.0, 1.0);
  const double end = ov_base::clamp((reach - along) / kEndFade, 0.0, 1.0);
  const double start = ov_base::min_num((along + kBehind) * kRampIn, 1.0);
  const double across = std::fabs(dz * f.direction_x - dx * f.direction_z);
  const double band = (drop * 0.14 + 3.0) * down + (f.width * 0.5 + 2.0);
  const double side = ov_base::clamp((across - band) / (drop * 0.1 + 4.0), 0.0, 1.0);
  return end * start * (1.0 - side) * (0.35 * down + 0.65);
}

}  // namespace

std::optional<Fall> next_fall(TextLines& lines) {
  while (const std::optional<std::string_view> line = lines.next()) {
    if (ov_base::trim_start(*line).starts_with('#')) continue;
    std::array<double, 7> n{};
    std::size_t count = 0;
    bool finite = true;
    for (const std::string_view word : ov_base::split_whitespace(*line)) {
      const std::optional<double> value = ov_base::parse_f64(word);
      if (!value) continue;
      if (count < n.size()) n[count] = *value;
      finite = finite && std::isfinite(*value);
      ++count;
    }
    if (count == n.size() && finite) return Fall{n[0], n[1], n[2], n[3], n[4], n[5], n[6]};
  }
  return std::nullopt;
}

double segment_influence_at(std::span<const Fall> falls, double x, double y, double z) {
  double most = 0.0;
  for (const Fall& f : falls) {
    const double v = influence_of(f, x, y, z);
    if (v > most) most = v;  // a NaN influence (no drop at the top) is not greater
  }
  return most;
}

}  // namespace ov_world
