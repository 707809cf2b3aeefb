// This file defines the water presenter's processor side: the rivers file ("chunks/rivers.txt", one river a
// line: a point count n, then n points of x, z, level and half width) read into `River`s with their distance
// from the lower end, and `chunk_water_mesh`, which turns one chunk's water grid (with a 4 m border taken
// from its eight neighbours) into the surface mesh the renderer draws: levels, a flow field that runs
// downhill, smoothed three times, the distance along the nearest river, the surface extended past the
// banks, its slopes, then `ov_render::water::build_grid`.
//
//   const std::vector<water::River> rivers = water::parse_rivers(text);
//   water::WaterJob job{rivers_attachment, {nine chunk contents' attachments, slot 4 the chunk itself}};
//   std::optional<ov_render::water::WaterMesh> mesh = water::chunk_water_mesh(job);
#pragma once

#include "ov_platform/lane_attachment.hpp"
#include "ov_render/face/water.hpp"
#include "ov_world/chunk_data.hpp"

#include <array>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace ov_app::water {

inline constexpr std::string_view kRiversPath = "chunks/rivers.txt";

struct River {
  std::vector<double> x, z;
  std::vector<double> distance;  // along the centre line from the lower end
  std::vector<double> half_width;
};

// The rivers of a file's text, in line order; malformed lines are skipped without a message.
std::vector<River> parse_rivers(std::string_view text);

// The river list as it is shared: an attachment holding a `std::vector<River>`.
using RiverList = std::vector<River>;

// One chunk's water job: slot k holds the content of chunk (i - 1 + k mod 3, j - 1 + k / 3), as the
// chunk's own attachment (a `ChunkData`); slot 4 is the chunk itself. `rivers` holds a `RiverList`; none
// reads as no river.
struct WaterJob {
  std::shared_ptr<const ov_platform::LaneAttachment> rivers;
  std::array<std::shared_ptr<const ov_platform::LaneAttachment>, 9> slots;
};

// The grid sides: the chunk's 65 points and the 73 of the working grids (a border of 4).
inline constexpr int kPoints = 65;
inline constexpr int kBorder = 4;
inline constexpr int kWork = kPoints + 2 * kBorder;

// The flow field over the 73 × 73 level grid (NaN where dry): downhill differences, three smoothing
// passes, then speeds below 0.03 are still and the rest scaled to 16 × slope, at most 2 m/s.
std::vector<std::array<float, 2>> flow_field(const std::vector<float>& levels);

// The distance along the nearest river of each of the chunk's points (0 where the water is still).
std::vector<float> river_distances(const std::vector<River>& rivers, ov_world::ChunkCoord coord,
                                   const std::vector<std::array<float, 2>>& flow);

// The chunk's surface mesh; none when the chunk has no water. A job without its own chunk stops the
// program ("the chunk itself").
std::optional<ov_render::water::WaterMesh> chunk_water_mesh(const WaterJob& job);

}  // namespace ov_app::water
