/*
 * Builds a minimal figure sheet and compares two figure frames by their bits rather than by value,
 * for tests that expect identical lists.
 */
#include "ov_render/testing/figure_lists.hpp"

#include <bit>
#include <cstring>
#include <utility>

namespace ov_render::testing {

figures::SheetShape one_part_sheet(std::uint32_t bones, std::vector<float> distances, std::size_t levels) {
  figures::SheetShape s;
  s.parts.push_back({});
  // With `levels` 3 the part lists levels 0, 1, 2 and `index_counts` is 6, 6, 6.
  for (std::uint32_t l = 0; l < levels; ++l) s.parts[0].push_back(l);
  s.index_counts.assign(levels, 6);
  s.bone_count = bones;
  s.joints.assign(bones, {0, 0, 0});
  s.distances = std::move(distances);
  s.radius = 1.0f;
  return s;
}

bool same_lists(const figures::FigureFrame& a, const figures::FigureFrame& b) {
  // Sizes come first, because the comparisons below read both frames up to the length of `a`.
  if (a.palette.size() != b.palette.size() || a.instances.size() != b.instances.size()) return false;
  if (std::memcmp(a.palette.data(), b.palette.data(), a.palette.size() * sizeof(figures::Row)) != 0) return false;
  for (std::size_t k = 0; k < a.instances.size(); ++k) {
    const figures::FigureInstance& x = a.instances[k];
    const figures::FigureInstance& y = b.instances[k];
    // Fields are compared one by one, so padding bytes cannot matter. Comparing the scale as bits
    // tells 0 from -0 and lets identical NaNs match.
    if (std::memcmp(&x.transform, &y.transform, sizeof(figures::Columns)) != 0 || x.parts != y.parts ||
        x.sheet != y.sheet || std::bit_cast<std::uint32_t>(x.scale) != std::bit_cast<std::uint32_t>(y.scale) ||
        x.bone_start != y.bone_start || x.look_start != y.look_start || x.look_word != y.look_word ||
        x.motion_key != y.motion_key || x.shadow_only != y.shadow_only) {
      return false;
    }
  }
  return true;
}

}  // namespace ov_render::testing
