// This file defines the world's waterfalls as the waterfall file (`chunks/falls.txt`) lists them, one a line,
// and how strongly they wet and foam the cliffs and ground near them: `segment_influence_at`, the largest
// influence of any fall at a point, which the cliff and ground mesh builders ask for each vertex.
//
// A line of the file holds seven numbers: x, z, direction x, direction z, top, bottom, width. Lines starting
// with "#" (after white space) are comments; words that are not numbers are skipped; a line of another
// count of numbers, or with an infinite or NaN one, is no fall.
#pragma once

#include "ov_world/text_lines.hpp"

#include <optional>
#include <span>

namespace ov_world {

// One waterfall, in world metres. The drop is top − bottom.
struct Fall {
  double x = 0.0;            // reference point, where the water leaves the edge
  double z = 0.0;
  double direction_x = 0.0;  // the way the water flows, in plan; used as written, not normalised
  double direction_z = 0.0;
  double top = 0.0;          // height of the top of the fall
  double bottom = 0.0;       // height of its foot
  double width = 0.0;

  friend bool operator==(const Fall&, const Fall&) = default;
};

// The next fall of the waterfall file's lines, skipping lines that are none; nothing when the lines are
// used up.
std::optional<Fall> next_fall(TextLines& lines);

// The influence of the falls at world point (x, y, z), 0 to 1: the largest of any fall's (0 with no fall
// near). Strongest low in the fall's band, fading to its sides, behind its edge and at the end of its reach.
double segment_influence_at(std::span<const Fall> falls, double x, double y, double z);

}  // namespace ov_world
