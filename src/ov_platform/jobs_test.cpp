#include "ov_platform/jobs.hpp"

#include "ov_base/thread_name.hpp"
#include "ov_platform/internal/job_pool.hpp"
#include "ov_platform/testing/helpers.hpp"
#include "ov_platform/testing/job_workers.hpp"

#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace ov_platform::jobs {
namespace {

using ov_platform::testing::eventually;

TEST(Jobs, WorkersAreProcessorsLessTwoWithinOneAndThirtyTwo) {
  struct Case {
    unsigned processors;
    unsigned workers;
  };
  const Case cases[] = {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 2}, {8, 6}, {33, 31}, {34, 32}, {256, 32}};
  for (const Case& c : cases) EXPECT_EQ(workers_for(c.processors), c.workers) << c.processors << " processors";
  EXPECT_GE(workers(), 1u);
  EXPECT_LE(workers(), 32u);
  EXPECT_EQ(workers(), workers_for(processors()));
}

// A process held to a few processors (a container's set, `taskset`) counts those, not the machine's: the
// calling thread is held to one, then two of the processors it may use, on a thread of its own.
TEST(Jobs, ProcessorsAreThoseTheThreadMayRunOn) {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
  std::vector<int> cpus;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &allowed)) cpus.push_back(cpu);
  }
  ASSERT_FALSE(cpus.empty());
  EXPECT_EQ(processors_now(), cpus.size());
  EXPECT_GE(processors(), 1u);
  std::vector<unsigned> seen;
  std::thread held([&] {
    cpu_set_t mask;
    CPU_ZERO(&mask);
    for (std::size_t n = 0; n < std::min<std::size_t>(cpus.size(), 2); ++n) {
      CPU_SET(cpus[n], &mask);
      if (sched_setaffinity(0, sizeof mask, &mask) != 0) return;
      seen.push_back(processors_now());
    }
  });
  held.join();
  if (seen.empty()) GTEST_SKIP() << "this system lets no thread be held to one processor";
  EXPECT_EQ(seen[0], 1u);
  if (seen.size() > 1) {
    EXPECT_EQ(seen[1], 2u);
  }
}

// Calls a part function through the same borrowed reference as `split`.
template <class Part>
void split_on(ov_platform::internal::JobPool& pool, std::uint64_t n, Part& part) {
  pool.split(n, {&part, [](void* context, std::uint64_t index) { (*static_cast<Part*>(context))(index); }});
}

class PoolSizes : public ::testing::TestWithParam<unsigned> {};

TEST_P(PoolSizes, SplitRunsEveryIndexExactlyOnce) {
  ov_platform::internal::JobPool pool(GetParam());
  for (const std::uint64_t n : {0u, 1u, 2u, 3u, 7u, 100u, 1000u}) {
    std::vector<std::atomic<int>> runs(n);
    auto part = [&](std::uint64_t i) { runs[i].fetch_add(1); };
    split_on(pool, n, part);
    for (std::uint64_t i = 0; i < n; ++i) ASSERT_EQ(runs[i].load(), 1) << "n = " << n << ", index " << i;
  }
}

TEST_P(PoolSizes, SpawnedTasksRunOnJobThreads) {
  ov_platform::internal::JobPool pool(GetParam());
  std::mutex mutex;
  std::vector<std::string> names;  // guarded by mutex
  for (int i = 0; i < 8; ++i) {
    pool.spawn([&] {
      std::lock_guard lock(mutex);
      names.push_back(ov_base::current_thread_name());
    });
  }
  ASSERT_TRUE(eventually([&] {
    std::lock_guard lock(mutex);
    return names.size() == 8;
  }));
  for (const std::string& name : names) EXPECT_TRUE(name.starts_with("job-")) << name;
}

TEST_P(PoolSizes, SplitCompletesWhileEveryJobThreadIsBusy) {
  ov_platform::internal::JobPool pool(GetParam());
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  for (unsigned i = 0; i < GetParam(); ++i) pool.spawn([released] { released.wait(); });
  std::atomic<int> sum{0};
  auto part = [&](std::uint64_t i) { sum.fetch_add(static_cast<int>(i)); };
  split_on(pool, 10, part);
  EXPECT_EQ(sum.load(), 45) << "the caller runs every part itself";
  release.set_value();
}

INSTANTIATE_TEST_SUITE_P(Jobs, PoolSizes, ::testing::Values(1u, 2u, 4u),
                         [](const auto& info) { return std::to_string(info.param) + "Workers"; });

TEST(Jobs, OneThreadRunsTasksInOrderAndSplitSharesOvertakeWaitingTasks) {
  ov_platform::internal::JobPool pool(1);
  std::mutex mutex;
  std::vector<std::string> order;  // guarded by mutex
  const auto record = [&](std::string what) {
    std::lock_guard lock(mutex);
    order.push_back(std::move(what));
  };
  std::promise<void> release;
  pool.spawn([gate = release.get_future().share()] { gate.wait(); });
  for (int i = 0; i < 3; ++i) pool.spawn([&, i] { record("task " + std::to_string(i)); });

  // Part 0 runs on the splitting thread and waits until the job thread has run part 1, which it can only do
  // once the blocking task is over: its share must come before the three waiting tasks.
  std::atomic<bool> part0_started{false};
  std::atomic<bool> part1_ran{false};
  auto part = [&](std::uint64_t i) {
    if (i == 1) {
      record("part 1");
      part1_ran.store(true);
    } else {
      part0_started.store(true);
      eventually([&] { return part1_ran.load(); });
    }
  };
  std::thread splitter([&] {
    // The splitter claims index 0 first, so the job thread's share claims index 1.
    split_on(pool, 2, part);
  });
  ASSERT_TRUE(eventually([&] { return part0_started.load(); }));
  release.set_value();
  splitter.join();
  ASSERT_TRUE(eventually([&] {
    std::lock_guard lock(mutex);
    return order.size() == 4;
  }));
  EXPECT_EQ(order, (std::vector<std::string>{"part 1", "task 0", "task 1", "task 2"}));
}

// A program's end stops its pool: a running job is waited for and the jobs still queued never start; a job
// that outlives the limit makes the stop report it.
TEST(Jobs, AStopWaitsForTheRunningJobsAndStartsNoQueuedOne) {
  ov_platform::internal::JobPool pool(1);
  std::atomic<bool> started{false};
  std::atomic<bool> finished{false};
  std::atomic<bool> queued_ran{false};
  pool.spawn([&] {
    started.store(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    finished.store(true);
  });
  pool.spawn([&] { queued_ran.store(true); });
  ASSERT_TRUE(eventually([&] { return started.load(); }));
  EXPECT_TRUE(pool.stop(std::chrono::seconds(30)));
  EXPECT_TRUE(finished.load()) << "the stop returned before the running job";
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(queued_ran.load());

  ov_platform::internal::JobPool stuck(1);
  std::promise<void> release;
  std::atomic<bool> held{false};
  stuck.spawn([&held, gate = release.get_future().share()] {
    held.store(true);
    gate.wait();
  });
  ASSERT_TRUE(eventually([&] { return held.load(); }));
  EXPECT_FALSE(stuck.stop(std::chrono::milliseconds(20)));
  release.set_value();
  EXPECT_TRUE(stuck.stop(std::chrono::seconds(30)));
}

TEST(Jobs, GlobalSpawnAndSplitUseTheProgramsPool) {
  std::atomic<int> ran{0};
  spawn([&] { ran.fetch_add(1); });
  std::vector<int> squares(50);
  split(squares.size(), [&](std::uint64_t i) { squares[i] = static_cast<int>(i * i); });
  EXPECT_EQ(squares[7], 49);
  EXPECT_EQ(squares[49], 2401);
  EXPECT_TRUE(eventually([&] { return ran.load() == 1; }));
}

TEST(Jobs, ExceptionsInTasksAndPartsStopTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        spawn([] { throw std::runtime_error("the mesh had no vertices"); });
        std::this_thread::sleep_for(std::chrono::seconds(10));
      },
      "the mesh had no vertices");
  EXPECT_DEATH(split(4,
                     [](std::uint64_t i) {
                       if (i == 2) throw std::runtime_error("part 2 failed");
                     }),
               "part 2 failed");
}

TEST(FrameBudget, RunsOutAtFourMillisecondsPerThread) {
  reset_frame_budget();
  EXPECT_TRUE(frame_budget_left());
  spend_frame_budget(3.999);
  EXPECT_TRUE(frame_budget_left());
  reset_frame_budget();
  spend_frame_budget(1.5);
  spend_frame_budget(2.5);
  EXPECT_FALSE(frame_budget_left()) << "4.0 ms spent is not below 4.0";
  bool other_thread_left = false;
  std::thread other([&] { other_thread_left = frame_budget_left(); });
  other.join();
  EXPECT_TRUE(other_thread_left) << "the budget is per thread";
  reset_frame_budget();
  EXPECT_TRUE(frame_budget_left());
}

TEST(Jobs, ScopedWorkersTakeTheProgramsJobsWhileTheyLive) {
  std::promise<void> release;
  std::atomic<bool> second_ran{false};
  {
    ov_platform::testing::ScopedJobWorkers workers(1);
    // The one thread is held by the first task, so the second waits, however many threads the program's
    // own pool has.
    spawn([gate = release.get_future().share()] { gate.wait(); });
    spawn([&] { second_ran.store(true); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(second_ran.load());
    release.set_value();
    ASSERT_TRUE(eventually([&] { return second_ran.load(); }));
  }
  // The program's pool is back.
  std::atomic<bool> ran{false};
  spawn([&] { ran.store(true); });
  EXPECT_TRUE(eventually([&] { return ran.load(); }));
}

}  // namespace
}  // namespace ov_platform::jobs
