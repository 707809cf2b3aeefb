/*
 * Drives `add_chunk` and `remove_chunk` on real simulations and checks what they leave in the
 * climb edges, the props and the ground. Control over the climb-edge jobs comes from replacing the
 * `start_job` hook: `HeldJobs` stores the jobs for the test to run by ticket, `WorkerPool` runs
 * them on real threads, and an empty hook drops them where grids do not matter. A finished grid
 * reaches its slot only through `collect` or a tick, so a scenario is a chosen order of adds,
 * removes, runs and collections. `describe` turns the resulting state into one line to compare.
 */
#include "ov_sim/chunks.hpp"

#include "ov_sim/builder.hpp"
#include "ov_sim/empty_world.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/plain_world.hpp"
#include "ov_sim/systems/climb/edges.hpp"
#include "ov_sim/testing/resource_bytes.hpp"
#include "ov_sim/world_data.hpp"
#include "ov_world/chunk_file.hpp"
#include "ov_world/sample/chunk_writer.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

// A namespace of its own keeps these helpers apart from the other tests built in the same unit.
namespace ov_sim::chunks_cases {
namespace {

using ov_world::ChunkCoord;
using systems::climb::edges::ClimbEdges;
using Job = std::move_only_function<void()>;
using Chunk = std::shared_ptr<const ov_world::chunk_data::ChunkData>;

// A chunk as the chunk reader makes it from a written file: flat ground `height` metres high and, when
// `colliders` is not 0, that many colliders (ids 1 to colliders) along the chunk's middle row.
Chunk chunk(ChunkCoord c, double height = 0.0, std::uint64_t colliders = 0) {
  // The writer tags a section with this number, so it has to be the one under which the reader
  // looks for colliders; the props test depends on that when it expects `solids` to be set.
  constexpr std::uint8_t kCollidersSection = 8;
  ov_world::sample::ChunkFile f;
  f.coord = c;
  // File heights are whole steps of 1/256 m, and the cast drops the rest. A height of 2.5 becomes
  // 640 and reads back as exactly 2.5, which is why the ground tests can compare with `EXPECT_EQ`.
  f.heights = std::vector<std::int32_t>(ov_world::chunk_data::kGridCells, static_cast<std::int32_t>(height * 256));
  std::vector<ov_world::sample::FileCollider> entries;
  for (std::uint64_t k = 0; k < colliders; ++k) {
    // Positions use the same 256 steps to a metre and count from the chunk's corner: colliders
    // stand at x 0, 4, 8 and so on, with z at 32. The first one of chunk (1, 0) is therefore found
    // at (64, 32) in the world.
    entries.push_back(ov_world::sample::PlainCollider{.x = static_cast<std::int32_t>(k * 4 * 256), .z = 32 * 256});
  }
  // With no colliders the section is left out altogether, so the chunk read back has a null
  // `solids`, the case in which `add_chunk` makes an empty record.
  if (!entries.empty()) {
    f.sections.push_back({kCollidersSection, ov_world::sample::colliders_section(entries, false)});
  }
  ov_world::chunk_data::ChunkRead read =
      ov_world::chunk_file::read_chunk_file(ov_world::sample::write_chunk_file(f), c);
  // A reading problem fails the test here but does not stop it, as this function returns a value
  // and cannot use an `ASSERT` macro.
  EXPECT_EQ(read.problem, std::nullopt);
  return std::make_shared<const ov_world::chunk_data::ChunkData>(std::move(read.data));
}

// A fresh simulation over the plain terrain world.
Simulation simulation() {
  Simulation sim = new_simulation(OptionsRecord{.seed = 7, .options = WorldOptions::offline_start()});
  ground::insert_ground(sim.world, PlainWorld{});
  return sim;
}

// Keeps the jobs a world starts instead of running them, so that a test decides when each one runs.
struct HeldJobs {
  // A ticket works as an index because tickets count up from 0 in a new simulation and each
  // request starts one job. The hook must therefore be in place before the first chunk is added.
  std::vector<Job> jobs;  // by ticket; emptied once run

  void hold_for(ov_ecs::World& world) {
    // The hook keeps a pointer to this object, so the object must stay where it is for as long as
    // chunks are added to the world.
    world.resource_mut<ClimbEdges>().start_job = [this](Job job) { jobs.push_back(std::move(job)); };
  }
  // Runs the job of `ticket` on a thread of its own, as a job thread would, and waits for it.
  void run(std::uint64_t ticket) {
    // Moved into a local, the job is destroyed when this call returns, and whatever it still holds
    // goes with it.
    Job job = std::move(jobs.at(ticket));
    // The entry is emptied but not erased, so the later jobs keep their tickets as indexes.
    jobs.at(ticket) = nullptr;
    // The thread uses `job` by reference, which holds because the join comes before the local goes
    // out of scope. The join also makes the job's effects visible to the test thread.
    std::thread([&job] { job(); }).join();
  }
};

// A fixed set of threads running a world's jobs, as the job pool does, with a wait until all have run.
class WorkerPool {
 public:
  explicit WorkerPool(unsigned threads) {
    for (unsigned k = 0; k < threads; ++k) threads_.emplace_back([this] { work(); });
  }
  // Lets the workers finish the queue before they end: `stopping_` wakes them, but `work` returns
  // only once the queue is empty. A pool declared after its simulation is destroyed first, so its
  // threads are joined before the world goes.
  ~WorkerPool() {
    {
      std::lock_guard guard(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
  }
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void serve(ov_ecs::World& world) {
    world.resource_mut<ClimbEdges>().start_job = [this](Job job) {
      {
        std::lock_guard guard(mutex_);
        queue_.push_back(std::move(job));
        // Counted under the same lock that queues the job, so `wait_idle` cannot see a queued job
        // that is not yet counted.
        ++unfinished_;
      }
      wake_.notify_one();
    };
  }
  // Waits on the count and not on an empty queue, because the queue is already empty while the
  // last job is still running. The grids of the finished jobs still need a `collect` afterwards.
  void wait_idle() {
    std::unique_lock guard(mutex_);
    idle_.wait(guard, [this] { return unfinished_ == 0; });
  }

 private:
  void work() {
    std::unique_lock guard(mutex_);
    while (true) {
      // The predicate is checked again after each wake, so a spurious wake or a job already taken
      // by another worker only sends this one back to waiting.
      wake_.wait(guard, [this] { return stopping_ || !queue_.empty(); });
      // Reached with an empty queue only when the pool is stopping; with jobs left, the worker
      // goes on taking them.
      if (queue_.empty()) return;
      Job job = std::move(queue_.front());
      queue_.pop_front();
      // The lock is released while the job runs, so that workers can run jobs side by side and the
      // test thread can queue more.
      guard.unlock();
      job();
      job = nullptr;  // as the job pool does: the job is gone before the pool counts it done
      guard.lock();
      if (--unfinished_ == 0) idle_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<Job> queue_;            // guarded by mutex_
  std::size_t unfinished_ = 0;       // guarded by mutex_; queued or running
  bool stopping_ = false;            // guarded by mutex_
  std::vector<std::thread> threads_;
};

// The climb edges in a line: the counters, then each slot in key order, "pending" with its ticket or "ready".
std::string describe(const ClimbEdges& edges) {
  // A job stays in flight until its result is collected, not just until it has run; add and run
  // without a collection gives "next 1, in flight 1".
  std::string text = fmt::format("next {}, in flight {}:", edges.lane.next_ticket(), edges.lane.in_flight());
  for (const auto& [c, slot] : edges.slots) {
    if (const auto* pending = std::get_if<systems::climb::edges::Pending>(&slot)) {
      text += fmt::format(" ({}, {}) pending {}", c.i, c.j, pending->ticket);
    } else {
      text += fmt::format(" ({}, {}) ready", c.i, c.j);
    }
  }
  return text;
}

// Lists the coordinates in the map's own order, so a comparison checks that order as well as the
// set of keys.
std::vector<ChunkCoord> props_keys(const world_data::Props& props) {
  std::vector<ChunkCoord> keys;
  for (const auto& [c, record] : props.props) keys.push_back(c);
  return keys;
}

constexpr ChunkCoord kA{0, 0};
constexpr ChunkCoord kB{1, 0};

// One call of a scenario: add a chunk, remove one, run a held job, or collect.
struct Op {
  // `coord` is used by `Add` and `Remove` alone and `ticket` by `Run` alone; the helpers below
  // leave the unused ones at their defaults.
  enum Kind { Add, Remove, Run, Collect } kind;
  ChunkCoord coord{};
  std::uint64_t ticket = 0;
};
Op add(ChunkCoord c) { return {Op::Add, c}; }
Op remove(ChunkCoord c) { return {Op::Remove, c}; }
Op run(std::uint64_t g) { return {Op::Run, {}, g}; }
Op collect() { return {Op::Collect}; }

// Plays each row of calls on a world of its own and compares the end state. The rule under test is
// that a slot accepts only the grid of the ticket it waits for, whatever order the jobs finish in.
TEST(ClimbEdgeGenerations, AJobsGridReachesOnlyTheSlotThatStillWaitsForIt) {
  struct Case {
    const char* name;
    std::vector<Op> ops;
    const char* edges;
  };
  // An example traced: two adds of (0, 0) hand out tickets 0 and 1, and the slot waits for 1.
  // Running job 0 and collecting takes one job off the count, from 2 to 1, but its grid is
  // dropped, so the slot still reads "pending 1" and the next ticket is 2.
  const Case cases[] = {
      {"a result waits for the collection", {add(kA), run(0)}, "next 1, in flight 1: (0, 0) pending 0"},
      {"a collected result is filed", {add(kA), run(0), collect()}, "next 1, in flight 0: (0, 0) ready"},
      {"a job still running is not counted off", {add(kA), collect()}, "next 1, in flight 1: (0, 0) pending 0"},
      {"re-added: the first job's grid is dropped",
       {add(kA), add(kA), run(0), collect()},
       "next 2, in flight 1: (0, 0) pending 1"},
      {"re-added: the second job's grid is filed",
       {add(kA), add(kA), run(1), collect()},
       "next 2, in flight 1: (0, 0) ready"},
      {"re-added: a late first grid leaves the second in place",
       {add(kA), add(kA), run(1), collect(), run(0), collect()},
       "next 2, in flight 0: (0, 0) ready"},
      {"re-added after its grid came: pending again",
       {add(kA), run(0), collect(), add(kA)},
       "next 2, in flight 1: (0, 0) pending 1"},
      {"removed while its job runs: no slot comes back",
       {add(kA), remove(kA), run(0), collect()},
       "next 1, in flight 0:"},
      {"removed and re-added while its job runs",
       {add(kA), remove(kA), add(kA), run(0), collect()},
       "next 2, in flight 1: (0, 0) pending 1"},
      {"two chunks: each grid goes to its own chunk",
       {add(kA), add(kB), run(1), collect()},
       "next 2, in flight 1: (0, 0) pending 0 (1, 0) ready"},
      {"removing a chunk never added changes nothing", {add(kA), remove(kB)}, "next 1, in flight 1: (0, 0) pending 0"},
  };
  for (const Case& c : cases) {
    // A new simulation for each row starts the tickets at 0 again, which the ticket numbers in the
    // rows rely on.
    Simulation sim = simulation();
    HeldJobs held;
    held.hold_for(sim.world);
    for (const Op& op : c.ops) {
      switch (op.kind) {
        case Op::Add:
          add_chunk(sim.world, chunk(op.coord));
          break;
        case Op::Remove:
          remove_chunk(sim.world, op.coord);
          break;
        case Op::Run:
          held.run(op.ticket);
          break;
        case Op::Collect:
          systems::climb::edges::collect(sim.world.resource_mut<ClimbEdges>());
          break;
      }
    }
    EXPECT_EQ(describe(sim.world.resource<ClimbEdges>()), c.edges) << c.name;
  }
}

// No `collect` call here: the finished grid has to be filed by the tick schedule itself.
TEST(ClimbEdgeGenerations, TheTickFilesFinishedGrids) {
  Simulation sim = simulation();
  HeldJobs held;
  held.hold_for(sim.world);
  add_chunk(sim.world, chunk(kA));
  held.run(0);
  sim.tick_schedule.run(sim.world);
  EXPECT_EQ(describe(sim.world.resource<ClimbEdges>()), "next 1, in flight 0: (0, 0) ready");
}

TEST(ClimbEdgeGenerations, EveryAddStartsAJobHoldingAShareOfTheChunk) {
  Simulation sim = simulation();
  HeldJobs held;
  held.hold_for(sim.world);
  const Chunk a = chunk(kA);
  add_chunk(sim.world, a);
  add_chunk(sim.world, a);
  ASSERT_EQ(held.jobs.size(), 2u);
  // The count includes the shares held by `a` and by others; taking the difference after the jobs
  // are destroyed cancels those out and leaves one for each of the two jobs.
  const long with_jobs = a.use_count();
  held.jobs.clear();
  EXPECT_EQ(with_jobs - a.use_count(), 2) << "each job held a share of the content itself, not a copy";
}

TEST(ClimbEdgeGenerations, AHeldJobSharesTheChunkAndTheDefaultReachJudgesItsSlope) {
  // Terrain rising 1.43 m over a metre along x is below 0.999 × 1.44 (0.6 × the default climb height of
  // 2.4 m) and is not steep; 1.44 m is.
  for (const double rise : {1.43, 1.44}) {
    Simulation sim = simulation();
    HeldJobs held;
    held.hold_for(sim.world);
    ov_world::chunk_data::ChunkData data;
    data.coord = kA;
    // The heights are set directly, since `chunk` makes flat ground only and works in steps of
    // 1/256 m. In such steps a rise of 1.44 would be cut to 368/256 = 1.4375, which is below the
    // limit of 0.999 × 1.44 = 1.43856.
    data.heights.resize(65 * 65);
    // A row has 65 samples a metre apart, so `k % 65` is the distance along x, and the terrain is
    // level along z.
    for (std::size_t k = 0; k < data.heights.size(); ++k) data.heights[k] = static_cast<float>(rise * (k % 65));
    const Chunk a = std::make_shared<const ov_world::chunk_data::ChunkData>(std::move(data));
    add_chunk(sim.world, a);
    ASSERT_EQ(held.jobs.size(), 1u);
    EXPECT_GE(a.use_count(), 2) << "the held job shares the content";
    held.run(0);
    systems::climb::edges::collect(sim.world.resource_mut<ClimbEdges>());
    const auto& slot = sim.world.resource<ClimbEdges>().slots.at(kA);
    ASSERT_TRUE(std::holds_alternative<systems::climb::edges::Ready>(slot));
    const auto& grid = *std::get<systems::climb::edges::Ready>(slot).grid;
    // The point (10, 10) lies well inside the chunk, away from its borders. Masking with
    // `kMarkSteep` leaves other marks out of the comparison.
    EXPECT_EQ(systems::climb::edges::marks_at(grid, 10.0, 10.0) & systems::climb::edges::kMarkSteep,
              rise >= 1.44 ? systems::climb::edges::kMarkSteep : 0)
        << rise;
  }
}

// Destroys the simulation while its job has not yet run, then runs the job. The job has to own all
// it uses, as neither the world nor the lane exists by then.
TEST(ClimbEdgeGenerations, AJobOutlivesTheSimulationThatStartedIt) {
  // Declared outside the inner block, so that the job moved in by the hook survives the
  // simulation.
  std::optional<Job> job;
  std::weak_ptr<const ov_world::chunk_data::ChunkData> content;
  std::weak_ptr<systems::climb::edges::EdgesLane::Queue> queue;
  {
    Simulation sim = simulation();
    sim.world.resource_mut<ClimbEdges>().start_job = [&job](Job j) { job = std::move(j); };
    queue = sim.world.resource<ClimbEdges>().lane.queue();
    Chunk a = chunk(kA);
    content = a;
    // The local share is moved in and the chunk removed straight after, so once the block ends the
    // job is the only holder left.
    add_chunk(sim.world, std::move(a));
    remove_chunk(sim.world, kA);
  }
  ASSERT_TRUE(job.has_value());
  EXPECT_FALSE(content.expired());  // the job's share keeps the content alive
  EXPECT_FALSE(queue.expired());    // and the lane's queue
  std::thread([&job] { (*job)(); }).join();
  // `job` still exists at this point, so the content was released by running the job and not by
  // destroying it.
  EXPECT_TRUE(content.expired());
  EXPECT_TRUE(queue.expired());
}

// Plays the same calls with one worker and with eight and compares the bytes of the resources.
// With eight workers jobs may finish out of order, which must not show in the result.
TEST(ClimbEdgeGenerations, OneWorkerAndEightGiveTheSameWorld) {
  // Chunks come and go, some twice, while earlier jobs still run, and the grids are collected at times
  // the workers do not wait for; once every job has run and been collected, the worlds must agree.
  auto play = [](unsigned workers) {
    Simulation sim = simulation();
    WorkerPool pool(workers);
    pool.serve(sim.world);
    for (std::int32_t round = 0; round < 3; ++round) {
      for (std::int32_t k = 0; k < 24; ++k) {
        // The 24 values of `k` map to 24 different chunks, i from -2 to 3 and j from -1 to 2, so
        // each round touches each chunk once.
        const ChunkCoord c{k % 6 - 2, k / 6 - 1};
        // The removed chunks shift with the round: 0, 5, 10, 15 and 20 first, then 4, 9, 14 and
        // 19, then 3, 8, 13, 18 and 23. The last five stay out, so 19 slots remain at the end.
        if ((k + round) % 5 == 0) {
          remove_chunk(sim.world, c);
        } else {
          add_chunk(sim.world, chunk(c, 1.0 + round, static_cast<std::uint64_t>(k % 3)));
        }
        // Collects at `k` 0, 7, 14 and 21 of a round, taking whatever grids happen to be finished
        // then.
        if (k % 7 == 0) systems::climb::edges::collect(sim.world.resource_mut<ClimbEdges>());
      }
    }
    // The order matters: waiting first means that the final collection finds the results of all
    // jobs, so no slot is left pending and the bytes no longer depend on timing.
    pool.wait_idle();
    systems::climb::edges::collect(sim.world.resource_mut<ClimbEdges>());
    const ClimbEdges& edges = sim.world.resource<ClimbEdges>();
    EXPECT_EQ(edges.lane.in_flight(), 0u) << workers << " workers";
    for (const auto& [c, slot] : edges.slots) {
      EXPECT_TRUE(std::holds_alternative<systems::climb::edges::Ready>(slot)) << workers << " workers";
    }
    return ov_sim::testing::resource_bytes(sim.world);
  };
  const std::vector<std::uint8_t> one = play(1);
  EXPECT_EQ(play(8), one);
}

TEST(Props, HoldEveryAddedChunksOwnRecord) {
  Simulation sim = simulation();
  // The job is destroyed without running. The slots stay pending, which the props checks do not
  // look at.
  sim.world.resource_mut<ClimbEdges>().start_job = [](Job) {};
  const Chunk solid = chunk({5, 0}, 0.0, 3);
  const Chunk bare_a = chunk({0, 1});
  const Chunk bare_b = chunk({-3, 0});
  // Checks the setup first: the test needs one chunk with a record of its own and others without.
  ASSERT_NE(solid->solids, nullptr);
  ASSERT_EQ(bare_a->solids, nullptr);
  for (const Chunk& c : {solid, bare_a, bare_b}) add_chunk(sim.world, c);

  const world_data::Props& props = sim.world.resource<world_data::Props>();
  EXPECT_EQ(props_keys(props), (std::vector<ChunkCoord>{{-3, 0}, {5, 0}, {0, 1}}));  // rows, then columns
  EXPECT_EQ(props.props.at({5, 0}), solid->solids);                                  // shared, not copied
  for (const ChunkCoord c : {ChunkCoord{0, 1}, ChunkCoord{-3, 0}}) {
    ASSERT_NE(props.props.at(c), nullptr);
    EXPECT_EQ(*props.props.at(c), ov_world::chunk_data::ChunkSolids{});
  }
}

TEST(Props, KeepOneEntryPerChunkAndRememberEveryChunkSeen) {
  Simulation sim = simulation();
  sim.world.resource_mut<ClimbEdges>().start_job = [](Job) {};
  const Chunk older = chunk(kA, 0.0, 2);
  const Chunk newer = chunk(kA, 0.0, 4);
  add_chunk(sim.world, older);
  add_chunk(sim.world, newer);
  add_chunk(sim.world, chunk(kB));
  world_data::Props& props = sim.world.resource_mut<world_data::Props>();
  EXPECT_EQ(props.props.size(), 2u);
  EXPECT_EQ(props.props.at(kA), newer->solids);
  EXPECT_EQ(older->solids.use_count(), 1);  // only the older content's own share is left

  remove_chunk(sim.world, kA);
  // Taking out (9, 9), which was never added, must neither fail nor bring it into the seen set.
  remove_chunk(sim.world, {9, 9});
  EXPECT_EQ(props_keys(props), std::vector<ChunkCoord>{kB});
  EXPECT_EQ(props.seen, (std::set<ChunkCoord, world_data::ByRow>{kA, kB}));
}

// A world access that only notes the chunk calls it gets.
class NotingWorld : public EmptyWorld {
 public:
  // The list belongs to the test. The object itself is handed over to the world, so this pointer
  // is how the test gets to read the calls, and the list must live as long as calls are made.
  explicit NotingWorld(std::vector<std::string>* calls) : calls_(calls) {}
  void insert_chunk(ground::SharedChunk chunk) override { calls_->push_back(fmt::format("insert {}", chunk->coord)); }
  void remove_chunk(std::int32_t i, std::int32_t j) override {
    calls_->push_back(fmt::format("remove {}", ChunkCoord{i, j}));
  }

 private:
  std::vector<std::string>* calls_;
};

TEST(ChunksInTheWorld, ReachTheWorldAccessEvenWhenNothingElseChanges) {
  Simulation sim = simulation();
  sim.world.resource_mut<ClimbEdges>().start_job = [](Job) {};
  std::vector<std::string> calls;
  // Takes the place of the plain world that `simulation` put in, so the chunk calls arrive at this
  // object.
  ground::insert_ground(sim.world, NotingWorld(&calls));
  add_chunk(sim.world, chunk({2, -1}));
  remove_chunk(sim.world, {4, 4});  // never added
  remove_chunk(sim.world, {2, -1});
  EXPECT_EQ(calls, (std::vector<std::string>{"insert ChunkCoord { i: 2, j: -1 }", "remove ChunkCoord { i: 4, j: 4 }",
                                             "remove ChunkCoord { i: 2, j: -1 }"}));
}

TEST(ChunksInTheWorld, GiveThePlainWorldItsGround) {
  Simulation sim = simulation();
  sim.world.resource_mut<ClimbEdges>().start_job = [](Job) {};
  // Taken once and read after each change, so the differing answers come from changes to the world
  // behind the same resource.
  const ground::Ground& ground = sim.world.resource<ground::Ground>();
  add_chunk(sim.world, chunk({1, 0}, 5.0, 1));
  // Chunk (1, 0) begins at x = 64, so x = 70 lies 6 m inside it.
  EXPECT_EQ(ground->height_at(70.0, 10.0), 5.0);
  std::vector<ground::Solid> solids;
  ground->solids_near(64.0, 32.0, 1.0, solids);
  EXPECT_EQ(solids.size(), 1u);
  add_chunk(sim.world, chunk({1, 0}, 2.5));
  EXPECT_EQ(ground->height_at(70.0, 10.0), 2.5);
  // `solids` still holds the entry of the first query, so finding it empty also shows that the
  // query replaces the old contents.
  ground->solids_near(64.0, 32.0, 1.0, solids);
  EXPECT_TRUE(solids.empty());
  remove_chunk(sim.world, {1, 0});
  // With the chunk gone the plain world answers with its own height again, 0 here.
  EXPECT_EQ(ground->height_at(70.0, 10.0), 0.0);
}

TEST(ChunksInTheWorld, ANewSimulationHoldsNoChunk) {
  const Simulation sim = new_simulation(OptionsRecord{.seed = 1, .options = WorldOptions::offline_start()});
  EXPECT_EQ(describe(sim.world.resource<ClimbEdges>()), "next 0, in flight 0:");
  EXPECT_TRUE(sim.world.resource<world_data::Props>().props.empty());
  EXPECT_TRUE(sim.world.resource<world_data::Props>().seen.empty());
}

TEST(ChunksInTheWorldDeathTest, StopWithoutTheClimbEdges) {
  // The "threadsafe" style runs the test anew in a child process instead of going on from a plain
  // fork, which matters in a program that starts threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Simulation sim = simulation();
  sim.world.remove_resource<ClimbEdges>();
  EXPECT_DEATH(add_chunk(sim.world, chunk(kA)), "Resource does not exist: .*ClimbEdges");
}

}  // namespace
}  // namespace ov_sim::chunks_cases
