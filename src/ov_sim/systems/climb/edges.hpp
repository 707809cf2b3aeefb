// This file defines `ClimbEdges`, the resource that holds the climb-edge grid of every chunk the simulation
// holds, the background job that builds one chunk's grid (`ClimbEdgesJob`) and the system that files finished
// grids under their chunks (`collect_climb_edges`).
//
// How a grid travels: `ov_sim::add_chunk` gives the chunk a new generation, marks its slot pending with it and
// starts a job; the job builds the grid on a job thread and appends (generation, grid) to the record it shares
// with the resource; once per tick the system takes every finished result and installs each one whose
// generation its chunk's slot still waits for. A chunk removed, or added again, while its job runs no longer
// waits for that generation, so the old result is dropped when it comes.
//
// A grid marks, per 2 m cell, steep terrain, solids, solids with a top and ladders (`build_edge_grid`), so
// climbing checks can skip the world probes where nothing is marked. The tick's system waits for every job in
// flight before it files the results: a chunk's grid is there from the first tick that sees the chunk, however
// busy the job threads are, so the climbing reads the same marks on every run.
//
// Names: `slots` are what the simulation interface calls the resource's chunk entries, and a generation is the
// job number of the climbing Parts' "climb-edges" lane.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_platform/lane_attachment.hpp"
#include "ov_world/chunk_coord.hpp"
#include "ov_world/chunk_solids.hpp"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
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

// A finished job's result: its generation and the grid it built.
struct FinishedEdges {
  std::uint64_t generation = 0;
  std::shared_ptr<const EdgeGrid> grid;
};

// What the resource shares with its running jobs. Jobs hold their own share, so the record outlives a
// resource dropped or replaced while they run.
struct EdgeResults {
  std::mutex mutex;
  std::condition_variable posted;       // notified once for each result appended
  std::vector<FinishedEdges> finished;  // guarded by mutex; in the order the jobs finished

  // Appends a result and wakes one waiter.
  void post(FinishedEdges result);
  // Takes every result, leaving the list empty.
  std::vector<FinishedEdges> take();
};

// A chunk whose grid is awaited from the job of this generation.
struct Pending {
  std::uint64_t generation = 0;
  friend bool operator==(const Pending&, const Pending&) = default;
};

// A chunk whose grid is installed.
struct Ready {
  std::shared_ptr<const EdgeGrid> grid;  // never null
};

using EdgeSlot = std::variant<Pending, Ready>;

// One background job: builds the grid of one chunk and posts it under its generation.
struct ClimbEdgesJob {
  // A share of the chunk's content, under a fresh attachment id with flag 1.
  std::shared_ptr<const ov_platform::LaneAttachment> chunk;
  double reach = 0.0;  // metres; 0.6 × the tuning's climb height
  std::shared_ptr<EdgeResults> results;
  std::uint64_t generation = 0;

  // Builds the grid, lets go of the chunk, then posts the result and lets go of the shared record. Run once,
  // on any thread.
  void run();
};

// Where a job is started. The game runs jobs on the job pool; a test may run them on threads of its own.
using StartJob = std::function<void(ClimbEdgesJob job)>;

// Starts `job` on the program's job pool.
void start_on_job_pool(ClimbEdgesJob job);

// The climb-edge grids of the chunks in the simulation and the jobs that build them. Starts empty.
struct ClimbEdges {
  std::shared_ptr<EdgeResults> results = std::make_shared<EdgeResults>();
  std::uint64_t next_generation = 0;  // given to the next job
  std::uint64_t in_flight = 0;        // jobs started whose result has not been collected
  // One entry per chunk the simulation holds, ordered by column, then row.
  std::map<ov_world::ChunkCoord, EdgeSlot> slots;
  StartJob start_job = start_on_job_pool;
};

// Starts the job that builds the grid of `chunk` under a new generation and marks the chunk's slot pending
// with it, releasing a grid the slot held.
void request_edges(ClimbEdges& edges, std::shared_ptr<const ov_world::chunk_data::ChunkData> chunk, double reach);

// Files every finished result: each one whose generation a pending slot waits for becomes that slot's grid;
// the others (the chunk has left or asked again since) are dropped. Counts every result off the jobs in flight.
void collect(ClimbEdges& edges);

// Waits until every job in flight has posted its result, then files them all as `collect` does.
void collect_all(ClimbEdges& edges);

// The climb-edges system: `collect_all` once per tick. Waiting keeps the grids the same on every run and
// thread count; a job takes well under a millisecond.
//
// Place: set `PlayerItems`, after the player's dealings in trade, before the player's actions read the grids.
void collect_climb_edges(ov_ecs::ResMut<ClimbEdges> edges);

}  // namespace ov_sim::systems::climb::edges
