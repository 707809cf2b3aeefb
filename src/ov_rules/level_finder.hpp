// This file defines `LevelFinder`, the level of an experience total (`progress::level_of`) for code that asks
// many times in a run while the totals creep up.
#pragma once

#include "ov_rules/progress.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace ov_rules::progress {

// `level_of` over one threshold table for code that asks again and again while totals creep up: each of the
// four skill slots remembers the span of totals its last answer holds for, so a total still inside that span
// is answered with two comparisons instead of a search of the table. Every answer equals `level_of`'s. The
// table must outlive the finder.
class LevelFinder {
 public:
  explicit LevelFinder(std::span<const double> thresholds) : thresholds_(thresholds) {}

  // The level of `total` in skill slot `slot` (0 to 3).
  std::uint32_t level(std::size_t slot, double total) {
    // No experience (or not a number) is level 0 without a search, as in `level_of`.
    if (!(total > 0.0)) return 0;
    Span& span = spans_[slot];
    if (total >= span.low && total < span.high) return span.level;
    return find(span, total);
  }
  std::uint32_t overall(const Experience& totals) {
    std::uint32_t top = level(0, totals[0]);
    for (std::size_t i = 1; i < totals.size(); ++i) top = std::max(top, level(i, totals[i]));
    return top;
  }
  SkillLevels levels(const Experience& totals) {
    return {level(0, totals[0]), level(1, totals[1]), level(2, totals[2]), level(3, totals[3])};
  }

 private:
  // Totals in [low, high) above 0 have `level`; the empty span until the first search.
  struct Span {
    double low = 1.0;
    double high = 0.0;
    std::uint32_t level = 0;
  };
  std::uint32_t find(Span& span, double total);

  std::span<const double> thresholds_;
  std::array<Span, 4> spans_{};
};

}  // namespace ov_rules::progress
