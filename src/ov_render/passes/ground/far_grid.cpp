/*
 * Defines the index and skirt layout of a far tile and the mask lookup; vertices must follow the
 * order of `skirt_lines`, because `grid_indices` addresses them by position alone.
 */
#include "ov_render/face/ground/far_grid.hpp"

#include "ov_base/fatal.hpp"

#include <cstddef>

namespace ov_render::far {

LevelGrid level_grid(std::uint32_t level) {
  switch (level) {
    case 0: return {128, 8};
    case 1: return {64, 64};
    case 2: return {128, 32};
    default: ov_base::fatal("far tile level {} (0 to 2)", level);
  }
}

std::vector<SkirtLine> skirt_lines(std::uint32_t level) {
  const auto [n, s] = level_grid(level);
  std::vector<SkirtLine> lines;
  for (std::uint8_t axis = 0; axis < 2; ++axis) {
    // The spacing divides n, so p ends exactly on the far edge. Inner lines get both facings:
    // level 2 gives 16 lines, level 1 only its 4 edges.
    for (std::uint32_t p = 0; p <= n; p += s) {
      if (p < n) lines.push_back({axis, p, 1});
      if (p + s <= n) lines.push_back({axis, p + s, -1});
    }
  }
  return lines;
}

std::vector<std::uint32_t> grid_indices(std::uint32_t level) {
  const std::uint32_t n = level_grid(level).quads;
  const std::size_t line_count = skirt_lines(level).size();
  std::vector<std::uint32_t> out;
  out.reserve((std::size_t{n} * n + line_count * n) * 6);
  for (std::uint32_t r = 0; r < n; ++r) {
    for (std::uint32_t c = 0; c < n; ++c) {
      const std::uint32_t a = r * (n + 1) + c, b = (r + 1) * (n + 1) + c;
      out.insert(out.end(), {a, b, a + 1, a + 1, b, b + 1});
    }
  }
  for (std::uint32_t k = 0; k < line_count; ++k) {
    const std::uint32_t top = (n + 1) * (n + 1) + 2 * k * (n + 1), bottom = top + n + 1;
    for (std::uint32_t j = 0; j < n; ++j) {
      out.insert(out.end(), {top + j, bottom + j, top + j + 1, top + j + 1, bottom + j, bottom + j + 1});
    }
  }
  return out;
}

bool masked(std::span<const std::uint8_t> texels, const Vec4& t, float x, float z) {
  const float cx = (x - t[0]) / t[2], cz = (z - t[1]) / t[2];
  // Written as negations so that NaN is rejected too, before the casts below, which are undefined
  // for negative or NaN values.
  if (!(cx >= 0.0f) || !(cz >= 0.0f) || !(cx < t[3]) || !(cz < t[3])) return false;
  const auto side = static_cast<std::size_t>(t[3]);
  const std::size_t at = static_cast<std::size_t>(cz) * side + static_cast<std::size_t>(cx);
  return at < texels.size() && texels[at] > 127;
}

}  // namespace ov_render::far
