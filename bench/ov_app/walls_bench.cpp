// The walls presenter's and the lamp selection's costs on the sample world's typical chunk
// (ov_world/sample/chunk_writer.hpp) and its lights file (ov_app/sample/sample_kit.hpp):
//   BM_PackWalls / BM_PlainWallFill   packing a built settlement's vertices (with lights and inner faces)
//                                     against a plain fill of as many `WallVertex`: per vertex the ratio
//                                     should stay at or below 3
//   BM_PlainWallFillInPlace           the same fill with each vertex's fields stored straight into the list,
//                                     as the packer stores them: the floor without the copy's stall (its
//                                     ratio is a second reading of the same figure)
//   BM_WallsJobs/1, BM_WallsJobs/8    the walls systems building 9 and 289 chunks (the jobs run on the
//                                     calling thread); the time per chunk ("per_chunk_ms") at 289 should stay
//                                     within 1.2× of that at 9
//   BM_SelectLamps / BM_PlainLampLoop the lamp selection against a plain loop over the same lamp cells: the
//                                     ratio should stay at or below 1.5
#include "ov_app/game/lights.hpp"
#include "ov_app/present/lights/chimneys.hpp"
#include "ov_app/present/lights/lamps.hpp"
#include "ov_app/present/lights/light_set.hpp"
#include "ov_app/present/walls/building_walls.hpp"
#include "ov_app/sample/sample_kit.hpp"
#include "ov_buildings/build_meshes.hpp"
#include "ov_world/chunk_file.hpp"
#include "ov_world/sample/chunk_writer.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>

namespace {

using ov_app::walls::WallVertex;

// Made on the first call and then shared. The object is allocated and never freed, so no
// destructor runs at exit. Callers that need another coordinate must copy it.
const ov_world::chunk_data::ChunkData& sample_chunk() {
  static const auto& chunk = *new ov_world::chunk_data::ChunkData(
      ov_world::chunk_file::read_chunk_file(ov_world::sample::write_chunk_file(ov_world::sample::typical_chunk({0, 0})),
                                            {0, 0})
          .data);
  return chunk;
}

// Settles the sample chunk's building draws first, because the mesh builder takes the settling
// records as input. It dereferences `kit_draws`, so the sample chunk must carry them. The result
// is cached, and its size is the vertex count that the fills and the packer are all measured
// against.
const std::vector<ov_buildings::build::BuildingVertex>& built_settlement() {
  static const auto& built = *new std::vector<ov_buildings::build::BuildingVertex>([] {
    const auto& draws = *sample_chunk().kit_draws;
    const auto settles = ov_buildings::settle::plan_settling(draws);
    return ov_buildings::build::build_meshes(draws, settles.records);
  }());
  return built;
}

void BM_PlainWallFill(benchmark::State& state) {
  const std::size_t count = built_settlement().size();
  std::vector<WallVertex> out;
  // Room is reserved up front and `clear` keeps the capacity, so no pass of the timed loop
  // reallocates.
  out.reserve(2 * count);
  // Runs on across passes and wraps from 65535 to 0, which is well defined for an unsigned type.
  // The changing value keeps the stored vertices from being constants.
  std::uint16_t value = 0;
  for (auto _ : state) {
    out.clear();
    for (std::size_t i = 0; i < count; ++i) {
      ++value;
      WallVertex v;
      v.position = {static_cast<float>(value), 1.0f, 2.0f};
      v.color = {value, value, value, value};
      v.layer = {static_cast<std::uint8_t>(value), 1, 2, 3};
      out.push_back(v);
    }
    benchmark::DoNotOptimize(out.data());
  }
  // The rate flag multiplies the count by the iterations and divides by the time, and the invert
  // flag turns that into seconds per vertex. With 1000 vertices, 10 iterations and 20 µs in total,
  // that is 20 µs / 10000 = 2e-9, printed as 2n.
  state.counters["per_vertex_ns"] = benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate |
                                                                                       benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlainWallFill);

void BM_PlainWallFillInPlace(benchmark::State& state) {
  const std::size_t count = built_settlement().size();
  std::vector<WallVertex> out;
  out.reserve(2 * count);
  std::uint16_t value = 0;
  for (auto _ : state) {
    out.clear();
    for (std::size_t i = 0; i < count; ++i) {
      ++value;
      // The reference stays valid only until the list reallocates. It is used up before the next
      // `emplace_back`, and the reserve above rules out growth anyway.
      WallVertex& v = out.emplace_back();
      v.position = {static_cast<float>(value), 1.0f, 2.0f};
      v.color = {value, value, value, value};
      v.layer = {static_cast<std::uint8_t>(value), 1, 2, 3};
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["per_vertex_ns"] = benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate |
                                                                                       benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlainWallFillInPlace);

// Packs the same settlement on every pass into lists that keep their capacity, so the figure
// covers packing and not allocation.
void BM_PackWalls(benchmark::State& state) {
  const auto& built = built_settlement();
  // The light bytes are made once outside the loop, from four copies of the default light, so
  // building that list is not part of the packing time.
  const std::vector<std::uint8_t> hours =
      ov_app::walls::light_byte_list(std::vector<ov_app::walls::WallLightBytes>(4, ov_app::walls::kDefaultLight));
  ov_app::walls::WallMeshes out;
  out.walls.reserve(2 * built.size());
  out.surface21_walls.reserve(built.size());
  for (auto _ : state) {
    // Both output lists are emptied before each pass, so a pass starts from the same state as the
    // one before and the reserved room is enough again.
    out.walls.clear();
    out.surface21_walls.clear();
    ov_app::walls::pack_settlement(built, hours, out);
    benchmark::DoNotOptimize(out.walls.data());
  }
  // Divides by the number of input vertices, not by what the packer wrote, so the cost of extra
  // inner faces counts against the vertex they came from. The plain fills use the same divisor,
  // which makes the ratio direct.
  state.counters["per_vertex_ns"] = benchmark::Counter(static_cast<double>(built.size()),
                                                       benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
}
BENCHMARK(BM_PackWalls);

// Each iteration gets a new world, built with the timing paused, so every chunk starts without
// walls. Reusing a world would time chunks that had already been built.
void BM_WallsJobs(benchmark::State& state) {
  const auto rings = static_cast<std::int32_t>(state.range(0));
  // A square of chunks around the origin: 1 ring gives 3 × 3 = 9 and 8 rings give 17 × 17 = 289.
  const double chunks = (2.0 * rings + 1) * (2.0 * rings + 1);
  for (auto _ : state) {
    state.PauseTiming();
    ov_ecs::World world;
    world.init_resource<ov_world::settle::Pending>();
    ov_app::lights::LightSet set;
    ov_app::smoke::Chimneys chimneys;
    ov_app::lights::apply_lights(set, chimneys, ov_app::sample::sample_lights(rings));
    // The set is filled and marked before the move below, because from then on the world owns it.
    set.loaded = true;
    world.insert_resource(std::move(set));
    ov_app::walls::WallJobs jobs;
    // Runs the job before returning, so its whole cost falls inside the timed schedule runs and no
    // thread has to be waited for.
    jobs.start = [](std::move_only_function<void()> job) { job(); };
    world.insert_resource(std::move(jobs));
    ov_ecs::Schedule schedule("walls");
    // The chain fixes the order, so chunks marked in a run are seen by the build system in that
    // same run.
    schedule.add_systems(ov_ecs::chain(ov_ecs::system<ov_app::walls::mark_walls>(),
                                       ov_ecs::system<ov_app::walls::build_walls>()));
    if (!schedule.initialize(world)) state.SkipWithError("schedule");
    for (std::int32_t j = -rings; j <= rings; ++j) {
      for (std::int32_t i = -rings; i <= rings; ++i) {
        ov_world::streaming::Chunk chunk;
        chunk.coord = {i, j};
        // `auto` makes a copy here, which is needed: the coordinate is changed and the data moved
        // into the entity, while the shared sample chunk must stay as it is.
        auto data = sample_chunk();
        data.coord = chunk.coord;
        world.spawn(std::move(chunk), ov_world::chunk_data::ChunkContent::make(std::move(data)));
      }
    }
    state.ResumeTiming();
    const auto began = std::chrono::steady_clock::now();
    for (int run = 0; run < 3; ++run) schedule.run(world);
    // Time for all three runs together, divided by the chunks. Each iteration overwrites the
    // counter, so the reported value is that of the last one.
    state.counters["per_chunk_ms"] =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count() / chunks;
    state.PauseTiming();
    // Guards the figure: if the three runs did not deliver walls for each chunk, say 280 of 289,
    // the time per chunk would look too good, so the benchmark reports an error instead.
    if (world.resource<ov_app::walls::WallJobs>().delivered != static_cast<std::uint32_t>(chunks)) {
      state.SkipWithError("not every chunk got its walls");
    }
    state.ResumeTiming();
  }
}
// The arguments are ring counts, not chunk counts. The iteration count is fixed at 3, so the
// costly paused setup is not repeated as often as the library would choose.
BENCHMARK(BM_WallsJobs)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(3);

// Shared by both lamp benchmarks and returned as mutable, because the selection writes its result
// into the set. The plain loop only reads it.
ov_app::lights::LightSet& lamp_set() {
  static auto& set = *new ov_app::lights::LightSet([] {
    ov_app::lights::LightSet s;
    ov_app::smoke::Chimneys chimneys;
    ov_app::lights::apply_lights(s, chimneys, ov_app::sample::sample_lights(8));
    return s;
  }());
  return set;
}

constexpr std::array<double, 3> kFocus{40.0, 0.0, 30.0};

// Visits the 3 × 3 block of cells around cell (0, 0) and adds up each lamp's distance to the focus
// on the ground plane, ignoring height. A lamp at x 0, z 0 adds hypot(-40, -30) = 50.
void BM_PlainLampLoop(benchmark::State& state) {
  const auto& set = lamp_set();
  for (auto _ : state) {
    double sum = 0.0;
    for (std::int32_t j = -1; j <= 1; ++j) {
      for (std::int32_t i = -1; i <= 1; ++i) {
        const auto cell = set.lamp_cells.find({i, j});
        // A cell with no entry in the map is skipped. Using `find` also avoids adding empty cells
        // to the shared set.
        if (cell == set.lamp_cells.end()) continue;
        // Cells hold indices into `set.lamps`, so the two must come from the same `apply_lights`
        // call.
        for (const std::uint32_t index : cell->second) {
          const auto& lamp = set.lamps[index];
          sum += std::hypot(lamp.x - kFocus[0], lamp.z - kFocus[2]);
        }
      }
    }
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_PlainLampLoop);

void BM_SelectLamps(benchmark::State& state) {
  auto& set = lamp_set();
  ov_app::lights::LampInputs in;
  in.time_of_day = 0.7;
  // The same focus as the plain loop, so both work around the same spot.
  in.focus = kFocus;
  for (auto _ : state) {
    ov_app::lights::select_lamps_at(set, in);
    benchmark::DoNotOptimize(set.block);
  }
}
BENCHMARK(BM_SelectLamps);

}  // namespace
