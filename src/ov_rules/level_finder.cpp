#include "ov_rules/level_finder.hpp"

#include <algorithm>
#include <limits>

namespace ov_rules::progress {

std::uint32_t LevelFinder::find(Span& span, double total) {
  if (!(total > 0.0)) return 0;
  // The same search as `level_of`; the level holds from the threshold at or below the total up to the next.
  const auto above = std::upper_bound(thresholds_.begin(), thresholds_.end(), total);
  const std::size_t index = static_cast<std::size_t>(above - thresholds_.begin());
  span.low = index > 0 ? thresholds_[index - 1] : -std::numeric_limits<double>::infinity();
  span.high = index < thresholds_.size() ? thresholds_[index] : std::numeric_limits<double>::infinity();
  span.level = static_cast<std::uint32_t>(index) - 1u;
  return span.level;
}

}  // namespace ov_rules::progress
