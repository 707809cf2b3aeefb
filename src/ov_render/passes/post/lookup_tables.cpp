#include "ov_render/passes/post/lookup_tables.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/numeric.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

namespace ov_render::post {

namespace {

// The end height a crossing code bends the line to: toward the row before (+1/2) or after (−1/2).
std::optional<double> end_height(std::uint32_t code) {
  switch (code) {
    case 0:
    case 2:
    case 4:
      return std::nullopt;
    case 1:
      return 0.5;
    case 3:
      return -0.5;
    default:
      ov_base::fatal("edge_area: crossing code {} is not one of 0..4", code);
  }
}

// Adds the parts of [a, b] below (first) and above (second) the zero line that the segment from (x0, h0) to
// (x1, h1) covers.
void add_segment(double x0, double h0, double x1, double h1, double a, double b, std::pair<double, double>& out) {
  const double lo = std::max(x0, a);
  const double hi = std::min(x1, b);
  if (!(hi > lo)) return;
  const auto at = [&](double x) { return h0 + (h1 - h0) * (x - x0) / (x1 - x0); };
  const double ha = at(lo);
  const double hb = at(hi);
  const auto add = [&out](double width, double mean) {
    if (mean < 0.0) out.first += -mean * width;
    else out.second += mean * width;
  };
  if ((ha >= 0.0) == (hb >= 0.0) || ha == 0.0 || hb == 0.0) {
    add(hi - lo, (ha + hb) / 2.0);
    return;
  }
  const double root = lo + (hi - lo) * ha / (ha - hb);
  add(root - lo, ha / 2.0);
  add(hi - root, hb / 2.0);
}

std::uint8_t to_byte(double v) {
  return ov_base::saturating_cast<std::uint8_t>(ov_base::round_half_away(v * 255.0));
}

}  // namespace

std::pair<double, double> edge_area(std::uint32_t left_code, std::uint32_t right_code, double left_distance,
                                    double right_distance, double offset) {
  const std::optional<double> left = end_height(left_code);
  const std::optional<double> right = end_height(right_code);
  const double d = left_distance + right_distance + 1.0;
  const double a = left_distance;  // the pixel spans [a, a + 1] of the edge's [0, d]
  std::pair<double, double> out{0.0, 0.0};
  if (left && right && (*left > 0.0) != (*right > 0.0)) {
    add_segment(0.0, *left + offset, d, *right + offset, a, a + 1.0, out);
  } else {
    if (left) add_segment(0.0, *left + offset, d / 2.0, offset, a, a + 1.0, out);
    if (right) add_segment(d / 2.0, offset, d, *right + offset, a, a + 1.0, out);
  }
  // Sub-table offsets move the line out of the pixel's half; neither part can pass one half.
  return {std::min(out.first, 0.5), std::min(out.second, 0.5)};
}

std::vector<std::uint8_t> area_table() {
  std::vector<std::uint8_t> rgb(std::size_t{kAreaWidth} * kAreaHeight * 3, 0);
  for (std::uint32_t s = 0; s < kAreaSubTables; ++s) {
    for (std::uint32_t e1 = 0; e1 < 5; ++e1) {
      for (std::uint32_t e2 = 0; e2 < 5; ++e2) {
        for (std::uint32_t j = 0; j < kAreaBlock; ++j) {
          for (std::uint32_t i = 0; i < kAreaBlock; ++i) {
            const auto [red, green] =
                edge_area(e1, e2, double(i) * double(i), double(j) * double(j), kSubTableOffsets[s]);
            const std::size_t x = kAreaBlock * e1 + i;
            const std::size_t y = 5 * kAreaBlock * s + kAreaBlock * e2 + j;
            const std::size_t at = (y * kAreaWidth + x) * 3;
            rgb[at] = to_byte(red);
            rgb[at + 1] = to_byte(green);
          }
        }
      }
    }
  }
  return rgb;
}

std::array<bool, 4> unpack_edge_flags(std::uint32_t n, bool& found) {
  for (std::uint32_t bits = 0; bits < 16; ++bits) {
    const std::array<bool, 4> f = {(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0};
    const std::uint32_t packed = (f[0] + 3 * f[1]) + 7 * (f[2] + 3 * f[3]);
    if (packed == n) {
      found = true;
      return f;
    }
  }
  found = false;
  return {false, false, false, false};
}

std::uint8_t search_steps(std::uint32_t crossing, std::uint32_t along, bool toward_end) {
  bool crossing_found = false;
  bool along_found = false;
  const std::array<bool, 4> cross = unpack_edge_flags(crossing, crossing_found);
  const std::array<bool, 4> edge = unpack_edge_flags(along, along_found);
  if (!crossing_found || !along_found) return 0;
  // Crossings on the near texel's own leading side, then between the near and the far texel. The flags
  // are the texels' leading-side (left or top) edges, so toward lower coordinates the near texel's flag
  // lies between the two, and toward higher ones the far texel's does.
  const bool before_near = toward_end && (cross[1] || cross[3]);
  const bool between = toward_end ? (cross[0] || cross[2]) : (cross[1] || cross[3]);
  if (!edge[3] || before_near) return 0;
  if (!edge[2] || between) return 1;
  return 2;
}

std::vector<std::uint8_t> search_table() {
  std::vector<std::uint8_t> grey(std::size_t{kSearchWidth} * kSearchHeight, 0);
  constexpr std::uint32_t kHalf = kSearchWidth / 2;
  for (std::uint32_t y = 0; y < kSearchHeight; ++y) {
    for (std::uint32_t x = 0; x < kSearchWidth; ++x) {
      grey[std::size_t{y} * kSearchWidth + x] =
          x < kHalf ? search_steps(x, y, false) : search_steps(x - kHalf, y, true);
    }
  }
  return grey;
}

}  // namespace ov_render::post
