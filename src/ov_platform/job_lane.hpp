// This file defines `JobLane`, a named queue of background jobs of one kind with the encoder and decoder of
// its messages, and `LaneQueue`, the lock-guarded part a lane shares with its jobs. A job is handed out by
// ticket: on the job pool (`spawn`), or queued for the main thread (`defer`). Either way its answer lands
// in the queue's finished list, and the lane's owner takes the finished answers once per frame or tick
// with `collect`, which first runs queued jobs on the calling thread while its frame budget lasts (the
// first one always) and charges their time to the budget. A lane whose answers must all be in before the
// owner goes on (so that what it files never depends on how busy the job threads are) takes them with
// `collect_all`, which runs every queued job and then waits for the jobs still running.
//
// A lane is rebuilt by replacing it whole: jobs still running keep the old queue alive through their own
// handle, and their answers land there and are dropped with it, never reaching the new lane.
//
// Jobs take the request and give the answer as records in memory; the encoder and decoder give the byte
// forms for when a job is carried as bytes (`LaneMessage`, "ov_platform/lane_attachment.hpp").
#pragma once

#include "ov_platform/jobs.hpp"
#include "ov_platform/lane_attachment.hpp"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ov_platform {

// The part of a lane shared with its jobs: answers of finished jobs and jobs queued for the main thread.
template <class Request, class Answer>
struct LaneQueue {
  std::mutex lock;                                         // guards every member below
  std::vector<std::pair<std::uint64_t, Answer>> finished;  // (ticket, answer), in the order they finished
  std::deque<std::pair<std::uint64_t, Request>> pending;   // (ticket, request), first in first out
  std::uint64_t answered = 0;                              // answers ever appended
  std::condition_variable posted;                          // notified after each answer appended

  // Appends the answer of job `ticket` and wakes a waiting `collect_all`.
  void finish(std::uint64_t ticket, Answer answer) {
    {
      std::lock_guard guard(lock);
      finished.emplace_back(ticket, std::move(answer));
      ++answered;
    }
    posted.notify_all();
  }
};

// A named lane of background jobs of one kind.
template <class Request, class Answer>
class JobLane {
 public:
  using Queue = LaneQueue<Request, Answer>;
  using Encode = LaneMessage (*)(const Request&);
  using Decode = std::expected<Answer, std::string> (*)(std::span<const std::uint8_t>);
  // Computes a job's answer; runs on a job thread or on the main thread, so it must be safe to share.
  using Body = std::function<Answer(const Request&)>;

  JobLane(std::string_view name, Encode encode, Decode decode)
      : queue_(std::make_shared<Queue>()), name_(name), encode_(encode), decode_(decode) {}

  const std::shared_ptr<Queue>& queue() const { return queue_; }
  std::uint64_t next_ticket() const { return next_ticket_; }
  std::uint64_t in_flight() const { return in_flight_; }
  std::string_view name() const { return name_; }
  Encode encoder() const { return encode_; }
  Decode decoder() const { return decode_; }

  // The request's byte form and attachments.
  LaneMessage encode(const Request& request) const { return encode_(request); }
  // An answer from its byte form, or the decoder's error text.
  std::expected<Answer, std::string> decode(std::span<const std::uint8_t> bytes) const { return decode_(bytes); }

  // Hands `request` to the job pool, where `body` computes the answer; returns the job's ticket.
  std::uint64_t spawn(Request request, Body body) { return spawn_on(jobs::spawn, std::move(request), std::move(body)); }

  // As `spawn`, handing the job to `start` (called once with the job as a `std::move_only_function<void()>`)
  // instead of the job pool, so that a test can run a lane's jobs on a pool of the size it needs.
  template <class Start>
  std::uint64_t spawn_on(Start&& start, Request request, Body body) {
    const std::uint64_t ticket = take_ticket();
    std::forward<Start>(start)(std::move_only_function<void()>(
        [queue = queue_, ticket, request = std::move(request), body = std::move(body)]() mutable {
          Answer answer = body(request);
          // Let go of the request, and then of the queue, as soon as they are done with: once the answer can
          // be collected the job holds no share of what the request carried, so a record its owner has
          // dropped is freed by then.
          { [[maybe_unused]] const Request spent = std::move(request); }
          std::shared_ptr<Queue> held = std::move(queue);
          held->finish(ticket, std::move(answer));
        }));
    return ticket;
  }

  // Queues `request` to be run on the thread that collects the lane; returns the job's ticket.
  std::uint64_t defer(Request request) {
    const std::uint64_t ticket = take_ticket();
    std::lock_guard guard(queue_->lock);
    queue_->pending.emplace_back(ticket, std::move(request));
    return ticket;
  }

  // Runs queued jobs with `body` on the calling thread, the first always and further ones while the frame
  // budget has time left, charging each job's time to the budget; then takes every finished answer,
  // leaving the list empty, and counts them off the jobs in flight. Answers come in the order they
  // finished.
  std::vector<std::pair<std::uint64_t, Answer>> collect(const Body& body) {
    std::unique_lock guard(queue_->lock);
    bool first = true;
    while (!queue_->pending.empty() && (first || jobs::frame_budget_left())) {
      first = false;
      run_first_pending(guard, body);
    }
    return take_finished(guard);
  }

  // Runs every queued job with `body` on the calling thread (charging the frame budget as `collect` does,
  // but whatever is left of it), waits until every job in flight has finished, and takes every answer.
  // Must not be called from a job of this lane's pool, which might be the one waited for.
  std::vector<std::pair<std::uint64_t, Answer>> collect_all(const Body& body) {
    std::unique_lock guard(queue_->lock);
    while (!queue_->pending.empty()) run_first_pending(guard, body);
    queue_->posted.wait(guard, [this] { return queue_->finished.size() >= in_flight_; });
    return take_finished(guard);
  }

 private:
  // Runs the first queued job with the lock let go, charging its time to the frame budget. `guard` holds
  // the queue's lock on entry and on return.
  void run_first_pending(std::unique_lock<std::mutex>& guard, const Body& body) {
    auto [ticket, request] = std::move(queue_->pending.front());
    queue_->pending.pop_front();
    guard.unlock();
    const auto began = std::chrono::steady_clock::now();
    Answer answer = body(request);
    jobs::spend_frame_budget(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count());
    guard.lock();
    queue_->finished.emplace_back(ticket, std::move(answer));
    ++queue_->answered;
  }

  // Takes the finished list, leaving it empty, lets go of the lock and counts the answers off the jobs in
  // flight.
  std::vector<std::pair<std::uint64_t, Answer>> take_finished(std::unique_lock<std::mutex>& guard) {
    std::vector<std::pair<std::uint64_t, Answer>> taken = std::move(queue_->finished);
    queue_->finished.clear();
    guard.unlock();
    in_flight_ -= taken.size() <= in_flight_ ? taken.size() : in_flight_;
    return taken;
  }

  std::uint64_t take_ticket() {
    ++in_flight_;
    return next_ticket_++;
  }

  std::shared_ptr<Queue> queue_;
  std::uint64_t next_ticket_ = 0;
  std::uint64_t in_flight_ = 0;
  std::string_view name_;
  Encode encode_;
  Decode decode_;
};

}  // namespace ov_platform
