// This file defines the cave haze field: `update_cave_haze` keeps a 256 × 256 grid of 1 m cells over a
// window around the focus, each cell the daylight share of the air there (near 1 at a cave's openings,
// falling off deeper inside) and the height below which the cell counts as inside the cave. The window
// re-centres once the focus is 48 m from its centre; the field is recomputed only when the window moves or
// the chunk contents under it change, and stays empty without a covered cave point. `sync_cave_haze`
// hands it to the renderer's cave haze pass when its version or the render origin's height changed.
#pragma once

#include "ov_app/frame/focus.hpp"
#include "ov_ecs/ecs.hpp"
#include "ov_render/face/weather.hpp"
#include "ov_world/chunk_content.hpp"
#include "ov_world/play_state.hpp"
#include "ov_world/streaming.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace ov_app::cave_haze {

inline constexpr std::int32_t kSide = 256;
inline constexpr std::size_t kCells = std::size_t{kSide} * kSide;
inline constexpr float kNoTop = -1.0e9f;

// A chunk under the window: its coordinate and content identity (held, so the address stays unique).
struct WindowChunk {
  std::int32_t i = 0;
  std::int32_t j = 0;
  std::shared_ptr<const ov_platform::LaneAttachment> content;
  friend bool operator==(const WindowChunk&, const WindowChunk&) = default;
};

// One cell: daylight share and top height (world); (0, −1e9) without haze.
struct HazeCell {
  float light = 0.0f;
  float top = kNoTop;
  friend bool operator==(const HazeCell&, const HazeCell&) = default;
};

// Resource of the play world.
struct CaveHaze {
  std::optional<std::array<double, 2>> origin;                  // world x, z of cell (0, 0)
  std::optional<std::pair<std::uint64_t, std::uint32_t>> uploaded;  // version and origin height key; the sync's
  std::optional<std::uint64_t> index_counter;
  std::vector<WindowChunk> chunks;  // sorted by j, i, identity; empty without a cave layer
  std::vector<HazeCell> cells;      // row by row along z: cell (cx, cz) at cz × 256 + cx
  std::uint64_t version = 0;        // raised at every reset of the field
  bool any = false;                 // some cell holds haze
};

// The window corner for a focus at (x, z): `kept` while the focus is less than 48 m from its centre on both
// axes, else the focus rounded to whole metres (halves away from zero) less 128.
std::array<double, 2> window_corner(std::optional<std::array<double, 2>> kept, double x, double z);

// The field over the window with corner `corner` from the contents of the chunks (i, j) listed with them
// (65 × 65 grids, a chunk's corner at (64 i, 64 j)). Empty without a covered cell.
struct FieldChunk {
  std::int32_t i = 0;
  std::int32_t j = 0;
  const ov_world::chunk_data::ChunkData* data = nullptr;
};
// Writes `cells` (65536, already reset) and gives whether any cell got a value.
bool build_field(std::array<double, 2> corner, const std::vector<FieldChunk>& chunks, std::vector<HazeCell>& cells);

using HazeFocus = FocusQuery;
using HazeChunks = ov_ecs::Query<const ov_world::streaming::Chunk&, const ov_world::chunk_data::ChunkContent&>;
using HazeChanged = ov_ecs::Query<ov_ecs::Entity, ov_ecs::Changed<ov_world::chunk_data::ChunkContent>>;

void update_cave_haze(ov_ecs::ResMut<CaveHaze> haze, ov_ecs::Res<ov_world::streaming::ChunkIndex> index,
                      HazeFocus focus, HazeChunks chunks, HazeChanged changed);

// The render origin's height as the upload key: the bits of y folded to 32 (low half xor high half).
std::uint32_t height_key(double origin_y);

// The texels of the field for a render origin at height `origin_y`: (light, top − y), −1e9 kept.
void haze_texels(const std::vector<HazeCell>& cells, double origin_y, std::vector<std::array<float, 2>>& out);

// The frame sync's hand-in to the renderer's pass, through the weather passes' hand-over, whose prepare step
// writes it: corner and active flag each frame, the light map when due (its texels made only then, into the
// record); the map counts as written for its version and height only when the record's map is one the pass
// takes (`ov_render::cave_haze::takes_light`), known the same frame.
void sync_cave_haze(ov_ecs::World& play_world, ov_render::weather::HandOver& weather);

}  // namespace ov_app::cave_haze
