/*
 * Holds the cave rules that worlds share, and the default of vouching for no plain patch.
 */
#include "ov_sim/ground.hpp"

#include <limits>

namespace ov_sim::ground {

std::optional<CaveSpan> WorldAccess::cave_span_from(std::optional<CaveHeights> cave, double ground) {
  if (!cave || cave->floor >= ground) return std::nullopt;
  // With the ground at 10, a ceiling of 7 is the roof; a ceiling of 10 gives infinity.
  const double roof = cave->ceiling < ground ? cave->ceiling : std::numeric_limits<double>::infinity();
  return CaveSpan{cave->floor, roof};
}

double WorldAccess::floor_over_span(std::optional<CaveSpan> span, double ground, std::optional<double> body) {
  if (!span) return ground;
  if (span->roof == std::numeric_limits<double>::infinity()) return span->floor;
  // Under a roof at 7, feet at 6.9 get the cave floor, feet at 6.96 the terrain.
  if (body && *body < span->roof - 0.05) return span->floor;
  return ground;
}

std::optional<PlainPatch> WorldAccess::plain_patch(double, double, double, double, double) const {
  return std::nullopt;
}

}  // namespace ov_sim::ground
