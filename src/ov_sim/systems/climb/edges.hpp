// This file defines `ClimbEdges`, the resource that holds the climb-edge grid of every chunk the simulation
// holds, the lane whose jobs build one chunk's grid each (`EdgesLane`) and the system that files finished
// grids under their chunks (`collect_climb_edges`).
//
// How a grid travels: `ov_sim::add_chunk` starts a job on the "climb-edges" lane (`ov_platform::JobLane`) and
// marks the chunk's slot pending with the job's ticket; the job builds the grid on a job thread and appends
// (ticket, grid) to the lane's finished list; once per tick the system takes every finished grid and installs
// each one whose ticket its chunk's slot still waits for. A chunk removed, or added again, while its job runs
// no longer waits for that ticket, so the old grid is dropped when it comes.
//
// A grid marks, per 2 m cell, steep terrain, solids, solids with a top and ladders (`build_edge_grid`), so
// climbing checks can skip the world probes where nothing is marked. The tick's system waits for every job in
// flight before it files the results: a chunk's grid is there from the first tick that sees the chunk, however
// busy the job threads are, so the climbing reads the same marks on every run.
//
// Names: `slots` are what the simulation interface calls the resource's chunk entries.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_platform/job_lane.hpp"
#include "ov_platform/jobs.hpp"
#include "ov_platform/lane_attachment.hpp"
#include "ov_world/chunk_coord.hpp"
#include "ov_world/chunk_solids.hpp"

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ov_world::chunk_data {
struct ChunkData;
}  // namespace ov_world::chunk_data

namespace ov_sim::systems::climb::edges {

// The climb marks of one chunk over 2 m cells: the cell at column x, row z is
// cells[(z − z0) × width + (x − x0)]. Never changed once built.
struct EdgeGrid {
  std::vector<std::uint8_t> cells;  // width × height mark bytes, row by row
  std::int32_t x0 = 0;              // first column, a 2 m cell index along world x
  std::int32_t z0 = 0;              // first row, a 2 m cell index along world z
  std::int32_t width = 0;
  std::int32_t height = 0;
  // The chunk's ladders as it holds them: the world access has no ladder query, so the climbing finds the
  // ladders to step onto here. Not part of the marks.
  std::vector<ov_world::chunk_data::LadderProp> ladders;
  friend bool operator==(const EdgeGrid&, const EdgeGrid&) = default;
};

// The marks of a cell byte.
inline constexpr std::uint8_t kMarkSteep = 1;   // steep terrain, or a chunk whose terrain is not judged
inline constexpr std::uint8_t kMarkSolid = 2;   // a collider's square covers the cell
inline constexpr std::uint8_t kMarkTopped = 4;  // the same, for a collider with a finite top
inline constexpr std::uint8_t kMarkLadder = 8;  // a ladder's box covers the cell

// The 2 m cell index of a world coordinate: floor(v / 2), clamped to 32 bits, NaN giving 0.
std::int32_t edge_cell(double v);

// Builds the grid of one chunk: its own 32 × 32 cells, widened to the boxes of its colliders and ladders.
// `threshold` is the rise in metres over one metre of terrain from which a square counts as steep (tested
// at 0.999 × threshold). A chunk with a cave layer, or without a full height grid, is steep all over. Pure;
// safe on any thread.
EdgeGrid build_edge_grid(const ov_world::chunk_data::ChunkData& chunk, double threshold);

// The marks of the cell holding (x, z) in `grid`; 0 outside it.
std::uint8_t marks_at(const EdgeGrid& grid, double x, double z);

// One climb-edges job: the chunk's content under a fresh attachment id (flag 1), and the step, 0.6 × the
// tuning's climb height in metres.
struct ClimbEdgesRequest {
  std::shared_ptr<const ov_platform::LaneAttachment> chunk;  // never null
  double step = 0.0;
};

// The lane's byte forms (edges_wire.cpp): the request's 12 bytes with the chunk as the message's one
// attachment, and a grid from its bytes or the first error's text (edges_wire.hpp tells the texts).
ov_platform::LaneMessage encode_climb_request(const ClimbEdgesRequest& request);
std::expected<EdgeGrid, std::string> decode_edge_grid(std::span<const std::uint8_t> bytes);

// The lane's name.
inline constexpr std::string_view kClimbEdgesLane = "climb-edges";

using EdgesLane = ov_platform::JobLane<ClimbEdgesRequest, EdgeGrid>;

// A chunk whose grid is awaited from the job of this ticket.
struct Pending {
  std::uint64_t ticket = 0;
  friend bool operator==(const Pending&, const Pending&) = default;
};

// A chunk whose grid is installed.
struct Ready {
  std::shared_ptr<const EdgeGrid> grid;  // never null
};

using EdgeSlot = std::variant<Pending, Ready>;

// The job's work: the grid of the request's chunk. Pure; safe on any thread.
EdgeGrid grid_of(const ClimbEdgesRequest& request);

// The climb-edge grids of the chunks in the simulation and the "climb-edges" lane whose jobs build them.
// Starts empty.
struct ClimbEdges {
  EdgesLane lane{kClimbEdgesLane, &encode_climb_request, &decode_edge_grid};
  // One entry per chunk the simulation holds, ordered by column, then row.
  std::map<ov_world::ChunkCoord, EdgeSlot> slots;
  // Where jobs run: the job pool; a test may hold them or run them on threads of its own.
  std::function<void(std::move_only_function<void()>)> start_job = ov_platform::jobs::spawn;
};

// Starts the job that builds the grid of `chunk` under the lane's next ticket and marks the chunk's slot
// pending with it, releasing a grid the slot held.
void request_edges(ClimbEdges& edges, std::shared_ptr<const ov_world::chunk_data::ChunkData> chunk, double reach);

// Files every finished grid: each one whose ticket a pending slot waits for becomes that slot's grid; the
// others (the chunk has left or asked again since) are dropped. The lane counts them off its jobs in flight.
void collect(ClimbEdges& edges);

// Waits until every job in flight has given its grid, then files them all as `collect` does.
void collect_all(ClimbEdges& edges);

// The climb-edges system: `collect_all` once per tick. Waiting keeps the grids the same on every run and
// thread count; a job takes well under a millisecond.
//
// Place: set `PlayerItems`, after the player's dealings in trade, before the player's actions read the grids.
void collect_climb_edges(ov_ecs::ResMut<ClimbEdges> edges);

}  // namespace ov_sim::systems::climb::edges
