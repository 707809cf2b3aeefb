// This file defines the map's fog of war: `MapFog`, the map screen's copy of the explored cells and the life
// of its fog picture (wanted, being built on the "map fog" lane, finished, shown), and the steps that move
// it along: `sync_fog` when the map opens, `choose_fog_window` each frame, `request_fog` and `collect_fog`
// for the lane; and the picture itself, `render_fog`, a 1024 × 1024 RGBA picture of one square window of
// the grid painted like the map's parchment with a ragged brown rim along the explored land, clear over
// explored cells. The lane carries jobs and answers in the wire codec's fixed-width little-endian forms.
//
// The picture is deterministic: the same grid and window give the same bytes on every machine (the noise
// is integer hashing on 32-bit wrapping values).
#pragma once

#include "ov_platform/job_lane.hpp"
#include "ov_platform/lane_attachment.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ov_app::ui::screens::map::fog {

inline constexpr char kFogLane[] = "map fog";
inline constexpr std::uint32_t kFogPixels = 1024;
inline constexpr std::size_t kFogBytes = std::size_t{kFogPixels} * kFogPixels * 4;  // 4 MiB
// The largest grid side the map copies: one byte a cell, 256 MiB. A larger grid shows wholly fogged.
inline constexpr std::uint64_t kMostFogSide = 16384;
// The window side used when zoomed in on a larger grid, and the step its corner moves in.
inline constexpr std::uint32_t kWindowCells = 256;
inline constexpr std::uint32_t kWindowStep = 32;

// A square of the grid in cells: first column, first row, side. A span of 0 stands for the whole grid.
struct FogWindow {
  std::uint32_t x0 = 0, y0 = 0, span = 0;
  bool operator==(const FogWindow&) const = default;
};

// One fog picture to build: its own copy of the grid (side × side bytes, nonzero explored) and the window.
struct FogJob {
  std::vector<std::uint8_t> grid;
  std::uint32_t side = 0;
  FogWindow window;
};

using FogPicture = std::vector<std::uint8_t>;
using FogLane = ov_platform::JobLane<FogJob, FogPicture>;

// The job request: u32 side; u64 n; n grid bytes; u32 x0; u32 y0; u32 span.
ov_platform::LaneMessage encode_fog_job(const FogJob& job);
// The answer: u64 n; n picture bytes; nothing after.
std::vector<std::uint8_t> encode_fog_picture(const FogPicture& picture);
// Reads an answer; fails with the wire codec's length error, or "{n} bytes left over".
std::expected<FogPicture, std::string> decode_fog_picture(std::span<const std::uint8_t> bytes);

// The fog picture of `job`: 1024 rows of 1024 RGBA pixels, rows from the window's low z. A grid shorter than
// side × side stops the program.
FogPicture render_fog(const FogJob& job);

// The map screen's fog state.
struct MapFog {
  std::vector<std::uint8_t> cells;  // side × side bytes, 1 = explored
  std::size_t seen = 0;             // entries of the discovery record's recent list already applied
  std::uint32_t side = 0;           // cells a side at the last copy; 0 for none
  FogWindow window;                 // the window the next picture must cover
  bool dirty = false;               // a new picture is wanted
  struct Job {
    std::uint64_t ticket = 0;
    FogWindow window;
  };
  std::optional<Job> job;  // the picture being built
  struct Finished {
    FogPicture picture;
    FogWindow window;
  };
  std::optional<Finished> picture;   // finished, not yet written into the overlay layer
  std::optional<FogWindow> shown;    // the window of the picture in the overlay layer
  bool warned_side = false;          // the warning for a grid too large to copy was logged
};

// What the discovery record holds of the explored cells: the side, the bit grid (row by row, bit k of byte
// k / 8 for cell k) and the cells revealed lately, in order. A recent list that starts with `overflow`
// lost cells: the copy is repainted from the bit grid.
struct Explored {
  std::uint64_t side = 0;
  std::span<const std::uint8_t> bits;
  std::span<const std::uint32_t> recent;
  std::uint32_t overflow = 0xFFFFFFFFu;
};

// Brings `fog` up to date when the map opens. A new side or a shorter recent list starts the copy again
// (clearing the shown picture); newly revealed cells set `dirty`. A side above `kMostFogSide` leaves no copy
// (side 0, the map wholly fogged) and logs one warning.
void sync_fog(MapFog& fog, const Explored& explored);

// The view that the fog window is chosen for, in world metres: the grid's origin and extent, and the world
// rectangle the map area shows.
struct FogView {
  double origin = 0, extent = 0;
  double x0 = 0, z0 = 0, x1 = 0, z1 = 0;
};

// Chooses the window of the next picture: the whole grid, or on a grid above 256 cells shown at under 153.6
// cells, a 256-cell window on a multiple of 32 (the one being built or shown kept while it still holds the
// view). A change sets `dirty`.
void choose_fog_window(MapFog& fog, const FogView& view);

// Puts a job on `lane` when a picture is wanted and none is being built; `start` runs the job (the job pool
// in the game, a test's queue in tests).
template <class Start>
void request_fog(MapFog& fog, FogLane& lane, Start&& start) {
  if (!fog.dirty || fog.side == 0 || fog.job) return;
  fog.dirty = false;
  FogWindow window = fog.window.span == 0 ? FogWindow{0, 0, fog.side} : fog.window;
  FogJob job{fog.cells, fog.side, window};
  const std::uint64_t ticket = lane.spawn_on(std::forward<Start>(start), std::move(job), &render_fog);
  fog.job = MapFog::Job{ticket, window};
}

// Takes the lane's finished pictures: the one of the job in flight becomes `picture`, others are dropped.
// A picture that is not 4 MiB is dropped with a warning, and the job is forgotten so that the next is asked.
void collect_fog(MapFog& fog, FogLane& lane);

// Takes the finished picture to write into the overlay layer, marking its window shown.
std::optional<FogPicture> take_fog_picture(MapFog& fog);

}  // namespace ov_app::ui::screens::map::fog
