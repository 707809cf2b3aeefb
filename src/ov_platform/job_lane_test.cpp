/*
 * Exercises lanes through their tickets, the frame budget, replacement and the release of what a
 * job holds. Deferred jobs run inside the collecting call, while spawned ones run on the pool or,
 * through spawn_on, on threads the test starts itself to control the order of events. The frame
 * budget is kept outside the lane, so some tests reset it around their work.
 */
#include "ov_platform/job_lane.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace ov_platform {
namespace {

using Lane = JobLane<int, int>;

LaneMessage encode_int(const int& v) {
  LaneMessage m;
  // The cast keeps the low eight bits, so only values from 0 to 255 survive a round trip.
  m.bytes = {static_cast<std::uint8_t>(v)};
  return m;
}
std::expected<int, std::string> decode_int(std::span<const std::uint8_t> bytes) {
  if (bytes.size() != 1) return std::unexpected(std::string("one byte"));
  return bytes[0];
}

TEST(JobLane, StartsEmptyAndCountsTickets) {
  Lane lane("test-lane", encode_int, decode_int);
  EXPECT_EQ(lane.name(), "test-lane");
  EXPECT_EQ(lane.next_ticket(), 0u);
  EXPECT_EQ(lane.in_flight(), 0u);
  EXPECT_EQ(lane.encode(7).bytes, std::vector<std::uint8_t>{7});
  EXPECT_EQ(lane.decode(std::vector<std::uint8_t>{9}).value(), 9);
  EXPECT_EQ(lane.defer(1), 0u);
  EXPECT_EQ(lane.defer(2), 1u);
  EXPECT_EQ(lane.in_flight(), 2u);
  const auto taken = lane.collect([](const int& v) { return v * 10; });
  ASSERT_EQ(taken.size(), 2u);
  EXPECT_EQ(taken[0], (std::pair<std::uint64_t, int>{0, 10}));
  EXPECT_EQ(taken[1], (std::pair<std::uint64_t, int>{1, 20}));
  EXPECT_EQ(lane.in_flight(), 0u);
}

TEST(JobLane, CollectsPoolAnswers) {
  Lane lane("test-lane", encode_int, decode_int);
  for (int i = 0; i < 20; ++i) lane.spawn(i, [](const int& v) { return v + 1; });
  std::vector<std::pair<std::uint64_t, int>> all;
  // The deadline turns a lost answer into a failed size check instead of an endless loop.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (all.size() < 20 && std::chrono::steady_clock::now() < until) {
    for (auto& a : lane.collect([](const int& v) { return v; })) all.push_back(a);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(all.size(), 20u);
  // Pool jobs may finish in any order, so each answer is checked against its own ticket: request 5
  // has ticket 5 and must give 6.
  for (const auto& [ticket, answer] : all) EXPECT_EQ(static_cast<std::uint64_t>(answer), ticket + 1);
  EXPECT_EQ(lane.in_flight(), 0u);
}

TEST(JobLane, RunsQueuedJobsOnlyWhileTheFrameBudgetLasts) {
  Lane lane("test-lane", encode_int, decode_int);
  for (int i = 0; i < 10; ++i) lane.defer(i);
  const auto slow = [](const int& v) {
    std::this_thread::sleep_for(std::chrono::microseconds(1500));
    return v;
  };
  jobs::reset_frame_budget();
  const auto first = lane.collect(slow);
  EXPECT_GE(first.size(), 1u);
  EXPECT_LE(first.size(), 3u);  // 1.5 ms each: the budget of 4.0 ms is spent by the third
  // Ten jobs were queued and at most three ran, so the collection can only have stopped because
  // the budget ran out.
  EXPECT_FALSE(jobs::frame_budget_left());
  // With the budget spent, one queued job still runs each time.
  const auto second = lane.collect(slow);
  EXPECT_EQ(second.size(), 1u);
  jobs::reset_frame_budget();
  std::size_t total = first.size() + second.size();
  // Each pass runs at least one job, so the loop ends however long the sleeps really take.
  while (total < 10) {
    jobs::reset_frame_budget();
    total += lane.collect(slow).size();
  }
  EXPECT_EQ(total, 10u);
  EXPECT_EQ(lane.in_flight(), 0u);
  jobs::reset_frame_budget();
}

TEST(JobLane, AnswersOfAReplacedLaneStayInItsOldQueue) {
  Lane lane("test-lane", encode_int, decode_int);
  // This copy of the handle keeps the old queue alive after the lane is replaced, as a running
  // job's handle would.
  const auto old_queue = lane.queue();
  lane.defer(5);
  lane = Lane("test-lane", encode_int, decode_int);
  EXPECT_NE(lane.queue(), old_queue);
  old_queue->finish(0, 99);
  // An empty result shows that neither the late answer 99 nor the deferred request 5 reached the
  // new queue.
  EXPECT_TRUE(lane.collect([](const int& v) { return v; }).empty());
  EXPECT_EQ(lane.next_ticket(), 0u);
}

TEST(JobLane, CollectAllRunsTheQueuedJobsAndWaitsForTheRunningOnes) {
  Lane lane("test-lane", encode_int, decode_int);
  std::vector<std::move_only_function<void()>> held;
  // Keeps the jobs without running them, so tickets 0 and 2 stay in flight until the late thread
  // calls them.
  const auto hold = [&held](std::move_only_function<void()> job) { held.push_back(std::move(job)); };
  const auto plus_one = [](const int& v) { return v + 1; };
  lane.spawn_on(hold, 10, plus_one);
  lane.defer(20);
  lane.spawn_on(hold, 30, plus_one);
  // The held jobs run on threads of their own, later than the collection starts to wait for them.
  std::thread late([&held] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    for (auto& job : held) job();
  });
  jobs::reset_frame_budget();
  // The deferred 20 is answered on this thread as 40; with three jobs in flight, the wait then
  // lasts until both held jobs have added theirs.
  auto taken = lane.collect_all([](const int& v) { return v * 2; });
  late.join();
  // Finishing order differs from ticket order here, so the pairs are sorted by ticket before
  // comparing.
  std::sort(taken.begin(), taken.end());
  EXPECT_EQ(taken, (std::vector<std::pair<std::uint64_t, int>>{{0, 11}, {1, 40}, {2, 31}}));
  EXPECT_EQ(lane.in_flight(), 0u);
  EXPECT_TRUE(lane.collect_all([](const int& v) { return v; }).empty());  // nothing in flight: no wait
  jobs::reset_frame_budget();
}

TEST(JobLane, AJobLetsGoOfItsRequestBeforeItsAnswerCanBeCollected) {
  JobLane<std::shared_ptr<const int>, int> lane("test-lane", nullptr, nullptr);
  std::move_only_function<void()> held;
  auto record = std::make_shared<const int>(4);
  const std::weak_ptr<const int> watch = record;
  bool released_first = false;
  // The record is moved in, leaving the job with the only strong reference; a copy kept by the
  // test would stop the weak pointer from ever expiring.
  lane.spawn_on([&held](std::move_only_function<void()> job) { held = std::move(job); }, std::move(record),
                [](const std::shared_ptr<const int>& v) { return *v; });
  std::thread checker([&] {
    std::unique_lock guard(lane.queue()->lock);
    lane.queue()->posted.wait(guard, [&] { return !lane.queue()->finished.empty(); });
    // Read as soon as the answer is visible and with the queue's lock still held, so a request
    // released only after finishing could be caught here.
    released_first = watch.expired();
  });
  std::thread([&held] { held(); }).join();  // the job object itself lives on in `held`
  checker.join();
  EXPECT_TRUE(released_first);
  EXPECT_EQ(lane.queue().use_count(), 1);  // the job's handle on the queue is gone too
}

}  // namespace
}  // namespace ov_platform
