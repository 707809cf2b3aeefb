// This file defines the chimneys, the points from which houses give off smoke: `Chimneys`, the play world's
// resource of them grouped by chunk, and `build_chimneys`, which makes them from the `s` lines of the lights
// file (light_set.hpp) when it has been read. Each chimney copies the household schedule in force: the default
// (lamps lit from gloom 0.5, up at 6.0, to bed at 22.5) until the first `b` line, then that of the last `b`
// line that read as a building. The effects presenter reads the chimneys and keeps its own emission state in
// `carry`, `rate` and `puffing`.
#pragma once

#include "ov_world/chunk_coord.hpp"
#include "ov_world/chunk_index.hpp"

#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ov_app::smoke {

// One chimney of the lights file.
struct Chimney {
  std::optional<float> gloom_threshold;  // copied from the schedule in force
  float wake = 6.0f;                     // hours, copied from the schedule in force
  float bed = 22.5f;
  std::optional<std::uint32_t> meal;  // the line's fifth number when it is >= 0, truncated and saturated
  double x = 0.0;                     // the smoke's source point, world metres
  double y = 0.0;
  double z = 0.0;
  std::uint32_t id = 0;  // hash of the position rounded down to tenths of a metre
  float carry = 0.0f;    // a hash fraction in [0, 1) at load; then the effects presenter's emission carry
  float rate = 0.0f;     // written by the effects presenter
  bool first = false;    // the first chimney after a `b` line, or before any
  bool puffing = false;  // written by the effects presenter
  std::uint8_t style = 0;  // 1 or 2 when the fourth number truncates to it, else 0
  friend bool operator==(const Chimney&, const Chimney&) = default;
};

// Resource of the play world: the chimneys by the chunk of their x and z, in file order.
struct Chimneys {
  std::unordered_map<ov_world::ChunkCoord, std::vector<Chimney>, ov_world::streaming::ChunkCoordHash> chimney_cells;
  std::uint64_t chimney_count = 0;
};

// The identity and starting carry of a chimney at (x, y, z).
struct ChimneyHash {
  std::uint32_t id = 0;
  float carry = 0.0f;
};
ChimneyHash chimney_hash(double x, double y, double z);

// The chimneys of the lights file's text, in file order.
std::vector<Chimney> chimneys_of(std::string_view text);

// Replaces the chimneys with those of the lights file's text.
void build_chimneys(Chimneys& chimneys, std::string_view text);

}  // namespace ov_app::smoke
