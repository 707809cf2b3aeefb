// This file defines `LevelCurve`, the resource of the cumulative experience thresholds that the builder makes
// from the tuning and that the blows, the awards, the items and the waves read.
#pragma once

#include "ov_rules/progress.hpp"

namespace ov_sim {

// The level curve: the cumulative experience thresholds of levels 0 to 1,000 and the progress parameters of
// the tuning they were built from. Systems name it "curve". Never changed after the build.
struct LevelCurve : ov_rules::progress::ProgressTable {};

}  // namespace ov_sim
