// This file defines `JobLane`, a named queue of background jobs of one kind with the encoder and decoder of
// its messages, and `LaneQueue`, the lock-guarded part a lane shares with its jobs. A job is handed out by
// ticket: on the job pool (`spawn`), or queued for the main thread (`defer`). Either way its answer lands
// in the queue's finished list, and the lane's owner takes the finished answers once per frame or tick
// with `collect`, which first runs queued jobs on the calling thread while its frame budget lasts (the
// first one always) and charges their time to the budget.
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

  // Appends the answer of job `ticket`.
  void finish(std::uint64_t ticket, Answer answer) {
    std::lock_guard guard(lock);
    finished.emplace_back(ticket, std::move(answer));
    ++answered;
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
          queue->finish(ticket, std::move(answer));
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
    std::vector<std::pair<std::uint64_t, Answer>> taken = std::move(queue_->finished);
    queue_->finished.clear();
    guard.unlock();
    in_flight_ -= taken.size() <= in_flight_ ? taken.size() : in_flight_;
    return taken;
  }

 private:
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
